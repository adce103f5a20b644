// Hotkeys and actions, run through whole UI frames on the fake desktop with a
// fake key state and fake services.
#include <gtest/gtest.h>

#include <set>

#include "core/compose.h"
#include "core/frame.h"
#include "core/hotkeys.h"
#include "core/store.h"
#include "core/ui_util.h"
#include "fakeos.h"

using namespace om;
using namespace std::chrono_literals;

namespace {

// The services the hotkeys call, recorded as text.
struct FakeServices {
  std::vector<std::string> calls;
  // The services table is shared by the whole program, so the destructor puts the real one back;
  // the built-in voices test at the end depends on that.
  ActionServices saved;
  FakeServices() {
    saved = actionServices();
    ActionServices& a = actionServices();
    // Runs the task at once on the calling thread, so its calls are recorded, in order, before
    // runTask returns.
    a.runTask = [](std::function<void()> fn) { fn(); };
    a.builtinVoices = [] {
      return std::vector<VoiceRef>{{"autotoon", "Auto Toon"}, {"robot", "Robot"}, {"giant", "Giant"}};
    };
    // Each recorder keeps its own copy of the text but points at this object, so it must not be
    // called after the destructor has restored the table.
    auto rec = [this](std::string s) { return [this, s] { calls.push_back(s); }; };
    a.saveClip = rec("saveClip");
    a.afterClip = rec("afterClip");
    a.replayEnsure = rec("replayEnsure");
    a.toggleDeck = rec("toggleDeck");
    a.toggleMic = rec("toggleMic");
    a.sfxListen = [this](const std::string& s) { calls.push_back("sfxListen " + s); };
    a.sfxSrc = [] { return std::string("mic"); };
    a.sfxClip = [this](double s) {
      calls.push_back("sfxClip " + std::to_string(int(s)));
      // The length 3.46 is chosen to show rounding: the toast has to say 3.5 s.
      return SfxClipResult{3.46, ""};
    };
    a.sfxPlay = [this](const std::string& id, bool loop) { calls.push_back("sfxPlay '" + id + "' " + (loop ? "loop" : "once")); };
    a.voiceTick = [this](const Config&) { calls.push_back("voiceTick"); };
    // Keeps the first four characters, so 1.2 is recorded as 1.20.
    a.setBrightness = [this](double v) { calls.push_back("setBrightness " + std::to_string(v).substr(0, 4)); };
    a.openWin = [this](const std::string& url, const std::string& size) { calls.push_back("openWin " + url + " " + size); };
    a.panelURL = [] { return std::string("http://127.0.0.1:1/?k=x"); };
    a.toggleKeep = [this] {
      calls.push_back("toggleKeep");
      return KeepToggle{true, "game.exe", true};
    };
  }
  ~FakeServices() { actionServices() = saved; }
  // The calls other than the periodic ones.
  std::vector<std::string> events() const {
    // The periodic calls depend on the time that passes and not on the keys, so leaving them out
    // lets tests compare exact lists.
    std::vector<std::string> r;
    for (const std::string& c : calls)
      if (c != "voiceTick" && c.rfind("sfxListen", 0) != 0) r.push_back(c);
    return r;
  }
};

// Copies the text while the lock is held. The mutex is not recursive, so a test must not call this
// while it holds the UI lock itself.
std::string toastText() {
  std::lock_guard<std::mutex> l(uiState().mu);
  return uiState().toast.text;
}
uint32_t toastCol() {
  std::lock_guard<std::mutex> l(uiState().mu);
  return uiState().toast.col;
}
void clearToast() {
  std::lock_guard<std::mutex> l(uiState().mu);
  uiState().toast = {};
}

class Hotkey : public ::testing::Test {
 protected:
  void SetUp() override {
    test::freshUi();
    resetComposition();
    std::lock_guard<std::mutex> l(uiState().mu);
    uiState().panic = uiState().bright = false;
    uiState().dispManual.clear();
    uiState().toast = {};
    uiState().profileExe.clear();
  }
  // Built before SetUp and anew for each test, so the fakes are in place before the first frame
  // and start with no calls.
  FakeServices sv;
};

// Windows key codes for Ctrl, Shift and Alt. The sets passed to frame() hold the keys that are
// down in that frame.
constexpr int C = 17, S = 16, A = 18;

}  // namespace

