// Benchmarks that need a terminal or many short runs, for the scripts beside
// this file. Every timing alternates the commands compared, round by round,
// and reports the median of the rounds' mean times, so a change in the
// machine's pace weighs on all of them alike.
//
//   pty_bench first-screen ROUNDS RUNS PROGRAM REFERENCE
//       Runs PROGRAM on a pseudo-terminal once and keeps what it writes
//       before it waits for a key (its first screen). Then times, in
//       alternating rounds of RUNS runs each, how long PROGRAM takes from
//       start to the last byte of that screen, beside REFERENCE (a program
//       that writes its first argument) given the same bytes.
//   pty_bench listing KEYS PROGRAM
//       Runs PROGRAM on a pseudo-terminal, types the first key of KEYS at its
//       first wait, the second at the next wait, and so on, and measures the
//       output of the second key (a listing): its bytes beside the fewest a
//       terminal needs for it, its text and one shortest colour escape
//       (ESC [ params m) for each real change of the colour text is shown in.
//   pty_bench alternate ROUNDS RUNS COMMAND_A -- COMMAND_B
//       Times the two commands (output thrown away) in alternating rounds.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "pty_bench: %s: %s\n", what, std::strerror(errno));
  std::exit(2);
}

struct Child {
  pid_t pid = -1;
  int master = -1;
  Clock::time_point started;  // just before the fork
};

