/*
 * Guards the built-in tables of moddable games and recommended mods, then checks how a table row
 * is tied to an installed game and to folders on the PC. The first test pins counts, order and
 * links, so an edit to the tables needs the same edit here. The other two work on lists made by
 * hand and on a fake PC. There a path template is expanded from environment variables, the
 * Documents folder and the library, and gives an empty path when its base is unknown.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "core/paths.h"
#include "mods/catalog.h"
#include "mods/fixture.h"
#include "os/files.h"

using namespace om;

TEST(ModCatalog, TablesAsListed) {
  const auto& rows = modGames();
  ASSERT_EQ(rows.size(), 56u);
  std::set<std::string> ids, loaders;
  int communities = 0;
  for (size_t i = 0; i < rows.size(); i++) {
    const auto& g = rows[i];
    // insert reports false for an id already in the set, so this line finds duplicates.
    EXPECT_TRUE(ids.insert(g.id).second) << g.id;
    loaders.insert(g.loader);
    // Adds 1 for each row whose ts is not empty.
    communities += !g.ts.empty();
    EXPECT_GE(g.links.size(), 1u) << g.id;
    EXPECT_LE(g.links.size(), 4u) << g.id;
    // The kinds follow the row order: 0 to 22, 23 to 44, 45 to 47, 48 to 51, and the last four
    // from 52. A row inserted in the middle shifts these borders.
    const char* kind = i < 23 ? "One-click mods" : i < 45 ? "Modding favorites" : i < 48 ? "Racing" : i < 52 ? "Strategy"
                                                                                                        : "Source & classics";
    EXPECT_EQ(g.kind, kind) << g.id;
    for (const auto& l : g.links)
      EXPECT_TRUE(l.url.rfind("https://", 0) == 0 || l.url.rfind("steam://", 0) == 0) << l.url;
  }
  EXPECT_EQ(communities, 22);
  EXPECT_EQ(loaders.size(), 38u);
  EXPECT_EQ(rows[0].id, "peak");
  EXPECT_EQ(rows[55].id, "doom");
  // Ids are keys, not names: "factorio2" stands for Satisfactory.
  EXPECT_EQ(modGame("factorio2")->name, "Satisfactory");
  EXPECT_EQ(modGame("mc")->steam, "");
  EXPECT_TRUE(modGame("gmod")->online && !modGame("gmod")->trainer);
  EXPECT_EQ(modGame("gta5")->note, "Story mode only. Never take mods or trainers into GTA Online.");

  const std::map<std::string, size_t> counts = {
      {"skyrim", 30}, {"skyrimle", 10}, {"fo4", 16},     {"stardew", 18}, {"terraria", 12}, {"rimworld", 16},
      {"factorio", 10}, {"gmod", 10},   {"bg3", 14},     {"cp2077", 16},  {"gta5", 12},     {"sims4", 8},
      {"subnautica", 10}, {"ksp", 10},  {"cs1", 10},     {"cs2", 6},      {"7dtd", 8},      {"beatsaber", 9},
      {"hk", 10},       {"factorio2", 8}, {"palworld", 10}, {"drg", 6},   {"arka", 6},      {"arke", 6},
      {"hoi4", 8},      {"stellaris", 8}, {"ck3", 8},     {"eu4", 8},      {"l4d2", 8},      {"tf2", 4},
      {"hl2", 6},       {"doom", 8},    {"mc", 15},      {"roblox", 2},   {"rust", 2},      {"fh6", 1},
      {"fh5", 1},       {"fh4", 1},     {"acc", 6},      {"beamng", 3},   {"schedule1", 2}};
  size_t total = 0, steamLinks = 0;
  // Equal sizes here, together with the lookup by id below, mean both tables hold the same ids. An
  // id missing from counts makes at() throw.
  ASSERT_EQ(modPicks().size(), counts.size());
  for (const auto& [id, list] : modPicks()) {
    EXPECT_EQ(list.size(), counts.at(id)) << id;
    total += list.size();
    // A list may have an id without a game row. Where the row exists its ts must be empty, so a
    // game has either ts or a list of picks, never both.
    if (modGame(id)) {
      EXPECT_TRUE(modGame(id)->ts.empty()) << id;
    }
    for (const auto& p : list) {
      EXPECT_FALSE(p.name.empty() || p.desc.empty()) << id;
      // Picks are stricter than the links above: a steam link must lead to a store page.
      EXPECT_TRUE(p.url.rfind("https://", 0) == 0 || p.url.rfind("steam://store/", 0) == 0) << p.url;
      steamLinks += p.url.rfind("steam://", 0) == 0;
    }
  }
  // The sum of all the counts listed above.
  EXPECT_EQ(total, 362u);
  EXPECT_EQ(steamLinks, 3u);  // the three store pages of the "hl2" rows
  EXPECT_EQ(modPicks().at("skyrim")[0].name, "SKSE64");
  EXPECT_EQ(modPicks().at("tf2")[3].desc, "Custom crosshairs (allowed)");
  EXPECT_EQ(modPicks().at("schedule1")[0].desc, "Needed to run mods");
}

TEST(ModCatalog, InstalledGameBySteamIdThenName) {
  // The game is filled in through a plain shared pointer first and handed out as a GamePtr when
  // complete.
  auto game = [](std::string id, std::string name, std::string dir) {
    auto g = std::make_shared<Game>();
    g->ID = std::move(id), g->Name = std::move(name), g->dir = std::move(dir);
    return GamePtr(g);
  };
  const ModGame& peak = *modGame("peak");
  // "  peak " must match PEAK, so spaces at the ends and letter case are ignored. It stands first
  // to show that list order does not decide.
  GameList list = {game("reg:1", "  peak ", "/a"), game("steam:3527290", "Other", "/b")};
  EXPECT_EQ(modInstalledIn(peak, list)->dir, "/b");  // the Steam id wins over an earlier name match
  list.pop_back();
  // With the Steam entry removed, the match by name takes over.
  EXPECT_EQ(modInstalledIn(peak, list)->dir, "/a");
  // This row has no Steam id. Joined to the prefix it would give just "steam:", which must not
  // match the game here.
  EXPECT_EQ(modInstalledIn(*modGame("mc"), {game("steam:", "x", "/c")}), nullptr);
}

TEST(ModCatalog, TemplatesExpand) {
  modfix::Pc pc;
  std::string home = pc.home;
  // An empty answer, rather than "/BepInEx/plugins", keeps callers away from a path under the
  // root.
  EXPECT_EQ(modPath(*modGame("peak"), "%GAME%/BepInEx/plugins"), "");  // not installed
  EXPECT_EQ(modPath(*modGame("peak"), ""), "");
  EXPECT_EQ(modPath(*modGame("peak"), "%LOCALLOW%/LandCrab/PEAK"), home + "/AppData/LocalLow/LandCrab/PEAK");
  // The result is normalised: the double slash collapses, the single dot goes, and "x/.." cancels
  // out.
  EXPECT_EQ(modPath(*modGame("mc"), "%APPDATA%/.minecraft//mods/./x/.."), pc.appdata + "/.minecraft/mods");
  EXPECT_EQ(modPath(*modGame("bg3"), "%LOCAL%/Larian"), pc.local + "/Larian");
  EXPECT_EQ(modPath(*modGame("peak"), "plain/path"), "plain/path");

  // Documents: the OneDrive folder only when the plain one is missing and it exists.
  EXPECT_EQ(modPath(*modGame("terraria"), "%DOCS%/My Games/Terraria"), home + "/Documents/My Games/Terraria");
  std::filesystem::create_directories(home + "/OneDrive/Documents");
  EXPECT_EQ(modPath(*modGame("terraria"), "%DOCS%/My Games/Terraria"), home + "/OneDrive/Documents/My Games/Terraria");
  // Once both folders exist, the plain one wins again.
  std::filesystem::create_directories(home + "/Documents");
  EXPECT_EQ(modPath(*modGame("terraria"), "%DOCS%/My Games/Terraria"), home + "/Documents/My Games/Terraria");

  std::string game = pc.addSteamGame("3527290", "PEAK");
  // The same template that was empty at the start now resolves, as the library holds the game.
  EXPECT_EQ(modPath(*modGame("peak"), "%GAME%/BepInEx/plugins"), game + "/BepInEx/plugins");
  EXPECT_EQ(modPath(*modGame("doom"), "%GAME%"), "");
  // Neither BepInEx nor plugins exists, so the search climbs two levels to the game folder.
  EXPECT_EQ(nearestDir(game + "/BepInEx/plugins"), game);
  EXPECT_EQ(nearestDir(""), "");

  // An unset home or application-data folder never turns into the working folder or the root.
  unsetenv("APPDATA");
  // The variable stays unset after this test; each new Pc sets it again.
  EXPECT_EQ(modPath(*modGame("mc"), "%APPDATA%/.minecraft/mods"), "");
}
