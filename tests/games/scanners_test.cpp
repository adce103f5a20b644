/*
 * Checks the parsers and small rules the library scan is built on, mostly with tables of input and
 * expected result. Steam's text format, the Xbox game config, Epic manifests, uninstall entries
 * and package names are tested on plain strings, without a fake PC. The picture search works on
 * real files in a temporary folder. The registry test runs the enumeration loop against a callback
 * first, then against the fake registry, which it resets before and after use.
 */
#include <gtest/gtest.h>

#include "fakeos.h"
#include "fakepc.h"
#include "games/scanners.h"
#include "os/registry.h"

using namespace om;

TEST(Vdf, PairsInFileOrder) {
  // Keys come back in lower case, so "Name" is expected as name. In a value a doubled backslash
  // becomes one, while a backslash before a quote keeps both characters and doesn't end the value.
  struct Case {
    std::string text;
    std::string want;  // "key=value;" for each pair
  } cases[] = {
      {"\"AppState\"\n{\n\t\"appid\"\t\t\"10\"\n\t\"Name\"\t\t\"Counter-Strike\"\n}", "appid=10;name=Counter-Strike;"},
      {R"("path"  "C:\\Program Files (x86)\\Steam")", R"(path=C:\Program Files (x86)\Steam;)"},
      {R"("a" "say \"hi\"" "b" "c")", R"(a=say \"hi\";b=c;)"},
      {"\"key\" { \"x\" \"y\" }", "x=y;"},           // a block's name is not a pair
      {"\"k\"\"v\"", ""},                            // white space is required between them
      {"\"\" \"v\" \"k\" \"w\"", "v=k;"},            // empty keys never match; the next quote starts over
      {"\"k\" \"bad\\\nvalue\" \"n\" \"1\"", "bad\\\nvalue=n;"},  // a backslash before a line end breaks the value
      {"\"k\" \"never closed", ""},
      {"\"k\" \"\"", "k=;"},
  };
  for (const Case& c : cases) {
    std::string got;
    for (auto& [k, v] : vdfPairs(c.text, 100)) got += k + "=" + v + ";";
    EXPECT_EQ(got, c.want) << c.text;
  }
}

TEST(Vdf, FirstKeyWinsAndAtMost200Pairs) {
  std::string t = "\"name\" \"first\" \"NAME\" \"second\"";
  // With the two name pairs in front, the limit of 200 leaves room for k0 to k197; k198 would be
  // pair 201.
  for (int i = 0; i < 300; i++) t += " \"k" + std::to_string(i) + "\" \"v\"";
  auto m = vdfVals(t);
  EXPECT_EQ(m["name"], "first");
  EXPECT_EQ(m.size(), 199u);  // 200 pairs, two of them one key
  EXPECT_TRUE(m.count("k197"));
  EXPECT_FALSE(m.count("k198"));
  // A long value with many escapes stays linear and intact.
  std::string longVal = "\"k\" \"" + std::string(200000, 'a') + std::string(100000, '\\') + "\"";
  // The 100000 backslashes fold into 50000, which with the 200000 letters makes 250000. Their
  // number is even, so the closing quote is not escaped.
  EXPECT_EQ(vdfVals(longVal)["k"].size(), 250000u);
}

