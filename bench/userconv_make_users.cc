// Writes a USERS file of count 794-byte records for the userconv benchmark:
//   userconv_make_users FILE COUNT
// The bytes come from a simple generator, so every record differs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE COUNT\n", argv[0]);
    return 2;
  }
  const long long count = std::atoll(argv[2]);
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || count < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<unsigned char> record(794);
  std::uint32_t state = 12345;
  for (long long k = 0; k < count; ++k) {
    for (unsigned char& b : record) {
      state = state * 1103515245u + 12345u;
      b = static_cast<unsigned char>(state >> 16);
    }
    if (std::fwrite(record.data(), 1, record.size(), out) != record.size()) {
      std::perror(argv[1]);
      return 1;
    }
  }
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
