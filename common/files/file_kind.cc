// The look-up walks a name's chain of symbolic links itself, one link at a
// time, each step relative to the folder descriptor of the step before, so
// what is checked is what is then opened.
#include "file_kind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "sys_io.h"

namespace vt {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit for one path

const char* KindOf(mode_t mode) {
  if (S_ISCHR(mode)) return "character device";
  if (S_ISBLK(mode)) return "block device";
  if (S_ISFIFO(mode)) return "FIFO";
  if (S_ISSOCK(mode)) return "socket";
  if (S_ISDIR(mode)) return "directory";
  return "special file";
}

IoStatus NotRegular(std::string_view name, const std::string& kind) {
  return PlainStatus(kErrAccessDenied, std::string(name) + " is not a regular file (" + kind + ")");
}

std::string User(uid_t uid) { return "user " + std::to_string(uid); }

struct PathParts {
  std::string folder;  // "" for a bare name
  std::string base;
};

// The folder part of a path and its last part.
PathParts SplitPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(path)};
  PathParts parts{std::string(path.substr(0, slash == 0 ? 1 : slash)),  // "/" for the root
                  std::string(path.substr(slash + 1))};
  if (parts.base.empty()) parts.base.push_back('.');  // "dir/" names the folder itself
  return parts;
}

// The path a link's target has for messages: relative to the link's folder.
std::string Joined(const std::string& folder, const std::string& target) {
  if (target.starts_with('/') || folder.empty()) return target;
  std::string joined = folder;
  if (!joined.ends_with('/')) joined += '/';
  joined += target;
  return joined;
}

// Opens folder (relative to at_fd) as a descriptor for the *at calls.
int OpenFolder(int at_fd, const std::string& folder) {
  return SysOpenAt(at_fd, folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY);
}

// Moves found to the folder of target, a link's content read in found's
// current folder; found.path follows as a name for messages.
IoStatus StepThroughLink(FileLookup& found, const std::string& target, std::string_view name,
                         const std::string& context) {
  PathParts parts = SplitPath(target);
  found.path = Joined(SplitPath(found.path).folder, target);
  if (!parts.folder.empty()) {
    const int fd = OpenFolder(found.dir_fd, parts.folder);
    if (fd < 0) {
      if (errno == ENOENT) return NotRegular(name, "dangling symbolic link");
      return ErrnoStatus(errno, false, context);
    }
    (void)SysClose(std::exchange(found.dir_fd, fd));  // a folder descriptor: nothing to lose
  }
  found.base = std::move(parts.base);
  return {};
}

// A followed link must be the running user's, or have the owner of what it
// leads to.
IoStatus CheckLinkOwner(const std::string& link, const struct stat& link_st,
                        const std::string& next, const struct stat& next_st) {
  if (link_st.st_uid == geteuid() || link_st.st_uid == next_st.st_uid) return {};
  return PlainStatus(kErrAccessDenied, "symbolic link " + link + " (owner " + User(link_st.st_uid) +
                                           ") leads to " + next + " (owner " +
                                           User(next_st.st_uid) +
                                           "): not followed, the owners differ");
}

// In a folder of another user, a file with a second hard link must be that
// user's.
IoStatus CheckHardLinks(std::string_view name, const struct stat& st, uid_t folder_owner) {
  if (st.st_nlink <= 1 || folder_owner == geteuid() || st.st_uid == folder_owner) return {};
  return PlainStatus(kErrAccessDenied, std::string(name) + " has " + std::to_string(st.st_nlink) +
                                           " hard links and belongs to " + User(st.st_uid) +
                                           ", not to " + User(folder_owner) +
                                           " who owns its folder: not used");
}

// The owner of the open folder dir_fd; false (errno set) when it cannot be
// told, and then no rule that depends on it may pass.
bool OwnerOf(int dir_fd, uid_t& owner) {
  struct stat st {};
  if (SysFstat(dir_fd, st) < 0) return false;
  owner = st.st_uid;
  return true;
}

}  // namespace

FileLookup::FileLookup(FileLookup&& other) noexcept
    : exists(other.exists),
      path(std::move(other.path)),
      dir_fd(std::exchange(other.dir_fd, -1)),
      base(std::move(other.base)),
      st(other.st) {}

FileLookup& FileLookup::operator=(FileLookup&& other) noexcept {
  if (this != &other) {
    if (dir_fd >= 0) (void)SysClose(dir_fd);  // a folder descriptor: nothing to lose
    exists = other.exists;
    path = std::move(other.path);
    dir_fd = std::exchange(other.dir_fd, -1);
    base = std::move(other.base);
    st = other.st;
  }
  return *this;
}

FileLookup::~FileLookup() {
  if (dir_fd >= 0) (void)SysClose(dir_fd);  // a folder descriptor: nothing to lose
}

