// The host build's fake keyboard output (input_host.cpp): every SendInput
// call and every keybd_event, in order. Tests reach it through this header.
#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "os/input.h"

namespace om::fakeinput {

struct Input {
  std::mutex mu;
  std::vector<std::vector<os::KbInput>> sends;       // one entry per SendInput call
  std::vector<std::pair<int, uint32_t>> events;      // keybd_event calls: vk, flags
};

Input& input();
// Forgets everything recorded.
void reset();

}  // namespace om::fakeinput
