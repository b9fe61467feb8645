// The reference for protedit's start-up: a static program that writes its
// first argument to standard output and ends, as fast as a program can
// show a screen. Only the C library's write(2) is used.
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  const char* p = argv[1];
  std::size_t n = std::strlen(p);
  while (n > 0) {
    const ssize_t w = write(STDOUT_FILENO, p, n);
    if (w <= 0) return 1;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return 0;
}
