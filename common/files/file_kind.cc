// The file rules on top of the walk (path_walk.h): the kind of the file
// reached, its hard links, and the open that checks it is still that file.
#include "file_kind.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "path_walk.h"
#include "sys_io.h"

namespace vt {

namespace {

constexpr int kMaxOpenAttempts = 10;

const char* KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "regular file";
  if (S_ISCHR(mode)) return "character device";
  if (S_ISBLK(mode)) return "block device";
  if (S_ISFIFO(mode)) return "FIFO";
  if (S_ISSOCK(mode)) return "socket";
  if (S_ISDIR(mode)) return "directory";
  return "special file";
}

bool Accepted(FileKinds kinds, mode_t mode) {
  if (S_ISREG(mode)) return true;
  return kinds == FileKinds::kStreamsToo && (S_ISFIFO(mode) || S_ISCHR(mode));
}

IoStatus NotRegular(std::string_view name, const std::string& kind) {
  return PlainStatus(kErrAccessDenied, std::string(name) + " is not a regular file (" + kind + ")");
}

IoStatus KeptChanging(std::string_view name) {
  return PlainStatus(kErrAccessDenied, std::string(name) + " kept changing while it was opened (" +
                                           std::to_string(kMaxOpenAttempts) + " tries)");
}

std::string User(uid_t uid) { return "user " + std::to_string(uid); }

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

// LookUpFile's work; changed tells a name that changed under the walk.
IoStatus LookUp(std::string_view name, FileKinds kinds, FileLookup& found, bool& changed) {
  WalkEnd end;
  IoStatus st = WalkPath(name, found, end);
  changed = end.changed;
  if (!st.ok() || !found.exists) return st;
  found.exists = false;
  if (!Accepted(kinds, found.st.st_mode)) {
    const std::string kind = KindOf(found.st.st_mode);
    return NotRegular(name, end.through_link ? "symbolic link to a " + kind : kind);
  }
  // Of the folder the walk ended in; set, or the lookup ends.
  uid_t owner = 0;  // mutate: equivalent: set, or the lookup ends
  if (!OwnerOf(found.dir_fd, owner)) return ErrnoStatus(errno, false, "cannot open " + found.path);
  st = CheckHardLinks(name, found.st, end.name_folder_owner);
  if (st.ok()) st = CheckHardLinks(name, found.st, owner);
  found.exists = st.ok();
  return st;
}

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
  // A regular file never blocks an open; a FIFO taken as a stream may, as
  // a plain open of it would.
  if (found.kinds == FileKinds::kRegularOnly) flags |= O_NONBLOCK;
  if (!found.follow_last) flags |= O_NOFOLLOW;
  const int opened = SysOpenAt(found.dir_fd, found.base.c_str(), flags | O_NOCTTY, 0666);
  if (opened < 0) {
    // A link (ELOOP), a folder (EISDIR), a FIFO without reader (ENXIO) or
    // nothing (ENOENT) took the name's place since the look-up, or a file
    // appeared where it found none (EEXIST).
    const bool kind_changed =
        found.exists && (errno == ELOOP || errno == EISDIR || errno == ENXIO || errno == ENOENT);
    if (kind_changed || (errno == EEXIST && !found.exists)) {
      changed = true;
      return PlainStatus(kErrAccessDenied, std::string(name) + " changed while it was opened");
    }
    return ErrnoStatus(errno, (flags & O_CREAT) != 0, what);
  }
  struct stat st {};
  IoStatus status;
  if (SysFstat(opened, st) < 0) {
    status = ErrnoStatus(errno, false, what);
  } else if (!Accepted(found.kinds, st.st_mode)) {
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

FileLookup::FileLookup(FileLookup&& other) noexcept
    : exists(other.exists),
      path(std::move(other.path)),
      dir_fd(std::exchange(other.dir_fd, -1)),
      base(std::move(other.base)),
      st(other.st),
      follow_last(other.follow_last),
      kinds(other.kinds) {}

FileLookup& FileLookup::operator=(FileLookup&& other) noexcept {
  if (this != &other) {
    if (dir_fd >= 0) (void)SysClose(dir_fd);  // a folder descriptor: nothing to lose
    exists = other.exists;
    path = std::move(other.path);
    dir_fd = std::exchange(other.dir_fd, -1);
    base = std::move(other.base);
    st = other.st;
    follow_last = other.follow_last;
    kinds = other.kinds;
  }
  return *this;
}

FileLookup::~FileLookup() {
  if (dir_fd >= 0) (void)SysClose(dir_fd);  // a folder descriptor: nothing to lose
}

IoStatus LookUpFile(std::string_view name, FileKinds kinds, FileLookup& found) {
  IoStatus st;
  for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt) {
    bool changed = false;
    st = LookUp(name, kinds, found, changed);
    found.kinds = kinds;
    if (!changed) return st;
  }
  return KeptChanging(name);
}

IoStatus LookUpBoardFile(std::string_view name, FileLookup& found) {
  return LookUpFile(name, FileKinds::kRegularOnly, found);
}

IoStatus OpenFoundFile(const FileLookup& found, std::string_view name, int flags, int& fd,
                       const std::string& context) {
  bool changed = false;
  return OpenChecked(found, name, flags, fd, context, changed);
}

IoStatus LookUpAndOpenFile(std::string_view name, FileKinds kinds, int flags, FileLookup& found,
                           int& fd, const std::string& context) {
  fd = -1;
  for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt) {
    bool changed = false;
    IoStatus st = LookUp(name, kinds, found, changed);
    found.kinds = kinds;
    if (changed) continue;
    if (!st.ok()) return st;
    if (!found.exists && (flags & O_CREAT) == 0) return {};
    st = OpenChecked(found, name, flags, fd, context, changed);
    if (!changed) return st;
  }
  return KeptChanging(name);
}

IoStatus LookUpAndOpen(std::string_view name, int flags, FileLookup& found, int& fd,
                       const std::string& context) {
  return LookUpAndOpenFile(name, FileKinds::kRegularOnly, flags, found, fd, context);
}

}  // namespace vt
