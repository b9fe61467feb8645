// protedit --export, --import and --check, end to end: the program run
// without a terminal in a scratch folder, its streams and status checked,
// and the list files compared byte for byte.
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "board_files.h"
#include "plain_run.h"
#include "protedit_session.h"
#include "pty_harness.h"
#include "test_files.h"

namespace vt::test {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

// Runs the built protedit in the scratch folder with its standard output captured. The default
// TERM, "dumb", is one under which findings print in UTF-8, as
// CheckFollowsTheCharsetExportStaysUtf8 shows. The tests that need a terminal start the program
// with StartInPty instead, and those that need another output mode or another copy of the program
// fill in PlainRunOptions themselves.
PlainRunResult RunWith(const TempDir& dir, const std::vector<std::string>& args,
                       const std::string& input = "", const std::string& term = "dumb") {
  PlainRunOptions o;
  o.argv = {PROTEDIT_PATH};
  // The program's path has to come first, as argv[0]; the options follow in the order the test
  // gave them, which some tests vary on purpose.
  o.argv.insert(o.argv.end(), args.begin(), args.end());
  o.cwd = dir.path;
  o.stdin_bytes = input;
  o.stdout_mode = StdoutMode::kCaptured;
  o.term = term;
  return RunPlain(o);
}

// One [[protocol]] table.
std::string Table(const std::string& letter, const std::string& description,
                  const std::string& program, const std::string& command) {
  return Cat("\n[[protocol]]\nletter = \"", letter, "\"\ndescription = \"", description,
             "\"\nprogram = \"", program, "\"\ncommand = \"", command, "\"\n");
}

// Exports a list, imports the text into a second list by each of the three ways to name the
// source, then exports that list and compares the two texts. 120 entries is the most an import
// takes: ImportErrorsLeaveTheListAsItWas has 121 refused.
TEST(ListOptions, ExportImportExportRoundTrip) {
  TempDir dir;
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes(NumberedEntries(120)));
  const PlainRunResult exported = RunWith(dir, {"--export", "PROT_S.DAT"});
  ASSERT_EQ(exported.exit_code, 0) << exported.stderr_text;
  EXPECT_EQ(exported.stderr_text, "");
  EXPECT_THAT(exported.stdout_text,
              StartsWith("# PROT_S.DAT: 120 entries\n\n[[protocol]]\nletter = \"B\"\n"));
  // Looked at before list.toml is written, while PROT_S.DAT is still the one file the test itself
  // has made.
  EXPECT_EQ(FileNames(dir.path), std::vector<std::string>{"PROT_S.DAT"}) << "export made a file";

  // From standard input, absent and "-", and from a file.
  WriteFileBytes(PathIn(dir.path, "list.toml"), exported.stdout_text);
  const std::vector<std::vector<std::string>> imports = {{"--import", "PROT_D.DAT"},
                                                         {"--import", "PROT_D.DAT", "-"},
                                                         {"--import", "PROT_D.DAT", "list.toml"}};
  for (const std::vector<std::string>& args : imports) {
    // Emptied before each import, so the 120 entries read back must come from this run and not
    // from the one before.
    WriteFileBytes(PathIn(dir.path, "PROT_D.DAT"), "");
    const PlainRunResult imported = RunWith(dir, args, exported.stdout_text);
    ASSERT_EQ(imported.exit_code, 0) << args.back() << ": " << imported.stderr_text;
    EXPECT_EQ(imported.stdout_text, "PROT_D.DAT now holds 120 entries\n");
    EXPECT_EQ(ReadEntries(PathIn(dir.path, "PROT_D.DAT")), NumberedEntries(120));
    const PlainRunResult again = RunWith(dir, {"--export", "PROT_D.DAT"});
    // The first line names the list, PROT_S.DAT in one export and PROT_D.DAT in the other, so the
    // comparison starts at the first line end and covers the rest.
    EXPECT_EQ(again.stdout_text.substr(again.stdout_text.find('\n')),
              exported.stdout_text.substr(exported.stdout_text.find('\n')));
  }
}

// The document is the program's own export of an empty list, so this is the round trip for zero
// entries. The target starts with one entry, a mode set by hand and a second name, so that a
// change to any of them shows.
TEST(ListOptions, ImportOfAnEmptyListEmptiesItAndKeepsModeAndLinks) {
  TempDir dir;
  const std::string list = PathIn(dir.path, "PROT_U.DAT");
  const std::string link = PathIn(dir.path, "BATCHUP.DAT");
  WriteFileBytes(list, RecordsBytes({DefaultEntry()}));
  // chmod is not subject to the umask, so the mode is exactly 0640 wherever the test runs.
  ASSERT_EQ(chmod(list.c_str(), 0640), 0);
  // Both names now stand for one inode. A list written in place changes under both; a new file
  // renamed over PROT_U.DAT would leave BATCHUP.DAT with the old entry and drop the link count to
  // 1.
  ASSERT_EQ(::link(list.c_str(), link.c_str()), 0);
  // The export of an empty list says "protocol = []".
  WriteFileBytes(PathIn(dir.path, "PROT_R.DAT"), "");
  const PlainRunResult exported = RunWith(dir, {"--export", "PROT_R.DAT"});
  EXPECT_EQ(exported.stdout_text, "# PROT_R.DAT: 0 entries\n\nprotocol = []\n");
  const PlainRunResult r = RunWith(dir, {"--import", "PROT_U.DAT"}, exported.stdout_text);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.stdout_text, "PROT_U.DAT now holds 0 entries\n");
  EXPECT_EQ(ReadFileBytes(list), "");
  EXPECT_EQ(ReadFileBytes(link), "") << "the hard link lost the list";
  struct stat st {};
  ASSERT_EQ(stat(list.c_str(), &st), 0);
  // st_mode also carries the file type; the mask 07777 keeps the permission, set-id and sticky
  // bits alone.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_nlink, 2u);
}

