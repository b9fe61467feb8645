/*
 * Fills a folder with the files the programs work on and reduces a folder to a map that can be
 * compared before and after a run. The list writers build all records in one string through Record
 * and write it in one go, while WriteUsers makes its bytes by a formula. No state is kept between
 * calls, so the first Snapshot belongs after the writers and before the program starts.
 */
#include "board_files.h"

#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string_view>

#include "protocol_records.h"
#include "test_files.h"

namespace vt::test {

namespace {

// A record with the rest of each field filled with '.'.
std::string Record(const std::string& letter, const std::string& description,
                   const std::string& program, const std::string& command_line) {
  return RecordBytes(Entry{letter, description, program, command_line}, '.');
}

}  // namespace

FolderSnapshot Snapshot(const std::string& dir) {
  FolderSnapshot snap;
  for (const std::string& name : FileNames(dir)) {
    struct stat st {};
    const std::string path = std::string(dir).append("/").append(name);
    // lstat does not follow links, so a symbolic link put in place of a file shows as a change
    // even if its target has the same bytes.
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      const std::string bytes = ReadFileBytes(path);
      snap[name] = std::to_string(bytes.size()) + " bytes, hash " +
                   std::to_string(std::hash<std::string>{}(bytes));
    } else {
      snap[name] = "<not a regular file>";
    }
  }
  return snap;
}

void WriteProtocolFiles(const std::string& dir) {
  for (const char list : {'R', 'S', 'U', 'D'}) {
    const std::string tag(1, list);
    std::string records = Record("X", "Xmodem for list " + tag, "DSX.COM", " port %1 sx %3");
    records += Record("Y", "Ymodem batch " + tag, "LYNX.EXE", " /p%1 /s%2 %3");
    WriteFileBytes(std::string(dir).append("/PROT_").append(tag).append(".DAT"), records);
  }
}

void WriteLongList(const std::string& dir, int n) {
  std::string records;
  for (int k = 1; k <= n; ++k) {
    records +=
        Record("E", "Entry " + std::to_string(k), "E.EXE", " -" + std::to_string(k) + " %1 %3");
  }
  WriteFileBytes(dir + "/PROT_S.DAT", records);
}

void WriteUsers(const std::string& dir, int n) {
  std::string bytes;
  for (int r = 0; r < n; ++r) {
    // Record 1 starts at 31 where record 0 starts at 0, so swapped neighbours show.
    for (int i = 0; i < 794; ++i) bytes.push_back(static_cast<char>((r * 31 + i) % 251));
  }
  WriteFileBytes(dir + "/USERS", bytes);
}

std::string ProteditPath() { return VT_PROTEDIT_PATH; }
std::string SpacePath() { return VT_SPACE_PATH; }
std::string UserconvPath() { return VT_USERCONV_PATH; }

}  // namespace vt::test
