// The HUD panels' items, sizes and keys, and the ping's rules, over the fake
// system and a fixed wall clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/config.h"
#include "core/services.h"
#include "os/fake_sys_host.h"
#include "overlay/hud.h"
#include "overlay/panel.h"
#include "overlay/stats.h"
#include "fakeos.h"

using namespace om;
using namespace std::chrono_literals;

namespace {

// 2006-01-02 15:04:05 UTC, a Monday.
const auto kNow = std::chrono::system_clock::time_point{} + 1136214245s;

// Fixes the time zone and the HUD's clock so that the expected texts hold on any machine, and
// clears the statistics and ping results that would otherwise carry over between tests.
struct Hud : ::testing::Test {
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    fakeos::resetSysFake();
    fakeos::reset();
    resetStats();
    resetPing();
    gHudNow = [] { return kNow; };
  }
  // The clock hook is global and outlives the test, so the real clock goes back in.
  void TearDown() override { gHudNow = [] { return std::chrono::system_clock::now(); }; }
  static Config only(std::initializer_list<bool HudCfg::*> on) {
    Config c = defaultConfig();
    HudCfg& h = c.hud;
    h.info.on = true;
    // Every entry is switched off by name before the wanted ones go on, so a test does not depend
    // on the defaults. A new entry must be added to this list.
    for (bool HudCfg::*k : {&HudCfg::clock, &HudCfg::timer, &HudCfg::ping, &HudCfg::date, &HudCfg::cpu,
                            &HudCfg::gpu, &HudCfg::ram, &HudCfg::net, &HudCfg::battery, &HudCfg::game})
      h.*k = false;
    for (bool HudCfg::*k : on) h.*k = true;
    return c;
  }
  static std::vector<std::string> texts(const HudPanel& p) {
    std::vector<std::string> r;
    // Separators and bars carry no text and are skipped. Labels and values then alternate, so the
    // value of entry k, counted from 0, sits at index 2k + 1.
    for (const OvItem& i : p.items)
      if (!i.Text.empty()) r.push_back(i.Text);
    return r;
  }
};

}  // namespace

TEST_F(Hud, InfoEntriesAndLayouts) {
  EXPECT_EQ(hudInfo(only({}), kNow).w, 0);  // every entry off: nothing

  Config c = only({&HudCfg::clock, &HudCfg::date, &HudCfg::timer});
  // The second argument is the start of the session: 3725 s before now reads 1:02:05.
  HudPanel row = hudInfo(c, kNow - 3725s);
  EXPECT_EQ(row.w, 296);
  EXPECT_EQ(row.h, 46);
  EXPECT_EQ(texts(row), (std::vector<std::string>{"TIME", "3:04 PM", "DATE", "Mon Jan 2", "SESSION", "1:02:05"}));
  int seps = 0;
  // Separators stand between entries only, so three entries give two.
  for (const OvItem& i : row.items) seps += i.Fill == 0x30FFFFFF && i.W == 1;
  EXPECT_EQ(seps, 2);

  c.hud.column = true, c.hud.h24 = true, c.hud.bar = true, c.hud.accent = "#00e5ff";
  HudPanel col = hudInfo(c, kNow - 59s);
  EXPECT_EQ(col.w, 190);
  EXPECT_EQ(col.h, 84);
  EXPECT_EQ(texts(col)[1], "15:04");
  EXPECT_EQ(texts(col)[5], "00:59");
  EXPECT_EQ(col.items[0].Col, 0x00E5FFu);  // the accent colours the labels
  EXPECT_EQ(col.items.back().Fill, 0xFF00E5FFu);  // and the bar, last
  EXPECT_EQ(col.items.back().W, 170);
  EXPECT_EQ(col.items.back().H, 2);

  // Doubling the scale doubles the row layout.
  Config big = only({&HudCfg::clock, &HudCfg::date, &HudCfg::timer});
  big.hud.scale = 2;
  HudPanel b = hudInfo(big, kNow);
  EXPECT_EQ(b.w, 592);
  EXPECT_EQ(b.h, 92);
}