// The rows run in order on one shared state, so their order matters: "voice" switches on Auto
// Toon, and only then does "vnext" move to Robot. Moving or adding a row can change later toasts
// and the final checks.
TEST_F(Hotkey, EveryKeyDoesItsStepWithItsToast) {
  struct Row {
    const char* name;
    std::set<int> keys;
    const char* toast;  // "" = no toast
    std::vector<std::string> calls;
  } rows[] = {
      {"toggle", {119}, "Crosshair OFF", {}},
      {"next", {120}, "Cyan Dot", {}},
      {"bright", {121}, "Brightness boost ON", {"setBrightness 1.20"}},
      {"mic", {122}, "", {"toggleMic"}},
      {"panic", {123}, "Everything hidden \xC2\xB7 press again to show", {}},
      {"keep", {S, 80}, "\xE2\x96\xB6 Keep running: ON \xC2\xB7 game.exe", {"toggleKeep"}},
      {"panel", {C, S, 79}, "", {"openWin http://127.0.0.1:1/?k=x 1280,860"}},
      {"display", {C, S, 78}, "Display: Night vision", {}},
      {"clip", {C, S, 82}, "Instant replay is now on \xC2\xB7 the next press saves a clip", {"replayEnsure"}},
      {"deck", {C, S, 68}, "", {"toggleDeck"}},
      {"voice", {C, A, 86}, "Voice: Auto Toon", {}},
      {"vnext", {C, A, 66}, "Voice: Robot", {}},
      {"sclip", {C, A, 75}, "Clipped 3.5 s \xC2\xB7 it's on your Soundboard", {"sfxClip 10"}},
      {"sstop", {C, A, 88}, "Sounds stopped", {"sfxPlay '' once"}},
  };
  // Sets a boost that differs from the default, so the brightness row proves the setting is used,
  // and shows the crosshair so that the first press hides it.
  update([](Config& c) {
    c.bright = 1.2;
    c.show = true;
  });
  test::FrameLoop l;
  l.frame();
  for (const Row& r : rows) {
    clearToast();
    sv.calls.clear();
    l.frame(r.keys);
    EXPECT_EQ(toastText(), r.toast) << r.name;
    EXPECT_EQ(sv.events(), r.calls) << r.name;
    // A frame with no keys lets go of them, so the next row counts as a new press.
    l.frame();
  }
  Config c = *snapshot().cfg;
  EXPECT_FALSE(c.show);
  EXPECT_EQ(c.active, 1);
  EXPECT_TRUE(c.replay.on);
  EXPECT_TRUE(c.voice.on);
  EXPECT_EQ(c.voice.preset, "robot");
  // Held to the end of the test, so no toast helper may be called below this line.
  std::lock_guard<std::mutex> g(uiState().mu);
  EXPECT_TRUE(uiState().bright);
  EXPECT_TRUE(uiState().panic);
  EXPECT_EQ(uiState().dispManual, "night");
}

TEST_F(Hotkey, FiresOnThePressEdgeOnly) {
  update([](Config& c) { c.show = true; });
  test::FrameLoop l;
  for (int i = 0; i < 5; i++) l.frame({119});
  EXPECT_FALSE(snapshot()->show);
  // The toast colour tells off from on: grey here, cyan after the second press.
  EXPECT_EQ(toastCol(), 0x8FA3B8u);
  l.frame();
  l.frame({119});
  EXPECT_TRUE(snapshot()->show);
  EXPECT_EQ(toastText(), "Crosshair ON");
  EXPECT_EQ(toastCol(), 0x00E5FFu);
  // A key already held when the program starts fires at the first poll.
  resetComposition();
  // The reset above forgets which keys were down, and a new loop stands for a fresh start. The
  // crosshair is shown at this point, so a press that fires hides it.
  test::FrameLoop fresh;
  fresh.frame({119});
  EXPECT_FALSE(snapshot()->show);
}

