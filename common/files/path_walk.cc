// The walk keeps one folder descriptor (the folder reached so far) and
// replaces it at every step. A link's target is walked recursively from
// the link's folder (or from / when it is absolute), so what the link
// leads to is known before the walk goes on past it.
#include "path_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "sys_io.h"

namespace vt {

namespace {

constexpr int kMaxLinks = 40;             // as the kernel's own limit for one path
constexpr long kProcSuperMagic = 0x9fa0;  // PROC_SUPER_MAGIC (linux/magic.h)

std::string User(uid_t uid) { return "user " + std::to_string(uid); }

// A path for messages: name in folder ("" is the current folder).
std::string Joined(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string joined = folder;
  if (!joined.ends_with('/')) joined += '/';
  joined += name;
  return joined;
}

// The components of path; "." and empty ones dropped, except that a path
// ending in "/" or "." ends with "." (it names a folder).
std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    const std::string_view part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  if (path.ends_with('/') || path.ends_with("/.") || path == ".") parts.emplace_back(".");
  return parts;
}

struct LinkBeingWalked {
  std::string path;
  uid_t owner;
};

struct Walker {
  std::string_view name;  // as given, for messages
  std::string context;    // "cannot open NAME"
  FileLookup& found;      // dir_fd: the folder reached so far
  WalkEnd& end;
  std::string folder;                      // the path of that folder, for messages
  int links = 0;                           // followed so far
  int depth = 0;                           // links whose targets are being walked
  std::vector<LinkBeingWalked> untrusted;  // of those, the ones owned by another user
};

bool Trusted(uid_t owner) { return owner == 0 || owner == geteuid(); }

IoStatus Failed(const Walker& w, int err) { return ErrnoStatus(err, false, w.context); }

// The caller looks the name up again; only its last refusal ("kept
// changing") is ever shown.
IoStatus Changed(Walker& w) {
  w.end.changed = true;
  std::string text = std::string(w.name) + " changed";  // mutate: equivalent: never shown
  return PlainStatus(kErrAccessDenied, std::move(text));
}

IoStatus Dangling(const Walker& w) {
  return PlainStatus(kErrAccessDenied,
                     std::string(w.name) + " is not a regular file (dangling symbolic link)");
}

// 1 when the file open on fd lies in /proc, 0 when not, -1 (errno set)
// when that cannot be told.
int InProc(int fd) {
  long type = 0;  // mutate: equivalent: set, or the test fails
  if (SysFileSystemType(fd, type) < 0) return -1;
  return type == kProcSuperMagic ? 1 : 0;
}

// Makes fd, just opened, the folder reached.
IoStatus Enter(Walker& w, int fd, std::string path) {
  const int old = std::exchange(w.found.dir_fd, fd);
  if (old >= 0) (void)SysClose(old);  // a folder descriptor: nothing to lose
  w.folder = std::move(path);
  if (w.untrusted.empty()) return {};
  const int in_proc = InProc(fd);
  if (in_proc < 0) return Failed(w, errno);
  if (in_proc == 0) return {};
  const LinkBeingWalked& link = w.untrusted.front();
  return PlainStatus(kErrAccessDenied, "symbolic link " + link.path + " (owner " +
                                           User(link.owner) + ") leads into " + w.folder +
                                           ": not followed");
}

IoStatus EnterRoot(Walker& w) {
  const int fd = SysOpenAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY);
  if (fd < 0) return Failed(w, errno);
  return Enter(w, fd, "/");
}

// The folder reached is the object the walk ends at.
IoStatus EndAtFolder(Walker& w) {
  w.found.base.assign(1, '.');  // assign: g++ 12 warns wrongly (-Wrestrict) of = "."
  if (SysFstat(w.found.dir_fd, w.found.st) < 0) return Failed(w, errno);
  w.found.exists = true;
  return {};
}

IoStatus WalkComponents(Walker& w, std::string_view path, bool from_link, bool final);

