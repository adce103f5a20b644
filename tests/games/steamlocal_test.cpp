/*
 * Checks the readers of Steam's local files from the bottom up: the binary key-value parser on
 * bytes built by hand, then achievements and play time read from a fake PC folder, then the play
 * time scanner on plain text. Tables of rows turn each result into one short string that is
 * compared whole. The achievement rows run in order on one shared folder and registry, so a row
 * sees what earlier rows changed. Play time is cached against a clock that the test moves by hand.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "fakeos.h"
#include "fakepc.h"
#include "games/play.h"
#include "games/steamlocal.h"

using namespace om;

namespace {

// Binary key-value entries.
std::string kvObj(const std::string& k, const std::string& body) { return std::string(1, '\0') + k + '\0' + body + '\x08'; }
std::string kvText(const std::string& k, const std::string& v) { return "\x01" + k + '\0' + v + '\0'; }
// The number's bytes are copied as they lie in memory, so the input has the byte order of the
// machine that runs the test.
std::string kvInt(const std::string& k, int32_t v) { return "\x02" + k + '\0' + std::string((const char*)&v, 4); }
std::string kvLong(const std::string& k, int64_t v) { return "\x07" + k + '\0' + std::string((const char*)&v, 8); }

// Earned entries get a plus, and a time adds its last three digits after an at sign. A time of 0
// is left out, so an entry earned at an unknown time reads "Name+;".
std::string names(const std::vector<SteamAch>& list) {
  std::string s;
  for (const SteamAch& a : list) s += a.Name + (a.Got ? "+" : "") + (a.At ? "@" + std::to_string(a.At % 1000) : "") + ";";
  return s;
}

}  // namespace

TEST(SteamLocal, BinaryReader) {
  // 33 objects nested in each other: the one at depth 32 reads as empty.
  std::string deep = kvText("leaf", "x");
  // Wraps from the inside out: o0 holds the leaf and o32 is outermost. The walk below counts o32
  // as 1 and o1 as 32; o1 comes back without o0, which ends the count.
  for (int i = 0; i < 33; i++) deep = kvObj("o" + std::to_string(i), deep);
  kvNode root = readBinKV(deep);
  int depth = 0;
  for (const kvNode* n = &root; !n->sub.empty(); n = &n->sub[0]) depth++;
  EXPECT_EQ(depth, 32);

  std::string many;
  // The values run from 0 to 100000, one entry more than an object keeps, so the last one kept is
  // 99999.
  for (int i = 0; i < 100001; i++) many += kvInt("", i);
  kvNode wide = readBinKV(kvObj("w", many) + kvText("after", "y"));
  ASSERT_FALSE(wide.sub.empty());
  EXPECT_EQ(wide.sub[0].sub.size(), 100000u);
  EXPECT_EQ(wide.sub[0].sub.back().n, 99999);

  struct Row {
    const char* name;
    std::string bytes;
    std::string want;  // key=str of each top-level node
  };
  // Literals with zero bytes inside carry an explicit length, as they would otherwise end at the
  // first zero. "\x03" "f" is split because the hex escape would take the f as another digit. A
  // node without text prints as 0, hence k=0 and o=0 below.
  const Row rows[] = {
      {"every value type", kvText("s", "t") + kvInt("i", -7) + "\x03" "f" + std::string(1, '\0') + "abcd" + kvLong("l", 1LL << 40) +
                               std::string("\x04u\0\x01\0\0\0", 7) + std::string("\x0au\0\x02\0\0\0\0\0\0\0", 11),
       "s=t;i=-7;f=0;l=1099511627776;u=1;u=2;"},
      {"an end marker ends the top level", kvInt("a", 1) + "\x0b" + kvInt("b", 2), "a=1;"},
      {"an unknown type stops", kvInt("a", 1) + "\x09z" + std::string(1, '\0') + kvInt("b", 2), "a=1;"},
      {"a key without its end stops", kvInt("a", 1) + "\x01keyword", "a=1;"},
      {"a text without its end reads empty", kvInt("a", 1) + std::string("\x01k\0abc", 6), "a=1;k=0;"},
      {"a number past the end is left out", kvInt("a", 1) + std::string("\x07l\0\x01\x02", 5), "a=1;"},
      {"a cut object keeps what it read", std::string(1, '\0') + "o" + '\0' + kvInt("a", 1), "o=0;"},
      {"nothing", "", ""},
  };
  for (const Row& r : rows) {
    std::string got;
    // Binding the loop to a member of the returned node keeps the whole temporary alive until the
    // loop ends.
    for (const kvNode& n : readBinKV(r.bytes).sub) got += n.k + "=" + n.str() + ";";
    EXPECT_EQ(got, r.want) << r.name;
  }
}

TEST(SteamLocal, AchievementsAndPlaytime) {
  std::string root = fakepc::make();
  int64_t now = 1000;
  gPlayNow = [&] { return now; };
  resetSteamMinutes();
  const std::string stats = root + "/Steam/appcache/stats/";
  struct Row {
    const char* name;
    std::function<void()> change;
    std::string appid;
    std::string want;
  };
  const Row rows[] = {
      {"the fixture: earned newest first, German-only name, bits 63 and -1 not earned, name fallback", [] {}, "10",
       "Nur Deutsch+@200;Alpha+@100;ACH_FALLBACK+;Secret;Bit 63;Bit minus one;"},
      {"an app id that is not a number", [] {}, "x", ""},
      {"an app without a schema", [] {}, "70", ""},
      {"a newer user file without times",
       [&] {
         // The value 4 has only bit 2 set, and Secret becomes the one earned entry.
         fakepc::put(stats + "UserGameStats_99_10.bin", kvObj("cache", kvObj("1", kvInt("data", 4))) + "\x08");
         // The file time is set by hand because two files written in quick succession could carry
         // the same one.
         std::filesystem::last_write_time(stats + "UserGameStats_99_10.bin",
                                          std::filesystem::last_write_time(stats + "UserGameStats_12345_10.bin") +
                                              std::chrono::hours(1));
       },
       "10", "Secret+;Alpha;Nur Deutsch;Bit 63;Bit minus one;ACH_FALLBACK;"},
      {"no Steam folder", [] { fakeos::state().reg.clear(); }, "10", ""},
  };
  for (const Row& r : rows) {
    r.change();
    EXPECT_EQ(names(steamAchievements(r.appid)), r.want) << r.name;
  }
  // The last row emptied the registry, so the fixture is built again.
  root = fakepc::make();
  auto list = steamAchievements("10");
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[1].Desc, "Win a round");
  EXPECT_EQ(list[0].Desc, "Nur auf Deutsch");
  EXPECT_TRUE(list[3].Hidden);
  EXPECT_FALSE(list[1].Hidden);

  // Two users with 120 and 300 minutes give 300; the files are read again
  // only after 120 s.
  EXPECT_EQ(steamMinutes("10"), 300);
  EXPECT_EQ(steamMinutes("70"), 0);
  std::filesystem::remove_all(root + "/Steam/userdata/67890");
  // The first read was at 1000. At 1120 the age is exactly 120 s and the cached 300 still counts;
  // at 1121 the files are read again and only the user with 120 minutes is left.
  now += 120;
  EXPECT_EQ(steamMinutes("10"), 300);
  now += 1;
  EXPECT_EQ(steamMinutes("10"), 120);
  // The test's clock refers to a local variable, so it must be replaced before the function
  // returns.
  gPlayNow = [] { return int64_t(::time(nullptr)); };
}

TEST(SteamLocal, PlaytimeScanner) {
  struct Row {
    std::string text;
    std::string want;
  };
  // A number too large for 64 bits stops at the largest value instead of wrapping, and text that
  // breaks off inside a value yields nothing.
  const Row rows[] = {
      {"\"10\"\n{\n\"Playtime\"\t\t\"120\"\n}", "10=120;"},
      {"\"10\" {\"LastPlayed\" \"5\" \"Playtime\" \"7\"} \"20\"{\"Playtime\"\"9\"}", "10=7;"},  // white space is needed
      {"\"10\" { \"sub\" { \"Playtime\" \"7\" } }", ""},                                       // never across a brace
      {"\"10\" { \"playtime\" \"7\" }", ""},                                                   // exact case
      {"\"x10\" { \"Playtime\" \"7\" }", ""},
      {"\"10\" { \"Playtime\" \"99999999999999999999999\" }", "10=9223372036854775807;"},
      {"\"10\" { \"Playtime\" \"", ""},
  };
  for (const Row& r : rows) {
    std::vector<std::pair<std::string, int64_t>> found;
    scanPlaytime(r.text, found);
    std::string got;
    for (auto& [id, m] : found) got += id + "=" + std::to_string(m) + ";";
    EXPECT_EQ(got, r.want) << r.text;
  }
}
