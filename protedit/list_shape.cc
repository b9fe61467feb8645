// One pass over the bytes that knows just enough TOML to tell keys from
// values and strings and comments from the rest: a key runs from the start
// of a line (or a '{' or ',' of an inline table) to its '=', a table header
// from a '[' at the start of a line to its ']'.
#include "list_shape.h"

#include <cstdint>
#include <string>
#include <utility>

namespace vt {

namespace {

struct Scan {
  std::string_view text;
  std::size_t at = 0;
  std::uint32_t line = 1;
  std::uint32_t column = 1;
};

bool AtEnd(const Scan& s) { return s.at >= s.text.size(); }
char Peek(const Scan& s, std::size_t ahead = 0) {
  return s.at + ahead < s.text.size() ? s.text[s.at + ahead] : '\0';
}

// Moves past one byte; columns count characters (UTF-8 lead bytes).
void Advance(Scan& s) {
  const char c = s.text[s.at++];
  if (c == '\n') {
    ++s.line;
    s.column = 1;
  } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
    ++s.column;
  }
}

bool StartsWith(const Scan& s, std::string_view what) {
  return s.text.substr(s.at).starts_with(what);
}

// Past a string that begins at s.at with quote: one-line strings end at
// their quote or the line's end, multi-line ones at three quotes (and up to
// two more quotes that belong to the text). Only basic strings escape.
void SkipString(Scan& s, char quote) {
  const std::string triple(3, quote);
  const bool multi_line = StartsWith(s, triple);
  for (int i = 0; i < (multi_line ? 3 : 1); ++i) Advance(s);
  while (!AtEnd(s)) {
    const char c = Peek(s);
    if (c == '\\' && quote == '"') {
      Advance(s);
      if (!AtEnd(s)) Advance(s);
      continue;
    }
    if (!multi_line && c == '\n') return;  // left for the parser to report
    if (!multi_line && c == quote) {
      Advance(s);
      return;
    }
    if (multi_line && StartsWith(s, triple)) {
      for (int i = 0; i < 3; ++i) Advance(s);
      for (int i = 0; i < 2 && Peek(s) == quote; ++i) Advance(s);
      return;
    }
    Advance(s);
  }
}

void SkipComment(Scan& s) {
  while (!AtEnd(s) && Peek(s) != '\n') Advance(s);
}

bool Refuse(const Scan& s, TextProblem& problem, std::string what) {
  problem = {s.line, s.column, std::move(what)};
  return false;
}

// Where the pass stands: in a key or a table header or a value, with the
// '[' and '{' of the values around this point.
struct Place {
  std::string open;
  bool in_key = true;
  bool in_header = false;
  int parts = 1;  // of the key so far
};

// One byte of a key or a table header; false for a dot past the last part
// a key may have.
bool KeyByte(char c, Place& p) {
  if (c == '.') return ++p.parts <= kMaxKeyParts;
  if (c == '=' && !p.in_header) {
    p.in_key = false;
  } else if (c == '[' && p.open.empty() && !p.in_header) {
    p.in_header = true;  // "[table]", or "[[table]]", whose second '[' a header ignores
  } else if (c == ']' && p.in_header) {
    p.in_header = false;
    p.in_key = false;  // nothing but a comment may follow on the line
  } else if (c == '}' && !p.open.empty()) {
    p.open.pop_back();  // an empty inline table
    p.in_key = false;
  }
  return true;
}

// One byte of a value; false for a '[' or '{' nested deeper than allowed.
bool ValueByte(char c, Place& p) {
  if (c == '[' || c == '{') {
    p.open.push_back(c);
    if (static_cast<int>(p.open.size()) > kMaxNesting) return false;
    if (c == '{') {
      p.in_key = true;
      p.parts = 1;
    }
  } else if ((c == ']' || c == '}') && !p.open.empty()) {
    p.open.pop_back();
  } else if (c == ',' && !p.open.empty() && p.open.back() == '{') {
    p.in_key = true;
    p.parts = 1;
  }
  return true;
}

}  // namespace

bool CheckListShape(std::string_view text, TextProblem& problem) {
  if (text.size() > kMaxDocumentBytes) {
    problem = {0, 0, "larger than 1 MiB (" + std::to_string(kMaxDocumentBytes) + " bytes)"};
    return false;
  }
  Scan s{text};
  Place p;
  while (!AtEnd(s)) {
    const char c = Peek(s);
    if (c == '"' || c == '\'') {
      SkipString(s, c);
      continue;
    }
    if (c == '#') {
      SkipComment(s);
      continue;
    }
    if (c == '\n' && p.open.empty()) {
      p = Place{};
    } else if (p.in_key || p.in_header) {
      if (!KeyByte(c, p)) {
        return Refuse(s, problem,
                      "a key of more than " + std::to_string(kMaxKeyParts) + " dotted parts");
      }
    } else if (!ValueByte(c, p)) {
      return Refuse(
          s, problem,
          "arrays and inline tables nested more than " + std::to_string(kMaxNesting) + " deep");
    }
    Advance(s);
  }
  return true;
}

}  // namespace vt
