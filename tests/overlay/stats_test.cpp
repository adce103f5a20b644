// The statistics sampler over the fake system readings and a clock the test moves.
#include <gtest/gtest.h>

#include "core/config.h"
#include "core/services.h"
#include "os/fake_sys_host.h"
#include "overlay/stats.h"

using namespace om;
using namespace std::chrono_literals;

namespace {

struct Stats : ::testing::Test {
  StatsClock::time_point t = StatsClock::time_point{} + 1000h;
  void SetUp() override {
    fakeos::resetSysFake();
    resetStats();
    gStatsNow = [this] { return t; };
  }
  void TearDown() override { gStatsNow = [] { return StatsClock::now(); }; }
  // Runs rounds for `span` of the fake clock; answers how many sampled.
  int run(Sampler& s, const Config& c, StatsClock::duration span) {
    int before = fakeos::sysFake().samples;
    for (auto end = t + span; t < end;) t += statsRound(s, c);
    return fakeos::sysFake().samples - before;
  }
};

}  // namespace

TEST_F(Stats, SamplesOnlyWhileNeeded) {
  Config idle = defaultConfig();
  idle.hud.info.on = false;
  Sampler s;
  EXPECT_EQ(run(s, idle, 20s), 0);
  EXPECT_FALSE(statsLive().valid);  // nothing sampled yet

  // One request keeps it sampling every second for 10 s, then it stops.
  EXPECT_FALSE(sysAsk().valid);
  EXPECT_EQ(run(s, idle, 10s), 10);
  EXPECT_TRUE(statsLive().valid);
  EXPECT_LE(run(s, idle, 20s), 1);
  int before = fakeos::sysFake().samples;
  run(s, idle, 20s);
  EXPECT_EQ(fakeos::sysFake().samples, before);

  // The HUD info panel showing a statistic keeps it on; the panel alone does not.
  Config hud = idle;
  hud.hud.info.on = true;
  hud.hud.cpu = hud.hud.gpu = hud.hud.ram = hud.hud.net = hud.hud.battery = false;
  EXPECT_EQ(run(s, hud, 10s), 0);
  for (bool HudCfg::*k : {&HudCfg::cpu, &HudCfg::gpu, &HudCfg::ram, &HudCfg::net, &HudCfg::battery}) {
    Config one = hud;
    one.hud.*k = true;
    EXPECT_EQ(run(s, one, 3s), 3);
  }
}

TEST_F(Stats, Values) {
  Config c = defaultConfig();
  c.hud.info.on = true, c.hud.cpu = true;
  Sampler s;
  auto& f = fakeos::sysFake();
  {
    std::lock_guard<std::mutex> l(f.mu);
    f.cpu = {1000, 3000, 1000, true};
    f.pdh = {180, 2000, 500};
    f.power = {1, 128, 255, true};  // a desktop: no system battery
  }
  statsRound(s, c);  // the first sample averages since start: 4000 busy+idle, 1000 idle
  StatsNow v = statsLive();
  EXPECT_TRUE(v.valid);
  EXPECT_EQ(v.cpu, 75);
  EXPECT_EQ(v.gpu, 100);  // several busy engines add up past 100
  EXPECT_EQ(v.mem, 40);
  EXPECT_EQ(v.rx, 2000);
  EXPECT_EQ(v.tx, 500);
  EXPECT_EQ(v.battery, -1);
  {
    std::lock_guard<std::mutex> l(f.mu);
    f.cpu = {1000, 3000, 1000, true};  // no time passed: nothing to divide
    f.power = {0, 1, 57, true};
  }
  statsRound(s, c);
  EXPECT_EQ(statsLive().cpu, 0);
  EXPECT_EQ(statsLive().battery, 57);
  EXPECT_FALSE(statsLive().mains);
  {
    std::lock_guard<std::mutex> l(f.mu);
    f.power = {1, 1, 101, true};  // unknown level
    f.pdhOpens = false;
  }
  statsRound(s, c);
  EXPECT_EQ(statsLive().battery, -1);

  // Without the counters, GPU and network stay 0.
  Sampler none;
  statsRound(none, c);
  EXPECT_EQ(statsLive().gpu, 0);
  EXPECT_EQ(statsLive().rx, 0);
}

TEST_F(Stats, SpeedAndLiveRoute) {
  struct Case {
    double b;
    const char* want;
  } cases[] = {{0, "0 kb/s"}, {999, "0 kb/s"}, {1000, "8 kb/s"}, {999999, "7999 kb/s"}, {1500000, "12.0 Mb/s"}};
  for (const Case& k : cases) EXPECT_EQ(speed(k.b), k.want) << k.b;

  PerfLive p = perfLive();
  EXPECT_FALSE(p.sysOK);
  EXPECT_EQ(p.mem, 40);
  EXPECT_DOUBLE_EQ(p.memGB, 16);
  EXPECT_EQ(sysWantAt(), t);  // asking keeps the sampler awake
}