TEST_F(Hud, StatisticsPingAndBattery) {
  Config c = only({&HudCfg::cpu, &HudCfg::ram, &HudCfg::battery, &HudCfg::ping, &HudCfg::net});
  // Not sampled yet: dots, and no battery entry.
  EXPECT_EQ(texts(hudInfo(c, kNow)), (std::vector<std::string>{"PING", "…", "CPU", "…", "RAM", "…", "↓ DOWN",
                                                                 "0 kb/s", "↑ UP", "0 kb/s"}));
  {
    auto& f = fakeos::sysFake();
    std::lock_guard<std::mutex> l(f.mu);
    f.power = {1, 1, 80, true};
    // The load comes out as 1 - 100 / (200 + 200) = 75%.
    f.cpu = {100, 200, 200, true};
  }
  Sampler s;
  statsRound(s, c);
  // An unreachable host: the connect fails at once and the entry says so.
  c.hud.pingHost = "nowhere.invalid";
  pingRound(c);
  std::vector<std::string> t = texts(hudInfo(c, kNow));
  EXPECT_EQ(t[1], "offline");
  EXPECT_EQ(t[3], "75%");
  EXPECT_EQ(t[5], "40%");
  EXPECT_EQ(t.back(), "80% ⚡");
  // Another host: the old result does not count for it.
  c.hud.pingHost = "example.com";
  EXPECT_EQ(texts(hudInfo(c, kNow))[1], "…");
  {
    auto& f = fakeos::sysFake();
    std::lock_guard<std::mutex> l(f.mu);
    // The key includes port 443, which is added when the host names none.
    f.reachable["example.com:443"] = true;
  }
  pingRound(c);
  EXPECT_EQ(texts(hudInfo(c, kNow))[1], "0 ms");
}

TEST_F(Hud, PingAddresses) {
  struct Case {
    const char* host;
    const char* dial;
  } cases[] = {{"1.1.1.1", "1.1.1.1:443"},         {"example.com", "example.com:443"},
               {"example.com:80", "example.com:80"}, {"2606:4700::1111", "[2606:4700::1111]:443"},
               {"[::1]:8080", "[::1]:8080"},          {"::1", "[::1]:443"}};
  for (const Case& k : cases) EXPECT_EQ(pingAddress(k.host), k.dial) << k.host;
  Config c = only({&HudCfg::ping});
  c.hud.info.on = false;  // the ping runs only for a shown info panel
  pingRound(c);
  EXPECT_TRUE(fakeos::sysFake().dialled.empty());
}

TEST_F(Hud, GameLabelDurationAndKey) {
  EXPECT_EQ(gameLabel("Sixteen Chars Ok"), "SIXTEEN CHARS OK");
  // Sixteen characters fit. A longer name keeps 15, and the ellipsis takes the last place.
  EXPECT_EQ(gameLabel("Seventeen Charsss"), "SEVENTEEN CHARS…");
  EXPECT_EQ(gameLabel("Élan Vital Éditions"), "ÉLAN VITAL ÉDIT…");  // characters, not bytes
  EXPECT_EQ(dur(59), "00:59");
  // Hours appear only from 3600 s on; below that, minutes and seconds are both padded to two
  // digits.
  EXPECT_EQ(dur(3600), "1:00:00");
  EXPECT_EQ(pad2(0), "00");
  // The key names each entry's label as well as its value.
  Config c = only({&HudCfg::clock});
  EXPECT_NE(hudInfo(c, kNow).key.find("TIME="), std::string::npos);
}

TEST_F(Hud, KeysNotesAndBackground) {
  Config c = defaultConfig();
  // These are the Windows virtual key codes of W and the right mouse button.
  fakeos::desk([](fakeos::Desktop& d) { d.keysDown = {0x57, 0x02}; });
  HudPanel k = hudKeys(c);
  EXPECT_EQ(k.w, 177);
  EXPECT_EQ(k.h, 177);
  // One digit for each of the 13 keys in item order: W is the second and the right button the
  // last.
  EXPECT_EQ(k.key, "0100000000001");
  EXPECT_EQ(k.items[8].W, 59);   // SHIFT
  EXPECT_EQ(k.items[9].W, 59);   // CTRL
  EXPECT_EQ(k.items[11].W, 81);  // LMB
  // A held key is filled with the accent colour, a released one with the dark fill.
  EXPECT_EQ(k.items[1].Fill, 0xF000E5FFu);
  EXPECT_EQ(k.items[0].Fill, 0xB0101A28u);

  c.hud.text = "  \n\t ";
  // Text of white space alone counts as empty and gives no panel.
  EXPECT_EQ(hudNotes(c).w, 0);
  c.hud.text = std::string(100, 'x');
  HudPanel n = hudNotes(c);
  EXPECT_EQ(n.w, 320);
  // The 100 characters have no space to break at and still wrap, into three lines: 34 + 19 x 3 =
  // 91.
  EXPECT_EQ(n.h, 91);
  std::string many;
  for (int i = 0; i < 40; i++) many += "line\n";
  c.hud.text = many;
  // Forty lines are cut to 16, which bounds the panel's height.
  EXPECT_EQ(hudNotes(c).h, 34 + 19 * 16);

  HudCfg h;
  h.bg = 0;
  // An opacity of 0 still leaves a faint alpha of 0x0A, and 1 stops at 0xF5, short of opaque.
  EXPECT_EQ(hudBg(h), 0x0A060C14u);
  h.bg = 1, h.bgCol = "#102030";
  EXPECT_EQ(hudBg(h), 0xF5102030u);
}
