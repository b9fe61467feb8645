// ParseTerminfoEntry against libtinfo: any entry it accepts (and that is
// not one setupterm refuses by design, gn or hc) must be accepted by
// setupterm too, with the same capabilities. The input is written as the
// entry of type vt-fuzz in a folder of its own, named by $TERMINFO.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sys_io.h"
#include "terminfo_caps.h"

namespace {

void Show(const char* who, const vt::TerminfoCaps& c) {
  std::fprintf(stderr,
               "  %s: cmdch %d colors %d setaf \"%s\" bold \"%s\" blink \"%s\" sgr0 \"%s\"\n", who,
               c.has_command_character, c.colours, c.setaf.c_str(), c.bold.c_str(), c.blink.c_str(),
               c.sgr0.c_str());
}

std::string EntryPath() {
  static const std::string path = [] {
    char dir[] = "/tmp/fuzz-terminfo-XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    setenv("TERMINFO", dir, 1);
    unsetenv("CC");
    const std::string letter = std::string(dir) + "/v";
    if (mkdir(letter.c_str(), 0700) != 0) std::abort();
    return letter + "/vt-fuzz";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size >= 32768) return 0;  // libtinfo reads no more than this
  const std::string_view entry(reinterpret_cast<const char*>(data), size);
  vt::TerminfoCaps parsed;
  if (!vt::ParseTerminfoEntry(entry, parsed) || parsed.is_generic || parsed.is_hard_copy) return 0;
  const std::string path = EntryPath();
  const int fd = vt::SysOpen(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || vt::SysWriteFull(fd, entry.data(), entry.size()).bytes != size) std::abort();
  vt::SysClose(fd);
  vt::TerminfoCaps library;
  const bool library_ok = vt::LibraryTerminfoCaps("vt-fuzz", 1, library);
  if (!library_ok || !(library == parsed)) {
    std::fprintf(stderr, "fuzz_terminfo_entry: parsed, but libtinfo %s\n",
                 library_ok ? "reads other capabilities" : "refuses it");
    Show("parsed", parsed);
    Show("libtinfo", library);
    std::abort();
  }
  return 0;
}
