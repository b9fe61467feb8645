// protedit benchmark: how long loading a list takes, and in how many reads.
//
//   bench_protedit_load [ENTRIES [RUNS]]      (default 10000 entries, 100 runs)
//
// Writes a PROT_S.DAT of ENTRIES entries in a scratch folder, then loads it
// RUNS times with the editor's own LoadProtocols, each time in a fresh
// child process (so the table lands in memory never touched before, as at
// a real start), the file itself in the page cache. Prints the median and
// the slowest tenth of the load times and the read calls of one load.
// Target: 10,000 entries in at most 2 ms, in a handful of reads.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console.h"
#include "editor.h"
#include "protocol_file.h"
#include "sys_io.h"

namespace {

int reads = 0;

vt::SysFault CountReads(void* /*context*/, const vt::SysCallInfo& call) {
  if (call.call == vt::SysCall::kRead) ++reads;
  return {};
}

void WriteList(int entries) {
  std::vector<vt::ProtocolEntry> list(static_cast<std::size_t>(entries));
  for (int k = 0; k < entries; ++k) {
    vt::ProtocolEntry& e = list[static_cast<std::size_t>(k)];
    vt::Assign(e.letter, "Z");
    vt::Assign(e.description, "Protocol number " + std::to_string(k + 1));
    vt::Assign(e.program_name, "DSZ.COM");
    vt::Assign(e.command_line, " port %1 speed %2 sz %3 -k " + std::to_string(k + 1));
  }
  const int fd = vt::SysOpen("PROT_S.DAT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::size_t bytes = list.size() * sizeof(vt::ProtocolEntry);
  if (fd < 0 || vt::SysWriteFull(fd, list.data(), bytes).bytes != bytes) {
    std::perror("bench_protedit_load: PROT_S.DAT");
    std::exit(2);
  }
  (void)vt::SysClose(fd);  // a bench fixture: the load reads it back
}

// One load in this process: its time in milliseconds; reads counts its reads.
double LoadOnce(int null_fd) {
  vt::Editor ed;
  vt::StartConsole(ed.con, {.program_name = "protedit", .out_fd = null_fd, .take_terminal = false});
  vt::Assign(ed.protocol_file_name, "PROT_S.DAT");
  reads = 0;
  vt::SetSysHook(CountReads);
  const auto start = std::chrono::steady_clock::now();
  vt::LoadProtocols(ed);
  const auto end = std::chrono::steady_clock::now();
  vt::SetSysHook(nullptr);
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int entries = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 100;
  char dir[] = "/tmp/bench-protedit-load-XXXXXX";
  if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
    std::perror("bench_protedit_load: scratch folder");
    return 2;
  }
  WriteList(entries);
  const int null_fd = vt::SysOpen("/dev/null", O_WRONLY);
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    int result[2];
    if (pipe(result) != 0) return 2;
    const pid_t pid = fork();
    if (pid == 0) {
      const double ms = LoadOnce(null_fd);
      const double sent[2] = {ms, static_cast<double>(reads)};
      _exit(write(result[1], sent, sizeof sent) == sizeof sent ? 0 : 1);
    }
    close(result[1]);
    double got[2] = {};
    const bool ok = read(result[0], got, sizeof got) == sizeof got;
    close(result[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "bench_protedit_load: a load failed\n");
      return 2;
    }
    times.push_back(got[0]);
    reads = static_cast<int>(got[1]);
  }
  unlink("PROT_S.DAT");
  rmdir(dir);
  std::sort(times.begin(), times.end());
  std::printf("protedit load: %d entries, %d read call%s\n", entries, reads, reads == 1 ? "" : "s");
  std::printf("  median %.3f ms, slowest tenth from %.3f ms (%d runs)\n", times[times.size() / 2],
              times[times.size() * 9 / 10], runs);
  return 0;
}
