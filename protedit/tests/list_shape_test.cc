// The limits checked before the TOML parser sees a document: what counts as
// a dotted part or a level of nesting, and what does not.
#include "list_shape.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace vt {
namespace {

// line and column are compared only for refused texts, so accepted cases leave them at 0. Both
// count from 1.
struct ShapeCase {
  const char* name;
  std::string text;
  bool accepted;
  std::uint32_t line = 0;  // where a refusal points
  std::uint32_t column = 0;
};

TEST(ListShape, CountsKeysAndNestingOutsideStringsAndComments) {
  // Every kind of string that may hold dots and brackets without their counting: basic, literal
  // and multi-line.
  const std::string entry =
      "[[protocol]]\nletter = \"Z\"\ndescription = \"a.b.c.d.e.f [[[[[ {{{{{\"\n"
      "program = 'DSZ.COM.X.Y.Z'\ncommand = \"\"\" sz\n[[[[[ a.b.c.d.e\n\"\"\"\n";
  // A refusal points at the character that goes over the limit: the fourth dot of a key, or the
  // fifth opening bracket. In x = [[[[[1]]]]] the brackets begin at column 5, so the fifth is at
  // 9. Arrays and inline tables share one count of levels. Where five quotes end a multi-line
  // string, the first two are text and the last three close it; a scan that closed at the first
  // three would take the other two for a new string and miss the brackets behind it.
  const ShapeCase cases[] = {
      {"dots and brackets in strings", entry, true},
      {"in a comment", "# a.b.c.d.e.f [[[[[[ {{{{{\n" + entry, true},
      {"four parts and four levels", "a.b.c.d = [[[ {x = 1} ]]]\n[a.b.c.d]\n", true},
      {"dots of values", "a = 1.5\nb = [1.5, 2.5]\nc = {d = 1.5, e = 1979-05-27T07:32:00.5}\n",
       true},
      {"quoted parts with dots", "\"a.b.c.d.e\".x = 1\n'a.b.c.d.e'.y = 2\n", true},
      {"quotes closing a multi-line string", "a = [\"\"\"x\"\"\"\"\", [[[[1]]]]]\n", false, 1, 20},
      {"a quoted header part with dots", "[\"a.b.c.d.e\"]\n[[\"a.b.c.d.e\".x]]\n", true},
      {"an escaped quote", "a = \"x\\\" a.b.c.d.e = [[[[[\"\nb = 1\n", true},
      {"arrays over lines", "a = [\n  [1],\n  [[2]],\n]\nb.c.d.e = 1\n", true},
      {"a key of five parts", "ok = 1\nx = 2\na.b.c.d.e = 1\n", false, 3, 8},
      {"a header of five parts", "[a.b.c.d.e]\n", false, 1, 9},
      {"an array header of five parts", "[[a . b . c . d . e]]\n", false, 1, 17},
      {"five parts in an inline table", "x = {a = 1, b.c.d.e.f = 2}\n", false, 1, 20},
      {"arrays five deep", "x = [[[[[1]]]]]\n", false, 1, 9},
      {"inline tables five deep", "x = {a = {b = {c = {d = {e = 1}}}}}\n", false, 1, 25},
      {"columns count characters", "d = [\"\u00e9\u00e9\", [[[[1]]]]]\n", false, 1, 15},
      {"an empty string before a deep array", "x = [\"\", [[[[1]]]]]\n", false, 1, 13},
      {"an empty multi-line string before a long key", "a = \"\"\"\"\"\"\nb.c.d.e.f = 1\n", false,
       2, 8},
      {"brackets closed after a multi-line string", "x = [[[[\"\"\"s\"\"\"]]]]\ny = [[[[1]]]]\n",
       true},
  };
  for (const ShapeCase& c : cases) {
    TextProblem problem;
    EXPECT_EQ(CheckListShape(c.text, problem), c.accepted) << c.name << ": " << problem.what;
    if (c.accepted) continue;
    EXPECT_EQ(problem.line, c.line) << c.name;
    EXPECT_EQ(problem.column, c.column) << c.name;
  }
}

// The bytes handed in are all there is: what lies past them counts for
// nothing.
TEST(ListShape, OnlyTheBytesGivenCount) {
  // The first 8 characters end after the fourth bracket, which is allowed although none is closed:
  // the check limits depth and leaves balance to the parser. A scan that ran past the view would
  // meet the fifth.
  const std::string buffer = "x = [[[[[[";
  TextProblem problem;
  EXPECT_TRUE(CheckListShape(std::string_view(buffer).substr(0, 8), problem)) << problem.what;
  EXPECT_FALSE(CheckListShape(buffer, problem));
}

// Line ends alone break no other limit, so the size decides: exactly 1048576 bytes pass and one
// more does not.
TEST(ListShape, ALongerDocumentIsRefusedWhateverItHolds) {
  TextProblem problem;
  EXPECT_TRUE(CheckListShape(std::string(kMaxDocumentBytes, '\n'), problem));
  EXPECT_FALSE(CheckListShape(std::string(kMaxDocumentBytes + 1, '\n'), problem));
  EXPECT_EQ(problem.line, 0u);  // no place in the document
  EXPECT_EQ(problem.column, 0u);
  EXPECT_EQ(problem.what, "larger than 1 MiB (1048576 bytes)");
}

}  // namespace
}  // namespace vt
