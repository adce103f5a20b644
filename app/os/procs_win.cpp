#include "os/procs_win.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace om::os::win {

namespace {

const ProcInfo kProcs[] = {
#define OM_PROC_INFO(lib, name) {#lib ".dll", #name},
    OM_WIN_PROCS(OM_PROC_INFO)
#undef OM_PROC_INFO
};
static_assert(sizeof(kProcs) / sizeof(kProcs[0]) == kProcCount);

// A resolved address, or kMissing once a lookup has failed.
void* const kMissing = reinterpret_cast<void*>(1);
std::atomic<void*> gAddr[kProcCount];

HMODULE loadSystemLibrary(const wchar_t* dll) {
  // Load from the system folder only, so a library planted beside the program
  // or in the current folder is never picked up.
  HMODULE h = GetModuleHandleW(dll);
  if (!h) h = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return h;
}

std::wstring widen(const char* s) { return std::wstring(s, s + std::strlen(s)); }

}  // namespace

const ProcInfo& procInfo(int id) { return kProcs[id]; }

void* procAddress(int id) {
  if (id < 0 || id >= kProcCount) return nullptr;
  void* p = gAddr[id].load(std::memory_order_acquire);
  if (!p) {
    HMODULE h = loadSystemLibrary(widen(kProcs[id].dll).c_str());
    p = h ? reinterpret_cast<void*>(GetProcAddress(h, kProcs[id].name)) : nullptr;
    if (!p) p = kMissing;
    gAddr[id].store(p, std::memory_order_release);
  }
  return p == kMissing ? nullptr : p;
}

void* systemProc(const wchar_t* dll, const char* name) {
  HMODULE h = loadSystemLibrary(dll);
  return h ? reinterpret_cast<void*>(GetProcAddress(h, name)) : nullptr;
}

}  // namespace om::os::win