// The target of the link at name whose status was st, read through a
// descriptor of the link itself, so the target read is that link's (the
// one whose owner was checked), not that of a link swapped in between.
IoStatus ReadCheckedLink(Walker& w, const std::string& name, const struct stat& st,
                         std::string& target) {
  const int fd = SysOpenAt(w.found.dir_fd, name.c_str(), O_PATH | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? Changed(w) : Failed(w, errno);
  struct stat now {};
  const bool same = SysFstat(fd, now) == 0 && S_ISLNK(now.st_mode) && now.st_dev == st.st_dev &&
                    now.st_ino == st.st_ino;
  // No longer a link (EINVAL): it changed since its status.
  const bool read = same && SysReadLinkAt(fd, "", target);
  const int err = errno;
  (void)SysClose(fd);  // only looked at
  if (!same || (!read && err == EINVAL)) return Changed(w);
  if (!read) return Failed(w, err);
  return {};
}

// A link at name in the folder reached, whose status is st; at_end: the
// walk ends at what it leads to, else that must be a folder to go on in.
IoStatus FollowLink(Walker& w, const std::string& name, const struct stat& st, bool at_end) {
  if (++w.links > kMaxLinks) return Failed(w, ELOOP);
  const std::string link_path = Joined(w.folder, name);
  const bool trusted = Trusted(st.st_uid);
  const int in_proc = InProc(w.found.dir_fd);
  if (in_proc < 0) return Failed(w, errno);
  if (in_proc == 1) {
    // Its target is no path to walk (a deleted file, a pipe): the kernel
    // follows it, for links that cannot have been planted.
    if (!trusted) {
      return PlainStatus(kErrAccessDenied, "symbolic link " + link_path + " (owner " +
                                               User(st.st_uid) + ") in /proc: not followed");
    }
    const int fd = SysOpenAt(w.found.dir_fd, name.c_str(), O_PATH | (at_end ? 0 : O_DIRECTORY));
    if (fd < 0) return errno == ENOENT ? Dangling(w) : Failed(w, errno);
    if (!at_end) return Enter(w, fd, link_path);
    const int stat_result = SysFstat(fd, w.found.st);
    const int err = errno;
    (void)SysClose(fd);  // only looked at
    if (stat_result < 0) return Failed(w, err);
    w.found.base = name;
    w.found.follow_last = true;
    w.found.exists = true;
    w.end.through_link = true;
    return {};
  }
  std::string target;
  IoStatus read = ReadCheckedLink(w, name, st, target);
  if (!read.ok()) return read;
  if (target.empty()) return Dangling(w);
  if (!trusted) w.untrusted.push_back({link_path, st.st_uid});
  ++w.depth;
  IoStatus result = WalkComponents(w, target, true, at_end);
  --w.depth;
  if (!trusted) w.untrusted.pop_back();
  if (!result.ok()) return result;
  if (at_end) w.end.through_link = true;
  if (trusted) return {};
  // What it leads to: the file the walk ended at, or the folder reached.
  struct stat reached {};
  std::string reached_path = w.folder;
  if (at_end) {
    reached = w.found.st;
    if (w.found.base != ".") reached_path = Joined(w.folder, w.found.base);
  } else if (SysFstat(w.found.dir_fd, reached) < 0) {
    return Failed(w, errno);
  }
  if (reached.st_uid == st.st_uid) return {};
  return PlainStatus(kErrAccessDenied, "symbolic link " + link_path + " (owner " + User(st.st_uid) +
                                           ") leads to " + reached_path + " (owner " +
                                           User(reached.st_uid) +
                                           "): not followed, the owners differ");
}

// One component that is no link, "." nor "..": a folder to go on in, or
// the object the walk ends at.
IoStatus TakeComponent(Walker& w, const std::string& name, const struct stat& st, bool at_end) {
  if (at_end) {
    w.found.base = name;
    w.found.st = st;
    w.found.exists = true;
    return {};
  }
  if (!S_ISDIR(st.st_mode)) return Failed(w, ENOTDIR);
  const int fd = SysOpenAt(w.found.dir_fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) {
    // A link (ENOTDIR with O_PATH), a file or nothing now: swapped.
    if (errno == ENOTDIR || errno == ELOOP || errno == ENOENT) return Changed(w);
    return Failed(w, errno);
  }
  struct stat opened {};
  if (SysFstat(fd, opened) < 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
    (void)SysClose(fd);  // a folder descriptor: nothing to lose
    return Changed(w);
  }
  return Enter(w, fd, Joined(w.folder, name));
}

// Walks path from the folder reached (from / when it is absolute).
// from_link: path is a link's target, so a name missing in it is a
// dangling link. final: the walk ends at path's last component; else that
// too must be a folder, and the walk stays in it.
IoStatus WalkComponents(Walker& w, std::string_view path, bool from_link, bool final) {
  const std::vector<std::string_view> parts = Components(path);
  if (parts.empty()) return Failed(w, ENOENT);
  if (path.starts_with('/')) {
    IoStatus st = EnterRoot(w);
    if (!st.ok()) return st;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool at_end = final && i + 1 == parts.size();
    const std::string part(parts[i]);
    if (part == ".") {  // the last component: the folder itself
      if (at_end) return EndAtFolder(w);
      continue;
    }
    if (w.depth == 0 && at_end) {
      struct stat folder_st {};
      if (SysFstat(w.found.dir_fd, folder_st) < 0) return Failed(w, errno);
      w.end.name_folder_owner = folder_st.st_uid;
    }
    if (part == "..") {
      const int fd = SysOpenAt(w.found.dir_fd, "..", O_PATH | O_DIRECTORY | O_NOFOLLOW);
      if (fd < 0) return Failed(w, errno);
      IoStatus st = Enter(w, fd, Joined(w.folder, ".."));
      if (!st.ok()) return st;
      if (at_end) return EndAtFolder(w);
      continue;
    }
    struct stat st {};
    if (SysStatAt(w.found.dir_fd, part.c_str(), st) < 0) {
      if (errno != ENOENT) return Failed(w, errno);
      if (from_link) return Dangling(w);
      if (!at_end) return Failed(w, ENOENT);
      w.found.base = part;
      w.found.exists = false;
      return {};
    }
    IoStatus result =
        S_ISLNK(st.st_mode) ? FollowLink(w, part, st, at_end) : TakeComponent(w, part, st, at_end);
    if (!result.ok() || at_end) return result;
  }
  return {};
}

}  // namespace

IoStatus WalkPath(std::string_view name, FileLookup& found, WalkEnd& end) {
  found = FileLookup{};
  end = WalkEnd{};
  Walker w{name, "cannot open " + std::string(name), found, end, "", 0, 0, {}};
  if (!name.starts_with('/')) {
    found.dir_fd = SysOpenAt(AT_FDCWD, ".", O_PATH | O_DIRECTORY);
    if (found.dir_fd < 0) return Failed(w, errno);
  }
  IoStatus st = WalkComponents(w, name, false, true);
  if (!st.ok()) return st;
  found.path = found.base == "." ? w.folder : Joined(w.folder, found.base);
  if (found.path.empty()) found.path.assign(1, '.');
  return {};
}

}  // namespace vt
