// The settings document: every section of "settings.json" with its JSON keys,
// in the order they are written, and the built-in defaults.
//
// Member initialisers are zero values on purpose: a record read from a file
// starts from zero (table entries) or from the default document (everything
// else); the defaults themselves come from defaultConfig().
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace om {

// A new default document carries this in `v`; a bare Config has 0 there.
constexpr int kConfigVersion = 5;

// A named entry of the crosshair list and also of the cursor list. The built-in crosshairs have an
// empty id, so an id need not be present or unique.
struct Saved {
  std::string id, name, code;
};

// Serves as the general lens and, inside GameCfg, as one game's own. A bare record has zoom and
// size 0; usable values such as 2.5 and 320 come from defaultScope().
struct ScopeCfg {
  double zoom = 0;
  int size = 0;
  std::string shape;
  bool toggle = false, border = false, cross = false;
  double ringW = 0;
  std::string ringColor;
  double ringA = 0;
  int feather = 0;
  double dim = 0;
  std::string reticle, retColor;
  int ease = 0, delay = 0;
  double sens = 0, shadow = 0;
};

// The default hotkeys fill this by position, so the member order must stay. The keys panel's
// repaint key holds each label, so a changed label redraws it.
struct Key {
  int vk = 0;
  bool ctrl = false, shift = false, alt = false;
  std::string label;
};

// Settings for one program, found in Config::games by its name. With `off` set, gameInFront() acts
// as if there were no entry, and the general settings apply.
struct GameCfg {
  // An empty `xhair` falls back to the active saved crosshair, "off" hides the crosshair in this
  // game, and other text is used as the crosshair code.
  std::string name, lib, xhair, zoom;
  std::optional<ScopeCfg> scope;
  // With no lens shown, `ads` "on" hides the crosshair while the right button is down, empty
  // follows Config::hideADS, and other text keeps it visible.
  std::string display, cursor, ads;
  bool keep = false, boost = false, off = false;
};

struct MyGame {
  std::string name, path;
};

// The built-in profiles are written by position, and five neighbouring members are doubles, so a
// swap here would compile and quietly change their meaning.
struct DispProf {
  std::string id, name;
  double bright = 0, contrast = 0, gamma = 0, shadows = 0, temp = 0;
  int vibrance = 0;
};

// `hotkey` holds the id of one of the profiles; the default "night" is the id of the first one.
struct DisplayCfg {
  std::vector<DispProf> profiles;
  std::string hotkey;
};

struct PerfCfg {
  std::string plan;
  bool planPlay = false, timer = false;
};

struct ReplayCfg {
  bool on = false, upload = false;
  int seconds = 0;
  bool watch = false;
};

struct DeckAct {
  std::string type, value;
  // Optional, so that an action without a key differs from one holding a zeroed Key.
  std::optional<Key> key;
};

struct DeckBtn {
  Json look;  // raw, as the page wrote it; null when none
  std::string img;
  DeckAct act;
};

// Nothing here ties the number of buttons to cols x rows; whoever changes one must adjust the
// other, as defaultDeck() does with 15 for 5 x 3.
struct DeckPage {
  std::string name;
  int cols = 0, rows = 0;
  std::vector<DeckBtn> buttons;
  std::string from;
};

struct DeckCfg {
  std::vector<DeckPage> pages;
  bool onTop = false, hw = false;
  int hwBright = 0, hwPage = 0, popPage = 0, popX = 0, popY = 0, popKey = 0;
  bool popTop = false;
  std::string skin;
  Json skinLook;
  std::string empty, frame;
  int frameW = 0, round = 0;
};

// One voice: 21 effect amounts with a name and a picture.
struct VoiceFx {
  std::string id, name, cat, img;
  // Apart from pitch and formant, the amounts are marked kOmitEmpty in the field table. A value
  // left out of the file comes back as its initialiser, so these must stay 0.
  double pitch = 0, target = 0, formant = 0, tune = 0, mono = 0, ring = 0, ringHz = 0, drive = 0, crush = 0,
         lowCut = 0, highCut = 0, echo = 0, echoMs = 0, reverb = 0, trem = 0, tremHz = 0, chorus = 0, whisper = 0,
         noise = 0, wobble = 0, gain = 0;
};

// The default document sets just `sens`, to -80; the other members start at zero or empty, the
// volumes and gains included.
struct VoiceCfg {
  bool on = false, route = false;
  std::string preset;
  bool hear = false;
  double hearVol = 0;
  std::string hearOn, mic, out;
  double micGain = 0, gate = 0, sens = 0;
  bool sensAuto = false;
  int ns = 0;
  bool agc = false, rumble = false, clear = false;
  double calib = 0;
  std::vector<VoiceFx> mine;
  std::vector<std::string> favs;
};

struct TrainerCfg {
  std::string path;
  bool autoStart = false;  // JSON key "auto"
};

// Placement of one HUD panel. Corner name and offsets go into the panel's repaint key as text, so
// a change to one of them moves it.
struct Corner {
  bool on = false;
  std::string corner;
  double x = 0, y = 0;
};

// Three panels, info, keys and notes, each with its own switch and place, share one look. A change
// to the look must reach the look text that composeHud() builds, or an open panel would not be
// repainted for it.
struct HudCfg {
  Corner info;
  bool clock = false, timer = false, ping = false;
  std::string pingHost;
  Corner keys, notes;
  std::string text;
  // Multiplies the corner radii, cut to whole pixels: at 1.5 the usual 10 becomes 15 and the
  // square style's 3 becomes 4.
  double scale = 0;
  bool date = false, cpu = false, gpu = false, ram = false, net = false, battery = false, game = false;
  double bg = 0;
  std::string accent;
  bool column = false, h24 = false;
  // `corners` "pill" rounds by half the panel's height and "square" by 3 x scale; other text,
  // empty included, gives 10 x scale. The notes panel ignores it and uses 12 x scale.
  std::string value, bgCol, corners;
  bool bar = false;
};

struct CurImg {
  std::string png;
  int hotX = 0, hotY = 0;
};

struct CursorCfg {
  bool on = false;
  std::string name, png;
  int hotX = 0, hotY = 0;
  bool hand = false;
  std::map<std::string, CurImg> set;
  bool only = false;
  std::vector<Saved> list;
  bool keep = false;
};

// The length of `bands` is not fixed by the type; the default holds ten zeros.
struct SoundCfg {
  std::string preset;
  std::vector<double> bands;
};

// The whole settings document. A new member also needs an entry in the field table at the end, or
// it is neither read nor written.
struct Config {
  int v = 0;
  std::string site;
  std::vector<Saved> list;
  // Index into `list`, checked on use: with the three default crosshairs 0 to 2 are valid, while
  // -1 or 3 gives an empty code.
  int active = 0;
  bool show = false;
  // Shift from the monitor's centre in pixels: on a 1920 x 1080 monitor at 0,0 the values 10 and
  // -5 put the crosshair at 970,535.
  int offX = 0, offY = 0;
  // `hideADS` applies when no game is in front or its `ads` is empty. `onlyGames` hides the
  // crosshair unless a game entry that is not off is in front, and `noFire` stops the shot bloom.
  bool hideADS = false, onlyGames = false, noFire = false;
  int monitor = 0;
  ScopeCfg scope;
  bool scopeOn = false;
  std::map<std::string, ScopeCfg> scopeProfiles;  // legacy, read by migration only
  std::map<std::string, Key> keys;
  double bright = 0;
  // While this is off the badge does not read the audio levels, so it does not keep the audio
  // thread sampling.
  bool micSign = false;
  std::map<std::string, std::string> profiles;  // legacy
  std::vector<std::string> keepExes;            // legacy
  // Looked up by the exact program name, so letter case counts.
  std::map<std::string, GameCfg> games;
  std::vector<MyGame> myGames;
  std::map<std::string, std::string> gameExe;
  DisplayCfg display;
  PerfCfg perf;
  ReplayCfg replay;
  DeckCfg deck;
  bool discord = false, discordHideGame = false, discordIdle = false, homeSeen = false;
  VoiceCfg voice;
  std::map<std::string, TrainerCfg> trainers;
  std::map<std::string, bool> autoBackup;
  HudCfg hud;
  CursorCfg cursor;
  SoundCfg sound;
  bool autoUpdate = false, startup = false;
  std::string username, tokenEnc;
};

// The base address of the maker's web service and the default ping host.
inline constexpr const char* kDefaultSite = "https://api.talmeric.com";
inline constexpr const char* kDefaultPingHost = "1.1.1.1";

// A new default document; every call builds fresh lists and tables.
Config defaultConfig();
// The 15 default hotkeys.
std::map<std::string, Key> defaultKeys();
// The 11 built-in display profiles with hotkey "night".
DisplayCfg defaultDisplay();
// The default zoom lens.
ScopeCfg defaultScope();
// The default HUD section.
HudCfg defaultHud();
// The default deck: one page "Main" of 5 x 3 empty keys.
DeckCfg defaultDeck();
// The default equaliser section.
SoundCfg defaultSound();

// `name` is a bare pointer and owns nothing; it must point to text that lives as long as the
// program, as the table's literals do.
struct CursorRole {
  const char* name;
  int id;
};
// The 17 Windows cursor roles with their system cursor ids.
extern const std::vector<CursorRole> cursorRoles;

}  // namespace om