// A list that does not exist yet is made, with the mode of a plain create,
// and nothing else appears in the folder.
TEST(ListOptions, ImportMakesAListThatDoesNotExistYet) {
  // The folder starts empty, so the listing further down would also show a temporary or lock file
  // left behind.
  TempDir dir;
  const PlainRunResult r =
      RunWith(dir, {"--import", "PROT_R.DAT"}, Table("A", "Aa", "A.EXE", " a"));
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_EQ(r.stdout_text, "PROT_R.DAT now holds 1 entry\n");
  EXPECT_EQ(r.stderr_text, "");
  // Compared with raw record bytes and not through ReadEntries, so the layout on disk is checked
  // as well as the texts.
  EXPECT_EQ(ReadFileBytes(PathIn(dir.path, "PROT_R.DAT")),
            RecordBytes({"A", "Aa", "A.EXE", " a"}, '\0'));
  EXPECT_EQ(FileNames(dir.path), std::vector<std::string>{"PROT_R.DAT"});
  struct stat st {};
  ASSERT_EQ(stat(PathIn(dir.path, "PROT_R.DAT").c_str(), &st), 0);
  // umask can be read only by setting it, so it is set to 0 and put back at once. A process
  // inherits the mask from the one that starts it, so the new list should have 0666 less those
  // bits: 0644 under a mask of 022.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
}

// Three lists that cannot be loaded, each with its own status: a missing one gives 2, one that
// ends inside a record 100, and a FIFO 5. Then come two outputs that cannot be written, and a list
// without write permission.
TEST(ListOptions, ExportFailuresAreThoseOfLoading) {
  TempDir dir;
  // One whole record and seven bytes more, so reading fails after a good entry. Standard output
  // must still be empty, which means that entry may not be printed before the failure is known.
  WriteFileBytes(PathIn(dir.path, "PROT_R.DAT"), RecordsBytes({DefaultEntry()}) + "partial");
  // A plain open of a FIFO for reading waits until something opens it for writing, and nothing
  // here does. The program has to see what kind of file it is without getting caught in that wait.
  ASSERT_EQ(mkfifo(PathIn(dir.path, "PROT_U.DAT").c_str(), 0644), 0);
  struct Case {
    const char* list;
    int status;
    const char* line;
  };
  for (const Case& c :
       {Case{"PROT_S.DAT", 2, "protedit: cannot open PROT_S.DAT: No such file"},
        Case{"PROT_R.DAT", 100, "protedit: cannot read PROT_R.DAT: "},
        Case{"PROT_U.DAT", 5, "protedit: PROT_U.DAT is not a regular file (FIFO)"}}) {
    // Standard output is the document: the report goes to standard error,
    // ahead of its line, so a redirected export never holds it.
    const PlainRunResult r = RunWith(dir, {"--export", c.list});
    EXPECT_EQ(r.exit_code, c.status) << c.list;
    EXPECT_EQ(r.stdout_text, "") << c.list;
    // The first line is the report and the second is protedit's own line, so the text is split at
    // the first line end. Without one, end is npos, end + 1 wraps to 0 and both checks see the
    // whole text.
    const std::size_t end = r.stderr_text.find('\n');
    EXPECT_TRUE(IsFailureReport(r.stderr_text.substr(0, end), c.status)) << r.stderr_text;
    EXPECT_THAT(r.stderr_text.substr(end + 1), StartsWith(c.line)) << c.list;
  }
  // Standard output that cannot be written: 101, the report on standard
  // error alone.
  PlainRunOptions closed;
  closed.argv = {PROTEDIT_PATH, "--export", "PROT_R.DAT"};
  // Replaces the list with the broken tail by a whole one, so that loading succeeds and the status
  // can come from the output alone.
  WriteFileBytes(PathIn(dir.path, "PROT_R.DAT"), RecordsBytes({DefaultEntry()}));
  closed.cwd = dir.path;
  // A write to a pipe without a reader raises SIGPIPE, which by default ends the process. Status
  // 101 and a message therefore show that the program lived on to report the error, as it does for
  // a closed descriptor.
  for (const StdoutMode mode : {StdoutMode::kClosed, StdoutMode::kBrokenPipe}) {
    closed.stdout_mode = mode;
    const PlainRunResult r = RunPlain(closed);
    EXPECT_EQ(r.exit_code, 101);
    EXPECT_THAT(r.stderr_text, HasSubstr("protedit: cannot write to standard output: "));
  }
  // A list the operator may only read exports all the same.
  TempDir ro;
  WriteFileBytes(PathIn(ro.path, "PROT_S.DAT"), RecordsBytes({DefaultEntry()}));
  // Without any write permission, an export that opened the list for reading and writing would
  // fail here, unless the test runs as root.
  ASSERT_EQ(chmod(PathIn(ro.path, "PROT_S.DAT").c_str(), 0444), 0);
  EXPECT_EQ(RunWith(ro, {"--export", "PROT_S.DAT"}).exit_code, 0);
}

