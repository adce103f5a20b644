#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "os/input.h"
#include "os/procs_win.h"

namespace om::os {

namespace {

// Input this recent reads every key again: events in the same millisecond
// share one time, so one may come after the keys were read with the same time.
constexpr DWORD kRecentMs = 100;
// Every key is read again at least this often, whatever the input time says
// (keys can change where the time does not follow, such as another desktop).
constexpr DWORD kRefreshMs = 1000;
// While no input is recent the input time is asked every second frame only:
// a press, held for some tens of milliseconds, is still read while down.
constexpr int kQuietStride = 2;

struct KeyMemory {
  bool framed = false;  // keyFrame was called on this thread
  DWORD input = 0;      // the system's last input time when the keys were forgotten
  DWORD forgot = 0;     // when they were
  bool live = true;     // input was recent at the last question
  int frames = 0;       // frames since the last question
  int8_t state[256];    // -1 not read, 0 up, 1 down
};
thread_local KeyMemory tKeys;

bool readKey(int vk) {
  auto state = WINPROC(GetAsyncKeyState);
  return state && (state(vk) & 0x8000) != 0;
}

}  // namespace

bool keyDown(int vk) {
  KeyMemory& m = tKeys;
  if (!m.framed || vk < 0 || vk > 255) return readKey(vk);
  int8_t& s = m.state[vk];
  if (s < 0) s = readKey(vk) ? 1 : 0;
  return s == 1;
}

bool keyFrame() {
  KeyMemory& m = tKeys;
  if (m.framed && !m.live && ++m.frames < kQuietStride) return false;
  m.frames = 0;
  auto lastInput = WINPROC(GetLastInputInfo);
  LASTINPUTINFO li{};
  li.cbSize = sizeof li;
  const bool known = lastInput && lastInput(&li);
  const DWORD now = GetTickCount();
  m.live = !known || now - li.dwTime < kRecentMs;
  if (m.framed && known && li.dwTime == m.input && !m.live && now - m.forgot < kRefreshMs)
    return false;  // nothing has arrived since the keys were read
  m.framed = true;
  m.input = li.dwTime;
  m.forgot = now;
  std::fill(std::begin(m.state), std::end(m.state), int8_t(-1));
  return true;
}

static_assert(sizeof(INPUT) == (sizeof(void*) == 8 ? 40 : 28), "SendInput record size");

void sendInput(const std::vector<KbInput>& recs) {
  auto send = WINPROC(SendInput);
  if (!send || recs.empty()) return;
  std::vector<INPUT> in(recs.size());
  for (size_t i = 0; i < recs.size(); i++) {
    in[i].type = INPUT_KEYBOARD;
    in[i].ki.wVk = recs[i].vk;
    in[i].ki.wScan = recs[i].scan;
    in[i].ki.dwFlags = recs[i].flags;
  }
  send(UINT(in.size()), in.data(), sizeof(INPUT));
}

void keybdEvent(int vk, uint32_t flags) {
  auto key = WINPROC(keybd_event);
  if (key) key(BYTE(vk), 0, flags, 0);
}

}  // namespace om::os
