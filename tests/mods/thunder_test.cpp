/*
 * Runs the mod code on made-up packages, zips from zipmake and a fake service. The steps are first
 * tried alone: tsOrder on hand-built lists, tsExtract on temp folders. ListCacheAndInstall then
 * takes the whole path, with svc giving the list and the archives and modfix::Pc the Steam game
 * they land in. Its steps build on one another, so their order matters: failures before the cached
 * list, no game before a game, install before remove.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "mods/fixture.h"
#include "mods/thunder.h"
#include "mods/zip.h"
#include "os/files.h"
#include "server/svc.h"
#include "zipmake.h"

using namespace om;
using modfix::get;
using modfix::put;

namespace {

// The name is what follows the first dash: "owner-cool" gives "cool". Without a dash, npos + 1
// wraps to 0 and the whole string is the name.
TSMod pkg(std::string full, std::vector<std::string> deps = {}, std::string name = "") {
  TSMod m;
  m.full = full;
  m.name = name.empty() ? full.substr(full.find('-') + 1) : name;
  m.url = "https://cdn.example/" + full + ".zip";
  m.deps = std::move(deps);
  return m;
}

std::vector<std::string> keys(const std::vector<TSMod>& list, const std::string& key, std::string* err = nullptr) {
  auto [order, e] = tsOrder(list, key);
  if (err) *err = e;
  std::vector<std::string> out;
  for (auto* m : order) out.push_back(m->full);
  return out;
}

}  // namespace

TEST(OneClick, DependencyOrder) {
  // The versions asked for differ (1.2.3 and 2.0.0), yet both lead to the one owner-lib. That one
  // needs owner-cool again, which is already being walked, so owner-lib comes out first.
  std::vector<TSMod> list = {pkg("owner-cool", {"owner-lib-1.2.3", "owner-other-0.0.1", "pack-BepInExPack-5.4.2100"}),
                             pkg("owner-other", {"owner-lib-2.0.0"}), pkg("owner-lib", {"owner-cool-1.0.0"}),
                             pkg("pack-BepInExPack", {}, "BepInExPack"), pkg("owner-old", {"owner-lib-1.2"})};
  // The shared library once, the cycle ends, dependencies first.
  EXPECT_EQ(keys(list, "owner-cool"),
            (std::vector<std::string>{"owner-lib", "owner-other", "pack-BepInExPack", "owner-cool"}));
  std::string err;
  // Two numbers do not count as a version: owner-lib is in the list, yet owner-lib-1.2 finds
  // nothing. The order then comes back empty, not partial.
  EXPECT_TRUE(keys(list, "owner-old", &err).empty());
  EXPECT_EQ(err, "Couldn't find owner-lib-1.2 (a mod it needs).");
  keys(list, "nobody-here", &err);
  EXPECT_EQ(err, "Couldn't find nobody-here (a mod it needs).");

  // A chain of 13: the walk stops ten levels below the package.
  std::vector<TSMod> chain;
  // o-m12 needs o-m13, which is not in the list. The walk ends at o-m10, so that gap is never
  // reached and o-m0 to o-m10 make 11.
  for (int i = 0; i < 13; i++) chain.push_back(pkg("o-m" + std::to_string(i), {"o-m" + std::to_string(i + 1) + "-1.0.0"}));
  auto order = keys(chain, "o-m0");
  ASSERT_EQ(order.size(), 11u);
  EXPECT_EQ(order.front(), "o-m10");
}

TEST(OneClick, ExtractLayout) {
  std::string base = modfix::tempDir("ts");
  std::string g = base + "/1/2/3/4/5/game";  // "../../../../../evil.dll" would land inside base
  put(g + "/BepInEx/config/a.cfg", "mine");
  // Known top folders go to their place under BepInEx, with a folder per package for plugins and
  // patchers; other files go to the package's plugins folder. The backslash must count as a
  // separator and .BAT as a script despite its case.
  std::string zip = zipmake::make({{"plugins/A.dll", "A"},
                                   {"config/a.cfg", "theirs"},
                                   {"config/new.cfg", "new"},
                                   {"README.md", "read me"},
                                   {"patchers\\P.dll", "P"},
                                   {"BepInEx/core/x.dll", "x"},
                                   {"run.BAT", "bad"},
                                   {"tools/go.ps1", "bad"},
                                   {"../../../../../evil.dll", "bad"},
                                   {"C:/evil.dll", "bad"},
                                   {"plugins/../../../../evil2.dll", "bad"}});
  // Refused entries are skipped without an error: the result is empty although five of the eleven
  // are not allowed.
  ASSERT_EQ(tsExtract(g, zip, pkg("owner-name")), "");
  EXPECT_EQ(get(g + "/BepInEx/plugins/owner-name/A.dll"), "A");
  EXPECT_EQ(get(g + "/BepInEx/config/a.cfg"), "mine");
  EXPECT_EQ(get(g + "/BepInEx/config/new.cfg"), "new");
  EXPECT_EQ(get(g + "/BepInEx/plugins/owner-name/README.md"), "read me");
  EXPECT_EQ(get(g + "/BepInEx/patchers/owner-name/P.dll"), "P");
  EXPECT_EQ(get(g + "/BepInEx/core/x.dll"), "x");
  EXPECT_FALSE(os::isFile(g + "/BepInEx/plugins/owner-name/run.BAT"));
  EXPECT_FALSE(os::isFile(g + "/BepInEx/plugins/owner-name/tools/go.ps1"));
  size_t files = 0;
  // Searches all of base, since a path that climbs out could end at several levels. rfind at
  // position 0 means "starts with", so it finds evil.dll and evil2.dll.
  for (auto& e : std::filesystem::recursive_directory_iterator(base))
    files += e.path().filename().string().rfind("evil", 0) == 0;
  EXPECT_EQ(files, 0u);

  // The loader pack: its top folder is cut, its files land in the game folder.
  std::string h = modfix::tempDir("ts");
  std::string pack = zipmake::make({{"icon.png", "i"},
                                    {"BepInExPack/winhttp.dll", "w"},
                                    {"BepInExPack/doorstop_config.ini", "enabled = true\n"},
                                    {"BepInExPack/BepInEx/core/BepInEx.dll", "b"}});
  ASSERT_EQ(tsExtract(h, pack, pkg("bbepis-BepInExPack", {}, "BepInExPack")), "");
  EXPECT_EQ(get(h + "/winhttp.dll"), "w");
  EXPECT_EQ(get(h + "/BepInEx/core/BepInEx.dll"), "b");
  // icon.png lies beside the top folder, not in it, so it must not reach the game folder.
  EXPECT_FALSE(os::isFile(h + "/icon.png"));
}

TEST(OneClick, ExtractRefusesBrokenAndHuge) {
  std::string g = modfix::tempDir("ts");
  EXPECT_EQ(tsExtract(g, "PK\3\4 not really", pkg("o-n")), "That mod's file is broken.");
  // The total counts skipped entries too, and is checked before anything is written.
  zipmake::Item script{"big.bat", "x"};
  // 500 MiB declared for a script that would be skipped, plus 150 MiB for the data file, makes 650
  // MiB. The real contents are one byte each.
  script.fakeUsize = 500u << 20;
  zipmake::Item data{"plugins/data.bin", "y"};
  data.fakeUsize = 150u << 20;
  EXPECT_EQ(tsExtract(g, zipmake::make({data, script}, true), pkg("o-n")), "That mod is too big.");
  zipmake::Item one{"plugins/one.bin", "z"};
  one.fakeUsize = 401u << 20;
  EXPECT_EQ(tsExtract(g, zipmake::make({one}, true), pkg("o-n")), "That mod is too big.");
  // Holds for all three refusals above: not even the folder was made.
  EXPECT_FALSE(std::filesystem::exists(g + "/BepInEx"));
  // A damaged entry ends the install and leaves no damaged file.
  zipmake::Item bad{"plugins/B.dll", "bbbb"};
  // The data still inflates; only the checksum shows the damage. A.dll comes earlier in the
  // archive, so it is already written by then and stays.
  bad.crcXor = 7;
  EXPECT_EQ(tsExtract(g, zipmake::make({{"plugins/A.dll", "A"}, bad}), pkg("o-n")), "That mod's file is broken.");
  EXPECT_EQ(get(g + "/BepInEx/plugins/o-n/A.dll"), "A");
  EXPECT_FALSE(os::isFile(g + "/BepInEx/plugins/o-n/B.dll"));
}

TEST(OneClick, ListCacheAndInstall) {
  modfix::Pc pc;
  // A list remembered from an earlier test would answer before the failures below are ever seen.
  svc::reset();
  tsForget();
  const ModGame& row = *modGame("valheim");
  svc::set(R"({"mods_raw": "{not json"})");
  EXPECT_EQ(tsList("valheim").second, "Couldn't get the mod list.");
  // mods_raw goes back to null here, and mods_status to 200 below, so that one failure does not
  // hide the next case. The service's own sentence is passed on when it sends one.
  svc::set(R"({"mods_raw": null, "mods_status": 500, "mods_error": "Down for a bit."})");
  EXPECT_EQ(tsList("valheim").second, "Down for a bit.");
  svc::set(R"({"mods_status": 200, "mods": {"valheim": [
      {"full":"owner-cool","name":"cool","url":"https://cdn.example/owner-cool.zip","deps":["owner-lib-1.0.0","den-BepInExPack_Valheim-5.4.2202"],"dl":5,"size":9},
      {"full":"owner-lib","name":"lib","url":"https://cdn.example/owner-lib.zip","deps":[]},
      {"full":"den-BepInExPack_Valheim","name":"BepInExPack_Valheim","url":"https://cdn.example/pack.zip"}]}})");
  auto [items, err] = tsList("valheim");
  ASSERT_EQ(err, "");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].dl, 5);
  svc::set(R"({"mods": {}})");
  EXPECT_EQ(tsList("valheim").first.size(), 3u);  // from the cache: the failures above were not kept

  // Must run before addSteamGame: the list is known, but there is no folder to install into.
  EXPECT_EQ(tsInstall(row, "owner-cool").second, "Ombrel can't find this game installed (Steam).");
  std::string game = pc.addSteamGame("892970", "Valheim");
  // The names match the last part of the urls in the list above.
  svc::putFile("owner-cool.zip", zipmake::make({{"plugins/Cool.dll", "cool"}}));
  svc::putFile("owner-lib.zip", zipmake::make({{"Lib.dll", "lib"}}));
  svc::putFile("pack.zip", zipmake::make({{"BepInExPack_Valheim/BepInEx/core/BepInEx.dll", "core"},
                                          {"BepInExPack_Valheim/doorstop_config.ini", "enabled=true\n"}}));
  // Three counts the package itself, owner-lib and the loader pack.
  auto [n, ierr] = tsInstall(row, "owner-cool");
  EXPECT_EQ(ierr, "");
  EXPECT_EQ(n, 3);
  EXPECT_EQ(get(game + "/BepInEx/plugins/owner-cool/Cool.dll"), "cool");
  EXPECT_EQ(get(game + "/BepInEx/plugins/owner-lib/Lib.dll"), "lib");
  EXPECT_EQ(get(game + "/doorstop_config.ini"), "enabled=true\n");
  // The loader is there now: a second install skips it and does not count it.
  EXPECT_EQ(tsInstall(row, "owner-cool").first, 2);

  // This is the download's sentence, not tsExtract's "That mod's file is broken.", so the body is
  // turned away before extraction.
  svc::putFile("owner-lib.zip", "not a zip at all");
  EXPECT_EQ(tsInstall(row, "owner-lib").second, "Couldn't download that mod.");
  // A body over 90 MiB is refused, never opened cut (cut, it would read as a broken archive).
  svc::putFile("owner-lib.zip", zipmake::make({{"plugins/big.bin", std::string(91u << 20, 'a'), false}}));
  EXPECT_EQ(tsInstall(row, "owner-lib").second, "Couldn't download that mod.");

  // As a folder name under plugins, ".." would mean BepInEx itself, and removing it would take the
  // loader and every mod along.
  EXPECT_EQ(tsRemove(row, ".."), "not found");
  EXPECT_EQ(tsRemove(row, "owner-cool"), "");
  EXPECT_FALSE(std::filesystem::exists(game + "/BepInEx/plugins/owner-cool"));
  EXPECT_TRUE(std::filesystem::exists(game + "/BepInEx/plugins/owner-lib"));
}

TEST(OneClick, RemoveLeavesLinkTargets) {
  modfix::Pc pc;
  std::string game = pc.addSteamGame("892970", "Valheim");
  std::string outside = modfix::tempDir("outside");
  put(outside + "/keep.txt", "keep");
  std::filesystem::create_directories(game + "/BepInEx/plugins/owner-x");
  // Following this link while deleting would empty the outside folder. The call throws if the link
  // can't be made, so the test can't pass without one.
  std::filesystem::create_directory_symlink(outside, game + "/BepInEx/plugins/owner-x/link");
  EXPECT_EQ(tsRemove(*modGame("valheim"), "owner-x"), "");
  EXPECT_FALSE(std::filesystem::exists(game + "/BepInEx/plugins/owner-x"));
  EXPECT_EQ(get(outside + "/keep.txt"), "keep");
}