// Starts argv on a new pseudo-terminal (its controlling terminal, standard
// input, output and error), or with output to /dev/null when pty is false.
Child Start(const std::vector<std::string>& args, bool pty) {
  Child c;
  int slave = -1;
  if (pty) {
    c.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (c.master < 0 || grantpt(c.master) != 0 || unlockpt(c.master) != 0) Die("posix_openpt");
    slave = open(ptsname(c.master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) Die("open pty");
    // Raw from the start, so every program's bytes arrive as written.
    termios modes{};
    tcgetattr(slave, &modes);
    cfmakeraw(&modes);
    tcsetattr(slave, TCSANOW, &modes);
  }
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  c.started = Clock::now();
  c.pid = fork();
  if (c.pid < 0) Die("fork");
  if (c.pid == 0) {
    if (pty) {
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    } else {
      const int null = open("/dev/null", O_RDWR);
      for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (slave >= 0) close(slave);
  return c;
}

// Reads from the master until want bytes came (want > 0) or nothing came
// for quiet_ms; appends to out. False when the terminal closed first.
bool ReadUntil(int master, std::string& out, std::size_t want, int quiet_ms) {
  char buf[65536];
  for (;;) {
    if (want > 0 && out.size() >= want) return true;
    pollfd p{master, POLLIN, 0};
    const int r = poll(&p, 1, quiet_ms);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) return want == 0;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return want == 0 || out.size() >= want;
    out.append(buf, static_cast<std::size_t>(n));
  }
}

void Finish(Child& c) {
  kill(c.pid, SIGKILL);
  waitpid(c.pid, nullptr, 0);
  if (c.master >= 0) close(c.master);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// run_a and run_b each do one run and give the seconds it took; rounds of
// runs runs each, alternating.
template <typename RunA, typename RunB>
void Alternate(int rounds, int runs, const char* name_a, RunA run_a, const char* name_b,
               RunB run_b) {
  std::vector<double> a, b;
  for (int i = 0; i < 5; ++i) {  // warm the caches and the loader
    run_a();
    run_b();
  }
  for (int r = 0; r < rounds; ++r) {
    for (int pass = 0; pass < 2; ++pass) {
      // The order within a round alternates too.
      const bool a_now = (pass == 0) == (r % 2 == 0);
      double total = 0;
      for (int i = 0; i < runs; ++i) total += a_now ? run_a() : run_b();
      (a_now ? a : b).push_back(total / runs);
    }
  }
  const double ma = Median(a), mb = Median(b);
  std::printf("  %-28s %9.3f ms\n", name_a, ma * 1e3);
  std::printf("  %-28s %9.3f ms\n", name_b, mb * 1e3);
  std::printf("  ratio %.2f  (median of %d alternating rounds of %d runs each)\n", ma / mb, rounds,
              runs);
}

int FirstScreen(int rounds, int runs, const std::string& program, const std::string& reference) {
  Child first = Start({program}, true);
  std::string screen;
  ReadUntil(first.master, screen, 0, 500);
  Finish(first);
  if (screen.empty()) {
    std::fprintf(stderr, "pty_bench: %s wrote nothing\n", program.c_str());
    return 2;
  }
  std::printf("first screen: %zu bytes\n", screen.size());
  auto until_screen = [&](const std::vector<std::string>& args) {
    return [&, args] {
      Child c = Start(args, true);
      std::string got;
      if (!ReadUntil(c.master, got, screen.size(), 5000)) {
        std::fprintf(stderr, "pty_bench: %s stopped short\n", args[0].c_str());
        std::exit(2);
      }
      const double took = Seconds(c.started);
      Finish(c);
      return took;
    };
  };
  Alternate(rounds, runs, "program", until_screen({program}), "reference",
            until_screen({reference, screen}));
  return 0;
}

// The colour text is shown in, as far as the escapes of the listing set it.
struct Sgr {
  int fg = -1;  // SGR foreground code (30..37, 90..97), -1 the default
  bool blink = false;
  bool bold = false;
  bool operator==(const Sgr&) const = default;
};

void ApplySgr(Sgr& s, const std::string& params) {
  std::vector<int> p;
  std::size_t at = 0;
  do {
    const std::size_t semi = params.find(';', at);
    const std::string one =
        params.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
    p.push_back(one.empty() ? 0 : std::atoi(one.c_str()));
    at = semi == std::string::npos ? std::string::npos : semi + 1;
  } while (at != std::string::npos);
  for (const int v : p) {
    if (v == 0)
      s = Sgr{};
    else if (v == 1)
      s.bold = true;
    else if (v == 5)
      s.blink = true;
    else if (v == 25)
      s.blink = false;
    else if (v == 22)
      s.bold = false;
    else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97))
      s.fg = v;
    else if (v == 39)
      s.fg = -1;
  }
}

// The shortest escape that takes text from colour from to colour to.
std::size_t ShortestChange(const Sgr& from, const Sgr& to) {
  std::string params;
  auto add = [&](const std::string& v) { params += (params.empty() ? "" : ";") + v; };
  if (to == Sgr{}) return 3;  // ESC [ m
  if (from.blink != to.blink) add(to.blink ? "5" : "25");
  if (from.bold != to.bold) add(to.bold ? "1" : "22");
  if (from.fg != to.fg) add(std::to_string(to.fg < 0 ? 39 : to.fg));
  return 3 + params.size();
}

int Listing(const std::string& keys, const std::string& program) {
  Child c = Start({program}, true);
  std::string out;
  std::vector<std::size_t> marks;  // output length when each key was typed
  for (const char key : keys) {
    ReadUntil(c.master, out, 0, 300);
    marks.push_back(out.size());
    if (write(c.master, &key, 1) != 1) Die("write key");
  }
  ReadUntil(c.master, out, 0, 300);
  marks.push_back(out.size());
  Finish(c);
  if (marks.size() < 3) return 2;
  const std::size_t begin = marks[1], end = marks[2];

  // state: the colour the escapes so far set; shown: the colour the last
  // character that took a cell was shown in.
  Sgr state, shown;
  std::size_t text = 0, minimum = 0;
  const std::size_t total = end - begin;
  for (std::size_t i = 0; i < end;) {
    if (out[i] == '\x1b') {
      std::size_t j = i + 1;
      if (j < end && out[j] == '[') {
        ++j;
        while (j < end && (out[j] < 0x40 || out[j] > 0x7e)) ++j;
        if (j < end && out[j] == 'm') ApplySgr(state, out.substr(i + 2, j - i - 2));
      }
      i = j + 1;  // a CSI sequence, or a two-byte one such as ESC ( B
      continue;
    }
    const bool takes_cell = out[i] != '\r' && out[i] != '\n' && out[i] != '\a' && out[i] != '\b';
    if (i >= begin) {
      ++text;
      if (takes_cell && !(state == shown)) minimum += ShortestChange(shown, state);
    }
    if (takes_cell) shown = state;
    ++i;
  }
  minimum += text;
  std::printf("listing: %zu bytes, minimum %zu (%zu of text), ratio %.3f\n", total, minimum, text,
              static_cast<double>(total) / static_cast<double>(minimum));
  return 0;
}

int AlternateCommands(int rounds, int runs, char** argv, int argc) {
  std::vector<std::string> a, b;
  bool second = false;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      second = true;
      continue;
    }
    (second ? b : a).emplace_back(argv[i]);
  }
  if (a.empty() || b.empty()) return 2;
  auto run = [](const std::vector<std::string>& args) {
    return [args] {
      Child c = Start(args, false);
      waitpid(c.pid, nullptr, 0);
      return Seconds(c.started);
    };
  };
  // Shown as the program's file name and its arguments.
  auto shown = [](const std::vector<std::string>& args) {
    std::string name = args[0].substr(args[0].rfind('/') + 1);
    for (std::size_t i = 1; i < args.size(); ++i) name += " " + args[i];
    return name;
  };
  Alternate(rounds, runs, shown(a).c_str(), run(a), shown(b).c_str(), run(b));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "first-screen" && argc == 6)
    return FirstScreen(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5]);
  if (mode == "listing" && argc == 4) return Listing(argv[2], argv[3]);
  if (mode == "alternate" && argc > 6)
    return AlternateCommands(std::atoi(argv[2]), std::atoi(argv[3]), argv + 4, argc - 4);
  std::fprintf(stderr,
               "usage: pty_bench first-screen ROUNDS RUNS PROGRAM REFERENCE\n"
               "       pty_bench listing KEYS PROGRAM\n"
               "       pty_bench alternate ROUNDS RUNS COMMAND -- COMMAND\n");
  return 2;
}
