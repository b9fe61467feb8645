// The allow list of tparm's % sequences. libtinfo reads a sequence as
// % [flags] letter [operand]: the flags are ' ', '#', '.', digits, and '-'
// after a ':'; the letter says what it does, and %p, %P, %g, %' and %{ take
// the bytes after it as their operand whatever they are.
#include "number_parameters.h"

#include <algorithm>
#include <cstddef>

namespace vt {
namespace {

// libtinfo's evaluation stack: a push onto a full one is dropped.
constexpr std::size_t kStackSize = 20;
// Parameters that libtinfo pushes before it starts on a string without %p.
constexpr std::size_t kPushedFirst = 2;
// Digits of a %{n} that cannot overflow libtinfo's int.
constexpr std::size_t kMaxConstantDigits = 9;

constexpr std::string_view kDigits = "0123456789";
// The letters that take no operand and push at most what they pop.
constexpr std::string_view kPlainLetters = "%cdoxXi?te;+-*&|^=<>AO!~";

bool IsLetter(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); }

// Where the letter of the sequence whose flags begin at start is, npos when
// the string ends first: libtinfo takes ' ', '#', '.', ':' and digits as
// flags, and '-' too once a ':' came before it.
std::size_t LetterAt(std::string_view cap, std::size_t start) {
  std::size_t letter = cap.find_first_not_of(" #.:-0123456789", start);
  const std::size_t minus = cap.find('-', start);
  // A '-' is never where the first byte that is no flag is, nor where a
  // ':' is: minus equals either only when both are npos.
  if (minus < letter && minus < cap.find(':', start)) letter = minus;  // mutate: equivalent
  return letter;
}

// True when the flags libtinfo took before a letter are in printf's order,
// [:][flags][width][.precision], as they reach printf; libtinfo passes on
// any order it reads ("%5-5d" from %:5-5d), which printf does not define.
bool InPrintfOrder(std::string_view flags) {
  const bool colon = flags.starts_with(':');
  std::size_t i = flags.find_first_not_of(colon ? " #-" : " #", colon ? 1 : 0);
  i = flags.find_first_not_of(kDigits, i);
  if (i != std::string_view::npos && flags[i] == '.') i = flags.find_first_not_of(kDigits, i + 1);
  return i == std::string_view::npos;
}

// What the walk over the sequences has seen so far. Each sequence but %p,
// %g, %' and %{ leaves the stack at most as deep as before, or 1 deep: the
// stack is never deeper than these pushes and kPushedFirst.
struct Walk {
  std::size_t pushes = 0;      // %p, %g, %' and %{ so far
  bool positive_last = false;  // the sequence before pushed a constant above 0
};

// Takes the sequence whose letter is cap[i]: false for one the list does
// not allow; else i moves to the last byte of its operand.
bool TakeSequence(std::string_view cap, std::size_t& i, Walk& w) {
  const char letter = cap[i];
  const std::string_view rest = cap.substr(i + 1);
  const bool divisor_ready = w.positive_last;
  w.positive_last = false;
  // Output, conditions, and operators, which pop their operands and push
  // the result.
  if (kPlainLetters.find(letter) != std::string_view::npos) return true;
  switch (letter) {
    case 'p':
      if (rest.empty() || rest[0] < '1' || rest[0] > '9') return false;
      ++i;
      ++w.pushes;
      return true;
    case 'P':
    case 'g':
      if (rest.empty() || !IsLetter(rest[0])) return false;
      ++i;
      if (letter == 'g') ++w.pushes;
      return true;
    case '\'':  // %'c': the byte c
      if (rest.size() < 2 || rest[1] != '\'') return false;
      i += 2;
      ++w.pushes;
      w.positive_last = true;  // a byte of a C string is never 0
      return true;
    case '{': {  // %{n}: the decimal n
      const std::size_t digits = std::min(rest.find_first_not_of(kDigits), rest.size());
      if (digits == 0 || digits > kMaxConstantDigits || !rest.substr(digits).starts_with('}')) {
        return false;
      }
      w.positive_last = rest.substr(0, digits).find_first_not_of('0') != std::string_view::npos;
      i += digits;  // the last digit: the next '%' is looked for after it
      ++w.pushes;
      return true;
    }
    case '/':
    case 'm':
      // The constant must have found room: at most pushes - 1 were below it.
      return divisor_ready && w.pushes - 1 + kPushedFirst < kStackSize;
    default: return false;
  }
}

}  // namespace

bool TakesOnlyNumbers(std::string_view cap) {
  cap = cap.substr(0, cap.find('\0'));
  Walk w;
  for (std::size_t i = cap.find('%'); i != std::string_view::npos; i = cap.find('%', i + 1)) {
    const std::size_t flags_start = i + 1;
    i = LetterAt(cap, flags_start);
    if (i == std::string_view::npos) return false;  // no letter
    const char letter = cap[i];
    const std::string_view flags = cap.substr(flags_start, i - flags_start);
    if (!flags.empty() && ((letter != 'd' && letter != 'o' && letter != 'x' && letter != 'X') ||
                           !InPrintfOrder(flags))) {
      return false;
    }
    if (!TakeSequence(cap, i, w)) return false;
  }
  return true;
}

}  // namespace vt