// OM_F takes the member's name as the JSON key, so renaming a member changes the file format;
// OM_FK keeps a key that differs from the member, as "auto" does. The tables stand outside the
// namespace, hence the om:: prefixes, and a record's table comes before those of the records that
// contain it.
OM_FIELDS(om::Saved, OM_F(id), OM_F(name), OM_F(code))
OM_FIELDS(om::ScopeCfg, OM_F(zoom), OM_F(size), OM_F(shape), OM_F(toggle), OM_F(border), OM_F(cross), OM_F(ringW),
          OM_F(ringColor), OM_F(ringA), OM_F(feather), OM_F(dim), OM_F(reticle), OM_F(retColor), OM_F(ease),
          OM_F(delay), OM_F(sens), OM_F(shadow))
OM_FIELDS(om::Key, OM_F(vk), OM_F(ctrl), OM_F(shift), OM_F(alt), OM_F(label))
OM_FIELDS(om::GameCfg, OM_F(name), OM_F(lib), OM_F(xhair), OM_F(zoom), OM_F(scope, om::kOmitEmpty), OM_F(display),
          OM_F(cursor), OM_F(ads), OM_F(keep), OM_F(boost), OM_F(off))
OM_FIELDS(om::MyGame, OM_F(name), OM_F(path))
OM_FIELDS(om::DispProf, OM_F(id), OM_F(name), OM_F(bright), OM_F(contrast), OM_F(gamma), OM_F(shadows), OM_F(temp),
          OM_F(vibrance))
