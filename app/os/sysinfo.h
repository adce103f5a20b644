// What the statistics sampler reads of the system: processor times, memory,
// power and the performance counters (GPU engines, network interfaces).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace om::os {

// Idle, kernel (idle included) and user times of all processors, in 100 ns units.
struct CpuTimes {
  uint64_t idle = 0, kernel = 0, user = 0;
  bool ok = false;
};
CpuTimes cpuTimes();

struct MemStatus {
  int load = 0;         // per cent in use
  uint64_t total = 0;   // bytes of physical memory
  bool ok = false;
};
MemStatus memStatus();

struct PowerStatus {
  int acLine = 255;     // 1 on mains power
  int batteryFlag = 128;  // bit 0x80: no system battery
  int lifePercent = 255;  // above 100: unknown
  bool ok = false;
};
PowerStatus powerStatus();

// One performance query with wildcard counters added by their English paths.
// A counter that could not be added reads 0; an empty handle (the query could
// not be opened) reads 0 for every counter.
struct PdhQuery {
  void* handle = nullptr;
  std::vector<void*> counters;  // one per path, null when it could not be added
};
PdhQuery pdhOpen(const std::vector<std::string>& paths);
// Collects one round of values; false when the query is empty or refused.
bool pdhCollect(PdhQuery& q);
// The sum of counter i's current values over its instances (valid or new data
// only); 0 when it cannot be read or its array would pass 4 MiB.
double pdhSum(const PdhQuery& q, size_t i);

}  // namespace om::os
