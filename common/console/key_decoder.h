// The key decoder: a pure piece that turns the bytes a terminal sends into
// the key codes GetKey gives. It is fed bytes and "the Esc timeout passed"
// events, so it is tested and fuzzed without a terminal.
//
//   printable (UTF-8)        its code page 437 code (no glyph: ignored);
//                            with the code page 437 charset a byte from 128
//                            up is that code, with ASCII it is ignored
//   CR and LF                kKeyEnter (an LF directly after a CR is dropped:
//                            CR LF is one Enter)
//   DEL and BS               kKeyBackspace
//   Esc alone (timeout)      kKeyEsc
//   other controls 1..26     their code
//   cursor and editing keys  kKeyExtended, then their kScan code
//   F1..F10, F11, F12        kKeyExtended, then kScanF1..kScanF10, kScanF11, kScanF12
// CSI (ESC [) and SS3 (ESC O) forms, with or without modifier parameters.
// Other complete escape sequences give no key. ESC followed by a byte other
// than [ or O is the Esc key, and that byte is the next key.
#pragma once

#include <cstdint>
#include <string>

#include "charset.h"

namespace vt {

// The key codes that are no characters. A control key Ctrl-A..Ctrl-Z is its
// code 1..26.
inline constexpr std::uint8_t kKeyExtended = 0;  // an extended key: its scan code comes next
inline constexpr std::uint8_t kKeyCtrlA = 1;
inline constexpr std::uint8_t kKeyCtrlD = 4;
inline constexpr std::uint8_t kKeyCtrlF = 6;
inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyCtrlS = 19;
inline constexpr std::uint8_t kKeyEsc = 27;

// The scan codes, the second code of an extended key.
inline constexpr std::uint8_t kScanF1 = 59;  // F1..F10 are 59..68
inline constexpr std::uint8_t kScanF6 = 64;
inline constexpr std::uint8_t kScanF10 = 68;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPageUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPageDown = 81;
inline constexpr std::uint8_t kScanInsert = 82;
inline constexpr std::uint8_t kScanDelete = 83;
inline constexpr std::uint8_t kScanF11 = 133;
inline constexpr std::uint8_t kScanF12 = 134;

// How long a lone Esc waits for a further byte before it counts as Esc.
inline constexpr int kEscTimeoutMs = 50;

struct KeyDecoder {
  Charset charset = Charset::kUtf8;  // how typed bytes from 128 up are read
  std::uint8_t held[32] = {};        // bytes of an unfinished escape or UTF-8 sequence
  int held_len = 0;
  int utf8_needed = 0;      // continuation bytes still expected
  bool overflowed = false;  // an escape sequence longer than held: swallowed
  bool after_cr = false;    // the last byte fed was a CR that gave Enter
};

// Feeds one byte; appends the codes of every key it completes to out.
void FeedKeyByte(KeyDecoder& d, std::uint8_t byte, std::string& out);

// No byte came within kEscTimeoutMs: a held lone Esc becomes kKeyEsc, other held
// unfinished sequences are resolved or dropped. Appends codes to out.
void FeedKeyTimeout(KeyDecoder& d, std::string& out);

// True while the decoder holds an unfinished sequence (the caller then waits
// at most kEscTimeoutMs for the next byte before calling FeedKeyTimeout).
bool KeyDecoderWaiting(const KeyDecoder& d);

// True while an escape sequence is open: only then does a pause change what
// the bytes mean. A character split inside its UTF-8 bytes simply waits for
// the rest, however slowly it comes.
bool KeyDecoderNeedsTimeout(const KeyDecoder& d);

}  // namespace vt
