/*
 * Builds, publishes and launches the game library. buildLibrary collects games from the store
 * scanners and the user's own list, fills in missing programs and sorts by title; scanLibrary then
 * swaps in the new list and its index by id under one lock. Published games are not changed in
 * place, so readers can go on using what libList or libGame gave them after the lock is gone.
 * learnRunning corrects a game's program from what is seen running, by publishing a changed copy.
 */
#include "games/library.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

#include "base/lower.h"
#include "base/sha2.h"
#include "core/paths.h"
#include "core/store.h"
#include "games/scanners.h"
#include "os/files.h"
#include "os/process.h"
#include "os/shell.h"

namespace om {

namespace {

struct LibState {
  std::mutex mu;
  // Starts as an empty list, not null, so readers can use it before the first scan.
  std::shared_ptr<const GameList> list = std::make_shared<GameList>();
  // Points to the same Game objects as list; both must be replaced under the same lock or lookups
  // and the list disagree.
  std::unordered_map<std::string, GamePtr> index;
  bool scanning = false;
  int pending = 0;  // scans started by scanLibraryLater that have not ended
  std::condition_variable done;  // signalled when a scan ends
};

// The library and what was learned of running programs are never destroyed:
// detached workers (the scan, the learner) may still read them at exit.
LibState& lib() {
  static LibState& s = *new LibState;
  return s;
}

struct Learned {
  std::mutex mu;
  std::set<std::string> exes;                          // programs already looked at
  std::unordered_map<std::string, std::string> paths;  // program name -> full path
};
Learned& learned() {
  static Learned& s = *new Learned;
  return s;
}
std::set<unsigned> gBoosted;  // UI thread only

// v must already be sorted; false means s was there and nothing changed.
bool insertSorted(std::vector<std::string>& v, const std::string& s) {
  auto it = std::lower_bound(v.begin(), v.end(), s);
  if (it != v.end() && *it == s) return false;
  v.insert(it, s);
  return true;
}

// A scanner that throws ends alone; what it added stays.
void runScanner(void (*scan)(LibBuilder&), LibBuilder& b) {
  try {
    scan(b);
  } catch (...) {
  }
}

}  // namespace

// The first 6 bytes of the SHA-256, as 12 hex digits. Lower-casing first gives a path the same id
// however its case is written.
std::string gid(std::string_view text) {
  auto d = sha256(lowerText(text));
  static const char* hex = "0123456789abcdef";
  std::string r;
  for (int i = 0; i < 6; i++) {
    r += hex[d[i] >> 4];
    r += hex[d[i] & 15];
  }
  return r;
}

bool fileOK(const std::string& path) {
  if (path.empty()) return false;
  auto s = os::fileSize(path);
  return s && *s > 0;
}

bool LibBuilder::add(Game g) {
  if (g.ID.empty() || std::binary_search(ids_.begin(), ids_.end(), g.ID)) return false;
  if (list_.size() > kMaxGames) return false;
  // The first game to claim a folder keeps it, so the order of the scanners in buildLibrary
  // decides which store wins. This comes after the id and size tests, so a game they refuse claims
  // no folder.
  if (!g.dir.empty() && !insertSorted(dirs_, lowerText(cleanPath(g.dir)))) return false;
  insertSorted(ids_, g.ID);
  list_.push_back(std::move(g));
  return true;
}

std::vector<Game> buildLibrary(const Config& cfg) {
  LibBuilder b;
  runScanner(scanSteam, b);
  runScanner(scanXbox, b);
  runScanner(scanEpic, b);
  runScanner(scanGOG, b);
  runScanner(scanInstalled, b);
  for (const MyGame& m : cfg.myGames) {
    Game g;
    g.ID = "my:" + gid(m.path);
    g.Name = m.name;
    g.Src = "mine";
    g.dir = dirName(m.path);
    g.exePth = m.path;
    g.Exe = lowerText(baseName(m.path));
    g.run = Launch{false, m.path, "", g.dir};
    b.add(std::move(g));
  }
  std::vector<Game>& list = b.list();
  for (Game& g : list) {
    auto it = cfg.gameExe.find(g.ID);
    // The configured program, which learnRunning also writes, takes precedence over what a scanner
    // found.
    if (it != cfg.gameExe.end() && !it->second.empty()) g.Exe = it->second;
    // Must come before the next step, which takes the program name from exePth.
    if (g.exePth.empty() && !g.dir.empty() && g.Src != "xbox") g.exePth = guessExe(g.dir);
    if (g.Exe.empty() && !g.exePth.empty()) g.Exe = lowerText(baseName(g.exePth));
    g.Cover = true;
    g.Hero = !g.hero.empty();
  }
  // Lower-cases each title once and sorts small keys instead of whole games. The stable sort
  // leaves equal titles in the order they were added.
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(list.size());
  for (size_t i = 0; i < list.size(); i++) keys.emplace_back(lowerText(list[i].Name), i);
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Game> sorted;
  sorted.reserve(list.size());
  for (auto& k : keys) sorted.push_back(std::move(list[k.second]));
  return sorted;
}

void scanLibrary() {
  LibState& s = lib();
  {
    std::lock_guard<std::mutex> l(s.mu);
    // Returns without waiting for the running scan; rescanLibrary has to allow for that.
    if (s.scanning) return;
    s.scanning = true;
  }
  std::vector<Game> built;
  try {
    Snapshot snap = snapshot();
    built = buildLibrary(*snap);
  } catch (...) {
    // Nothing escapes a scan; the previous list stays published.
    std::lock_guard<std::mutex> l(s.mu);
    s.scanning = false;
    s.done.notify_all();
    return;
  }
  auto list = std::make_shared<GameList>();
  std::unordered_map<std::string, GamePtr> index;
  list->reserve(built.size());
  for (Game& g : built) {
    auto p = std::make_shared<const Game>(std::move(g));
    // Must come before the move below, which leaves p empty.
    index[p->ID] = p;
    list->push_back(std::move(p));
  }
  std::lock_guard<std::mutex> l(s.mu);
  s.list = std::move(list);
  s.index = std::move(index);
  // Cleared under the same lock that publishes the list, so a waiter that wakes finds the new one.
  s.scanning = false;
  s.done.notify_all();
}

void scanLibraryLater() {
  LibState& s = lib();
  {
    std::lock_guard<std::mutex> l(s.mu);
    // Counted before the thread exists; otherwise waitLibraryIdle, called right after, could find
    // nothing running and return too early.
    s.pending++;
  }
  std::thread([&s] {
    scanLibrary();
    std::lock_guard<std::mutex> l(s.mu);
    s.pending--;
    s.done.notify_all();
  }).detach();
}

void waitLibraryIdle() {
  LibState& s = lib();
  std::unique_lock<std::mutex> l(s.mu);
  s.done.wait(l, [&] { return !s.scanning && s.pending == 0; });
}

void rescanLibrary() {
  LibState& s = lib();
  std::unique_lock<std::mutex> l(s.mu);
  // A scan already under way may have read the settings before the caller's change, so it is
  // waited out and another one run.
  s.done.wait(l, [&] { return !s.scanning; });
  l.unlock();
  scanLibrary();
  // When another caller started a scan first, ours returned at once; that
  // scan began after our change, so its end is what we wait for.
  l.lock();
  s.done.wait(l, [&] { return !s.scanning; });
}

std::pair<std::shared_ptr<const GameList>, bool> libList() {
  std::lock_guard<std::mutex> l(lib().mu);
  return {lib().list, lib().scanning};
}

GamePtr libGame(const std::string& id) {
  std::lock_guard<std::mutex> l(lib().mu);
  auto it = lib().index.find(id);
  return it == lib().index.end() ? nullptr : it->second;
}

bool runExe(const std::string& file, const std::string& args, const std::string& dir) {
  return os::shellOpen(file, args, dir);
}

bool launchGame(const Game& g) {
  if (!g.run.set()) return false;
  if (g.run.link) {
    os::shellOpen(g.run.file);
    return true;  // the store's client takes it from there
  }
  return runExe(g.run.file, g.run.args, g.run.dir);
}

std::string fullPathOfPid(unsigned pid) { return os::processImagePath(pid); }

std::string exePathOf(const std::string& exe) {
  std::lock_guard<std::mutex> l(learned().mu);
  auto it = learned().paths.find(exe);
  return it == learned().paths.end() ? "" : it->second;
}

void learnRunning(unsigned pid, const std::string& exe) {
  if (exe.empty()) return;
  {
    std::lock_guard<std::mutex> l(learned().mu);
    if (learned().exes.count(exe)) return;
  }
  auto [list, scanning] = libList();
  // Leaves the program unmarked while there is no settled list to match against, so a later call
  // can try again.
  if (scanning || list->empty()) return;
  {
    std::lock_guard<std::mutex> l(learned().mu);
    // The lock was released since the first test, so another thread may have got here too; the
    // insert lets only one go on.
    if (!learned().exes.insert(exe).second) return;
  }
  std::string path = fullPathOfPid(pid);
  if (path.empty()) return;
  {
    std::lock_guard<std::mutex> l(learned().mu);
    learned().paths[exe] = path;
  }
  if (helperExeName(exe)) return;
  std::string low = lowerText(cleanPath(path));
  // The deepest install folder holding the program wins: a game folder may
  // sit inside another game's (a launcher's library, a mod folder).
  GamePtr best;
  size_t bestLen = 0;
  for (const GamePtr& g : *list) {
    if (g->dir.empty() || g->Exe == exe) continue;
    std::string d = lowerText(cleanPath(g->dir));
    // The closing separator keeps c:\games\ab\x.exe from matching the folder c:\games\a.
    if (d.empty() || d.back() != os::pathSep()) d += os::pathSep();
    if (low.compare(0, d.size(), d) == 0 && d.size() > bestLen) {
      best = g;
      bestLen = d.size();
    }
  }
  if (!best) return;
  std::string id = best->ID;
  // Saved in the settings so the next buildLibrary uses it too. This runs before s.mu is taken, so
  // the library lock is not held during the update.
  update([&](Config& c) { c.gameExe[id] = exe; });
  LibState& s = lib();
  std::lock_guard<std::mutex> l(s.mu);
  // A scan may have replaced the index since the list was read, so the game is looked up again by
  // id.
  auto it = s.index.find(id);
  if (it == s.index.end()) return;
  // Readers may still hold the old game and list, so both are copied and the copies swapped in.
  auto changed = std::make_shared<Game>(*it->second);
  changed->Exe = exe;
  auto next = std::make_shared<GameList>(*s.list);
  for (GamePtr& p : *next)
    if (p->ID == id) p = changed;
  it->second = changed;
  s.list = std::move(next);
}

void boostPid(unsigned pid) {
  // The insert fails for a pid seen before, so its priority is raised once.
  if (pid == 0 || !gBoosted.insert(pid).second) return;
  os::raisePriority(pid);
}

std::string pickFileOf(const std::string& filter, const std::string& title) {
  // The dialog gets a thread of its own (locked to its system thread for the
  // dialog's life); the caller waits for the answer.
  std::string answer;
  std::thread t([&] {
    os::lockThread();
    answer = os::openFileDialog(filter, title);
  });
  // The thread writes to answer and reads the parameters by reference, so it must end before this
  // function returns.
  t.join();
  return answer;
}

void writeGames(JsonWriter& w, const GameList& games) {
  w.beginArray();
  for (const GamePtr& g : games) writeJson(w, *g);
  w.endArray();
}

}  // namespace om
