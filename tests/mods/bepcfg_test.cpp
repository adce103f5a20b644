/*
 * Feeds one sample settings file through the parser and then through the code that lists and
 * changes settings on disk. The parser gathers the comment lines above a key into its type,
 * default, range, choices and description, and the setter checks a new value against them before
 * it writes. Refused changes come first and must leave the file byte for byte as it was. Accepted
 * ones may alter only the value on their own line.
 */
#include <gtest/gtest.h>

#include "mods/bepcfg.h"
#include "mods/fixture.h"

using namespace om;
using modfix::get;
using modfix::put;

namespace {

// The sample mixes normal entries with odd ones: a key before any section, a range with a decimal
// for a whole number, choices with stray commas, a value with a second equals sign and a key name
// used in two sections.
const char* kCfg =
    "## Settings file was created by plugin Cool v1.0\r\n"
    "orphan = 1\r\n"
    "\r\n"
    "[General]\r\n"
    "\r\n"
    "## Turns it on.\r\n"
    "##   Really.\r\n"
    "# Setting type: Boolean\r\n"
    "# Default value: true\r\n"
    "Enabled = True\r\n"
    "\r\n"
    "# Setting type: Int32\r\n"
    "# Default value: 3\r\n"
    "# Acceptable value range: From -1.5 to 10\r\n"
    "Count = 3\r\n"
    "\r\n"
    "# Setting type: Single\r\n"
    "# Acceptable value range: From 0 to 1\r\n"
    "Scale = 0.5\r\n"
    "\r\n"
    "# Setting type: Mode\r\n"
    "# Default value: Fast\r\n"
    "# Acceptable values: Fast, Slow ,, Off\r\n"
    "Mode = Fast\r\n"
    "\r\n"
    "# Setting type: Other\r\n"
    "Plain = a = b\r\n"
    "\r\n"
    "# Setting type: KeyboardShortcut\r\n"
    "Key = F1\r\n"
    "\r\n"
    "[Second]\r\n"
    "Count = 7\r\n";

}  // namespace

TEST(BepConfig, Parse) {
  auto secs = parseCfg(kCfg);
  ASSERT_EQ(secs.size(), 2u);
  // The orphan line belongs to no section and is left out, so six settings remain here.
  ASSERT_EQ(secs[0].items.size(), 6u);
  const CfgItem& en = secs[0].items[0];
  EXPECT_EQ(en.key, "Enabled");
  // The value keeps the file's spelling, as does the lower-case default below.
  EXPECT_EQ(en.val, "True");
  EXPECT_EQ(en.type, "bool");
  EXPECT_EQ(en.def, "true");
  // Both description lines are trimmed and joined with one space; the file's heading is not mixed
  // in.
  EXPECT_EQ(en.desc, "Turns it on. Really.");
  const CfgItem& count = secs[0].items[1];
  EXPECT_EQ(count.type, "int");
  EXPECT_EQ(*count.min, -1.5);
  EXPECT_EQ(*count.max, 10);
  EXPECT_EQ(secs[0].items[3].type, "enum");
  // "Fast, Slow ,, Off" is split at the commas, trimmed, and its empty piece dropped.
  EXPECT_EQ(secs[0].items[3].opts, (std::vector<std::string>{"Fast", "Slow", "Off"}));
  EXPECT_EQ(secs[0].items[4].type, "text");  // an enum without choices
  // Only the first equals sign separates key and value.
  EXPECT_EQ(secs[0].items[4].val, "a = b");
  EXPECT_EQ(secs[0].items[5].type, "key");
  EXPECT_EQ(secs[1].items[0].type, "text");  // no type line
  EXPECT_FALSE(secs[1].items[0].min);

  double lo, hi;
  // Letter case and the spaces around the numbers do not matter.
  EXPECT_TRUE(cfgRangeRe("# acceptable VALUE range:from 1to 2", lo, hi));
  EXPECT_FALSE(cfgRangeRe("# Acceptable value range: From a to 2", lo, hi));
  // The pattern accepts any run that looks like digits and dots, so 1.2.3 matches although it is
  // no number; the lower bound then reads as 0.
  EXPECT_TRUE(cfgRangeRe("# Acceptable value range: From 1.2.3 to 2", lo, hi));
  EXPECT_EQ(lo, 0);  // does not parse as a number
}

TEST(BepConfig, ListAndSet) {
  std::string g = modfix::tempDir("cfg");
  std::string c = g + "/BepInEx/config/";
  put(c + "com.owner.coolmod.cfg", kCfg);
  put(c + "My.Mod.cfg", "[A]\nx = 1\n");
  // The loader's own file, a file without settings and one of more than 3 MiB are not listed,
  // which leaves two of the five.
  put(c + "BepInEx.cfg", "[A]\nx = 1\n");
  put(c + "empty.cfg", "[A]\n# nothing\n");
  put(c + "big.cfg", "[A]\nx = " + std::string(3 << 20, '1') + "\n");
  auto files = bepConfigs(g);
  ASSERT_EQ(files.size(), 2u);
  // The name is the last dotted part before the ending: com.owner.coolmod.cfg gives coolmod.
  EXPECT_EQ(files[0].name, "coolmod");
  // Six settings in General and one in Second.
  EXPECT_EQ(files[0].count, 7);
  EXPECT_EQ(files[1].name, "Mod");
  EXPECT_EQ(files[1].file, "My.Mod.cfg");

  // Each row fails at a different check. A line break in a value would start a new line in the
  // file, 2.5 lies within -1.5 to 10 but is not whole, and "fast" differs from the choice "Fast"
  // in case.
  struct Case {
    const char *file, *sec, *key, *val, *err;
  } cases[] = {
      {"../x.cfg", "General", "Count", "1", "Not allowed."},
      {"a.txt", "General", "Count", "1", "Not allowed."},
      {"com.owner.coolmod.cfg", "General", "Count", "1\n", "Not allowed."},
      {"gone.cfg", "General", "Count", "1", "That settings file is gone."},
      {"com.owner.coolmod.cfg", "General", "Enabled", "TRUE", "On or off only."},
      {"com.owner.coolmod.cfg", "General", "Mode", "fast", "Pick one of the choices."},
      {"com.owner.coolmod.cfg", "General", "Count", "2.5", "That needs a number."},
      {"com.owner.coolmod.cfg", "General", "Count", "abc", "That needs a number."},
      {"com.owner.coolmod.cfg", "General", "Count", "11", "Out of range."},
      {"com.owner.coolmod.cfg", "General", "Scale", "1.5", "Out of range."},
      {"com.owner.coolmod.cfg", "General", "Missing", "1", "That setting isn't there any more."},
  };
  for (const auto& k : cases) EXPECT_EQ(setCfg(g, k.file, k.sec, k.key, k.val), k.err) << k.key << " " << k.val;
  EXPECT_EQ(get(c + "com.owner.coolmod.cfg"), kCfg);  // nothing changed

  EXPECT_EQ(setCfg(g, "com.owner.coolmod.cfg", "General", "Enabled", "false"), "");
  EXPECT_EQ(setCfg(g, "com.owner.coolmod.cfg", "Second", "Count", "-4"), "");  // no range in this section
  std::string want = kCfg;
  // The expected text is the sample with just these two values replaced, so the Count in General
  // has to stay at 3.
  want.replace(want.find("Enabled = True"), 14, "Enabled = false");
  want.replace(want.rfind("Count = 7"), 9, "Count = -4");
  EXPECT_EQ(get(c + "com.owner.coolmod.cfg"), want);  // CR LF kept, one line each
}