// Each kind of fault in a document: status 1, one line naming the file,
// the line and what is wrong, nothing on standard output, the folder as it
// was.
TEST(ListOptions, ImportErrorsLeaveTheListAsItWas) {
  const std::string good = Table("Z", "DSZ", "DSZ.COM", " sz %3");  // lines 2 to 6
  std::string too_many = "# many\n";
  for (int k = 0; k < 121; ++k) too_many += Table("A", "x", "A.EXE", " a");
  struct Case {
    const char* name;
    std::string document;
    std::string line;  // "FILE:LINE:" and what follows
  };
  // Columns count from 1 and point at the fault. A value of the wrong kind is placed at its start:
  // in letter = 5 the 5 is column 10, and the quote after "description = " is column 15. A missing
  // key is placed at the header of its table, an unknown key at the key. For a.b.c.d.e it is the
  // fourth dot, column 8, and for x = [[[[[1]]]]] the fifth bracket, column 9. A document over the
  // size limit gets no line number.
  const Case cases[] = {
      {"not TOML", good + "letter = \"unclosed\n", "doc.toml:7:"},
      // Under the sanitizers, this one fails on a toml++ that needs the
      // whitespace work-around of toml_library.h and does not get it.
      {"a letter outside a string", good + "[[protocol]]\nletter = \u00e9\n",
       "doc.toml:8:10: not TOML"},
      {"raw control character", good + "[[protocol]]\nletter = \"\x01\"\n", "doc.toml:8:"},
      {"unknown top-level key", "title = \"lists\"\n" + good,
       "doc.toml:1:1: unknown key \"title\""},
      {"unknown key in an entry", good + "speed = \"fast\"\n",
       "doc.toml:7:1: unknown key \"speed\" in entry 1"},
      {"missing key",
       good + "\n[[protocol]]\nletter = \"Y\"\ndescription = \"\"\nprogram = \"Y\"\n",
       "doc.toml:8:1: entry 2 has no command"},
      {"missing letter",
       good + "\n[[protocol]]\ndescription = \"\"\nprogram = \"Y\"\ncommand = \"\"\n",
       "doc.toml:8:1: entry 2 has no letter"},
      {"not a string",
       good + "\n[[protocol]]\nletter = 5\ndescription = \"\"\nprogram = \"\"\ncommand = \"\"\n",
       "doc.toml:9:10: letter is not a string"},
      {"no code page 437 form", good + Table("E", "Euro \u20AC", "E.EXE", " e"),
       "doc.toml:10:15: description holds U+20AC, which has no code page 437 form"},
      {"too long", good + Table("D", std::string(31, 'd'), "D.EXE", " d"),
       "doc.toml:10:15: description is 31 characters long, more than its 30"},
      {"letter too long", good + Table("AB", "x", "D.EXE", " d"),
       "doc.toml:9:10: letter is 2 characters long"},
      {"more than 120 entries", too_many, "doc.toml:723:1: more than 120 entries"},
      {"protocol not a list", "protocol = \"Z\"\n",
       "doc.toml:1:12: protocol is not a list of [[protocol]] tables"},
      {"a key of five parts", good + "a.b.c.d.e = 1\n",
       "doc.toml:7:8: a key of more than 4 dotted parts"},
      {"arrays five deep", good + "x = [[[[[1]]]]]\n",
       "doc.toml:7:9: arrays and inline tables nested more than 4 deep"},
      {"larger than 1 MiB", good + "# " + std::string(std::size_t{1024} * 1024, 'x') + "\n",
       "doc.toml: larger than 1 MiB (1048576 bytes)"},
  };
  // A new folder for each case, so a list changed by one case cannot hide or cause a failure in
  // the next.
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes(NumberedEntries(2)));
    WriteFileBytes(PathIn(dir.path, "doc.toml"), c.document);
    // Taken after both files are written and just before the run, so any difference later is the
    // program's doing.
    const FolderSnapshot before = Snapshot(dir.path);
    const PlainRunResult r = RunWith(dir, {"--import", "PROT_S.DAT", "doc.toml"});
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.stdout_text, "") << c.name;
    EXPECT_THAT(r.stderr_text, StartsWith("protedit: " + c.line)) << c.name;
    // Together with the check of how the text starts, exactly one line end means the message is
    // alone: no second error and no usage text after it.
    EXPECT_EQ(std::count(r.stderr_text.begin(), r.stderr_text.end(), '\n'), 1)
        << c.name << ": " << r.stderr_text;
    EXPECT_EQ(Snapshot(dir.path), before) << c.name;
  }
}

// Each text field at its capacity and one character over it, counted in
// characters (each "é" is two bytes of UTF-8 and one of code page 437):
// the first is stored whole, the second refused with its place and
// length, the list as it was.
TEST(ListOptions, ImportTakesEachFieldUpToItsCapacity) {
  struct Field {
    const char* name;
    int capacity;
    const char* place;  // of its value, in a document of one entry
  };
  const Field fields[] = {{"letter", 1, "2:10"},
                          {"description", 30, "3:15"},
                          {"program", 12, "4:11"},
                          {"command", 60, "5:11"}};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    const Field& f = fields[i];
    for (const int length : {f.capacity, f.capacity + 1}) {
      SCOPED_TRACE(std::string(f.name) + " of " + std::to_string(length));
      // The document's texts (UTF-8) and the entry's (code page 437).
      std::vector<std::string> utf8 = {"L", "D", "P.EXE", " c"};
      // Both start from the same plain texts, which are equal in the two encodings; the field
      // under test is then cleared and filled in each.
      std::vector<std::string> cp437 = utf8;
      utf8[i].clear();
      cp437[i].clear();
      // Characters alternate between é and e. A description of 30 has 15 of each, 45 bytes in
      // UTF-8 and 30 in code page 437, so a limit counted in UTF-8 bytes would refuse a text that
      // fits.
      for (int k = 0; k < length; ++k) {
        utf8[i] += k % 2 == 0 ? "\u00e9" : "e";
        cp437[i] += k % 2 == 0 ? '\x82' : 'e';
      }
      TempDir dir;
      WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes(NumberedEntries(2)));
      WriteFileBytes(PathIn(dir.path, "doc.toml"),
                     Table(utf8[0], utf8[1], utf8[2], utf8[3]).substr(1));
      const FolderSnapshot before = Snapshot(dir.path);
      const PlainRunResult r = RunWith(dir, {"--import", "PROT_S.DAT", "doc.toml"});
      if (length == f.capacity) {
        EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
        // One entry is left where there were two: an import replaces the list, it does not add to
        // it.
        EXPECT_EQ(ReadEntries(PathIn(dir.path, "PROT_S.DAT")),
                  (std::vector<Entry>{{cp437[0], cp437[1], cp437[2], cp437[3]}}));
        // The list has rightly changed here, so the checks below, which are for a refusal, must
        // not run.
        continue;
      }
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.stderr_text,
                Cat("protedit: doc.toml:", f.place, ": ", f.name, " is ", std::to_string(length),
                    " characters long, more than its ", std::to_string(f.capacity), "\n"));
      EXPECT_EQ(Snapshot(dir.path), before);
    }
  }
}

