// Every place in protedit that ends the program through the run-time failure
// report, reached in a child process with a fault planted in the
// system-call layer where a plain file cannot cause it: each prints its own
// location, and no two places share one.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "fail_sites.h"
#include "folder_child.h"
#include "list_lock.h"
#include "list_options.h"
#include "protocol_file.h"
#include "protocol_records.h"
#include "save_command.h"
#include "startup.h"
#include "sys_hook_scope.h"
#include "test_files.h"

namespace vt {
namespace {

using testing::StartsWith;

// What the child does; the fault is planted only for the last step (a
// save or a close runs on a list loaded without it).
enum class Step { kStart, kLoad, kSave, kClose, kExport, kImport, kCheck, kPreview };

// The nth call of a kind after the step begins fails with EIO.
struct Fault {
  SysCall call = SysCall::kCount;  // kCount: none
  int nth = 1;
};
constexpr Fault kNoFault{};
constexpr Fault Fail(SysCall call, int nth = 1) { return {call, nth}; }

using Outcome = test::FolderChildResult;

// Runs step in dir in a child process, its standard output and error in
// files of scratch; the status is -1 when it did not end within 10 s.
Outcome RunStep(const std::string& dir, const std::string& scratch, Step step, Fault fault) {
  return test::RunInFolderChild(dir, scratch, [&] {
    bool armed = false;
    int seen = 0;
    const test::ScopedSysHook hook([&](const SysCallInfo& c) {
      if (!armed || c.call != fault.call || ++seen != fault.nth) return SysFault{};
      return SysFault{EIO};
    });
    Editor ed;
    StartConsole(ed.con, {.program_name = "protedit", .take_terminal = false});
    Assign(ed.protocol_file_name, "PROT_S.DAT");
    if (step == Step::kSave || step == Step::kClose) LoadProtocols(ed);
    armed = true;
    switch (step) {
      case Step::kStart: EnsureProtocolFiles(ed); break;
      case Step::kLoad: LoadProtocols(ed); break;
      case Step::kSave: (void)SaveProtocols(ed); break;
      case Step::kClose: CloseProtocolFile(ed); break;
      case Step::kExport: (void)ExportList(ed.con, "PROT_S.DAT"); break;
      case Step::kImport: (void)ImportList(ed.con, "PROT_S.DAT", "doc.toml"); break;
      case Step::kCheck: (void)CheckLists(ed.con, {"PROT_S.DAT"}); break;
      case Step::kPreview: (void)PreviewLists(ed.con, {"PROT_S.DAT"}, CommandValues{}); break;
    }
  });
}

// The steps whose standard output is data (a document, findings): their
// failure report goes to standard error, ahead of its line.
bool DataOnStandardOutput(Step step) {
  return step == Step::kExport || step == Step::kCheck || step == Step::kPreview;
}

// The folder's lists for a case.
enum class Files { kNone, kList, kTooLong, kLocked, kDocumentFolder };

TEST(ProteditFailSites, EachPlaceReportsItsOwnLocation) {
  struct Case {
    const char* name;
    Files files;
    Step step;
    Fault fault;
    int status;
    const char* location;  // as in "Runtime error NNN at XXXX:XXXX."
    const char* why;       // how standard error starts
  };
  const Case cases[] = {
      {"start: a list not created", Files::kNone, Step::kStart, Fail(SysCall::kOpenUnnamed), 103,
       "0001:0042", "protedit: cannot create PROT_U.DAT: Input/output error\n"},
      {"load: open", Files::kNone, Step::kLoad, kNoFault, 2, "0002:0017",
       "protedit: cannot open PROT_S.DAT: No such file or directory\n"},
      {"load: locked", Files::kLocked, Step::kLoad, kNoFault, 5, "0002:0023",
       "protedit: PROT_S.DAT is open in another protedit (process "},
      // The end-of-file test after the records read in one go.
      {"load: end test", Files::kList, Step::kLoad, Fail(SysCall::kLseek), 100, "0002:0031",
       "protedit: cannot read PROT_S.DAT: Input/output error\n"},
      {"load: read", Files::kList, Step::kLoad, Fail(SysCall::kRead), 100, "0002:005C",
       "protedit: cannot read PROT_S.DAT: Input/output error\n"},
      {"load: too many", Files::kTooLong, Step::kLoad, kNoFault, 203, "0002:0071",
       "protedit: PROT_S.DAT has 32768 entries; the editor takes at most 32767\n"},
      {"save: begin", Files::kList, Step::kSave, Fail(SysCall::kOpenUnnamed), 101, "0003:000C",
       "protedit: cannot create PROT_S.DAT: Input/output error\n"},
      {"save: write", Files::kList, Step::kSave, Fail(SysCall::kWrite), 101, "0003:0026",
       "protedit: cannot write PROT_S.DAT: Input/output error\n"},
      {"save: commit", Files::kList, Step::kSave, Fail(SysCall::kFsync), 101, "0003:0048",
       "protedit: cannot write PROT_S.DAT: Input/output error\n"},
      {"save: compare", Files::kList, Step::kSave, Fail(SysCall::kRead), 100, "0003:005A",
       "protedit: cannot read PROT_S.DAT: Input/output error\n"},
      {"quit: close", Files::kList, Step::kClose, Fail(SysCall::kClose), 101, "0004:001E",
       "protedit: cannot close PROT_S.DAT: Input/output error\n"},
      {"export: read", Files::kList, Step::kExport, Fail(SysCall::kRead), 100, "0005:0011",
       "protedit: cannot read PROT_S.DAT: Input/output error\n"},
      {"export: too many", Files::kTooLong, Step::kExport, kNoFault, 203, "0005:0015",
       "protedit: PROT_S.DAT has 32768 entries; the editor takes at most 32767\n"},
      {"check: too many", Files::kTooLong, Step::kCheck, kNoFault, 203, "0005:0089",
       "protedit: PROT_S.DAT has 32768 entries; the editor takes at most 32767\n"},
      {"preview: too many", Files::kTooLong, Step::kPreview, kNoFault, 203, "0005:0096",
       "protedit: PROT_S.DAT has 32768 entries; the editor takes at most 32767\n"},
      {"import: document refused", Files::kDocumentFolder, Step::kImport, kNoFault, 5, "0005:001C",
       "protedit: doc.toml is not a regular file (directory)\n"},
      // The fourth open: the document's folder, the document, the list's
      // folder, the list.
      {"import: open", Files::kList, Step::kImport, Fail(SysCall::kOpen, 4), 100, "0005:0024",
       "protedit: cannot open PROT_S.DAT: Input/output error\n"},
      {"import: locked", Files::kLocked, Step::kImport, kNoFault, 5, "0005:002B",
       "protedit: PROT_S.DAT is open in another protedit (process "},
      {"import: begin", Files::kList, Step::kImport, Fail(SysCall::kOpenUnnamed), 101, "0005:0034",
       "protedit: cannot create PROT_S.DAT: Input/output error\n"},
      {"import: write", Files::kList, Step::kImport, Fail(SysCall::kWrite), 101, "0005:0052",
       "protedit: cannot write PROT_S.DAT: Input/output error\n"},
      {"import: commit", Files::kList, Step::kImport, Fail(SysCall::kFsync), 101, "0005:0077",
       "protedit: cannot write PROT_S.DAT: Input/output error\n"},
  };
  const std::string list = test::RecordsBytes(test::NumberedEntries(3));
  std::map<std::string, std::string> places;  // location -> the case that showed it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::TempDir scratch;
    const std::string path = dir.path + "/PROT_S.DAT";
    if (c.files != Files::kNone) test::WriteFileBytes(path, list);
    if (c.files == Files::kTooLong) {
      ASSERT_EQ(truncate(path.c_str(), off_t{32768} * kEntrySize), 0);
    }
    if (c.files == Files::kDocumentFolder) {
      ASSERT_EQ(mkdir((dir.path + "/doc.toml").c_str(), 0755), 0);
    } else {
      test::WriteFileBytes(dir.path + "/doc.toml",
                           "[[protocol]]\nletter = \"A\"\ndescription = \"A\"\n"
                           "program = \"A.EXE\"\ncommand = \" a\"\n");
    }
    // Another editor's hold on the list: a lock on an open file of its own.
    const int holder = c.files == Files::kLocked ? open(path.c_str(), O_RDWR | O_CLOEXEC) : -1;
    if (holder >= 0) {
      ASSERT_EQ(LockListFile(holder).state, ListLockState::kLocked);
    }
    const Outcome o = RunStep(dir.path, scratch.path, c.step, c.fault);
    if (holder >= 0) close(holder);
    char report[48];
    std::snprintf(report, sizeof report, "Runtime error %03d at %s.", c.status, c.location);
    EXPECT_EQ(o.status, c.status);
    if (DataOnStandardOutput(c.step)) {
      EXPECT_EQ(o.out, "");
      EXPECT_THAT(o.err, StartsWith(std::string(report) + "\n" + c.why));
    } else {
      EXPECT_THAT(o.out, StartsWith(report));
      EXPECT_THAT(o.err, StartsWith(c.why));
    }
    const auto [at, added] = places.emplace(c.location, c.name);
    EXPECT_TRUE(added) << "the same location as " << at->second;
  }
}

// A status that cannot be read (fstat fails) ends the step with the report
// of the place that needed it: a folder whose owner cannot be told does not
// pass for the user's own (which would waive the hard-link rule), a list
// not for an empty or a property-less file. The export writes no document,
// the save leaves the list as it was. In order, the export's fstat calls
// are the folder's owner, that of the folder the name leads to, the open
// file's check and its size.
TEST(ProteditFailSites, AStatusThatCannotBeReadEndsTheStep) {
  struct Case {
    const char* name;
    Step step;
    int nth;
    const char* location;
    const char* why;
  };
  const Case cases[] = {
      {"export: the folder's owner", Step::kExport, 1, "0005:0011",
       "protedit: cannot open PROT_S.DAT: Input/output error\n"},
      {"export: the owner of the folder reached", Step::kExport, 2, "0005:0011",
       "protedit: cannot open PROT_S.DAT: Input/output error\n"},
      {"export: the list's size", Step::kExport, 4, "0005:0011",
       "protedit: cannot size PROT_S.DAT: Input/output error\n"},
      {"save: the old list's properties", Step::kSave, 6, "0003:000C",
       "protedit: cannot open PROT_S.DAT: Input/output error\n"},
  };
  const std::string list = test::RecordsBytes(test::NumberedEntries(3));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    test::TempDir scratch;
    test::WriteFileBytes(dir.path + "/PROT_S.DAT", list);
    const Outcome o = RunStep(dir.path, scratch.path, c.step, Fail(SysCall::kFstat, c.nth));
    EXPECT_EQ(o.status, 100);
    const std::string report = std::string("Runtime error 100 at ") + c.location + ".";
    if (DataOnStandardOutput(c.step)) {
      EXPECT_EQ(o.out, "") << "a document was written";
      EXPECT_EQ(o.err, report + "\n" + c.why);
    } else {
      EXPECT_THAT(o.out, StartsWith(report));
      EXPECT_EQ(o.err, c.why);
    }
    EXPECT_EQ(test::ReadFileBytes(dir.path + "/PROT_S.DAT"), list);
  }
}

}  // namespace
}  // namespace vt
