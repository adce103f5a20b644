/*
 * Reaches monitors, gamma ramps, the magnifier and the NVIDIA driver through functions looked up
 * at run time, so one that is absent gives false or an empty result. Gamma calls work on a
 * ScreenDC, which must go back through closeScreenDC because it remembers how it was obtained.
 * Vibrance calls share three driver pointers that stay null until nvOpen succeeds, so nvOpen comes
 * first, then nvDisplay for a handle, then reading or setting its level.
 */
#include <windows.h>

#include "os/display.h"
#include "os/procs_win.h"
#include "os/wide_win.h"

namespace om::os {

namespace {
BOOL CALLBACK addMonitor(HMONITOR m, HDC, LPRECT, LPARAM data) {
  // The enumeration passes the caller's list through as data.
  auto* list = reinterpret_cast<std::vector<MonitorRect>*>(data);
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (auto info = WINPROC(GetMonitorInfoW); info && info(m, &mi)) {
    const RECT& r = mi.rcMonitor;
    // The right and bottom edges are exclusive, so plain differences give the size. A monitor left
    // of the primary one with left -1920 and right 0 becomes x -1920, w 1920.
    list->push_back({int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top),
                     (mi.dwFlags & MONITORINFOF_PRIMARY) != 0});
  }
  // TRUE keeps the enumeration going, so a monitor whose details cannot be read is left out
  // without losing the rest.
  return TRUE;
}
}  // namespace

std::vector<MonitorRect> listMonitors() {
  std::vector<MonitorRect> list;  // this call's own list
  // The callback runs before the enumeration returns, so a pointer to the local list stays valid
  // throughout.
  if (auto en = WINPROC(EnumDisplayMonitors)) en(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&list));
  return list;
}

}  // namespace om::os

// ---- gamma ramps -----------------------------------------------------------

namespace om::os {

std::vector<std::string> screenNames() {
  std::vector<std::string> names;
  auto en = WINPROC(EnumDisplayDevicesW);
  if (!en) return names;
  for (DWORD i = 0; i < 16; i++) {
    DISPLAY_DEVICEW dd{};
    dd.cb = sizeof dd;  // 840
    if (!en(nullptr, i, &dd, 0)) break;
    // Unattached devices are skipped but still use up an index, so a name's position in the result
    // may differ from its device number.
    if (dd.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) names.push_back(win::u8(dd.DeviceName));
  }
  return names;
}

ScreenDC openScreenDC(const std::string& name) {
  auto create = WINPROC(CreateDCW);
  // The name is passed as a zero-terminated string, so a zero inside it would cut it short and
  // could select another device.
  if (!create || name.empty() || win::hasZero(name)) return {};
  HDC dc = create(nullptr, win::u16(name).c_str(), nullptr, nullptr);
  return dc ? ScreenDC{dc, true} : ScreenDC{};
}

ScreenDC wholeScreenDC() {
  auto get = WINPROC(GetDC);
  HDC dc = get ? get(nullptr) : nullptr;
  return dc ? ScreenDC{dc, false} : ScreenDC{};
}

void closeScreenDC(ScreenDC& s) {
  if (!s.dc) return;
  // A context from CreateDC must be deleted and one from GetDC released; the flag picks the
  // matching call.
  if (s.created) {
    if (auto del = WINPROC(DeleteDC)) del(static_cast<HDC>(s.dc));
  } else if (auto rel = WINPROC(ReleaseDC)) {
    rel(nullptr, static_cast<HDC>(s.dc));
  }
  // Emptying the record turns a second close into a no-op.
  s = {};
}

bool getGammaRamp(const ScreenDC& s, GammaRamp& out) {
  auto get = WINPROC(GetDeviceGammaRamp);
  return s.dc && get && get(static_cast<HDC>(s.dc), out.data());
}

bool setGammaRamp(const ScreenDC& s, const GammaRamp& r) {
  auto set = WINPROC(SetDeviceGammaRamp);
  GammaRamp copy = r;  // the call takes a non-const pointer
  return s.dc && set && set(static_cast<HDC>(s.dc), copy.data());
}

// ---- colour matrix -----------------------------------------------------------

bool magInit() {
  auto init = win::bound<BOOL(WINAPI*)()>(win::P_MagInitialize);
  return init && init();
}

bool magSetColour(const ColourMatrix& m) {
  struct Effect {
    float transform[5][5];
  } e;
  // The flat row-major index splits into row and column: entry 7 goes to row 1, column 2.
  for (int i = 0; i < 25; i++) e.transform[i / 5][i % 5] = m[size_t(i)];
  auto set = win::bound<BOOL(WINAPI*)(Effect*)>(win::P_MagSetFullscreenColorEffect);
  return set && set(&e);
}

// ---- NVIDIA digital vibrance -------------------------------------------------

namespace {
// The driver fills this record in place, so field order and sizes must stay: four 4-byte fields
// make the 16 bytes that the version value states.
struct NvDvcInfo {
  uint32_t version;
  int32_t current, minimum, maximum;
};
using NvQuery = void*(__cdecl*)(uint32_t);
using NvInitialise = int(__cdecl*)();
using NvEnum = int(__cdecl*)(int, void**);
using NvGetDvc = int(__cdecl*)(void*, uint32_t, NvDvcInfo*);
using NvSetDvc = int(__cdecl*)(void*, uint32_t, int);
NvEnum nvEnum = nullptr;
NvGetDvc nvGet = nullptr;
NvSetDvc nvSet = nullptr;
}  // namespace

bool nvOpen() {
  auto query = reinterpret_cast<NvQuery>(win::systemProc(L"nvapi64.dll", "nvapi_QueryInterface"));
  if (!query) return false;
  auto init = reinterpret_cast<NvInitialise>(query(0x0150E828));
  auto en = reinterpret_cast<NvEnum>(query(0x9ABDD40D));
  auto get = reinterpret_cast<NvGetDvc>(query(0x4085DE45));
  auto set = reinterpret_cast<NvSetDvc>(query(0x172409B4));
  // The shared pointers are stored only once all four lookups and the initialisation (0 means
  // success) have worked, so a failed open never leaves a partial set.
  if (!init || !en || !get || !set || init() != 0) return false;
  nvEnum = en;
  nvGet = get;
  nvSet = set;
  return true;
}

bool nvDisplay(int index, uintptr_t& handle) {
  void* h = nullptr;
  if (!nvEnum || nvEnum(index, &h) != 0) return false;
  // Written only on success; at the end of the displays the caller's handle keeps its old value.
  handle = reinterpret_cast<uintptr_t>(h);
  return true;
}

bool nvGetVibrance(uintptr_t handle, NvVibrance& out) {
  NvDvcInfo info{0x10010, 0, 0, 0};  // size 16, version 1
  if (!nvGet || nvGet(reinterpret_cast<void*>(handle), 0, &info) != 0) return false;
  out = {info.current, info.minimum, info.maximum};
  return true;
}

bool nvSetVibrance(uintptr_t handle, int level) {
  return nvSet && nvSet(reinterpret_cast<void*>(handle), 0, level) == 0;
}

}  // namespace om::os