// A document without entries is taken for a mistake (an export that
// failed, an empty pipe), not for an empty list.
TEST(ListOptions, ImportOfADocumentWithoutEntriesIsRefused) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string document;  // in doc.toml, or on standard input
    const char* source;
  };
  // The last member is the name the message must give the source. It tells the two ways of reading
  // apart, as "-" and no argument at all are both called standard input.
  const Case cases[] = {
      {"comments", {"doc.toml"}, "# PROT_S.DAT: 3 entries\n\n# to do\n", "doc.toml"},
      {"an empty file", {"doc.toml"}, "", "doc.toml"},
      {"an empty pipe", {}, "", "standard input"},
      {"blank lines on -", {"-"}, "\n\n", "standard input"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes(NumberedEntries(2)));
    // The file is made only for the cases that name it; the others leave nothing in the folder but
    // the list.
    if (!c.args.empty() && c.args[0] == "doc.toml") {
      WriteFileBytes(PathIn(dir.path, "doc.toml"), c.document);
    }
    const FolderSnapshot before = Snapshot(dir.path);
    std::vector<std::string> args = {"--import", "PROT_S.DAT"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const PlainRunResult r = RunWith(dir, args, c.document);
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.stdout_text, "") << c.name;
    // Compared whole, since the message has to tell the user both that the list was kept and how
    // to empty it on purpose with protocol = [].
    EXPECT_EQ(r.stderr_text, Cat("protedit: ", c.source,
                                 " holds no entries; PROT_S.DAT was left as it was (a document "
                                 "of protocol = [] empties it)\n"))
        << c.name;
    EXPECT_EQ(Snapshot(dir.path), before) << c.name;
  }
}

// Without FILE on a terminal the import would wait for a document typed
// blind: a usage error at once. "-" still reads the terminal.
TEST(ListOptions, ImportWithoutFileOnATerminalIsAUsageError) {
  TempDir dir;
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes(NumberedEntries(2)));
  const FolderSnapshot before = Snapshot(dir.path);
  PtyOptions options = RunIn(PROTEDIT_PATH, dir.path);
  // The whole argument list is replaced; the first run has no FILE, and the second adds "-" to
  // this same list.
  options.argv = {PROTEDIT_PATH, "--import", "PROT_S.DAT"};
  PtyChild child;
  ASSERT_TRUE(StartInPty(child, options));
  // The exit has to come without a key being typed. A program that read the terminal would still
  // be waiting when the limit runs out.
  ASSERT_TRUE(WaitForExit(child, 2000)) << "it waited for the terminal";
  EXPECT_EQ(child.exit_code, 2);
  EXPECT_EQ(child.stderr_text,
            "protedit: --import takes the document as FILE or through a pipe, not from the "
            "terminal\n"
            "Usage: protedit [--charset=NAME] [--help | --version | --export LIST | --import "
            "LIST [FILE] | --check LIST... | --preview [--port=N] [--speed=N] [--file=NAME] "
            "LIST...]\n");
  // Checked before the second run, which does empty the list.
  EXPECT_EQ(Snapshot(dir.path), before);

  options.argv.emplace_back("-");
  PtyChild dash;
  ASSERT_TRUE(StartInPty(dash, options));
  // Byte 4 is Ctrl-D, which a terminal in line mode takes as end of input when it comes at the
  // start of a line. The newline before it is therefore needed: in the middle of a line it would
  // just hand over what was typed so far.
  TypeKeys(dash, "protocol = []\n\x04");
  ASSERT_TRUE(WaitForExit(dash, 5000));
  EXPECT_EQ(dash.exit_code, 0) << dash.stderr_text;
  EXPECT_EQ(ReadFileBytes(PathIn(dir.path, "PROT_S.DAT")), "");
}

// A key 300,000 parts deep once crashed the parser by its recursion, and a
// million entries took seconds and a gigabyte: both are refused before it
// sees them (bench/protedit_limits.sh measures how fast).
TEST(ListOptions, DeepAndHugeDocumentsAreRefusedBeforeTheParser) {
  // 300,001 parts in 600,006 bytes, which is below 1 MiB, so the size limit lets the text through
  // and it must be the limit on depth that refuses it. The place, 1:8, is that of the fourth dot.
  std::string deep;
  for (int k = 0; k < 300000; ++k) deep += "a.";
  deep += "a = 1\n";
  std::string huge;
  const std::string table = Table("Z", "DSZ External Zmodem", "DSZ.COM", " port %1 sz %3");
  // A table is 110 bytes here, so the text comes to 110 MB; reserving it spares the repeated
  // copying of a growing string. It breaks the limit of 120 entries too, but the expected message
  // is the one on size, so that test comes first.
  huge.reserve(table.size() * 1000000);
  for (int k = 0; k < 1000000; ++k) huge += table;
  struct Case {
    const char* name;
    // A reference, so the 110 MB are not copied into the table of cases; deep and huge are
    // declared before it and outlive it.
    const std::string& document;
    std::string line;
  };
  const Case cases[] = {
      {"deep key", deep, "protedit: doc.toml:1:8: a key of more than 4 dotted parts\n"},
      {"a million entries", huge, "protedit: doc.toml: larger than 1 MiB (1048576 bytes)\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes(NumberedEntries(2)));
    WriteFileBytes(PathIn(dir.path, "doc.toml"), c.document);
    const FolderSnapshot before = Snapshot(dir.path);
    const PlainRunResult r = RunWith(dir, {"--import", "PROT_S.DAT", "doc.toml"});
    // A hang and a death by signal are checked apart from the status, so a failure shows which it
    // was; a stack used up by recursion would end the process with a signal.
    EXPECT_FALSE(r.timed_out) << c.name;
    EXPECT_EQ(r.term_signal, 0) << c.name;
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.stderr_text, c.line) << c.name;
    EXPECT_EQ(Snapshot(dir.path), before) << c.name;
  }
}

// Errors in a document that came through the pipe carry "standard input" where the file name would
// stand, with line and column as usual. A FILE that cannot be opened gives status 1 like a fault
// in the document, while a missing LIST gives --export status 2.
TEST(ListOptions, ImportNamesStandardInputAndAnUnreadableFile) {
  TempDir dir;
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes({DefaultEntry()}));
  // One snapshot serves both runs, as neither may change anything.
  const FolderSnapshot before = Snapshot(dir.path);
  PlainRunResult r = RunWith(dir, {"--import", "PROT_S.DAT"}, "[[protocol]]\nletter = 1\n");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_THAT(r.stderr_text, HasSubstr("protedit: standard input:2:10: letter is not a string\n"));
  r = RunWith(dir, {"--import", "PROT_S.DAT", "missing.toml"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.stderr_text, "protedit: cannot read missing.toml: No such file or directory\n");
  EXPECT_EQ(Snapshot(dir.path), before);
}

