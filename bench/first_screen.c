/* The reference for protedit's first screen: the least a program that takes
 * its colours from terminfo does for it. It makes protedit's libtinfo calls
 * (setupterm; tigetnum for colors, tigetstr for setaf, bold, blink and sgr0;
 * tiparm of setaf for each of the 16 colours; del_curterm) and writes its
 * first argument, protedit's first screen, to standard output. */
#include <stddef.h>
#include <string.h>
#include <term.h>
#include <unistd.h>

int main(int argc, char** argv) {
  int error = 0;
  if (setupterm(NULL, STDOUT_FILENO, &error) == 0) {
    const int colours = tigetnum("colors");
    const char* setaf = tigetstr("setaf");
    tigetstr("bold");
    tigetstr("blink");
    tigetstr("sgr0");
    if (setaf != NULL && setaf != (const char*)-1 && colours >= 8) {
      for (int c = 0; c < 16; ++c) tiparm(setaf, c);
    }
    del_curterm(set_curterm(NULL));
  }
  if (argc < 2) return 0;
  const char* p = argv[1];
  size_t n = strlen(p);
  while (n > 0) {
    const ssize_t w = write(STDOUT_FILENO, p, n);
    if (w <= 0) return 1;
    p += w;
    n -= (size_t)w;
  }
  return 0;
}