// Frames whose keys answer as in the last one are not looked at again; a
// binding made meanwhile still fires for a key that was already down.
TEST_F(Hotkey, ABindingMadeWhileItsKeyIsHeldFiresAtTheNextFrame) {
  // Key code 0 means unbound, so the key held in the next two frames has nothing to fire.
  update([](Config& c) { c.keys["next"].vk = 0; });
  const int active = snapshot()->active;
  test::FrameLoop l;
  l.frame({120});
  l.frame({120});
  EXPECT_EQ(snapshot()->active, active);
  update([](Config& c) { c.keys["next"].vk = 120; });
  // The key never went up, but the new binding has not seen it down yet, so this counts as its
  // press. The two frames after it must not fire again.
  l.frame({120});
  EXPECT_EQ(snapshot()->active, active + 1);
  l.frame({120});
  l.frame({120});
  EXPECT_EQ(snapshot()->active, active + 1);
}

TEST_F(Hotkey, ModifierRules) {
  test::FrameLoop l;
  // The recorded calls are not cleared in this test, so the counts add up: none here, one after
  // the exact press, still one after Alt + Shift, and three at the end.
  l.frame({C, S, A, 79});  // "panel" wants exactly Ctrl + Shift
  EXPECT_TRUE(sv.events().empty());
  l.frame();
  l.frame({C, S, 79});
  EXPECT_EQ(sv.events().size(), 1u);
  l.frame();
  l.frame({A, S, 80});  // "keep" wants exactly Shift
  EXPECT_EQ(sv.events().size(), 1u);
  // Others want at least their modifiers: Ctrl + F8 still toggles.
  bool before = snapshot()->show;
  l.frame({C, 119});
  EXPECT_NE(snapshot()->show, before);
  // Letting go of a modifier and taking it again is a new press.
  l.frame({C, S, 79});
  // The letter key stays down throughout; only Ctrl goes up and comes back, and that alone makes
  // the third call.
  l.frame({S, 79});
  l.frame({C, S, 79});
  EXPECT_EQ(sv.events().size(), 3u);
}

TEST_F(Hotkey, UnboundAndMouseButtons) {
  update([](Config& c) {
    c.keys["toggle"].vk = 0;
    // Mouse buttons go through the same key codes as the keyboard; 6 is the second side button.
    c.keys["next"] = Key{6, false, false, false, "Mouse 5"};
  });
  {  // set past the repair, which would bind the key again
    std::lock_guard<std::mutex> g(cfgMutex());
    liveConfigLocked().keys.erase("mic");
    // This edit does not go through update, so the version has to be raised by hand for the change
    // to be noticed.
    cfgVerLocked()++;
  }
  bool show = snapshot()->show;
  test::FrameLoop l;
  // Key code 0 is reported as down as well, to show that an unbound action does not match it. The
  // other two are the usual toggle and mic keys.
  l.frame({0, 119, 122});
  EXPECT_EQ(snapshot()->show, show);
  EXPECT_TRUE(sv.events().empty());
  l.frame({6});
  EXPECT_EQ(snapshot()->active, 1);
  EXPECT_EQ(toastText(), snapshot()->list[1].name);
  EXPECT_EQ(toastCol(), 0xE8F1FFu);
}

TEST_F(Hotkey, DisplayKeyTwiceRestoresNormal) {
  test::FrameLoop l;
  l.frame({C, S, 78});
  EXPECT_EQ(toastText(), "Display: Night vision");
  EXPECT_EQ(toastCol(), 0xFFE600u);
  l.frame();
  l.frame({C, S, 78});
  EXPECT_EQ(toastText(), "Display: normal");
  EXPECT_EQ(toastCol(), 0x8FA3B8u);
  {
    std::lock_guard<std::mutex> g(uiState().mu);
    EXPECT_EQ(uiState().dispManual, "");
  }
  {  // set past the repair, which would pick the first profile
    std::lock_guard<std::mutex> g(cfgMutex());
    // With a profile that does not exist, the press has to end in the normal display and not in an
    // unknown one.
    liveConfigLocked().display.hotkey = "nosuch";
    cfgVerLocked()++;
  }
  l.frame();
  l.frame({C, S, 78});
  EXPECT_EQ(toastText(), "Display: normal");
}

