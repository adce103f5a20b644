// The statistics sampler: CPU, GPU 3D, memory, network and battery, sampled
// once a second while the HUD shows a statistic or someone asked within the
// last 10 s (sysAsk, core/services.h); otherwise it checks every 2 s.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/config.h"
#include "base/json.h"
#include "os/sysinfo.h"

namespace om {

struct StatsNow {
  bool valid = false;  // false until the first sample
  int cpu = 0, gpu = 0, mem = 0;
  double rx = 0, tx = 0;  // bytes per second received and sent
  int battery = -1;       // per cent, -1 without a battery or when unknown
  bool mains = false;
};
// A copy of the latest values.
StatsNow statsLive();

using StatsClock = std::chrono::steady_clock;
// The sampler's clock (tests put a fake one in).
extern std::function<StatsClock::time_point()> gStatsNow;
// The time of the last sysAsk (the clock's zero before the first).
StatsClock::time_point sysWantAt();

// A byte rate as bits: "12.0 Mb/s", "8 kb/s", "0 kb/s".
std::string speed(double bytesPerSec);

// The sampler's state between rounds.
struct Sampler {
  os::PdhQuery q;
  bool opened = false;
  os::CpuTimes prev;
};
// One round: samples when needed. Answers how long to sleep before the next.
StatsClock::duration statsRound(Sampler& s, const Config& c);
// Forgets the values and the last request (tests).
void resetStats();

}  // namespace om

namespace om {
// The live statistics of the performance pane.
struct PerfLive {
  int cpu = 0, gpu = 0;
  bool sysOK = false;
  int mem = 0;
  double memGB = 0;  // total physical memory in GiB, unrounded
};
PerfLive perfLive();
}  // namespace om

OM_FIELDS(om::PerfLive, OM_F(cpu), OM_F(gpu), OM_F(sysOK), OM_F(mem), OM_F(memGB))
