#include <gtest/gtest.h>

#include <thread>

#include "core/frame.h"
#include "core/services.h"
#include "core/store.h"
#include "deck/decktest.h"
#include "deck/hwdeck.h"
#include "fakeos.h"
#include "os/hid_host.h"

using namespace om;
using decktest::btn;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

const std::string kXL = "hid#xl", kMk2 = "hid#mk2";

struct Driver : ::testing::Test {
  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + std::chrono::hours(5);
  void SetUp() override {
    decktest::fresh();
    fakehid::reset();
    hwNow = [this] { return now; };
    hwRestart();
  }
  void TearDown() override {
    hwRestart();
    hwNow = [] { return std::chrono::steady_clock::now(); };
    fakehid::reset();
  }
  void addDevice(const std::string& path, uint16_t vendor, uint16_t product) {
    fakehid::with([&](fakehid::Hid& h) {
      h.devs[path].vendor = vendor;
      h.devs[path].product = product;
    });
  }
  // One pass; the time moves on by what the pass sleeps.
  milliseconds pass() {
    milliseconds ms = hwPass();
    now += ms;
    return ms;
  }
  // Switches the driver on and runs it up to the first painted pass.
  void start() {
    update([](Config& c) { c.deck.hw = true; });
    EXPECT_EQ(pass(), milliseconds(1500));  // restarting
    EXPECT_EQ(pass(), milliseconds(400));   // running
  }
  // Key image reports sent to a device since the last call, by key.
  std::vector<int> keysSent(const std::string& path) {
    std::vector<int> keys;
    fakehid::with([&](fakehid::Hid& h) {
      for (const auto& r : h.devs[path].reports)
        if (r[3] == 1) keys.push_back(r[2]);
      h.devs[path].reports.clear();
    });
    return keys;
  }
  std::vector<int> brightSent(const std::string& path) {
    std::vector<int> b;
    fakehid::with([&](fakehid::Hid& h) {
      for (const auto& r : h.devs[path].features) b.push_back(r[2]);
      h.devs[path].features.clear();
    });
    return b;
  }
  // Waits up to 2 s for the device's reports to be read; answers the actions queued so far.
  std::vector<std::string> actionsAfterReads(int reads) {
    for (int i = 0; i < 200; i++) {
      bool done = false;
      fakehid::with([&](fakehid::Hid& h) { done = h.reads >= reads; });
      if (done) break;
      std::this_thread::sleep_for(milliseconds(10));
    }
    std::this_thread::sleep_for(milliseconds(50));  // the press after the last read
    std::vector<std::string> r;
    while (auto a = takeAction()) r.push_back(*a);
    return r;
  }
  Json rows() { return hwList(); }
};

std::vector<int> upTo(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; i++) v.push_back(i);
  return v;
}

}  // namespace

TEST_F(Driver, OffOpensNothingAndListsNothing) {
  addDevice(kXL, 0x0FD9, 0x006C);
  EXPECT_EQ(pass(), milliseconds(2000));
  EXPECT_EQ(fakehid::device(kXL).opens, 0);
  EXPECT_EQ(rows(), Json::array());
}

TEST_F(Driver, PaintsChangedKeysBrightnessAndFullResends) {
  addDevice(kXL, 0x0FD9, 0x006C);
  addDevice("hid#mouse", 0x046D, 0xC077);
  std::string red = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==";
  decktest::setPages({{btn("none", "", red)}}, 5, 3);
  start();
  EXPECT_EQ(fakehid::device("hid#mouse").opens, 0);
  EXPECT_EQ(keysSent(kXL), upTo(32));  // every key once
  EXPECT_EQ(brightSent(kXL), std::vector<int>{70});
  EXPECT_EQ(rows(), Json::parse(R"j([{"name":"Stream Deck XL","keys":32,"cols":8,"rows":4,"ok":true,"err":""}])j"));

  pass();
  EXPECT_EQ(keysSent(kXL), std::vector<int>{});  // nothing changed
  update([&](Config& c) {
    c.deck.pages[0].buttons[6].img = red;  // row 1, column 1: key 9 of the XL
    c.deck.hwBright = 40;
  });
  pass();
  EXPECT_EQ(keysSent(kXL), std::vector<int>{9});
  EXPECT_EQ(brightSent(kXL), std::vector<int>{40});

  now += seconds(20);
  pass();
  EXPECT_EQ(keysSent(kXL), upTo(32));
  EXPECT_EQ(brightSent(kXL), std::vector<int>{40});
}

