/*
 * Samples processor, graphics, memory, network and battery figures in an endless loop and
 * publishes them as one struct under a lock. Readers get a copy of the last published round.
 * sysAsk also stamps the time of asking, which keeps the sampling going for ten seconds even when
 * the HUD shows none of these figures. Each round returns how long the loop sleeps before the
 * next.
 */
#include "overlay/stats.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "base/numfmt.h"
#include "core/services.h"
#include "core/store.h"

namespace om {

using namespace std::chrono_literals;

std::function<StatsClock::time_point()> gStatsNow = [] { return StatsClock::now(); };

namespace {

std::mutex liveMu;
StatsNow live;
std::mutex wantMu;
StatsClock::time_point wantAt{};

const std::vector<std::string> kCounters = {"\\GPU Engine(*engtype_3D)\\Utilization Percentage",
                                            "\\Network Interface(*)\\Bytes Received/sec",
                                            "\\Network Interface(*)\\Bytes Sent/sec"};

bool needed(const Config& c, StatsClock::time_point now) {
  const HudCfg& h = c.hud;
  if (h.info.on && (h.cpu || h.gpu || h.ram || h.net || h.battery)) return true;
  StatsClock::time_point at = sysWantAt();
  return at != StatsClock::time_point{} && now - at <= 10s;
}

}  // namespace

StatsNow statsLive() {
  std::lock_guard<std::mutex> l(liveMu);
  return live;
}

StatsClock::time_point sysWantAt() {
  std::lock_guard<std::mutex> l(wantMu);
  return wantAt;
}

SysNow sysAsk() {
  {
    std::lock_guard<std::mutex> l(wantMu);
    wantAt = gStatsNow();
  }
  std::lock_guard<std::mutex> l(liveMu);
  return {live.cpu, live.gpu, live.mem, live.valid};
}

// Takes bytes a second and shows bits: 1000 gives 8 kb/s, 1250000 gives 10 Mb/s.
std::string speed(double b) {
  if (b >= 1000000) return ftoa1(b * 8 / 1000000) + " Mb/s";
  if (b < 1000) return "0 kb/s";
  return std::to_string(int64_t(b * 8 / 1000)) + " kb/s";
}

StatsClock::duration statsRound(Sampler& s, const Config& c) {
  if (!s.opened) s.q = os::pdhOpen(kCounters), s.opened = true;
  if (!needed(c, gStatsNow())) return 2s;
  StatsNow v;
  os::CpuTimes t = os::cpuTimes();
  uint64_t total = (t.kernel + t.user) - (s.prev.kernel + s.prev.user);
  uint64_t idle = t.idle - s.prev.idle;
  // Kernel time includes idle time, so busy is total less idle: 400 total with 300 idle gives 25.
  // prev moves only on measured rounds, so the first after a pause averages over the pause.
  v.cpu = total == 0 || total < idle ? 0 : int((total - idle) * 100 / total);
  v.mem = os::memStatus().load;
  if (os::pdhCollect(s.q)) {
    double gpu = os::pdhSum(s.q, 0);
    v.rx = os::pdhSum(s.q, 1);
    v.tx = os::pdhSum(s.q, 2);
    // The sum over all 3D engine instances can pass 100, hence the clamp; adding 0.5 rounds to
    // nearest.
    v.gpu = int(std::clamp(gpu, 0.0, 100.0) + 0.5);
  }
  os::PowerStatus p = os::powerStatus();
  // -1 means no usable charge figure.
  v.battery = (p.batteryFlag & 0x80) || p.lifePercent > 100 ? -1 : p.lifePercent;
  v.mains = p.acLine == 1;
  v.valid = true;
  {
    std::lock_guard<std::mutex> l(liveMu);
    live = v;
  }
  s.prev = t;
  return 1s;
}

void sysStats() {
  Sampler s;
  for (;;) std::this_thread::sleep_for(statsRound(s, *snapshot().cfg));
}

void resetStats() {
  {
    std::lock_guard<std::mutex> l(liveMu);
    live = {};
  }
  std::lock_guard<std::mutex> l(wantMu);
  wantAt = {};
}

}  // namespace om

namespace om {
PerfLive perfLive() {
  os::MemStatus m = os::memStatus();
  // Counts as asking, so calling this keeps the sampling awake; the memory load is read fresh
  // instead.
  SysNow s = sysAsk();
  return {s.cpu, s.gpu, s.valid, m.load, double(m.total) / double(uint64_t(1) << 30)};
}
}  // namespace om
