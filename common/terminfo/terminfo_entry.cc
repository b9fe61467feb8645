// Reading a compiled terminfo entry (term(5)) and finding it where libtinfo
// would. Anything this code is not sure of is left to libtinfo.
#include <sys/auxv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sys_io.h"
#include "terminfo_caps.h"

#ifndef VT_TERMINFO_DIRS
#define VT_TERMINFO_DIRS "/etc/terminfo:/lib/terminfo:/usr/share/terminfo"
#endif

namespace vt {
namespace {

constexpr int kLegacyMagic = 0432;       // numbers of 16 bits
constexpr int kWideNumberMagic = 01036;  // numbers of 32 bits
constexpr int kAbsent = -1;
constexpr int kCancelled = -2;
// libtinfo reads no more of an entry than this.
constexpr std::size_t kMaxEntryBytes = 32768;
// The standard capabilities of each kind libtinfo knows; an entry with more
// is left to it.
constexpr int kStandardFlags = 44;
constexpr int kStandardNumbers = 39;
constexpr int kStandardStrings = 414;

// Little-endian signed numbers of width 2 or 4 bytes.
int NumberAt(std::string_view numbers, std::size_t index, std::size_t width) {
  std::uint32_t v = 0;
  for (std::size_t i = width; i-- > 0;) {
    v = (v << 8) | static_cast<std::uint8_t>(numbers[index * width + i]);
  }
  return width == 2 ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(v);
}

int OffsetAt(std::string_view offsets, std::size_t index) { return NumberAt(offsets, index, 2); }

// Reads an entry front to back. Any field out of bounds or of a value a
// sound entry never has stops it (ok false): such an entry is left to
// libtinfo, whatever libtinfo then makes of it.
struct EntryReader {
  std::string_view bytes;
  std::size_t at = 0;
  bool ok = true;

