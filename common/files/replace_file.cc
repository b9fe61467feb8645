// The replacement's steps. Invariant: until the rename, nothing under the
// target's name changes; in place, the target never gets shorter than the
// old or the new content until the final cut to the new length.
#include "replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "exit_cleanup.h"
#include "file_kind.h"
#include "file_properties.h"
#include "sys_io.h"

namespace vt {

namespace {

// The directory holding path ("." for a bare name).
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The folder part of path, with its slash ("" for a bare name).
std::string FolderPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Sets the temporary name ".NAME.suffix" in the target's folder.
void SetTempName(FileReplacement& r, const std::string& suffix) {
  r.temp_name = "." + r.where.base + "." + suffix;
  r.temp_path = FolderPrefix(r.path) + r.temp_name;
}

bool FolderRefuses(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// Six letters and digits that differ from call to call and process to process.
std::string TempSuffix() {
  static unsigned counter = 0;
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  auto v =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  v = v * 6364136223846793005ULL + (static_cast<unsigned long long>(getpid()) << 20) + ++counter;
  std::string s;
  for (int i = 0; i < 6; ++i, v /= 62) s += kChars[v % 62];
  return s;
}

// The named temporary file, for file systems without O_TMPFILE. Signals
// wait from before it exists until its name is registered for removal, so
// none can leave it behind.
int CreateNamedTemp(FileReplacement& r) {
  std::string name = "." + r.where.base + ".XXXXXX";
  std::vector<char> templ(name.begin(), name.end());
  templ.push_back('\0');
  sigset_t old;
  const bool blocked = SysBlockSignals(old) == 0;
  const int fd = SysMakeTemp(r.where.dir_fd, templ.data());
  const int err = errno;
  if (fd >= 0) {
    SetTempName(r, std::string(templ.data()).substr(name.size() - 6));
    RegisterCleanupPath(r.temp_path.c_str());
  }
  if (blocked) (void)SysSetSignalMask(old);  // the mask it gave back: cannot fail
  errno = err;
  return fd;
}

// The new file in the target's folder: unnamed where the file system can,
// so that a crash leaves nothing behind.
int CreateNewFile(FileReplacement& r) {
  const int fd = SysOpenUnnamed(r.where.dir_fd, 0666);
  if (fd >= 0) {
    r.unnamed = true;
    return fd;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -1;
  return CreateNamedTemp(r);
}

void ForgetTempName(FileReplacement& r) {
  if (r.temp_path.empty()) return;
  ForgetCleanupPath(r.temp_path.c_str());
  r.temp_path.clear();
  r.temp_name.clear();
}

// Closes and removes the new file (not the target).
void RemoveNewFile(FileReplacement& r) {
  // On the way out of a failure that is reported instead: a file being
  // thrown away loses nothing at its close, and a name that cannot be
  // removed stays, as a crash would leave it.
  if (IsOpen(r.file)) (void)CloseRecordFile(r.file);
  if (!r.temp_name.empty()) (void)SysUnlinkAt(r.where.dir_fd, r.temp_name.c_str());
  ForgetTempName(r);
  r.active = false;
}

std::string FolderName(const std::string& path) {
  const std::string dir = DirectoryOf(path);
  return dir == "." ? SysCurrentDirectory() : dir;
}

// The new file, with what belongs to the old one. Sets in_place where a new
// file would lose the owner, the group or an attribute.
IoStatus MakeNewFile(FileReplacement& r, const RecordFile& old, const struct stat& old_st,
                     bool& in_place) {
  const int fd = CreateNewFile(r);
  if (fd < 0) {
    const int err = errno;
    if (r.target_existed && FolderRefuses(err)) {
      in_place = true;
      r.folder_refused = true;
      return {};
    }
    if (FolderRefuses(err)) {
      return ErrnoStatus(err, true,
                         "cannot create " + r.target + " in folder " + FolderName(r.path));
    }
    return ErrnoStatus(err, true, "cannot create " + r.target);
  }
  r.file.fd = fd;
  r.active = true;
  int err = 0;
  if (r.target_existed) {
    const KeepResult kept = KeepFileProperties(old.fd, fd, old_st, err);
    if (kept == KeepResult::kKept) return {};
    RemoveNewFile(r);
    if (kept == KeepResult::kCannot) {
      in_place = true;
      return {};
    }
  } else if (r.unnamed || SysFchmod(fd, 0666 & ~SysCurrentUmask()) == 0) {
    return {};  // an unnamed file got its mode from the create itself
  } else {
    err = errno;
    RemoveNewFile(r);
  }
  return ErrnoStatus(err, true, "cannot create " + r.target);
}

bool SameFile(int fd, const struct stat& st) {
  struct stat other {};
  return SysFstat(fd, other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino;
}

// Gives the unnamed file its name: straight under the target's name when
// there is none yet, else under a temporary name renamed over the target.
IoStatus NameUnnamedFile(FileReplacement& r, const std::string& context) {
  if (!r.target_existed) {
    if (SysLinkUnnamed(r.file.fd, r.where.dir_fd, r.where.base.c_str()) == 0) return {};
    if (errno != EEXIST) return ErrnoStatus(errno, true, context);
  }
  for (int attempt = 0;; ++attempt) {
    SetTempName(r, TempSuffix());
    // Registered before the name exists: a signal from here on removes it.
    RegisterCleanupPath(r.temp_path.c_str());
    if (SysLinkAndRename(r.file.fd, r.where.dir_fd, r.temp_name.c_str(), r.where.base.c_str()) == 0)
      return {};
    const int err = errno;
    if (err != EEXIST) return ErrnoStatus(err, true, context);  // the caller removes the name
    ForgetTempName(r);
    if (attempt == 100) return ErrnoStatus(err, true, context);
  }
}

IoStatus CommitInPlace(FileReplacement& r, const std::string& context) {
  r.active = false;
  const off_t end = SysLseek(r.file.fd, 0, SEEK_CUR);
  if (end < 0 || SysFtruncate(r.file.fd, end) < 0 || SysFsync(r.file.fd) < 0) {
    return ErrnoStatus(errno, true, context);
  }
  return {};
}

}  // namespace

FileReplacement::~FileReplacement() {
  if (active) AbandonReplacement(*this);
}

IoStatus BeginReplacement(FileReplacement& r, std::string_view target, int record_size,
                          int current_fd) {
  if (r.active) AbandonReplacement(r);
  r.file = RecordFile();
  r.target = std::string(target);
  r.temp_path.clear();
  r.temp_name.clear();
  r.in_place = r.folder_refused = r.unnamed = false;

  // The target opened for reading and writing, the way rewriting it would
  // be: a file the user may not write is refused even though a rename over
  // it would succeed.
  RecordFile old;
  IoStatus st =
      LookUpAndOpen(r.target, O_RDWR, r.where, old.fd, "cannot open " + r.target + " for writing");
  if (!st.ok()) return st;
  r.path = r.where.path;
  r.target_existed = r.where.exists;
  struct stat old_st {};
  if (r.target_existed && SysFstat(old.fd, old_st) < 0) {
    return ErrnoStatus(errno, false, "cannot open " + r.target);
  }
  r.old_size = old_st.st_size;
  r.file.record_size = record_size;
  r.file.name = r.target;  // errors name the file the operator knows

  // A second hard link would keep the old content under its other names.
  bool in_place = r.target_existed && old_st.st_nlink > 1;
  if (!in_place) {
    st = MakeNewFile(r, old, old_st, in_place);
    if (!st.ok() || !in_place) return st;
  }

  r.in_place = true;
  r.file.record_size = record_size;
  r.file.name = r.target;
  if (current_fd >= 0 && SameFile(current_fd, old_st)) {
    r.file.fd = SysDup(current_fd);
    if (r.file.fd < 0) return ErrnoStatus(errno, true, "cannot open " + r.target + " for writing");
  } else {
    r.file.fd = std::exchange(old.fd, -1);
  }
  st = SeekRecord(r.file, 0);
  if (!st.ok()) return st;
  r.active = true;
  return {};
}

IoStatus ReserveReplacement(FileReplacement& r, std::int64_t bytes) {
  if (!r.active) return CodeStatus(kErrFileNotOpen, "cannot write " + r.target);
  // A new file needs none: a full disk shows at its write, with the target
  // untouched.
  if (!r.in_place || bytes <= 0) return {};
  if (SysAllocateSpace(r.file.fd, static_cast<off_t>(bytes)) == 0) return {};
  const int err = errno;
  // A reservation that failed part-way may have lengthened the file.
  struct stat st {};
  if (r.in_place && SysFstat(r.file.fd, st) == 0 && st.st_size != r.old_size) {
    (void)SysFtruncate(r.file.fd, r.old_size);  // the reservation's failure is the one reported
  }
  return ErrnoStatus(err, true, "cannot write " + r.target);
}

IoStatus CommitReplacement(FileReplacement& r) {
  const std::string context = "cannot write " + r.target;
  if (!r.active) return CodeStatus(kErrFileNotOpen, context);
  if (r.in_place) return CommitInPlace(r, context);

  IoStatus st = SyncRecordFile(r.file);
  if (st.ok() && r.unnamed) {
    st = NameUnnamedFile(r, context);
  } else if (st.ok() &&
             SysRenameAt(r.where.dir_fd, r.temp_name.c_str(), r.where.base.c_str()) < 0) {
    st = ErrnoStatus(errno, true, context);
  }
  if (!st.ok()) {
    RemoveNewFile(r);
    return st;
  }
  ForgetTempName(r);
  r.active = false;
  // The new file is in place and cannot be taken back. Only a real I/O
  // error of the folder is reported; file systems that cannot sync a
  // directory (EINVAL) or refuse to open it leave the rename as it is.
  if (SysSyncDirectory(r.where.dir_fd) < 0 && errno == EIO) {
    return ErrnoStatus(EIO, true, r.target + " was replaced, but flushing its folder failed");
  }
  return {};
}

void AbandonReplacement(FileReplacement& r) {
  if (!r.active) return;
  if (r.in_place) {
    r.active = false;
    (void)CloseRecordFile(r.file);  // abandoned after a failure of its own
    return;
  }
  RemoveNewFile(r);
}

std::string ReplacementNote(const FileReplacement& r) {
  if (!r.in_place || !r.folder_refused) return "";
  return r.target + " was rewritten in place: its folder refuses new files";
}

}  // namespace vt
