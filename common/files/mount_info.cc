#include "mount_info.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace vt {

namespace {

// The next field of line from pos, up to a blank; pos moves past it.
std::string_view NextField(std::string_view line, std::size_t& pos) {
  const std::size_t start = pos;
  const std::size_t end = std::min(line.find(' ', start), line.size());
  pos = end < line.size() ? end + 1 : end;
  return line.substr(start, end - start);
}

bool IsOctal(char c) { return c >= '0' && c <= '7'; }

// The kernel writes a blank, tab, line end or backslash in a name as \ooo.
std::string Unescaped(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && field.size() - i >= 4 && IsOctal(field[i + 1]) &&
        IsOctal(field[i + 2]) && IsOctal(field[i + 3])) {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                      (field[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(field[i]);
    }
  }
  return out;
}

template <typename Number>
bool ReadNumber(std::string_view text, Number& value) {
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
  return err == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

bool ParseMountInfoLine(std::string_view line, MountInfo& mount) {
  // 36 35 98:0 /mnt1 /mnt/parent rw,noatime master:1 - ext3 /dev/root rw,errors=continue
  std::size_t pos = 0;
  const std::string_view id = NextField(line, pos);
  NextField(line, pos);  // the parent's mount id
  const std::string_view device = NextField(line, pos);
  NextField(line, pos);  // the folder of the file system that is the mount's root
  const std::string_view mount_point = NextField(line, pos);
  const std::string_view mount_options = NextField(line, pos);
  // Optional fields (shared:N, master:N, ...) up to a lone "-".
  std::string_view field;
  do {
    if (pos >= line.size()) return false;
    field = NextField(line, pos);
  } while (field != "-");
  const std::string_view type = NextField(line, pos);
  const std::string_view source = NextField(line, pos);
  const std::string_view super_options = line.substr(pos);

  const std::size_t colon = device.find(':');
  unsigned major_number = 0;
  unsigned minor_number = 0;
  MountInfo m;
  if (!ReadNumber(id, m.mount_id) || colon == std::string_view::npos ||
      !ReadNumber(device.substr(0, colon), major_number) ||
      !ReadNumber(device.substr(colon + 1), minor_number) || mount_point.empty() || type.empty()) {
    return false;
  }
  m.device = makedev(major_number, minor_number);
  m.mount_point = Unescaped(mount_point);
  m.type = Unescaped(type);
  m.source = Unescaped(source);
  m.options = std::string(mount_options) + "," + std::string(super_options);
  mount = std::move(m);
  return true;
}

bool ReadMountInfo(const char* path, std::vector<MountInfo>& mounts) {
  // Not through the system-call layer: the table is no board file, and a
  // test's fault meant for a list's read must not land here.
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buffer[8192];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  if (got < 0) return false;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    MountInfo m;
    if (ParseMountInfoLine(std::string_view(text).substr(start, end - start), m)) {
      mounts.push_back(std::move(m));
    }
    start = end + 1;
  }
  return true;
}

bool MountOfFile(int fd, MountInfo& mount) {
  // AT_STATX_DONT_SYNC: the attributes the kernel has, so a network or
  // FUSE file system is not asked again; the mount id is the kernel's own.
  struct statx info {};
  if (statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID, &info) != 0 ||
      (info.stx_mask & STATX_MNT_ID) == 0) {
    return false;
  }
  std::vector<MountInfo> mounts;
  if (!ReadMountInfo(kMountInfoPath, mounts)) return false;
  for (MountInfo& m : mounts) {
    if (m.mount_id == info.stx_mnt_id) {
      mount = std::move(m);
      return true;
    }
  }
  return false;
}

bool HasMountOption(std::string_view options, std::string_view option) {
  std::size_t start = 0;
  while (start <= options.size()) {
    const std::size_t end = std::min(options.find(',', start), options.size());
    if (options.substr(start, end - start) == option) return true;
    start = end + 1;
  }
  return false;
}

bool LockStaysOnMount(const MountInfo& mount) {
  const std::string_view type = mount.type;
  const std::string_view options = mount.options;
  if (type == "fuse" || type == "fuseblk" || type.starts_with("fuse.")) return true;
  if (type == "nfs" || type == "nfs4") {
    // local_lock=flock leaves fcntl locks to the server, as the editor's are.
    return HasMountOption(options, "nolock") || HasMountOption(options, "local_lock=all") ||
           HasMountOption(options, "local_lock=posix");
  }
  if (type == "cifs" || type == "smb3") return HasMountOption(options, "nobrl");
  return false;
}

}  // namespace vt
