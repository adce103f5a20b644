/*
 * Turns the command line into one of four kinds of run: two one-shot jobs that return early, a
 * second instance that at most opens the running panel, and the first instance, which stays in
 * ui() until the user quits. The first instance loads the settings before it starts its worker
 * threads, since some of them read the settings through snapshot(). The workers are detached, so
 * shut-down does not wait for them. The steps after ui() undo or save what the run changed, on the
 * same thread.
 */
#include "core/startup.h"

#include <chrono>
#include <thread>

#include "core/services.h"
#include "core/store.h"
#include "core/ui.h"
#include "os/files.h"
#include "os/process.h"
#include "os/shell.h"

namespace om {

const char* const appVersion = OMBREL_VERSION;
int gMutexRetryMs = 250;

namespace {
constexpr const char* kMutexName = "Local\\TALMERIC-Ombrel";
// Bounds the wait after an update: 40 tries, 250 ms apart by default, make about 10 s.
constexpr int kMutexRetries = 40;
constexpr const char* kPanelSize = "1280,860";

void spawn(void (*fn)()) { std::thread(fn).detach(); }

// Rewrites the equaliser include once per start, only where the user's
// Equalizer APO configuration already includes it.
void eqRefresh() {
  std::this_thread::sleep_for(std::chrono::seconds(3));
  std::string dir = eqDir();
  if (dir.empty()) return;
  std::string text;
  os::readFile(os::joinPath(dir, "config.txt"), text, 16u << 20);
  if (text.find("talmeric-ombrel.txt") == std::string::npos) return;
  // The snapshot shares ownership of its document, so the bands stay valid during eqWrite even if
  // another thread publishes newer settings.
  Snapshot s = snapshot();
  eqWrite(s->sound.preset, s->sound.bands);
}

void clipScan() {
  Snapshot s = snapshot();
  scanClips(s->replay.watch);
}

}  // namespace

const std::string& selfExe() {
  static const std::string path = os::selfExePath();
  return path;
}

StartArgs parseArgs(const std::vector<std::string>& args) {
  StartArgs a;
  for (const auto& s : args) {
    if (s == "--tray") a.tray = true;
    else if (s == "--updated") a.updated = true;
    else if (s == "--eq") a.eq = true;
    else if (s == "--gamma") a.gamma = true;
  }
  return a;
}

void openWin(const std::string& url, const std::string& size) {
  for (const char* var : {"ProgramFiles(x86)", "ProgramFiles", "LOCALAPPDATA"}) {
    std::string root = os::envVar(var);
    if (root.empty()) continue;
    std::string edge = os::joinPath(os::joinPath(os::joinPath(os::joinPath(root, "Microsoft"), "Edge"), "Application"),
                                    "msedge.exe");
    if (!os::isFile(edge)) continue;
    // Returns only when the start succeeded; a failed start goes on to the next root and at last
    // to the default browser, where `size` has no effect.
    if (os::startProgram(edge, {"--app=" + url, "--window-size=" + size}, true)) return;
  }
  os::shellOpen(url);
}

RunKind runMain(const std::vector<std::string>& argv) {
  os::lockThread();
  StartArgs args = parseArgs(argv);
  if (args.eq) {
    loadConfig();
    Snapshot s = snapshot();
    eqWrite(s->sound.preset, s->sound.bands);
    return RunKind::OneShotEq;
  }
  if (args.gamma) {
    writeGammaRange();
    return RunKind::OneShotGamma;
  }

  // Single instance. A failure other than "already exists" counts as success.
  os::MutexResult m = os::createInstanceMutex(kMutexName);
  for (int i = 0; m == os::MutexResult::AlreadyExists && args.updated && i < kMutexRetries; i++) {
    // Our own handle has to go before the wait: a named mutex exists while any handle to it is
    // open, so keeping this one would make each retry answer AlreadyExists.
    os::closeInstanceMutex();
    std::this_thread::sleep_for(std::chrono::milliseconds(gMutexRetryMs));
    m = os::createInstanceMutex(kMutexName);
  }
  if (m == os::MutexResult::AlreadyExists) {
    std::string addr = readPanelURL();
    if (!addr.empty() && !args.tray) openWin(addr, kPanelSize);
    os::closeInstanceMutex();
    return RunKind::SecondInstance;
  }

  cleanOldExe();
  loadConfig();
  os::setDpiAwareness();
  setHudStartNow();
  startAudioSvc();
  std::string addr = startPanel();

  spawn(updater);
  spawn(pinger);
  spawn(scanLibrary);
  spawn(hwDeckLoop);
  spawn(sysStats);
  spawn(eqRefresh);
  spawn(displayGuard);
  spawn(playTracker);
  spawn(clipScan);

  {
    // The block drops this snapshot before the long ui() call, so it does not keep an outdated
    // document in memory.
    Snapshot s = snapshot();
    setStartup(s->startup, selfExe());
    if (s->cursor.on) applyCursor(s->cursor);
  }
  // A plain start opens the window, "--tray" alone does not, and "--tray --updated" does so only
  // when panelReused() is false.
  if (!addr.empty() && (!args.tray || (args.updated && !panelReused()))) openWin(addr, kPanelSize);
  if (args.updated) setNotice(std::string("Updated to version ") + appVersion + ".");
  std::string notice = takeLoadNotice();
  // The box gets its own thread so that ui() starts without waiting for the user to close it.
  if (!notice.empty()) std::thread([notice] { os::messageBox(notice, "TALMERIC Ombrel"); }).detach();

  ui();

  savePlay();
  displayRestore();
  setTimer(false);
  discordTick("", "", Config{});
  // Taken afresh, because the settings may have changed while ui() ran.
  Snapshot s = snapshot();
  if (cursorApplied() && !s->cursor.keep) resetCursors();
  return RunKind::FirstInstance;
}

}  // namespace om
