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

}  // namespace

bool CheckListShape(std::string_view text, TextProblem& problem) {
  if (text.size() > kMaxDocumentBytes) {
    problem = {0, 0, "larger than 1 MiB (" + std::to_string(kMaxDocumentBytes) + " bytes)"};
    return false;
  }
  Scan s{text};
  std::string open;  // the '[' and '{' of the values around this point
  bool in_key = true;
  bool in_header = false;
  int parts = 1;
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
    if (c == '\n' && open.empty()) {
      in_key = true;
      in_header = false;
      parts = 1;
    } else if (in_key || in_header) {
      if (c == '.') {
        if (++parts > kMaxKeyParts) {
          return Refuse(s, problem,
                        "a key of more than " + std::to_string(kMaxKeyParts) + " dotted parts");
        }
      } else if (c == '=' && !in_header) {
        in_key = false;
      } else if (c == '[' && open.empty() && !in_header) {
        in_header = true;  // "[table]", or "[[table]]", whose second '[' a header ignores
      } else if (c == ']' && in_header) {
        in_header = false;
        in_key = false;  // nothing but a comment may follow on the line
      } else if (c == '}' && !open.empty()) {
        open.pop_back();  // an empty inline table
        in_key = false;
      }
    } else if (c == '[' || c == '{') {
      open.push_back(c);
      if (static_cast<int>(open.size()) > kMaxNesting) {
        return Refuse(
            s, problem,
            "arrays and inline tables nested more than " + std::to_string(kMaxNesting) + " deep");
      }
      if (c == '{') {
        in_key = true;
        parts = 1;
      }
    } else if ((c == ']' || c == '}') && !open.empty()) {
      open.pop_back();
    } else if (c == ',' && !open.empty() && open.back() == '{') {
      in_key = true;
      parts = 1;
    }
    Advance(s);
  }
  return true;
}

}  // namespace vt
