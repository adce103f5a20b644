/*
 * Runs the device layer (listing, opening, reading and writing) against a fake audio desk. Apart
 * from the name check, each test builds a Desk, sets up endpoints, packets or failures inside
 * with(), makes the call, then checks its result or a copy of the endpoint's state. Endpoint 0 is
 * the microphone "mic" and endpoint 1 the speakers "spk". Two tests also count the fake's live
 * objects, once every Desk has gone, to show that nothing leaked.
 */
#include <gtest/gtest.h>

#include "audio/devices.h"
#include "fakeaudio_util.h"

using namespace om;
using namespace om::fakeaudio;

namespace {

// Rebuilds the fake desk for each use and holds one enumerator until it goes out of scope. A
// vStream declared after it is destroyed before it.
struct Desk {
  os::AudioObj* en = nullptr;
  Desk(int micChannels = 1) {
    fakedesk::make(micChannels);
    en = os::audioEnumerator();
  }
  ~Desk() { os::audioRelease(en); }
  // The device is released as soon as vOpen returns, on success or failure, so an open stream has
  // to work without the caller's reference.
  std::string open(const std::string& id, int flow, vStream& s) {
    os::AudioObj* d = vDevice(en, flow, id);
    std::string err = vOpen(d, flow == os::kCapture, flow == os::kCapture ? 20 : 40, s);
    os::audioRelease(d);
    return err;
  }
};

int32_t liveObjects() {
  std::lock_guard<std::mutex> l(audio().mu);
  return audio().live;
}

}  // namespace

TEST(AudioDevices, StreamFormatFollowsTheMixFormat) {
  struct Case {
    // Mixes of 1, 2, 6 and 8 channels are kept; 12, 0 and -1 fall back to stereo with mask 3.
    int mix, ch;
    uint32_t mask;
  } cases[] = {{1, 1, 4}, {2, 2, 3}, {6, 6, 0x3F}, {8, 8, 0xFF}, {12, 2, 3}, {0, 2, 3}, {-1, 2, 3}};
  for (auto c : cases) {
    Desk d;
    with([&](Audio& a) { a.eps[1].mixChannels = c.mix; });
    vStream s;
    ASSERT_EQ(d.open("spk", os::kRender, s), "") << c.mix;
    Endpoint e = endpoint("spk");
    EXPECT_EQ(e.format.channels, c.ch) << c.mix;
    EXPECT_EQ(e.format.mask, c.mask) << c.mix;
    EXPECT_EQ(e.flags, 0x88000000u);
    // The 40 ms that Desk::open asks for when rendering, in units of 100 ns: 40 * 10000.
    EXPECT_EQ(e.buffer100ns, 400000);
    EXPECT_EQ(s.ch, c.ch);
    s.close();
  }
  // Counted outside the loop, because each Desk's enumerator is itself a live object until its
  // destructor runs.
  EXPECT_EQ(liveObjects(), 0);
}

TEST(AudioDevices, CableNames) {
  struct Case {
    const char* name;
    bool cable;
  } cases[] = {{"CABLE Input (VB-Audio Virtual Cable)", true},
               {"Speakers", false},
               {"VoiceMeeter Input (VB-Audio VoiceMeeter VAIO)", true},
               {"Line 1 (Virtual Audio Cable)", true},
               {"CABLE Output (VB-Audio Virtual Cable)", true},  // "vb-audio"
               {"Headphones (USB Cable)", false}};
  for (auto c : cases) EXPECT_EQ(isCable(c.name), c.cable) << c.name;
}

TEST(AudioDevices, ListTakesTheFirst64SortsAndMarksCables) {
  Desk d;
  with([](Audio& a) {
    a.eps.clear();
    // The clip without an id (i = 3) still uses up one of the 64 places. "A late one" at i = 64
    // would sort first if the list were cut after sorting instead of before.
    for (int i = 0; i < 70; i++) {
      Endpoint e;
      e.id = i == 3 ? "" : "r" + std::to_string(i);
      e.name = i == 64 ? "A late one" : (i % 2 ? "speaker" : "Speaker");  // case-sensitive, stable
      e.flow = os::kRender;
      a.eps.push_back(e);
    }
    Endpoint c1{"c1", "CABLE Output (VB-Audio Virtual Cable)"}, c2{"c2", "Microphone"};
    c1.flow = c2.flow = os::kCapture;
    a.eps.push_back(c1);
    a.eps.push_back(c2);
  });
  auto outs = vList(d.en, os::kRender);
  ASSERT_EQ(outs.size(), 63u);  // 64 listed, one without an id
  EXPECT_EQ(outs[0].id, "r0");  // "Speaker" < "speaker", in Windows' order within a name
  EXPECT_EQ(outs[1].id, "r2");
  // The even numbers 0 to 62 give 32 "Speaker" entries at 0 to 31, so the first "speaker" comes at
  // 32.
  EXPECT_EQ(outs[32].id, "r1");
  for (auto& o : outs) EXPECT_NE(o.name, "A late one");
  auto ins = vList(d.en, os::kCapture);
  ASSERT_EQ(ins.size(), 2u);
  EXPECT_EQ(ins[0].name, "CABLE Output (VB-Audio Virtual Cable)");
  EXPECT_TRUE(ins[0].cable);
  EXPECT_FALSE(ins[1].cable);
  // A failed enumeration gives an empty list, not an error.
  with([](Audio& a) { a.failing.insert("endpoints"); });
  EXPECT_TRUE(vList(d.en, os::kRender).empty());
}

