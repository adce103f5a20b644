/*
 * Sets up and reads back the state that deck tests share: config, fake platform, action queue and
 * toast. fresh() has to run before setPages(), because it loads the settings anew. After the
 * presses, effects() gathers the records into lines and sends() returns the raw keyboard calls.
 */
#include "deck/decktest.h"

#include <cstdio>
#include <cstdlib>

#include "core/frame.h"
#include "core/store.h"
#include "core/ui.h"
#include "fakeos.h"
#include "os/audio_host.h"
#include "os/input_host.h"
#include "tempfiles.h"

namespace decktest {

using namespace om;

void fresh() {
  ::setenv("APPDATA", testfs::tempDir("deck").c_str(), 1);
  // Loaded after APPDATA has moved, so the settings come from the new folder.
  loadConfig();
  fakeos::reset();
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    // The calc, lock and sleep keys start these programs; lock and sleep share rundll32.exe.
    for (const char* exe : {"calc.exe", "rundll32.exe"}) fakeos::state().existingFiles.insert(std::string("/fake/windows/system32/") + exe);
  }
  fakeinput::reset();
  fakeaudio::with([](fakeaudio::Audio& a) { a.keys.clear(); });
  // Actions left by an earlier test would otherwise turn up in effects().
  while (takeAction()) {
  }
  std::lock_guard<std::mutex> l(uiState().mu);
  uiState().toast = {};
}

DeckBtn btn(const std::string& type, const std::string& value, const std::string& img) {
  DeckBtn b;
  b.act.type = type;
  b.act.value = value;
  b.img = img;
  return b;
}

void setPages(const std::vector<std::vector<DeckBtn>>& pages, int cols, int rows) {
  update([&](Config& c) {
    c.deck.pages.clear();
    for (const auto& keys : pages) {
      DeckPage p;
      p.name = "P" + std::to_string(c.deck.pages.size() + 1);
      p.cols = cols;
      p.rows = rows;
      p.buttons = keys;
      // Pads a short page with default keys and cuts a long one: one key on a 2 x 1 page gets an
      // empty neighbour, and a third would be dropped.
      p.buttons.resize(size_t(cols * rows));
      c.deck.pages.push_back(p);
    }
  });
}

// Lines are grouped by kind, not by time. Reading empties the action queue, so a second call has
// no "queue" lines, while the other records stay.
std::vector<std::string> effects() {
  std::vector<std::string> r;
  {
    std::lock_guard<std::mutex> l(fakeos::state().mu);
    for (const auto& s : fakeos::state().started) {
      std::string line = "start " + s.path;
      for (const auto& a : s.args) line += " " + a;
      r.push_back(line);
    }
    for (const auto& o : fakeos::state().opened) r.push_back("open " + o);
  }
  {
    std::lock_guard<std::mutex> l(fakeinput::input().mu);
    std::string kb;
    // All key events join into one line: 91 down, 68 down, 68 up, 91 up gives "kb 91 68 ^68 ^91".
    for (auto [vk, flags] : fakeinput::input().events) kb += " " + std::string(flags & os::kKeyUp ? "^" : "") + std::to_string(vk);
    if (!kb.empty()) r.push_back("kb" + kb);
  }
  fakeaudio::with([&](fakeaudio::Audio& a) {
    for (int k : a.keys) r.push_back("media " + std::to_string(k));
  });
  while (auto a = takeAction()) r.push_back("queue " + *a);
  std::lock_guard<std::mutex> l(uiState().mu);
  if (!uiState().toast.text.empty()) {
    char col[16];
    std::snprintf(col, sizeof col, " #%06X", unsigned(uiState().toast.col));
    r.push_back("toast " + uiState().toast.text + col);
  }
  return r;
}

std::vector<std::vector<os::KbInput>> sends() {
  // Typed keys can arrive after the press has returned, so the list is copied under the lock.
  std::lock_guard<std::mutex> l(fakeinput::input().mu);
  return fakeinput::input().sends;
}

}  // namespace decktest
