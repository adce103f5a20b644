/*
 * Builds the settings a fresh start uses: each section has its own builder, and the whole document
 * is put together from them. What a builder does not set keeps the zero value of its member
 * initialiser, so a missing line here means off, 0 or empty. Many records are filled by position,
 * which ties these tables to the order of the struct members.
 */
#include "core/config.h"

#include "core/crosshair.h"

namespace om {

// Filled at program start, so another file's static initialiser must not read it: the order
// between files is not fixed.
const std::vector<CursorRole> cursorRoles = {
    {"normal", 32512},   {"hand", 32649},     {"ibeam", 32513},    {"wait", 32514},     {"appstarting", 32650},
    {"cross", 32515},    {"no", 32648},       {"help", 32651},     {"sizeall", 32646},  {"sizens", 32645},
    {"sizewe", 32644},   {"sizenwse", 32642}, {"sizenesw", 32643}, {"up", 32516},       {"pen", 32631},
    {"pin", 32671},      {"person", 32672},
};

// Each value is key code, Ctrl, Shift, Alt, label. The label is not worked out from the rest and
// must be changed with it: 82 with Ctrl and Shift is "Ctrl + Shift + R".
std::map<std::string, Key> defaultKeys() {
  return {
      {"toggle", {119, false, false, false, "F8"}},
      {"next", {120, false, false, false, "F9"}},
      {"scope", {6, false, false, false, "Mouse 5"}},
      {"bright", {121, false, false, false, "F10"}},
      {"mic", {122, false, false, false, "F11"}},
      {"panic", {123, false, false, false, "F12"}},
      {"keep", {80, false, true, false, "Shift + P"}},
      {"panel", {79, true, true, false, "Ctrl + Shift + O"}},
      {"display", {78, true, true, false, "Ctrl + Shift + N"}},
      {"clip", {82, true, true, false, "Ctrl + Shift + R"}},
      {"deck", {68, true, true, false, "Ctrl + Shift + D"}},
      {"voice", {86, true, false, true, "Ctrl + Alt + V"}},
      {"vnext", {66, true, false, true, "Ctrl + Alt + B"}},
      {"sclip", {75, true, false, true, "Ctrl + Alt + K"}},
      {"sstop", {88, true, false, true, "Ctrl + Alt + X"}},
  };
}

DisplayCfg defaultDisplay() {
  DisplayCfg d;
  // After id and name come bright, contrast, gamma, shadows, temp and vibrance: "night" has
  // contrast 1.0, gamma 1.35 and shadows 0.55.
  d.profiles = {
      {"night", "Night vision", 0, 1.0, 1.35, 0.55, 0, 0},
      {"comp", "Competitive", 0, 1.08, 1.15, 0.35, 0, 70},
      {"vivid", "Vivid", 0, 1.06, 1.0, 0, 0, 80},
      {"cinema", "Cinematic", 0, 1.12, 0.92, 0, -0.15, 0},
      {"warm", "Warm evening", 0, 1.0, 1.0, 0, -0.55, 0},
      {"esports", "Esports", 0, 1.12, 1.22, 0.45, 0, 85},
      {"daylight", "Bright day", 0.06, 1.04, 1.08, 0, 0.12, 0},
      {"deep", "Deep blacks", 0, 1.2, 0.9, 0, 0, 60},
      {"cool", "Cool night", 0, 1.0, 1.12, 0.3, 0.35, 0},
      {"soft", "Easy on the eyes", -0.05, 0.92, 1.02, 0, -0.3, 0},
      {"pop", "Color pop", 0, 1.1, 1.02, 0, 0, 100},
  };
  // Refers to a profile by its id, not by its shown name.
  d.hotkey = "night";
  return d;
}

ScopeCfg defaultScope() {
  ScopeCfg s;
  s.zoom = 2.5;
  s.size = 320;
  s.shape = "circle";
  s.border = true;
  s.cross = true;
  s.ringW = 2;
  s.ringA = 0.9;
  s.feather = 2;
  s.reticle = "none";
  s.retColor = "#ff2e4d";
  s.ease = 90;
  s.sens = 1;
  s.shadow = 0.45;
  return s;
}

HudCfg defaultHud() {
  HudCfg h;
  h.info = {false, "tr", 0, 0};
  h.clock = true;
  h.timer = true;
  h.ping = true;
  h.pingHost = kDefaultPingHost;
  h.keys = {false, "bl", 0, 0};
  h.notes = {false, "tl", 0, 0};
  h.scale = 1;
  h.bg = 0.8;
  return h;
}

DeckCfg defaultDeck() {
  DeckCfg d;
  DeckPage p;
  p.name = "Main";
  p.cols = 5;
  p.rows = 3;
  // Must stay cols x rows, here 5 x 3 = 15.
  p.buttons.resize(15);
  d.pages.push_back(std::move(p));
  d.popKey = 64;
  d.popTop = true;
  return d;
}

SoundCfg defaultSound() {
  SoundCfg s;
  s.preset = "off";
  s.bands.assign(10, 0.0);
  return s;
}

// `active` stays 0, which selects the first crosshair of the list, and `show` stays false, so a
// new document displays none until it is switched on.
Config defaultConfig() {
  Config c;
  c.v = kConfigVersion;
  c.bright = 1.5;
  c.micSign = true;
  c.replay.seconds = 30;
  c.hud = defaultHud();
  c.sound = defaultSound();
  c.autoUpdate = true;
  c.voice.sens = -80;

  static const struct {
    const char* name;
    const char* json;
  } kCrosshairs[] = {
      {"Classic Green", "{}"},
      {"Cyan Dot", R"({"arms":{"on":false},"dot":{"on":true,"s":3,"shape":"ci"},"color":"#00e5ff"})"},
      {"Pink Circle Cross", R"({"arms":{"len":5,"gap":9,"th":2},"ring":{"on":true,"r":12,"th":1.5},"color":"#ff4fd8"})"},
  };
  // Crosshairs are stored as codes, so each JSON text is cleaned and then encoded. The ids are
  // left empty.
  for (const auto& x : kCrosshairs) c.list.push_back({"", x.name, encodeCode(cleanJSON(x.json))});

  c.site = kDefaultSite;
  c.scope = defaultScope();
  c.keys = defaultKeys();
  c.display = defaultDisplay();
  c.deck = defaultDeck();
  return c;
}

}  // namespace om
