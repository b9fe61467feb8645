/*
 * Pins down that ShownText gives one output byte per input byte, with '?' for each byte outside 32
 * to 126.
 */
#include "shown_text.h"

#include <string>

#include <gtest/gtest.h>

namespace vt {
namespace {

TEST(ShownText, KeepsPrintableAsciiAndMarksEveryOtherByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string shown = ShownText(all);
  ASSERT_EQ(shown.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    const char want = b >= 32 && b <= 126 ? static_cast<char>(b) : '?';
    EXPECT_EQ(shown[static_cast<std::size_t>(b)], want) << b;
  }
  EXPECT_EQ(ShownText("PROT_\x1b]0;x\x07.DAT"), "PROT_?]0;x?.DAT");
  // The literal is split because "\x9b31m" would take the digits 3 and 1 into the hex escape.
  EXPECT_EQ(ShownText("\xc2\x9b"
                      "31m"),
            "??31m");  // C1 CSI, as UTF-8
}

}  // namespace
}  // namespace vt
