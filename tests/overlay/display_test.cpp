// Display colour over the fake platform: ramps, passes with fallbacks, the
// guard, the status, the colour matrix, vibrance and profile switching.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "core/config.h"
#include "core/services.h"
#include "fakeos.h"
#include "overlay/display.h"

namespace om {
namespace {

using fakeos::FakeDisplay;

// The tests shorten the two waits to provoke timeouts, so SetUp puts back 2 s for the magnifier
// and 3 s for the driver; without that, a short wait would leak into the next test.
struct DisplayTest : ::testing::Test {
  void SetUp() override {
    fakeos::reset();
    resetDisplayForTests();
    gMagWait = std::chrono::milliseconds(2000);
    gNvWait = std::chrono::milliseconds(3000);
  }
  void TearDown() override {
    // Hangs are lifted before the display state is reset, so that a call still held inside the
    // fake can return. This also covers a test that stops at a failed ASSERT.
    fakeos::disp([](FakeDisplay& d) { d.magHang = d.nvHang = false; });
    resetDisplayForTests();
  }
};

// Takes gamma first, while DispProf itself holds bright, contrast, gamma, shadows, temp, vibrance
// in that order. The defaults are neutral, so prof(1, 0, 1.2) changes the contrast alone.
DispProf prof(double gamma, double shadows = 0, double contrast = 1, double bright = 0, double temp = 0,
              int vibrance = 0) {
  return DispProf{"p", "P", bright, contrast, gamma, shadows, temp, vibrance};
}

const DispProf* builtIn(const std::string& id) {
  // The configuration is static because the returned pointer goes into its profile list and must
  // outlive the call. An unknown id gives null, and several tests dereference the result
  // unchecked, so they may name only existing built-in profiles.
  static const DisplayCfg d = defaultDisplay();
  for (const auto& p : d.profiles)
    if (p.id == id) return &p;
  return nullptr;
}

// The largest distance of a ramp from the identity.
int deviation(const os::GammaRamp& r) {
  int m = 0;
  // A ramp holds three channels of 256 entries, and the identity maps entry i to i x 257, so that
  // 255 becomes 65535. The modulo restarts the count for each channel.
  for (int i = 0; i < 768; i++) m = std::max(m, std::abs(int(r[size_t(i)]) - (i % 256) * 257));
  return m;
}

TEST_F(DisplayTest, RampsOfProfiles) {
  // No profile, no boost: the identity at any strength.
  for (double s : {1.0, 0.45, 0.0}) EXPECT_EQ(buildRamp(nullptr, 1, s), fakeos::identityRamp()) << s;
  DispProf g2 = prof(2);
  double full = buildRamp(&g2, 1, 1)[128] / 65535.0;
  EXPECT_NEAR(full, std::sqrt(128 / 255.0), 1e-4);
  EXPECT_NEAR(full, 0.71, 0.005);
  // The strength mixes linearly between the identity and the full ramp: at 0.5, entry 128 lies
  // halfway between 0.502 and 0.708, about 0.605.
  EXPECT_NEAR(buildRamp(&g2, 1, 0.5)[128] / 65535.0, (full + 128 / 255.0) / 2, 1e-4);
  // Boost 2.5 lifts c = 0.5 to 0.5 + 1.5 x 0.25.
  EXPECT_NEAR(buildRamp(nullptr, 2.5, 1)[128] / 65535.0, 0.875, 0.003);
  // A boost this close to 1 counts as none, so the result is exactly the identity.
  EXPECT_EQ(buildRamp(nullptr, 1.001, 1), fakeos::identityRamp());

  // Rows such as "warm" and "vivid" hold multiples of 257 (64 x 257 = 16448): these profiles leave
  // the ramp at the identity and work through other means.
  struct Row {
    const char* id;
    int at[5];  // entries 0, 64, 128, 192, 255 at strength 1
  } rows[] = {
      {"night", {0, 30390, 47057, 58367, 65535}},   {"comp", {0, 24118, 41387, 55033, 65535}},
      {"vivid", {0, 16448, 32896, 49344, 65535}},   {"cinema", {0, 14585, 30982, 48141, 65535}},
      {"warm", {0, 16448, 32896, 49344, 65535}},    {"esports", {0, 26777, 43964, 56621, 65535}},
      {"daylight", {0, 18221, 34619, 50392, 65535}}, {"deep", {0, 14106, 30470, 47812, 65535}},
      {"cool", {0, 22857, 40106, 54220, 65535}},    {"soft", {0, 16899, 33343, 49619, 65535}},
      {"pop", {0, 16899, 33343, 49619, 65535}},
  };
  // Adding or removing a built-in profile fails here until the table has a matching row.
  ASSERT_EQ(std::size(rows), defaultDisplay().profiles.size());
  const int idx[5] = {0, 64, 128, 192, 255};
  for (const auto& row : rows) {
    const DispProf* p = builtIn(row.id);
    ASSERT_TRUE(p) << row.id;
    os::GammaRamp r = buildRamp(p, 1, 1);
    for (int k = 0; k < 5; k++) {
      EXPECT_NEAR(r[size_t(idx[k])], row.at[k], 1) << row.id << " entry " << idx[k];
      // Ramps carry no tint: the second and third channels must equal the first exactly, while the
      // table values allow a rounding difference of 1.
      EXPECT_EQ(r[size_t(idx[k])], r[size_t(256 + idx[k])]) << row.id;
      EXPECT_EQ(r[size_t(idx[k])], r[size_t(512 + idx[k])]) << row.id;
    }
  }
}

TEST_F(DisplayTest, PassFallsBackPerDisplayAndOffRestoresInitialRamps) {
  DispProf g2 = prof(2);
  // The first display takes strength 0.45 at most, the second anything.
  fakeos::addScreen("\\\\.\\DISPLAY1", deviation(buildRamp(&g2, 1, 0.45)));
  fakeos::addScreen("\\\\.\\DISPLAY2");
  os::GammaRamp tinted = buildRamp(nullptr, 1.3, 1);
  fakeos::disp([&](FakeDisplay& d) { d.screens[1].ramp = tinted; });  // another program's ramp at start

  // The pass still returns true when a display took only a weaker ramp; the shortfall shows in the
  // state, where failed is set and partial holds the lower strength.
  EXPECT_TRUE(applyRamp(&g2, 1));
  {
    DispState& s = dispState();
    std::lock_guard<std::mutex> l(s.mu);
    EXPECT_TRUE(s.failed);
    EXPECT_DOUBLE_EQ(s.partial, 0.45);
    EXPECT_FALSE(s.ignored);
    EXPECT_EQ(s.screens, 2);
  }
  fakeos::disp([&](FakeDisplay& d) {
    // The fallback is per display: the first one's limit does not weaken the second one's ramp.
    EXPECT_EQ(d.screens[0].ramp, buildRamp(&g2, 1, 0.45));
    EXPECT_EQ(d.screens[1].ramp, buildRamp(&g2, 1, 1));
  });
  // A second pass keeps the initial ramps of the first.
  EXPECT_TRUE(applyRamp(&g2, 2));
  // No profile and a boost of 1 means off. Each display gets back the ramp it had before the first
  // pass, which is the tint for the second one and not the identity. Had the boosted pass saved
  // the ramps again, the tint would be lost here.
  EXPECT_TRUE(applyRamp(nullptr, 1));
  fakeos::disp([&](FakeDisplay& d) {
    EXPECT_EQ(d.screens[0].ramp, fakeos::identityRamp());
    EXPECT_EQ(d.screens[1].ramp, tinted);
  });
  DispState& s = dispState();
  std::lock_guard<std::mutex> l(s.mu);
  EXPECT_FALSE(s.failed);
  EXPECT_DOUBLE_EQ(s.partial, 1);
  EXPECT_FALSE(s.ignored);
}

TEST_F(DisplayTest, PassOutcomes) {
  DispProf g2 = prof(2);
  struct Row {
    const char* what;
    void (*setUp)(FakeDisplay&);
    bool result, failed, ignored;
    double partial;
    // Expected count of displays in the state; with none listed, the whole screen counts as one.
    int screens;
  } rows[] = {
      {"a display refuses every strength", [](FakeDisplay& d) { d.screens[1].refuse = true; }, false, true, false,
       0, 2},
      {"accepted but nothing changed", [](FakeDisplay& d) { d.screens[0].ignores = d.screens[1].ignores = true; },
       true, false, true, 1, 2},
      {"no display listed: the whole screen", [](FakeDisplay& d) { d.screens.clear(); }, true, false, false, 1, 1},
      {"a display without its own context", [](FakeDisplay& d) { d.screens[0].noOpen = true; }, true, false,
       false, 1, 2},
  };
  for (const auto& row : rows) {
    // Both resets are needed for each row: the first drops the fake's displays and their faults,
    // the second the initial ramps and flags remembered from the previous row.
    fakeos::reset();
    resetDisplayForTests();
    fakeos::addScreen("\\\\.\\DISPLAY1");
    fakeos::addScreen("\\\\.\\DISPLAY2");
    fakeos::disp(row.setUp);
    // One display that refuses everything makes the whole pass return false with partial 0, even
    // though the other took the full ramp. Displays that accept without changing anything return
    // true and are told apart only by the ignored flag.
    EXPECT_EQ(applyRamp(&g2, 1), row.result) << row.what;
    DispState& s = dispState();
    std::lock_guard<std::mutex> l(s.mu);
    EXPECT_EQ(s.failed, row.failed) << row.what;
    EXPECT_EQ(s.ignored, row.ignored) << row.what;
    EXPECT_DOUBLE_EQ(s.partial, row.partial) << row.what;
    EXPECT_EQ(s.screens, row.screens) << row.what;
  }
  // The display without a context of its own got its ramp on the whole screen.
  fakeos::reset();
  resetDisplayForTests();
  fakeos::addScreen("\\\\.\\DISPLAY1");
  fakeos::disp([](FakeDisplay& d) { d.screens[0].noOpen = true; });
  applyRamp(&g2, 1);
  fakeos::disp([&](FakeDisplay& d) { EXPECT_EQ(d.whole.ramp, buildRamp(&g2, 1, 1)); });
}

TEST_F(DisplayTest, GuardPutsBackWhatAnotherProgramChanged) {
  DispProf g2 = prof(2);
  fakeos::addScreen("\\\\.\\DISPLAY1");
  applyRamp(&g2, 1);
  // The fake's count of ramp writes shows whether the guard wrote at all, which comparing ramps
  // alone could not.
  int sets = 0;
  fakeos::disp([&](FakeDisplay& d) { sets = d.screens[0].sets; });
  guardPass();  // as wanted: left alone
  fakeos::disp([&](FakeDisplay& d) {
    EXPECT_EQ(d.screens[0].sets, sets);
    d.screens[0].ramp = fakeos::identityRamp();
  });
  guardPass();
  fakeos::disp([&](FakeDisplay& d) {
    EXPECT_EQ(d.screens[0].ramp, buildRamp(&g2, 1, 1));
    // Exactly one more write: the guard puts the wanted ramp back directly, without repeating
    // attempts.
    EXPECT_EQ(d.screens[0].sets, sets + 1);
  });
  // Switched off: nothing is wanted, nothing is put back.
  applyRamp(nullptr, 1);
  fakeos::disp([](FakeDisplay& d) { d.screens[0].ramp[100] = 7; });
  guardPass();
  fakeos::disp([](FakeDisplay& d) { EXPECT_EQ(d.screens[0].ramp[100], 7); });
}

TEST_F(DisplayTest, StatusNeedsARampProfileAndNeverWaitsOnAPass) {
  fakeos::addScreen("\\\\.\\DISPLAY1");
  fakeos::disp([](FakeDisplay& d) { d.screens[0].refuse = true; });
  DispProf warm = *builtIn("warm");  // matrix only: the ramps' failure is not its failure
  // The display refuses every ramp, yet "failed" stays false, because the ramp of "warm" is the
  // identity and so nothing visible was lost.
  setDisplay(&warm);
  Json st = displayStatus();
  EXPECT_FALSE(st["failed"].get<bool>());
  EXPECT_EQ(st["screens"], 1);
  EXPECT_FALSE(st["fullRange"].get<bool>());
  DispProf night = *builtIn("night");
  setDisplay(&night);
  // "night" does bend the ramp, so the same refusal now shows. It also stays the current profile,
  // since its matrix was accepted.
  st = displayStatus();
  EXPECT_TRUE(st["failed"].get<bool>());
  EXPECT_EQ(st["partial"], 0);
  EXPECT_EQ(displayOn(), "night");

  writeGammaRange();
  EXPECT_TRUE(displayStatus()["fullRange"].get<bool>());

  // A pass held up inside the magnifier does not hold up the status.
  gMagWait = std::chrono::milliseconds(300);
  fakeos::disp([](FakeDisplay& d) { d.magHang = true; });
  std::thread sw([] {
    DispProf deep = *builtIn("deep");
    setDisplay(&deep);
  });
  // Gives the other thread time to get into the hanging magnifier call. About 250 ms of its 300 ms
  // wait then remain, so a status that waited for the pass would exceed the 200 ms limit below.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto t0 = std::chrono::steady_clock::now();
  displayStatus();
  displayOn();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
  sw.join();
}

TEST_F(DisplayTest, ColourMatrix) {
  // The matrix is 5 x 5, stored row by row: row r is the input channel, column c the output, and
  // row 4 holds the constant offsets.
  auto at = [](const os::ColourMatrix& m, int r, int c) { return double(m[size_t(r * 5 + c)]); };
  DispProf plain = prof(1);
  EXPECT_TRUE(isUnit(magMatrix(&plain, 1, 1)));
  EXPECT_TRUE(isUnit(magMatrix(nullptr, 1, 1)));

  DispProf c12 = prof(1, 0, 1.2);
  os::ColourMatrix m = magMatrix(&c12, 1, 1);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(at(m, i, i), 1.2, 1e-6);
    // The offset is (1 - 1.2) / 2 = -0.1, which keeps mid grey in place: 0.5 x 1.2 - 0.1 = 0.5.
    EXPECT_NEAR(at(m, 4, i), -0.1, 1e-6);
    EXPECT_EQ(at(m, i, (i + 1) % 3), 0);
  }
  // The temperature only lowers gains: -1 cuts blue most, to 0.58, and 1 cuts red most, to 0.7,
  // while the opposite end stays at 1.
  struct Gains {
    double temp, k[3];
  } gains[] = {{-1, {1, 0.88, 0.58}}, {1, {0.7, 0.92, 1}}};
  for (const auto& g : gains) {
    DispProf t = prof(1, 0, 1, 0, g.temp);
    m = magMatrix(&t, 1, 1);
    for (int j = 0; j < 3; j++) EXPECT_NEAR(at(m, j, j), g.k[j], 1e-6) << "temp " << g.temp;
  }
  // A boost of 2 lifts black to 0.08 and keeps white at 0.92 + 0.08 = 1, so highlights do not
  // clip.
  m = magMatrix(nullptr, 1, 2);
  for (int j = 0; j < 3; j++) {
    EXPECT_NEAR(at(m, j, j), 0.92, 1e-6);
    EXPECT_NEAR(at(m, 4, j), 0.08, 1e-6);
  }
  EXPECT_EQ(at(m, 3, 3), 1);
  EXPECT_EQ(at(m, 4, 3), 0);
  // Saturation 1.4 (vibrance 75 without NVIDIA) spreads red into the others.
  DispProf v75 = prof(1, 0, 1, 0, 0, 75);
  EXPECT_DOUBLE_EQ(curSat(&v75), 1.4);
  m = magMatrix(&v75, 1.4, 1);
  // With saturation s, each red output weight is (1 - s) x 0.2126, and the diagonal adds s: -0.085
  // + 1.4 = 1.315.
  EXPECT_NEAR(at(m, 0, 0), -0.4 * 0.2126 + 1.4, 1e-6);
  EXPECT_NEAR(at(m, 0, 1), -0.4 * 0.2126, 1e-6);
  // A vibrance of 40 gives a saturation of 1: low values do not wash the picture out.
  DispProf v40 = prof(1, 0, 1, 0, 0, 40);
  EXPECT_DOUBLE_EQ(curSat(&v40), 1);
}

TEST_F(DisplayTest, MagnifierThatHangsOrRefusesIsARefusal) {
  DispProf c12 = prof(1, 0, 1.2);
  // The unit matrix with nothing applied is never sent.
  EXPECT_TRUE(setMag(nullptr, 1, 1));
  fakeos::disp([](FakeDisplay& d) { EXPECT_TRUE(d.mags.empty()); });
  EXPECT_TRUE(setMag(&c12, 1, 1));
  EXPECT_TRUE(setMag(nullptr, 1, 1));  // applied: the unit matrix goes out
  fakeos::disp([](FakeDisplay& d) { EXPECT_EQ(d.mags.size(), 2u); });

  gMagWait = std::chrono::milliseconds(100);
  fakeos::disp([](FakeDisplay& d) { d.magHang = true; });
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(setMag(&c12, 1, 1));
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  // The late answer (true) to the request that timed out is not taken for
  // the next one, which the magnifier refuses.
  fakeos::disp([](FakeDisplay& d) { d.magHang = false; });
  bool done = false;
  // Polls for up to about 5 s until the timed-out request arrives as the third matrix, after the
  // two sent above. Refusal may be switched on only then, or the late request would be refused
  // too.
  for (int i = 0; i < 2500 && !done; i++, std::this_thread::sleep_for(std::chrono::milliseconds(2)))
    fakeos::disp([&](FakeDisplay& d) { done = d.mags.size() >= 3; });
  ASSERT_TRUE(done);
  fakeos::disp([](FakeDisplay& d) { d.magRefuse = true; });
  gMagWait = std::chrono::milliseconds(2000);
  // A boost of 1.5 makes this matrix differ from the one that timed out. True here would mean that
  // the stale answer was taken.
  EXPECT_FALSE(setMag(&c12, 1, 1.5));
  fakeos::disp([](FakeDisplay& d) { d.magRefuse = false; });
  // After a refusal nothing counts as applied: the unit matrix is not sent.
  size_t sent = 0;
  fakeos::disp([&](FakeDisplay& d) { sent = d.mags.size(); });
  EXPECT_TRUE(setMag(nullptr, 1, 1));
  fakeos::disp([&](FakeDisplay& d) { EXPECT_EQ(d.mags.size(), sent); });
}

TEST_F(DisplayTest, VibranceThroughTheDriver) {
  fakeos::disp([](FakeDisplay& d) {
    d.nvPresent = true;
    d.nv = {{10, 0, 63}, {20, 0, 63}};
  });
  ASSERT_TRUE(nvInit());
  DispProf v75 = prof(1, 0, 1, 0, 0, 75);
  // With the driver available it handles the vibrance, so the matrix must not add saturation on
  // top; the same profile gives 1.4 without it.
  EXPECT_DOUBLE_EQ(curSat(&v75), 1);
  setVibrance(75);
  fakeos::disp([](FakeDisplay& d) {
    EXPECT_EQ(d.nv[0].current, 32);  // round(63 x 0.5)
    EXPECT_EQ(d.nv[1].current, 32);
  });
  // The levels 10 and 20 were read before the first change; restoring them needs that saved copy,
  // since both displays now stand at 32.
  setVibrance(40);  // the saved levels come back
  fakeos::disp([](FakeDisplay& d) {
    EXPECT_EQ(d.nv[0].current, 10);
    EXPECT_EQ(d.nv[1].current, 20);
  });
  size_t calls = 0;
  fakeos::disp([&](FakeDisplay& d) { calls = d.nvSets.size(); });
  setVibrance(40);  // nothing changed since: nothing set
  fakeos::disp([&](FakeDisplay& d) {
    EXPECT_EQ(d.nvSets.size(), calls);
    EXPECT_EQ(d.nvOpens, 1);
  });
}

TEST_F(DisplayTest, DriverThatRefusesOrHangsIsNotAvailable) {
  fakeos::disp([](FakeDisplay& d) {
    d.nvPresent = true;
    d.nvInitFails = true;
    d.nv = {{10, 0, 63}};
  });
  EXPECT_FALSE(nvInit());
  setVibrance(100);
  fakeos::disp([](FakeDisplay& d) { EXPECT_TRUE(d.nvSets.empty()); });

  // Drops the remembered refusal, so that the next nvInit loads the driver again.
  forgetNv();
  gNvWait = std::chrono::milliseconds(100);
  fakeos::disp([](FakeDisplay& d) {
    d.nvInitFails = false;
    d.nvHang = true;
  });
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(nvInit());
  // The second call meets the load that is still hanging and fails as well, without starting
  // another.
  EXPECT_FALSE(nvInit());
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  fakeos::disp([](FakeDisplay& d) {
    d.nvHang = false;
    // One opening belongs to the refused start above and one to the hanging load.
    EXPECT_EQ(d.nvOpens, 2);  // loaded once despite two callers
  });
}

TEST_F(DisplayTest, SwitchingProfiles) {
  fakeos::addScreen("\\\\.\\DISPLAY1");
  DispProf night = *builtIn("night");
  EXPECT_TRUE(setDisplay(nullptr));  // none while none: nothing done
  fakeos::disp([](FakeDisplay& d) { EXPECT_EQ(d.screens[0].sets, 0); });
  EXPECT_TRUE(setDisplay(&night));
  EXPECT_TRUE(setDisplay(&night));  // equal: applied once
  fakeos::disp([](FakeDisplay& d) { EXPECT_EQ(d.screens[0].sets, 1); });
  EXPECT_EQ(displayOn(), "night");

  // A matrix-only profile whose matrix is refused changed nothing.
  fakeos::disp([](FakeDisplay& d) { d.magRefuse = true; });
  DispProf warm = *builtIn("warm");
  // The ramp of "warm" is the identity, so a refused matrix leaves nothing of the profile on
  // screen and the switch reports false.
  EXPECT_FALSE(setDisplay(&warm));
  EXPECT_FALSE(displayStatus()["filter"].get<bool>());
  // A ramp profile still counts when only its ramps took.
  EXPECT_TRUE(setDisplay(&night));
  fakeos::disp([](FakeDisplay& d) { d.magRefuse = false; });

  // The boost re-applies the current profile's ramp and matrix.
  setBrightness(2);
  fakeos::disp([&](FakeDisplay& d) { EXPECT_EQ(d.screens[0].ramp, buildRamp(&night, 2, 1)); });

  // Back to normal: no profile, no boost, the initial ramp, the unit matrix.
  displayRestore();
  EXPECT_EQ(displayOn(), "");
  fakeos::disp([](FakeDisplay& d) {
    EXPECT_EQ(d.screens[0].ramp, fakeos::identityRamp());
    ASSERT_FALSE(d.mags.empty());
    EXPECT_TRUE(isUnit(d.mags.back()));
  });
}

TEST_F(DisplayTest, ConcurrentSwitchesLeaveTheNewestOnScreen) {
  fakeos::addScreen("\\\\.\\DISPLAY1");
  DispProf a = prof(1.5, 0.2), b = prof(2, 0.1);
  a.id = "a";
  b.id = "b";
  for (int round = 0; round < 20; round++) {
    std::thread t1([&] { setDisplay(&a); });
    std::thread t2([&] { setDisplay(&b); });
    t1.join();
    t2.join();
    // Either thread may finish last, so the test asks which profile is current and requires the
    // ramp on screen to be that one's. A ramp from the other profile would mean that the two
    // passes overlapped.
    std::string on = displayOn();
    const DispProf& want = on == "a" ? a : b;
    fakeos::disp([&](FakeDisplay& d) { EXPECT_EQ(d.screens[0].ramp, buildRamp(&want, 0, 1)) << round; });
    // Going back to none makes both switches of the next round real changes, since setting an
    // equal profile again does nothing.
    setDisplay(nullptr);
  }
}

}  // namespace
}  // namespace om
