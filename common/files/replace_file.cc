// The replacement's steps. Invariant: until the rename, nothing under the
// target's name changes; in place, the target never gets shorter than the
// old or the new content until the final cut to the new length.
#include "replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "exit_cleanup.h"
#include "file_kind.h"
#include "file_properties.h"
#include "held_signals.h"
#include "sys_io.h"
#include "temp_file.h"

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

// The named temporary file, for file systems without O_TMPFILE. Signals
// wait from before it exists until its name is registered for removal, so
// none can leave it behind.
int CreateNamedTemp(FileReplacement& r) {
  std::string name = "." + r.where.base + ".XXXXXX";
  std::vector<char> templ(name.begin(), name.end());
  templ.push_back('\0');
  sigset_t old;
  const bool blocked = SysBlockSignals(old) == 0;
  const int fd = MakeTempFile(r.where.dir_fd, templ.data());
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
    std::string letters;
    if (!TempLetters(letters)) return ErrnoStatus(errno, true, context);
    SetTempName(r, letters);
    // Registered before the name exists: a signal from here on removes it.
    RegisterCleanupPath(r.temp_path.c_str());
    if (LinkAndRename(r.file.fd, r.where.dir_fd, r.temp_name.c_str(), r.where.base.c_str()) == 0)
      return {};
    const int err = errno;
    if (err != EEXIST) return ErrnoStatus(err, true, context);  // the caller removes the name
    ForgetTempName(r);
    if (attempt == 100) return ErrnoStatus(err, true, context);
  }
}

// Copies bytes bytes from the start of from to the start of to.
int CopyBytes(int from, int to, off_t bytes) {
  if (SysLseek(from, 0, SEEK_SET) < 0 || SysLseek(to, 0, SEEK_SET) < 0) return errno;
  std::vector<char> buffer(std::size_t{1} << 20);
  for (off_t done = 0; done < bytes;) {
    const auto want =
        static_cast<std::size_t>(std::min<off_t>(bytes - done, static_cast<off_t>(buffer.size())));
    const Transfer in = SysReadFull(from, buffer.data(), want);
    if (in.bytes != want) return in.err != 0 ? in.err : EIO;  // the file changed under us
    const Transfer out = SysWriteFull(to, buffer.data(), want);
    if (out.bytes != want) return out.err != 0 ? out.err : ENOSPC;
    done += static_cast<off_t>(want);
  }
  return 0;
}

// Closes the old content's copy and removes its name, if it has one.
void DropOldCopy(FileReplacement& r) {
  if (r.old_copy_fd < 0) return;
  (void)SysClose(std::exchange(r.old_copy_fd, -1));  // thrown away: its close loses nothing
  if (!r.temp_name.empty()) (void)SysUnlinkAt(r.where.dir_fd, r.temp_name.c_str());
  ForgetTempName(r);
}

// The target's old bytes and length back from the copy, flushed. Best
// effort: an abandonment reports the failure that led to it.
void PutOldCopyBack(FileReplacement& r) {
  if (CopyBytes(r.old_copy_fd, r.file.fd, r.old_size) == 0 &&
      SysFtruncate(r.file.fd, r.old_size) == 0) {
    (void)SysFsync(r.file.fd);
  }
}

// 0 when the file system has room for bytes more than the file holds
// already, ENOSPC when it has not; a size that cannot be found lets the
// writes find out.
int RoomFor(int fd, std::int64_t bytes) {
  struct stat st {};
  unsigned long long free_bytes = 0;
  if (SysFstat(fd, st) < 0 || SysFreeSpace(fd, free_bytes) < 0) return 0;
  const std::int64_t held = static_cast<std::int64_t>(st.st_blocks) * 512;
  if (bytes <= held || static_cast<unsigned long long>(bytes - held) <= free_bytes) return 0;
  return ENOSPC;
}

IoStatus CommitInPlace(FileReplacement& r, const std::string& context) {
  const off_t end = SysLseek(r.file.fd, 0, SEEK_CUR);
  if (end < 0 || SysFtruncate(r.file.fd, end) < 0 || SysFsync(r.file.fd) < 0) {
    const int err = errno;
    // With a copy of the old content, the target gets it back; without
    // one, it stays as written.
    if (r.old_copy_fd >= 0) {
      AbandonReplacement(r);
    } else {
      r.active = false;
      ReleaseSignals(r.held);
    }
    return ErrnoStatus(err, true, context);
  }
  r.active = false;
  DropOldCopy(r);
  ReleaseSignals(r.held);  // a signal that came meanwhile ends the program now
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
  // Ctrl-C, SIGTERM, SIGHUP and the other ending signals wait until the
  // rewrite is committed or abandoned, so none of them stops it half-way.
  HoldSignals(r.held);
  r.active = true;
  return {};
}

IoStatus ReserveReplacement(FileReplacement& r, std::int64_t bytes) {
  if (!r.active) return CodeStatus(kErrFileNotOpen, "cannot write " + r.target);
  // A new file needs none: a full disk shows at its write, with the target
  // untouched.
  if (!r.in_place || bytes <= 0) return {};
  // The blocks are reserved past the end without changing the length, so
  // the file never shows bytes that nobody wrote.
  if (SysReserveSpace(r.file.fd, static_cast<off_t>(bytes)) == 0) return {};
  int err = errno;
  if (err == EOPNOTSUPP || err == ENOSYS) {
    // No reservation on this file system: the free space decides instead.
    err = RoomFor(r.file.fd, bytes);
    if (err == 0) return {};
  } else {
    // Blocks reserved before the failure are given back.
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

IoStatus KeepOldContent(FileReplacement& r) {
  if (!r.active) return CodeStatus(kErrFileNotOpen, "cannot write " + r.target);
  const std::string context = "cannot keep a copy of " + r.target;
  if (!r.in_place || r.old_copy_fd >= 0) return {};
  const int fd = CreateNewFile(r);
  if (fd < 0) return ErrnoStatus(errno, true, context);
  r.old_copy_fd = fd;
  const int err = CopyBytes(r.file.fd, fd, r.old_size);
  if (err != 0 || SysLseek(r.file.fd, 0, SEEK_SET) < 0) {
    DropOldCopy(r);
    (void)SysLseek(r.file.fd, 0, SEEK_SET);  // nothing was written: the failure is the copy's
    return ErrnoStatus(err != 0 ? err : errno, true, context);
  }
  return {};
}

void AbandonReplacement(FileReplacement& r) {
  if (!r.active) return;
  if (r.in_place) {
    r.active = false;
    struct stat st {};
    if (r.old_copy_fd >= 0) {
      PutOldCopyBack(r);
    } else if (SysFstat(r.file.fd, st) == 0) {
      // The room reserved past the end goes back; the length stays.
      (void)SysFtruncate(r.file.fd, st.st_size);
    }
    DropOldCopy(r);
    (void)CloseRecordFile(r.file);  // abandoned after a failure of its own
    ReleaseSignals(r.held);
    return;
  }
  RemoveNewFile(r);
}

std::string ReplacementNote(const FileReplacement& r) {
  if (!r.in_place || !r.folder_refused) return "";
  return r.target + " was rewritten in place: its folder refuses new files";
}

}  // namespace vt
