// The host build's fake named pipes (pipe_host.cpp): a test puts a peer on a
// name; the peer sees every write and queues what the client reads next.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace om::fakepipe {

struct Peer {
  // Called (under the fakes' lock) with each write; answers bytes to queue.
  std::function<std::string(const std::string& written)> onWrite;
  std::string queued;                 // bytes the client reads next
  std::vector<std::string> written;   // every write, in order
  int opens = 0, closes = 0;
  bool open = false;                  // a client holds it now
};

struct State {
  std::mutex mu;
  std::condition_variable cv;
  std::map<std::string, std::shared_ptr<Peer>> peers;  // by full pipe name
};
State& state();

// Puts a peer on a name (replacing one there) and answers it.
inline std::shared_ptr<Peer> listen(const std::string& name, std::function<std::string(const std::string&)> f) {
  auto p = std::make_shared<Peer>();
  p->onWrite = std::move(f);
  std::lock_guard<std::mutex> l(state().mu);
  state().peers[name] = p;
  return p;
}
inline void reset() {
  std::lock_guard<std::mutex> l(state().mu);
  state().peers.clear();
}

}  // namespace om::fakepipe
