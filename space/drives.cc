#include "drives.h"

#include <string>

#include "shown_text.h"

namespace vt {

void ForEachReadyDrive(const Drives& drives, const std::function<void(const ReadyDrive&)>& show) {
  for (char letter = kFirstDriveLetter; letter <= kLastDriveLetter; ++letter) {
    const bool ready = drives.DriveReady(letter);
    if (!drives.DriveAnswered(letter)) {
      WriteStderrLine(std::string("space: ") + letter + ": (" + drives.DriveMountPoint(letter) +
                      ") did not answer within " + std::to_string(kDriveQueryLimit.count() / 1000) +
                      " s");
    }
    if (!ready) continue;
    const std::uint8_t number = DriveNumber(letter);
    const std::int64_t total = drives.DriveTotalBytes(number);
    show(ReadyDrive{letter, total, drives.DriveFreeBytes(number)});
  }
}

}  // namespace vt
