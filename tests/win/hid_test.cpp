// The Stream Deck device layer on real handles under Wine: a named pipe
// poses as the device (its report lengths cannot be read, so 512 and 1024
// apply). Output reports arrive byte for byte, key states become presses,
// a closed pipe reads "Unplugged", and a release ends a read that waits.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>

#include "core/frame.h"
#include "core/store.h"
#include "deck/hwdeck.h"
#include "deck/streamdeck.h"

using namespace om;

namespace {

// Two instances of one pipe: the device's read and write handles each take one.
struct FakeDevice {
  std::wstring name;
  HANDLE inst[2] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
  FakeDevice() {
    name = L"\\\\.\\pipe\\ombrel-deck-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
    for (HANDLE& h : inst)
      h = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 2,
                           1 << 16, 1 << 16, 0, nullptr);
  }
  ~FakeDevice() {
    for (HANDLE h : inst)
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  std::string path() const {
    std::string s;
    for (wchar_t c : name) s += char(c);
    return s;
  }
  // Each message the device's write handle sends arrives on one instance;
  // reads up to n messages from whichever has them.
  std::vector<std::vector<uint8_t>> reports(size_t n) {
    std::vector<std::vector<uint8_t>> out;
    for (int tries = 0; tries < 200 && out.size() < n; tries++) {
      for (HANDLE h : inst) {
        DWORD avail = 0;
        while (out.size() < n && PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr) && avail > 0) {
          std::vector<uint8_t> b(4096);
          DWORD got = 0;
          if (!ReadFile(h, b.data(), DWORD(b.size()), &got, nullptr)) break;
          b.resize(got);
          out.push_back(b);
        }
      }
      if (out.size() < n) Sleep(10);
    }
    return out;
  }
  // Sends one key-state report of 512 bytes to both instances (only the
  // read handle's side ever reads it).
  void keys(const std::vector<uint8_t>& down) {
    std::vector<uint8_t> r(512, 0);
    r[0] = 0x01;
    std::copy(down.begin(), down.end(), r.begin() + 4);
    DWORD put = 0;
    for (HANDLE h : inst) WriteFile(h, r.data(), DWORD(r.size()), &put, nullptr);
  }
};

void freshSettings() {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  std::wstring dir = std::wstring(tmp) + L"ombrel-hid-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(dir.c_str(), nullptr);
  SetEnvironmentVariableW(L"APPDATA", dir.c_str());
  loadConfig();
  update([](Config& c) {
    c.deck.pages.resize(1);
    c.deck.pages[0].cols = 5;
    c.deck.pages[0].rows = 3;
    c.deck.pages[0].buttons.assign(15, DeckBtn{});
    c.deck.pages[0].buttons[2].act = DeckAct{"ombrel", "xhair", std::nullopt};
    c.deck.hwPage = 0;
  });
  while (takeAction()) {
  }
}

std::vector<std::string> actions(size_t n) {
  std::vector<std::string> r;
  for (int i = 0; i < 200 && r.size() < n; i++) {
    while (auto a = takeAction()) r.push_back(*a);
    if (r.size() < n) Sleep(10);
  }
  Sleep(50);
  while (auto a = takeAction()) r.push_back(*a);
  return r;
}

}  // namespace

TEST(WinHid, ReportsKeyStatesAndRelease) {
  freshSettings();
  FakeDevice dev;
  ASSERT_NE(dev.inst[1], INVALID_HANDLE_VALUE);
  SdDevPtr d = sdOpen(dev.path(), *sdModel(0x0080));
  ASSERT_TRUE(d->alive) << d->status();
  EXPECT_EQ(d->inLen, 512);
  EXPECT_EQ(d->outLen, 0);

  std::string jpeg(2500, '\0');
  for (size_t i = 0; i < jpeg.size(); i++) jpeg[i] = char(i * 13 + 1);
  ASSERT_TRUE(setKey(*d, 4, jpeg));
  auto want = keyReports(4, jpeg, 0);
  EXPECT_EQ(dev.reports(3), want);

  dev.keys({0, 0, 1});
  EXPECT_EQ(actions(1), std::vector<std::string>{"xhair"});
  dev.keys({0, 0, 1});  // still held
  dev.keys({0, 0, 0});
  dev.keys({0, 0, 1});
  EXPECT_EQ(actions(1), std::vector<std::string>{"xhair"});

  // A release while the reader waits in its read ends it within a second.
  Sleep(100);
  auto t0 = std::chrono::steady_clock::now();
  sdClose(*d);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
  dev.keys({0, 0, 0});
  dev.keys({0, 0, 1});
  EXPECT_EQ(actions(0), std::vector<std::string>{});
}

TEST(WinHid, ClosedDeviceReadsUnplugged) {
  freshSettings();
  SdDevPtr d;
  {
    FakeDevice dev;
    d = sdOpen(dev.path(), *sdModel(0x006C));
    ASSERT_TRUE(d->alive);
  }
  for (int i = 0; i < 200 && d->alive; i++) Sleep(10);
  EXPECT_FALSE(d->alive);
  EXPECT_EQ(d->status(), "Unplugged");
  EXPECT_FALSE(setKey(*d, 0, "x"));
}

TEST(WinHid, AbsentDeviceIsBusyAndListingDoesNotFail) {
  SdDevPtr d = sdOpen("\\\\.\\pipe\\ombrel-no-such-device", *sdModel(0x0080));
  EXPECT_FALSE(d->alive);
  EXPECT_EQ(d->status(), "Busy: close Elgato's Stream Deck app");
  // Wine lists no HID interfaces; the call still answers.
  EXPECT_TRUE(os::hidPaths().size() < 256);
}
