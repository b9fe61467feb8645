// Which parameterised terminfo strings are safe to give tiparm numbers.
#pragma once

#include <string_view>

namespace vt {

// True when every % sequence of cap (up to its first NUL), read as
// libtinfo's tparm reads it, takes or gives numbers: %%, %c, %d %o %x %X
// with their flags, width and precision, %p1 to %p9, %P and %g with a
// variable letter, %'c', %{n}, %i, the arithmetic and logic operators and
// %? %t %e %;. Anything else (%s, %l, %p0, %g%, a % at the end, ...) is
// refused: tiparm, given numbers, could read one of them as a pointer or
// read past the string. A %/ or %m must divide by the constant pushed just
// before it, on a stack that cannot be full, since libtinfo divides by
// whatever it pops and INT_MIN / -1 stops the program with SIGFPE.
[[nodiscard]] bool TakesOnlyNumbers(std::string_view cap);

}  // namespace vt
