/*
 * Exercises the settings store on real files in a temporary folder: defaults, moved data folders,
 * unusable files, upgrades from old versions, shared snapshots and saving. The typical path is to
 * plant settings.json, call loadConfig, change the document through update, and then compare the
 * live snapshot with the text on disk. APPDATA decides where the store looks, so the fixture sets
 * it before a load. The document, its version counter and the load notice live in the program
 * rather than in the folder, so tests load again before they rely on a value. The Migrate tests
 * call migrate directly and touch no files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/store.h"
#include "fakeos.h"
#include "os/files.h"

using namespace om;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are, which the exact comparisons below rely on. A missing
// file reads as empty text, so whether a file is there is checked with fs::exists.
std::string readText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Makes the parent folders first, because tests plant files before the store has created its data
// folder.
void writeText(const fs::path& p, const std::string& s) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << s;
}

const std::string kRed = "TMX1:eyJjb2xvciI6IiNmZjAwMDAifQ==";

// Each test gets its own APPDATA folder.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "ombrel-store-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer. The result is a new folder that no other run shares.
    root = mkdtemp(tmpl.data());
    setenv("APPDATA", root.c_str(), 1);
    // These two are just paths: nothing exists there until a test or the store writes it, which
    // lets a test begin from a true first start.
    data = root / "TALMERIC Ombrel";
    file = data / "settings.json";
    fakeos::reset();
    // Taking the notice clears it, so one left by an earlier test cannot show up in this one.
    takeLoadNotice();
  }
  void TearDown() override {
    fakeos::reset();
    fs::remove_all(root);
  }
  // Parses the file on disk instead of asking for the live snapshot, so a test can tell what was
  // saved from what is merely in memory. If parsing fails the test is marked failed with the
  // reason, but it goes on with whatever the document holds.
  Config loaded() {
    Config c;
    std::string why;
    EXPECT_TRUE(fromJson(readText(file), c, &why)) << why;
    return c;
  }
  fs::path root, data, file;
};

TEST_F(Store, FirstStartGivesTheDefaultsAndWritesThem) {
  loadConfig();
  Snapshot s = snapshot();
  EXPECT_EQ(s->v, 5);
  EXPECT_EQ(s->list.size(), 3u);
  EXPECT_EQ(s->site, kDefaultSite);
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(loaded().list.size(), 3u);
  // Masked to the nine permission bits, the file must be exactly 0600 and the folder 0700, so
  // other users of the machine cannot read the settings.
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms::owner_all);
  // A save goes through a temporary file that is renamed into place; one still here would mean the
  // last step did not happen.
  EXPECT_FALSE(fs::exists(data / "settings.json.tmp"));
  // A missing file is a normal first start, not a failed load, so there is nothing to tell the
  // user.
  EXPECT_EQ(takeLoadNotice(), "");
}

TEST_F(Store, LegacyFolderIsMovedOnlyWhenTheNewOneIsMissing) {
  writeText(root / "TALMERIC Overlay" / "settings.json", R"({"v":5,"show":true})");
  writeText(root / "TALMERIC Overlay" / "playtime.json", "{}");
  // The move is a side effect of asking for the path, so it happens before any setting is read.
  EXPECT_EQ(dataDir(), data.string());
  EXPECT_FALSE(fs::exists(root / "TALMERIC Overlay"));
  EXPECT_EQ(readText(data / "playtime.json"), "{}");
  loadConfig();
  // The default is false, so true proves that the settings were read from the moved file.
  EXPECT_TRUE(snapshot()->show);

  // Both folders: both stay as they are.
  writeText(root / "TALMERIC Overlay" / "old.txt", "old");
  dataDir();
  EXPECT_EQ(readText(root / "TALMERIC Overlay" / "old.txt"), "old");
  EXPECT_FALSE(fs::exists(data / "old.txt"));
  EXPECT_TRUE(fs::exists(data / "playtime.json"));
}

TEST_F(Store, DeletedDataFolderComesBack) {
  dataDir();
  fs::remove_all(data);
  // The folder has to be checked again on this call; a path remembered from the first call would
  // point at nothing.
  dataDir();
  EXPECT_TRUE(fs::is_directory(data));
}

TEST_F(Store, WithoutAppDataTheUserConfigFolderIsUsed) {
  unsetenv("APPDATA");
  setenv("XDG_CONFIG_HOME", root.c_str(), 1);
  EXPECT_EQ(dataDir(), (root / "TALMERIC Ombrel").string());
  EXPECT_TRUE(fs::is_directory(data));
  // Left set, the variable would outlive this test's folder, which TearDown deletes.
  unsetenv("XDG_CONFIG_HOME");
}

// A file that cannot be decoded is moved aside byte for byte, the defaults
// take over, the user is told once, and the next save does not touch it.
TEST_F(Store, UnusableFileIsKeptAside) {
  const char* cases[] = {
      "{\"show\": true, ",                        // cut short
      "{\"show\": \"yes\", \"offX\": 12}",        // valid JSON, one value of the wrong type
      "{\"list\": [{\"id\": 5}]}",                // a wrong type deep inside
      "",                                          // empty file
      "[1, 2]",                                    // not an object
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    // This also deletes the settings.json.bad of the previous case, so that name is free again and
    // the check below can expect it without a number.
    fs::remove_all(data);
    writeText(file, text);
    loadConfig();
    Snapshot s = snapshot();
    // One bad value rejects the whole file. The first text holds show true and the second offX 12,
    // both readable in themselves, and neither may reach the live document.
    EXPECT_FALSE(s->show);
    EXPECT_EQ(s->offX, 0);
    EXPECT_EQ(s->v, 5);
    EXPECT_EQ(readText(data / "settings.json.bad"), text);
    std::string notice = takeLoadNotice();
    EXPECT_NE(notice.find("settings.json.bad"), std::string::npos) << notice;
    EXPECT_EQ(takeLoadNotice(), "");  // said once

    // A save after a bad load writes a new settings.json with offX 7 and leaves the file kept
    // aside as it was.
    update([](Config& c) { c.offX = 7; });
    EXPECT_EQ(readText(data / "settings.json.bad"), text);
    EXPECT_EQ(loaded().offX, 7);
  }
}

// Each bad load keeps its file under a new name: one kept earlier (perhaps
// the only copy of the user's real settings) is never overwritten.
TEST_F(Store, EachUnusableFileIsKeptUnderANewName) {
  fs::remove_all(data);
  const std::string kept[] = {"settings.json.bad", "settings.json.bad.1", "settings.json.bad.2",
                              "settings.json.bad.3", "settings.json.bad.4", "settings.json.bad.5"};
  for (size_t i = 0; i < std::size(kept); i++) {
    // The closing brace is missing, so the load fails; the number tells the six files apart
    // afterwards.
    writeText(file, "{\"broken\": " + std::to_string(i));
    loadConfig();
    // The notice has to carry the name really used: the plain .bad for the first file, then .bad.1
    // up to .bad.5.
    EXPECT_EQ(takeLoadNotice(), "Your settings file could not be read, so it was kept as " + kept[i] +
                                    " and the defaults are in use.");
  }
  // Checked after all six loads, so a late load that overwrote an early file would be caught.
  for (size_t i = 0; i < std::size(kept); i++)
    EXPECT_EQ(readText(data / kept[i]), "{\"broken\": " + std::to_string(i)) << kept[i];
}

// The migration files program names under the same lower case the game
// library looks them up by, capitals beyond ASCII included.
TEST(Migrate, ProgramNamesTakeTheLibrarysLowerCase) {
  // In the second row the literals are split after the escape because C is a hex digit: unsplit,
  // the escape would read on into the letters that follow.
  const struct {
    const char* name;
    const char* key;
  } cases[] = {
      {"Game.EXE", "game.exe"},
      {"\xC3\x89" "CRAN.EXE", "\xC3\xA9" "cran.exe"},                      // É
      {"\xCE\xA3\xCE\xA0\xCE\x91.exe", "\xCF\x83\xCF\x80\xCE\xB1.exe"},  // ΣΠΑ
      {"\xD0\x98\xD0\x93\xD0\xA0\xD0\x90.exe", "\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0.exe"},  // ИГРА
  };
  for (const auto& t : cases) {
    Config c = defaultConfig();
    // Version 3 still has the separate tables, so migrate runs the step that folds them into
    // games.
    c.v = 3;
    c.games.clear();
    // The same name goes into both old tables, and both values must land in one entry under the
    // lower-case key, which the size check confirms.
    c.profiles = {{t.name, kRed}};
    c.keepExes = {t.name};
    migrate(c);
    ASSERT_EQ(c.games.count(t.key), 1u) << t.name;
    EXPECT_EQ(c.games.at(t.key).xhair, kRed) << t.name;
    EXPECT_TRUE(c.games.at(t.key).keep) << t.name;
    EXPECT_EQ(c.games.size(), 1u) << t.name;
  }
}

TEST_F(Store, VoiceChangerIsOffAfterLoad) {
  // Both flags are true in the file, but just one survives: on is cleared by a load, while route
  // is an ordinary setting and is kept.
  writeText(file, R"({"v":5,"voice":{"on":true,"route":true}})");
  loadConfig();
  EXPECT_FALSE(snapshot()->voice.on);
  EXPECT_TRUE(snapshot()->voice.route);
}

TEST_F(Store, StudioCrosshairLivesForOneRun) {
  loadConfig();
  update([](Config& c) { c.list.push_back({"__studio", "Studio", kRed}); });
  ASSERT_EQ(snapshot()->list.size(), 4u);
  EXPECT_EQ(snapshot()->list.back().id, "__studio");
  EXPECT_TRUE(configLoaded());
  // Loading again stands in for the next start. The list is back to three, so the extra entry is
  // lost between the save and the load.
  loadConfig();
  EXPECT_EQ(snapshot()->list.size(), 3u);
}

TEST_F(Store, SnapshotIsSharedUntilAChange) {
  loadConfig();
  Snapshot a = snapshot(), b = snapshot();
  EXPECT_EQ(a.ver, b.ver);
  EXPECT_EQ(a.cfg.get(), b.cfg.get());  // one copy for every reader of a version
  update([](Config& c) { c.show = true; });
  Snapshot d = snapshot();
  // The save counts as a version too, so a reader that compares numbers sees two steps for one
  // update.
  EXPECT_EQ(d.ver, a.ver + 2);  // one for the change, one for its save
  EXPECT_NE(d.cfg.get(), a.cfg.get());
  EXPECT_TRUE(d->show);
  EXPECT_FALSE(a->show);  // an older copy is never changed under its reader
}

TEST_F(Store, ChangeIsRepairedAndSaved) {
  loadConfig();
  update([](Config& c) {
    // NaN has no JSON form and would block the save, so the repair must replace it before writing.
    // The valid monitor value set beside it has to pass untouched.
    c.bright = NAN;
    c.monitor = 3;
  });
  EXPECT_EQ(snapshot()->bright, 1.5);
  Config f = loaded();
  EXPECT_EQ(f.bright, 1.5);
  EXPECT_EQ(f.monitor, 3);
}

TEST_F(Store, FailedSaveLeavesTheOldFile) {
  loadConfig();
  update([](Config& c) { c.offX = 1; });
  std::string before = readText(file);

  // The named call keeps failing until it is switched back with false, so the two updates around
  // each failure save normally.
  fakeos::failCall("writeFile");
  update([](Config& c) { c.offX = 2; });
  fakeos::failCall("writeFile", false);
  EXPECT_EQ(readText(file), before);
  EXPECT_EQ(snapshot()->offX, 2);  // the live document stays valid in memory

  // This fails one step later: the new text can be written, but it cannot take the old file's
  // place. The file still has to hold offX 1.
  fakeos::failCall("renamePath");
  update([](Config& c) { c.offX = 3; });
  fakeos::failCall("renamePath", false);
  EXPECT_EQ(readText(file), before);

  // A document that cannot be written as JSON is not written at all.
  update([](Config& c) { c.scopeProfiles["x"].zoom = NAN; });
  EXPECT_EQ(readText(file), before);
  // The repair does not reach a NaN inside scopeProfiles, so it blocks saving until the table is
  // emptied. This save then brings the file up to offX 3, the value set while renames were
  // failing.
  update([](Config& c) { c.scopeProfiles.clear(); });
  EXPECT_EQ(loaded().offX, 3);
}

TEST_F(Store, ParallelUpdatesLoseNothing) {
  loadConfig();
  uint64_t v0 = snapshot().ver;
  constexpr int kThreads = 8, kEach = 100;
  std::vector<std::thread> ts;
  for (int t = 0; t < kThreads; t++)
    ts.emplace_back([t] {
      // Appending reads the old text and writes a longer one, so two updates that overlapped would
      // lose a letter. Each thread has its own letter, which shows whose change went missing.
      for (int i = 0; i < kEach; i++) update([t](Config& c) { c.hud.text += char('a' + t); });
    });
  for (auto& t : ts) t.join();
  Snapshot s = snapshot();
  // Every update raises the version twice: 2 * 8 * 100 = 1600 above v0, with 800 letters in the
  // text.
  EXPECT_EQ(s.ver, v0 + 2 * kThreads * kEach);
  EXPECT_EQ(s->hud.text.size(), size_t(kThreads * kEach));
  Config f = loaded();  // the last save to finish holds the newest state
  EXPECT_EQ(f.hud.text, s->hud.text);
  // Counting by letter also catches a lost change that is hidden in the total by one applied
  // twice.
  for (int t = 0; t < kThreads; t++) EXPECT_EQ(std::count(f.hud.text.begin(), f.hud.text.end(), 'a' + t), kEach);
}

// Each step of the upgrade from a file of that version.
TEST_F(Store, MigratesEveryVersion) {
  // Each row names a fixture file and the checks on the document it becomes. A file passes through
  // the steps from its own version upwards, so the older the file, the more of its values are
  // reset.
  struct Case {
    const char* file;
    std::function<void(const Config&)> check;
  } cases[] = {
      {"v0.json",
       [](const Config& c) {
         EXPECT_TRUE(c.show);
         EXPECT_EQ(c.scope.zoom, 4);  // kept
         EXPECT_EQ(c.scope.size, 500);
         EXPECT_EQ(c.scope.ringW, 2);  // reset by the first step
         EXPECT_EQ(c.scope.ringA, 0.9);
         EXPECT_EQ(c.scope.feather, 2);
         EXPECT_EQ(c.scope.reticle, "none");
         EXPECT_EQ(c.scope.retColor, "#ff2e4d");
         EXPECT_EQ(c.scope.ease, 90);
         EXPECT_EQ(c.scope.sens, 1);
         EXPECT_EQ(c.scope.shadow, 0.45);
         EXPECT_EQ(c.keys.at("toggle").vk, 100);
         // The migration fills the table up to 15 keys; the toggle binding checked above is one of
         // them.
         EXPECT_EQ(c.keys.size(), 15u);
         EXPECT_EQ(c.hud.scale, 1);
         EXPECT_EQ(c.hud.pingHost, kDefaultPingHost);
         EXPECT_EQ(c.sound.preset, "off");
         EXPECT_EQ(c.sound.bands, std::vector<double>(10, 0.0));
         // Three old tables (profiles, scopeProfiles and keepExes) end in one table keyed by
         // lower-case program name. The spelling from the file lives on in name, so "CSGO.exe" is
         // found under "csgo.exe" but still shown as written.
         ASSERT_EQ(c.games.size(), 2u);
         const GameCfg& cs = c.games.at("csgo.exe");
         EXPECT_EQ(cs.xhair, kRed);
         EXPECT_TRUE(cs.keep);
         EXPECT_EQ(cs.name, "CSGO.exe");
         const GameCfg& hunt = c.games.at("hunt.exe");
         EXPECT_EQ(hunt.zoom, "own");
         ASSERT_TRUE(hunt.scope);
         EXPECT_EQ(hunt.scope->zoom, 6);
         EXPECT_EQ(hunt.scope->size, 400);
         // The step that sets the shadow reaches the scope stored inside a game as well as the
         // main one.
         EXPECT_EQ(hunt.scope->shadow, 0.45);
         EXPECT_EQ(hunt.name, "Hunt.EXE");
         // Once folded into games, the old tables must be empty, so the data exists in one place.
         EXPECT_TRUE(c.profiles.empty() && c.scopeProfiles.empty() && c.keepExes.empty());
         EXPECT_EQ(c.display.profiles.size(), 11u);
         EXPECT_EQ(c.display.hotkey, "night");
         EXPECT_EQ(c.replay.seconds, 30);
         ASSERT_EQ(c.deck.pages.size(), 1u);
         EXPECT_EQ(c.deck.pages[0].name, "Main");
         EXPECT_EQ(c.deck.popKey, 64);
       }},
      {"v1.json",
       [](const Config& c) {
         EXPECT_EQ(c.scope.ringW, 2);
         EXPECT_EQ(c.scope.shadow, 0.45);
         EXPECT_EQ(c.hud.scale, 1);
         EXPECT_EQ(c.sound.preset, "off");
         EXPECT_EQ(c.keys.at("toggle").vk, 100);
       }},
      {"v2.json",
       [](const Config& c) {
         EXPECT_EQ(c.scope.ringW, 6);  // the first step is not applied
         // A file of version 1 comes out with scale 1 and preset "off"; from version 2 on, the
         // file's own values stay.
         EXPECT_EQ(c.hud.scale, 1.5);
         EXPECT_EQ(c.sound.preset, "bass");
         EXPECT_EQ(c.scope.shadow, 0.45);  // the second is
         EXPECT_EQ(c.games.at("hunt.exe").scope->shadow, 0.45);
         EXPECT_EQ(c.hud.bg, 0.8);
       }},
      {"v3.json",
       [](const Config& c) {
         // Version 3 is past the step that sets 0.45, so the file's 0.2 survives.
         EXPECT_EQ(c.scope.shadow, 0.2);
         EXPECT_FALSE(c.scopeOn);
         // One entry under the lower-case name holds both the crosshair and keep.
         ASSERT_EQ(c.games.size(), 1u);
         const GameCfg& g = c.games.at("game.exe");
         EXPECT_EQ(g.xhair, kRed);
         EXPECT_TRUE(g.keep);
         EXPECT_EQ(g.name, "Game.EXE");
         EXPECT_EQ(c.hud.bg, 0.8);
         EXPECT_EQ(c.hud.scale, 1.5);
         EXPECT_EQ(c.display.profiles.size(), 11u);
         EXPECT_EQ(c.perf.plan, "high");  // perf is kept
         EXPECT_EQ(c.replay.seconds, 30);
         EXPECT_EQ(c.deck.pages[0].name, "Main");
       }},
      {"v4.json",
       [](const Config& c) {
         EXPECT_TRUE(c.scopeOn);
         // This comes from the file. The version 3 file ends with 30 instead, because its replay
         // section is still set by a later step.
         EXPECT_EQ(c.replay.seconds, 120);
         ASSERT_EQ(c.display.profiles.size(), 11u);
         EXPECT_EQ(c.display.profiles[0].name, "My night");  // the user's change stays
         EXPECT_EQ(c.display.profiles[0].contrast, 1.3);
         EXPECT_EQ(c.display.profiles[1].id, "comp");
         std::vector<std::string> rest;
         // The first two profiles keep their places and the other nine follow in a fixed order,
         // which makes the 11 checked above.
         for (size_t i = 2; i < c.display.profiles.size(); i++) rest.push_back(c.display.profiles[i].id);
         EXPECT_EQ(rest, (std::vector<std::string>{"vivid", "cinema", "warm", "esports", "daylight", "deep", "cool",
                                                   "soft", "pop"}));
         EXPECT_EQ(c.display.hotkey, "comp");
       }},
      {"v5.json",
       [](const Config& c) {
         EXPECT_EQ(c.keys.at("toggle").vk, 100);
         EXPECT_EQ(c.keys.size(), 15u);
         EXPECT_FALSE(c.voice.on);
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.file);
    fs::remove_all(data);
    writeText(file, readText(fs::path(OMBREL_FIXTURES) / "settings" / k.file));
    // Kept for the comparison after the load, which must upgrade the document in memory and leave
    // the file alone.
    std::string before = readText(file);
    loadConfig();
    Snapshot s = snapshot();
    EXPECT_EQ(s->v, 5);
    k.check(*s);
    EXPECT_EQ(readText(file), before);  // nothing is written at load
    EXPECT_FALSE(fs::exists(data / "settings.json.bad"));
    // A change that alters nothing still saves, and that is what puts the upgraded document on
    // disk.
    update([](Config&) {});
    EXPECT_EQ(loaded().v, 5);
  }
}

// Keys the user bound are kept whatever they hold; only missing ones are added,
// and an absent table stays absent until the repair.
TEST(Migrate, AddsOnlyMissingKeys) {
  Config c = defaultConfig();
  c.v = 1;
  // One bound key plus the fourteen missing ones gives 15. The user's entry must keep vk 1 instead
  // of taking the default for "panic".
  c.keys = {{"panic", {1, false, false, false, "x"}}};
  migrate(c);
  EXPECT_EQ(c.keys.size(), 15u);
  EXPECT_EQ(c.keys.at("panic").vk, 1);
  Config e = defaultConfig();
  e.v = 0;
  // An empty table counts as absent. migrate leaves it so, even from version 0, because filling it
  // belongs to the repair.
  e.keys.clear();
  migrate(e);
  EXPECT_TRUE(e.keys.empty());
  EXPECT_EQ(e.v, 5);
}

// The saved text: two spaces per level, fields in document order, table keys
// sorted, < > & escaped, whole numbers without ".0", no newline at the end.
TEST_F(Store, SavedBytesAreExact) {
  loadConfig();
  update([](Config& c) {
    // Given out of order on purpose: by byte value A (65) comes before a (97) and b (98), so
    // capitals sort first.
    c.gameExe = {{"b", "B.exe"}, {"A", "x"}, {"a", "y"}};
    c.hud.text = "<b>Tom & Jerry</b>";
    c.bright = 2;
    c.hud.scale = 1.25;
    c.replay = {true, false, 45, true};
    // With z before a, sorting would be visible. This section is raw JSON and is not treated like
    // the tables.
    c.deck.pages[0].buttons[0].look = Json::parse(R"({"z":1,"a":[true,0.5]})");
  });
  std::string t = readText(file);
  // Searching backwards from position 0 can match just at the start, so this is a test for a
  // prefix.
  EXPECT_EQ(t.rfind("{\n  \"v\": 5,\n  \"site\": \"https://api.talmeric.com\",\n  \"list\": [\n    {\n      \"id\": \"\",\n", 0),
            0u);
  EXPECT_EQ(t.back(), '}');
  EXPECT_NE(t.find("\n  \"gameExe\": {\n    \"A\": \"x\",\n    \"a\": \"y\",\n    \"b\": \"B.exe\"\n  },\n"),
            std::string::npos);
  EXPECT_NE(t.find("\"text\": \"\\u003cb\\u003eTom \\u0026 Jerry\\u003c/b\\u003e\""), std::string::npos);
  EXPECT_NE(t.find("\n  \"bright\": 2,\n"), std::string::npos);
  EXPECT_NE(t.find("\"scale\": 1.25,"), std::string::npos);
  EXPECT_NE(t.find("\n  \"replay\": {\n    \"on\": true,\n    \"upload\": false,\n    \"seconds\": 45,\n"
                   "    \"watch\": true\n  },\n"),
            std::string::npos);
  // A raw section keeps the page's key order.
  EXPECT_NE(t.find("\"look\": {\n"
                   "              \"z\": 1,\n"
                   "              \"a\": [\n"
                   "                true,\n"
                   "                0.5\n"
                   "              ]\n"
                   "            },"),
            std::string::npos);
  // A list that was never filled is written as null, which is distinct from an empty list.
  EXPECT_NE(t.find("\"myGames\": null,"), std::string::npos);
  EXPECT_EQ(t.find(".0,"), std::string::npos);
  EXPECT_EQ(t.find('\t'), std::string::npos);
  // Ties the file to configText: the saved bytes are its result for the live document, with
  // nothing added.
  EXPECT_EQ(t, *configText(*snapshot()));
}

}  // namespace
