// State of the host build's fake platform, shared by the *_host.cpp files.
// Tests reach it through tests/fakeos.h.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace om::fakeos {

struct Started {
  std::string path;
  std::vector<std::string> args;
  bool hidden = false;
};

// The overlay windows, the tray, monitors, keys and processes of the fake desktop.
struct FakeWindow {
  std::string cls;
  bool shown = false;
  int presents = 0;
  int x = 0, y = 0, w = 0, h = 0;  // where and how big the last present was
  std::vector<uint8_t> px;          // what it showed
  // Popup windows: what newPopupWindow made and setWindowPos last did.
  std::string title;
  uint32_t style = 0, exStyle = 0;
  intptr_t (*proc)(void*, unsigned, uintptr_t, intptr_t) = nullptr;
  int posX = 0, posY = 0, posW = 0, posH = 0, posAfter = 0;
  std::map<int, int> timers;  // id -> ms
};
struct Desktop {
  std::vector<FakeWindow> windows;  // a window handle is its index + 1
  std::vector<int> zOrder;          // window indexes, bottom to top
  std::vector<int> raised;          // every raiseTopmost call, in order
  bool trayIcon = false;
  int trayAdds = 0, trayRemoves = 0;
  std::string trayTip;
  std::vector<std::pair<std::string, std::string>> balloons;
  std::vector<std::string> lastMenu;  // texts of the last menu shown
  int menuChoice = 0;                 // what the next menu answers
  void (*trayMouse)(int) = nullptr;   // see tests/fakeos.h
  void (*trayCommand)(int) = nullptr;
  bool resourceIcon = true;
  int iconsMade = 0;
  std::vector<int> waits;  // frameWait calls (ms)
  int timerPeriods = 0;    // 1 ms timer periods begun and not yet ended
  int pumps = 0;
  std::vector<std::tuple<int, int, int, int, bool>> monitors;  // x, y, w, h, primary
  int screenW = 1920, screenH = 1080;
  int cursorX = 0, cursorY = 0, cursorShape = 0;
  void* capture = nullptr;
  void (*beforeShow)(bool on) = nullptr;  // called as show() begins (tests hold a show or hide there)
  std::set<int> keysDown;
  std::map<uint32_t, std::string> processes;  // process id -> full program path
  unsigned fgPid = 0;                          // the process of the foreground window
};

// The displays, the magnifier, the NVIDIA driver and the system cursors.
struct FakeScreen {
  std::string name;
  std::array<uint16_t, 768> ramp{};  // what the display shows now (identity when made by tests/fakeos.h)
  int maxDev = -1;       // the farthest any entry may move from the identity ramp (-1: no limit)
  bool refuse = false;   // refuses every ramp
  bool noRead = false;   // its ramp cannot be read
  bool noOpen = false;   // its device context cannot be made
  bool ignores = false;  // accepts ramps but keeps showing the old one
  int sets = 0;          // ramps accepted
};
struct FakeNvDisplay {
  int current = 0, minimum = 0, maximum = 0;
};
struct FakeCursor {
  int w = 0, h = 0, hotX = 0, hotY = 0;
  std::vector<uint8_t> rgba;
};
struct FakeDisplay {
  std::vector<FakeScreen> screens;  // attached displays, in enumeration order
  FakeScreen whole;                 // the whole-screen context
  bool magPresent = true, magRefuse = false, magHang = false;
  std::vector<std::array<float, 25>> mags;  // matrices the magnifier took
  bool nvPresent = false, nvInitFails = false, nvHang = false;
  int nvOpens = 0;
  std::vector<FakeNvDisplay> nv;               // NVIDIA displays
  std::vector<std::pair<int, int>> nvSets;     // (display index, level) per set call
  std::vector<FakeCursor> cursors;             // made, by handle - 1
  int cursorsFreed = 0, cursorResets = 0;
  bool resetFails = false;
  std::set<int> refuseIds;                     // system cursor ids refused
  std::map<int, int> installed;                // system cursor id -> cursor handle
  int elevatedResult = 0;                      // runElevated: 0 ended, 1 refused, 2 still running
  void (*elevatedRun)() = nullptr;             // what the elevated program does when it "ends"
};

struct State {
  std::mutex mu;
  std::map<std::string, std::string> reg;  // "hive\\key\\name" -> value ("dword:" prefix for numbers)
  std::vector<Started> started;
  std::vector<std::string> opened;    // shellOpen targets (with args after a tab)
  std::vector<std::string> messages;  // message box texts
  std::set<std::string> failing;      // names of calls that fail on purpose
  std::set<std::string> mutexes;      // named mutexes that exist
  std::set<std::string> existingFiles;  // programs that "exist" for startProgram
  std::map<char, std::string> drives;   // drive letter -> folder standing in for its root
  std::vector<unsigned> raised;                  // process ids set to high priority
  std::map<std::string, std::vector<uint8_t>> icons;  // program path -> 256 x 256 premultiplied BGRA
  std::string pickAnswer;               // what the Open dialog answers ("" = cancelled)
  std::vector<std::string> picks;       // filter + "|" + title of each dialog shown
  Desktop desk;
  FakeDisplay disp;
};

State& state();
// True (and the failure kept) when a test made this call fail.
bool failing(const char* call);

}  // namespace om::fakeos
