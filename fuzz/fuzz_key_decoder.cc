// Feeds arbitrary byte streams to the key decoder, in each of the terminal
// character sets, with "the Esc timeout passed" events between some bytes,
// and checks what GetKey would be handed:
//   - never more keys than bytes fed so far (an extended key, 0 and its scan
//     code, counts as one key);
//   - a 0 is always followed at once by a known scan code, so GetKey's
//     callers never take a plain key for the second half of an extended one;
//   - from the idle state, a plain byte gives exactly the key the key table
//     names for it, except the LF of a CR LF, which gives none; a byte from
//     128 up is that key itself on a code page 437 terminal and no key on an
//     ASCII one;
//   - after a timeout nothing is held, so a reader never waits for ever.
//
// Input: byte 0 selects the timeouts (bit j % 8 set: a timeout after the
// j-th byte of the input); byte 1 the character set (its value mod 3:
// UTF-8, code page 437, ASCII); the rest is the stream. The stream always
// ends with a timeout, as a terminal that goes quiet does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "key_decoder.h"

namespace {

bool IsScanCode(std::uint8_t code) {
  switch (code) {
    case vt::kScanUp:
    case vt::kScanDown:
    case vt::kScanLeft:
    case vt::kScanRight:
    case vt::kScanHome:
    case vt::kScanEnd:
    case vt::kScanPageUp:
    case vt::kScanPageDown:
    case vt::kScanInsert:
    case vt::kScanDelete:
    case vt::kScanF11:
    case vt::kScanF12: return true;
    default: return code >= vt::kScanF1 && code <= vt::kScanF10;
  }
}

[[noreturn]] void Fail(const char* what, std::size_t at) {
  std::fprintf(stderr, "fuzz_key_decoder: %s (stream byte %zu)\n", what, at);
  std::abort();
}

// Counts the keys in the codes of one feed; checks every 0 is followed by a
// scan code within the same feed.
std::size_t CountKeys(const std::string& codes, std::size_t at) {
  std::size_t keys = 0;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    ++keys;
    if (static_cast<std::uint8_t>(codes[i]) == vt::kKeyExtended) {
      if (i + 1 >= codes.size()) Fail("extended key without its scan code", at);
      if (!IsScanCode(static_cast<std::uint8_t>(codes[i + 1])))
        Fail("0 before an unknown scan code", at);
      ++i;
    }
  }
  return keys;
}

constexpr int kNoKey = -2;

// The key a byte gives when nothing is held, kNoKey for none, or -1 where
// the table leaves it to the decoder (Esc, which waits, UTF-8 and the odd
// control codes).
int IdleKey(std::uint8_t b, vt::Charset charset) {
  if (b == '\n' || b == '\r') return vt::kKeyEnter;
  if (b == '\b' || b == 0x7F) return vt::kKeyBackspace;
  if (b >= 1 && b <= 26) return b;
  if (b >= 32 && b <= 126) return b;
  if (b >= 128 && charset == vt::Charset::kCp437) return b;
  if (b >= 128 && charset == vt::Charset::kAscii) return kNoKey;
  return -1;
}

void CheckHeld(const vt::KeyDecoder& d, std::size_t at) {
  if (d.held_len < 0 || d.held_len > static_cast<int>(sizeof d.held))
    Fail("held length out of range", at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t timeouts = data[0];
  constexpr vt::Charset kCharsets[] = {vt::Charset::kUtf8, vt::Charset::kCp437,
                                       vt::Charset::kAscii};
  vt::KeyDecoder d;
  d.charset = kCharsets[data[1] % 3];
  std::size_t bytes_fed = 0;
  std::size_t keys = 0;
  std::string codes;
  bool after_cr = false;  // the previous byte was a CR that gave Enter
  for (std::size_t j = 2; j < size; ++j) {
    const std::uint8_t b = data[j];
    const bool idle = !vt::KeyDecoderWaiting(d);
    codes.clear();
    vt::FeedKeyByte(d, b, codes);
    ++bytes_fed;
    CheckHeld(d, j);
    keys += CountKeys(codes, j);
    if (keys > bytes_fed) Fail("more keys than bytes", j);
    const bool lf_of_crlf = after_cr && b == '\n';
    after_cr =
        b == '\r' && !codes.empty() && static_cast<std::uint8_t>(codes.back()) == vt::kKeyEnter;
    if (lf_of_crlf) {
      if (!codes.empty()) Fail("the LF of a CR LF gave a key", j);
    } else if (idle) {
      const int want = IdleKey(b, d.charset);
      if (want >= 0 && (codes.size() != 1 || static_cast<std::uint8_t>(codes[0]) != want)) {
        Fail("plain byte from the idle state gave another key", j);
      }
      if (want == kNoKey && (!codes.empty() || vt::KeyDecoderWaiting(d))) {
        Fail("a byte that is no key on this terminal gave one", j);
      }
      if (b == '\x1b' && (!codes.empty() || !vt::KeyDecoderWaiting(d))) Fail("Esc did not wait", j);
    }
    if ((timeouts >> (j % 8)) & 1U || j + 1 == size) {
      codes.clear();
      vt::FeedKeyTimeout(d, codes);
      CheckHeld(d, j);
      keys += CountKeys(codes, j);
      if (keys > bytes_fed) Fail("more keys than bytes after a timeout", j);
      if (vt::KeyDecoderWaiting(d)) Fail("still waiting after a timeout", j);
    }
  }
  return 0;
}
