// The full-screen colour matrix, set on a thread of its own (the magnifier
// wants every call on the thread that initialised it).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <thread>

#include "os/process.h"
#include "overlay/display.h"

namespace om {

std::chrono::milliseconds gMagWait{2000};

namespace {

constexpr size_t kQueue = 4;

// Requests and answers carry a number, so an answer that comes after its
// caller gave up is never taken as the answer to a later request.
struct MagQueue {
  std::mutex mu;
  std::condition_variable cv;
  bool started = false;
  bool busy = false;  // the thread is inside the magnifier
  uint64_t seq = 0;
  std::deque<std::pair<uint64_t, os::ColourMatrix>> req;
  std::deque<std::pair<uint64_t, bool>> reply;
};
// Never destroyed: the thread waits on it for the life of the process, and
// destroying a condition variable with a waiter blocks the exit.
MagQueue& queue() {
  static MagQueue* q = new MagQueue;
  return *q;
}

// One matrix in flight at a time, and the applied flag.
std::mutex callMu;
bool applied = false;

void magThread() {
  os::lockThread();
  const bool ok = os::magInit();
  MagQueue& q = queue();
  for (;;) {
    std::pair<uint64_t, os::ColourMatrix> r;
    {
      std::unique_lock<std::mutex> l(q.mu);
      q.cv.wait(l, [&] { return !q.req.empty(); });
      r = q.req.front();
      q.req.pop_front();
      q.busy = true;
    }
    bool done = ok && os::magSetColour(r.second);
    std::lock_guard<std::mutex> l(q.mu);
    q.busy = false;
    q.reply.emplace_back(r.first, done);
    while (q.reply.size() > kQueue) q.reply.pop_front();
    q.cv.notify_all();
  }
}

void magStart() {
  MagQueue& q = queue();
  std::lock_guard<std::mutex> l(q.mu);
  if (q.started) return;
  q.started = true;
  std::thread(magThread).detach();
}

// Sends one matrix and waits for its answer; a full queue or no answer in
// time counts as refused.
bool ask(const os::ColourMatrix& m) {
  magStart();
  MagQueue& q = queue();
  std::unique_lock<std::mutex> l(q.mu);
  if (q.req.size() >= kQueue) return false;
  const uint64_t mine = ++q.seq;
  q.req.emplace_back(mine, m);
  q.cv.notify_all();
  bool answer = false, got = false;
  q.cv.wait_for(l, gMagWait, [&] {
    while (!q.reply.empty() && q.reply.front().first < mine) q.reply.pop_front();
    if (q.reply.empty() || q.reply.front().first != mine) return false;
    answer = q.reply.front().second;
    q.reply.pop_front();
    got = true;
    return true;
  });
  return got && answer;
}

}  // namespace

bool setMag(const DispProf* p, double sat, double boost) {
  os::ColourMatrix m = magMatrix(p, sat, boost);
  std::lock_guard<std::mutex> l(callMu);
  const bool unit = isUnit(m);
  if (unit && !applied) return true;
  bool ok = ask(m);
  applied = ok && !unit;
  return ok;
}

void forgetMag() {
  std::lock_guard<std::mutex> l(callMu);
  applied = false;
  // Requests still on their way would land in the next test's fake.
  MagQueue& q = queue();
  std::unique_lock<std::mutex> ql(q.mu);
  q.cv.wait_for(ql, std::chrono::seconds(5), [&] { return q.req.empty() && !q.busy; });
  q.reply.clear();
}

}  // namespace om
