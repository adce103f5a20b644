/*
 * Tests the two switches for BepInEx on real folders: one turns the loader on or off by editing a
 * line of its ini file, the other turns a single mod on or off by renaming its DLLs. State is not
 * stored elsewhere; each query reads it back from the folder, so the order of the steps in a test
 * matters.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "mods/bepinex.h"
#include "mods/fixture.h"
#include "os/files.h"

using namespace om;
using modfix::get;
using modfix::put;

TEST(BepInEx, LoaderSwitch) {
  std::string g = modfix::tempDir("bep");
  EXPECT_FALSE(bepState(g).installed);
  EXPECT_FALSE(bepState("").installed);
  std::filesystem::create_directories(g + "/BepInEx");
  // Installed without doorstop_config.ini: on, and the switch cannot work.
  BepState st = bepState(g);
  EXPECT_TRUE(st.installed && st.on);
  // The switch needs a line in the ini file to edit, and the folder alone does not provide one.
  EXPECT_EQ(bepToggle(g, false), "BepInEx isn't installed in this game yet.");

  // The commented line also contains "enabled = false", so a plain text search would hit the wrong
  // place. FALSE in capitals still counts as off.
  put(g + "/doorstop_config.ini", "[General]\r\n# enabled = false stays a comment\r\nEnabled=FALSE\r\ntarget = x\r\n");
  EXPECT_FALSE(bepState(g).on);
  EXPECT_EQ(bepToggle(g, true), "");
  EXPECT_EQ(get(g + "/doorstop_config.ini"), "[General]\r\n# enabled = false stays a comment\r\nEnabled=true\r\ntarget = x\r\n");
  EXPECT_TRUE(bepState(g).on);
  put(g + "/doorstop_config.ini", "  enabled =  true # on\n");
  EXPECT_EQ(bepToggle(g, false), "");
  // Only the word itself is replaced; the spacing and the trailing comment stay.
  EXPECT_EQ(get(g + "/doorstop_config.ini"), "  enabled =  false # on\n");
  EXPECT_FALSE(bepState(g).on);
}

TEST(BepInEx, ModSwitch) {
  std::string g = modfix::tempDir("bep");
  std::string p = g + "/BepInEx/plugins/";
  // One DLL starts switched off, with its ending in capitals. The mod still counts as on, because
  // other DLLs in it are active.
  put(p + "Cool/A.DLL.OFF", "a");
  put(p + "Cool/b.dll", "b");
  put(p + "Cool/sub/deep/c.dll", "c");
  put(p + "Empty/readme.txt", "r");
  put(g + "/BepInEx/patchers/Cool/p.dll", "p");
  put(g + "/BepInEx/patchers/Patch/p.dll", "p");

  BepState st = bepState(g);
  EXPECT_EQ(st.mods, (std::vector<std::string>{"Cool", "Empty", "Patch"}));
  EXPECT_FALSE(modOff(g, "Cool"));
  EXPECT_FALSE(modOff(g, "Empty"));  // nothing switched off
  EXPECT_FALSE(modOff(g, "Patch"));  // patchers are never reported off

  EXPECT_EQ(modSet(g, "Cool", false), "");
  // DLLs in subfolders are renamed too, and the one already off is left as it was rather than
  // given a second ending.
  EXPECT_TRUE(os::isFile(p + "Cool/b.dll.off") && os::isFile(p + "Cool/A.DLL.OFF") && os::isFile(p + "Cool/sub/deep/c.dll.off"));
  EXPECT_TRUE(modOff(g, "Cool"));
  EXPECT_EQ(modSet(g, "Cool", true), "");
  // Switching on removes the ending in either case and keeps the rest of the name, so A.DLL
  // returns in capitals.
  EXPECT_TRUE(os::isFile(p + "Cool/A.DLL") && os::isFile(p + "Cool/b.dll") && os::isFile(p + "Cool/sub/deep/c.dll"));

  for (const char* bad : {"", "..", ".", "a/b", "a\\b", "C:x"}) EXPECT_EQ(modSet(g, bad, false), "not found") << bad;
  // Patch appears in the list, but only mods in the plugins folder can be switched.
  EXPECT_EQ(modSet(g, "Patch", false), "That mod isn't there.");
  EXPECT_EQ(modSet(g, "Nope", false), "That mod isn't there.");

  // A clash never replaces a file: the rename fails and the other file stays.
  put(p + "Cool/b.dll.off", "older");
  // b.dll cannot take the name b.dll.off, so the call reports an error although A.DLL was renamed.
  EXPECT_EQ(modSet(g, "Cool", false), "Close the game first, then switch it.");
  EXPECT_EQ(get(p + "Cool/b.dll.off"), "older");
  EXPECT_EQ(get(p + "Cool/b.dll"), "b");
  EXPECT_TRUE(os::isFile(p + "Cool/A.DLL.off"));  // the rest of the walk went on
}
