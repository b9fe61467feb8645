// Scripts run in a private mount namespace (root only), so the test's
// mounts vanish with it and nobody else sees them.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vt::test {

inline std::string FindUnshare() {
  for (const char* path : {"/usr/bin/unshare", "/bin/unshare"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

// Empty when a private mount namespace can be made here; else the reason
// it cannot, for the test's skip message.
inline std::string WhyNoMountNamespace() {
  if (geteuid() != 0) return "mounts need root; run the suite as root to check them";
  const std::string unshare = FindUnshare();
  if (unshare.empty()) return "unshare (util-linux) not found";
  if (std::system((unshare + " -m --propagation private true >/dev/null 2>&1").c_str()) != 0) {
    return "a private mount namespace cannot be made here (unshare -m failed)";
  }
  return "";
}

// The command line that runs the shell script at script_path with args in
// a private mount namespace of its own.
inline std::vector<std::string> ScriptInMountNamespace(const std::string& script_path,
                                                       const std::vector<std::string>& args) {
  std::vector<std::string> argv = {FindUnshare(), "-m", "--propagation",
                                   "private",     "sh", script_path};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace vt::test
