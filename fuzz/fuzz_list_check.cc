// The findings of protedit --check for any list file, in each charset,
// against the C library's reading of them: no line holds a control byte
// (0 to 31, 127); in UTF-8 every line is well-formed as mbrtowc reads it in
// a UTF-8 locale and holds no C1 control (U+0080 to U+009F); in ASCII every
// byte is printable ASCII.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "charset.h"
#include "list_check.h"
#include "utf8_reference.h"

namespace {

[[noreturn]] void Fail(const char* what, const char* charset, const std::string& line) {
  std::fprintf(stderr, "fuzz_list_check: %s in %s: \"%s\"\n", what, charset, line.c_str());
  std::abort();
}

void CheckUtf8(const std::string& line) {
  for (std::size_t at = 0; at < line.size();) {
    char32_t code = 0;
    const std::size_t n = fuzz::Utf8SequenceAt(std::string_view(line).substr(at), code);
    if (n == 0) Fail("not well-formed UTF-8", "utf-8", line);
    if (fuzz::IsControl(code)) Fail("a control character", "utf-8", line);
    at += n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseUtf8Locale("fuzz_list_check");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> folder{"DSZ.COM", "hslink.exe", "GSZ.EXE"};
  for (const std::string& line : vt::CheckListBytes(bytes, folder, vt::Charset::kUtf8)) {
    CheckUtf8(line);
  }
  for (const std::string& line : vt::CheckListBytes(bytes, folder, vt::Charset::kCp437)) {
    for (const char c : line) {
      if (static_cast<unsigned char>(c) < 32 || c == 127) Fail("a control byte", "cp437", line);
    }
  }
  for (const std::string& line : vt::CheckListBytes(bytes, folder, vt::Charset::kAscii)) {
    for (const char c : line) {
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) {
        Fail("a byte that is not printable ASCII", "ascii", line);
      }
    }
  }
  return 0;
}
