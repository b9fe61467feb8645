/*
 * Gives tests plain POSIX file handling: a scratch folder that lasts as long as its TempDir
 * object, whole-file reads and writes, sorted listings and runnable copies of programs. Failures
 * that would leave a test without its set-up print a message and abort, while a file or folder
 * that cannot be opened just reads as empty. Removing a tree walks it with the same listing the
 * tests use.
 */
#include "test_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vt::test {

namespace {

// Removes path and, for a directory, everything below it. Symbolic links
// are removed, never followed.
void RemoveTree(const std::string& path) {
  struct stat st {};
  // lstat reports a link itself, so a link to a folder goes to unlink below; a path already gone
  // is no error.
  if (::lstat(path.c_str(), &st) < 0) return;
  if (S_ISDIR(st.st_mode)) {
    ::chmod(path.c_str(), 0700);  // a test may have made it unreadable
    // The listing is complete and closed before anything is deleted, and it omits "..", which
    // would lead the recursion upwards.
    for (const std::string& name : FileNames(path))
      RemoveTree(std::string(path).append("/").append(name));
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

}  // namespace

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; mkdtemp overwrites the X's in place, so templ then holds the
  // real name.
  std::string templ = std::string(base && *base ? base : "/tmp") + "/vt-test-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) {
    std::perror("TempDir: mkdtemp");
    std::abort();
  }
  // Open to everyone, so a program run as an unprivileged user can create
  // and replace files in it.
  ::chmod(templ.c_str(), 0777);
  path = templ;
}

TempDir::~TempDir() { RemoveTree(path); }

std::string ReadFileBytes(const std::string& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // An error midway also ends here, giving the bytes read so far.
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::fprintf(stderr, "WriteFileBytes: cannot create %s: %s\n", path.c_str(),
                 std::strerror(errno));
    std::abort();
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::fprintf(stderr, "WriteFileBytes: cannot write %s: %s\n", path.c_str(),
                   std::strerror(errno));
      std::abort();
    }
    // write may take only part of the bytes; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::close(fd);
  ::chmod(path.c_str(), 0666);  // writable by an unprivileged test user too
}

bool FileExists(const std::string& path) {
  struct stat st {};
  // A dangling link counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> FileNames(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string CopyProgramInto(const std::string& program, const std::string& dir) {
  const std::size_t slash = program.rfind('/');
  // "/build/protedit" into "/tmp/t" gives "/tmp/t/protedit".
  std::string copy = dir + "/" + (slash == std::string::npos ? program : program.substr(slash + 1));
  const std::string bytes = ReadFileBytes(program);
  // An empty program file aborts too, since it looks the same as an unreadable one.
  if (bytes.empty()) {
    std::fprintf(stderr, "CopyProgramInto: cannot read %s\n", program.c_str());
    std::abort();
  }
  WriteFileBytes(copy, bytes);
  ::chmod(copy.c_str(), 0755);
  return copy;
}

}  // namespace vt::test
