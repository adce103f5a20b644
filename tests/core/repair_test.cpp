/*
 * Runs the configuration repair against documents damaged in one area at a time and checks exactly
 * what survives. Each row of the main table edits a fresh default document, passes it through
 * fixConfig and inspects the result. The rows show several kinds of outcome: a bad value returns
 * to a default, an overlong list or text is cut, and an unusable entry is removed. A separate
 * table covers the loopback test for addresses, and the last test ties the repair to configText,
 * which refuses a document holding NaN or infinity.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "base/weburl.h"
#include "core/repair.h"
#include "core/store.h"

using namespace om;

namespace {

// A crosshair code the repair accepts, used wherever an entry has to survive so that another rule
// can be observed.
const std::string kRed = "TMX1:eyJjb2xvciI6IiNmZjAwMDAifQ==";

// The size is the length of the whole string, including the 22-character prefix, so png(200001) is
// exactly one byte longer than png(200000). A size below 22 would cut into the prefix.
std::string png(size_t size) {
  std::string s = "data:image/png;base64,";
  s.resize(size, 'A');
  return s;
}

TEST(Loopback, HostIsComparedExactly) {
  struct Case {
    const char* url;
    bool want;
  } cases[] = {
      {"http://127.0.0.1", true},
      {"http://localhost", true},
      {"http://localhost:8080", true},
      {"http://127.0.0.1:5000/api?x=1", true},
      {"http://localhost#top", true},
      {"http://localhost.example.net", false},
      {"http://127.0.0.1.nip.io", false},
      {"http://localhost@evil.com", false},
      {"http://localhost:80@evil.com", false},
      {"http://localhost\\@evil.com", false},
      {"http://localhost:", false},
      {"http://localhost:99999", false},
      {"http://localhostx", false},
      {"https://localhost", false},
      {"HTTP://LocalHost", true},  // scheme and host regardless of case
      {"http://[::1]", false},
      {"http://%6cocalhost", false},
      {"http://127.0.0.2", false},
      {"localhost", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isLoopbackURL(c.url), c.want) << c.url;
}

// One row per rule: a change to the default document and what the repair
// must leave.
struct Case {
  // The label is shown with any failure in its row. The change receives the document before the
  // repair, and the check sees it read-only afterwards.
  const char* what;
  std::function<void(Config&)> change;
  std::function<void(const Config&)> check;
};

TEST(Repair, Rules) {
  // Kept alive for the whole test because one row's check captures it by reference to compare with
  // the default crosshair codes.
  const Config def = defaultConfig();
  const Case cases[] = {
      {"plain address of another host", [](Config& c) { c.site = "http://example.com"; },
       [](const Config& c) { EXPECT_EQ(c.site, kDefaultSite); }},
      {"address that only begins like loopback", [](Config& c) { c.site = "http://localhost.example.net"; },
       [](const Config& c) { EXPECT_EQ(c.site, kDefaultSite); }},
      {"secure address loses its end slashes", [](Config& c) { c.site = "https://example.com//"; },
       [](const Config& c) { EXPECT_EQ(c.site, "https://example.com"); }},
      {"loopback with port kept", [](Config& c) { c.site = "http://127.0.0.1:8123/"; },
       [](const Config& c) { EXPECT_EQ(c.site, "http://127.0.0.1:8123"); }},
      {"secure scheme without a host", [](Config& c) { c.site = "https:///x"; },
       [](const Config& c) { EXPECT_EQ(c.site, kDefaultSite); }},
      {"address with a line break", [](Config& c) { c.site = "https://a.com\r\nX: y"; },
       [](const Config& c) { EXPECT_EQ(c.site, kDefaultSite); }},

      {"only invalid crosshair codes",
       [](Config& c) {
         // With no valid code left the default list of three returns, and the active index goes
         // back to 0 because 1 referred to an entry that is gone.
         c.list = {{"a", "A", "nope"}, {"b", "B", "TMX1:!!"}};
         c.active = 1;
       },
       [&](const Config& c) {
         ASSERT_EQ(c.list.size(), 3u);
         EXPECT_EQ(c.list[2].code, def.list[2].code);
         EXPECT_EQ(c.active, 0);
       }},
      {"crosshair list cut to 300, names to 60 bytes",
       [](Config& c) {
         c.list.assign(305, {"x", std::string(70, 'n'), kRed});
         // 59 letters plus the two-byte character make 61 bytes. Cutting at 60 would leave half a
         // character, so the expected name is 59 bytes long.
         c.list[0].name = std::string(59, 'n') + "\xC3\xA9";  // a two-byte letter across the limit
         // 299 is the last index of a list cut to 300, so it must stay; the repair has to judge it
         // against the length after the cut.
         c.active = 299;
       },
       [](const Config& c) {
         ASSERT_EQ(c.list.size(), 300u);
         EXPECT_EQ(c.list[1].name.size(), 60u);
         EXPECT_EQ(c.list[0].name, std::string(59, 'n'));
         EXPECT_EQ(c.active, 299);
       }},
      {"active beyond the list", [](Config& c) { c.active = 3; }, [](const Config& c) { EXPECT_EQ(c.active, 0); }},
      {"studio entry kept after load", [](Config& c) { c.list.push_back({"__studio", "S", kRed}); },
       [](const Config& c) { EXPECT_EQ(c.list.size(), 4u); }},

      {"missing keys come back, bound ones stay",
       [](Config& c) {
         // One binding is left out of the full set. The repair must add the other fourteen without
         // resetting this one.
         c.keys.clear();
         c.keys["toggle"] = {5, false, false, false, "x"};
       },
       [](const Config& c) {
         EXPECT_EQ(c.keys.size(), 15u);
         EXPECT_EQ(c.keys.at("toggle").vk, 5);
       }},

      {"game keys: drive path, empty, too long, bad characters",
       [](Config& c) {
         // A key must be a plain file name of 1 to 120 bytes. Offending entries are dropped whole
         // rather than renamed, and the 120-byte key shows that the limit itself is allowed.
         c.games["C:\\Games\\x.exe"].name = "a";
         c.games[""].name = "b";
         c.games[std::string(121, 'g')].name = "c";
         c.games["a|b.exe"].name = "d";
         c.games[std::string(120, 'g')].name = "kept";
       },
       [](const Config& c) {
         ASSERT_EQ(c.games.size(), 1u);
         EXPECT_EQ(c.games.begin()->second.name, "kept");
       }},
      {"game zoom words",
       [](Config& c) {
         // No lens is given here, so the repair has to supply one. The global zoom is set to 5
         // below so that a copy of the global lens can be told apart from the default 2.5.
         c.games["own.exe"].zoom = "own";
         // The words are case-sensitive: "Own" is unknown and becomes empty. A lens is then
         // removed, since only "own" keeps one; "off" loses its lens the same way.
         c.games["cap.exe"].zoom = "Own";
         c.games["cap.exe"].scope = ScopeCfg{};
         c.games["off.exe"].zoom = "off";
         c.games["off.exe"].scope = ScopeCfg{};
         c.games["bad.exe"].zoom = "own";
         c.games["bad.exe"].scope = ScopeCfg{};  // all zero: repaired field by field
         c.scope.zoom = 5;
       },
       [](const Config& c) {
         const GameCfg& own = c.games.at("own.exe");
         ASSERT_TRUE(own.scope);
         EXPECT_EQ(own.scope->zoom, 5);  // a copy of the global lens
         EXPECT_EQ(c.games.at("cap.exe").zoom, "");
         EXPECT_FALSE(c.games.at("cap.exe").scope);
         EXPECT_EQ(c.games.at("off.exe").zoom, "off");
         EXPECT_FALSE(c.games.at("off.exe").scope);
         const ScopeCfg& b = *c.games.at("bad.exe").scope;
         EXPECT_EQ(b.zoom, 2.5);
         EXPECT_EQ(b.size, 320);
         EXPECT_EQ(b.shape, "circle");
         EXPECT_EQ(b.retColor, "#ff2e4d");
         EXPECT_EQ(b.ringW, 0);  // zero is inside its range
       }},
      {"game fields",
       [](Config& c) {
         GameCfg& g = c.games["g.exe"];
         // Overlong fields are not all treated alike: the name is cut to 80 bytes, while lib and
         // display are emptied when they exceed their limits.
         g.name = std::string(90, 'n');
         g.lib = std::string(201, 'l');
         g.xhair = "junk";
         g.cursor = "big";
         g.ads = "ON";
         g.display = std::string(41, 'd');
         // The counterpart with accepted words in every field, which shows that the repair does
         // not simply clear them.
         GameCfg& h = c.games["h.exe"];
         h.xhair = "off";
         h.cursor = "normal";
         h.ads = "off";
         h.display = "night";
         c.games["i.exe"].xhair = kRed;
       },
       [](const Config& c) {
         const GameCfg& g = c.games.at("g.exe");
         EXPECT_EQ(g.name.size(), 80u);
         EXPECT_EQ(g.lib, "");
         EXPECT_EQ(g.xhair, "");
         EXPECT_EQ(g.cursor, "");
         EXPECT_EQ(g.ads, "");
         EXPECT_EQ(g.display, "");
         const GameCfg& h = c.games.at("h.exe");
         EXPECT_EQ(h.xhair, "off");
         EXPECT_EQ(h.cursor, "normal");
         EXPECT_EQ(h.ads, "off");
         EXPECT_EQ(h.display, "night");
         EXPECT_EQ(c.games.at("i.exe").xhair, kRed);
       }},
      {"401 games",
       [](Config& c) {
         // Indexing alone creates the entry, so this makes one game more than the 400 allowed.
         for (int i = 0; i < 401; i++) c.games["g" + std::to_string(i) + ".exe"];
       },
       [](const Config& c) { EXPECT_EQ(c.games.size(), 400u); }},

      {"my games",
       [](Config& c) {
         // The order of the steps shows in the count. There are 4 + 205 = 209 entries; cutting to
         // 200 and then dropping three leaves 197, whereas filtering first would leave 206 and a
         // cut would then give 200. The last path is 3 + 493 + 4 = 500 bytes long, which is too
         // long. An upper-case .EXE is accepted.
         c.myGames = {{"ok", "C:\\x\\Game.EXE"}, {"doc", "C:\\x\\a.txt"}, {std::string(81, 'n'), "C:\\x.exe"},
                      {"long", "C:\\" + std::string(493, 'p') + ".exe"}};
         for (int i = 0; i < 205; i++) c.myGames.push_back({"n", "C:\\a.exe"});
       },
       [](const Config& c) {
         ASSERT_EQ(c.myGames.size(), 197u);  // cut to 200 first, then three removed
         EXPECT_EQ(c.myGames[0].name, "ok");
       }},
      {"2001 program paths", [](Config& c) { for (int i = 0; i < 2001; i++) c.gameExe[std::to_string(i)] = "x"; },
       [](const Config& c) { EXPECT_TRUE(c.gameExe.empty()); }},

      {"display: doubled id, unknown hotkey, bad ids",
       [](Config& c) {
         // The numbers after id and name are bright, contrast, gamma, shadows, temp and vibrance.
         // Of two profiles sharing an id the first wins.
         c.display.profiles = {{"a", "First", 0, 1, 1, 0, 0, 0},
                               {"a", "Second", 0, 1, 1, 0, 0, 0},
                               {"", "Empty", 0, 1, 1, 0, 0, 0},
                               {"x'y", "Quote", 0, 1, 1, 0, 0, 0},
                               {std::string(41, 'i'), "Long", 0, 1, 1, 0, 0, 0},
                               {"b", "B", 0, 1, 1, 0, 0, 0}};
         // A hotkey that names no remaining profile moves to the first one left, here "a".
         c.display.hotkey = "gone";
       },
       [](const Config& c) {
         ASSERT_EQ(c.display.profiles.size(), 2u);
         EXPECT_EQ(c.display.profiles[0].name, "First");
         EXPECT_EQ(c.display.profiles[1].id, "b");
         EXPECT_EQ(c.display.hotkey, "a");
       }},
      {"display profile numbers",
       [](Config& c) {
         // Bad numbers are reset to neutral values, not pulled to the nearest bound: a gamma of 3
         // becomes 1 rather than 2.2. Vibrance has a gap above its neutral 0, so both 30 and 49
         // return to 0 while 100 stays.
         c.display.profiles = {{"a", "", NAN, 0.5, 3, -1, 2, 30}, {"b", "", 0.3, 1.5, 2.2, 1, -1, 100},
                               {"c", "", 0, 1, 1, 0, 0, 49}};
       },
       [](const Config& c) {
         const DispProf& a = c.display.profiles[0];
         EXPECT_EQ(a.bright, 0);
         EXPECT_EQ(a.contrast, 1);
         EXPECT_EQ(a.gamma, 1);
         EXPECT_EQ(a.shadows, 0);
         EXPECT_EQ(a.temp, 0);
         EXPECT_EQ(a.vibrance, 0);
         const DispProf& b = c.display.profiles[1];  // every bound is inside
         EXPECT_EQ(b.bright, 0.3);
         EXPECT_EQ(b.contrast, 1.5);
         EXPECT_EQ(b.gamma, 2.2);
         EXPECT_EQ(b.shadows, 1);
         EXPECT_EQ(b.temp, -1);
         EXPECT_EQ(b.vibrance, 100);
         EXPECT_EQ(c.display.profiles[2].vibrance, 0);
       }},
      {"no display profile left", [](Config& c) { c.display.profiles = {{"", "", 0, 1, 1, 0, 0, 0}}; },
       [](const Config& c) {
         // The list is allowed to stay empty; no default profile is put back, and the hotkey has
         // nothing left to name.
         EXPECT_TRUE(c.display.profiles.empty());
         EXPECT_EQ(c.display.hotkey, "");
       }},

      {"lens colours and words",
       [](Config& c) {
         // An empty colour means different things in the two fields: the reticle needs one and
         // gets the default, while the ring may stay without.
         c.scope.retColor = "";
         c.scope.ringColor = "";
         c.scope.shape = "Square";
         c.scope.reticle = "scope";
         c.scope.zoom = NAN;
         c.scope.dim = 0.9;
         // Too low by half, yet the result is the default 1 and not the smallest allowed value.
         // The delay of 1000 below is accepted unchanged.
         c.scope.sens = 0.1;
         c.scope.delay = 1000;
       },
       [](const Config& c) {
         EXPECT_EQ(c.scope.retColor, "#ff2e4d");
         EXPECT_EQ(c.scope.ringColor, "");
         EXPECT_EQ(c.scope.shape, "circle");
         EXPECT_EQ(c.scope.reticle, "none");
         EXPECT_EQ(c.scope.zoom, 2.5);
         EXPECT_EQ(c.scope.dim, 0);
         EXPECT_EQ(c.scope.sens, 1);
         EXPECT_EQ(c.scope.delay, 1000);
       }},

      {"single values",
       [](Config& c) {
         c.perf.plan = "turbo";
         c.replay.seconds = 10;
         c.bright = INFINITY;
         // One step past the limit resets to 0, while -400 in the next line is exactly on it and
         // stays.
         c.offX = 401;
         c.offY = -400;
         c.monitor = 9;
       },
       [](const Config& c) {
         EXPECT_EQ(c.perf.plan, "");
         EXPECT_EQ(c.replay.seconds, 30);
         EXPECT_EQ(c.bright, 1.5);
         EXPECT_EQ(c.offX, 0);
         EXPECT_EQ(c.offY, -400);
         EXPECT_EQ(c.monitor, 0);
       }},
      {"trainers",
       [](Config& c) {
         // Only this entry meets all the conditions: a path on a drive, an .exe extension in
         // either case, and a key of at most 200 bytes. The others each break one of them and are
         // removed with their key.
         c.trainers["ok"].path = "C:\\T\\Trainer.EXE";
         c.trainers["lnk"].path = "C:\\T\\Trainer.lnk";
         c.trainers["net"].path = "\\\\host\\share\\t.exe";
         c.trainers[std::string(201, 'k')].path = "C:\\T\\t.exe";
       },
       [](const Config& c) {
         ASSERT_EQ(c.trainers.size(), 1u);
         EXPECT_TRUE(c.trainers.count("ok"));
       }},
      {"301 trainers", [](Config& c) { for (int i = 0; i < 301; i++) c.trainers[std::to_string(i)].path = "C:\\t.exe"; },
       [](const Config& c) { EXPECT_EQ(c.trainers.size(), 300u); }},

      {"hud",
       [](Config& c) {
         // Each panel has its own fallback corner: info returns to "tr" and notes to "tl". The
         // coordinates are checked separately, so NaN and 1.5 both become 0, while the 0.5 and 1
         // of the keys panel are kept.
         c.hud.info = {true, "middle", NAN, 1.5};
         c.hud.keys = {true, "free", 0.5, 1};
         c.hud.notes = {true, "", 0, 0};
         c.hud.pingHost = "8.8.8.8/x";
         // Text over the limit is cut to 2000 bytes, unlike the ping host, which is replaced as a
         // whole because part of an address would be useless.
         c.hud.text = std::string(2100, 't');
         c.hud.scale = 0.5;
         c.hud.bg = -1;
         c.hud.value = "red";
         // Upper-case hex digits are valid and are kept as written, not lower-cased. The accent
         // below has only five digits and is emptied.
         c.hud.bgCol = "#ABCDEF";
         c.hud.corners = "round";
         c.hud.accent = "#12345";
       },
       [](const Config& c) {
         EXPECT_EQ(c.hud.info.corner, "tr");
         EXPECT_EQ(c.hud.info.x, 0);
         EXPECT_EQ(c.hud.info.y, 0);
         EXPECT_EQ(c.hud.keys.corner, "free");
         EXPECT_EQ(c.hud.keys.x, 0.5);
         EXPECT_EQ(c.hud.keys.y, 1);
         EXPECT_EQ(c.hud.notes.corner, "tl");
         EXPECT_EQ(c.hud.pingHost, kDefaultPingHost);
         EXPECT_EQ(c.hud.text.size(), 2000u);
         EXPECT_EQ(c.hud.scale, 1);
         EXPECT_EQ(c.hud.bg, 0.8);
         EXPECT_EQ(c.hud.value, "");
         EXPECT_EQ(c.hud.bgCol, "#ABCDEF");
         EXPECT_EQ(c.hud.corners, "");
         EXPECT_EQ(c.hud.accent, "");
       }},
      {"ping host with a space or backslash",
       [](Config& c) { c.hud.pingHost = "a b"; }, [](const Config& c) { EXPECT_EQ(c.hud.pingHost, kDefaultPingHost); }},

      {"cursor picture and set",
       [](Config& c) {
         // The custom cursor is switched off by the repair because its only picture is refused: a
         // data URL must be PNG, and this one is JPEG.
         c.cursor.on = true;
         c.cursor.png = "data:image/jpeg;base64,AAAA";
         c.cursor.hotX = 256;
         c.cursor.set["arrow"] = {png(100), 1, 1};  // not a cursor role
         // A hot spot outside the range costs only that coordinate: 300 becomes 0, but the 2 and
         // the picture stay.
         c.cursor.set["hand"] = {png(100), 300, 2};
         c.cursor.set["help"] = {"", 0, 0};
         // One byte over the limit for a single picture. The entry is removed, as is the one above
         // it with no picture at all.
         c.cursor.set["ibeam"] = {png(200001), 0, 0};
         c.cursor.list.assign(201, {"i", "n", "c"});
       },
       [](const Config& c) {
         EXPECT_FALSE(c.cursor.on);
         EXPECT_EQ(c.cursor.png, "");
         EXPECT_EQ(c.cursor.hotX, 0);
         ASSERT_EQ(c.cursor.set.size(), 1u);
         EXPECT_EQ(c.cursor.set.at("hand").hotX, 0);
         EXPECT_EQ(c.cursor.set.at("hand").hotY, 2);
         EXPECT_EQ(c.cursor.list.size(), 200u);
       }},
      {"cursor set over its picture budget",
       [](Config& c) {
         // Thirteen pictures, each within its own limit, total 2,600,000 bytes and exceed the
         // shared budget. Dropping one leaves 2,400,000, so the other twelve stay.
         for (const char* r : {"normal", "hand", "ibeam", "wait", "cross", "no", "help", "pen", "pin", "person",
                               "up", "sizeall", "sizens"})
           c.cursor.set[r] = {png(200000), 0, 0};
       },
       [](const Config& c) {
         EXPECT_EQ(c.cursor.set.size(), 12u);  // 12 x 200000 fit in 2,500,000
       }},

      {"equaliser bands",
       [](Config& c) {
         c.sound.preset = "loud";
         // Nine bands instead of ten cannot be matched to their positions, so the whole list is
         // replaced with zeros, even though 3.0 is a valid level.
         c.sound.bands.assign(9, 3.0);
       },
       [](const Config& c) {
         EXPECT_EQ(c.sound.preset, "off");
         EXPECT_EQ(c.sound.bands, std::vector<double>(10, 0.0));
       }},
      {"one band out of range",
       [](Config& c) {
         c.sound.preset = "footsteps";
         // With the right count each band is judged alone: 20 and NaN become 0, while -12 and 12
         // sit on the bounds and stay.
         c.sound.bands = {20, -12, 12, NAN, 1, 1, 1, 1, 1, 1};
       },
       [](const Config& c) {
         EXPECT_EQ(c.sound.preset, "footsteps");
         EXPECT_EQ(c.sound.bands, (std::vector<double>{0, -12, 12, 0, 1, 1, 1, 1, 1, 1}));
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // A fresh document for each row keeps one row's damage out of the next. A failed ASSERT inside
    // a check returns only from that lambda, so the remaining rows still run.
    Config c = defaultConfig();
    k.change(c);
    fixConfig(c);
    k.check(c);
  }
}

// Whatever a change leaves, the repaired document can be written.
TEST(Repair, EveryNumberEndsFinite) {
  Config c = defaultConfig();
  c.bright = NAN;
  c.scope = {};
  c.scope.zoom = c.scope.ringW = c.scope.ringA = c.scope.dim = c.scope.sens = c.scope.shadow = NAN;
  c.hud.scale = c.hud.bg = c.hud.info.x = c.hud.keys.y = c.hud.notes.x = NAN;
  // Relies on the default document having at least one display profile; the deck lines below
  // likewise need a first page with a button.
  c.display.profiles[0].gamma = c.display.profiles[0].temp = NAN;
  c.sound.bands[4] = -INFINITY;
  c.games["g.exe"].zoom = "own";
  c.games["g.exe"].scope = ScopeCfg{};
  c.games["g.exe"].scope->zoom = NAN;
  // These looks are free-form JSON without declared ranges, so the repair has to search inside
  // them for numbers that cannot be written, in objects and arrays alike.
  c.deck.pages[0].buttons[0].look = Json::parse("{\"a\":1}");
  c.deck.pages[0].buttons[0].look["a"] = NAN;
  c.deck.skinLook = Json::array({INFINITY});
  // Proves that the damage really blocks writing. Without this check, the success after the repair
  // could mean that the bad values never mattered.
  ASSERT_FALSE(configText(c));
  fixConfig(c);
  EXPECT_TRUE(configText(c));
}

}  // namespace