TEST_F(Hotkey, ClipSavesOnlyOnceReplayIsOn) {
  test::FrameLoop l;
  l.frame({C, S, 82});
  // The first press only switches replay on, as there is nothing recorded to save yet. The second
  // press saves, and afterClip must come after saveClip.
  EXPECT_EQ(sv.events(), std::vector<std::string>{"replayEnsure"});
  l.frame();
  sv.calls.clear();
  clearToast();
  l.frame({C, S, 82});
  EXPECT_EQ(sv.events(), (std::vector<std::string>{"saveClip", "afterClip"}));
  EXPECT_EQ(toastText(), "");
}

TEST_F(Hotkey, FullActionQueueOnePerFrameInOrder) {
  update([](Config& c) { c.show = true; });
  const char* queued[8] = {"xhair", "zoom", "next", "scope", "bogus", "voice:robot", "voice:robot", "panic"};
  // The queue holds eight actions, and each of them has to be accepted for the ninth to be the one
  // that is refused.
  for (const char* a : queued) ASSERT_TRUE(sendAction(a));
  EXPECT_FALSE(sendAction("bright"));  // the ninth is dropped
  const char* toasts[8] = {"Crosshair OFF", "Zoom ON", "Cyan Dot", "", "", "Voice: Robot", "Voice changer OFF",
                           "Everything hidden \xC2\xB7 press again to show"};
  test::FrameLoop l;
  for (int i = 0; i < 8; i++) {
    clearToast();
    // Each frame takes one action from the queue. An unknown one such as "bogus" shows nothing but
    // still uses up its frame, so the toasts stay in step with the list.
    l.frame();
    EXPECT_EQ(toastText(), toasts[i]) << queued[i];
  }
  clearToast();
  l.frame();
  EXPECT_EQ(toastText(), "");  // nothing left: the dropped "bright" never runs
  std::lock_guard<std::mutex> g(uiState().mu);
  EXPECT_FALSE(uiState().bright);
}

TEST_F(Hotkey, DeckActions) {
  test::FrameLoop l;
  // Exactly eight actions, which fill the queue; a ninth would be dropped.
  for (const char* a : {"mic", "cursor", "keep", "bright", "bright", "display", "vnext", "clip"}) sendAction(a);
  std::vector<std::string> toasts;
  bool reapplyAsked = false;
  for (int i = 0; i < 8; i++) {
    clearToast();
    l.frame();
    toasts.push_back(toastText());
    if (i == 1) {  // the "cursor" action's frame; the next frame's re-apply step takes the request
      // The request lives for one frame only, so it has to be read here, between the frame that
      // makes it and the next one that clears it.
      std::lock_guard<std::mutex> g(uiState().mu);
      reapplyAsked = uiState().cursorReapply;
    }
  }
  EXPECT_EQ(toasts, (std::vector<std::string>{"", "", "\xE2\x96\xB6 Keep running: ON \xC2\xB7 game.exe",
                                              "Brightness boost ON", "Brightness boost OFF", "Display: Night vision",
                                              "Voice: Robot",
                                              "Instant replay is now on \xC2\xB7 the next press saves a clip"}));
  // No boost was set in this test, so the default of 1.50 is used, and the second press goes back
  // to 1.00.
  EXPECT_EQ(sv.events(), (std::vector<std::string>{"toggleMic", "toggleKeep", "setBrightness 1.50",
                                                   "setBrightness 1.00", "replayEnsure"}));
  EXPECT_TRUE(snapshot()->cursor.on);
  EXPECT_TRUE(reapplyAsked);
  std::lock_guard<std::mutex> g(uiState().mu);
  EXPECT_FALSE(uiState().cursorReapply);
}