IoStatus LookUpBoardFile(std::string_view name, FileLookup& found) {
  found = FileLookup{};
  found.path = std::string(name);
  const std::string context = "cannot open " + found.path;
  PathParts parts = SplitPath(found.path);
  found.base = std::move(parts.base);
  found.dir_fd = OpenFolder(AT_FDCWD, parts.folder);
  if (found.dir_fd < 0) return ErrnoStatus(errno, false, context);
  uid_t board_owner = 0;  // mutate: equivalent: set, or the lookup ends
  if (!OwnerOf(found.dir_fd, board_owner)) return ErrnoStatus(errno, false, context);

  if (SysStatAt(found.dir_fd, found.base.c_str(), found.st) < 0) {
    if (errno == ENOENT) return {};
    return ErrnoStatus(errno, false, context);
  }
  for (int links = 0; S_ISLNK(found.st.st_mode); ++links) {
    if (links == kMaxLinks) return ErrnoStatus(ELOOP, false, context);
    std::string target;
    if (!SysReadLinkAt(found.dir_fd, found.base.c_str(), target)) {
      return ErrnoStatus(errno, false, context);
    }
    const std::string link = found.path;
    const struct stat link_st = found.st;
    IoStatus st = StepThroughLink(found, target, name, context);
    if (!st.ok()) return st;
    if (SysStatAt(found.dir_fd, found.base.c_str(), found.st) < 0) {
      if (errno == ENOENT) return NotRegular(name, "dangling symbolic link");
      return ErrnoStatus(errno, false, context);
    }
    st = CheckLinkOwner(link, link_st, found.path, found.st);
    if (!st.ok()) return st;
    if (!S_ISLNK(found.st.st_mode) && !S_ISREG(found.st.st_mode)) {
      return NotRegular(name, std::string("symbolic link to a ") + KindOf(found.st.st_mode));
    }
  }
  if (!S_ISREG(found.st.st_mode)) return NotRegular(name, KindOf(found.st.st_mode));
  // Of the folder the links led to; set, or the lookup ends.
  uid_t owner = 0;  // mutate: equivalent (see above)
  if (!OwnerOf(found.dir_fd, owner)) return ErrnoStatus(errno, false, context);
  IoStatus st = CheckHardLinks(name, found.st, board_owner);
  if (st.ok()) st = CheckHardLinks(name, found.st, owner);
  if (!st.ok()) return st;
  found.exists = true;
  return {};
}

namespace {

constexpr int kMaxOpenAttempts = 10;

// OpenFoundFile's work; changed tells a name that is no longer the file
// looked up from every other failure.
IoStatus OpenChecked(const FileLookup& found, std::string_view name, int flags, int& fd,
                     const std::string& context, bool& changed) {
  changed = false;
  fd = -1;
  const std::string what = context.empty() ? "cannot open " + std::string(name) : context;
  // A file that appears after the look-up is not taken: it was not checked.
  // Without O_CREAT nothing is opened at all (it may be a device).
  if (!found.exists && (flags & O_CREAT) == 0) return ErrnoStatus(ENOENT, false, what);
  flags = found.exists ? flags & ~(O_CREAT | O_EXCL) : flags | O_EXCL;
  const int opened =
      SysOpenAt(found.dir_fd, found.base.c_str(), flags | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0666);
  if (opened < 0) {
    // ELOOP: a link took the name's place since the look-up.
    if (errno == ELOOP || (errno == EEXIST && !found.exists)) {
      changed = true;
      return PlainStatus(kErrAccessDenied, std::string(name) + " changed while it was opened");
    }
    return ErrnoStatus(errno, (flags & O_CREAT) != 0, what);
  }
  struct stat st {};
  IoStatus status;
  if (SysFstat(opened, st) < 0) {
    status = ErrnoStatus(errno, false, what);
  } else if (!S_ISREG(st.st_mode)) {
    status = NotRegular(name, KindOf(st.st_mode));
  } else if (found.exists && (st.st_dev != found.st.st_dev || st.st_ino != found.st.st_ino)) {
    changed = true;
    status = PlainStatus(kErrAccessDenied, std::string(name) + " changed while it was opened");
  }
  if (!status.ok()) {
    (void)SysClose(opened);  // refused: nothing was written through it
    return status;
  }
  fd = opened;
  return {};
}

}  // namespace

IoStatus OpenFoundFile(const FileLookup& found, std::string_view name, int flags, int& fd,
                       const std::string& context) {
  bool changed = false;
  return OpenChecked(found, name, flags, fd, context, changed);
}

IoStatus LookUpAndOpen(std::string_view name, int flags, FileLookup& found, int& fd,
                       const std::string& context) {
  fd = -1;
  IoStatus st;
  for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt) {
    st = LookUpBoardFile(name, found);
    if (!st.ok()) return st;
    if (!found.exists && (flags & O_CREAT) == 0) return {};
    bool changed = false;
    st = OpenChecked(found, name, flags, fd, context, changed);
    if (!changed) return st;
  }
  return st;
}

}  // namespace vt
