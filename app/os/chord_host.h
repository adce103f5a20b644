// The host build's chords (chord_host.cpp): every chord pressed, in order.
#pragma once

#include <cstdint>
#include <vector>

namespace om::fakechord {
std::vector<std::vector<uint8_t>> pressed();
void record(const std::vector<uint8_t>& vks);
}  // namespace om::fakechord
