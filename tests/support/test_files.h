// File helpers for tests: a temporary folder any user can work in, whole-file
// reads and writes, the names in a folder, and copies of the programs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vt::test {

// A fresh temporary directory (mode 0777 so an unprivileged child can use it)
// removed by the destructor.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// Whole-file reads and writes (a file that cannot be read gives "").
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view bytes);
bool FileExists(const std::string& path);
// The names in dir, sorted, without "." and "..": a left-over temporary file
// shows. Empty when dir cannot be read.
std::vector<std::string> FileNames(const std::string& dir);

// Copies the program at path into dir (mode 0755) and gives the copy's path,
// for running it as an unprivileged user who cannot reach the build folder.
std::string CopyProgramInto(const std::string& program, const std::string& dir);

}  // namespace vt::test
