/*
 * Answers the system queries from one shared SysFake object instead of the real machine. A caller
 * fills in its fields, the functions read them under its mutex, and some calls also leave a trace
 * there, such as sample counts, speeds set and addresses dialled. The foreground process is the
 * exception, as it comes from the separate fake desktop state. resetSysFake puts the object back
 * to its defaults between uses.
 */
#include "os/fake_host.h"
#include "os/fake_sys_host.h"
#include "os/screencopy.h"
#include "os/tcp.h"

#include <algorithm>

namespace om::fakeos {
SysFake& sysFake() {
  static SysFake f;
  return f;
}
void resetSysFake() {
  SysFake& f = sysFake();
  std::lock_guard<std::mutex> l(f.mu);
  // The values are copied over one by one because the object holds a mutex and cannot be assigned
  // whole. A new field in SysFake needs its own reset below.
  SysFake fresh;
  f.cpu = fresh.cpu, f.mem = fresh.mem, f.power = fresh.power, f.pdhOpens = true, f.pdh.clear();
  f.pdhOpened = f.samples = 0;
  f.fg = {}, f.rects.clear(), f.titles.clear(), f.ownPid = fresh.ownPid;
  f.screen = fresh.screen, f.screenFails = false, f.mouseSpeed = fresh.mouseSpeed, f.speedsSet.clear();
  f.reachable.clear(), f.dialled.clear();
}
}  // namespace om::fakeos

namespace om::os {

using fakeos::state;
using fakeos::sysFake;

CpuTimes cpuTimes() {
  std::lock_guard<std::mutex> l(sysFake().mu);
  sysFake().samples++;
  return sysFake().cpu;
}

MemStatus memStatus() {
  std::lock_guard<std::mutex> l(sysFake().mu);
  return sysFake().mem;
}

PowerStatus powerStatus() {
  std::lock_guard<std::mutex> l(sysFake().mu);
  return sysFake().power;
}

PdhQuery pdhOpen(const std::vector<std::string>& paths) {
  std::lock_guard<std::mutex> l(sysFake().mu);
  PdhQuery q;
  if (!sysFake().pdhOpens) return q;
  sysFake().pdhOpened++;
  // The address only serves as a non-null mark for an open query; it is never followed. Every path
  // gets a counter, so failed additions do not occur here.
  q.handle = &sysFake();
  q.counters.assign(paths.size(), &sysFake());
  return q;
}

bool pdhCollect(PdhQuery& q) { return q.handle != nullptr; }

double pdhSum(const PdhQuery& q, size_t i) {
  std::lock_guard<std::mutex> l(sysFake().mu);
  // Values are matched to paths by position, and a path with no value set reads 0.
  if (!q.handle || i >= q.counters.size() || i >= sysFake().pdh.size()) return 0;
  return sysFake().pdh[i];
}

Foreground foregroundWindow() {
  Foreground f;
  {
    // This lock is released before the desktop's is taken, so the two are never held together and
    // cannot deadlock through their order.
    std::lock_guard<std::mutex> l(sysFake().mu);
    f.hwnd = sysFake().fg.hwnd;
  }
  // The process comes from the fake desktop, as foregroundPid does.
  std::lock_guard<std::mutex> l(state().mu);
  f.pid = state().desk.fgPid;
  return f;
}

bool windowRect(uintptr_t hwnd, WinRect& r) {
  std::lock_guard<std::mutex> l(sysFake().mu);
  auto it = sysFake().rects.find(hwnd);
  // An unknown window leaves r as the caller had it.
  if (it == sysFake().rects.end()) return false;
  r = it->second;
  return true;
}

std::string windowTitle(uintptr_t hwnd) {
  std::lock_guard<std::mutex> l(sysFake().mu);
  auto it = sysFake().titles.find(hwnd);
  return it == sysFake().titles.end() ? "" : it->second;
}

unsigned ownPid() {
  std::lock_guard<std::mutex> l(sysFake().mu);
  return sysFake().ownPid;
}

bool copyScreen(const Dib& d, int dx, int dy, int ds, int sx, int sy, int ss) {
  std::lock_guard<std::mutex> l(sysFake().mu);
  if (!d.bits || ds <= 0 || ss <= 0 || sysFake().screenFails) return false;
  // Nearest pixel: the real copy smooths, the tests only need a known picture.
  for (int y = std::max(0, dy); y < std::min(d.h, dy + ds); y++)
    for (int x = std::max(0, dx); x < std::min(d.w, dx + ds); x++) {
      // Scales the offset by ss / ds, multiplying first to keep the fraction: with ds 4 and ss 8,
      // column 3 reads source column sx + 6.
      uint32_t p = sysFake().screen(sx + (x - dx) * ss / ds, sy + (y - dy) * ss / ds);
      uint8_t* o = d.bits + (size_t(y) * size_t(d.w) + size_t(x)) * 4;
      // Stores the low byte first, so 0x112233 becomes 33 22 11 in memory, with the fourth byte
      // cleared.
      o[0] = uint8_t(p), o[1] = uint8_t(p >> 8), o[2] = uint8_t(p >> 16), o[3] = 0;
    }
  return true;
}

int mouseSpeed() {
  std::lock_guard<std::mutex> l(sysFake().mu);
  return sysFake().mouseSpeed;
}

bool setMouseSpeed(int speed) {
  std::lock_guard<std::mutex> l(sysFake().mu);
  sysFake().mouseSpeed = speed;
  sysFake().speedsSet.push_back(speed);
  return true;
}

bool tcpConnect(const std::string& hostPort, int) {
  std::lock_guard<std::mutex> l(sysFake().mu);
  // Recorded before the look-up, so failed attempts are listed too; an address nobody set counts
  // as unreachable.
  sysFake().dialled.push_back(hostPort);
  auto it = sysFake().reachable.find(hostPort);
  return it != sysFake().reachable.end() && it->second;
}

}  // namespace om::os