// Starts a real editor on a terminal, has it open PROT_S.DAT, and tries imports from outside while
// it runs and after it has ended.
TEST(ListOptions, ImportIsRefusedWhileAnEditorHoldsTheList) {
  TempDir dir;
  WriteDefaultFiles(dir.path);
  PtyChild editor;
  ASSERT_TRUE(StartInPty(editor, RunIn(PROTEDIT_PATH, dir.path)));
  // Keys are sent only after the prompt they answer is on the screen, so the test does not depend
  // on how fast the editor starts.
  ASSERT_TRUE(WaitForOutput(editor, " Batch Down: "));
  TypeKeys(editor, "s");
  // This prompt shows that the editor has moved on from the main menu into the list. The snapshot
  // and the import must come after it, or the list might not be held yet.
  ASSERT_TRUE(WaitForOutput(editor, "elete: "));
  const FolderSnapshot before = Snapshot(dir.path);

  const PlainRunResult r =
      RunWith(dir, {"--import", "PROT_S.DAT"}, Table("A", "Other", "A.EXE", " a"));
  EXPECT_EQ(r.exit_code, 5);
  // The number in the message must be that of the editor started above, which means the import
  // finds out who holds the list and not just that it is held.
  EXPECT_EQ(r.stderr_text, Cat("protedit: PROT_S.DAT is open in another protedit (process ",
                               std::to_string(editor.pid), ")\n"));
  // Has to come before the import into PROT_R.DAT, which succeeds and changes the folder.
  EXPECT_EQ(Snapshot(dir.path), before);
  // Another list is free.
  EXPECT_EQ(RunWith(dir, {"--import", "PROT_R.DAT"}, Table("A", "Other", "A.EXE", " a")).exit_code,
            0);

  TypeKeys(editor, "Q");
  ASSERT_TRUE(WaitForExit(editor));
  // The editor has left the list as it was, and its hold ends with it: the same import that was
  // refused now goes through.
  EXPECT_EQ(ReadEntries(PathIn(dir.path, "PROT_S.DAT")), std::vector<Entry>{DefaultEntry()});
  EXPECT_EQ(RunWith(dir, {"--import", "PROT_S.DAT"}, Table("A", "Other", "A.EXE", " a")).exit_code,
            0);
}

// On a terminal the options leave its modes alone and write no escape.
TEST(ListOptions, TheTerminalIsLeftAsItWas) {
  TempDir dir;
  WriteDefaultFiles(dir.path);
  // The first element spells out its type because the type of a braced list is deduced from it;
  // the second can then be given in plain braces.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--export", "PROT_S.DAT"}, {"--check", "PROT_S.DAT"}}) {
    PtyOptions options;
    options.argv = {PROTEDIT_PATH};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.cwd = dir.path;
    PtyChild child;
    ASSERT_TRUE(StartInPty(child, options));
    ASSERT_TRUE(WaitForExit(child));
    EXPECT_NE(child.exit_code, -1) << args[0];
    // Makes sure output was caught at all: the searches below look for things that must be absent,
    // and would pass on an empty string.
    EXPECT_NE(child.output.find("PROT_S.DAT"), std::string::npos) << child.output;
    EXPECT_EQ(child.output.find('\x1b'), std::string::npos) << args[0];
    // Output processing stayed on while it wrote: each line end reached the
    // terminal as CR LF.
    for (std::size_t at = child.output.find('\n'); at != std::string::npos;
         at = child.output.find('\n', at + 1)) {
      // at > 0 is tested first, since a line end as the very first byte has nothing before it and
      // at - 1 would wrap.
      ASSERT_TRUE(at > 0 && child.output[at - 1] == '\r') << args[0] << ": " << child.output;
    }
    EXPECT_EQ(ModesChangedFromFresh(child), "") << args[0];
  }
}

// As the editor does, and without reading the list: a 1 GB sparse file once
// took gigabytes of memory and many seconds.
TEST(ListOptions, ExportCheckAndPreviewRefuseMoreEntriesThanTheEditorTakes) {
  TempDir dir;
  const std::string list = PathIn(dir.path, "PROT_S.DAT");
  // truncate does not create a file, so an empty one has to be there first.
  WriteFileBytes(list, "");
  // A list of exactly the largest size, 32767 records of 107 bytes. Growing a file this way fills
  // it with zero bytes without writing them, and off_t in the product keeps the multiplication in
  // the type truncate takes.
  ASSERT_EQ(truncate(list.c_str(), off_t{32767} * 107), 0);
  PlainRunResult r = RunWith(dir, {"--export", "PROT_S.DAT"});
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;

  // 2^30 bytes are 10034970 records of 107 bytes and 34 bytes over. The message counts the whole
  // records, and the status is 203 and not the 100 of a broken last record, so the count is tested
  // before that tail matters.
  ASSERT_EQ(truncate(list.c_str(), 1LL << 30), 0);
  for (const char* option : {"--export", "--check", "--preview"}) {
    r = RunWith(dir, {option, "PROT_S.DAT"});
    EXPECT_EQ(r.exit_code, 203) << option;
    EXPECT_EQ(r.stdout_text, "") << option;
    // The address after 0005: is left open; the start and the end of the text are fixed by two
    // separate matchers.
    EXPECT_THAT(r.stderr_text, StartsWith("Runtime error 203 at 0005:")) << option;
    EXPECT_THAT(r.stderr_text,
                EndsWith(".\nprotedit: PROT_S.DAT has 10034970 entries; the editor takes at "
                         "most 32767\n"))
        << option;
  }
}

