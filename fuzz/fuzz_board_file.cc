// The board-file look-up against the kernel's own walk: in a scratch folder
// of files and folders, symbolic links get targets from the input and a
// name from it is looked up and opened as a board file. While every link is
// the running user's, the owner rule lets every one be followed: the
// look-up opens a file exactly when stat(2) of the name finds a regular
// file the user may read, it is that file (device and inode), "nothing
// there" only when stat finds nothing. Run as root, a target marked '!'
// makes its link another user's: then whatever is opened is still the
// file stat finds, and such a link named directly, to a file without links
// on the way, is followed exactly when its owner owns that file. No
// descriptor is left open afterwards.
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "file_kind.h"

namespace {

// The links the input points, in the scratch folder and in its folder d.
constexpr const char* kLinks[] = {"l0", "l1", "l2", "l3", "l4", "l5", "d/l6", "d/e/l7"};
// The other user of links marked '!', and the owner of the file o.
constexpr uid_t kOtherUser = 65534;
// The names a foreign link may lead to directly, for the rule's check.
constexpr const char* kPlainTargets[] = {"f", "o", "d/g", "d/e/h"};

std::string scratch;

[[noreturn]] void Fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "fuzz_board_file: %s: \"%s\"\n", what, name.c_str());
  std::abort();
}

int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
void RemoveScratch() { nftw(scratch.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }

void WriteFile(const char* name, const char* text) {
  FILE* f = std::fopen(name, "w");
  if (f == nullptr || std::fputs(text, f) < 0 || std::fclose(f) != 0) Fail("no fixture", name);
}

// The lowest free descriptor: a descriptor left open takes it.
int LowestFree() {
  const int fd = dup(0);
  if (fd >= 0) close(fd);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/fuzz-board-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0)
    Fail("no scratch", pattern);
  scratch = pattern;
  std::atexit(RemoveScratch);
  // f, d/g, d/e/h: files; o: the other user's file (when run as root); d,
  // d/e: folders; p: a FIFO; n: a file no one but root may read.
  if (mkdir("d", 0755) != 0 || mkdir("d/e", 0755) != 0 || mkfifo("p", 0644) != 0) {
    Fail("no fixture", scratch);
  }
  WriteFile("f", "f\n");
  WriteFile("o", "o\n");
  if (geteuid() == 0 && chown("o", kOtherUser, kOtherUser) != 0) Fail("no fixture", "o");
  WriteFile("d/g", "g\n");
  WriteFile("d/e/h", "h\n");
  WriteFile("n", "n\n");
  if (chmod("n", 0) != 0) Fail("no fixture", "n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Lines of the input: the name to look up, then the links' targets. An
  // absolute target is taken inside the scratch folder, and one that begins
  // with '@' in /proc/self/, so the walk stays among files of this run's.
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(c == '\0' ? 'x' : c);
    }
  }
  const std::string& name = lines[0];
  bool foreign_links = false;
  int direct_foreign = -1;  // the foreign link that name is, leading to a plain target
  for (std::size_t k = 0; k < std::size(kLinks); ++k) {
    unlink(kLinks[k]);
    if (k + 1 >= lines.size() || lines[k + 1].empty()) continue;
    std::string target = lines[k + 1];
    const bool foreign = target[0] == '!' && geteuid() == 0;
    if (target[0] == '!') target.erase(0, 1);
    if (!target.empty() && target[0] == '/') {
      target = scratch + target;
    } else if (!target.empty() && target[0] == '@') {
      target = "/proc/self/" + target.substr(1);
    }
    if (target.empty()) continue;
    if (symlink(target.c_str(), kLinks[k]) != 0) {
      if (errno == ENAMETOOLONG) continue;
      Fail("no link", kLinks[k]);
    }
    if (!foreign) continue;
    if (lchown(kLinks[k], kOtherUser, kOtherUser) != 0) Fail("no link owner", kLinks[k]);
    foreign_links = true;
    for (const char* plain : kPlainTargets) {
      // A target relative to the scratch folder: the links of d lead elsewhere.
      if (name == kLinks[k] && k < 6 && target == plain) direct_foreign = static_cast<int>(k);
    }
  }

  const int lowest = LowestFree();
  struct stat want {};
  const bool stat_ok = stat(name.c_str(), &want) == 0;
  const int stat_errno = errno;
  const bool readable_file =
      stat_ok && S_ISREG(want.st_mode) && faccessat(AT_FDCWD, name.c_str(), R_OK, AT_EACCESS) == 0;
  int fd = -1;
  bool ok = false;
  bool exists = false;
  {
    vt::FileLookup found;
    ok = vt::LookUpAndOpen(name, O_RDONLY, found, fd).ok();
    exists = found.exists;
  }
  if (ok && fd >= 0) {
    struct stat got {};
    if (fstat(fd, &got) != 0) Fail("the descriptor given is not open", name);
    close(fd);
    if (!readable_file) Fail("a file opened where stat finds none", name);
    if (got.st_dev != want.st_dev || got.st_ino != want.st_ino) Fail("another file opened", name);
  }
  if (direct_foreign >= 0) {
    const bool owner_owns = stat_ok && want.st_uid == kOtherUser;
    if ((ok && fd >= 0) != owner_owns) {
      Fail(owner_owns ? "a link to its owner's file refused" : "a link to another's file followed",
           name);
    }
  } else if (!foreign_links) {
    if (ok && fd < 0 && (exists || stat_ok || stat_errno != ENOENT)) {
      Fail("\"nothing there\" where stat finds something", name);
    }
    if (!ok && readable_file) Fail("a readable file refused", name);
  }
  if (LowestFree() != lowest) Fail("a descriptor left open", name);
  return 0;
}
