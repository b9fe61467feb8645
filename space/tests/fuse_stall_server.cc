// A FUSE file system whose statfs never comes back, for the tests of a drive
// stuck in the kernel: it answers the start of the connection, the root's
// attributes and a listing of one file "entry" (so the drive is ready), then
// takes the first statfs request and sleeps, leaving its caller in an
// uninterruptible wait that not even SIGKILL ends.
//
//   space_fuse_stall MOUNT_POINT STATE_DIR [fail]
//
// With "fail" statfs is answered at once, with EIO: a drive that is ready
// but cannot give its sizes.
//
// Mounts MOUNT_POINT (source "/dev/fuse", so that space gives it a letter),
// writes the serving process's number to STATE_DIR/server.pid and exits 0;
// the server goes on in the background, with no descriptor of its caller and
// in a session of its own (Ctrl-C on the terminal does not reach it). Once
// it has taken statfs it writes STATE_DIR/statfs-taken. Exit status 77: no
// FUSE here (no /dev/fuse, or the mount is refused).
#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kNoFuse = 77;
constexpr std::uint32_t kMaxWrite = 4096;

struct Server {
  int fd = -1;
  std::string state_dir;
  bool statfs_fails = false;
};

void Reply(const Server& s, const fuse_in_header& in, int error, const void* body,
           std::size_t size) {
  std::vector<char> out(sizeof(fuse_out_header) + size);
  fuse_out_header header{};
  header.len = static_cast<std::uint32_t>(out.size());
  header.error = -error;
  header.unique = in.unique;
  std::memcpy(out.data(), &header, sizeof header);
  if (size > 0) std::memcpy(out.data() + sizeof header, body, size);
  [[maybe_unused]] const ssize_t n = write(s.fd, out.data(), out.size());
}

void ReplyInit(const Server& s, const fuse_in_header& in, const char* body) {
  fuse_init_in init{};
  std::memcpy(&init, body, sizeof init < in.len - sizeof in ? sizeof init : in.len - sizeof in);
  fuse_init_out out{};
  out.major = FUSE_KERNEL_VERSION;
  out.minor = init.minor < FUSE_KERNEL_MINOR_VERSION ? init.minor : FUSE_KERNEL_MINOR_VERSION;
  out.max_readahead = init.max_readahead;
  out.max_background = 16;
  out.congestion_threshold = 12;
  out.max_write = kMaxWrite;
  out.time_gran = 1;
  // An older kernel takes the shorter reply of its own version.
  Reply(s, in, 0, &out, out.minor < 23 ? FUSE_COMPAT_22_INIT_OUT_SIZE : sizeof out);
}

void ReplyRootAttributes(const Server& s, const fuse_in_header& in) {
  fuse_attr_out out{};
  out.attr_valid = 3600;
  out.attr.ino = FUSE_ROOT_ID;
  out.attr.mode = S_IFDIR | 0755;
  out.attr.nlink = 2;
  out.attr.blksize = 4096;
  Reply(s, in, 0, &out, sizeof out);
}

// The listing: "entry" at offset 0, nothing after it.
void ReplyListing(const Server& s, const fuse_in_header& in, const char* body) {
  fuse_read_in read{};
  std::memcpy(&read, body, sizeof read);
  if (read.offset != 0) {
    Reply(s, in, 0, nullptr, 0);
    return;
  }
  constexpr char kName[] = "entry";
  std::vector<char> listing(FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + sizeof kName - 1), 0);
  fuse_dirent entry{};
  entry.ino = 2;
  entry.off = 1;
  entry.namelen = sizeof kName - 1;
  entry.type = DT_REG;
  std::memcpy(listing.data(), &entry, sizeof entry);
  std::memcpy(listing.data() + FUSE_NAME_OFFSET, kName, sizeof kName - 1);
  Reply(s, in, 0, listing.data(), listing.size());
}

[[noreturn]] void TakeStatfsAndSleep(const Server& s) {
  const std::string marker = s.state_dir + "/statfs-taken";
  const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd >= 0) close(fd);
  for (;;) pause();
}

[[noreturn]] void Serve(const Server& s) {
  std::vector<char> buffer(kMaxWrite + 64 * 1024);
  for (;;) {
    const ssize_t n = read(s.fd, buffer.data(), buffer.size());
    if (n < 0 && (errno == EINTR || errno == ENOENT)) continue;  // ENOENT: an interrupted request
    if (n < static_cast<ssize_t>(sizeof(fuse_in_header))) _exit(0);  // unmounted
    fuse_in_header in{};
    std::memcpy(&in, buffer.data(), sizeof in);
    const char* body = buffer.data() + sizeof in;
    switch (in.opcode) {
      case FUSE_INIT: ReplyInit(s, in, body); break;
      case FUSE_GETATTR:
        if (in.nodeid == FUSE_ROOT_ID) {
          ReplyRootAttributes(s, in);
        } else {
          Reply(s, in, ENOENT, nullptr, 0);
        }
        break;
      case FUSE_OPENDIR: {
        fuse_open_out out{};
        out.fh = 1;
        Reply(s, in, 0, &out, sizeof out);
        break;
      }
      case FUSE_READDIR: ReplyListing(s, in, body); break;
      case FUSE_RELEASEDIR: Reply(s, in, 0, nullptr, 0); break;
      case FUSE_STATFS:
        if (!s.statfs_fails) TakeStatfsAndSleep(s);
        Reply(s, in, EIO, nullptr, 0);
        break;
      case FUSE_FORGET:
      case FUSE_BATCH_FORGET:
      case FUSE_INTERRUPT: break;  // no answer is expected
      case FUSE_LOOKUP: Reply(s, in, ENOENT, nullptr, 0); break;
      default: Reply(s, in, ENOSYS, nullptr, 0); break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "fail") == 0)) {
    std::fputs("usage: space_fuse_stall MOUNT_POINT STATE_DIR [fail]\n", stderr);
    return 2;
  }
  Server s;
  s.state_dir = argv[2];
  s.statfs_fails = argc == 4;
  s.fd = open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (s.fd < 0) {
    std::perror("space_fuse_stall: /dev/fuse");
    return kNoFuse;
  }
  const std::string options = "fd=" + std::to_string(s.fd) + ",rootmode=40000,user_id=0,group_id=0";
  if (mount("/dev/fuse", argv[1], "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    std::perror("space_fuse_stall: mount");
    return kNoFuse;
  }
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid > 0) {
    FILE* f = std::fopen((s.state_dir + "/server.pid").c_str(), "we");
    if (f == nullptr) return 1;
    std::fprintf(f, "%d\n", static_cast<int>(pid));
    return std::fclose(f) == 0 ? 0 : 1;
  }
  setsid();
  if (chdir("/") != 0) _exit(1);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
  Serve(s);
}
