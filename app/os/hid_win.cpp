/*
 * Talks to HID devices through SetupAPI, the HID library and plain file calls. hidPaths yields the
 * paths that hidAttributes and hidOpen take; an open handle is a heap Dev with the file handle, a
 * cancel flag and, for reading, an event. Reads are overlapped so that hidCancel can end one from
 * another thread, and the flag stays set, so later reads on that handle fail. hidClose frees the
 * Dev, so the reading thread must have left hidRead by then.
 */
#include <windows.h>

#include <atomic>

#include "os/hid.h"
#include "os/procs_win.h"
#include "os/wide_win.h"

namespace om::os {

using win::u16;
using win::u8;

namespace {

// The layouts of the SetupAPI and HID records used here (their headers are
// not part of every tool chain).
struct IfaceData {
  DWORD Size;
  GUID Class;
  DWORD Flags;
  ULONG_PTR Reserved;
};
struct Attributes {
  ULONG Size;
  USHORT Vendor, Product, Version;
};
struct Caps {
  USHORT Usage, UsagePage, InputReportByteLength, OutputReportByteLength, FeatureReportByteLength;
  USHORT rest[27];
};
// The library fills the whole record, so a wrong size would let it write past the end. Five fields
// and 27 more make 32 USHORTs, 64 bytes.
static_assert(sizeof(Caps) == 64);

using GetHidGuidFn = void(__stdcall*)(GUID*);
using GetAttributesFn = BOOLEAN(__stdcall*)(HANDLE, Attributes*);
using SetFeatureFn = BOOLEAN(__stdcall*)(HANDLE, void*, ULONG);
using GetPreparsedFn = BOOLEAN(__stdcall*)(HANDLE, void**);
using FreePreparsedFn = BOOLEAN(__stdcall*)(void*);
using GetCapsFn = LONG(__stdcall*)(void*, Caps*);
using ClassDevsFn = HANDLE(__stdcall*)(const GUID*, const wchar_t*, HWND, DWORD);
using EnumIfacesFn = BOOL(__stdcall*)(HANDLE, void*, const GUID*, DWORD, IfaceData*);
using IfaceDetailFn = BOOL(__stdcall*)(HANDLE, IfaceData*, void*, DWORD, DWORD*, void*);
using DestroyListFn = BOOL(__stdcall*)(HANDLE);

template <class Fn>
Fn proc(int id) {
  return reinterpret_cast<Fn>(win::procAddress(id));
}

// One open handle; a read handle also has its overlapped read's event.
struct Dev {
  HANDLE h = INVALID_HANDLE_VALUE;
  HANDLE ev = nullptr;
  std::atomic<bool> cancelled{false};
};

Dev* dev(HidHandle h) { return reinterpret_cast<Dev*>(h); }

HANDLE openRaw(const std::string& path, DWORD access, DWORD flags) {
  auto create = WINPROC(CreateFileW);
  if (!create) return INVALID_HANDLE_VALUE;
  // Sharing both ways lets a read handle and a write handle to one device be open together.
  return create(u16(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, flags, nullptr);
}

}  // namespace

std::vector<std::string> hidPaths() {
  std::vector<std::string> out;
  auto guidOf = proc<GetHidGuidFn>(win::P_HidD_GetHidGuid);
  auto classDevs = proc<ClassDevsFn>(win::P_SetupDiGetClassDevsW);
  auto enumIfaces = proc<EnumIfacesFn>(win::P_SetupDiEnumDeviceInterfaces);
  auto detail = proc<IfaceDetailFn>(win::P_SetupDiGetDeviceInterfaceDetailW);
  auto destroy = proc<DestroyListFn>(win::P_SetupDiDestroyDeviceInfoList);
  if (!guidOf || !classDevs || !enumIfaces || !detail || !destroy) return out;
  GUID g{};
  guidOf(&g);
  HANDLE set = classDevs(&g, nullptr, nullptr, 0x12);  // DIGCF_PRESENT | DIGCF_DEVICEINTERFACE
  if (!set || set == INVALID_HANDLE_VALUE) return out;
  alignas(8) unsigned char buf[2048];
  // Enumeration normally ends when enumIfaces fails after the last interface; the bound caps the
  // loop at 256.
  for (DWORD i = 0; i < 256; i++) {
    IfaceData d{};
    d.Size = sizeof d;
    if (!enumIfaces(set, nullptr, &g, i, &d)) break;
    *reinterpret_cast<DWORD*>(buf) = sizeof(void*) == 8 ? 8 : 6;  // cbSize of the detail record
    if (!detail(set, &d, buf, sizeof buf, nullptr, nullptr)) continue;
    // The path directly follows the 4-byte size field. The size stored above is the record's
    // sizeof, not this offset: 4 plus one wchar_t is 6 when packed, and padding makes it 8 on
    // 64-bit.
    const wchar_t* p = reinterpret_cast<const wchar_t*>(buf + 4);
    // The scan stops at 1022 because the 2044 bytes after the size field hold that many wide
    // characters.
    size_t n = 0;
    while (n < 1022 && p[n]) n++;
    out.push_back(u8(std::wstring_view(p, n)));
  }
  destroy(set);
  return out;
}

bool hidAttributes(const std::string& path, HidAttr& out) {
  out = {};
  // Access 0 asks neither to read nor to write, so the query also works on devices the system
  // keeps to itself, such as keyboards.
  HANDLE h = openRaw(path, 0, 0);
  if (h == INVALID_HANDLE_VALUE) return false;
  Attributes a{};
  a.Size = sizeof a;
  if (auto get = proc<GetAttributesFn>(win::P_HidD_GetAttributes)) get(h, &a);
  out.vendor = a.Vendor;
  out.product = a.Product;
  CloseHandle(h);
  return true;
}

HidHandle hidOpen(const std::string& path, bool forWrite) {
  HANDLE h = forWrite ? openRaw(path, GENERIC_WRITE, 0) : openRaw(path, GENERIC_READ, FILE_FLAG_OVERLAPPED);
  if (h == INVALID_HANDLE_VALUE) return 0;
  Dev* d = new Dev;
  d->h = h;
  // Manual reset keeps the event signalled until hidRead resets it. Writes are not overlapped and
  // need none.
  if (!forWrite) d->ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!forWrite && !d->ev) {
    CloseHandle(h);
    delete d;
    return 0;
  }
  return reinterpret_cast<HidHandle>(d);
}

bool hidLengths(HidHandle rd, int& inLen, int& outLen) {
  inLen = outLen = 0;
  auto getData = proc<GetPreparsedFn>(win::P_HidD_GetPreparsedData);
  auto getCaps = proc<GetCapsFn>(win::P_HidP_GetCaps);
  auto freeData = proc<FreePreparsedFn>(win::P_HidD_FreePreparsedData);
  void* pre = nullptr;
  // The order matters: rd is tested before it is dereferenced, and getData allocates only once
  // freeData is known to be there.
  if (!rd || !getData || !getCaps || !freeData || !getData(dev(rd)->h, &pre)) return false;
  Caps c{};
  bool ok = getCaps(pre, &c) == 0x00110000;  // HIDP_STATUS_SUCCESS
  freeData(pre);
  if (!ok) return false;
  inLen = c.InputReportByteLength;
  outLen = c.OutputReportByteLength;
  return true;
}

bool hidWrite(HidHandle wr, const uint8_t* data, size_t n) {
  auto write = WINPROC(WriteFile);
  DWORD done = 0;
  return wr && write && write(dev(wr)->h, data, DWORD(n), &done, nullptr) && done == n;
}

bool hidFeature(HidHandle h, const uint8_t* data, size_t n) {
  auto set = proc<SetFeatureFn>(win::P_HidD_SetFeature);
  return h && set && set(dev(h)->h, const_cast<uint8_t*>(data), ULONG(n));
}

int hidRead(HidHandle rd, uint8_t* buf, size_t n) {
  auto read = WINPROC(ReadFile);
  Dev* d = dev(rd);
  if (!d || !read || d->cancelled) return -1;
  OVERLAPPED ov{};
  ResetEvent(d->ev);
  ov.hEvent = d->ev;
  DWORD got = 0;
  if (!read(d->h, buf, DWORD(n), &got, &ov)) {
    if (GetLastError() != ERROR_IO_PENDING) return -1;
    // A cancel that came between the check above and the start of this read
    // found nothing to cancel: cancel it here.
    if (d->cancelled) CancelIoEx(d->h, &ov);
    // Waits until the read has really ended, even after a cancel. The system may write to ov and
    // buf until then, and ov lives on this stack frame.
    if (!GetOverlappedResult(d->h, &ov, &got, TRUE)) return -1;
  }
  // A report that arrives together with a cancel is dropped.
  return d->cancelled ? -1 : int(got);
}

void hidCancel(HidHandle rd) {
  Dev* d = dev(rd);
  if (!d) return;
  // The flag is set before the cancel, so a read that starts too late for CancelIoEx still sees
  // it, on entry or just after starting. In the other order such a read could go on waiting.
  d->cancelled = true;
  CancelIoEx(d->h, nullptr);
}

void hidClose(HidHandle h) {
  Dev* d = dev(h);
  if (!d) return;
  CloseHandle(d->h);
  if (d->ev) CloseHandle(d->ev);
  delete d;
}

}  // namespace om::os
