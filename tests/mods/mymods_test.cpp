#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "core/store.h"
#include "fakeos.h"
#include "mods/fixture.h"
#include "mods/mymods.h"
#include "mods/plugins.h"
#include "mods/zipmake.h"

using namespace om;
using modfix::get;
using modfix::put;
namespace fs = std::filesystem;

namespace {

// A fake PC whose temporary folder is its own, so leftovers can be counted.
struct Pc : modfix::Pc {
  std::string tmp = root + "/tmp";
  Pc() {
    fs::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);
  }
  ~Pc() { ::unsetenv("TMPDIR"); }
  std::string zip(const std::string& name, const std::vector<zipmake::Item>& items) {
    std::string p = root + "/dl/" + name;
    put(p, zipmake::make(items));
    return p;
  }
  size_t leftovers() const { return size_t(std::distance(fs::directory_iterator(tmp), fs::directory_iterator())); }
};

std::vector<std::string> tree(const std::string& dir) {
  std::vector<std::string> out;
  if (!fs::exists(dir)) return out;
  for (auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += x + " ";
  return s;
}

}  // namespace

// Where the content of an archive lands, per kind of game.
TEST(MyMods, ContentAndDestination) {
  Pc pc;
  std::string stardew = pc.addSteamGame("413150", "Stardew Valley");
  std::string valheim = pc.addSteamGame("892970", "Valheim");
  std::string skyrim = pc.addSteamGame("489830", "Skyrim Special Edition");
  fs::create_directories(skyrim + "/Data");
  struct Case {
    const char* game;
    std::string root;
    const char* archive;
    std::vector<zipmake::Item> items;
    const char* files;  // recorded, in walk order
    const char* landed; // under the root
  } cases[] = {
      {"stardew", stardew + "/Mods", "CoolMod-1.2.zip",
       {{"CoolMod/manifest.json", "{}"}, {"CoolMod/CoolMod.dll", "dll"}, {"README.txt", "r"}},
       "CoolMod-1.2\\CoolMod.dll CoolMod-1.2\\manifest.json ", "CoolMod-1.2/CoolMod.dll CoolMod-1.2/manifest.json "},
      {"valheim", valheim, "pack.zip", {{"BepInEx/plugins/x.dll", "x"}, {"readme.md", "r"}},
       "BepInEx\\plugins\\x.dll readme.md ", "BepInEx/plugins/x.dll readme.md "},
      {"valheim", valheim, "m.zip", {{"x.dll", "x"}}, "BepInEx\\plugins\\m\\x.dll ", "BepInEx/plugins/m/x.dll "},
      {"skyrim", skyrim + "/Data", "Mod.zip",
       {{"Mod/Mod.esp", "p"}, {"Mod/meshes/a.nif", "n"}, {"Mod/fomod/info.xml", "f"}, {"Mod/run.BAT", "b"}},
       "Mod.esp meshes\\a.nif ", "Mod.esp meshes/a.nif "},
      {"skyrim", skyrim + "/Data", "Wrapped.zip", {{"W/x/Data/Wrapped.esp", "p"}}, "Wrapped.esp ", "Wrapped.esp "},
  };
  for (auto& c : cases) {
    const ModGame& row = *modGame(c.game);
    auto before = tree(c.root);
    auto [mod, err] = addModFile(row, pc.zip(c.archive, c.items));
    ASSERT_EQ(err, "") << c.archive;
    EXPECT_EQ(joined(mod.files), c.files) << c.archive;
    std::vector<std::string> added;
    for (const auto& f : tree(c.root))
      if (std::find(before.begin(), before.end(), f) == before.end()) added.push_back(f);
    EXPECT_EQ(joined(added), c.landed) << c.archive;
    EXPECT_EQ(myModsLoad(row).front().name, fs::path(c.archive).stem().string());
  }
  EXPECT_EQ(get(stardew + "/Mods/CoolMod-1.2/CoolMod.dll"), "dll");
  // The plugin placed in Skyrim's "Data" is switched on in the load order.
  EXPECT_EQ(get(pc.local + "/Skyrim Special Edition/plugins.txt"), "*Mod.esp\r\n*Wrapped.esp\r\n");
  EXPECT_EQ(pc.leftovers(), 0u);

  // Adding the same archive again replaces its record and puts it first.
  addModFile(*modGame("stardew"), pc.zip("Other.zip", {{"o.dll", "o"}}));
  ASSERT_EQ(addModFile(*modGame("stardew"), pc.zip("CoolMod-1.2.zip", {{"CoolMod/a.dll", "a"}})).second, "");
  auto list = myModsLoad(*modGame("stardew"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "CoolMod-1.2");
  EXPECT_EQ(list[1].name, "Other");
}

// Bad archives and hostile names: one sentence, nothing copied, no
// temporary folder left.
TEST(MyMods, BadArchives) {
  Pc pc;
  std::string game = pc.addSteamGame("413150", "Stardew Valley");
  const ModGame& row = *modGame("stardew");
  zipmake::Item broken{"B/b.dll", "bbbbbbbb"};
  broken.crcXor = 1;
  struct Case {
    std::string path;
    const char* err;
  } cases[] = {
      {pc.zip("broken.zip", {{"B/a.dll", "a"}, broken}), "That zip is broken."},
      {pc.zip("junk.zip", {}), "That mod had no files Ombrel could use."},
      {pc.zip("scripts.zip", {{"a.cmd", "x"}, {"b.ps1", "x"}, {"c.vbs", "x"}}), "That mod had no files Ombrel could use."},
      {pc.root + "/dl/gone.zip", "That file is gone."},
  };
  put(pc.root + "/dl/notzip.zip", "this is not a zip");
  for (auto& c : cases) {
    auto [mod, err] = addModFile(row, c.path);
    EXPECT_EQ(err, c.err) << c.path;
  }
  EXPECT_EQ(addModFile(row, pc.root + "/dl/notzip.zip").second, "That zip is broken.");
  EXPECT_TRUE(tree(game + "/Mods").empty());
  EXPECT_TRUE(myModsLoad(row).empty());

  // Entries climbing out are not written anywhere outside.
  auto [mod, err] = addModFile(row, pc.zip("Climb.zip", {{"../evil.txt", "e"}, {"..\\evil2.txt", "e"},
                                                        {"ok/../../evil3.txt", "e"}, {"good.dll", "g"}}));
  ASSERT_EQ(err, "");
  EXPECT_EQ(joined(mod.files), "Climb\\good.dll ");
  EXPECT_EQ(joined(tree(game)), "Mods/Climb/good.dll ");
  EXPECT_EQ(pc.leftovers(), 0u);

  EXPECT_EQ(addModFile(*modGame("valheim"), cases[1].path).second, "Ombrel can't find Valheim installed.");
}

// Archives other than zip go to the system's tar.exe by full path, hidden;
// its failure gives the sentence, and the temporary folder always goes.
TEST(MyMods, TarForOtherKinds) {
  Pc pc;
  pc.addSteamGame("413150", "Stardew Valley");
  put(pc.root + "/dl/My Mod.7z", "7z");
  auto [mod, err] = addModFile(*modGame("stardew"), pc.root + "/dl/My Mod.7z");
  EXPECT_EQ(err, "That mod had no files Ombrel could use.");  // the fake tar unpacks nothing
  std::vector<fakeos::Started> st;
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    st = fakeos::state().started;
  }
  ASSERT_EQ(st.size(), 1u);
  EXPECT_EQ(st[0].path, "/fake/windows/system32/tar.exe");
  ASSERT_EQ(st[0].args.size(), 4u);
  EXPECT_EQ(st[0].args[0], "-xf");
  EXPECT_EQ(st[0].args[1], pc.root + "/dl/My Mod.7z");
  EXPECT_EQ(st[0].args[2], "-C");
  EXPECT_EQ(fs::path(st[0].args[3]).parent_path(), fs::path(pc.tmp));
  EXPECT_EQ(fs::path(st[0].args[3]).filename().string().rfind("ombrel-mod-", 0), 0u);
  fakeos::failCall("runWait");
  EXPECT_EQ(addModFile(*modGame("stardew"), pc.root + "/dl/My Mod.7z").second, kTarFailed);
  EXPECT_EQ(pc.leftovers(), 0u);
}

