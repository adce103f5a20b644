#include <gtest/gtest.h>

#include <filesystem>

#include "core/store.h"
#include "games/library.h"
#include "mods/fixture.h"
#include "mods/later.h"
#include "mods/plugins.h"
#include "routecall.h"

using namespace om;
using modfix::get;
using modfix::put;
namespace fs = std::filesystem;

namespace {

struct Sky {
  modfix::Pc pc;
  std::string game = pc.addSteamGame("489830", "Skyrim Special Edition");
  std::string txt = pc.local + "/Skyrim Special Edition/plugins.txt";
  const ModGame& row = *modGame("skyrim");
  Sky() {
    for (const char* f : {"Skyrim.esm", "Update.esm", "ccBGSSSE025-AdvDSGS.esm", "Patch.esp", "Zed.esp", "Alpha.esm",
                          "notes.txt"})
      put(game + "/Data/" + f, "x");
    fs::create_directories(game + "/Data/Folder.esp");
  }
};

std::string names(const std::vector<Plugin>& list) {
  std::string s;
  for (const auto& p : list) s += (p.on ? "*" : "") + p.name + " ";
  return s;
}

}  // namespace

// The game's own lines stay first, the rest follows the list; CR LF
// everywhere; the backup copy holds the file as it was before the last change.
TEST(Plugins, ListAndRewrite) {
  Sky s;
  const std::string original =
      "# This file is used by the game\n*Patch.esp\r\nSkyrim.esm\n*ccBGSSSE025-AdvDSGS.esm\n*Gone.esp\n\n  *patch.esp  \n";
  put(s.txt, original);
  EXPECT_EQ(pluginsTxt(s.row), s.txt);
  EXPECT_EQ(names(plugins(s.row)), "*Patch.esp Alpha.esm Zed.esp ");

  ASSERT_EQ(pluginSet(s.row, "zed.ESP", true), "");
  const std::string first =
      "# This file is used by the game\r\nSkyrim.esm\r\n*ccBGSSSE025-AdvDSGS.esm\r\n*Patch.esp\r\nAlpha.esm\r\n*Zed.esp\r\n";
  EXPECT_EQ(get(s.txt), first);
  EXPECT_EQ(get(s.txt + ".ombrel-backup"), original);

  ASSERT_EQ(pluginMove(s.row, "Zed.esp", -1), "");
  EXPECT_EQ(names(plugins(s.row)), "*Patch.esp *Zed.esp Alpha.esm ");
  EXPECT_EQ(get(s.txt + ".ombrel-backup"), first);

  ASSERT_EQ(pluginDrop(s.row, "patch.esp"), "");
  // Dropped from the file, a present plugin comes back at the end, off.
  EXPECT_EQ(names(plugins(s.row)), "*Zed.esp Alpha.esm Patch.esp ");
}

// Moves past either end, and of names not in the list, write nothing.
TEST(Plugins, MovesThatWriteNothing) {
  Sky s;
  put(s.txt, "*Patch.esp\nAlpha.esm\nZed.esp\n");
  struct Case {
    const char* name;
    int step;
  } cases[] = {{"Patch.esp", -1}, {"zed.esp", +1}, {"Nothing.esp", +1}};
  for (const auto& c : cases) {
    EXPECT_EQ(pluginMove(s.row, c.name, c.step), "") << c.name;
    EXPECT_EQ(get(s.txt), "*Patch.esp\nAlpha.esm\nZed.esp\n") << c.name;
    EXPECT_FALSE(fs::exists(s.txt + ".ombrel-backup")) << c.name;
  }
  // A plugin in "Data" but not yet in the file is appended as asked.
  put(s.txt, "*Patch.esp\n");
  ASSERT_EQ(pluginSet(s.row, "Alpha.esm", true), "");
  EXPECT_EQ(get(s.txt), "*Patch.esp\r\n*Alpha.esm\r\nZed.esp\r\n");
}

// Without the game, or its "Data" folder, or with a name holding a line
// break, nothing is written and plugins.txt keeps every byte.
TEST(Plugins, RefusedChangesKeepTheFile) {
  Sky s;
  const std::string original = "# mine\n*Patch.esp\nZed.esp\n";
  put(s.txt, original);
  EXPECT_EQ(pluginSet(s.row, "Evil.esp\r\n*Other.esp", true), "not found");
  EXPECT_EQ(pluginMove(s.row, "", 1), "not found");

  fs::rename(s.game + "/Data", s.game + "/Data-moved");
  EXPECT_TRUE(plugins(s.row).empty());
  EXPECT_EQ(pluginSet(s.row, "Zed.esp", true), kPluginsNoGame);
  EXPECT_EQ(pluginDrop(s.row, "Zed.esp"), kPluginsNoGame);
  fs::rename(s.game + "/Data-moved", s.game + "/Data");

  fs::remove(s.pc.steam + "/steamapps/appmanifest_489830.acf");
  rescanLibrary();
  EXPECT_TRUE(plugins(s.row).empty());
  EXPECT_EQ(scriptExt(s.row), "");
  EXPECT_EQ(pluginMove(s.row, "Zed.esp", 1), kPluginsNoGame);
  http::Reply r = test::callRoute(http::addModRoutes, "POST", "/api/mods/plugin", "",
                                  R"({"g":"skyrim","name":"Zed.esp","on":true})");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(r.body, "{\"error\":\"Game not found.\"}\n");
  EXPECT_EQ(get(s.txt), original);
  EXPECT_FALSE(fs::exists(s.txt + ".ombrel-backup"));
}

TEST(Plugins, ScriptExtenderAndRoutes) {
  Sky s;
  EXPECT_EQ(scriptExt(s.row), "");
  put(s.game + "/skse_loader.exe", "MZ");
  put(s.game + "/skse64_loader.exe", "MZ");
  EXPECT_EQ(fs::path(scriptExt(s.row)), fs::path(s.game + "/skse64_loader.exe"));
  EXPECT_EQ(scriptExt(*modGame("stardew")), "");
  auto post = [](const std::string& b) {
    return test::callRoute(http::addModRoutes, "POST", "/api/mods/plugin", "", b);
  };
  http::Reply r = post(R"({"g":"skyrim","name":"Zed.esp","key":"up"})");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"plugins":[{"name":"Alpha.esm","on":false},{"name":"Zed.esp","on":false},{"name":"Patch.esp","on":false}]})"
                    "\n");
  EXPECT_EQ(post(R"({"g":"skyrim","name":"A\u0000.esp","on":true})").status, 400);
}
