// deckPress and the keyboard it synthesises.
#include "deck/actions.h"

#include <charconv>
#include <chrono>
#include <thread>

#include "base/numfmt.h"
#include "base/utf8.h"
#include "core/deckfix.h"
#include "core/paths.h"
#include "core/services.h"
#include "core/store.h"
#include "core/ui.h"
#include "games/library.h"
#include "os/files.h"
#include "os/process.h"
#include "os/shell.h"

namespace om {

namespace {

constexpr uint32_t kWarn = 0xFFB347, kInfo = 0x00E5FF;
constexpr auto kKeyWait = std::chrono::milliseconds(150);
constexpr size_t kRunRecords = 200;

struct NamedKey {
  const char* name;
  int vk;
};
// Names are compared exactly, case included; deckPress ignores a media value that is not in this
// table.
const NamedKey kMedia[] = {{"play", 0xB3}, {"next", 0xB0},    {"prev", 0xB1}, {"stop", 0xB2},
                           {"volup", 0xAF}, {"voldown", 0xAE}, {"mute", 0xAD}};

struct Shortcut {
  const char* name;
  std::vector<int> chord;
};
const Shortcut kChords[] = {{"snip", {0x5B, 0x10, 0x53}},   {"screenshot", {0x5B, 0x2C}},
                            {"desktop", {0x5B, 0x44}},      {"taskmgr", {0x11, 0x10, 0x1B}},
                            {"explorer", {0x5B, 0x45}},     {"settings", {0x5B, 0x49}},
                            {"gamebar", {0x5B, 0x47}}};

// Every key of the row down in order, then up in reverse, with no pause.
void chord(const std::vector<int>& keys) {
  for (int vk : keys) os::keybdEvent(vk, 0);
  // The test comes before the decrement, so the unsigned index runs from the last key down to 0
  // and an empty row does nothing. For "snip" the releases are 0x53, 0x10, 0x5B.
  for (size_t i = keys.size(); i-- > 0;) os::keybdEvent(keys[i], os::kKeyUp);
}

// Windows' own programs start by full path from the system folder, so a
// program of the same name planted elsewhere on the search path never runs.
void startSystem(const char* exe, const std::vector<std::string>& args) {
  os::startProgram(os::joinPath(os::systemDir(), exe), args, true);
}

// Looks among the chords first, then among the fixed names below; a value found in neither does
// nothing.
void runSys(const std::string& v) {
  for (const auto& s : kChords)
    if (v == s.name) return chord(s.chord);
  if (v == "calc") startSystem("calc.exe", {});
  else if (v == "lock") startSystem("rundll32.exe", {"user32.dll,LockWorkStation"});
  else if (v == "sleep") startSystem("rundll32.exe", {"powrprof.dll,SetSuspendState", "0,1,0"});
  else if (v == "volmix") os::shellOpen("ms-settings:apps-volume");
}

void runApp(const std::string& path) {
  if (!okAppPath(path)) return;
  // Folders pass as well as files. Only a path that is neither gets the toast, which shows its
  // last part alone.
  if (!os::isFile(path) && !os::isDir(path)) {
    flash("Can't find " + baseName(path), kWarn);
    return;
  }
  runExe(path, "", dirName(path));
}

void runSfx(const std::string& v) {
  if (v == "clip") {
    // Runs on its own thread so that the key press returns at once; the toast follows when sfxClip
    // is done.
    std::thread([] {
      auto [text, col] = clipToast(sfxClip(10));
      flash(text, col);
    }).detach();
  } else if (v == "stop" || sfxPlayingID() == v) {
    // Pressing the key of the sound that is now playing takes the same branch as "stop", so one
    // key both starts and stops its sound.
    sfxPlay("", false);
  } else {
    sfxPlay(v, false);
  }
}

// Runs f about 150 ms later on a detached thread, so deckPress returns first. The closure owns f,
// and f must own whatever it uses, because the caller's locals are gone by then.
template <class F>
void later(F f) {
  std::thread([f = std::move(f)] {
    std::this_thread::sleep_for(kKeyWait);
    f();
  }).detach();
}

}  // namespace

std::pair<std::string, uint32_t> clipToast(const SfxClipResult& r) {
  if (!r.err.empty()) return {r.err, kWarn};
  return {"Clipped " + ftoa1(r.sec) + " s \u00b7 it's on your Soundboard", kInfo};
}

std::vector<os::KbInput> chordRecords(const Key& k) {
  std::vector<uint16_t> vks;
  if (k.ctrl) vks.push_back(0x11);
  if (k.shift) vks.push_back(0x10);
  if (k.alt) vks.push_back(0x12);
  // The main key goes last, so the modifiers are already down when it is pressed. Ctrl+Shift with
  // key 0x53 gives six records: 0x11, 0x10, 0x53 down, then 0x53, 0x10, 0x11 up.
  vks.push_back(uint16_t(k.vk));
  std::vector<os::KbInput> r;
  for (uint16_t vk : vks) r.push_back({vk, 0, 0});
  for (size_t i = vks.size(); i-- > 0;) r.push_back({vks[i], 0, os::kKeyUp});
  return r;
}

std::vector<std::vector<os::KbInput>> textRuns(const std::string& s) {
  std::vector<uint16_t> units;
  for (size_t i = 0; i < s.size();) {
    char32_t c = 0xFFFD;
    size_t n = decodeUtf8(s, i, c);
    // A byte that does not decode counts as one replacement character. Stepping over exactly one
    // byte keeps the loop moving and lets the valid text after it through.
    if (n == 0) {
      c = 0xFFFD;
      n = 1;
    }
    i += n;
    if (c > 0xFFFF) {
      // Splits a character above U+FFFF into a surrogate pair. U+1F600 leaves 0xF600; its upper
      // bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
      c -= 0x10000;
      units.push_back(uint16_t(0xD800 + (c >> 10)));
      units.push_back(uint16_t(0xDC00 + (c & 0x3FF)));
    } else {
      units.push_back(uint16_t(c));
    }
  }
  std::vector<std::vector<os::KbInput>> runs;
  for (uint16_t u : units) {
    // The limit is tested only before a press and its release are added together, so the two never
    // land in different runs. A surrogate pair, however, may be split between two runs.
    if (runs.empty() || runs.back().size() >= kRunRecords) runs.emplace_back();
    runs.back().push_back({0, u, os::kUnicode});
    runs.back().push_back({0, u, os::kUnicode | os::kKeyUp});
  }
  return runs;
}

void sendKeys(const Key& k) { os::sendInput(chordRecords(k)); }

void typeText(const std::string& s) {
  for (const auto& run : textRuns(s)) os::sendInput(run);
}

std::string pageAnswer(const std::string& value) {
  if (value == "next" || value == "prev") return "page:" + value;
  long long n = 0;
  const char* b = value.data();
  const char* e = b + value.size();
  if (b != e && *b == '+') b++;  // a leading plus reads as the number after it
  auto [p, ec] = std::from_chars(b, e, n);
  // The whole value must be a number that fits 32 bits: "+2" gives "page:2", while "3x", an empty
  // value and 3000000000 all give "page:0".
  if (ec != std::errc() || p != e || n < INT32_MIN || n > INT32_MAX) n = 0;
  return "page:" + std::to_string(n);
}

// Answers with a text only for a "page" key; every other type acts here and gives "". `snap` must
// live to the end, since the pages, the button and its value are references into that document.
std::string deckPress(int page, int i) {
  auto snap = snapshot();
  const auto& pages = snap->deck.pages;
  // An index outside the current document gives "" and does nothing. The sign is tested before the
  // cast to an unsigned type.
  if (page < 0 || size_t(page) >= pages.size()) return "";
  const auto& buttons = pages[size_t(page)].buttons;
  if (i < 0 || size_t(i) >= buttons.size()) return "";
  const DeckAct& a = buttons[size_t(i)].act;
  const std::string& t = a.type;
  const std::string& v = a.value;
  if (t == "app") runApp(v);
  else if (t == "sfx") runSfx(v);
  else if (t == "sys") runSys(v);
  else if (t == "url") os::shellOpen(v);
  else if (t == "keys") {
    // The key is copied into the closure because `a` points into the snapshot, which may be gone
    // when the thread wakes.
    if (a.key) later([k = *a.key] { sendKeys(k); });
  } else if (t == "page") return pageAnswer(v);
  else if (t == "text") later([v] { typeText(v); });
  else if (t == "media") {
    for (const auto& m : kMedia)
      if (v == m.name) mediaKey(m.vk);
  } else if (t == "ombrel") sendAction(v);
  else if (t == "voice") sendAction(v == "toggle" ? "voice" : v == "next" ? "vnext" : "voice:" + v);
  else if (t == "launch") {
    GamePtr g = libGame(v);
    // An unknown game id, or a game with nothing set to run, is passed over without a toast.
    if (g && g->run.set()) launchGame(*g);
  }
  return "";
}

}  // namespace om
