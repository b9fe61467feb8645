// Key input and waiting. Bytes from standard input (a raw terminal or a
// pipe alike) go through the key decoder; its codes queue in Console::keys.
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "console.h"
#include "console_colour.h"
#include "console_exit.h"

namespace vt {
namespace {

enum class ReadResult { kBytes, kTimeout, kEnd };

// Reads what is there into buffer; waits at most timeout_ms (-1: for ever).
// EINTR (a stop and resume) is not the end of input; EOF, EIO (the terminal
// hung up) and every other error are.
ReadResult ReadBytes(const ConsoleClock& clock, int fd, int timeout_ms, std::uint8_t* buffer,
                     std::size_t size, std::size_t& got) {
  for (;;) {
    const int ready = clock.wait_for_input(clock.context, fd, timeout_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return ReadResult::kTimeout;
    const ssize_t n = read(fd, buffer, size);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      return ReadResult::kBytes;
    }
    // EWOULDBLOCK is EAGAIN on Linux: one test covers both.
    static_assert(EWOULDBLOCK == EAGAIN);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return ReadResult::kEnd;
  }
}

}  // namespace

int WaitForInputOrTime(void* /*context*/, int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeout_ms);
}

timespec MomentAfterMs(const timespec& now, std::uint16_t ms) {
  timespec until = now;
  until.tv_sec += ms / 1000;
  until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  return until;
}

void SleepMs(void* /*context*/, std::uint16_t ms) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const timespec until = MomentAfterMs(now, ms);
  // A signal that returns (a stop and resume) does not shorten the wait.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

std::uint8_t GetKey(Console& con) {
  ShowColour(con);
  FlushOutput(con);
  while (con.keys.empty()) {
    const bool waiting = KeyDecoderNeedsTimeout(con.decoder);
    std::uint8_t buffer[256];
    std::size_t got = 0;
    switch (
        ReadBytes(con.clock, con.in_fd, waiting ? kEscTimeoutMs : -1, buffer, sizeof buffer, got)) {
      case ReadResult::kBytes:
        for (std::size_t i = 0; i < got; ++i) FeedKeyByte(con.decoder, buffer[i], con.keys);
        break;
      case ReadResult::kTimeout: FeedKeyTimeout(con.decoder, con.keys); break;
      case ReadResult::kEnd:
        // A held lone Esc still counts as a key before the end.
        FeedKeyTimeout(con.decoder, con.keys);
        if (con.keys.empty()) ExitAsInterrupt(con);
        break;
    }
  }
  const auto key = static_cast<std::uint8_t>(con.keys.front());
  con.keys.erase(0, 1);
  return key;
}

std::uint8_t GetMenuKey(Console& con) {
  const std::uint8_t key = GetKey(con);
  // The decoder queues an extended key's two codes together.
  if (key == kKeyExtended && !con.keys.empty()) con.keys.erase(0, 1);
  return key;
}

void WaitMs(Console& con, std::uint16_t ms) {
  ShowColour(con);
  FlushOutput(con);
  if (ms == 0) return;
  con.clock.sleep_ms(con.clock.context, ms);
}

}  // namespace vt
