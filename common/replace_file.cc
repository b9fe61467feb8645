// A replacement writes a temporary file beside the target and renames it
// into place, so a crash, a full disk or a signal leaves either the old file
// or the new one, never a mixture.
#include "replace_file.h"

#include <fcntl.h>

#include <cerrno>
#include <string>
#include <vector>

#include "exit_cleanup.h"
#include "sys_io.h"

namespace vt {

namespace {

// The directory holding target ("." for a bare name).
std::string DirectoryOf(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : target.substr(0, slash);
}

// Fails the way rewriting the target in place would (a read-only file, a
// read-only file system, a directory), since the rename alone would succeed
// over a file the user may not write. Fills st for an existing target;
// exists is false when there is none.
IoStatus CheckTarget(const std::string& target, bool& exists, struct stat& st) {
  exists = false;
  const int fd = SysOpen(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    return ErrnoStatus(errno, true, "cannot create " + target);
  }
  const int r = SysFstat(fd, st);
  const int err = errno;
  SysClose(fd);
  if (r < 0) return ErrnoStatus(err, true, "cannot create " + target);
  exists = true;
  return {};
}

void RemoveTemp(FileReplacement& r) {
  if (IsOpen(r.file)) CloseRecordFile(r.file);
  SysUnlink(r.temp_path.c_str());
  ForgetCleanupPath(r.temp_path.c_str());
  r.active = false;
}

}  // namespace

FileReplacement::~FileReplacement() {
  if (active) AbandonReplacement(*this);
}

IoStatus BeginReplacement(FileReplacement& r, std::string_view target, int record_size) {
  if (r.active) AbandonReplacement(r);
  r.target = std::string(target);
  const std::string context = "cannot create " + r.target;

  bool exists = false;
  struct stat old {};
  r.path = SysFollowLink(r.target);
  IoStatus st = CheckTarget(r.path, exists, old);
  if (!st.ok()) return st;

  const std::size_t slash = r.path.rfind('/');
  const std::string dir_prefix = slash == std::string::npos ? "" : r.path.substr(0, slash + 1);
  const std::string base = r.path.substr(dir_prefix.size());
  r.temp_path = dir_prefix + "." + base + ".XXXXXX";
  std::vector<char> templ(r.temp_path.begin(), r.temp_path.end());
  templ.push_back('\0');
  const int fd = SysMakeTemp(templ.data());
  if (fd < 0) return ErrnoStatus(errno, true, context);
  r.temp_path = templ.data();
  // Registered before anything else can fail, so a signal from here on
  // removes the file.
  RegisterCleanupPath(r.temp_path.c_str());
  r.active = true;

  r.file = RecordFile();
  r.file.fd = fd;
  r.file.record_size = record_size;
  r.file.name = r.target;  // errors name the file the operator knows

  // Keep the old owner and group where allowed (root replacing a board
  // user's file); an unprivileged user simply keeps its own. Before the
  // mode, because a change of owner clears the set-id bits.
  if (exists) SysFchown(fd, old.st_uid, old.st_gid);
  // mkostemp gives 0600; the new file takes the old one's bits, or what a
  // plain create would give.
  const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~SysCurrentUmask());
  if (SysFchmod(fd, mode) < 0) {
    st = ErrnoStatus(errno, true, context);
    RemoveTemp(r);
    return st;
  }
  return {};
}

IoStatus CommitReplacement(FileReplacement& r) {
  if (!r.active) return CodeStatus(kErrFileNotOpen, "cannot write " + r.target);
  const std::string context = "cannot write " + r.target;
  IoStatus st = SyncRecordFile(r.file);
  if (st.ok()) st = CloseRecordFile(r.file);
  if (st.ok() && SysRename(r.temp_path.c_str(), r.path.c_str()) < 0) {
    st = ErrnoStatus(errno, true, context);
  }
  if (!st.ok()) {
    RemoveTemp(r);
    return st;
  }
  ForgetCleanupPath(r.temp_path.c_str());
  r.active = false;
  // The new file is in place and cannot be taken back. Only a real I/O
  // error of the directory is reported; file systems that cannot sync a
  // directory (EINVAL) or refuse to open it leave the rename as it is.
  if (SysSyncDirectory(DirectoryOf(r.path).c_str()) < 0 && errno == EIO) {
    return ErrnoStatus(errno, true, context);
  }
  return {};
}

void AbandonReplacement(FileReplacement& r) {
  if (!r.active) return;
  RemoveTemp(r);
}

}  // namespace vt
