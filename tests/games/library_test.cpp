/*
 * Checks how the game library is built from the stores and folders of a fake PC, and how a game
 * from it is started. buildLibrary turns a Config into a list of games, while scanLibrary
 * publishes its list for libList and libGame to read, and launchGame acts on one entry of it.
 * LibBuilder's rule for doubles and guessExe's choice of a program are also tried on their own.
 * Paths contain a root that fakepc hands out at run time, so expected values are built from that
 * root or show it as "R".
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/store.h"
#include "fakeos.h"
#include "fakepc.h"
#include "games/library.h"
#include "games/scanners.h"

using namespace om;

namespace {

// One game as a line of its fields, with the fake PC's root shown as "R".
std::string line(const Game& g, const std::string& root) {
  // Only a root at the very start is replaced. Store links and empty paths pass through unchanged,
  // so every field can go through here.
  auto rel = [&](std::string p) {
    if (p.compare(0, root.size(), root) == 0) p = "R" + p.substr(root.size());
    return p;
  };
  // An unset run shows as "-", which is how the rows of Evil Game and Halo say that the game is
  // listed but has no way to start. Arguments and start folder appear only when set, so a row
  // without them also checks that they are empty.
  std::string run = !g.run.set() ? "-" : (g.run.link ? "link " : "exe ") + rel(g.run.file);
  if (!g.run.args.empty()) run += " [" + g.run.args + "]";
  if (!g.run.dir.empty()) run += " @" + rel(g.run.dir);
  return g.ID + " | " + g.Name + " | " + g.Src + " | " + g.Exe + " | " + rel(g.exePth) + " | " + rel(g.dir) + " | " +
         run + " | c=" + rel(g.cover) + " h=" + rel(g.hero) + " l=" + rel(g.logo) + " | " + std::to_string(g.Played) +
         (g.Cover ? " C" : "") + (g.Hero ? " H" : "");
}

Config pcConfig(const std::string& root) {
  Config c = defaultConfig();
  // The id comes from the path through gid, which ignores case, so the first two entries collide
  // and only "My Game" is expected. The third has an id of its own but lies in the folder of
  // gog:1207664643, so it is dropped for its folder.
  c.myGames = {{"My Game", root + "/Mine/mygame.exe"},
               {"My Game again", root + "/MINE/MYGAME.EXE"},            // the same id
               {"Witcher launcher", root + "/Games/Witcher3/launch.exe"}};  // a store game's folder
  // A remembered program replaces the Exe the scan found but not the path: Forza's row has
  // forza.exe beside a path ending in ForzaHorizon5.exe. An empty one is passed over, so steam:10
  // keeps hl.exe.
  c.gameExe = {{"xbox:Microsoft.ForzaHorizon5", "forza.exe"}, {"steam:10", ""}};
  return c;
}

}  // namespace

TEST(Library, ScansAWholeFakePc) {
  std::string root = fakepc::make();
  std::vector<Game> games = buildLibrary(pcConfig(root));
  std::vector<std::string> got;
  for (const Game& g : games) got.push_back(line(g, root));
  const std::string cache = "R/Steam/appcache/librarycache/";
  const std::string forza = "R/D/XboxGames/Forza/Content";
  // The rows also fix the order of the list, which is by name without regard to case: "landscape
  // Quest" stands between Halo and My Game.
  std::vector<std::string> want = {
      "steam:10 | Counter-Strike | steam | hl.exe | R/Steam/steamapps/common/Counter-Strike/hl.exe | "
      "R/Steam/steamapps/common/Counter-Strike | link steam://rungameid/10 | c=" + cache + "10_library_600x900.jpg h=" +
          cache + "10_library_hero.jpg l=" + cache + "10_logo.png | 1700000000 C H",
      "reg:" + gid("Diablo IVDiablo IV") + " | Diablo IV | battlenet | diablo iv.exe | R/Games/Diablo IV/Diablo IV.exe |  | "
      "exe R/Games/Diablo IV/Diablo IV.exe @R/Games/Diablo IV | c= h= l= | 0 C",
      "xbox:Contoso.Evil | Evil Game | xbox | evil.exe |  | R/D/XboxGames/Evil/Content | - | c= h= l= | 0 C",
      "epic:Fortnite | Fortnite | epic | fortnitelauncher.exe | R/Epic/Fortnite/FortniteGame/Binaries/Win64/FortniteLauncher.exe | "
      "R/Epic/Fortnite | link com.epicgames.launcher://apps/fn%3A4fe75bbc5a674f4f9b356b5c90567da5%3AFortnite?action=launch&silent=true"
      " | c= h= l= | 0 C",
      "xbox:Microsoft.ForzaHorizon5 | Forza Horizon 5 | xbox | forza.exe | " + forza + "/ForzaHorizon5.exe | " + forza +
          " | exe /fake/windows/explorer.exe [shell:AppsFolder\\Microsoft.ForzaHorizon5_8wekyb3d8bbwe!Game] | c= h=" + forza +
          "/Assets/Splash.png l=" + forza + "/Assets/Logo.scale-400.png | 0 C H",
      "steam:31 | Gosdk Racing | steam |  |  | R/Steam/steamapps/common/Gosdk Racing | link steam://rungameid/31 | c= h= l= | 0 C",
      "xbox:Microsoft.Halo | Halo | xbox |  |  | R/D/XboxGames/Halo/Content | - | c= h= l= | 0 C",
      "steam:90 | landscape Quest | steam |  |  |  | link steam://rungameid/90 | c= h= l= | 0 C",
      "my:" + gid(root + "/Mine/mygame.exe") + " | My Game | mine | mygame.exe | R/Mine/mygame.exe | R/Mine | "
      "exe R/Mine/mygame.exe @R/Mine | c= h= l= | 0 C",
      "steam:70 | Portal 2 | steam | portal2-win64-shipping.exe | R/SteamLib2/steamapps/common/Portal 2/bin/win64/portal2-Win64-Shipping.exe | "
      "R/SteamLib2/steamapps/common/Portal 2 | link steam://rungameid/70 | c=R/Steam/userdata/12345/config/grid/70p.png h=" +
          cache + "70_header.jpg l= | 1690000000 C H",
      "epic:Sugar Space | Sugar Space | epic | sugarspace.exe | R/Epic/SugarSpace/SugarSpace.exe | R/Epic/SugarSpace | "
      "link com.epicgames.launcher://apps/sugar%20ns%3Aid%2F1%3ASugar%20Space?action=launch&silent=true | c= h= l= | 0 C",
      "gog:1207664643 | The Witcher 3 | gog | witcher3.exe | R/Games/Witcher3/bin/witcher3.exe | R/Games/Witcher3 | "
      "exe R/Games/Witcher3/bin/witcher3.exe @R/Games/Witcher3 | c= h= l= | 0 C",
      "reg:" + gid("Riot Game valorant.liveVALORANT") + " | VALORANT | riot | valorant-win64-shipping.exe | "
      "R/Games/Riot Games/Riot Client/RiotClientServices.exe | R/Games/Riot Games/VALORANT | "
      "exe R/Games/Riot Games/Riot Client/RiotClientServices.exe [--launch-product=valorant --launch-patchline=live] | c= h= l= | 0 C",
      "steam:80 | Zeta Game | steam | zeta.exe | R/SteamLib2/steamapps/common/Zeta/zeta.exe | R/SteamLib2/steamapps/common/Zeta | "
      "link steam://rungameid/80 | c=" + cache + "80/abc123/library_600x900.jpg h=" + cache + "80_header.jpg l= | 0 C H",
  };
  // A different count ends the test here, because the loop below indexes got by the size of want.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) EXPECT_EQ(got[i], want[i]) << "row " << i;
}

TEST(Library, ScanPublishesAndLaunches) {
  std::string root = fakepc::make();
  fakepc::freshSettings();
  // One entry of our own gives the same 14 games as the three of pcConfig, since two of those are
  // dropped as doubles.
  update([&](Config& c) { c.myGames = {{"My Game", root + "/Mine/mygame.exe"}}; });
  scanLibrary();
  auto [list, scanning] = libList();
  EXPECT_FALSE(scanning);
  EXPECT_EQ(list->size(), 14u);
  GamePtr cs = libGame("steam:10");
  ASSERT_NE(cs, nullptr);
  EXPECT_TRUE(launchGame(*cs));
  GamePtr mine = libGame("my:" + gid(root + "/Mine/mygame.exe"));
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(launchGame(*mine));
  fakeos::failCall("shellOpen");
  EXPECT_FALSE(launchGame(*mine));  // Windows refused the program
  EXPECT_TRUE(launchGame(*cs));     // a store link counts as started
  fakeos::failCall("shellOpen", false);
  // Halo was listed without a run, so there is nothing to start and the answer is false.
  EXPECT_FALSE(launchGame(*libGame("xbox:Microsoft.Halo")));
  auto& s = fakeos::state();
  std::lock_guard<std::mutex> l(s.mu);
  // Five launches leave two records: the two made under the injected failure and Halo's add none.
  // A program's record also carries its start folder after the tab.
  ASSERT_EQ(s.opened.size(), 2u);
  EXPECT_EQ(s.opened[0], "steam://rungameid/10");
  EXPECT_EQ(s.opened[1], root + "/Mine/mygame.exe\t@" + root + "/Mine");
}

TEST(Library, GidAndPublisherId) {
  // gid gives the first 12 hex digits of the SHA-256 of the lower-cased text, and letters outside
  // ASCII are lower-cased too. Settings such as gameExe are keyed by game ids, some of them built
  // from gid, so a change in its result would cut stored entries off from their games.
  EXPECT_EQ(gid("abc"), "ba7816bf8f01");
  EXPECT_EQ(gid("ABC"), "ba7816bf8f01");
  EXPECT_EQ(gid("ÉCOLE"), gid("école"));
  EXPECT_EQ(gid(""), "e3b0c44298fc");
  // The same 13 characters follow the package name in Forza's launch argument, where Windows needs
  // them to find the app.
  EXPECT_EQ(publisherID("CN=Microsoft Corporation, O=Microsoft Corporation, L=Redmond, S=Washington, C=US"),
            "8wekyb3d8bbwe");
}

// add returns whether the game was taken. A refused game leaves the list as it was, which the
// exact size at the end confirms.
TEST(Library, AddRule) {
  LibBuilder b;
  auto game = [](std::string id, std::string dir) {
    Game g;
    g.ID = std::move(id);
    g.dir = std::move(dir);
    return g;
  };
  EXPECT_TRUE(b.add(game("steam:1", "/games/One")));
  EXPECT_FALSE(b.add(game("steam:1", "/games/Other")));   // the first of an id wins
  EXPECT_FALSE(b.add(game("gog:1", "/GAMES/one/")));      // same folder, other case, trailing separator
  EXPECT_FALSE(b.add(game("gog:2", "/games//x/../One")));  // same folder once cleaned
  EXPECT_TRUE(b.add(game("gog:3", "")));                   // no folder, no folder rule
  EXPECT_TRUE(b.add(game("gog:4", "")));
  // Three games are in already, so the loop adds reg:0 to reg:1497 and stops at 1501, the size at
  // which full() is true and add refuses even a new id.
  for (int i = 0; b.list().size() < 1501; i++) EXPECT_TRUE(b.add(game("reg:" + std::to_string(i), "")));
  EXPECT_TRUE(b.full());
  EXPECT_FALSE(b.add(game("reg:last", "")));
  EXPECT_EQ(b.list().size(), 1501u);
}

// The sizes are chosen so that the biggest file is the wrong answer. In /a the crash reporter has
// 50000 bytes and game.exe 10000, yet the shipping build with 8000 wins; in /b a launcher twice
// the size of the game loses to it.
TEST(Library, GuessExe) {
  std::string d = fakepc::tempDir("guess");
  fakepc::put(d + "/a/game.exe", std::string(10000, 'x'));
  fakepc::put(d + "/a/Game-Win64-Shipping.exe", std::string(8000, 'x'));
  fakepc::put(d + "/a/CrashReporter.exe", std::string(50000, 'x'));
  EXPECT_EQ(guessExe(d + "/a"), d + "/a/Game-Win64-Shipping.exe");

  fakepc::put(d + "/b/GameLauncher.exe", std::string(4000, 'x'));
  fakepc::put(d + "/b/game.exe", std::string(2000, 'x'));
  EXPECT_EQ(guessExe(d + "/b"), d + "/b/game.exe");

  fakepc::put(d + "/c/Engine/Binaries/top.exe", std::string(300, 'x'));  // "Engine" right in the folder is entered
  fakepc::put(d + "/c/sub/engine/deep.exe", std::string(900, 'x'));      // deeper it is not
  fakepc::put(d + "/c/.hidden/h.exe", std::string(900, 'x'));
  fakepc::put(d + "/c/_CommonRedist/r.exe", std::string(900, 'x'));
  fakepc::put(d + "/c/1/2/3/4/five.exe", std::string(200, 'x'));    // depth 4 is listed
  fakepc::put(d + "/c/1/2/3/4/5/six.exe", std::string(900, 'x'));   // depth 5 is not
  fakepc::put(d + "/c/readme.txt", std::string(9000, 'x'));
  EXPECT_EQ(guessExe(d + "/c"), d + "/c/Engine/Binaries/top.exe");
  // With the 300-byte winner gone, the 200-byte five.exe must follow. That shows depth 4 was
  // really reached, and that the 900-byte files were skipped for their place and not for their
  // size.
  std::filesystem::remove(d + "/c/Engine/Binaries/top.exe");
  EXPECT_EQ(guessExe(d + "/c"), d + "/c/1/2/3/4/five.exe");

  fakepc::put(d + "/e/empty.exe", "");
  EXPECT_EQ(guessExe(d + "/e"), d + "/e/empty.exe");  // an empty program still beats none
  EXPECT_EQ(guessExe(d + "/missing"), "");
  EXPECT_EQ(guessExe(""), "");
}

// huge.exe is 900 times the size of small.exe, so it would win if the link to its folder were
// entered. The second link points back at the folder that holds it, which a walk following links
// would enter again and again.
TEST(Library, GuessNeverFollowsLinks) {
  std::string d = fakepc::tempDir("links");
  std::string outside = fakepc::tempDir("outside");
  fakepc::put(outside + "/huge.exe", std::string(90000, 'x'));
  fakepc::put(d + "/game/small.exe", std::string(100, 'x'));
  std::filesystem::create_directory_symlink(outside, d + "/game/linked");
  std::filesystem::create_directory_symlink(d + "/game", d + "/game/loop");
  EXPECT_EQ(guessExe(d + "/game"), d + "/game/small.exe");
}

TEST(Library, GuessStopsCountingAt3000Entries) {
  std::string d = fakepc::tempDir("count");
  // The first folder's 3001 entries are handled whole; the next folder is not listed.
  for (int i = 0; i < 3001; i++) fakepc::put(d + "/a/f" + std::to_string(10000 + i) + ".txt", "");
  // This name sorts after all the text files, so it would be missed if the walk stopped in the
  // middle of a folder. big.exe in /b is far larger and would win if that folder were still
  // listed.
  fakepc::put(d + "/a/zz.exe", std::string(10, 'x'));
  fakepc::put(d + "/b/big.exe", std::string(9000, 'x'));
  EXPECT_EQ(guessExe(d), d + "/a/zz.exe");
}