OM_FIELDS(om::DisplayCfg, OM_F(profiles), OM_F(hotkey))
OM_FIELDS(om::PerfCfg, OM_F(plan), OM_F(planPlay), OM_F(timer))
OM_FIELDS(om::ReplayCfg, OM_F(on), OM_F(upload), OM_F(seconds), OM_F(watch))
OM_FIELDS(om::DeckAct, OM_F(type), OM_F(value), OM_F(key, om::kOmitEmpty))
OM_FIELDS(om::DeckBtn, OM_F(look), OM_F(img), OM_F(act))
OM_FIELDS(om::DeckPage, OM_F(name), OM_F(cols), OM_F(rows), OM_F(buttons), OM_F(from, om::kOmitEmpty))
OM_FIELDS(om::DeckCfg, OM_F(pages), OM_F(onTop), OM_F(hw), OM_F(hwBright), OM_F(hwPage), OM_F(popPage),
          OM_F(popX), OM_F(popY), OM_F(popKey), OM_F(popTop), OM_F(skin), OM_F(skinLook), OM_F(empty), OM_F(frame),
          OM_F(frameW), OM_F(round))
OM_FIELDS(om::VoiceFx, OM_F(id), OM_F(name), OM_F(cat), OM_F(img, om::kOmitEmpty), OM_F(pitch),
          OM_F(target, om::kOmitEmpty), OM_F(formant), OM_F(tune, om::kOmitEmpty), OM_F(mono, om::kOmitEmpty),
          OM_F(ring, om::kOmitEmpty), OM_F(ringHz, om::kOmitEmpty), OM_F(drive, om::kOmitEmpty),
          OM_F(crush, om::kOmitEmpty), OM_F(lowCut, om::kOmitEmpty), OM_F(highCut, om::kOmitEmpty),
          OM_F(echo, om::kOmitEmpty), OM_F(echoMs, om::kOmitEmpty), OM_F(reverb, om::kOmitEmpty),
          OM_F(trem, om::kOmitEmpty), OM_F(tremHz, om::kOmitEmpty), OM_F(chorus, om::kOmitEmpty),
          OM_F(whisper, om::kOmitEmpty), OM_F(noise, om::kOmitEmpty), OM_F(wobble, om::kOmitEmpty),
          OM_F(gain, om::kOmitEmpty))
