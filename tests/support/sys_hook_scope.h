// A test's fault hook in the system-call layer, installed for one scope.
// The function sees every wrapped call before it is made and may fail it
// or shorten a transfer (see SysFault in common/base/sys_io.h); the default
// SysFault{} lets the call through untouched. Link vt_common to use it.
#pragma once

#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "sys_io.h"

namespace vt::test {

class ScopedSysHook {
 public:
  using Fn = std::function<SysFault(const SysCallInfo&)>;

  explicit ScopedSysHook(Fn fn) : fn_(std::move(fn)) { SetSysHook(&Call, this); }
  ScopedSysHook(const ScopedSysHook&) = delete;
  ScopedSysHook& operator=(const ScopedSysHook&) = delete;
  ~ScopedSysHook() { SetSysHook(nullptr); }

 private:
  static SysFault Call(void* self, const SysCallInfo& call) {
    return static_cast<ScopedSysHook*>(self)->fn_(call);
  }

  Fn fn_;
};

// Every wrapped call in order, with its descriptor and path.
struct CallTrace {
  struct Call {
    SysCall call;
    int fd;
    std::string path;
  };
  std::vector<Call> calls;

  ScopedSysHook::Fn Recorder() {
    return [this](const SysCallInfo& c) {
      calls.push_back({c.call, c.fd, c.path != nullptr ? c.path : ""});
      return SysFault{};
    };
  }

  std::string Text() const {
    // In the order of SysCall.
    // clang-format off
    static const char* const kNames[] = {
        "open",      "read",     "write",       "close",      "fsync",     "fstat",
        "fchmod",    "fchown",   "rename",      "unlink",     "lseek",     "mkostemp",
        "lstat",     "dup",      "fcntl lock",  "fallocate",  "readdir",
        "O_TMPFILE", "linkat",   "ftruncate",   "flistxattr", "fgetxattr", "fsetxattr",
        "sigprocmask", "getcwd", "sync_file_range", "fstatvfs"};
    // clang-format on
    static_assert(std::size(kNames) == static_cast<std::size_t>(SysCall::kCount));
    std::string out;
    for (const Call& c : calls) {
      out += kNames[static_cast<int>(c.call)];
      out += '(';
      out += std::to_string(c.fd);
      if (!c.path.empty()) out.append(", ").append(c.path);
      out += ")\n";
    }
    return out;
  }
};

// Checks that a trace holding one replacement made it in the order that
// survives a crash: the new file written, then flushed, then named
// (linkat and/or rename), then its folder opened and flushed. Gives "" when
// it holds, else what is wrong.
inline std::string CheckReplacementOrder(const CallTrace& trace) {
  const auto& calls = trace.calls;
  int named = -1;
  for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
    if (calls[i].call == SysCall::kRename) named = i;
  }
  if (named < 0) {
    for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
      if (calls[i].call == SysCall::kLinkat) named = i;
    }
  }
  if (named < 0) return "the new file was never named";
  int flushed = -1;
  for (int i = 0; i < named; ++i) {
    if (calls[i].call == SysCall::kFsync) flushed = i;
  }
  if (flushed < 0) return "the new file was not flushed before it was named";
  const int file_fd = calls[flushed].fd;
  bool written = false;
  for (int i = 0; i < named; ++i) {
    const bool write_to_file = calls[i].call == SysCall::kWrite && calls[i].fd == file_fd;
    if (write_to_file && i > flushed) return "the new file was written after its flush";
    written = written || write_to_file;
    if (calls[i].call == SysCall::kLinkat && i < flushed)
      return "the new file was named before its flush";
  }
  if (!written) return "nothing was written to the flushed file";
  for (int i = named + 1; i < static_cast<int>(calls.size()); ++i) {
    if (calls[i].call != SysCall::kOpen) continue;
    for (int j = i + 1; j < static_cast<int>(calls.size()); ++j) {
      if (calls[j].call == SysCall::kFsync && calls[j].fd != file_fd) return "";
    }
  }
  return "the folder was not flushed after the rename";
}

}  // namespace vt::test
