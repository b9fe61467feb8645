// Writes a USERS file of count 794-byte records for the userconv benchmark:
//   userconv_make_users FILE COUNT [clean]
// The bytes come from a simple generator, so every record differs; most
// counted strings then claim more than their fields hold. With clean every
// stored length is within its field's capacity.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  const bool clean = argc == 4 && std::string(argv[3]) == "clean";
  if (argc != 3 && !clean) {
    std::fprintf(stderr, "usage: %s FILE COUNT [clean]\n", argv[0]);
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
    // The length bytes of the eight counted strings and their capacities.
    static constexpr int kOffsets[] = {0, 31, 62, 93, 174, 255, 336, 352};
    static constexpr int kCapacities[] = {30, 30, 30, 80, 80, 80, 15, 10};
    for (int f = 0; clean && f < 8; ++f) {
      unsigned char& length = record[static_cast<std::size_t>(kOffsets[f])];
      length = static_cast<unsigned char>(length % (kCapacities[f] + 1));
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
