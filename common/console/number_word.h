// The number words the programs accept: an optional + or -, then decimal
// digits, or $ and hexadecimal digits (either case), nothing after them,
// valued -32768 to 32767.
#pragma once

#include <cstdint>
#include <string_view>

namespace vt {

// True and the value when word is such a number; false otherwise ("", "-",
// "$", "5s", "1.5", "32768", "-32769").
[[nodiscard]] bool ParseNumberWord(std::string_view word, std::int16_t& value);

}  // namespace vt
