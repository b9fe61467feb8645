// The key decoder: a state machine fed one byte at a time, so a sequence
// split over several reads decodes the same as one read at once.
//
// Invariant: held_len > 0 with held[0] == kByteEsc while an escape sequence is
// open; held_len > 0 with utf8_needed > 0 while a UTF-8 character is open.
#include "key_decoder.h"

#include "cp437.h"

namespace vt {
namespace {

// Bytes a terminal sends.
constexpr std::uint8_t kByteBackspace = 8;
constexpr std::uint8_t kByteLineFeed = 10;
constexpr std::uint8_t kByteReturn = 13;
constexpr std::uint8_t kByteEsc = 27;
constexpr std::uint8_t kByteDelete = 127;

void Extended(std::string& out, std::uint8_t scan) {
  out.push_back(static_cast<char>(kKeyExtended));
  out.push_back(static_cast<char>(scan));
}

void Reset(KeyDecoder& d) {
  d.held_len = 0;
  d.utf8_needed = 0;
  d.overflowed = false;
}

void Hold(KeyDecoder& d, std::uint8_t byte) {
  if (d.held_len < static_cast<int>(sizeof d.held)) {
    d.held[d.held_len++] = byte;
  } else {
    d.overflowed = true;
  }
}

// The scan code of a cursor, editing or function key final byte (CSI or
// SS3 alike), or 0.
// clang-format off
std::uint8_t ScanOfFinal(std::uint8_t final) {
  switch (final) {
    case 'A': return kScanUp;
    case 'B': return kScanDown;
    case 'C': return kScanRight;
    case 'D': return kScanLeft;
    case 'H': return kScanHome;
    case 'F': return kScanEnd;
    case 'P': case 'Q': case 'R': case 'S': return static_cast<std::uint8_t>(kScanF1 + final - 'P');
    default: return 0;
  }
}
// clang-format on

// The scan code of ESC [ n ~.
// clang-format off
std::uint8_t ScanOfTilde(int n) {
  switch (n) {
    case 1: case 7: return kScanHome;   // 7: rxvt
    case 2: return kScanInsert;
    case 3: return kScanDelete;
    case 4: case 8: return kScanEnd;    // 8: rxvt
    case 5: return kScanPageUp;
    case 6: return kScanPageDown;
    case 11: case 12: case 13: case 14: case 15: return static_cast<std::uint8_t>(kScanF1 + n - 11);
    case 17: case 18: case 19: case 20: case 21: return static_cast<std::uint8_t>(kScanF6 + n - 17);
    case 23: return kScanF11;
    case 24: return kScanF12;
    default: return 0;
  }
}
// clang-format on

// A complete CSI sequence held[0..held_len) (ESC [ params final).
void FinishCsi(const KeyDecoder& d, std::string& out) {
  if (d.overflowed) return;
  const std::uint8_t final = d.held[d.held_len - 1];
  if (d.held_len >= 4 && d.held[2] == '[') {  // Linux console F1..F5: ESC [ [ A..E
    if (d.held_len == 4 && final >= 'A' && final <= 'E')
      Extended(out, static_cast<std::uint8_t>(kScanF1 + final - 'A'));
    return;
  }
  // The first parameter; a private marker (< = > ?) makes it a report, not a key.
  int first = -1;  // mutate: equivalent: no parameter and 0 name the same key
  for (int i = 2; i < d.held_len - 1; ++i) {
    const std::uint8_t b = d.held[i];
    if (b >= '0' && b <= '9') {
      first = (first < 0 ? 0 : first) * 10 + (b - '0');
      if (first > 1000) return;
    } else if (b == ';') {
      break;
    } else {
      return;
    }
  }
  std::uint8_t scan = 0;
  if (final == '~') {
    scan = ScanOfTilde(first);
  } else if (first <= 1) {  // no parameter, or 1;modifier
    scan = ScanOfFinal(final);
  }
  if (scan != 0) Extended(out, scan);
}

// A complete SS3 sequence (ESC O [params] final).
void FinishSs3(const KeyDecoder& d, std::string& out) {
  if (d.overflowed) return;
  const std::uint8_t final = d.held[d.held_len - 1];
  if (final == 'M') {  // keypad Enter
    out.push_back(static_cast<char>(kKeyEnter));
  } else if (final >= 'j' && final <= 'y') {  // keypad in application mode
    out.push_back("*+,-./0123456789"[final - 'j']);
  } else if (const std::uint8_t scan = ScanOfFinal(final); scan != 0) {
    Extended(out, scan);
  }
}

void FeedIdle(KeyDecoder& d, std::uint8_t b, std::string& out);

void FeedEscape(KeyDecoder& d, std::uint8_t b, std::string& out) {
  if (d.held_len == 1) {
    if (b == '[' || b == 'O') {
      Hold(d, b);
    } else {
      Reset(d);
      out.push_back(static_cast<char>(kKeyEsc));
      FeedIdle(d, b, out);
    }
    return;
  }
  if (b < 0x20 || b > 0x7E) {  // not part of any sequence: drop it
    Reset(d);
    FeedIdle(d, b, out);
    return;
  }
  const bool csi = d.held[1] == '[';
  const bool linux_fkey = csi && d.held_len >= 3 && d.held[2] == '[';
  Hold(d, b);
  if (csi && d.held_len == 3 && b == '[') return;  // ESC [ [ waits for its letter
  if (b >= 0x40 || linux_fkey) {                   // a final byte
    if (csi) {
      FinishCsi(d, out);
    } else {
      FinishSs3(d, out);
    }
    Reset(d);
  }
}

void FeedUtf8(KeyDecoder& d, std::uint8_t b, std::string& out) {
  if ((b & 0xC0) != 0x80) {  // the character broke off
    Reset(d);
    FeedIdle(d, b, out);
    return;
  }
  Hold(d, b);
  if (--d.utf8_needed > 0) return;
  const Utf8Char c =
      DecodeUtf8({reinterpret_cast<const char*>(d.held), static_cast<std::size_t>(d.held_len)});
  Reset(d);
  if (c.length == 0) return;  // an overlong form, a surrogate, beyond U+10FFFF
  // A glyph of the control codes 1..31 would act as a control key: ignored.
  const int code = Cp437FromUnicode(c.ch);
  if (code >= 32) out.push_back(static_cast<char>(code));
}

void FeedIdle(KeyDecoder& d, std::uint8_t b, std::string& out) {
  if (b == kByteEsc) {
    Hold(d, b);
  } else if (b == kByteLineFeed || b == kByteReturn) {
    out.push_back(static_cast<char>(kKeyEnter));
    d.after_cr = b == kByteReturn;
  } else if (b == kByteDelete || b == kByteBackspace) {
    out.push_back(static_cast<char>(kKeyBackspace));
  } else if (b == 0) {
    // NUL would read as the first half of an extended key.
  } else if (b < 0x80 || d.charset == Charset::kCp437) {
    out.push_back(static_cast<char>(b));
  } else if (d.charset == Charset::kUtf8 && b >= 0xC2 && b <= 0xF4) {
    Hold(d, b);
    d.utf8_needed = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
  }
  // Other bytes from 128 up are no valid start of a UTF-8 character, and no
  // character at all on an ASCII terminal: ignored, as unknown keys are.
}

}  // namespace

void FeedKeyByte(KeyDecoder& d, std::uint8_t byte, std::string& out) {
  const bool after_cr = d.after_cr;
  d.after_cr = false;
  if (byte == kByteLineFeed && after_cr) return;  // the LF of a CR LF
  if (d.held_len == 0) {
    FeedIdle(d, byte, out);
  } else if (d.utf8_needed > 0) {
    FeedUtf8(d, byte, out);
  } else {
    FeedEscape(d, byte, out);
  }
}

void FeedKeyTimeout(KeyDecoder& d, std::string& out) {
  if (d.held_len > 0 && d.utf8_needed == 0) {
    if (d.held_len == 1) {
      out.push_back(static_cast<char>(kKeyEsc));
    } else if (d.held_len == 2) {  // Esc, then [ or O typed
      out.push_back(static_cast<char>(kKeyEsc));
      out.push_back(static_cast<char>(d.held[1]));
    }
    // A longer unfinished sequence is dropped.
  }
  Reset(d);
}

bool KeyDecoderWaiting(const KeyDecoder& d) { return d.held_len > 0; }

bool KeyDecoderNeedsTimeout(const KeyDecoder& d) { return d.held_len > 0 && d.utf8_needed == 0; }

}  // namespace vt
