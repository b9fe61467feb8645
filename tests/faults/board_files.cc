#include "board_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <string_view>

#include "pty_harness.h"

namespace vt::test {

namespace {

// A counted string of capacity n holding text, the rest filled with '.'.
std::string Field(std::string_view text, int capacity) {
  std::string f(1, static_cast<char>(text.size()));
  f += text;
  f.append(static_cast<std::size_t>(capacity) - text.size(), '.');
  return f;
}

std::string Entry(std::string_view letter, std::string_view description,
                  std::string_view program, std::string_view command_line) {
  return Field(letter, 1) + Field(description, 30) + Field(program, 12) + Field(command_line, 60);
}

}  // namespace

FolderSnapshot Snapshot(const std::string& dir) {
  FolderSnapshot snap;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return snap;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    const std::string path = std::string(dir).append("/").append(name);
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      const std::string bytes = ReadFileBytes(path);
      snap[name] = std::to_string(bytes.size()) + " bytes, hash " +
                   std::to_string(std::hash<std::string>{}(bytes));
    } else {
      snap[name] = "<not a regular file>";
    }
  }
  closedir(d);
  return snap;
}

void WriteProtocolFiles(const std::string& dir) {
  for (const char list : {'R', 'S', 'U', 'D'}) {
    const std::string tag(1, list);
    std::string records = Entry("X", "Xmodem for list " + tag, "DSX.COM", " port %1 sx %3");
    records += Entry("Y", "Ymodem batch " + tag, "LYNX.EXE", " /p%1 /s%2 %3");
    WriteFileBytes(std::string(dir).append("/PROT_").append(tag).append(".DAT"), records);
  }
}

void WriteLongList(const std::string& dir, int n) {
  std::string records;
  for (int k = 1; k <= n; ++k) {
    records += Entry("E", "Entry " + std::to_string(k), "E.EXE", " -" + std::to_string(k) + " %1 %3");
  }
  WriteFileBytes(dir + "/PROT_S.DAT", records);
}

void WriteUsers(const std::string& dir, int n) {
  std::string bytes;
  for (int r = 0; r < n; ++r) {
    for (int i = 0; i < 794; ++i) bytes.push_back(static_cast<char>((r * 31 + i) % 251));
  }
  WriteFileBytes(dir + "/USERS", bytes);
}

std::string ProteditPath() { return VT_PROTEDIT_PATH; }
std::string SpacePath() { return VT_SPACE_PATH; }
std::string UserconvPath() { return VT_USERCONV_PATH; }

}  // namespace vt::test