TEST(AudioDevices, OpenErrorsAtEveryStep) {
  struct Case {
    const char* step;
    int32_t hr;
    const char* err;
    const char* loopErr;
  } cases[] = {
      {"client", kFail, "couldn't open the device (0x80004005)", "couldn't open your speakers"},
      {"init", kFail, "Windows wouldn't start the device (0x80004005)", "Windows wouldn't let Ombrel hear your speakers"},
      {"init", int32_t(0x8889000A),
       "another app is using this device on its own (turn off \"Allow applications to take exclusive control\" in its "
       "Windows sound settings)",
       "Windows wouldn't let Ombrel hear your speakers"},
      {"service", kFail, "the device has no stream", "couldn't start listening"},
      {"start", kFail, "the device didn't start", "couldn't start listening"},
  };
  for (auto c : cases) {
    Desk d;
    with([&](Audio& a) {
      a.failing.insert(c.step);
      a.initHr = c.hr;
    });
    // One stream serves both attempts, so a failed open must leave it closed and fit for another
    // try.
    vStream s;
    EXPECT_EQ(d.open("spk", os::kRender, s), c.err) << c.step;
    EXPECT_FALSE(s.open());
    os::AudioObj* dev = vDevice(d.en, os::kRender, "spk");
    EXPECT_EQ(vOpenLoop(dev, true, s), c.loopErr) << c.step;
    os::audioRelease(dev);
  }
  EXPECT_EQ(liveObjects(), 0);  // every failure released what it had made
  Desk d;
  os::AudioObj* dev = vDevice(d.en, os::kRender, "spk");
  vStream s;
  ASSERT_EQ(vOpenLoop(dev, true, s), "");
  // An ordinary open's 0x88000000 plus the bit 0x00020000 for listening to the speakers' output.
  EXPECT_EQ(endpoint("spk").flags, 0x88020000u);
  s.close();
  os::audioRelease(dev);
  EXPECT_EQ(vDevice(d.en, os::kRender, "nope"), nullptr);  // no fallback for an unknown id
}

TEST(AudioDevices, ReadMixesChannelsAndSilence) {
  Desk d(2);
  vStream s;
  ASSERT_EQ(d.open("mic", os::kCapture, s), "");
  // Channels are averaged: (0.2 + 0.4) / 2 = 0.3 and (-1 + 0) / 2 = -0.5. The silent flag
  // overrides the 9s, and a packet without data counts as silence too.
  with([](Audio& a) {
    Packet stereo{2, false, {0.2f, 0.4f, -1.f, 0.f}};
    Packet silent{3, true, {9, 9, 9, 9, 9, 9}};
    Packet noData{2, false, {}};
    a.eps[0].packets = {stereo, silent, noData};
  });
  std::vector<float> buf;
  buf.reserve(100);
  buf.push_back(7);
  // Only the 2 + 3 + 2 new frames are counted; the 7 already in the buffer stays in front of them.
  EXPECT_EQ(s.read(buf), 7u);
  std::vector<float> want = {7, 0.3f, -0.5f, 0, 0, 0, 0, 0};
  ASSERT_EQ(buf.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) EXPECT_FLOAT_EQ(buf[i], want[i]) << i;
  // A full buffer keeps the newest samples and never grows.
  std::vector<float> small;
  // The reserved capacity is the limit that read() keeps to, so a buffer must be reserved before
  // it is passed in. Of six samples, the oldest two are dropped.
  small.reserve(4);
  fakedesk::feed({1, 2, 3});
  fakedesk::feed({4, 5, 6});
  s.read(small);
  EXPECT_EQ(small, (std::vector<float>{3, 4, 5, 6}));
  EXPECT_EQ(small.capacity(), 4u);
  s.close();
}

TEST(AudioDevices, WriteNeverQueuesMoreThanAsked) {
  Desk d;
  vStream s;
  ASSERT_EQ(d.open("spk", os::kRender, s), "");
  with([](Audio& a) { a.eps[1].queued = 1000; });
  std::vector<float> v(500, 0.5f);
  // 1000 frames are queued and 1200 allowed, so 200 of the 500 fit. The last argument is a gain:
  // 0.5 * 2 = 1.0.
  EXPECT_EQ(s.write(v.data(), v.size(), 1200, 2), 200u);
  Endpoint e = endpoint("spk");
  ASSERT_EQ(e.played.size(), 200u);
  EXPECT_FLOAT_EQ(e.played[0], 1.0f);
  EXPECT_EQ(e.mixedChannels, 0);  // every channel of a frame got the sample
  EXPECT_EQ(s.write(v.data(), v.size(), 1200, 1), 0u);  // full
  // The queue is emptied first, so that the next 0 comes from the failed render step and not from
  // a full queue.
  with([](Audio& a) {
    a.eps[1].queued = 0;
    a.failing.insert("render");
  });
  EXPECT_EQ(s.write(v.data(), v.size(), 1200, 1), 0u);
  with([](Audio& a) { a.eps[1].gone = true; });
  EXPECT_EQ(s.write(v.data(), v.size(), 1200, 1), 0u);
  // A full queue, a failed step and a lost device all return 0; lastHr is what tells the lost
  // device apart.
  EXPECT_EQ(s.lastHr, kDeviceInvalidated);
  s.close();
}
