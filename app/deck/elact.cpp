// Elgato actions as deck actions: websites, typed text, hotkeys, page jumps,
// media keys and programs; plug-in actions have no counterpart.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/lower.h"
#include "core/deckfix.h"
#include "core/paths.h"
#include "deck/elgato.h"
#include "games/library.h"
#include "os/files.h"

namespace om {

namespace {

bool endsWith(std::string_view s, std::string_view end) {
  // The size test comes first because the unsigned subtraction would wrap for a text shorter than
  // the ending.
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}
bool has(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::string textSetting(const Json& settings, std::string_view key) {
  const Json* v = jsonKey(settings, key);
  return v && v->is_string() ? v->get<std::string>() : "";
}

// A number setting, nothing when absent or not a number.
std::optional<double> numSetting(const Json& settings, std::string_view key) {
  const Json* v = jsonKey(settings, key);
  if (!v || !v->is_number()) return std::nullopt;
  double d = v->get<double>();
  // Callers convert the number to an integer after a range check, so infinities and NaN count as
  // absent.
  if (!std::isfinite(d)) return std::nullopt;
  return d;
}

bool flag(const Json& obj, std::string_view key) {
  const Json* v = jsonKey(obj, key);
  // Only a JSON true counts; an absent key, the number 1 or the text "true" gives false.
  return v && v->is_boolean() && v->get<bool>();
}

DeckAct act(std::string type, std::string value) {
  DeckAct a;
  a.type = std::move(type);
  a.value = std::move(value);
  return a;
}

DeckAct website(const Json& settings) {
  std::string path = textSetting(settings, "path");
  if (path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0) return act("url", path);
  // A bare "host/page" gets the https scheme. "host:8080" has a colon but neither prefix above, so
  // it gives an empty action, as other schemes do.
  if (!path.empty() && path.find(':') == std::string::npos) return act("url", "https://" + path);
  return {};
}

DeckAct hotkey(const Json& settings) {
  const Json* keys = jsonKey(settings, "Hotkeys");
  if (!keys || !keys->is_array() || keys->empty()) return {};
  // Only the first entry of the list is used; further hotkeys are dropped.
  const Json& k = (*keys)[0];
  std::optional<double> vk = numSetting(k, "VKeyCode");
  // Tested before the cast, which cuts the fraction off: 254.9 passes and becomes 254, while 0.5
  // is refused.
  if (!vk || !(*vk >= 1 && *vk < 255)) return {};  // whole part 1..254
  DeckAct a = act("keys", "");
  a.key = Key{int(*vk), flag(k, "KeyCtrl"), flag(k, "KeyShift"), flag(k, "KeyOption"), ""};
  return a;
}

DeckAct media(const Json& settings) {
  static const char* const kMedia[] = {"play", "next", "prev", "volup", "voldown", "mute"};
  std::optional<double> i = numSetting(settings, "actionIdx");
  // The number indexes the table of six, so it must be whole and within 0..5: 2.0 gives "prev",
  // 2.5 gives an empty action.
  if (!i || *i < 0 || *i >= 6 || *i != std::floor(*i)) return {};
  return act("media", kMedia[int(*i)]);
}

DeckAct program(const Json& settings) {
  std::string path = textSetting(settings, "path");
  // Strips quotes from both ends only. A path of nothing but quotes finds no other character and
  // ends up empty.
  size_t a = path.find_first_not_of('"'), b = path.find_last_not_of('"');
  path = a == std::string::npos ? "" : path.substr(a, b - a + 1);
  if (path.empty()) return {};
  std::string p = lowerText(path);
  // A library game is preferred to a plain path, so the key launches the game by its ID. The first
  // match in list order wins.
  if (auto list = libList().first)
    for (const GamePtr& g : *list) {
      bool exe = !g->exePth.empty() && lowerText(g->exePth) == p;
      // The separator after the folder keeps "Foo" from matching a program in "Foobar". Both sides
      // are in lower case, so spelling differences in case do not matter.
      bool inside = !g->dir.empty() && p.rfind(lowerText(cleanPath(g->dir)) + os::pathSep(), 0) == 0;
      if (exe || inside) return act("launch", g->ID);
    }
  if (okAppPath(path)) return act("app", path);
  return {};
}

}  // namespace

// Matches the lower-case id by its ending or by a part of it, so what comes before does not
// matter. An empty DeckAct means that no deck action corresponds.
DeckAct elAct(std::string_view uuid, const Json& settings, const Json&, const Json&) {
  std::string id = lowerText(uuid);
  if (endsWith(id, ".system.website")) return website(settings);
  if (endsWith(id, ".system.text")) {
    std::string t = textSetting(settings, "pastedText");
    return t.empty() ? DeckAct{} : act("text", t);
  }
  if (endsWith(id, ".system.hotkey")) return hotkey(settings);
  if (has(id, ".page.next") || has(id, ".page.previous") || has(id, ".page.goto")) {
    std::optional<double> n = numSetting(settings, "PageIndex");
    // Next and previous end here as well: only a goto with a number becomes a page action.
    if (!has(id, "goto") || !n) return {};
    // Clamping before the cast keeps the conversion defined and the result within the 32 bits
    // pageAnswer accepts; 2.7 becomes "2" and 5e12 becomes "1000000000".
    double whole = std::trunc(std::clamp(*n, -1e9, 1e9));
    return act("page", std::to_string((long long)whole));
  }
  if (has(id, "openchild") || has(id, "profile.backtoparent")) return {};
  if (endsWith(id, ".system.multimedia")) return media(settings);
  if (endsWith(id, ".system.open")) return program(settings);
  return {};
}

}  // namespace om
