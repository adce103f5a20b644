#include "core/hotkeys.h"

#include <array>
#include <cstdint>
#include <thread>

#include "audio/voicefx.h"
#include "core/frame_hooks.h"
#include "base/numfmt.h"
#include "core/startup.h"
#include "os/input.h"

namespace om {

namespace {

constexpr uint32_t kCyan = 0x00E5FF, kGrey = 0x8FA3B8, kAmber = 0xFFB347, kYellow = 0xFFE600, kPink = 0xFF4FD8,
                   kWhite = 0xE8F1FF, kGreen = 0x00FF66;

// Runs one change through the store and moves the frame to the new settings.
void change(Frame& f, const std::function<void(Config&)>& fn) {
  update(fn);
  f.cfg = snapshot();
}

template <class T>
T lockedSwap(T UiState::*field, const std::function<T(const T&)>& next) {
  UiState& s = uiState();
  std::lock_guard<std::mutex> l(s.mu);
  T old = s.*field;
  s.*field = next(old);
  return old;
}

}  // namespace

bool modsAtLeast(const Key& k, const KeyReader& down) {
  return (!k.ctrl || down(kVkCtrl)) && (!k.shift || down(kVkShift)) && (!k.alt || down(kVkAlt));
}

bool modsExact(const Key& k, const KeyReader& down) {
  return down(kVkCtrl) == k.ctrl && down(kVkShift) == k.shift && down(kVkAlt) == k.alt;
}

bool pressed(Hotkeys& hk, const Config& c, const std::string& name, const KeyReader& down) {
  auto it = c.keys.find(name);
  if (it == c.keys.end() || it->second.vk <= 0) return false;
  const Key& k = it->second;
  // The modifiers are read only while the key itself is down.
  bool exact = name == "keep" || name == "panel";
  bool held = down(k.vk) && (exact ? modsExact(k, down) : modsAtLeast(k, down));
  bool& was = hk.held[name];
  bool fire = held && !was;
  was = held;
  return fire;
}

Hotkeys& hotkeyMemory() {
  static Hotkeys h;
  return h;
}

ActionServices& actionServices() {
  static ActionServices s = [] {
    ActionServices a;
    a.keyDown = os::keyDown;
    a.runTask = [](std::function<void()> fn) { std::thread(std::move(fn)).detach(); };
    a.builtinVoices = [] {
      std::vector<VoiceRef> r;
      for (const VoiceFx& v : voicePresets) r.push_back({v.id, v.name});
      return r;
    };
    a.saveClip = saveClip;
    a.afterClip = afterClip;
    a.replayEnsure = replayEnsure;
    a.toggleDeck = toggleDeck;
    a.toggleMic = toggleMic;
    a.sfxListen = sfxListen;
    a.sfxSrc = sfxSrc;
    a.sfxClip = sfxClip;
    a.sfxPlay = sfxPlay;
    a.voiceTick = voiceTick;
    a.setBrightness = setBrightness;
    a.openWin = openWin;
    a.panelURL = readPanelURL;
    a.toggleKeep = toggleKeep;
    a.levels = levels;
    a.lensShown = lensShown;
    a.hudInfo = hudInfo;
    a.hudKeys = hudKeys;
    a.hudNotes = hudNotes;
    a.hudBg = hudBg;
    return a;
  }();
  return s;
}

std::string voiceName(const Config& c, const std::vector<VoiceRef>& builtin) {
  for (const VoiceFx& v : c.voice.mine)
    if (v.id == c.voice.preset) return v.name;
  for (const VoiceRef& v : builtin)
    if (v.id == c.voice.preset) return v.name;
  return builtin.empty() ? c.voice.preset : builtin.front().name;
}

void nextVoice(Config& c, const std::vector<VoiceRef>& builtin) {
  std::vector<std::string> list = c.voice.favs;
  if (list.empty())
    for (const VoiceRef& v : builtin) list.push_back(v.id);
  if (!list.empty()) {
    size_t at = list.size();
    for (size_t i = 0; i < list.size(); i++)
      if (list[i] == c.voice.preset) at = i;
    c.voice.preset = at == list.size() ? list.front() : list[(at + 1) % list.size()];
  }
  c.voice.on = true;
}

void runActions(Hotkeys& hk, Frame& f, const std::optional<std::string>& action, ActionServices& sv) {
  const std::string act = action.value_or("");
  // Each key is read once a frame, however many bindings share it.
  std::array<int8_t, 256> seen;
  seen.fill(-1);
  const KeyReader down = [&](int vk) {
    if (vk < 0 || vk > 255) return sv.keyDown(vk);
    int8_t& s = seen[size_t(vk)];
    if (s < 0) s = sv.keyDown(vk) ? 1 : 0;
    return s == 1;
  };
  // Keys that answer as in the last frame, bound as then, fire nothing and
  // leave the press memory as it is: they are not looked up at all.
  const Snapshot start = f.cfg;
  const bool keysStill = !f.keysNew && hk.still.cfg && hk.still.cfg == start.cfg;
  auto key = [&](const char* name) {
    return !(keysStill && f.cfg.cfg == start.cfg) && pressed(hk, *f.cfg, name, down);
  };
  auto voiceToast = [&] {
    if (f.cfg->voice.on) flash("Voice: " + voiceName(*f.cfg, sv.builtinVoices()), kPink);
    else flash("Voice changer OFF", kGrey);
  };

  // 1. Everything hidden, or back.
  if (key("panic") | (act == "panic")) {
    bool was = lockedSwap<bool>(&UiState::panic, [](const bool& v) { return !v; });
    if (was) flash("Back on", kCyan);
    else flash("Everything hidden \xC2\xB7 press again to show", kAmber);
  }
  // 2. The crosshair.
  if (key("toggle") | (act == "xhair")) {
    change(f, [](Config& c) { c.show = !c.show; });
    flash(f.cfg->show ? "Crosshair ON" : "Crosshair OFF", f.cfg->show ? kCyan : kGrey);
  }
  // 3. The zoom lens switch (deck only).
  if (act == "zoom") {
    change(f, [](Config& c) { c.scopeOn = !c.scopeOn; });
    flash(f.cfg->scopeOn ? "Zoom ON" : "Zoom OFF", kCyan);
  }
  // 4. The display profile of the key, or back to normal.
  if (key("display") | (act == "display")) {
    std::string hot = f.cfg->display.hotkey;
    std::string now;
    {
      UiState& s = uiState();
      std::lock_guard<std::mutex> l(s.mu);
      s.dispManual = s.dispManual.empty() ? hot : "";
      now = s.dispManual;
    }
    const DispProf* prof = nullptr;
    for (const DispProf& p : f.cfg->display.profiles)
      if (!now.empty() && p.id == now) prof = &p;
    if (prof) flash("Display: " + prof->name, kYellow);
    else flash("Display: normal", kGrey);
    f.rerun(Step::GameContext);
  }
  // 5. Instant replay: save a clip, or switch recording on first.
  if (key("clip") | (act == "clip")) {
    if (f.cfg->replay.on) {
      sv.saveClip();
      sv.runTask(sv.afterClip);
    } else {
      change(f, [](Config& c) { c.replay.on = true; });
      sv.runTask(sv.replayEnsure);
      flash("Instant replay is now on \xC2\xB7 the next press saves a clip", kYellow);
    }
  }
  // 6. The voice changer.
  if (key("voice") | (act == "voice")) {
    change(f, [](Config& c) { c.voice.on = !c.voice.on; });
    voiceToast();
  }
  // 7. The next voice.
  if (key("vnext") | (act == "vnext")) {
    std::vector<VoiceRef> builtin = sv.builtinVoices();
    change(f, [&](Config& c) { nextVoice(c, builtin); });
    flash("Voice: " + voiceName(*f.cfg, builtin), kPink);
  }
  // 8. One voice by id, or off when it is already the one playing.
  if (act.rfind("voice:", 0) == 0) {
    std::string id = act.substr(6);
    change(f, [&](Config& c) {
      if (c.voice.on && c.voice.preset == id) {
        c.voice.on = false;
      } else {
        c.voice.preset = id;
        c.voice.on = true;
      }
    });
    voiceToast();
  }
  // 9. The soundboard recorder keeps listening while its key is bound.
  {
    auto it = f.cfg->keys.find("sclip");
    if (it != f.cfg->keys.end() && it->second.vk > 0 && f.due(Step::SfxKeepAlive)) sv.sfxListen(sv.sfxSrc());
  }
  // 10. Clip the last 10 s of the recorder.
  if (key("sclip")) {
    auto clip = sv.sfxClip;
    sv.runTask([clip] {
      SfxClipResult r = clip(10);
      if (r.err.empty()) flash("Clipped " + ftoa1(r.sec) + " s \xC2\xB7 it's on your Soundboard", kCyan);
      else flash(r.err, kAmber);
    });
  }
  // 11. Stop the soundboard.
  if (key("sstop")) {
    sv.sfxPlay("", false);
    flash("Sounds stopped", kGrey);
  }
  // 12. The voice engine follows the settings.
  if (f.due(Step::Voice)) sv.voiceTick(*f.cfg);
  // 13. The pop-out deck.
  if (key("deck")) sv.runTask(sv.toggleDeck);
  // 14. Microphone mute from the deck (the badge shows the state).
  if (act == "mic") sv.toggleMic();
  // 15. The custom cursor.
  if (act == "cursor") {
    change(f, [](Config& c) { c.cursor.on = !c.cursor.on; });
    UiState& s = uiState();
    std::lock_guard<std::mutex> l(s.mu);
    s.cursorReapply = true;
  }
  // 16. The next saved crosshair.
  if (key("next") | (act == "next")) {
    change(f, [](Config& c) {
      if (!c.list.empty()) c.active = int((size_t(std::max(0, c.active)) + 1) % c.list.size());
    });
    const Config& c = *f.cfg;
    if (c.active >= 0 && size_t(c.active) < c.list.size()) flash(c.list[size_t(c.active)].name, kWhite);
  }
  // 17. The brightness boost.
  if (key("bright") | (act == "bright")) {
    bool was = lockedSwap<bool>(&UiState::bright, [](const bool& v) { return !v; });
    if (was) {
      sv.setBrightness(1);
      flash("Brightness boost OFF", kGrey);
    } else {
      sv.setBrightness(f.cfg->bright);
      flash("Brightness boost ON", kYellow);
    }
  }
  // 18. Microphone mute by key.
  if (key("mic")) sv.toggleMic();
  // 19. The settings panel.
  if (key("panel")) sv.openWin(sv.panelURL(), "1280,860");
  // 20. Keep the program in front running.
  if (key("keep") | (act == "keep")) {
    KeepToggle k = sv.toggleKeep();
    if (k.ok) {
      if (k.on) flash("\xE2\x96\xB6 Keep running: ON \xC2\xB7 " + k.exe, kGreen);
      else flash("Keep running: OFF \xC2\xB7 " + k.exe, kGrey);
    }
  }
  hk.still = f.cfg.cfg == start.cfg ? start : Snapshot{};
}

void actionsAndHotkeys(Frame& f, const std::optional<std::string>& action) {
  runActions(hotkeyMemory(), f, action, actionServices());
}

}  // namespace om
