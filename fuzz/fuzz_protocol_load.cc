// Loads a protocol file made of arbitrary bytes with protedit's own
// LoadProtocols, and checks:
//   - one entry per 107-byte record, in file order;
//   - each field's text is the stored text, its length cut to the field's
//     capacity (a damaged length byte never reads past the field);
//   - saving the loaded list and loading it again gives the same entries,
//     and the saved file is exactly 107 bytes per entry.
// The input is cut to whole records: a trailing partial record ends the
// program through the run-time failure report, which is a tested path of
// its own and not a finding.
#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "editor.h"
#include "protocol_file.h"
#include "save_command.h"

namespace {

constexpr const char* kFileName = "PROT_S.DAT";
char scratch_dir[64];

// At the end of the run the scratch folder goes.
void RemoveScratch() {
  ::unlink(kFileName);
  ::rmdir(scratch_dir);
}

[[noreturn]] void Fail(const char* what, int entry) {
  std::fprintf(stderr, "fuzz_protocol_load: %s (entry %d)\n", what, entry);
  std::abort();
}

void WriteWholeFile(const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(kFileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail("cannot create the input file", 0);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) Fail("cannot write the input file", 0);
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// The text a field of capacity n holds in the raw record at offset.
std::string_view StoredText(const std::uint8_t* record, int offset, int capacity) {
  const int len = record[offset] < capacity ? record[offset] : capacity;
  return {reinterpret_cast<const char*>(record + offset + 1), static_cast<std::size_t>(len)};
}

void Load(vt::Editor& ed) {
  vt::Assign(ed.protocol_file_name, kFileName);
  vt::LoadProtocols(ed);
}

bool SameEntry(const vt::ProtocolEntry& a, const vt::ProtocolEntry& b) {
  return vt::Text(a.letter) == vt::Text(b.letter) &&
         vt::Text(a.description) == vt::Text(b.description) &&
         vt::Text(a.program_name) == vt::Text(b.program_name) &&
         vt::Text(a.command_line) == vt::Text(b.command_line);
}

}  // namespace

// Works in a scratch folder of its own, on tmpfs where there is one, so
// the syncs of a save cost nothing.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  char dir[] = "/dev/shm/fuzz_protocol_load.XXXXXX";
  char fallback[] = "/tmp/fuzz_protocol_load.XXXXXX";
  const char* made = ::mkdtemp(dir);
  if (made == nullptr) made = ::mkdtemp(fallback);
  if (made == nullptr || ::chdir(made) != 0) Fail("cannot make a scratch folder", 0);
  std::snprintf(scratch_dir, sizeof scratch_dir, "%s", made);
  std::atexit(RemoveScratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::size_t records = size / vt::kEntrySize;
  if (records > 400) return 0;  // a few hundred entries show every path of the load
  WriteWholeFile(data, records * vt::kEntrySize);

  vt::Editor ed;
  Load(ed);
  if (ed.entry_count != static_cast<int>(records)) Fail("entry count is not the record count", 0);
  for (int k = 1; k <= ed.entry_count; ++k) {
    const std::uint8_t* raw = data + static_cast<std::size_t>(k - 1) * vt::kEntrySize;
    const vt::ProtocolEntry& e = vt::Position(ed, k);
    if (e.letter.length > 1 || e.description.length > 30 || e.program_name.length > 12 ||
        e.command_line.length > 60) {
      Fail("a field's length is above its capacity", k);
    }
    if (vt::Text(e.letter) != StoredText(raw, 0, 1) ||
        vt::Text(e.description) != StoredText(raw, 2, 30) ||
        vt::Text(e.program_name) != StoredText(raw, 33, 12) ||
        vt::Text(e.command_line) != StoredText(raw, 46, 60)) {
      Fail("a loaded text differs from the stored one", k);
    }
  }

  vt::SaveProtocols(ed);
  vt::CloseProtocolFile(ed);
  struct stat st {};
  if (::stat(kFileName, &st) != 0 || st.st_size != static_cast<off_t>(records) * vt::kEntrySize) {
    Fail("the saved file is not 107 bytes per entry", 0);
  }

  vt::Editor again;
  Load(again);
  if (again.entry_count != ed.entry_count) Fail("reloading gives another entry count", 0);
  for (int k = 1; k <= ed.entry_count; ++k) {
    if (!SameEntry(vt::Position(ed, k), vt::Position(again, k)))
      Fail("reloading changed an entry", k);
  }
  vt::CloseProtocolFile(again);
  return 0;
}
