// Fixed-point text of a double, rounded exactly: halves away from zero.
#pragma once

#include <string>

namespace vt {

// value with decimals places (no point for 0), e.g. 1023.5 -> "1024",
// -0.25 with 1 -> "-0.3"; a negative value that rounds to zero keeps its
// sign ("-0"). Not a number and infinities give "NaN", "Inf", "-Inf".
// REQUIRES: 0 <= decimals <= 64.
std::string FormatReal(double value, int decimals);

}  // namespace vt
