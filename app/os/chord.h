// A key chord pressed for another program (e.g. the Game Bar's "record that").
#pragma once

#include <cstdint>
#include <vector>

namespace om::os {

// Key-down for each virtual key in order, then key-up in reverse order, with
// no pause between the events.
void pressChord(const std::vector<uint8_t>& vks);

}  // namespace om::os
