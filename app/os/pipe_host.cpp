/*
 * Plays named pipes in memory. Opening takes the peer registered under a name, writes are recorded
 * and may queue an answer, and reads wait on the shared condition variable until enough is queued.
 * One mutex guards all peers.
 */
#include <chrono>
#include <cstring>

#include "os/pipe.h"
#include "os/pipe_host.h"

namespace om::fakepipe {
State& state() {
  static State s;
  return s;
}
}  // namespace om::fakepipe

namespace om::os {

struct Pipe {
  std::shared_ptr<fakepipe::Peer> peer;
};

Pipe* pipeOpen(const std::string& name) {
  auto& s = fakepipe::state();
  std::lock_guard<std::mutex> l(s.mu);
  auto it = s.peers.find(name);
  // A peer serves one client at a time; a second open fails until pipeClose.
  if (it == s.peers.end() || it->second->open) return nullptr;
  it->second->open = true;
  it->second->opens++;
  it->second->queued.clear();
  return new Pipe{it->second};
}

bool pipeWrite(Pipe* p, std::string_view data, int) {
  if (!p) return false;
  auto& s = fakepipe::state();
  {
    std::lock_guard<std::mutex> l(s.mu);
    p->peer->written.emplace_back(data);
    // Runs with the lock held, so onWrite must not call listen, reset or the pipe functions.
    if (p->peer->onWrite) p->peer->queued += p->peer->onWrite(std::string(data));
  }
  s.cv.notify_all();
  return true;
}

bool pipeRead(Pipe* p, char* out, size_t n, int timeoutMs) {
  if (!p) return false;
  auto& s = fakepipe::state();
  std::unique_lock<std::mutex> l(s.mu);
  // On time-out nothing is consumed; a later read still finds the partial bytes.
  if (!s.cv.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return p->peer->queued.size() >= n; }))
    return false;
  std::memcpy(out, p->peer->queued.data(), n);
  p->peer->queued.erase(0, n);
  return true;
}

void pipeClose(Pipe* p) {
  if (!p) return;
  {
    std::lock_guard<std::mutex> l(fakepipe::state().mu);
    p->peer->open = false;
    p->peer->closes++;
  }
  delete p;
}

}  // namespace om::os