// A name planted in the folder reaches the terminal with its escape bytes
// turned to '?', on standard output and standard error alike.
TEST(ListOptions, CheckShowsNoControlByteOfAPlantedName) {
  TempDir dir;
  // ESC ] 0 ; up to the bell is the sequence that sets a terminal's window title.
  const std::string planted = "PROT_\x1b]0;x\x07.DAT";
  // ESC [ 2 J clears the screen, and 9B is the one-byte form of ESC [. The literal is split after
  // \x9b because a hex escape takes in every hex digit that follows, and would swallow the 31.
  const std::string dangling =
      "PROT_\x1b[2J\x9b"
      "31m.DAT";
  WriteFileBytes(PathIn(dir.path, planted), RecordsBytes({DefaultEntry()}));
  ASSERT_EQ(symlink("nowhere", PathIn(dir.path, dangling).c_str()), 0);
  const PlainRunResult r = RunWith(dir, {"--check", planted, dangling});
  // The first list has a finding, which alone would be status 1; the second cannot be opened, and
  // its 2 wins.
  EXPECT_EQ(r.exit_code, 2);
  for (const std::string* out : {&r.stdout_text, &r.stderr_text}) {
    EXPECT_EQ(out->find_first_of("\x1b\x07\x9b"), std::string::npos) << *out;
  }
  // One '?' stands for each control byte and the printable rest of the sequence stays, so the name
  // can still be recognised.
  EXPECT_THAT(r.stdout_text, StartsWith("PROT_?]0;x?.DAT: entry 1: program \"DSZ.COM\""));
  EXPECT_EQ(r.stderr_text,
            "protedit: PROT_?[2J?31m.DAT is not a regular file (dangling symbolic link)\n");
}