TEST_F(Driver, ElgatoAppBlocksAndHandsBack) {
  addDevice(kMk2, 0x0FD9, 0x0080);
  start();
  EXPECT_EQ(fakehid::device(kMk2).opens, 2);
  fakeos::desk([](fakeos::Desktop& d) { d.processes[77] = "C:\\Program Files\\Elgato\\StreamDeck\\StreamDeck.exe"; });
  EXPECT_EQ(pass(), milliseconds(3000));
  EXPECT_EQ(fakehid::device(kMk2).closes, 2);
  EXPECT_EQ(rows(), Json::parse(R"j([{"name":"Stream Deck","keys":0,"cols":0,"rows":0,"ok":false,"err":"Elgato\u2019s app is open, so Ombrel isn\u2019t touching your deck"}])j"));
  fakeos::desk([](fakeos::Desktop& d) { d.processes[77] = "C:\\x\\Stream Deck.EXE"; });
  EXPECT_EQ(pass(), milliseconds(3000));
  fakeos::desk([](fakeos::Desktop& d) { d.processes.erase(77); });
  EXPECT_EQ(pass(), milliseconds(1500));
  EXPECT_EQ(rows(), Json::array());
  EXPECT_EQ(pass(), milliseconds(400));
  EXPECT_EQ(fakehid::device(kMk2).opens, 4);
  EXPECT_EQ(rows()[0]["ok"], true);

  update([](Config& c) { c.deck.hw = false; });  // off closes within one pass
  EXPECT_EQ(pass(), milliseconds(2000));
  EXPECT_EQ(fakehid::device(kMk2).closes, 4);
  EXPECT_EQ(rows(), Json::array());
}

TEST_F(Driver, UnsupportedAndBusyDevices) {
  addDevice("hid#mini", 0x0FD9, 0x0063);
  addDevice("hid#new", 0x0FD9, 0x1234);
  addDevice("hid#zero", 0x0FD9, 0x0000);
  addDevice(kMk2, 0x0FD9, 0x00A5);
  fakehid::with([&](fakehid::Hid& h) { h.devs[kMk2].busy = true; });
  start();
  EXPECT_EQ(fakehid::device("hid#mini").opens, 0);
  Json want = Json::parse(R"j([
    {"name":"Stream Deck Mini","keys":0,"cols":0,"rows":0,"ok":false,"err":"Ombrel can't drive this model yet (id 0063). Tell us in Support and we'll add it."},
    {"name":"Elgato device (id 1234)","keys":0,"cols":0,"rows":0,"ok":false,"err":"Ombrel can't drive this model yet (id 1234). Tell us in Support and we'll add it."},
    {"name":"Stream Deck MK.2","keys":15,"cols":5,"rows":3,"ok":false,"err":"Busy: close Elgato's Stream Deck app"}])j");
  EXPECT_EQ(rows(), want);
  // Retried at the next scan, 3 s on, not before.
  fakehid::with([&](fakehid::Hid& h) { h.devs[kMk2].busy = false; });
  pass();
  EXPECT_EQ(rows()[2]["ok"], false);
  now += seconds(3);
  pass();
  EXPECT_EQ(rows()[2]["ok"], true);
  EXPECT_EQ(keysSent(kMk2), upTo(15));
  // Unsupported ids stay listed after the device has gone.
  fakehid::unplug("hid#mini");
  now += seconds(3);
  pass();
  EXPECT_EQ(rows()[0]["name"], "Stream Deck Mini");
}