TEST_F(Hotkey, VoiceByIdSwitchesOffWhenAlreadyOn) {
  test::FrameLoop l;
  sendAction("voice:giant");
  l.frame();
  EXPECT_TRUE(snapshot()->voice.on);
  EXPECT_EQ(toastText(), "Voice: Giant");
  // The same id while the changer is on switches it off; sent once more below, it switches on
  // again with the same voice.
  sendAction("voice:giant");
  l.frame();
  EXPECT_FALSE(snapshot()->voice.on);
  EXPECT_EQ(toastText(), "Voice changer OFF");
  sendAction("voice:giant");
  l.frame();
  EXPECT_TRUE(snapshot()->voice.on);
  EXPECT_EQ(snapshot()->voice.preset, "giant");
}

TEST_F(Hotkey, PeriodicStepsInsideTheHotkeys) {
  test::FrameLoop l;
  l.frame();
  l.frame();
  // Both run in the first frame; the voice tick again only after 0.2 s.
  int ticks = 0, listens = 0;
  // Each comparison adds 0 or 1, so one pass counts both kinds of call.
  for (const std::string& c : sv.calls) ticks += c == "voiceTick", listens += c == "sfxListen mic";
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(listens, 1);
  // Goes past the 0.2 s wait. The list is not cleared before the recount, so the total is two
  // ticks: the first one and this one.
  l.t += 300ms;
  l.frame();
  ticks = 0;
  for (const std::string& c : sv.calls) ticks += c == "voiceTick";
  EXPECT_EQ(ticks, 2);
  // No keep-alive while the clip key is unbound.
  update([](Config& c) { c.keys["sclip"].vk = 0; });
  l.t += 4s;
  // The first frame recorded a listen call, which would fail the check below if it stayed in the
  // list.
  sv.calls.clear();
  l.frame();
  for (const std::string& c : sv.calls) EXPECT_NE(c, "sfxListen mic");
}

// Favourites are stepped through when there are some, otherwise the built-in voices, and both
// lists wrap round. A voice that is not in the list leads to its first entry. In the row with "a"
// twice the last match counts: from index 2 the step wraps to index 0, which is "a" again; the
// first match would have given "b".
TEST(NextVoice, Rule) {
  std::vector<VoiceRef> builtin = {{"v1", "One"}, {"v2", "Two"}};
  struct Case {
    std::vector<std::string> favs;
    const char* from;
    const char* want;
  } cases[] = {
      {{"a", "b", "c"}, "b", "c"}, {{"a", "b", "c"}, "c", "a"}, {{"a", "b", "c"}, "zz", "a"},
      {{"a", "b", "a"}, "a", "a"}, {{}, "v1", "v2"},            {{}, "v2", "v1"},
      {{}, "mine1", "v1"},
  };
  for (const Case& k : cases) {
    Config c;
    c.voice.favs = k.favs;
    c.voice.preset = k.from;
    nextVoice(c, builtin);
    EXPECT_EQ(c.voice.preset, k.want) << k.from;
    // Stepping to a voice also switches the changer on, which the test had not done itself.
    EXPECT_TRUE(c.voice.on);
  }
  Config own;
  own.voice.mine.push_back(VoiceFx{"mine1", "My Voice"});
  own.voice.preset = "mine1";
  EXPECT_EQ(voiceName(own, builtin), "My Voice");
  own.voice.preset = "v2";
  EXPECT_EQ(voiceName(own, builtin), "Two");
  // An id found in neither list gets the name of the first built-in voice, so there is still a
  // name to show.
  own.voice.preset = "gone";
  EXPECT_EQ(voiceName(own, builtin), "One");
}

TEST(NextVoice, BuiltInVoicesAreTheVoiceTable) {
  // Not part of the fixture, so this reads the program's own services and not the fakes.
  std::vector<VoiceRef> all = ActionServices(actionServices()).builtinVoices();
  // Stops here on a wrong count, since the first two entries are read by index below. Adding or
  // removing a built-in voice means changing this number.
  ASSERT_EQ(all.size(), 47u);
  Config c;
  c.voice.preset = all[0].id;
  // The new Config is expected to have no favourites, so the step goes through the built-in list
  // from entry 0 to entry 1.
  nextVoice(c, all);
  EXPECT_EQ(c.voice.preset, all[1].id);
  EXPECT_EQ(voiceName(c, all), all[1].name);
}