TEST(XboxConfig, ReadsTheFields) {
  MsGameCfg c;
  ASSERT_TRUE(readMsGameCfg(R"(<?xml version="1.0" encoding="utf-8"?>
<!-- comment -->
<Game configVersion="1">
  <Identity Name="Contoso.Game" Publisher="CN=Contoso &amp; Co"/>
  <ExecutableList>
    <Executable Name="bin\game.exe" Id="Game"/>
    <Executable Name='tool.exe' Id='Tool'></Executable>
  </ExecutableList>
  <Other><Executable Name="not-in-a-list.exe" Id="X"/></Other>
  <ShellVisuals DefaultDisplayName="Caf&#233; &#x263A;" Square150x150Logo="a.png" Square480x480Logo="b.png"
                StoreLogo="c.png" SplashScreenImage="d.png">text &lt; here</ShellVisuals>
</Game>)", c));
  EXPECT_EQ(c.identity, "Contoso.Game");
  EXPECT_EQ(c.publisher, "CN=Contoso & Co");
  // Both quote styles and both ways of closing an element are read, but the Executable under Other
  // is left out because it is not inside ExecutableList.
  ASSERT_EQ(c.exes.size(), 2u);
  EXPECT_EQ(c.exes[0].name, "bin\\game.exe");
  EXPECT_EQ(c.exes[1].id, "Tool");
  // One character is written as a decimal reference and one as hexadecimal; both must come out as
  // UTF-8.
  EXPECT_EQ(c.displayName, "Café ☺");
  // Joined in a fixed order, so two pictures swapped between fields would also fail.
  EXPECT_EQ(c.logo150 + c.logo480 + c.storeLogo + c.splash, "a.pngb.pngc.pngd.png");
}

TEST(XboxConfig, RefusesBrokenXml) {
  // The DOCTYPE entry is well-formed XML and still refused; the others each break a rule of XML
  // itself, such as a single root, quoted and unique attributes, or matching end tags.
  const char* bad[] = {
      "",
      "<Game>",
      "<Game></Gam>",
      "<Game><Identity Name=\"x\"></Game>",
      "<Game><Identity Name=x/></Game>",
      "<Game><Identity Name=\"a\" Name=\"b\"/></Game>",
      "<Game><Identity Name=\"a&bogus;\"/></Game>",
      "<Game><Identity Name=\"a<b\"/></Game>",
      "<Game/><Game/>",
      "<Game/>trailing",
      "text<Game/>",
      "<!DOCTYPE Game [<!ENTITY e \"x\">]><Game/>",
      "<Game><!-- never closed </Game>",
      "<Game><Identity Name=\"a\"Publisher=\"b\"/></Game>",
      "<Game>&#0;</Game>",
  };
  for (const char* x : bad) {
    MsGameCfg c;
    EXPECT_FALSE(readMsGameCfg(x, c)) << x;
  }
  std::string deep;
  for (int i = 0; i < 100000; i++) deep += "<a>";
  MsGameCfg c;
  EXPECT_FALSE(readMsGameCfg(deep, c));  // nesting past the limit, without recursion
}

TEST(Epic, ManifestAndLaunchAddress) {
  EpicItem it;
  // Field names match in any case: displayNAME fills DisplayName.
  ASSERT_TRUE(readEpicItem(R"({"displayNAME":"X","AppName":"a","AppCategories":["games"],"bIsIncompleteInstall":true})", it));
  EXPECT_EQ(it.DisplayName, "X");
  EXPECT_TRUE(it.bIsIncompleteInstall);
  // A wrong type in one field refuses the whole manifest, as do a top level that is not an object
  // and text that is cut short.
  EXPECT_FALSE(readEpicItem(R"({"AppCategories":"games"})", it));
  EXPECT_FALSE(readEpicItem("[1]", it));
  EXPECT_FALSE(readEpicItem("{\"DisplayName\":\"cut", it));
  // Everything but letters, digits and marks such as _ - . is encoded byte by byte, so é becomes
  // the two UTF-8 bytes %C3%A9.
  EXPECT_EQ(urlq("Sugar Space:1/é_-."), "Sugar%20Space%3A1%2F%C3%A9_-.");
}

TEST(Uninstall, PublisherAndTitleRules) {
  struct Case {
    const char* publisher;
    bool game;
    const char* tag;
  } cases[] = {
      {"Riot Games, Inc", true, "riot"},         {"Blizzard Entertainment", true, "battlenet"},
      {"Activision", true, "battlenet"},         {"Electronic Arts", true, "ea"},
      {"EA", true, "ea"},                        {"EA Swiss Sarl", true, "other"},
      {"Ubisoft Entertainment", true, "ubisoft"}, {"Rockstar Games", true, "rockstar"},
      {"CD PROJEKT RED", true, "other"},         {"Notepad++ Team", false, ""},
      {"The Riot Games", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gamePublisher(c.publisher), c.game) << c.publisher;
    // Only publishers that count as games have a tag to compare; the empty tags in the table are
    // never looked at.
    if (c.game) {
      EXPECT_EQ(publisherTag(c.publisher), c.tag) << c.publisher;
    }
  }
  EXPECT_TRUE(nonGameTitle("EA app"));
  EXPECT_TRUE(nonGameTitle("Call of Duty Anti-Cheat"));
  EXPECT_TRUE(nonGameTitle("Battle.net"));
  EXPECT_FALSE(nonGameTitle("Diablo IV"));
}

TEST(Uninstall, IconProgramAndRiotCommand) {
  // The quotes and the icon index after the comma are cut off, as are blanks around an unquoted
  // path.
  EXPECT_EQ(iconProgram("\"C:\\Games\\D4\\Diablo IV.exe\",0"), "C:\\Games\\D4\\Diablo IV.exe");
  EXPECT_EQ(iconProgram("  C:\\x.exe  "), "C:\\x.exe");
  EXPECT_EQ(iconProgram(""), "");
  // The program name and the options match in any case, and a tab or several blanks may separate
  // them, but the path keeps its own spelling. Both options are required, a blank must follow the
  // closing quote, and a product may not contain characters such as &.
  struct Case {
    const char* cmd;
    const char* want;  // "path|product|patchline", "" when not a Riot command
  } cases[] = {
      {"\"C:\\Riot Games\\Riot Client\\RiotClientServices.exe\" --uninstall-product=valorant --uninstall-patchline=live",
       "C:\\Riot Games\\Riot Client\\RiotClientServices.exe|valorant|live"},
      {"C:\\Riot\\RIOTCLIENTSERVICES.EXE\t--Uninstall-Product=league_of_legends  --uninstall-patchline=pbe",
       "C:\\Riot\\RIOTCLIENTSERVICES.EXE|league_of_legends|pbe"},
      {"\"C:\\Riot\\RiotClientServices.exe\" --uninstall-product=valorant", ""},
      {"\"C:\\Riot\\RiotClientServices.exe\"--uninstall-product=v --uninstall-patchline=l", ""},
      {"\"C:\\Riot\\RiotClientServices.exe\" --uninstall-product=v&calc --uninstall-patchline=l", ""},
      {"MsiExec.exe /X{1234}", ""},
  };
  for (const Case& c : cases) {
    RiotUninstall r;
    std::string got = riotUninstall(c.cmd, r) ? r.path + "|" + r.product + "|" + r.patchline : "";
    EXPECT_EQ(got, c.want) << c.cmd;
  }
}

TEST(Xbox, PackageTokens) {
  EXPECT_TRUE(packageToken("Microsoft.Forza-5"));
  // Dots and hyphens pass, but the underscore is refused along with blanks, quotes and the other
  // marks.
  for (const char* bad : {"", "a b", "a&b", "a\"b", "a_b", "a!b", "x\\y"}) EXPECT_FALSE(packageToken(bad)) << bad;
}

TEST(SteamArt, SearchOrderAndPortraitTest) {
  // Files are added from the weakest place to the strongest, so each new one must displace the
  // last: the cache, then the second grid folder, then the first.
  std::string d = fakepc::tempDir("art");
  std::string cache = d + "/cache", g1 = d + "/grid1", g2 = d + "/grid2";
  fakepc::put(cache + "/5_library_600x900.jpg", fakepc::png(60, 90));
  EXPECT_EQ(steamArt(cache, {g1, g2}, "5", "library_600x900", "p"), cache + "/5_library_600x900.jpg");
  fakepc::put(g2 + "/5p.jpg", fakepc::png(60, 90));
  EXPECT_EQ(steamArt(cache, {g1, g2}, "5", "library_600x900", "p"), g2 + "/5p.jpg");
  // This picture is wider than tall and is still chosen, so the search goes by name and place and
  // leaves the shape to tallImage.
  fakepc::put(g1 + "/5p.png", fakepc::png(90, 60));
  EXPECT_EQ(steamArt(cache, {g1, g2}, "5", "library_600x900", "p"), g1 + "/5p.png");
  EXPECT_FALSE(tallImage(g1 + "/5p.png"));
  EXPECT_TRUE(tallImage(g2 + "/5p.jpg"));
  fakepc::put(d + "/exact.png", fakepc::png(50, 60));  // exactly 1.2 times as tall
  EXPECT_TRUE(tallImage(d + "/exact.png"));
  fakepc::put(d + "/notpic.png", "hello");
  EXPECT_FALSE(tallImage(d + "/notpic.png"));
  EXPECT_FALSE(tallImage(d + "/missing.png"));

  fakepc::put(cache + "/6/b/LOGO.PNG", fakepc::png(10, 10));  // upper-case ending does not count
  fakepc::put(cache + "/6/c/logo_x.png", "");                 // empty files do not count
  fakepc::put(cache + "/6/d/logo.jpg", fakepc::png(10, 10));
  // Pictures may also lie in folders below the app's own one. Of b, c and d only the last holds a
  // file that counts.
  EXPECT_EQ(steamArt(cache, {}, "6", "logo", "_logo"), cache + "/6/d/logo.jpg");
  EXPECT_EQ(steamArt(cache, {}, "7", "logo", "_logo"), "");
}

TEST(Registry, SubkeysStopAtTheFirstIndexThatFails) {
  // An error that repeats at every index must end the enumeration, not run
  // through four billion indexes.
  struct Case {
    const char* why;
    uint32_t failsFrom;  // the first index that fails
    size_t max;
    std::vector<std::string> names;
    uint32_t asked;  // how many indexes were asked for
  } cases[] = {
      {"fails at every index", 0, 5000, {}, 1},
      {"fails from the third", 2, 5000, {"k0", "k1"}, 3},
      {"the limit comes first", 1000, 2, {"k0", "k1"}, 2},
  };
  for (const auto& c : cases) {
    uint32_t asked = 0;
    // The count includes the index that fails: failing from index 2 means asking for 0, 1 and 2.
    // When the limit is reached first, no further index is asked for.
    auto names = os::subkeysUpTo(c.max, [&](uint32_t i, std::string& name) {
      asked++;
      if (asked > 100) return false;  // keeps a wrong loop short
      if (i >= c.failsFrom) return false;
      name = "k" + std::to_string(i);
      return true;
    });
    EXPECT_EQ(names, c.names) << c.why;
    EXPECT_EQ(asked, c.asked) << c.why;
  }

  // The fake registry the scanners read stops the same way.
  fakeos::reset();
  for (const char* sub : {"a", "b", "c"}) os::regSetString(os::Hive::LocalMachine, std::string("Soft\\") + sub, "n", sub);
  EXPECT_EQ(os::regSubkeys(os::Hive::LocalMachine, "Soft", 10), (std::vector<std::string>{"a", "b", "c"}));
  // Fails the call at index 1 only by position, so "a" is kept and neither "b" nor "c" may follow.
  fakeos::failCall("regSubkeys:1");
  EXPECT_EQ(os::regSubkeys(os::Hive::LocalMachine, "Soft", 10), (std::vector<std::string>{"a"}));
  fakeos::reset();
}
