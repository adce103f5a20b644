// Hotkeys and actions: the user's global keys, polled each frame (not
// registered with Windows), and the action texts the deck queues. Each
// hotkey fires once per press; every settings change goes through update()
// and the rest of the frame sees the new settings.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/frame.h"
#include "core/services.h"
#include "overlay/panel.h"

namespace om {

// Virtual keys of the modifiers.
constexpr int kVkShift = 16, kVkCtrl = 17, kVkAlt = 18;

using KeyReader = std::function<bool(int vk)>;

// Every modifier the key lists is down (others may be down too).
bool modsAtLeast(const Key& k, const KeyReader& down);
// Each modifier is down exactly when the key lists it.
bool modsExact(const Key& k, const KeyReader& down);

// Press memory per hotkey name; UI thread only.
struct Hotkeys {
  std::map<std::string, bool> held;
  // The settings the last frame's hotkeys were all read under (none when they
  // changed within that frame): with the same settings and keys that answer as
  // then, no hotkey can fire and none is read.
  Snapshot still;
};
// True on the poll where the named key goes down with its modifiers; unbound
// names (missing or vk <= 0) never fire and leave the memory alone.
bool pressed(Hotkeys& hk, const Config& c, const std::string& name, const KeyReader& down);
// The UI thread's press memory (the lens key polls through it too).
Hotkeys& hotkeyMemory();

struct VoiceRef {
  std::string id, name;
};

// What the hotkeys and the composition call outside the settings; the UI thread uses the real
// calls, tests put fakes in.
struct ActionServices {
  KeyReader keyDown;
  std::function<void(std::function<void()>)> runTask;  // a task of its own, not waited for
  std::function<std::vector<VoiceRef>()> builtinVoices;  // the built-in voices in table order
  std::function<void()> saveClip, afterClip, replayEnsure, toggleDeck, toggleMic;
  std::function<void(const std::string&)> sfxListen;
  std::function<std::string()> sfxSrc;
  std::function<SfxClipResult(double)> sfxClip;
  std::function<void(const std::string&, bool)> sfxPlay;
  std::function<void(const Config&)> voiceTick;
  std::function<void(double)> setBrightness;
  std::function<void(const std::string& url, const std::string& size)> openWin;
  std::function<std::string()> panelURL;
  std::function<KeepToggle()> toggleKeep;
  // Read by the composition.
  std::function<AudioLevels()> levels;
  std::function<bool()> lensShown;
  std::function<HudPanel(const Config&, std::chrono::system_clock::time_point)> hudInfo;
  std::function<HudPanel(const Config&)> hudKeys, hudNotes;
  std::function<uint32_t(const HudCfg&)> hudBg;
};
// The process's services (the real calls).
ActionServices& actionServices();

// The name of the selected voice: the user's own voice with that id, else the
// built-in one, else the first built-in voice.
std::string voiceName(const Config& c, const std::vector<VoiceRef>& builtin);
// The next-voice rule: the entry after the last place of the selected voice in
// the favourites (else all built-in voices), wrapping; the first entry when the
// selected voice is not listed. Switches the voice changer on.
void nextVoice(Config& c, const std::vector<VoiceRef>& builtin);

// One frame's action (if any) and the hotkeys, in their fixed order.
void runActions(Hotkeys& hk, Frame& f, const std::optional<std::string>& action, ActionServices& sv);

}  // namespace om
