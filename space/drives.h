// The three drive operations the report needs, and the mount point and
// file system type the JSON form names, behind one small interface so that tests can hand the
// report a table of drives of their own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace vt {

// Drives C: to K:. The drive number of a letter counts A: as 1 (C: is 3).
inline constexpr char kFirstDriveLetter = 'C';
inline constexpr char kLastDriveLetter = 'K';

// How long the queries of one drive may take before the drive is given up.
inline constexpr std::chrono::milliseconds kDriveQueryLimit{2000};

inline constexpr std::uint8_t DriveNumber(char letter) {
  return static_cast<std::uint8_t>(letter - 'A' + 1);
}

struct Drives {
  virtual ~Drives() = default;
  // True when the drive's root directory holds at least one entry.
  // REQUIRES: letter from 'C' to 'K'.
  virtual bool DriveReady(char letter) const = 0;
  // False when the drive's queries did not come back within
  // kDriveQueryLimit (it is then not ready either).
  // REQUIRES: letter from 'C' to 'K'.
  virtual bool DriveAnswered(char /*letter*/) const { return true; }
  // Byte counts of the drive; -1 when the query fails.
  // REQUIRES: drive_number from 3 (C:) to 11 (K:).
  virtual std::int64_t DriveTotalBytes(std::uint8_t drive_number) const = 0;
  virtual std::int64_t DriveFreeBytes(std::uint8_t drive_number) const = 0;
  // Where the drive's file system is mounted ("/" for C:).
  // REQUIRES: letter from 'C' to 'K'.
  virtual std::string DriveMountPoint(char letter) const = 0;
  // The drive's file system type as the mount table names it ("ext4",
  // "nfs4"); empty when unknown.
  // REQUIRES: letter from 'C' to 'K'.
  virtual std::string DriveType(char letter) const = 0;
};

// What the table and the JSON show of one ready drive.
struct ReadyDrive {
  char letter = kFirstDriveLetter;
  std::int64_t total_bytes = -1;  // -1 when the query failed
  std::int64_t free_bytes = -1;
};

// The one walk over the drives C: to K:, in order: each ready drive goes to
// show; a drive that did not answer gets "space: E: (/mnt/share) did not
// answer within 2 s" on standard error at its turn, so show writes out what
// it has before it returns.
void ForEachReadyDrive(const Drives& drives, const std::function<void(const ReadyDrive&)>& show);

}  // namespace vt
