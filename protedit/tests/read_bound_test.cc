// A list that another user stretches (a sparse file of 8 GiB) just after
// protedit measured it, as it is first read: --export and --check refuse it
// as a list over the limit, and Save's comparison sees it changed and asks,
// each without reading more than the length measured allows. One that
// shrinks as it is loaded is loaded as far as it still goes, and a partial
// record left at its new end is read again where it lies, and found short.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "folder_child.h"
#include "list_options.h"
#include "protocol_file.h"
#include "protocol_records.h"
#include "save_command.h"
#include "sys_hook_scope.h"
#include "test_files.h"

namespace vt {
namespace {

constexpr off_t kStretched = off_t{8} << 30;

enum class Step { kExport, kCheck, kSave, kLoad };

// Keeps the child's address space within 256 MiB of what it has, so that a
// read that followed the file would fail at once (not under
// AddressSanitizer, which cannot run so limited).
void LimitMemory() {
#if !defined(__SANITIZE_ADDRESS__)
  std::ifstream status("/proc/self/status");
  long long kib = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) kib = std::stoll(line.substr(7));
  }
  const auto limit = static_cast<rlim_t>(kib * 1024 + (256LL << 20));
  const rlimit as{limit, limit};
  setrlimit(RLIMIT_AS, &as);
#endif
}

// length: what the list becomes at the step's first read of it.
test::FolderChildResult RunStretched(const std::string& dir, const std::string& scratch, Step step,
                                     off_t length = kStretched) {
  const std::string list = dir + "/PROT_S.DAT";
  return test::RunInFolderChild(dir, scratch, [&] {
    struct stat file {};
    if (stat(list.c_str(), &file) != 0) _exit(90);
    bool armed = false;
    const test::ScopedSysHook hook([&](const SysCallInfo& c) {
      struct stat st {};
      if (armed && c.call == SysCall::kRead && fstat(c.fd, &st) == 0 && st.st_ino == file.st_ino) {
        armed = false;
        if (truncate(list.c_str(), length) != 0) _exit(91);
      }
      return SysFault{};
    });
    LimitMemory();
    Editor ed;
    StartConsole(ed.con, {.program_name = "protedit", .take_terminal = false});
    Assign(ed.protocol_file_name, "PROT_S.DAT");
    if (step == Step::kSave) LoadProtocols(ed);
    armed = true;
    switch (step) {
      case Step::kExport: (void)ExportList(ed.con, "PROT_S.DAT"); break;
      case Step::kCheck: (void)CheckLists(ed.con, {"PROT_S.DAT"}); break;
      case Step::kSave: (void)SaveProtocols(ed); break;
      case Step::kLoad:
        LoadProtocols(ed);
        for (int k = 1; k <= ed.entry_count; ++k) {
          const CountedString<30>& d = Position(ed, k).description;
          std::printf("%.*s\n", static_cast<int>(d.length), d.chars);
        }
        std::fflush(stdout);
        break;
    }
    _exit(0);
  });
}

TEST(ProteditReadBound, AListStretchedAsItIsReadIsNotReadToItsEnd) {
  const std::string over = "protedit: PROT_S.DAT has " + std::to_string(kStretched / 107) +
                           " entries; the editor takes at most 32767\n";
  struct Case {
    const char* name;
    Step step;
    int status;
    std::string err;  // standard error ends so
    const char* out;  // standard output holds this
  };
  const Case cases[] = {
      {"--export", Step::kExport, 203, over, ""},
      {"--check", Step::kCheck, 203, over, ""},
      // No key to answer with: the end of input ends it as Ctrl-C does.
      {"Save", Step::kSave, 255, "", "changed PROT_S.DAT since it was loaded. Write over it?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::TempDir scratch;
    test::WriteFileBytes(dir.path + "/PROT_S.DAT", test::RecordsBytes(test::NumberedEntries(3)));
    const test::FolderChildResult r = RunStretched(dir.path, scratch.path, c.step);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_TRUE(r.err.ends_with(c.err)) << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    struct stat st {};
    ASSERT_EQ(stat((dir.path + "/PROT_S.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, kStretched) << "nothing was written";
  }
}

// Five entries measured, then the list shrinks as its records are read:
// to three whole ones, which load alone; or to three and part of the
// fourth, which is read again at its own place and found short (100). The
// file stays as the other program left it.
TEST(ProteditReadBound, AListThatShrinksAsItIsLoadedIsLoadedAsFarAsItGoes) {
  struct Case {
    const char* name;
    off_t length;
    int status;
    const char* out;
    const char* err;  // standard error
  };
  const Case cases[] = {
      {"three whole entries", off_t{3} * 107, 0, "Protocol 1\nProtocol 2\nProtocol 3\n", ""},
      {"three entries and a part", off_t{3} * 107 + 50, 100, "Runtime error 100 at 0002:005C.\r\n",
       "protedit: cannot read PROT_S.DAT: Short read: end of file inside a record\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::TempDir scratch;
    const std::string list = test::RecordsBytes(test::NumberedEntries(5));
    test::WriteFileBytes(dir.path + "/PROT_S.DAT", list);
    const test::FolderChildResult r = RunStretched(dir.path, scratch.path, Step::kLoad, c.length);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(test::ReadFileBytes(dir.path + "/PROT_S.DAT"), list.substr(0, c.length));
  }
}

}  // namespace
}  // namespace vt
