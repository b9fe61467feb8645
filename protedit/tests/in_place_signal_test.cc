// A list with a second hard link is rewritten in place. Ctrl-C or SIGTERM
// that come between the reservation and the first entry written (raised
// there through the system-call layer, the program's own signal paths
// installed) wait: Save and --import write and flush the whole new list,
// then the signal ends the program with its status.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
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

TEST(ProteditInPlaceSignal, ASignalDuringTheRewriteWaitsForTheWholeNewList) {
  struct Case {
    const char* name;
    bool import;  // --import of a document, else Save of the loaded list
    int sig;
    int status;
  };
  const Case cases[] = {
      {"Save, Ctrl-C", false, SIGINT, 255},
      {"Save, SIGTERM", false, SIGTERM, 128 + SIGTERM},
      {"--import, SIGHUP", true, SIGHUP, 128 + SIGHUP},
  };
  const std::string old_list = test::RecordsBytes(test::NumberedEntries(3));
  const std::string new_list = test::RecordsBytes(test::NumberedEntries(5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::TempDir scratch;
    const std::string list = dir.path + "/PROT_S.DAT";
    test::WriteFileBytes(list, old_list);
    ASSERT_EQ(link(list.c_str(), (dir.path + "/OTHER").c_str()), 0);
    if (c.import) {
      // The five entries as a document, from an export of them.
      test::WriteFileBytes(list, new_list);
      const test::FolderChildResult exported = test::RunInFolderChild(dir.path, scratch.path, [] {
        Console con;
        StartConsole(con, {.program_name = "protedit", .take_terminal = false});
        EndProgram(con, ExportList(con, "PROT_S.DAT"));
      });
      ASSERT_EQ(exported.status, 0) << exported.err;
      test::WriteFileBytes(dir.path + "/doc.toml", exported.out);
      test::WriteFileBytes(list, old_list);
    }
    struct stat file {};
    ASSERT_EQ(stat(list.c_str(), &file), 0);
    const test::FolderChildResult r = test::RunInFolderChild(dir.path, scratch.path, [&] {
      bool armed = false;
      const test::ScopedSysHook hook([&](const SysCallInfo& call) {
        struct stat st {};
        if (armed && call.call == SysCall::kWrite && fstat(call.fd, &st) == 0 &&
            st.st_ino == file.st_ino) {
          armed = false;
          raise(c.sig);
        }
        return SysFault{};
      });
      Editor ed;
      StartConsole(ed.con, {.program_name = "protedit", .raw_keys = false});
      Assign(ed.protocol_file_name, "PROT_S.DAT");
      if (c.import) {
        armed = true;
        (void)ImportList(ed.con, "PROT_S.DAT", "doc.toml");
      } else {
        LoadProtocols(ed);
        ed.entry_count = 5;
        ed.protocol_table.resize(std::max<std::size_t>(ed.protocol_table.size(), 5));
        std::memcpy(ed.protocol_table.data(), new_list.data(), new_list.size());
        armed = true;
        (void)SaveProtocols(ed);
      }
      _exit(0);  // the signal was lost
    });
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(test::ReadEntries(list), test::NumberedEntries(5));
    EXPECT_EQ(test::ReadEntries(dir.path + "/OTHER"), test::NumberedEntries(5));
    EXPECT_EQ(test::FileNames(dir.path).size(), c.import ? 3U : 2U)
        << "a file left beside the list";
  }
}

}  // namespace
}  // namespace vt
