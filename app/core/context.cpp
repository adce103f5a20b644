// The game-context step of the UI thread: the one place that asks Windows for
// the foreground window. It publishes the foreground program's lower-case file
// name in uiState.fgExe for the play tracker and the status poll.
#include "core/context.h"

#include <chrono>
#include <mutex>

#include "base/lower.h"
#include "base/newest.h"
#include "core/frame_hooks.h"
#include "core/paths.h"
#include "core/repair.h"
#include "core/services.h"
#include "games/library.h"
#include "games/nongame.h"
#include "games/perf.h"
#include "games/play.h"
#include "os/files.h"
#include "os/foreground.h"
#include "os/process.h"

namespace om {

using namespace std::chrono_literals;

const std::map<std::string, std::string> tabPhrases = {
    {"home", "Looking around Ombrel"},  {"xhair", "Picking a crosshair"},
    {"lib", "Browsing crosshairs"},     {"studio", "Making a crosshair"},
    {"scope", "Setting up zoom"},       {"cursor", "Choosing a cursor"},
    {"display", "Tuning display colors"}, {"hud", "Setting up the HUD"},
    {"games", "Looking through their games"}, {"deck", "Setting up the deck"},
    {"replay", "Watching clips"},       {"perf", "Tuning performance"},
    {"sound", "Tuning sound"},          {"voice", "Picking a voice"},
    {"board", "Browsing the soundboard"}, {"set", "In Ombrel settings"},
    {"support", "Getting help"},        {"aim", "Aim training"}};

namespace {

struct Context {
  uintptr_t hwnd = 0;
  bool planSeen = false;   // game in front, as last seen while the play plan was on
  bool planAsked = false;  // a switch for a game was started and not yet put back
  bool cursorNormal = false;
};

Context& ctx() {
  static Context c;
  return c;
}

// The foreground program's name is asked for again when the foreground
// process changes, and at least this often: a process id can pass to a new
// program once its own has ended.
constexpr auto kNameKept = 5s;

struct KnownForeground {
  unsigned pid = 0;
  std::string exe;
  UiClock::time_point at;
  bool known = false;
};
KnownForeground known;  // UI thread only

// Program-path learning runs on one worker that takes the newest request.
void learnLater(unsigned pid, const std::string& exe) {
  static NewestWorker& w = *new NewestWorker;
  runNewest(w, [pid, exe] { learnRunning(pid, exe); });
}

bool isMediaPlayer(const std::string& exe) {
  static const std::string list = " vlc.exe mpv.exe mpc-hc64.exe potplayermini64.exe textinputhost.exe lockapp.exe ";
  return list.find(" " + exe + " ") != std::string::npos;
}

std::string trimBlanks(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

std::optional<DispProf> wantedProfile(const Config& c, const GameCfg* game) {
  std::string id;
  std::shared_ptr<const DispProf> preview;
  {
    UiState& u = uiState();
    std::lock_guard<std::mutex> l(u.mu);
    id = u.dispManual;
    preview = u.dispPreview;
  }
  if (game && !game->display.empty()) id = game->display;
  for (const DispProf& p : c.display.profiles)
    if (p.id == id) return p;
  if (!id.empty() && preview && preview->id == id) return *preview;
  return std::nullopt;
}

void playPlan(const Config& c, bool game) {
  ContextServices& sv = contextServices();
  Context& x = ctx();
  if (c.perf.plan.empty() || !c.perf.planPlay) {
    // Switched off while a game's plan is in force: put the old one back.
    if (x.planAsked) sv.planEnd(), x.planAsked = false, x.planSeen = false;
    return;
  }
  if (game != x.planSeen) {
    if (game) sv.planStart(c.perf.plan), x.planAsked = true;
    else sv.planEnd(), x.planAsked = false;
  }
  x.planSeen = game;
}

void presenceStep(const Config& c, const GameCfg* game, const os::Foreground& fg, const std::string& exe,
                  UiClock::time_point now) {
  ContextServices& sv = contextServices();
  std::string name;
  if (game && !game->name.empty()) name = game->name;
  else if (auto [n, ok] = gameOfExe(exe, c); ok) name = n;
  else name = fullscreenGame(fg.hwnd, exe, sv.monitors());
  std::string phrase;
  {
    UiState& u = uiState();
    std::lock_guard<std::mutex> l(u.mu);
    bool panel = fg.pid != 0 && (fg.pid == os::ownPid() || exe.find("msedge") != std::string::npos);
    if (now - u.tabTime < 5s && panel) {
      auto it = tabPhrases.find(u.panelTab);
      if (it != tabPhrases.end()) phrase = it->second;
    }
  }
  if (c.voice.on && phrase.empty() && name.empty()) phrase = "Trying out voices";
  auto copy = std::make_shared<Config>(c);
  auto tick = sv.presence;
  sv.runTask([tick, name, phrase, copy] { tick(name, phrase, *copy); });
}

}  // namespace

ContextServices& contextServices() {
  static ContextServices s = [] {
    ContextServices v;
    // The presence step every few seconds: one worker, not a new thread each
    // time (under Wine a thread costs milliseconds to start).
    v.runTask = [](std::function<void()> fn) {
      static NewestWorker& w = *new NewestWorker;
      runNewest(w, std::move(fn));
    };
    v.learn = learnLater;
    v.boost = boostPid;
    v.setDisplay = [](const std::optional<DispProf>& p) { return setDisplay(p ? &*p : nullptr); };
    v.setTimer = setTimer;
    v.planStart = gamePlanStart;
    v.planEnd = gamePlanEnd;
    v.planRestore = restoreGamePlan;
    v.applyCursor = applyCursor;
    v.resetCursors = resetCursors;
    v.presence = discordTick;
    v.monitors = [] {
      UiState& u = uiState();
      std::lock_guard<std::mutex> l(u.mu);
      return u.monitors;
    };
    return v;
  }();
  return s;
}

std::string fullscreenGame(uintptr_t hwnd, const std::string& exe, const std::vector<Monitor>& mons) {
  if (hwnd == 0 || exe.empty() || nonGameExes.count(exe) || isMediaPlayer(exe) || helperExeName(exe)) return "";
  os::WinRect r;
  if (!os::windowRect(hwnd, r)) return "";
  for (const Monitor& m : mons) {
    if (r.left <= m.X && r.top <= m.Y && r.right >= m.X + m.W && r.bottom >= m.Y + m.H) {
      std::string t = trimBlanks(os::windowTitle(hwnd));
      if (t.empty()) t = exe.size() > 4 && exe.compare(exe.size() - 4, 4, ".exe") == 0 ? exe.substr(0, exe.size() - 4) : exe;
      cutText(t, 60);
      return t;
    }
  }
  return "";
}

void gameContextStep(Frame& f) {
  ContextServices& sv = contextServices();
  Context& x = ctx();
  const Config& c = *f.cfg;
  os::Foreground fg = os::foregroundWindow();
  x.hwnd = fg.hwnd;
  KnownForeground& k = known;
  if (!k.known || fg.pid != k.pid || f.now < k.at || f.now - k.at >= kNameKept) {
    k.exe = fg.pid ? lowerText(baseName(os::processImagePath(fg.pid))) : "";
    k.pid = fg.pid, k.at = f.now, k.known = true;
  }
  const std::string exe = k.exe;

  auto it = exe.empty() ? c.games.end() : c.games.find(exe);
  const GameCfg* game = it != c.games.end() && !it->second.off ? &it->second : nullptr;
  if (game && game->boost) sv.boost(fg.pid);
  if (fg.pid != 0 && fg.pid != os::ownPid()) sv.learn(fg.pid, exe);
  sv.setDisplay(wantedProfile(c, game));
  sv.setTimer(c.perf.timer && game);
  playPlan(c, game != nullptr);

  bool normal = game && game->cursor == "normal";
  if (c.cursor.on && normal != x.cursorNormal) {
    x.cursorNormal = normal;
    setGameCursorNormal(normal);
    if (normal) sv.resetCursors();
    else sv.applyCursor(c.cursor);
  }

  {
    UiState& u = uiState();
    std::lock_guard<std::mutex> l(u.mu);
    u.fgExe = exe;
    u.fgWnd = fg.hwnd;
    u.profileExe = game ? exe : "";
  }
  if (f.due(Step::Presence)) presenceStep(c, game, fg, exe, f.now);
}

uintptr_t contextWindow() { return ctx().hwnd; }

void restorePlayPlan() {
  ctx().planAsked = false;
  contextServices().planRestore();
}

void resetContext() {
  ctx() = Context{};
  known = KnownForeground{};
  setGameCursorNormal(false);
}

}  // namespace om