TEST_F(Driver, PressesRunKeysAndMoveTheHardwarePage) {
  addDevice(kXL, 0x0FD9, 0x008F);
  std::vector<DeckBtn> p0{btn("ombrel", "xhair"), btn("page", "next"), btn("page", "prev"), btn("page", "9")};
  p0.resize(5);
  p0.push_back(btn("ombrel", "zoom"));  // row 1, column 0 of the 5 x 3 page: key 8 of the XL
  decktest::setPages({p0, p0, p0}, 5, 3);
  start();
  auto hwPage = [] { return snapshot()->deck.hwPage; };
  int reads = 0;
  auto press = [&](std::vector<uint8_t> keys) {
    fakehid::press(kXL, keys);
    return actionsAfterReads(++reads);
  };
  EXPECT_EQ(press({1}), std::vector<std::string>{"xhair"});
  EXPECT_EQ(press({1}), std::vector<std::string>{});  // held: one press
  EXPECT_EQ(press({0}), std::vector<std::string>{});
  EXPECT_EQ(press({1, 0, 0, 0, 0, 0, 0, 0, 1}), (std::vector<std::string>{"xhair", "zoom"}));
  press({0, 1});  // next
  EXPECT_EQ(hwPage(), 1);
  press({0, 0, 0});
  press({0, 1});
  EXPECT_EQ(hwPage(), 2);
  press({0, 0});
  press({0, 1});  // next on the last page wraps
  EXPECT_EQ(hwPage(), 0);
  press({0, 0, 1});  // prev on the first page wraps
  EXPECT_EQ(hwPage(), 2);
  press({0, 0, 0, 1});  // page 9 of 3 lands on the first
  EXPECT_EQ(hwPage(), 0);
  // Row 3 and column 5 of the XL are outside the 5 x 3 page.
  std::vector<uint8_t> outside(32, 0);
  outside[24] = outside[5] = 1;
  EXPECT_EQ(press(outside), std::vector<std::string>{});
  EXPECT_EQ(hwPage(), 0);
}

TEST_F(Driver, ReplugAndFailedWriteCloseTheOldDevice) {
  addDevice(kMk2, 0x0FD9, 0x0080);
  decktest::setPages({{btn("ombrel", "xhair")}}, 5, 3);
  start();
  fakehid::unplug(kMk2);
  for (int i = 0; i < 200 && rows()[0]["err"] != "Unplugged"; i++) std::this_thread::sleep_for(milliseconds(10));
  EXPECT_EQ(rows(), Json::parse(R"j([{"name":"Stream Deck MK.2","keys":15,"cols":5,"rows":3,"ok":false,"err":"Unplugged"}])j"));
  fakehid::plug(kMk2);
  now += seconds(3);
  pass();
  EXPECT_EQ(fakehid::device(kMk2).opens, 4);
  EXPECT_EQ(fakehid::device(kMk2).closes, 2);  // the old handles
  EXPECT_EQ(rows()[0]["ok"], true);
  fakehid::press(kMk2, {1});
  EXPECT_EQ(actionsAfterReads(1), std::vector<std::string>{"xhair"});

  // A failed image write leaves the reader running: the fresh entry that
  // replaces the dead one must end it, or each press would run twice.
  fakehid::with([&](fakehid::Hid& h) { h.devs[kMk2].failWrite = true; });
  update([](Config& c) { c.deck.pages[0].buttons[1].img = "data:image/png;base64,AAAA"; });
  pass();
  EXPECT_EQ(rows()[0]["err"], "Unplugged");
  fakehid::with([&](fakehid::Hid& h) { h.devs[kMk2].failWrite = false; });
  now += seconds(3);
  pass();
  EXPECT_EQ(fakehid::device(kMk2).closes, 4);
  EXPECT_EQ(rows()[0]["ok"], true);
  fakehid::press(kMk2, {0});
  fakehid::press(kMk2, {1});
  EXPECT_EQ(actionsAfterReads(3), std::vector<std::string>{"xhair"});
}

TEST_F(Driver, ReleaseEndsABlockedReaderBeforeClosing) {
  addDevice(kMk2, 0x0FD9, 0x0080);
  decktest::setPages({{btn("ombrel", "xhair")}}, 5, 3);
  start();
  auto t0 = std::chrono::steady_clock::now();
  hwRelease();  // the reader waits in its read
  EXPECT_LT(std::chrono::steady_clock::now() - t0, seconds(1));
  EXPECT_EQ(fakehid::device(kMk2).closes, 2);
  fakehid::press(kMk2, {1});  // no reader is left to run it
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_FALSE(takeAction().has_value());
}

TEST_F(Driver, StatusDoesNotWaitForAPaintPass) {
  addDevice(kXL, 0x0FD9, 0x006C);
  fakehid::with([&](fakehid::Hid& h) { h.devs[kXL].writeMs = 20; });  // 32 keys: some 0.7 s a pass
  update([](Config& c) { c.deck.hw = true; });
  pass();
  std::thread painter([&] { hwPass(); });
  for (int i = 0; i < 200 && fakehid::device(kXL).reports.empty(); i++) std::this_thread::sleep_for(milliseconds(5));
  auto t0 = std::chrono::steady_clock::now();
  Json r = rows();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, milliseconds(100));
  EXPECT_EQ(r[0]["ok"], true);
  painter.join();
  EXPECT_EQ(keysSent(kXL), upTo(32));
}
