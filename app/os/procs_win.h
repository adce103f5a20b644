// Windows procedures bound lazily by library and name.
//
// Each procedure is looked up the first time it is called; the library is
// loaded from the system folder only (never from the program's or the current
// folder). A library or procedure that is missing makes only that call fail:
// the caller gets a null pointer and reports its own failure. magnification.dll
// and nvapi64.dll, for one, do not exist everywhere.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace om::os::win {

#define OM_WIN_PROCS(X)                                                                                       \
  X(user32, SendInput) X(user32, GetMessageW) X(user32, SetCapture) X(user32, ReleaseCapture)                 \
  X(user32, DestroyWindow) X(user32, LoadCursorW) X(user32, SetCursor) X(user32, SetTimer)                    \
  X(user32, GetWindowRect) X(user32, CheckMenuItem) X(user32, IsWindowVisible) X(user32, EnumDisplayDevicesW) \
  X(user32, PrivateExtractIconsW) X(user32, DrawIconEx) X(user32, DestroyIcon) X(user32, RegisterClassExW)    \
  X(user32, CreateWindowExW) X(user32, DefWindowProcW) X(user32, ShowWindow) X(user32, UpdateLayeredWindow)   \
  X(user32, SetWindowPos) X(user32, GetDC) X(user32, ReleaseDC) X(user32, PeekMessageW)                       \
  X(user32, TranslateMessage) X(user32, DispatchMessageW) X(user32, GetAsyncKeyState)                         \
  X(user32, MsgWaitForMultipleObjectsEx) X(user32, GetLastInputInfo)                                         \
  X(user32, GetSystemMetrics) X(user32, GetForegroundWindow) X(user32, GetWindowThreadProcessId)              \
  X(user32, SetWindowDisplayAffinity) X(user32, SetProcessDpiAwarenessContext) X(user32, SetProcessDPIAware)  \
  X(user32, CreatePopupMenu) X(user32, AppendMenuW) X(user32, TrackPopupMenu) X(user32, DestroyMenu)          \
  X(user32, GetCursorPos) X(user32, SetForegroundWindow) X(user32, CreateIconIndirect) X(user32, DrawTextW)   \
  X(user32, SendMessageW) X(user32, keybd_event) X(user32, MessageBoxW) X(user32, SetSystemCursor)            \
  X(user32, SystemParametersInfoW) X(user32, EnumDisplayMonitors) X(user32, GetMonitorInfoW)                  \
  X(user32, IsWindow) X(user32, PostMessageW) X(user32, LoadImageW) X(user32, GetWindowTextW)                 \
  X(gdi32, CreateDCW) X(gdi32, CreateCompatibleDC) X(gdi32, DeleteDC) X(gdi32, CreateDIBSection)              \
  X(gdi32, SelectObject) X(gdi32, DeleteObject) X(gdi32, StretchBlt) X(gdi32, SetStretchBltMode)              \
  X(gdi32, GetDeviceGammaRamp) X(gdi32, SetDeviceGammaRamp) X(gdi32, CreateFontW) X(gdi32, SetTextColor)      \
  X(gdi32, SetBkMode) X(gdi32, CreateBitmap)                                                                  \
  X(kernel32, SetPriorityClass) X(kernel32, CreateFileW) X(kernel32, ReadFile) X(kernel32, WriteFile)         \
  X(kernel32, GlobalMemoryStatusEx) X(kernel32, GetSystemTimes) X(kernel32, GetSystemPowerStatus)             \
  X(kernel32, GetModuleHandleW) X(kernel32, CreateMutexW) X(kernel32, OpenProcess)                            \
  X(kernel32, QueryFullProcessImageNameW) X(kernel32, CloseHandle) X(kernel32, CreateToolhelp32Snapshot)      \
  X(kernel32, Process32FirstW) X(kernel32, Process32NextW) X(kernel32, LocalFree)                             \
  X(kernel32, GetCurrentProcessId)                                                                            \
  X(hid, HidD_GetHidGuid) X(hid, HidD_GetAttributes) X(hid, HidD_SetFeature) X(hid, HidD_GetPreparsedData)    \
  X(hid, HidD_FreePreparsedData) X(hid, HidP_GetCaps)                                                         \
  X(setupapi, SetupDiGetClassDevsW) X(setupapi, SetupDiEnumDeviceInterfaces)                                  \
  X(setupapi, SetupDiGetDeviceInterfaceDetailW) X(setupapi, SetupDiDestroyDeviceInfoList)                     \
  X(pdh, PdhOpenQueryW) X(pdh, PdhAddEnglishCounterW) X(pdh, PdhCollectQueryData)                             \
  X(pdh, PdhGetFormattedCounterArrayW)                                                                        \
  X(ole32, CoInitializeEx) X(ole32, CoCreateInstance) X(ole32, CoTaskMemFree) X(ole32, PropVariantClear)      \
  X(advapi32, RegCreateKeyExW) X(advapi32, RegSetValueExW) X(advapi32, RegDeleteValueW)                       \
  X(advapi32, RegCloseKey)                                                                                    \
  X(magnification, MagInitialize) X(magnification, MagSetFullscreenColorEffect)                               \
  X(winmm, timeBeginPeriod) X(winmm, timeEndPeriod)                                                           \
  X(shell32, Shell_NotifyIconW) X(shell32, ShellExecuteW)                                                     \
  X(crypt32, CryptProtectData) X(crypt32, CryptUnprotectData)                                                 \
  X(comdlg32, GetOpenFileNameW)

enum ProcId : int {
#define OM_PROC_ID(lib, name) P_##name,
  OM_WIN_PROCS(OM_PROC_ID)
#undef OM_PROC_ID
  kProcCount
};

struct ProcInfo {
  const char* dll;
  const char* name;
};

// The table's library and procedure names, for diagnostics and tests.
const ProcInfo& procInfo(int id);
// The procedure's address, or null when its library or the procedure is missing.
void* procAddress(int id);
// Any other procedure of a system library, bound the same way (e.g. the
// NVIDIA library, loaded on first use).
void* systemProc(const wchar_t* dll, const char* name);

template <class Fn>
inline Fn bound(int id) {
  return reinterpret_cast<Fn>(procAddress(id));
}

}  // namespace om::os::win

// WINPROC(MessageBoxW) -> typed pointer to the procedure, or null.
#define WINPROC(name) ::om::os::win::bound<decltype(&::name)>(::om::os::win::P_##name)
