// Drives from a table, for tests of the report; records the queries made.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "drives.h"

namespace vt::test {

// Lets a test of the report run without real drives: it fills the ready map by letter, hands the
// object over as a Drives, and afterwards reads calls for the queries made and their order.
// Queries by letter and by number meet in the same lookup.
struct TableDrive {
  std::int64_t total = 0;
  std::int64_t free = 0;
  std::string mount = "/";
  std::string type = "ext4";
};

struct TableDrives : Drives {
  std::map<char, TableDrive> ready;  // the drives that are ready; others are not
  mutable std::vector<std::string> calls;

  bool DriveReady(char letter) const override {
    calls.push_back(std::string("ready ") + letter);
    return ready.contains(letter);
  }
  std::int64_t DriveTotalBytes(std::uint8_t n) const override {
    calls.push_back("total " + std::to_string(n));
    return Find(n).total;
  }
  std::int64_t DriveFreeBytes(std::uint8_t n) const override {
    calls.push_back("free " + std::to_string(n));
    return Find(n).free;
  }
  std::string DriveMountPoint(char letter) const override {
    calls.push_back(std::string("mount ") + letter);
    return Find(DriveNumber(letter)).mount;
  }
  std::string DriveType(char letter) const override {
    calls.push_back(std::string("type ") + letter);
    return Find(DriveNumber(letter)).type;
  }

 private:
  // Drive 1 is A, so n = 3 looks up 'C'. A drive not in the map gives -7 for both sizes, which a
  // real size cannot be.
  TableDrive Find(std::uint8_t n) const {
    const auto it = ready.find(static_cast<char>('A' + n - 1));
    return it == ready.end() ? TableDrive{-7, -7} : it->second;
  }
};

}  // namespace vt::test
