// The few terminfo capabilities the console uses, read two ways: straight
// from the terminal's compiled entry (one open and one read), or through
// libtinfo's setupterm. setupterm also builds a whole terminal description,
// queries the terminal and searches with deep stack buffers: on a machine
// where a page fault costs microseconds that is most of a start-up, so the
// console reads the entry itself where it can find it exactly as libtinfo
// would, and asks libtinfo in every other case.
#pragma once

#include <string>
#include <string_view>

namespace vt {

struct TerminfoCaps {
  bool is_generic = false;             // gn: no real terminal; setupterm refuses it
  bool is_hard_copy = false;           // hc: a printer; setupterm refuses it
  bool has_command_character = false;  // cmdch present: setupterm may rewrite strings
  int colours = -1;                    // colors; negative when absent or cancelled
  // Empty when absent or cancelled. Padding marks ($<..>) are kept.
  std::string setaf, bold, blink, sgr0;
  bool operator==(const TerminfoCaps&) const = default;
};

// Positions of those capabilities in a compiled entry: the standard order
// of terminfo's boolean, number and string capabilities.
inline constexpr int kGenericTypeFlag = 6;
inline constexpr int kHardCopyFlag = 7;
inline constexpr int kMaxColoursNumber = 13;
inline constexpr int kCommandCharacterString = 9;
inline constexpr int kBlinkString = 26;
inline constexpr int kBoldString = 27;
inline constexpr int kResetString = 39;
inline constexpr int kSetForegroundString = 359;

// Reads the capabilities from the bytes of a compiled terminfo entry (the
// legacy format, or the one with 32-bit numbers). False when the bytes are
// not a well-formed entry.
bool ParseTerminfoEntry(std::string_view entry, TerminfoCaps& caps);

// The capabilities of terminal type term (nullptr: $TERM) from its entry,
// found where libtinfo looks when neither TERMINFO nor TERMINFO_DIRS is set:
// $HOME/.terminfo, then the system folders libtinfo was built with. False
// means "ask libtinfo": another search applies (those variables, a set-id
// program, an odd name), no entry was found, it is malformed, or setupterm
// would treat it specially (gn, hc, cmdch with $CC set).
bool ReadTerminfoCaps(const char* term, TerminfoCaps& caps);

// The same capabilities through setupterm. False when libtinfo does not
// accept the type, or cannot be loaded.
bool LibraryTerminfoCaps(const char* term, int out_fd, TerminfoCaps& caps);

// cap (a string capability taking one number, such as setaf) expanded
// for p1 into out, byte for byte as libtinfo's tiparm expands it. Covers
// the constants, arithmetic, comparisons and %?%t%e%; branches that colour
// strings are written in; false for any other part of the language (and
// for a stack that would run dry or overflow): ask tiparm then.
bool ExpandNumberCapability(std::string_view cap, int p1, std::string& out);

// tiparm(cap, p1) from libtinfo, loaded if it is not yet; false when it
// gives nothing or cannot be loaded.
bool LibraryExpandNumberCapability(const char* cap, int p1, std::string& out);

}  // namespace vt
