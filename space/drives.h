// The three drive operations the report needs, and the mount point and
// file system type the JSON form names, behind one small interface so that tests can hand the
// report a table of drives of their own.
#pragma once

#include <cstdint>
#include <string>

namespace vt {

// Drives C: to K:. The drive number of a letter counts A: as 1 (C: is 3).
inline constexpr char kFirstDriveLetter = 'C';
inline constexpr char kLastDriveLetter = 'K';

inline constexpr std::uint8_t DriveNumber(char letter) {
  return static_cast<std::uint8_t>(letter - 'A' + 1);
}

struct Drives {
  virtual ~Drives() = default;
  // True when the drive's root directory holds at least one entry.
  // REQUIRES: letter from 'C' to 'K'.
  virtual bool DriveReady(char letter) const = 0;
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

}  // namespace vt