// Status 0 means nothing found, 1 findings, 2 a list that could not be read. With several lists
// the highest wins in whichever order they are named, and the remaining lists are still checked.
TEST(ListOptions, CheckStatuses) {
  TempDir dir;
  // The program of the default entry. Without it in the folder, PROT_S.DAT would have a finding
  // and could not serve as the list without any.
  WriteFileBytes(PathIn(dir.path, "DSZ.COM"), "");
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes({DefaultEntry()}));
  // The same entry twice, so both have the letter Z; the finding goes to the second and names the
  // first.
  std::string damaged = RecordsBytes({DefaultEntry(), DefaultEntry()});
  WriteFileBytes(PathIn(dir.path, "PROT_D.DAT"), damaged);
  const FolderSnapshot before = Snapshot(dir.path);

  PlainRunResult r = RunWith(dir, {"--check", "PROT_S.DAT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.stdout_text, "PROT_S.DAT: 1 entry, nothing found\n");

  r = RunWith(dir, {"--check", "PROT_S.DAT", "PROT_D.DAT"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.stdout_text,
            "PROT_S.DAT: 1 entry, nothing found\n"
            "PROT_D.DAT: entry 2: letter Z is the letter of entry 1 too\n");

  // The list that is missing stands between two others, and the one after it must still get its
  // line.
  r = RunWith(dir, {"--check", "PROT_D.DAT", "PROT_R.DAT", "PROT_S.DAT"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.stderr_text, "protedit: cannot open PROT_R.DAT: No such file or directory\n");
  EXPECT_THAT(r.stdout_text, HasSubstr("PROT_S.DAT: 1 entry, nothing found\n"));

  // A list that cannot be read before one with findings: still 2, and
  // every other list gets its lines.
  r = RunWith(dir, {"--check", "PROT_R.DAT", "PROT_D.DAT", "PROT_S.DAT"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.stderr_text, "protedit: cannot open PROT_R.DAT: No such file or directory\n");
  EXPECT_EQ(r.stdout_text,
            "PROT_D.DAT: entry 2: letter Z is the letter of entry 1 too\n"
            "PROT_S.DAT: 1 entry, nothing found\n");
  EXPECT_EQ(Snapshot(dir.path), before);
}

// The findings name a list's texts in the charset of the screen; the
// document of --export is UTF-8 whatever the charset.
TEST(ListOptions, CheckFollowsTheCharsetExportStaysUtf8) {
  // Byte 82 is é in code page 437, and byte 1B, the escape, has the glyph ← there. Entry 1 has
  // both in its program name, and the two entries share the letter é, so the findings have to
  // print each of them.
  TempDir dir;
  WriteFileBytes(PathIn(dir.path, "DSZ.COM"), "");
  WriteFileBytes(
      PathIn(dir.path, "PROT_S.DAT"),
      RecordsBytes({{"\x82", "Caf\x82", "\x82\x1B.EXE", " x"}, {"\x82", "Two", "DSZ.COM", " y"}}));
  // Builds the expected text from how é and byte 27 should look. The wording and order of the
  // findings stay the same in each charset; nothing but these two characters differs.
  const auto findings = [](const std::string& e_acute, const std::string& esc) {
    return Cat("PROT_S.DAT: entry 1: program name holds control byte 27 at character 2\n",
               "PROT_S.DAT: entry 1: program name \"", e_acute, esc,
               ".EXE\" holds byte 27, which no DOS file name has\n",
               "PROT_S.DAT: entry 1: program \"", e_acute, esc,
               ".EXE\" names no file in this folder\n", "PROT_S.DAT: entry 2: letter ", e_acute,
               " is the letter of entry 1 too\n");
  };
  struct Case {
    std::vector<std::string> args;
    std::string term;
    std::string out;
  };
  // Without --charset the terminal type decides: dumb gives UTF-8, syncterm code page 437. The
  // option overrides it, as the third case shows with dumb, and may stand before or after --check,
  // with = or as two arguments. In code page 437 é is the single byte 82, but byte 27 becomes '?',
  // since a raw one would start an escape sequence. ASCII has neither character.
  const Case cases[] = {
      {{"--check", "PROT_S.DAT"}, "dumb", findings("é", "←")},
      {{"--charset=utf-8", "--check", "PROT_S.DAT"}, "ansi-bbs", findings("é", "←")},
      {{"--check", "PROT_S.DAT", "--charset=cp437"}, "dumb", findings("\x82", "?")},
      {{"--check", "PROT_S.DAT"}, "syncterm", findings("\x82", "?")},
      {{"--charset", "ascii", "--check", "PROT_S.DAT"}, "ansi-bbs", findings("?", "?")},
  };
  for (const Case& c : cases) {
    const PlainRunResult r = RunWith(dir, c.args, "", c.term);
    EXPECT_EQ(r.exit_code, 1) << c.args[0] << " " << c.term;
    EXPECT_EQ(r.stdout_text, c.out) << c.args[0] << " " << c.term;
  }

  // Run without --charset, as the text the two runs below must match byte for byte.
  const PlainRunResult utf8 = RunWith(dir, {"--export", "PROT_S.DAT"});
  EXPECT_THAT(utf8.stdout_text, HasSubstr("description = \"Café\""));
  for (const char* charset : {"--charset=cp437", "--charset=ascii"}) {
    EXPECT_EQ(RunWith(dir, {charset, "--export", "PROT_S.DAT"}, "", "ansi-bbs").stdout_text,
              utf8.stdout_text)
        << charset;
  }
}

// In a board folder that holds the default entry's program, the preview
// shows what the board runs and finds nothing; the values given change
// exactly their parts. A list that cannot be read leaves the others shown.
TEST(ListOptions, PreviewShowsTheCommandsTheBoardRuns) {
  TempDir dir;
  WriteDefaultFiles(dir.path);
  WriteFileBytes(PathIn(dir.path, "DSZ.COM"), "");
  const FolderSnapshot before = Snapshot(dir.path);
  // The block for a list of one default entry: a line with the list, its purpose and the values
  // used, then the entry, then its command with the values filled in.
  const auto shown = [](const std::string& list, const std::string& purpose,
                        const std::string& values, const std::string& command) {
    return Cat(list, " (", purpose, "): 1 entry, with ", values,
               "\n  Z  DSZ External Zmodem\n     DSZ.COM ", command, "\n");
  };
  const std::string defaults = "port 1, speed 38400, file C:\\FILES\\GAME.ZIP";
  const std::string filled = "port 1 speed 38400 sz C:\\FILES\\GAME.ZIP";
  PlainRunResult r =
      RunWith(dir, {"--preview", "PROT_R.DAT", "PROT_S.DAT", "PROT_U.DAT", "PROT_D.DAT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.stderr_text, "");
  // Blocks come in the order of the arguments, here uploads first, with a blank line between two
  // of them and none after the last.
  EXPECT_EQ(r.stdout_text, Cat(shown("PROT_R.DAT", "uploads", defaults, filled), "\n",
                               shown("PROT_S.DAT", "downloads", defaults, filled), "\n",
                               shown("PROT_U.DAT", "batch uploads", defaults, filled), "\n",
                               shown("PROT_D.DAT", "batch downloads", defaults, filled)));

  // All three values differ from the defaults, so one that was ignored would show in the heading
  // or in the command.
  const std::string mine = shown("PROT_S.DAT", "downloads", "port 2, speed 19200, file X.ZIP",
                                 "port 2 speed 19200 sz X.ZIP");
  // The same request written two ways: with = and the options first, then as separate arguments,
  // partly after the list. Both must give the same output.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--preview", "--port=2", "--speed=19200", "--file=X.ZIP",
                                 "PROT_S.DAT"},
        {"--charset=ascii", "--preview", "--file", "X.ZIP", "PROT_S.DAT", "--speed", "19200",
         "--port", "2"}}) {
    r = RunWith(dir, args);
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(r.stdout_text, mine);
  }

  r = RunWith(dir, {"--preview", "PROT_S.DAT", "PROT_X.DAT", "PROT_D.DAT"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.stderr_text, "protedit: cannot open PROT_X.DAT: No such file or directory\n");
  // The list that could not be opened leaves no gap: a single blank line parts the two blocks
  // around it.
  EXPECT_EQ(r.stdout_text, Cat(shown("PROT_S.DAT", "downloads", defaults, filled), "\n",
                               shown("PROT_D.DAT", "batch downloads", defaults, filled)));
  // Covers all the runs above: a preview writes nothing to the folder, whether or not its lists
  // could be read.
  EXPECT_EQ(Snapshot(dir.path), before);
}

// Each finding stands under its entry in the preview, and --check gives the
// same ones; status 1.
TEST(ListOptions, PreviewAndCheckGiveTheSameFindings) {
  TempDir dir;
  // Two of the names are in lower or mixed case, while the entries say LYNX.EXE and RUN.BAT. No
  // finding about a missing file is expected for them, so names are matched without regard to
  // case.
  for (const char* program : {"DSZ.COM", "lynx.exe", "Run.Bat"})
    WriteFileBytes(PathIn(dir.path, program), "");
  struct Row {
    Entry entry;
    std::string command;  // as the board runs it
    std::vector<std::string> findings;
  };
  const std::string file = "C:\\FILES\\GAME.ZIP";
  // The letters all differ, so no finding about a shared letter gets in. The Batch row is measured
  // with a file name of 79 characters, not with the one shown: " %3 %3" gives 1 + 79 + 1 + 79 =
  // 160, and "/C RUN.BAT " adds 11, which makes 171. %4 stays in the command as it is, having no
  // value. C:\DSZ.COM counts as missing although DSZ.COM is there, because the name is looked up
  // whole.
  const Row rows[] = {
      {DefaultEntry(), "DSZ.COM port 1 speed 38400 sz " + file, {}},
      {{"E", "External Ymodem", "LYNX.EXE", " port %1 speed %2 sy %4 %3"},
       "LYNX.EXE port 1 speed 38400 sy %4 " + file,
       {"command line holds %4, which is none of %1 (port), %2 (speed) and %3 (file)"}},
      {{"B", "Batch", "RUN.BAT", " %3 %3"},
       Cat("RUN.BAT ", file, " ", file),
       {"command line is 171 characters with a file name of 79 characters, \"/C RUN.BAT \" for "
        "COMMAND.COM; DOS passes at most 126"}},
      {{"P", "Path", "C:\\DSZ.COM", " %3"},
       "C:\\DSZ.COM " + file,
       {"program name \"C:\\DSZ.COM\" is a path: the board starts programs from its own folder, "
        "by a DOS file name alone",
        R"(program "C:\DSZ.COM" names no file in this folder)"}},
      {{"!", "Undefined", "DSZ.COM", " Undefined"},
       "DSZ.COM Undefined",
       {"letter is \"!\", the text an empty answer at Change stores",
        "description is \"Undefined\", the text an empty answer at Change stores",
        "command line is \" Undefined\", the text an empty answer at Change stores"}},
      {{"U", "Unnamed", "Undefined", " %3"},
       "Undefined " + file,
       {"program name is \"Undefined\", the text an empty answer at Change stores",
        "program name \"Undefined\" has 9 characters before the dot; a DOS file name has at most 8",
        "program \"Undefined\" names no file in this folder"}},
      {{"N", "No space", "DSZ.COM", "sz %3"},
       "DSZ.COM sz " + file,
       {"the command line does not begin with a space"}},
  };
  std::vector<Entry> entries;
  std::string preview = Cat("PROT_S.DAT (downloads): ", std::to_string(std::size(rows)),
                            " entries, with port 1, ", "speed 38400, file ", file, "\n");
  std::string check;
  int number = 0;
  // One pass builds the file's entries and both expected texts, so the two cannot drift apart. The
  // preview puts a finding under its entry after "!", while --check writes it on a line of its own
  // with list and entry number.
  for (const Row& row : rows) {
    entries.push_back(row.entry);
    // Raised before it is used, as entries are numbered from 1 in the findings.
    ++number;
    preview +=
        Cat("  ", row.entry.letter, "  ", row.entry.description, "\n     ", row.command, "\n");
    for (const std::string& f : row.findings) {
      preview += Cat("     ! ", f, "\n");
      check += Cat("PROT_S.DAT: entry ", std::to_string(number), ": ", f, "\n");
    }
  }
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes(entries));
  PlainRunResult r = RunWith(dir, {"--preview", "PROT_S.DAT"});
  EXPECT_EQ(r.exit_code, 1);
  // Findings are part of the result and go to standard output; standard error stays empty although
  // the status is 1.
  EXPECT_EQ(r.stderr_text, "");
  EXPECT_EQ(r.stdout_text, preview);
  r = RunWith(dir, {"--check", "PROT_S.DAT"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.stdout_text, check);
}

// A field's escape and bell, and a list name's, reach neither stream as
// bytes the terminal would act on, in any charset.
TEST(ListOptions, PreviewWritesNoControlByteOfAField) {
  TempDir dir;
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"),
                 RecordsBytes({{"\x1b", "Bell\x07 here", "D\x1b[2J.COM", " sz %3 \x1b]0;x\x07"}}));
  // This list is never made, so its name has to appear in an error message. That brings standard
  // error into the test and sets the status to 2.
  const std::string missing = "PROT_\x1b[2J.DAT";
  for (const char* charset : {"--charset=utf-8", "--charset=cp437", "--charset=ascii"}) {
    const PlainRunResult r = RunWith(dir, {charset, "--preview", "PROT_S.DAT", missing});
    EXPECT_EQ(r.exit_code, 2) << charset;
    EXPECT_THAT(r.stdout_text, HasSubstr("! program name holds control byte 27 at character 2\n"))
        << charset;
    EXPECT_EQ(r.stderr_text, "protedit: cannot open PROT_?[2J.DAT: No such file or directory\n")
        << charset;
    for (const std::string* out : {&r.stdout_text, &r.stderr_text}) {
      // The line end is the one control character allowed. The cast matters where char is signed:
      // a byte from 128 up, such as those of UTF-8 text, would be negative there and count as less
      // than 32. 127 is DEL.
      const auto control = std::find_if(out->begin(), out->end(), [](char c) {
        return c != '\n' && (static_cast<unsigned char>(c) < 32 || c == 127);
      });
      EXPECT_EQ(control, out->end()) << charset << ": " << *out;
    }
  }
}

// The preview reads a list an editor holds, as --check does.
TEST(ListOptions, PreviewReadsAListAnEditorHolds) {
  TempDir dir;
  WriteDefaultFiles(dir.path);
  WriteFileBytes(PathIn(dir.path, "DSZ.COM"), "");
  PtyChild editor;
  ASSERT_TRUE(StartInPty(editor, RunIn(PROTEDIT_PATH, dir.path)));
  ASSERT_TRUE(WaitForOutput(editor, " Batch Down: "));
  TypeKeys(editor, "s");
  // From here on the editor has PROT_S.DAT open, the state in which
  // ImportIsRefusedWhileAnEditorHoldsTheList gets status 5 for an import.
  ASSERT_TRUE(WaitForOutput(editor, "elete: "));
  const PlainRunResult r = RunWith(dir, {"--preview", "PROT_S.DAT"});
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_THAT(r.stdout_text, HasSubstr("DSZ.COM port 1 speed 38400 sz C:\\FILES\\GAME.ZIP\n"));
  TypeKeys(editor, "Q");
  ASSERT_TRUE(WaitForExit(editor));
  // The editor must also end normally, undisturbed by another process having read its list.
  EXPECT_EQ(editor.exit_code, 0);
}

// The text options are part of protedit itself: a copy of it alone in a
// folder runs them.
TEST(ListOptions, ProteditAloneRunsThem) {
  TempDir dir;
  const std::string program = PathIn(dir.path, "protedit");
  WriteFileBytes(program, ReadFileBytes(PROTEDIT_PATH));
  // Writing the bytes does not carry over the permission to execute, so the copy has to be given
  // it before it can be started.
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  WriteFileBytes(PathIn(dir.path, "PROT_S.DAT"), RecordsBytes({DefaultEntry()}));
  // Filled in by hand because RunWith starts the program at PROTEDIT_PATH, and here the copy in
  // the scratch folder has to run.
  PlainRunOptions o;
  o.argv = {program, "--export", "PROT_S.DAT"};
  o.cwd = dir.path;
  o.stdout_mode = StdoutMode::kCaptured;
  const PlainRunResult r = RunPlain(o);
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  EXPECT_THAT(r.stdout_text, StartsWith("# PROT_S.DAT: 1 entry\n\n[[protocol]]\n"));
}

}  // namespace
}  // namespace vt::test
