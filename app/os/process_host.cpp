/*
 * Stands in for the system's process calls by reading and recording in the shared fake state under
 * its lock. Starting a program only notes the request, mutexes are names in a set, and the
 * foreground and image path answers come from the fake desktop. Some calls first ask whether a
 * failure is to be played.
 */
#include "os/fake_host.h"
#include "os/files.h"
#include "os/process.h"

namespace om::os {

std::vector<std::string> commandArgs(int argc, char** argv) {
  std::vector<std::string> r;
  for (int i = 1; i < argc; i++) r.emplace_back(argv[i]);
  return r;
}

bool startProgram(const std::string& path, const std::vector<std::string>& args, bool hiddenStart) {
  if (fakeos::failing("startProgram")) return false;
  // Windows texts end at a zero byte: a text holding one would start
  // something other than what was checked.
  if (path.find('\0') != std::string::npos) return false;
  for (const auto& a : args)
    if (a.find('\0') != std::string::npos) return false;
  auto& s = fakeos::state();
  std::lock_guard<std::mutex> l(s.mu);
  // The path must be listed in the fake or be a real file on the host.
  if (!s.existingFiles.count(path) && !isFile(path)) return false;
  s.started.push_back({path, args, hiddenStart});
  return true;
}

// The mutex name last created here, empty when none; guarded by the fake state's lock.
static std::string gHeld;

MutexResult createInstanceMutex(const std::string& name) {
  if (fakeos::failing("createMutex")) return MutexResult::Failed;
  auto& s = fakeos::state();
  std::lock_guard<std::mutex> l(s.mu);
  // Leaves gHeld alone, so closing later does not release a name that was already taken by someone
  // else.
  if (s.mutexes.count(name)) return MutexResult::AlreadyExists;
  s.mutexes.insert(name);
  gHeld = name;
  return MutexResult::Created;
}

void closeInstanceMutex() {
  auto& s = fakeos::state();
  std::lock_guard<std::mutex> l(s.mu);
  // Erases only the name created here; calling it again does nothing.
  if (!gHeld.empty()) s.mutexes.erase(gHeld);
  gHeld.clear();
}

void lockThread() {}

}  // namespace om::os

namespace om::os {
void setDpiAwareness() {}
}  // namespace om::os

namespace om::os {

std::string processImagePath(unsigned pid) {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  const auto& procs = fakeos::state().desk.processes;
  auto it = procs.find(pid);
  return it == procs.end() ? "" : it->second;
}

unsigned foregroundPid() {
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  return fakeos::state().desk.fgPid;
}

bool raisePriority(unsigned pid) {
  if (fakeos::failing("raisePriority")) return false;
  std::lock_guard<std::mutex> l(fakeos::state().mu);
  fakeos::state().raised.push_back(pid);
  return true;
}


}  // namespace om::os