// A game file that a mod overwrites comes back, byte for byte, when the mod
// is switched off or removed; a file the user deleted is passed over.
TEST(MyMods, OffOnRemoveRestoreGameFiles) {
  Pc pc;
  std::string game = pc.addSteamGame("489830", "Skyrim Special Edition");
  const ModGame& row = *modGame("skyrim");
  std::string orig = std::string("original\0\r\nbytes", 17);
  put(game + "/Data/textures/sky.dds", orig);
  put(game + "/Data/Keep.esp", "game plugin");
  auto [mod, err] = addModFile(row, pc.zip("Sky.zip", {{"Data/textures/sky.dds", "modded"}, {"Data/Sky.esp", "p"},
                                                      {"Data/meshes/m.nif", "m"}}));
  ASSERT_EQ(err, "");
  EXPECT_EQ(get(game + "/Data/textures/sky.dds"), "modded");
  EXPECT_EQ(joined(mod.kept), "textures\\sky.dds ");

  fs::remove(game + "/Data/meshes/m.nif");  // the user deleted one
  ASSERT_EQ(myModSet(row, "Sky", false), "");
  EXPECT_EQ(get(game + "/Data/textures/sky.dds"), orig);
  EXPECT_FALSE(fs::exists(game + "/Data/Sky.esp"));
  EXPECT_EQ(get(pc.local + "/Skyrim Special Edition/plugins.txt"), "Keep.esp\r\nSky.esp\r\n");
  EXPECT_FALSE(myModsLoad(row)[0].on);

  ASSERT_EQ(myModSet(row, "Sky", true), "");
  EXPECT_EQ(get(game + "/Data/textures/sky.dds"), "modded");
  EXPECT_EQ(get(game + "/Data/Sky.esp"), "p");
  EXPECT_EQ(get(pc.local + "/Skyrim Special Edition/plugins.txt"), "Keep.esp\r\n*Sky.esp\r\n");

  myModRemove(row, "Sky");
  EXPECT_EQ(get(game + "/Data/textures/sky.dds"), orig);
  EXPECT_EQ(joined(tree(game + "/Data")), "Keep.esp textures/sky.dds ");
  EXPECT_TRUE(myModsLoad(row).empty());
  EXPECT_TRUE(tree(dataDir() + "/modfiles/off").empty());
  EXPECT_TRUE(tree(dataDir() + "/modfiles/kept").empty());
  EXPECT_EQ(get(pc.local + "/Skyrim Special Edition/plugins.txt"), "Keep.esp\r\n");

  // Switched off, then removed: the game's file stays as it is.
  addModFile(row, pc.zip("Sky.zip", {{"Data/textures/sky.dds", "modded"}}));
  myModSet(row, "Sky", false);
  myModRemove(row, "Sky");
  EXPECT_EQ(get(game + "/Data/textures/sky.dds"), orig);
}

