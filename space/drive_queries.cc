#include "drive_queries.h"

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <mutex>

namespace vt {

using Clock = std::chrono::steady_clock;

struct DriveQueries {
  // Fixed at the start; read by the workers without the lock.
  std::vector<std::string> mount_points;
  DriveProbe probe{};
  std::chrono::milliseconds limit{};

  std::mutex mutex;
  std::condition_variable changed;  // a drive's answer came in
  std::vector<DriveAnswer> answers;
  std::vector<bool> done;          // answered or given up
  std::size_t current = 0;         // the drive the live worker is at
  Clock::time_point step_started;  // when its query in hand began
  unsigned worker = 0;             // the live worker's number; older ones are abandoned
  bool threaded = true;            // false: no thread could be made
  bool given_up = false;
};

namespace {

struct WorkerStart {
  std::shared_ptr<DriveQueries> queries;
  unsigned worker;
  std::size_t first;
};

// Marks the start of a query of drive index; false when this worker has
// been abandoned meanwhile and must stop.
bool BeginQuery(DriveQueries& q, unsigned worker, std::size_t index) {
  const std::lock_guard<std::mutex> lock(q.mutex);
  if (q.worker != worker) return false;
  q.current = index;
  q.step_started = Clock::now();
  return true;
}

// The size query of a ready drive into answer (-1 each when it fails).
void QuerySizes(const DriveQueries& q, const std::string& path, DriveAnswer& answer) {
  if (!q.probe.sizes(path, answer.total_bytes, answer.free_bytes)) {
    answer.total_bytes = -1;
    answer.free_bytes = -1;
  }
}

// Stores the answer of drive index; false when this worker has been
// abandoned meanwhile (its drive was given up).
bool Publish(DriveQueries& q, unsigned worker, std::size_t index, const DriveAnswer& answer) {
  {
    const std::lock_guard<std::mutex> lock(q.mutex);
    if (q.worker != worker) return false;
    q.answers[index] = answer;
    q.done[index] = true;
  }
  q.changed.notify_all();
  return true;
}

void* RunWorker(void* arg) {
  const std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(arg));
  DriveQueries& q = *start->queries;
  const unsigned me = start->worker;
  for (std::size_t i = start->first; i < q.mount_points.size(); ++i) {
    const std::string& path = q.mount_points[i];
    if (!BeginQuery(q, me, i)) return nullptr;
    DriveAnswer answer;
    answer.ready = q.probe.ready(path);
    if (answer.ready) {
      if (!BeginQuery(q, me, i)) return nullptr;
      QuerySizes(q, path, answer);
    }
    answer.answered = true;
    if (!Publish(q, me, i, answer)) return nullptr;
  }
  return nullptr;
}

// Starts a worker at drive first, with every signal blocked (the thread
// inherits the mask), so signals always reach the main thread. False when
// no thread could be made.
bool StartWorker(const std::shared_ptr<DriveQueries>& q, std::size_t first) {
  auto* start = new WorkerStart{q, q->worker, first};
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int err = pthread_create(&thread, &attr, RunWorker, start);
  pthread_attr_destroy(&attr);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (err != 0) delete start;
  return err == 0;
}

// The query of drive q.current has overrun: that drive is given up, its
// worker abandoned, and a fresh one goes on with the next drive.
// REQUIRES: q.mutex held by the caller.
void GiveUpCurrent(const std::shared_ptr<DriveQueries>& q) {
  const std::size_t stuck = q->current;
  q->answers[stuck] = DriveAnswer{};
  q->done[stuck] = true;
  q->given_up = true;
  ++q->worker;
  q->current = stuck + 1;
  q->step_started = Clock::now();
  if (q->current < q->mount_points.size() && !StartWorker(q, q->current)) q->threaded = false;
}

}  // namespace

std::shared_ptr<DriveQueries> StartDriveQueries(std::vector<std::string> mount_points,
                                                DriveProbe probe, std::chrono::milliseconds limit) {
  auto q = std::make_shared<DriveQueries>();
  q->answers.resize(mount_points.size());
  q->done.resize(mount_points.size(), false);
  q->mount_points = std::move(mount_points);
  q->probe = probe;
  q->limit = limit;
  q->step_started = Clock::now();
  if (!q->mount_points.empty() && !StartWorker(q, 0)) q->threaded = false;
  return q;
}

DriveAnswer AwaitDrive(const std::shared_ptr<DriveQueries>& queries, std::size_t index) {
  DriveQueries& q = *queries;
  std::unique_lock<std::mutex> lock(q.mutex);
  while (!q.done[index]) {
    if (!q.threaded) {
      // No worker: the queries are made here, without a limit.
      DriveAnswer answer;
      answer.ready = q.probe.ready(q.mount_points[index]);
      if (answer.ready) QuerySizes(q, q.mount_points[index], answer);
      answer.answered = true;
      q.answers[index] = answer;
      q.done[index] = true;
      break;
    }
    const Clock::time_point deadline = q.step_started + q.limit;
    if (q.changed.wait_until(lock, deadline) == std::cv_status::timeout && !q.done[index] &&
        Clock::now() >= q.step_started + q.limit) {
      GiveUpCurrent(queries);
    }
  }
  return q.answers[index];
}

bool AnyDriveGivenUp(const DriveQueries& q) {
  // Read only by the main thread, which alone sets it.
  return q.given_up;
}

}  // namespace vt