  std::string_view Take(std::size_t n) {
    if (!ok || at > bytes.size() || n > bytes.size() - at) {
      ok = false;
      return {};
    }
    const std::string_view part = bytes.substr(at, n);
    at += n;
    return part;
  }
  int Short() {
    const std::string_view b = Take(2);
    return ok ? NumberAt(b, 0, 2) : 0;
  }
  // A count: from 0 to limit.
  std::size_t Count(int limit) {
    const int n = Short();
    if (n < 0 || n > limit) ok = false;
    return ok ? static_cast<std::size_t>(n) : 0;
  }
  void Align() { at += at % 2; }  // numbers and offsets start on an even byte
};

// The names line: printable text without the source's separator, ending
// in its one NUL.
bool SoundNames(std::string_view names) {
  if (names.size() < 2 || names.back() != '\0') return false;
  return std::ranges::all_of(names.substr(0, names.size() - 1),
                             [](char ch) { return ch >= ' ' && ch <= '~' && ch != ','; });
}

// Every number a count or absent or cancelled.
bool SoundNumbers(std::string_view numbers, std::size_t width) {
  for (std::size_t i = 0; i < numbers.size() / width; ++i) {
    if (NumberAt(numbers, i, width) < kCancelled) return false;
  }
  return true;
}

// Every flag stored as 0 or 1.
bool SoundFlags(std::string_view flags) {
  return std::ranges::all_of(flags, [](char b) { return b == 0 || b == 1; });
}

// Checks string offsets into table as tic writes them: each absent,
// cancelled, or the start of the next string of the table (the one after
// the previous present offset's NUL, the first at 0), so that the strings
// follow one another in the order of their offsets. Gives the end of the
// last one (past its NUL) and how many offsets are present. An entry laid
// out otherwise is left to libtinfo.
bool SoundStrings(std::string_view offsets, std::string_view table, std::size_t& end,
                  std::size_t& present) {
  end = 0;
  present = 0;
  for (std::size_t i = 0; i < offsets.size() / 2; ++i) {
    const int offset = OffsetAt(offsets, i);
    if (offset == kAbsent || offset == kCancelled) continue;
    if (offset < 0 || static_cast<std::size_t>(offset) != end) return false;
    const std::size_t nul = table.find('\0', end);
    if (nul == std::string_view::npos) return false;
    end = nul + 1;
    ++present;
  }
  return true;
}

// String index of a sound table: "" when absent or cancelled.
std::string StringAt(std::string_view offsets, std::string_view table, int index) {
  const auto i = static_cast<std::size_t>(index);
  if (i >= offsets.size() / 2) return "";
  const int offset = OffsetAt(offsets, i);
  if (offset < 0) return "";
  const std::string_view rest = table.substr(static_cast<std::size_t>(offset));
  return std::string(rest.substr(0, rest.find('\0')));
}

// The section of user-defined capabilities after the standard ones: its
// counts, flags, numbers, value and name offsets and its table, ending the
// entry exactly. Its fourth count is the number of strings in its table.
bool SoundExtendedSection(EntryReader& r, std::size_t number_width) {
  r.Align();
  const std::size_t flags = r.Count(0x7fff);
  const std::size_t numbers = r.Count(0x7fff);
  const std::size_t strings = r.Count(0x7fff);
  const std::size_t table_strings = r.Count(0x7fff);
  const std::size_t table_bytes = r.Count(0x7fff);
  if (!SoundFlags(r.Take(flags))) return false;
  r.Align();
  if (!SoundNumbers(r.Take(numbers * number_width), number_width)) return false;
  const std::string_view value_offsets = r.Take(strings * 2);
  const std::string_view name_offsets = r.Take((flags + numbers + strings) * 2);
  const std::string_view table = r.Take(table_bytes);
  if (!r.ok || r.at != r.bytes.size()) return false;
  // The names follow the values.
  std::size_t names_at = 0;
  std::size_t values = 0;
  std::size_t names_end = 0;
  std::size_t names = 0;
  return SoundStrings(value_offsets, table, names_at, values) &&
         SoundStrings(name_offsets, table.substr(names_at), names_end, names) &&
         names_at + names_end == table.size() && values + names == table_strings;
}

// A type name libtinfo looks up as a plain file name.
bool PlainTypeName(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  const std::size_t n = std::strlen(name);
  return n <= 128 && std::strpbrk(name, "/:") == nullptr;
}

// Reads and parses dir/<first letter>/name. 1: read, 0: not there (look on),
// -1: leave it to libtinfo.
int ReadFromFolder(const std::string& dir, const char* name, TerminfoCaps& caps) {
  const std::string path = dir + '/' + name[0] + '/' + name;
  const int fd = SysOpen(path.c_str(), O_RDONLY);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR || errno == EACCES ? 0 : -1;
  // Static, not on the stack: a buffer this size would put the frames after
  // it on stack pages never touched before, each a page fault; aligned, so
  // an entry of up to 4 KiB touches one page. The console reads its entry
  // once, from one thread.
  alignas(4096) static char entry[kMaxEntryBytes];
  const Transfer t = SysReadFull(fd, entry, sizeof entry);
  (void)SysClose(fd);  // only read from
  if (t.err != 0 || t.bytes == sizeof entry) return -1;
  return ParseTerminfoEntry(std::string_view(entry, t.bytes), caps) ? 1 : -1;
}

}  // namespace

bool ParseTerminfoEntry(std::string_view entry, TerminfoCaps& caps) {
  EntryReader r{entry};
  const int magic = r.Short();
  if (magic != kLegacyMagic && magic != kWideNumberMagic) return false;
  const std::size_t number_width = magic == kLegacyMagic ? 2 : 4;
  const std::size_t name_bytes = r.Count(kMaxEntryBytes - 1);
  const std::size_t flag_count = r.Count(kStandardFlags);
  const std::size_t number_count = r.Count(kStandardNumbers);
  const std::size_t string_count = r.Count(kStandardStrings);
  const std::size_t table_bytes = r.Count(0x7fff);
  const std::string_view names = r.Take(name_bytes);
  const std::string_view flags = r.Take(flag_count);
  r.Align();
  const std::string_view numbers = r.Take(number_count * number_width);
  const std::string_view offsets = r.Take(string_count * 2);
  const std::string_view table = r.Take(table_bytes);
  std::size_t strings_end = 0;
  std::size_t strings = 0;
  if (!r.ok || !SoundNames(names) || !SoundFlags(flags) || !SoundNumbers(numbers, number_width) ||
      !SoundStrings(offsets, table, strings_end, strings) || strings_end != table.size()) {
    return false;
  }
  if (r.at < entry.size() && !SoundExtendedSection(r, number_width)) return false;

  TerminfoCaps c;
  c.is_generic = kGenericTypeFlag < static_cast<int>(flags.size()) && flags[kGenericTypeFlag] == 1;
  c.is_hard_copy = kHardCopyFlag < static_cast<int>(flags.size()) && flags[kHardCopyFlag] == 1;
  if (static_cast<std::size_t>(kMaxColoursNumber) < number_count) {
    c.colours = NumberAt(numbers, kMaxColoursNumber, number_width);
    if (c.colours < 0) c.colours = kAbsent;
  }
  c.has_command_character = !StringAt(offsets, table, kCommandCharacterString).empty();
  c.setaf = StringAt(offsets, table, kSetForegroundString);
  c.bold = StringAt(offsets, table, kBoldString);
  c.blink = StringAt(offsets, table, kBlinkString);
  c.sgr0 = StringAt(offsets, table, kResetString);
  caps = std::move(c);
  return true;
}

bool ReadTerminfoCaps(const char* term, TerminfoCaps& caps) {
  // libtinfo ignores the variables in a set-id program, and with them set
  // it searches other folders first.
  if (getauxval(AT_SECURE) != 0) return false;
  if (std::getenv("TERMINFO") != nullptr || std::getenv("TERMINFO_DIRS") != nullptr) return false;
  const char* name = term != nullptr ? term : std::getenv("TERM");
  if (!PlainTypeName(name)) return false;

  std::string dirs;
  if (const char* home = std::getenv("HOME"); home != nullptr)
    dirs = std::string(home) + "/.terminfo:";
  dirs += VT_TERMINFO_DIRS;
  std::size_t from = 0;
  for (;;) {
    const std::size_t colon = dirs.find(':', from);
    const std::string dir = dirs.substr(from, colon - from);
    const int found = dir.empty() ? 0 : ReadFromFolder(dir, name, caps);
    if (found < 0) return false;
    if (found > 0) break;
    if (colon == std::string::npos) return false;
    from = colon + 1;
  }
  // setupterm refuses these types, and with $CC set it rewrites the
  // strings of a type with a command character.
  if (caps.is_generic || caps.is_hard_copy) return false;
  return !(caps.has_command_character && std::getenv("CC") != nullptr);
}

}  // namespace vt