OM_FIELDS(om::VoiceCfg, OM_F(on), OM_F(route), OM_F(preset), OM_F(hear), OM_F(hearVol), OM_F(hearOn), OM_F(mic),
          OM_F(out), OM_F(micGain), OM_F(gate), OM_F(sens), OM_F(sensAuto), OM_F(ns), OM_F(agc), OM_F(rumble),
          OM_F(clear), OM_F(calib), OM_F(mine, om::kNullEmpty), OM_F(favs, om::kNullEmpty))
OM_FIELDS(om::TrainerCfg, OM_F(path), OM_FK("auto", autoStart))
OM_FIELDS(om::Corner, OM_F(on), OM_F(corner), OM_F(x, om::kOmitEmpty), OM_F(y, om::kOmitEmpty))
OM_FIELDS(om::HudCfg, OM_F(info), OM_F(clock), OM_F(timer), OM_F(ping), OM_F(pingHost), OM_F(keys), OM_F(notes),
          OM_F(text), OM_F(scale), OM_F(date), OM_F(cpu), OM_F(gpu), OM_F(ram), OM_F(net), OM_F(battery),
          OM_F(game), OM_F(bg), OM_F(accent), OM_F(column), OM_F(h24), OM_F(value), OM_F(bgCol), OM_F(corners),
          OM_F(bar))
OM_FIELDS(om::CurImg, OM_F(png), OM_F(hotX), OM_F(hotY))
OM_FIELDS(om::CursorCfg, OM_F(on), OM_F(name), OM_F(png), OM_F(hotX), OM_F(hotY), OM_F(hand),
          OM_F(set, om::kNullEmpty), OM_F(only), OM_F(list, om::kNullEmpty), OM_F(keep))
OM_FIELDS(om::SoundCfg, OM_F(preset), OM_F(bands))
OM_FIELDS(om::Config, OM_F(v), OM_F(site), OM_F(list), OM_F(active), OM_F(show), OM_F(offX),
          OM_F(offY), OM_F(hideADS), OM_F(onlyGames), OM_F(noFire), OM_F(monitor), OM_F(scope), OM_F(scopeOn),
          OM_F(scopeProfiles, om::kOmitEmpty), OM_F(keys), OM_F(bright), OM_F(micSign),
          OM_F(profiles, om::kOmitEmpty), OM_F(keepExes, om::kOmitEmpty), OM_F(games),
          OM_F(myGames, om::kNullEmpty), OM_F(gameExe), OM_F(display), OM_F(perf), OM_F(replay),
          OM_F(deck), OM_F(discord), OM_F(discordHideGame), OM_F(discordIdle), OM_F(homeSeen), OM_F(voice),
          OM_F(trainers, om::kNullEmpty), OM_F(autoBackup, om::kNullEmpty), OM_F(hud), OM_F(cursor), OM_F(sound),
          OM_F(autoUpdate), OM_F(startup), OM_F(username), OM_F(tokenEnc, om::kOmitEmpty))
