// A terminfo string that takes one number (setaf), expanded as libtinfo's
// tiparm expands it, for the part of the parameter language that colour
// strings are written in. Doing it here means a start on a common terminal
// never loads libtinfo; anything outside that part is left to tiparm.
#include <cctype>
#include <limits>

#include "terminfo_caps.h"

namespace vt {
namespace {

constexpr int kStackSize = 20;  // libtinfo's; deeper strings are left to it
constexpr int kMaxConstantDigits = 9;
// The one-character sequences after a '%': output, operators, branches.
constexpr std::string_view kPlainOperators = "%d+-*/m&|^=<>AO!~?te;";

// True when every % sequence of cap is one ExpandNumberCapability handles
// and %p1 appears: without any %p, tiparm takes the string as termcap's
// and puts the parameters on the stack itself. A quoted character may not
// be '%', so that the sequences line up alike however they are scanned.
bool IsCovered(std::string_view cap) {
  if (cap.find('\0') != std::string_view::npos) return false;
  bool uses_parameter = false;
  for (std::size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] != '%') continue;
    if (++i == cap.size()) return false;
    if (kPlainOperators.find(cap[i]) != std::string_view::npos) continue;
    switch (cap[i]) {
      case 'p':
        if (i + 1 == cap.size() || cap[i + 1] != '1') return false;
        ++i;
        uses_parameter = true;
        break;
      case '{': {
        std::size_t end = i + 1;
        while (end < cap.size() && std::isdigit(static_cast<unsigned char>(cap[end])) != 0) ++end;
        const std::size_t digits = end - i - 1;
        if (digits == 0 || digits > kMaxConstantDigits || end == cap.size() || cap[end] != '}')
          return false;
        i = end;
        break;
      }
      case '\'':
        if (i + 2 >= cap.size() || cap[i + 1] == '%' || cap[i + 2] != '\'') return false;
        i += 2;
        break;
      default: return false;
    }
  }
  return uses_parameter;
}

struct Stack {
  int values[kStackSize] = {};
  int depth = 0;
  bool failed = false;  // ran dry, overflowed, or an operation overflowed

  void Push(int v) {
    if (depth == kStackSize) {
      failed = true;
      return;
    }
    values[depth++] = v;
  }
  int Pop() {
    if (depth == 0) {
      failed = true;
      return 0;
    }
    return values[--depth];
  }
};

// x op y for the binary operators, as libtinfo computes them (division and
// remainder by zero give 0). False where int arithmetic would overflow.
bool Apply(char op, int x, int y, int& result) {
  switch (op) {
    case '+': return !__builtin_add_overflow(x, y, &result);
    case '-': return !__builtin_sub_overflow(x, y, &result);
    case '*': return !__builtin_mul_overflow(x, y, &result);
    case '/':
    case 'm':
      if (y == -1 && x == std::numeric_limits<int>::min()) return false;
      result = y == 0 ? 0 : (op == '/' ? x / y : x % y);
      return true;
    case '&': result = x & y; return true;
    case '|': result = x | y; return true;
    case '^': result = x ^ y; return true;
    case '=': result = x == y ? 1 : 0; return true;
    case '<': result = x < y ? 1 : 0; return true;
    case '>': result = x > y ? 1 : 0; return true;
    case 'A': result = (x != 0 && y != 0) ? 1 : 0; return true;
    case 'O': result = (x != 0 || y != 0) ? 1 : 0; return true;
    default: return false;
  }
}

// From just after a %t whose test failed (else_too) or a %e, moves i to
// the 'e' of the %e or the ';' of the %; that ends the branch at this
// level, or to the end: libtinfo's scan, character by character.
std::size_t SkipBranch(std::string_view cap, std::size_t i, bool else_too) {
  int level = 0;
  while (i < cap.size()) {
    if (cap[i] == '%') {
      ++i;
      if (i == cap.size()) break;
      if (cap[i] == '?') {
        ++level;
      } else if (cap[i] == ';') {
        if (level == 0) break;
        --level;
      } else if (else_too && cap[i] == 'e' && level == 0) {
        break;
      }
    }
    if (i < cap.size()) ++i;
  }
  return i;
}

}  // namespace

bool ExpandNumberCapability(std::string_view cap, int p1, std::string& out) {
  if (!IsCovered(cap)) return false;
  std::string text;
  Stack stack;
  for (std::size_t i = 0; i < cap.size() && !stack.failed; ++i) {
    if (cap[i] != '%') {
      text.push_back(cap[i]);
      continue;
    }
    const char op = cap[++i];
    switch (op) {
      case '%': text.push_back('%'); break;
      case 'd': text += std::to_string(stack.Pop()); break;
      case 'p':
        ++i;
        stack.Push(p1);
        break;
      case '{': {
        int value = 0;
        for (++i; cap[i] != '}'; ++i) value = value * 10 + (cap[i] - '0');
        stack.Push(value);
        break;
      }
      case '\'':
        stack.Push(static_cast<unsigned char>(cap[i + 1]));
        i += 2;
        break;
      case '!': stack.Push(stack.Pop() == 0 ? 1 : 0); break;
      case '~': stack.Push(~stack.Pop()); break;
      case '?':
      case ';': break;
      case 't':
        if (stack.Pop() == 0) i = SkipBranch(cap, i + 1, true);
        break;
      case 'e': i = SkipBranch(cap, i + 1, false); break;
      default: {
        const int y = stack.Pop();
        const int x = stack.Pop();
        int result = 0;
        if (!Apply(op, x, y, result)) return false;
        stack.Push(result);
      }
    }
  }
  if (stack.failed) return false;
  out = std::move(text);
  return true;
}

}  // namespace vt
