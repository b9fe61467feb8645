// The key decoder: a pure piece that turns the bytes a terminal sends into
// the key codes GetKey gives. It is fed bytes and "the Esc timeout passed"
// events, so it is tested and fuzzed without a terminal.
//
//   printable (UTF-8)        its code page 437 code (no glyph: ignored)
//   13 and 10                13 (a 10 directly after a 13 is dropped:
//                            CR LF is one Enter)
//   127 and 8                8
//   Esc alone (timeout)      27
//   other controls 1..26     their code
//   cursor and editing keys  0, then 72/80/75/77, 71/79/73/81/82/83
//   F1..F10, F11, F12        0, then 59..68, 133, 134
// CSI (ESC [) and SS3 (ESC O) forms, with or without modifier parameters.
// Other complete escape sequences give no key. ESC followed by a byte other
// than [ or O is the Esc key, and that byte is the next key.
#pragma once

#include <cstdint>
#include <string>

namespace vt {

// How long a lone Esc waits for a further byte before it counts as Esc.
inline constexpr int kEscTimeoutMs = 50;

struct KeyDecoder {
  std::uint8_t held[32] = {};   // bytes of an unfinished escape or UTF-8 sequence
  int held_len = 0;
  int utf8_needed = 0;          // continuation bytes still expected
  bool overflowed = false;      // an escape sequence longer than held: swallowed
  bool after_cr = false;        // the last byte fed was a 13 that gave Enter
};

// Feeds one byte; appends the codes of every key it completes to out.
void FeedKeyByte(KeyDecoder& d, std::uint8_t byte, std::string& out);

// No byte came within kEscTimeoutMs: a held lone Esc becomes 27, other held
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
