/*
 * Presses keys on made-up deck pages and checks both the text deckPress() returns and what the
 * fake platform recorded. A test calls decktest::fresh() first, stores its pages with setPages(),
 * presses by page and key index, then reads effects() or sends(). Page keys answer with text and
 * leave no effect, while the other keys act and answer with an empty string. Chords, typed text
 * and sound clips finish after the press has returned, so their tests poll for up to two seconds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "core/services.h"
#include "core/ui.h"
#include "deck/actions.h"
#include "deck/decktest.h"
#include "tempfiles.h"

using namespace om;
using decktest::btn;
using decktest::effects;
using V = std::vector<std::string>;

namespace {

// btn() has no parameter for a chord, so it is filled in here; the action's value stays empty.
DeckBtn keysBtn(int vk, bool ctrl, bool shift, bool alt) {
  DeckBtn b = btn("keys");
  Key k;
  k.vk = vk;
  k.ctrl = ctrl;
  k.shift = shift;
  k.alt = alt;
  b.act.key = k;
  return b;
}

// Waits up to 2 s for the number of SendInput calls to reach n.
std::vector<std::vector<os::KbInput>> waitSends(size_t n) {
  // On a timeout this returns whatever was sent so far, so callers must check the size before they
  // index the result.
  for (int i = 0; i < 200 && decktest::sends().size() < n; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return decktest::sends();
}

}  // namespace

// Page values must be a whole number or exactly "next" or "prev"; "Next", "3x" and a number too
// big for an int all answer page:0. In the "kb" lines keys go up in reverse order: snip presses
// 91, 16, 83 and releases 83, 16, 91.
TEST(DeckPress, EachActionAndItsAnswer) {
  struct Case {
    DeckBtn b;
    std::string answer;
    V fx;
  } cases[] = {
      {btn("page", "next"), "page:next", {}},
      {btn("page", "prev"), "page:prev", {}},
      {btn("page", "3"), "page:3", {}},
      {btn("page", "-2"), "page:-2", {}},
      {btn("page", "Next"), "page:0", {}},
      {btn("page", "abc"), "page:0", {}},
      {btn("page", "3x"), "page:0", {}},
      {btn("page", ""), "page:0", {}},
      {btn("page", "99999999999"), "page:0", {}},
      {btn("sys", "snip"), "", {"kb 91 16 83 ^83 ^16 ^91"}},
      {btn("sys", "screenshot"), "", {"kb 91 44 ^44 ^91"}},
      {btn("sys", "desktop"), "", {"kb 91 68 ^68 ^91"}},
      {btn("sys", "taskmgr"), "", {"kb 17 16 27 ^27 ^16 ^17"}},
      {btn("sys", "explorer"), "", {"kb 91 69 ^69 ^91"}},
      {btn("sys", "settings"), "", {"kb 91 73 ^73 ^91"}},
      {btn("sys", "gamebar"), "", {"kb 91 71 ^71 ^91"}},
      {btn("sys", "calc"), "", {"start /fake/windows/system32/calc.exe"}},
      {btn("sys", "lock"), "", {"start /fake/windows/system32/rundll32.exe user32.dll,LockWorkStation"}},
      {btn("sys", "sleep"), "", {"start /fake/windows/system32/rundll32.exe powrprof.dll,SetSuspendState 0,1,0"}},
      {btn("sys", "volmix"), "", {"open ms-settings:apps-volume"}},
      {btn("url", "https://example.com/a?b=1"), "", {"open https://example.com/a?b=1"}},
      {btn("media", "play"), "", {"media 179"}},
      {btn("media", "voldown"), "", {"media 174"}},
      {btn("ombrel", "xhair"), "", {"queue xhair"}},
      {btn("voice", "toggle"), "", {"queue voice"}},
      {btn("voice", "next"), "", {"queue vnext"}},
      {btn("voice", "robot"), "", {"queue voice:robot"}},
      {btn("app", "C:\\Games\\gone\\game.exe"), "", {"toast Can't find game.exe #FFB347"}},
      {btn("launch", "steam:none"), "", {}},
      {btn("keys"), "", {}},  // no chord: repaired away, nothing runs
      {btn("none"), "", {}},
      {btn(""), "", {}},
  };
  // The state is cleared for each case because the fakes add up what they record. The tested key
  // sits at index 1 behind an idle one, so a press that ignored the index would show.
  for (const auto& c : cases) {
    decktest::fresh();
    std::vector<DeckBtn> keys{btn("none"), c.b};
    decktest::setPages({keys});
    EXPECT_EQ(deckPress(0, 1), c.answer) << c.b.act.type << " " << c.b.act.value;
    EXPECT_EQ(effects(), c.fx) << c.b.act.type << " " << c.b.act.value;
  }
}

TEST(DeckPress, IndexesOutsideTheDeckRunNothing) {
  decktest::fresh();
  decktest::setPages({{btn("page", "next")}, {btn("page", "prev")}}, 2, 1);
  EXPECT_EQ(deckPress(1, 0), "page:prev");
  // Index 2 is the first past a 2 x 1 page; the huge and the most negative values would show
  // arithmetic done before the range check.
  for (auto [p, i] : {std::pair{-1, 0}, {2, 0}, {0, -1}, {0, 2}, {0, 1 << 30}, {INT32_MIN, 0}})
    EXPECT_EQ(deckPress(p, i), "") << p << "," << i;
  EXPECT_EQ(deckPress(0, 1), "");  // the page's second key is empty
  EXPECT_EQ(effects(), V{});
}

TEST(DeckPress, AppStartsByFullPathFromItsFolder) {
  decktest::fresh();
  // Host paths have no drive letters: a file named like one stands in, in the
  // current folder.
  std::string tmp = testfs::tempDir("deckapp");
  auto cwd = std::filesystem::current_path();
  // The backslash name is relative on the host, so the file is found only while this is the
  // current folder. The checks up to the switch back are EXPECTs, which carry on after a failure,
  // so the old folder is always restored.
  std::filesystem::current_path(tmp);
  testfs::put(tmp + "/C:\\Tools\\run.exe", "MZ");
  decktest::setPages({{btn("app", "C:\\Tools\\run.exe"), btn("app", "C:\\Tools\\run.exe"), btn("app", "C:\\Tools\\x.bat")}});
  // The repair refuses the script, and so would the check before the start.
  EXPECT_EQ(deckPress(0, 0), "");
  EXPECT_EQ(deckPress(0, 2), "");
  std::filesystem::current_path(cwd);
  // One line proves that only the first key started anything; the fake notes the working folder
  // after a tab and "@".
  EXPECT_EQ(effects(), V{"open C:\\Tools\\run.exe\t@C:\\Tools"});
}

TEST(DeckPress, OffersToTheActionQueueAreDroppedWhenFull) {
  decktest::fresh();
  decktest::setPages({{btn("ombrel", "zoom"), btn("voice", "toggle")}});
  // Eight actions fill the queue that fresh() emptied. ASSERT stops the test if one is refused,
  // since the presses below need it exactly full.
  for (int i = 0; i < 8; i++) ASSERT_TRUE(sendAction("a" + std::to_string(i)));
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(deckPress(0, 0), "");
  EXPECT_EQ(deckPress(0, 1), "");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));  // never waits
  // Both presses are missing here, and the older entries keep their order: a full queue loses the
  // newcomer, not the oldest.
  EXPECT_EQ(effects(), (V{"queue a0", "queue a1", "queue a2", "queue a3", "queue a4", "queue a5", "queue a6", "queue a7"}));
}

TEST(DeckPress, SoundClipToastsTheRecordersAnswer) {
  using T = std::pair<std::string, uint32_t>;
  // An empty error means success and the length is shown with one decimal, so 10 becomes "10.0 s".
  // With an error, its text is shown as it is in the other colour.
  EXPECT_EQ(clipToast({4.2, ""}), (T{"Clipped 4.2 s \u00b7 it's on your Soundboard", 0x00E5FF}));
  EXPECT_EQ(clipToast({10, ""}), (T{"Clipped 10.0 s \u00b7 it's on your Soundboard", 0x00E5FF}));
  EXPECT_EQ(clipToast({0, "No sound in the last 10 seconds."}), (T{"No sound in the last 10 seconds.", 0xFFB347}));

  decktest::fresh();
  decktest::setPages({{btn("sfx", "clip")}});
  EXPECT_EQ(deckPress(0, 0), "");  // the clip is made on a task of its own
  std::string shown;
  // The sleep comes before the lock, so the UI state is held only for the short read and the
  // clip's task can set the toast in between.
  for (int i = 0; i < 200 && shown.empty(); i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard<std::mutex> l(uiState().mu);
    shown = uiState().toast.text;
  }
  // The recorder's answer is asked for again instead of being spelled out, so the test holds
  // whether or not a clip can be made here.
  EXPECT_EQ(shown, clipToast(sfxClip(10)).first);
}

TEST(DeckKeys, ChordIsOneSendInputAfterTheWait) {
  decktest::fresh();
  decktest::setPages({{keysBtn(0x74, true, true, false)}});
  // Taken before the press, so the 150 ms lower bound below covers the whole delay.
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(deckPress(0, 0), "");
  EXPECT_TRUE(decktest::sends().empty());  // the press returns before the keys go
  auto s = waitSends(1);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150));
  ASSERT_EQ(s.size(), 1u);
  // The modifiers go down before the key and come up after it, in reverse; flag 2 marks a release.
  // Ctrl+Shift+0x74 therefore needs six records, all in one call.
  std::vector<os::KbInput> want{{0x11, 0, 0}, {0x10, 0, 0}, {0x74, 0, 0}, {0x74, 0, 2}, {0x10, 0, 2}, {0x11, 0, 2}};
  EXPECT_EQ(s[0], want);
  EXPECT_EQ(chordRecords(keysBtn(0x41, false, false, true).act.key.value()),
            (std::vector<os::KbInput>{{0x12, 0, 0}, {0x41, 0, 0}, {0x41, 0, 2}, {0x12, 0, 2}}));
}

TEST(DeckKeys, TextRunsOfUnicodeRecords) {
  // Turns runs back into UTF-16 units while checking their form: each unit is a press (flag 4)
  // followed by its release (4 + 2 = 6), with the unit in scan and vk left at 0.
  auto units = [](const std::vector<std::vector<os::KbInput>>& runs) {
    std::vector<int> u;
    for (const auto& run : runs)
      for (size_t i = 0; i < run.size(); i += 2) {
        EXPECT_EQ(run[i].flags, 4u);
        EXPECT_EQ(run[i + 1].flags, 6u);
        EXPECT_EQ(run[i].scan, run[i + 1].scan);
        EXPECT_EQ(run[i].vk, 0);
        u.push_back(run[i].scan);
      }
    return u;
  };
  // 150 characters make 300 records. A run holds 100 characters, so the first has 200 records and
  // the second the remaining 100.
  auto runs = textRuns(std::string(150, 'a'));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].size(), 200u);
  EXPECT_EQ(runs[1].size(), 100u);
  // U+1F3AE lies above 0xFFFF, so it goes out as the surrogates 0xD83C and 0xDFAE.
  EXPECT_EQ(units(textRuns("\xF0\x9F\x8E\xAE")), (std::vector<int>{0xD83C, 0xDFAE}));  // an emoji: two halves
  // A stray byte and a sequence cut off at the end each become U+FFFD. The literal is split
  // because "\xFFb" would read the b as another hex digit.
  EXPECT_EQ(units(textRuns("a\xFF" "b\xC3")), (std::vector<int>{'a', 0xFFFD, 'b', 0xFFFD}));
  EXPECT_EQ(units(textRuns("\xE2\x9C\x93")), std::vector<int>{0x2713});
  EXPECT_TRUE(textRuns("").empty());

  decktest::fresh();
  decktest::setPages({{btn("text", std::string(150, 'x'))}});
  EXPECT_EQ(deckPress(0, 0), "");
  auto s = waitSends(2);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].size(), 200u);
  EXPECT_EQ(s[1].size(), 100u);
}