// Parking folders are never shared and never empty; older records without
// one still switch.
TEST(MyMods, ParkingFolders) {
  Pc pc;
  std::string game = pc.addSteamGame("413150", "Stardew Valley");
  const ModGame& row = *modGame("stardew");
  ASSERT_EQ(addModFile(row, pc.zip("a_b.zip", {{"one.dll", "1"}})).second, "");
  ASSERT_EQ(addModFile(row, pc.zip("a:b.zip", {{"two.dll", "2"}})).second, "");
  ASSERT_EQ(addModFile(row, pc.zip("....zip", {{"three.dll", "3"}})).second, "");
  auto list = myModsLoad(row);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(myModsOff(row, list[0]), dataDir() + "/modfiles/off/stardew/mod");
  EXPECT_EQ(myModsOff(row, list[1]), dataDir() + "/modfiles/off/stardew/a_b (2)");
  EXPECT_EQ(myModsOff(row, list[2]), dataDir() + "/modfiles/off/stardew/a_b");
  ASSERT_EQ(myModSet(row, "a_b", false), "");
  ASSERT_EQ(myModSet(row, "a:b", false), "");
  myModRemove(row, "a_b");
  ASSERT_EQ(myModSet(row, "a:b", true), "");
  EXPECT_EQ(get(game + "/Mods/a_b/two.dll"), "2");

  // A record written before parking folders were named, with a field of the
  // wrong type: the rest of it still counts.
  put(myModsFile(row), R"([{"name":"Old Mod","files":["old.dll"],"on":true,"at":"yesterday"}])");
  put(game + "/Mods/old.dll", "old");
  ASSERT_EQ(myModSet(row, "Old Mod", false), "");
  EXPECT_EQ(get(dataDir() + "/modfiles/off/stardew/Old Mod/old.dll"), "old");
  ASSERT_EQ(myModSet(row, "Old Mod", true), "");
  EXPECT_EQ(get(game + "/Mods/old.dll"), "old");
}

// Two adds at once both keep their records; a save that fails is reported.
TEST(MyMods, ConcurrentAddsAndFailedSave) {
  Pc pc;
  std::string game = pc.addSteamGame("413150", "Stardew Valley");
  const ModGame& row = *modGame("stardew");
  std::vector<std::string> zips;
  for (int i = 0; i < 6; i++) zips.push_back(pc.zip("m" + std::to_string(i) + ".zip", {{"f" + std::to_string(i) + ".dll", "x"}}));
  std::vector<std::thread> ts;
  for (const auto& z : zips) ts.emplace_back([&row, z] { EXPECT_EQ(addModFile(row, z).second, ""); });
  for (auto& t : ts) t.join();
  EXPECT_EQ(myModsLoad(row).size(), 6u);

  fs::remove(myModsFile(row));
  fs::create_directories(myModsFile(row));  // the records file cannot be replaced
  EXPECT_EQ(addModFile(row, zips[0]).second, "Couldn't save the list of your mods.");
}
