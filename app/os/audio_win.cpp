// Core Audio through COM method slots. Every call goes through `vcall` (the
// method at a slot of the object's table, the object first) and every object
// is let go with `release` (slot 2), so the interfaces need no declarations
// beyond their identifiers: mingw-w64's headers lack some of them
// (IAudioMeterInformation among them).
#include "os/procs_win.h"  // windows.h first

#include <mmreg.h>
#include <propidl.h>

#include <cstring>

#include "os/audio.h"
#include "os/wide_win.h"

namespace om::os {

namespace {

// The method at `slot` of a COM object's table, called with the object first.
template <class... A>
int32_t vcall(void* obj, int slot, A... args) {
  using Fn = int32_t(STDMETHODCALLTYPE*)(void*, A...);
  // A COM object begins with a pointer to its method table. Argument types are deduced from the
  // call, so callers cast to the exact parameter type; a bare `nullptr` or a wrong width would
  // give the wrong signature.
  void** table = *reinterpret_cast<void***>(obj);
  return reinterpret_cast<Fn>(table[slot])(obj, args...);
}

// Skips null, which `vcall` itself cannot take because it reads the table through the object.
void release(void* obj) {
  if (obj) vcall(obj, 2);
}

// On this platform a handle is the interface pointer itself under another type. `AudioObj` has no
// definition here, so a handle is only cast, never dereferenced or deleted.
void* com(AudioObj* o) { return reinterpret_cast<void*>(o); }
AudioObj* obj(void* p) { return reinterpret_cast<AudioObj*>(p); }

constexpr GUID kClsidEnumerator = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
constexpr GUID kIidEnumerator = {0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
constexpr GUID kIidMeter = {0xC02216F6, 0x8C67, 0x4B5B, {0x9D, 0x00, 0xD0, 0x08, 0xE7, 0x3E, 0x00, 0x64}};
constexpr GUID kIidVolume = {0x5CDF2C82, 0x841E, 0x4546, {0x97, 0x22, 0x0C, 0xF7, 0x40, 0x78, 0x22, 0x9A}};
constexpr GUID kIidClient = {0x1CB9AD4C, 0xDBFA, 0x4C32, {0xB1, 0x78, 0xC2, 0xF5, 0x68, 0xA7, 0x03, 0xB2}};
constexpr GUID kIidCapture = {0xC8ADBD64, 0xE71E, 0x48A0, {0xA4, 0xDE, 0x18, 0x5C, 0x39, 0x5C, 0xD3, 0x17}};
constexpr GUID kIidRender = {0xF294ACFC, 0x3146, 0x4483, {0xA7, 0xBF, 0xAD, 0xDC, 0xA7, 0xC2, 0x60, 0xE2}};
constexpr GUID kFloatFormat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
struct PropKey {
  GUID fmtid;
  DWORD pid;
};
constexpr PropKey kFriendlyName = {{0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

constexpr DWORD kAll = CLSCTX_ALL;
constexpr DWORD kActive = 1;
constexpr int32_t kFailed = int32_t(0x80004005);

// Methods of the interfaces, by slot.
enum : int {
  // Slots 0 to 2 belong to IUnknown, so each interface's own methods start at 3. The same number
  // means different methods on different interfaces, and the compiler cannot catch a handle of the
  // wrong kind.
  EnumEndpoints = 3, GetDefault = 4, GetDevice = 5,       // IMMDeviceEnumerator
  CollCount = 3, CollItem = 4,                            // IMMDeviceCollection
  Activate = 3, OpenStore = 4, GetId = 5,                 // IMMDevice
  StoreGetValue = 5,                                      // IPropertyStore
  GetPeak = 3,                                            // IAudioMeterInformation
  SetMute = 14, GetMute = 15,                             // IAudioEndpointVolume
  Init = 3, BufSize = 4, Padding = 6, MixFormat = 8, Start = 10, Stop = 11, Service = 14,  // IAudioClient
  CapGet = 3, CapRelease = 4, CapNext = 5,                // IAudioCaptureClient
  RenGet = 3, RenRelease = 4,                             // IAudioRenderClient
};

// Reads at most 2048 units, so a longer string is cut there. The result is a copy, and the caller
// still frees the source.
std::string wtext(const wchar_t* p) {
  if (!p) return "";
  size_t n = 0;
  while (n < 2048 && p[n]) n++;
  return win::u8(std::wstring_view(p, n));
}

// The new interface carries its own reference, separate from the device's, and is let go through
// `audioRelease`.
void* activate(AudioObj* device, const GUID& iid) {
  void* out = nullptr;
  if (!device || vcall(com(device), Activate, &iid, kAll, static_cast<void*>(nullptr), &out) < 0) return nullptr;
  return out;
}

}  // namespace

AudioThread::AudioThread() {
  auto init = WINPROC(CoInitializeEx);
  // COM may already be set up on this thread, which answers with a positive code. That counts as
  // success and still needs its matching CoUninitialize; a negative code, such as for another
  // apartment type, does not.
  ok = init && init(nullptr, COINIT_MULTITHREADED) >= 0;
}

AudioThread::~AudioThread() {
  // Outside the fixed procedure table: only the audio threads end their COM use.
  using Fn = void(WINAPI*)();
  auto done = reinterpret_cast<Fn>(win::systemProc(L"ole32.dll", "CoUninitialize"));
  // Runs only when the constructor's call succeeded, so that COM's per-thread count stays
  // balanced.
  if (ok && done) done();
}

AudioObj* audioEnumerator(int32_t* hr) {
  auto create = WINPROC(CoCreateInstance);
  void* en = nullptr;
  // A procedure that cannot be found is reported as an ordinary failure code, so callers have one
  // path for both.
  int32_t r = create ? int32_t(create(kClsidEnumerator, nullptr, kAll, kIidEnumerator, &en)) : kFailed;
  if (hr) *hr = r;
  return r < 0 ? nullptr : obj(en);
}

void audioRelease(AudioObj* o) { release(com(o)); }

bool audioEndpoints(AudioObj* en, int flow, size_t max, std::vector<RawEndpoint>& out) {
  void* coll = nullptr;
  if (!en || vcall(com(en), EnumEndpoints, flow, kActive, &coll) < 0 || !coll) return false;
  UINT count = 0;
  // A failed count is treated as zero: the function still returns true, with nothing added.
  if (vcall(coll, CollCount, &count) < 0) count = 0;
  auto memFree = WINPROC(CoTaskMemFree);
  auto clear = WINPROC(PropVariantClear);
  // `max` limits the positions looked at, so an item skipped below still uses up one of them.
  for (UINT i = 0; i < count && i < max; i++) {
    void* dev = nullptr;
    if (vcall(coll, CollItem, i, &dev) < 0 || !dev) continue;
    RawEndpoint e;
    wchar_t* id = nullptr;
    // An endpoint whose id cannot be read is still listed, with an empty id. COM allocated the
    // string, so it is copied first and then freed with COM's own function.
    if (vcall(dev, GetId, &id) >= 0 && id) {
      e.id = wtext(id);
      if (memFree) memFree(id);
    }
    void* store = nullptr;
    if (vcall(dev, OpenStore, DWORD(STGM_READ), &store) >= 0 && store) {
      PROPVARIANT v;
      // Zeroed memory is an empty PROPVARIANT, so clearing it below is harmless even when reading
      // the value failed.
      std::memset(&v, 0, sizeof v);
      // The name is copied before the clear, which frees the string it points to. A value of
      // another type leaves the name empty.
      if (vcall(store, StoreGetValue, &kFriendlyName, &v) >= 0 && v.vt == VT_LPWSTR) e.name = wtext(v.pwszVal);
      if (clear) clear(&v);
      release(store);
    }
    release(dev);
    out.push_back(std::move(e));
  }
  release(coll);
  return true;
}

AudioObj* audioDevice(AudioObj* en, int flow, const std::string& id) {
  if (!en) return nullptr;
  void* dev = nullptr;
  int32_t hr;
  if (id.empty()) {
    hr = vcall(com(en), GetDefault, flow, 0, &dev);
  } else {
    // The converted id is kept in a variable so that its characters outlive the call that reads
    // them.
    std::wstring w = win::u16(id);
    hr = vcall(com(en), GetDevice, w.c_str(), &dev);
  }
  return hr < 0 ? nullptr : obj(dev);
}

AudioObj* audioMeter(AudioObj* device) { return obj(activate(device, kIidMeter)); }
AudioObj* audioVolume(AudioObj* device) { return obj(activate(device, kIidVolume)); }

float audioPeak(AudioObj* meter) {
  float p = 0;
  // A failed call may have written something, so the value is set back to 0. A null meter skips
  // the call and keeps the initial 0.
  if (meter && vcall(com(meter), GetPeak, &p) < 0) p = 0;
  return p;
}

bool audioMuted(AudioObj* volume) {
  BOOL m = FALSE;
  if (volume && vcall(com(volume), GetMute, &m) < 0) m = FALSE;
  return m != FALSE;
}

void audioSetMute(AudioObj* volume, bool mute) {
  if (volume) vcall(com(volume), SetMute, BOOL(mute ? TRUE : FALSE), static_cast<const GUID*>(nullptr));
}

AudioObj* audioClient(AudioObj* device, int32_t* hr) {
  void* out = nullptr;
  *hr = device ? vcall(com(device), Activate, &kIidClient, kAll, static_cast<void*>(nullptr), &out) : kFailed;
  // Success without an object becomes a failure, so the caller gets either a handle or a negative
  // code. `hr` must not be null here.
  if (*hr >= 0 && !out) *hr = kFailed;
  return *hr < 0 ? nullptr : obj(out);
}

int audioMixChannels(AudioObj* client) {
  WAVEFORMATEX* mix = nullptr;
  if (vcall(com(client), MixFormat, &mix) < 0 || !mix) return 0;
  // The channel count is read before the block is freed, as the format is memory that COM
  // allocated for the caller.
  int ch = mix->nChannels;
  if (auto memFree = WINPROC(CoTaskMemFree)) memFree(mix);
  return ch;
}

// Describes 48 kHz 32-bit float samples, with channels and speaker mask taken from `f`.
int32_t audioInit(AudioObj* client, const StreamFormat& f, uint32_t streamFlags, int64_t buffer100ns) {
  WAVEFORMATEXTENSIBLE w;
  std::memset(&w, 0, sizeof w);
  w.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
  w.Format.nChannels = WORD(f.channels);
  w.Format.nSamplesPerSec = 48000;
  w.Format.wBitsPerSample = 32;
  // Four bytes per sample and channel: stereo gives 8 bytes a frame and 192,000 * 2 = 384,000
  // bytes a second. Both must agree with the rate and the sample size above.
  w.Format.nBlockAlign = WORD(4 * f.channels);
  w.Format.nAvgBytesPerSec = DWORD(192000 * f.channels);
  // The bytes that follow the basic WAVEFORMATEX: 2 for the valid bits, 4 for the mask and 16 for
  // the format's GUID.
  w.Format.cbSize = 22;
  w.Samples.wValidBitsPerSample = 32;
  w.dwChannelMask = f.mask;
  w.SubFormat = kFloatFormat;
  // The period after the buffer length stays 0, as shared mode requires.
  return vcall(com(client), Init, 0 /* shared */, DWORD(streamFlags), int64_t(buffer100ns), int64_t(0),
               reinterpret_cast<const WAVEFORMATEX*>(&w), static_cast<const GUID*>(nullptr));
}

// The count goes through a local that starts at 0, so `*frames` is set even when the call fails.
int32_t audioBufferFrames(AudioObj* client, uint32_t* frames) {
  UINT32 n = 0;
  int32_t hr = vcall(com(client), BufSize, &n);
  *frames = n;
  return hr;
}

// Needs a client on which `audioInit` succeeded. The identifier asked for decides which slots fit
// the result: `Cap` ones for capture, `Ren` ones for render.
AudioObj* audioService(AudioObj* client, bool capture) {
  void* out = nullptr;
  if (vcall(com(client), Service, capture ? &kIidCapture : &kIidRender, &out) < 0) return nullptr;
  return obj(out);
}

int32_t audioStart(AudioObj* client) { return vcall(com(client), Start); }
int32_t audioStop(AudioObj* client) { return vcall(com(client), Stop); }

int32_t audioNextPacket(AudioObj* cap, uint32_t* frames) {
  UINT32 n = 0;
  int32_t hr = vcall(com(cap), CapNext, &n);
  *frames = n;
  return hr;
}

// The samples belong to the system and are valid until `audioCaptureRelease`. An empty queue
// answers with a positive code and 0 frames, so a test for a negative result does not reveal it.
// The two null arguments decline the position and the time stamp.
int32_t audioCaptureBuffer(AudioObj* cap, const float** data, uint32_t* frames, uint32_t* flags) {
  BYTE* p = nullptr;
  UINT32 n = 0;
  DWORD fl = 0;
  int32_t hr = vcall(com(cap), CapGet, &p, &n, &fl, static_cast<UINT64*>(nullptr), static_cast<UINT64*>(nullptr));
  *data = reinterpret_cast<const float*>(p);
  *frames = n;
  *flags = fl;
  return hr;
}

int32_t audioCaptureRelease(AudioObj* cap, uint32_t frames) { return vcall(com(cap), CapRelease, UINT32(frames)); }

// Counts the frames still waiting to be played. The room left is the buffer size minus this: 960
// less 480 allows a request of 480.
int32_t audioPadding(AudioObj* client, uint32_t* frames) {
  UINT32 n = 0;
  int32_t hr = vcall(com(client), Padding, &n);
  *frames = n;
  return hr;
}

int32_t audioRenderBuffer(AudioObj* ren, uint32_t frames, float** data) {
  BYTE* p = nullptr;
  // `p` starts as null, so a failed request normally hands back no buffer to write to.
  int32_t hr = vcall(com(ren), RenGet, UINT32(frames), &p);
  *data = reinterpret_cast<float*>(p);
  return hr;
}

// Flags of 0 mean the samples are played as written, not replaced by silence.
int32_t audioRenderRelease(AudioObj* ren, uint32_t frames) { return vcall(com(ren), RenRelease, UINT32(frames), DWORD(0)); }

void mediaKey(int vk) {
  auto key = WINPROC(keybd_event);
  if (!key) return;
  key(BYTE(vk), 0, 0, 0);
  // The key-up has to follow, or the system would go on treating the key as held.
  key(BYTE(vk), 0, KEYEVENTF_KEYUP, 0);
}

}  // namespace om::os
