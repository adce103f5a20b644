/*
 * Checks how a sound preset becomes Equalizer APO configuration: eqText makes the filter text,
 * eqLink places the block that includes it at the end of config.txt, and eqWrite puts both on
 * disk. eqInfo then compares the files with the stored settings. File tests run in a temporary
 * folder reached through environment variables, with failures injected by fakeos, so an EqRig has
 * to exist before any call that touches files.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "audio/eqlink.h"
#include "core/services.h"
#include "core/startup.h"
#include "core/store.h"
#include "fakeos.h"
#include "tempfiles.h"

using namespace om;

namespace {

// Device and Channel are set back to all because a user's earlier Device line would otherwise
// limit the include to that device.
const std::string kBlock = "# TALMERIC Ombrel (keep last)\nDevice: all\nChannel: all\nInclude: talmeric-ombrel.txt\n";
const std::string kHead = "# Made by TALMERIC Ombrel. Changes here are replaced when you pick a preset in Ombrel.\n";

// A data folder with default settings and a Program Files folder, with
// Equalizer APO's configuration folder when `installed`.
struct EqRig {
  std::string pf, cfgDir;
  explicit EqRig(bool installed = true) {
    fakeos::reset();
    std::string root = testfs::tempDir("eq");
    ::setenv("APPDATA", (root + "/appdata").c_str(), 1);
    // Has to follow the change of APPDATA, so that the settings come from the new empty folder and
    // not from an earlier test.
    loadConfig();
    pf = root + "/pf";
    ::setenv("ProgramFiles", pf.c_str(), 1);
    cfgDir = pf + "/EqualizerAPO/config";
    if (installed) std::filesystem::create_directories(cfgDir);
  }
  ~EqRig() { fakeos::reset(); }
  std::string config() const { return testfs::get(cfgDir + "/config.txt"); }
  std::string include() const { return testfs::get(cfgDir + "/talmeric-ombrel.txt"); }
  void setSound(const std::string& preset) {
    // Changes only the stored setting and writes no Equalizer APO file, which lets a test make the
    // two disagree.
    update([&](Config& c) { c.sound.preset = preset; });
  }
};

}  // namespace

TEST(EqLink, TextOfPresets) {
  std::vector<double> bass = {6, 6, 4, 1, 0, 0, 0, 0, 0, 0};
  // The preamp is the highest band negated, here 6, so that boosted bands do not clip.
  EXPECT_EQ(eqText("custom", bass),
            "Preamp: -6.0 dB\nGraphicEQ: 31 6.0; 62 6.0; 125 4.0; 250 1.0; 500 0.0; 1000 0.0; 2000 0.0; 4000 0.0; "
            "8000 0.0; 16000 0.0\n");
  // With no band above zero the preamp is zero, printed as -0.0. Bands round to one decimal: -0.04
  // becomes 0.0 without a sign, -0.06 becomes -0.1.
  EXPECT_EQ(eqText("custom", {-2.5, -0.04, -0.06, -12, 0, 0, 0, 0, 0, 0}),
            "Preamp: -0.0 dB\nGraphicEQ: 31 -2.5; 62 0.0; 125 -0.1; 250 -12.0; 500 0.0; 1000 0.0; 2000 0.0; 4000 "
            "0.0; 8000 0.0; 16000 0.0\n");
  EXPECT_EQ(eqText("bass", bass), "Preamp: -6 dB\nFilter: ON LSC Fc 105 Hz Gain 6 dB Q 0.7\n");
  EXPECT_EQ(eqText("off", bass), "");
  EXPECT_EQ(eqText("loud", bass), "");
  EXPECT_EQ(eqPresets().size(), 6u);
}

TEST(EqLink, BlockIsMadeLast) {
  struct Case {
    std::string in, out;
    bool changed;
  } cases[] = {
      {"", kBlock, true},
      {"Preamp: -3 dB\n", "Preamp: -3 dB\n" + kBlock, true},
      // Already last, followed by blank lines: untouched.
      {"Preamp: -3 dB\n" + kBlock + "\n\n  \n", "Preamp: -3 dB\n" + kBlock + "\n\n  \n", false},
      // In the middle: its marker and include go, its Device/Channel lines stay there.
      {"A\n" + kBlock + "Filter: X\n",
       "A\nDevice: all\nChannel: all\nFilter: X\n" + kBlock, true},
      // Windows line ends: rewritten once with line feeds only.
      {"A\r\n# TALMERIC Ombrel (keep last)\r\nDevice: all\r\nChannel: all\r\nInclude: talmeric-ombrel.txt\r\n",
       "A\nDevice: all\nChannel: all\n" + kBlock, true},
      {"Include:   talmeric-ombrel.txt  \nB", "B\n" + kBlock, true},
  };
  for (auto& c : cases) {
    auto [text, changed] = eqLink(c.in);
    EXPECT_EQ(text, c.out) << c.in;
    EXPECT_EQ(changed, c.changed) << c.in;
    // A second pass over the result must change nothing, or each write would alter config.txt
    // again.
    EXPECT_FALSE(eqLink(text).second) << c.in;
  }
}

TEST(EqLink, WriteKeepsTheUsersLines) {
  EqRig r;
  testfs::put(r.cfgDir + "/config.txt", "Device: Speakers\r\nPreamp: -2 dB\r\n");
  EqWriteResult w = eqWrite("bass", {});
  EXPECT_EQ(w.message, "");
  EXPECT_FALSE(w.needsAdmin);
  EXPECT_EQ(r.include(), kHead + eqText("bass", {}));
  // The user's lines keep their text and order, but their line ends become plain line feeds.
  EXPECT_EQ(r.config(), "Device: Speakers\nPreamp: -2 dB\n" + kBlock);
  r.setSound("bass");
  EXPECT_EQ(eqInfo(), (Json{{"installed", true}, {"linked", true}, {"current", true}}));
  r.setSound("night");
  // The include still holds the bass text while the settings now say night.
  EXPECT_EQ(eqInfo()["current"], false);

  // "off": the include holds only the header, which counts as current.
  r.setSound("off");
  eqWrite("off", {});
  EXPECT_EQ(r.include(), kHead);
  EXPECT_EQ(eqInfo()["current"], true);
}

TEST(EqLink, FailuresLeaveTheUsersFiles) {
  {
    EqRig r(false);
    EqWriteResult w = eqWrite("bass", {});
    EXPECT_EQ(w.message,
              "Equalizer APO isn\u2019t installed. Get it free from its website, choose your headphones in its Device "
              "Selector, then try again.");
    EXPECT_FALSE(w.needsAdmin);
    EXPECT_EQ(eqDir(), "");
    // With default settings and no include file, current is true: there is nothing to bring up to
    // date.
    EXPECT_EQ(eqInfo(), (Json{{"installed", false}, {"linked", false}, {"current", true}}));
  }
  struct Case {
    const char* fail;
    const char* message;
  } cases[] = {
      {"writeFile", "Windows needs your OK to change the sound settings."},
      {"renamePath", "Windows needs your OK to change the sound settings."},
      {"readFile talmeric-ombrel.txt",
       "Windows didn\u2019t keep the new preset (something blocked the file). Try again, or run Ombrel as admin once."},
      // A config.txt that is there but cannot be read is the user's set-up, never replaced by the block alone.
      {"readFile config.txt", "Windows needs your OK to change the sound settings."},
  };
  // Each failure is switched on for one eqWrite and lifted before the folder is checked.
  for (auto& c : cases) {
    EqRig r;
    testfs::put(r.cfgDir + "/config.txt", "Device: Speakers\nPreamp: -2 dB\n");
    fakeos::failCall(c.fail);
    EqWriteResult w = eqWrite("bass", {});
    EXPECT_EQ(w.message, c.message) << c.fail;
    EXPECT_TRUE(w.needsAdmin) << c.fail;
    fakeos::failCall(c.fail, false);
    // This also fixes the order of work: the include is written and read back before config.txt
    // gets its block, so a failed read-back leaves config.txt as it was.
    EXPECT_EQ(r.config(), "Device: Speakers\nPreamp: -2 dB\n") << c.fail;
    // New text goes to a .tmp file that is renamed into place, so a failed rename must clean up as
    // well.
    for (auto& e : std::filesystem::directory_iterator(r.cfgDir))
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << c.fail;
  }
}

TEST(EqLink, FolderWithoutTheBlockIsNotLinked) {
  EqRig r;
  testfs::put(r.cfgDir + "/config.txt", "Preamp: -2 dB\n");
  EXPECT_EQ(eqDir(), r.cfgDir);
  EXPECT_EQ(eqInfo(), (Json{{"installed", true}, {"linked", false}, {"current", true}}));
}

TEST(EqLink, ElevatedRunWritesFromTheSettings) {
  EqRig r;
  eqWriteAdmin();
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    ASSERT_EQ(fakeos::state().opened.size(), 1u);
    // The elevated process gets only the --eq flag, not the preset, and so has to take the preset
    // from the saved settings.
    EXPECT_EQ(fakeos::state().opened[0], "runas:" + selfExe() + "\t--eq");
  }
  update([](Config& c) {
    c.sound.preset = "custom";
    c.sound.bands = {6, 6, 4, 1, 0, 0, 0, 0, 0, 0};
  });
  // Plays the part of the elevated process inside the test, after the settings are stored.
  EXPECT_EQ(runMain({"--eq"}), RunKind::OneShotEq);
  EXPECT_EQ(r.include(), kHead + eqText("custom", {6, 6, 4, 1, 0, 0, 0, 0, 0, 0}));
  // There was no config.txt before, so the new one holds the block alone.
  EXPECT_EQ(r.config(), kBlock);
}
