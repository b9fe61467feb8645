// The text form of protocol lists: the exact document for known lists, and
// the round trip (export, import, export) over fixture lists.
#include "list_text.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "list_import.h"
#include "protedit_session.h"

namespace vt {
namespace {

using test::RecordsBytes;

// One record with the given field bytes, the length bytes as given (so a
// damaged length can be written), the bytes after each text set to filler.
ProtocolEntry RawEntry(std::string_view letter, std::string_view description,
                       std::string_view program, std::string_view command, char filler = '#') {
  ProtocolEntry e{};
  std::memset(&e, filler, sizeof e);
  Assign(e.letter, letter);
  Assign(e.description, description);
  Assign(e.program_name, program);
  Assign(e.command_line, command);
  return e;
}

// Bytes first..first+n-1 (mod 256) as text.
std::string ByteRun(int first, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((first + i) % 256));
  return out;
}

// Nine entries whose descriptions hold every byte 0 to 255, the other
// fields the remaining bytes of each run.
std::vector<ProtocolEntry> EveryByteEntries() {
  std::vector<ProtocolEntry> entries;
  for (int first = 0; first < 256; first += 30) {
    entries.push_back(RawEntry(ByteRun(first, 1), ByteRun(first, 30), ByteRun(first + 30, 12),
                               ByteRun(first + 42, 60)));
  }
  return entries;
}

void ExpectSameFields(const std::vector<ProtocolEntry>& got,
                      const std::vector<ProtocolEntry>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(Text(got[k].letter), Text(want[k].letter)) << "entry " << k + 1;
    EXPECT_EQ(Text(got[k].description), Text(want[k].description)) << "entry " << k + 1;
    EXPECT_EQ(Text(got[k].program_name), Text(want[k].program_name)) << "entry " << k + 1;
    EXPECT_EQ(Text(got[k].command_line), Text(want[k].command_line)) << "entry " << k + 1;
    // The lengths are the texts' own: a damaged length comes back cut.
    EXPECT_EQ(got[k].letter.length, Text(want[k].letter).size());
    EXPECT_EQ(got[k].description.length, Text(want[k].description).size());
    EXPECT_EQ(got[k].program_name.length, Text(want[k].program_name).size());
    EXPECT_EQ(got[k].command_line.length, Text(want[k].command_line).size());
  }
}

TEST(ListText, DefaultEntryDocument) {
  EXPECT_EQ(ListText("PROT_S.DAT", {DefaultEntry()}),
            "# PROT_S.DAT: 1 entry\n"
            "\n"
            "[[protocol]]\n"
            "letter = \"Z\"\n"
            "description = \"DSZ External Zmodem\"\n"
            "program = \"DSZ.COM\"\n"
            "command = \" port %1 speed %2 sz %3\"\n");
}

TEST(ListText, HeaderCountsTheEntriesAndAnEmptyListSaysSo) {
  EXPECT_EQ(ListText("PROT_R.DAT", {}), "# PROT_R.DAT: 0 entries\n\nprotocol = []\n");
  const std::string two = ListText("PROT_U.DAT", {DefaultEntry(), DefaultEntry()});
  EXPECT_EQ(two.substr(0, two.find('\n')), "# PROT_U.DAT: 2 entries");
  // A name that would break the comment line is shown safely.
  EXPECT_EQ(ListText("a\nb\x1b\xc3\xa9", {}), "# a?b???: 0 entries\n\nprotocol = []\n");
}

TEST(ListText, EachByteHasItsOwnCharacterAndTheEscapesTomlNeeds) {
  const ProtocolEntry e =
      RawEntry("\x01", std::string("\0\"\\\xff\x7f\x0d\x0a\x09\x1b\xb3 A", 12), "\xe1", "");
  const std::string text = ListText("L", {e});
  EXPECT_NE(text.find("letter = \"☺\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("description = \"\\u0000\\\"\\\\\u00A0⌂♪◙○←│ A\"\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("program = \"ß\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("command = \"\"\n"), std::string::npos) << text;
}

TEST(ListText, DamagedLengthsExportWhatLoadingTakes) {
  ProtocolEntry e = RawEntry("Q", "Thirty characters exactly here", "X.EXE", " go");
  e.letter.length = 5;
  e.description.length = 200;
  e.command_line.length = 61;
  const std::string text = ListText("L", {e});
  EXPECT_NE(text.find("letter = \"Q\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("description = \"Thirty characters exactly here\"\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("command = \" go" + std::string(57, '#') + "\"\n"), std::string::npos)
      << text;
}

constexpr std::size_t kRecord = kEntrySize;

