#include "os/fake_host.h"

namespace om::fakeos {

State& state() {
  static State s;
  return s;
}

bool failing(const char* call) {
  std::lock_guard<std::mutex> l(state().mu);
  return state().failing.count(call) > 0;
}

}  // namespace om::fakeos
