#include "mount_root.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "mount_table.h"

namespace vt {

namespace {

// Closes a descriptor on every path out unless it is released.
struct HeldFd {
  int fd = -1;
  explicit HeldFd(int f) : fd(f) {}
  HeldFd(const HeldFd&) = delete;
  HeldFd& operator=(const HeldFd&) = delete;
  ~HeldFd() {
    if (fd >= 0) close(fd);
  }
  int Release() { return std::exchange(fd, -1); }
};

// One component below dir, never through a link (O_NOFOLLOW where the
// kernel is older than openat2).
int OpenComponent(int dir, const std::string& name) {
  open_how how{};
  how.flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
  long fd = 0;
  do {
    fd = syscall(SYS_openat2, dir, name.c_str(), &how, sizeof how);
  } while (fd < 0 && (errno == EINTR || errno == EAGAIN));
  if (fd < 0 && errno == ENOSYS) {
    fd = openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }
  return static_cast<int>(fd);
}

// What the kernel knows of the folder open at fd, asking no file system
// server (AT_STATX_DONT_SYNC).
bool FolderFacts(int fd, struct statx& info) {
  return statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &info) == 0;
}

const MountInfo* MountById(const std::vector<MountInfo>& mounts, std::uint64_t id) {
  for (const MountInfo& m : mounts) {
    if (m.mount_id == id) return &m;
  }
  return nullptr;
}

// With a mount id: the folder lies on a mount of a local file system.
bool OnLocalMount(const struct statx& info, const std::vector<MountInfo>& mounts) {
  if ((info.stx_mask & STATX_MNT_ID) == 0) return true;  // nothing to tell it by
  const MountInfo* m = MountById(mounts, info.stx_mnt_id);
  return m != nullptr && IsLocalType(m->type);
}

bool IsRootOf(const struct statx& info, const MountInfo& mount) {
  if ((info.stx_mask & STATX_MNT_ID) == 0) {
    return makedev(info.stx_dev_major, info.stx_dev_minor) == mount.device;
  }
  const bool root_known = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
  return info.stx_mnt_id == mount.mount_id &&
         (!root_known || (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0);
}

}  // namespace

int OpenMountRoot(const std::string& mount_point, const std::vector<MountInfo>& mounts,
                  bool local_only) {
  // The root has no name to swap, and in a chroot it need not be a mount's root.
  if (mount_point == "/") return open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  const MountInfo* mount = nullptr;
  for (const MountInfo& m : mounts) {
    if (m.mount_point == mount_point) mount = &m;
  }
  if (mount == nullptr || !mount_point.starts_with('/')) return -1;

  HeldFd folder{open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)};
  if (folder.fd < 0) return -1;
  struct statx info {};
  std::size_t start = 1;
  for (;;) {
    if (!FolderFacts(folder.fd, info)) return -1;
    if (local_only && !OnLocalMount(info, mounts)) return -1;
    while (start < mount_point.size() && mount_point[start] == '/') ++start;
    if (start >= mount_point.size()) break;
    const std::size_t end = std::min(mount_point.find('/', start), mount_point.size());
    const std::string name = mount_point.substr(start, end - start);
    if (name == "." || name == "..") return -1;  // the table names folders plainly
    HeldFd next{OpenComponent(folder.fd, name)};
    if (next.fd < 0) return -1;
    std::swap(folder.fd, next.fd);
    start = end;
  }
  return IsRootOf(info, *mount) ? folder.Release() : -1;
}

}  // namespace vt