// Fixture lists as file bytes.
std::vector<std::string> FixtureLists() {
  std::vector<std::string> lists = {"", RecordsBytes({test::DefaultEntry()}),
                                    RecordsBytes(test::NumberedEntries(120))};
  std::string every;
  for (const ProtocolEntry& e : EveryByteEntries())
    every.append(reinterpret_cast<const char*>(&e), sizeof e);
  lists.push_back(every);
  std::string damaged = RecordsBytes(test::NumberedEntries(3));
  damaged[0] = 9;                      // letter length over 1
  damaged[kRecord + 2] = 31;           // description length over 30
  damaged[2 * kRecord + 33] = '\xff';  // program name length over 12
  damaged[2 * kRecord + 46] = 0;       // an empty command line
  lists.push_back(damaged);
  std::mt19937 random(20261224);
  for (int n : {1, 7, 120}) {
    std::string bytes(static_cast<std::size_t>(n) * kEntrySize, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    lists.push_back(bytes);
  }
  return lists;
}

TEST(ListText, RoundTripOverFixtureLists) {
  for (const std::string& bytes : FixtureLists()) {
    SCOPED_TRACE(testing::Message() << bytes.size() / kEntrySize << " entries");
    const std::vector<ProtocolEntry> original = RecordsOf(bytes);
    const std::string text = ListText("PROT_S.DAT", original);
    const ParsedList parsed = ParseListText(text);
    ASSERT_TRUE(parsed.problems.empty())
        << parsed.problems[0].line << ": " << parsed.problems[0].what;
    ExpectSameFields(parsed.entries, original);
    EXPECT_EQ(ListText("PROT_S.DAT", parsed.entries), text);
  }
}

// One entry with the given description, as a document.
std::string DescriptionDocument(std::string_view description) {
  return test::Cat("[[protocol]]\nletter = \"A\"\ndescription = \"", description,
                   "\"\nprogram = \"A.EXE\"\ncommand = \"\"\n");
}

// Characters of two and three UTF-8 bytes become their code page 437
// bytes, the leads at each edge of their range included; a character
// without one is named whole; a broken sequence is no TOML, at its place.
TEST(ListText, ImportTurnsEachUtf8CharacterIntoItsCodePageByte) {
  const ParsedList parsed = ParseListText(
      DescriptionDocument(R"(~\u00e9\u00ff\u03b1\u2591\u2593\u2550\u2588\u263a\u2302\u25a0)"));
  ASSERT_TRUE(parsed.problems.empty()) << parsed.problems[0].what;
  ASSERT_EQ(parsed.entries.size(), 1U);
  EXPECT_EQ(Text(parsed.entries[0].description), "~\x82\x98\xe0\xb0\xb2\xcd\xdb\x01\x7f\xfe");
  // Written as UTF-8 bytes rather than TOML escapes.
  const ParsedList raw = ParseListText(DescriptionDocument("\xe2\x96\x91\xc3\xa9"));
  ASSERT_TRUE(raw.problems.empty()) << raw.problems[0].what;
  EXPECT_EQ(Text(raw.entries[0].description), "\xb0\x82");

  struct Case {
    const char* name;
    std::string description;
    std::string what;  // the start of the problem's text
    std::uint32_t column;
  };
  const Case cases[] = {
      {"last of two bytes", "\xdf\xbf", "description holds U+07FF, which has no code page 437 form",
       15},
      {"first of three bytes", "\xe0\xa0\x80", "description holds U+0800, which has no", 15},
      {"last of three bytes", "\xef\xbf\xbd", "description holds U+FFFD, which has no", 15},
      {"four bytes", "\xf0\x9f\x98\x80", "description holds U+1F600, which has no", 15},
      {"three bytes cut short", "ab\xe2\x96", "not TOML: Encountered invalid utf-8 sequence", 17},
      {"a lead alone", "ab\xe2 ", "not TOML: Encountered invalid utf-8 sequence", 17},
      {"a stray continuation", "ab\x91", "not TOML: Encountered invalid utf-8 sequence", 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedList bad = ParseListText(DescriptionDocument(c.description));
    ASSERT_EQ(bad.problems.size(), 1U);
    EXPECT_TRUE(bad.entries.empty());
    EXPECT_EQ(bad.problems[0].what.rfind(c.what, 0), 0U) << bad.problems[0].what;
    EXPECT_EQ(bad.problems[0].line, 3U);
    EXPECT_EQ(bad.problems[0].column, c.column);
  }
}

// Problems come in document order (the parser's tables keep their keys
// sorted), those at one place in the order they were found.
TEST(ListText, ProblemsAreInDocumentOrder) {
  const ParsedList keys = ParseListText("zeta = 1\nalpha = 2\n");
  ASSERT_EQ(keys.problems.size(), 2U);
  EXPECT_EQ(keys.problems[0].what, "unknown key \"zeta\"");
  EXPECT_EQ(keys.problems[1].what, "unknown key \"alpha\"");

  const ParsedList fields = ParseListText("[[protocol]]\nletter = \"A\"\n");
  std::vector<std::string> whats;
  for (const TextProblem& p : fields.problems) whats.push_back(p.what);
  const std::vector<std::string> expected = {"entry 1 has no description", "entry 1 has no program",
                                             "entry 1 has no command"};
  EXPECT_EQ(whats, expected);
}

// Non-ASCII spaces outside a string are named as such, each where it stands.
TEST(ListText, ANonAsciiSpaceBetweenTokensIsNamed) {
  for (const char* space : {"\u00A0", "\u1680", "\u3000"}) {
    SCOPED_TRACE(space);
    const ParsedList parsed = ParseListText(test::Cat("a = 1", space, "\n"));
    ASSERT_EQ(parsed.problems.size(), 1U);
    EXPECT_EQ(parsed.problems[0].what.rfind("not TOML: Error while parsing key-value pair: "
                                            "expected space or tab",
                                            0),
              0U)
        << parsed.problems[0].what;
    EXPECT_EQ(parsed.problems[0].line, 1U);
    EXPECT_EQ(parsed.problems[0].column, 6U);
  }
}

TEST(ListText, EveryByteListExportsEveryCharacterOnce) {
  const std::string text = ListText("L", EveryByteEntries());
  EXPECT_NE(text.find("\\u0000"), std::string::npos);
  EXPECT_NE(text.find("\u00A0"), std::string::npos);
  // No raw control character (other than the line ends) reaches the text.
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b >= 32 || b == '\n') << static_cast<int>(b);
    EXPECT_NE(b, 127);
  }
}

}  // namespace
}  // namespace vt
