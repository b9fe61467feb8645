// A test's fault hook in the system-call layer, installed for one scope.
// The function sees every wrapped call before it is made and may fail it
// or shorten a transfer (see SysFault in common/sys_io.h); the default
// SysFault{} lets the call through untouched. Link vt_common to use it.
#pragma once

#include <functional>
#include <utility>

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

}  // namespace vt::test
