/*
 * Exercises the soundboard below its routes: WAV files, clipping from the ring, the recorder
 * thread, the clip library and the player. Sound enters the ring through heard, or through the
 * recorder thread fed by fake audio devices, and comes out as a clip file with a record in
 * clips.json. All of it hangs on one shared state, so each test starts from sfxtest::fresh(), and
 * a test that starts the recorder must see it end before returning. Times are polled with an upper
 * limit because that thread runs on its own.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "audio/soundboard.h"
#include "core/services.h"
#include "fakeaudio_util.h"
#include "fakeos.h"
#include "os/files.h"
#include "os/localtime.h"
#include "sfx_util.h"
#include "tempfiles.h"

using namespace om;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

// Low byte first, as 16-bit WAV samples are stored; -32767 becomes 01 80.
std::string u16le(int v) {
  std::string s;
  s.push_back(char(v & 0xFF));
  s.push_back(char((v >> 8) & 0xFF));
  return s;
}

std::string clipsFile() { return os::joinPath(sfxDir(), "clips.json"); }

// Fills the ring with this sound as if the recorder had heard it.
void heard(const std::vector<float>& s) { sfxPush(s.data(), s.size()); }

std::vector<float> silence(size_t n) { return std::vector<float>(n, 0.0f); }

std::vector<float> cat(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

TEST(Soundboard, WavLayoutAndReadBack) {
  sfxtest::fresh();
  std::string b = wavOf({1.5f, -1.0f, 0.5f, -0.00002f});
  // The s suffix keeps the zero bytes; a plain literal would end at the first one.
  std::string head = "RIFF"s + "\x2C\0\0\0"s + "WAVEfmt "s + "\x10\0\0\0"s + "\x01\0\x01\0"s + "\x80\xBB\0\0"s +
                     "\x00\x77\x01\0"s + "\x02\0\x10\0"s + "data"s + "\x08\0\0\0"s;
  // 44 bytes of header and four samples of two bytes each.
  ASSERT_EQ(b.size(), 52u);
  EXPECT_EQ(b.substr(0, 44), head);
  // Clamped, times 32767, truncated towards zero.
  EXPECT_EQ(b.substr(44), u16le(32767) + u16le(-32767) + u16le(16383) + u16le(0));
  testfs::put(os::joinPath(sfxDir(), "abc.wav"), b);
  auto back = wavRead("abc");
  ASSERT_TRUE(back);
  // Writing multiplies by 32767 but reading divides by 32768, so full scale comes back slightly
  // below 1.
  EXPECT_EQ(*back, (std::vector<float>{32767 / 32768.0f, -32767 / 32768.0f, 16383 / 32768.0f, 0.0f}));
  // One byte short of a header.
  testfs::put(os::joinPath(sfxDir(), "short.wav"), b.substr(0, 43));
  EXPECT_FALSE(wavRead("short"));
  EXPECT_FALSE(wavRead("none"));
}

TEST(Soundboard, ClipTakesTheSoundBetweenTheSilences) {
  sfxtest::fresh();
  // A fixed clock makes both the id and the name predictable.
  sfxNowMs = [] { return int64_t(1700000000123); };
  auto snd = sfxtest::tone(24000);
  // One second of silence, half a second of tone and 0.2 s of silence: although 10 s are asked
  // for, only the tone may remain.
  heard(cat(cat(silence(48000), snd), silence(9600)));
  SfxClipOut o = sfxClipRecord(10);
  ASSERT_EQ(o.err, "");
  EXPECT_EQ(o.clip.id, sfxIDOf(1700000000123));
  EXPECT_EQ(o.clip.id.size(), 8u);
  EXPECT_EQ(o.clip.sec, 0.5);
  // The record holds whole seconds while the id is made from milliseconds.
  EXPECT_EQ(o.clip.at, 1700000000);
  os::LocalTime t = os::localTime(1700000000);
  char name[40];
  // In the 12-hour form both midnight and noon give 0 after the modulo and are written as 12.
  std::snprintf(name, sizeof name, "Clip %d:%02d:%02d %s", t.hour % 12 ? t.hour % 12 : 12, t.minute, t.second,
                t.hour < 12 ? "AM" : "PM");
  EXPECT_EQ(o.clip.name, name);
  auto back = wavRead(o.clip.id);
  ASSERT_TRUE(back);
  EXPECT_NEAR(double(back->size()), 24000, 20);  // the sine's own zero crossings at the ends
  ASSERT_EQ(sfxListAll().size(), 1u);
  EXPECT_EQ(sfxListAll()[0].name, name);
  // The ring is not cleared: a second clip in the same millisecond gets the next one.
  SfxClipOut again = sfxClipRecord(10);
  ASSERT_EQ(again.err, "");
  EXPECT_EQ(again.clip.id, sfxIDOf(1700000000124));
  EXPECT_EQ(sfxListAll().size(), 2u);
}

TEST(Soundboard, ClipRefusals) {
  // The cases sit close to the limits. 11999 samples are one short of a quarter of a second, and a
  // request for 0.2 s falls below that too. A tone with a peak of 0.0039 counts as silent. Between
  // silences, 4700 samples of tone are too few and 4900 are enough, on either side of a tenth of a
  // second.
  struct Case {
    std::vector<float> sound;
    double sec;
    const char* err;
  } cases[] = {
      {sfxtest::tone(11999), 10, "Nothing to clip yet: play something (or talk) first."},
      {sfxtest::tone(48000), 0.2, "Nothing to clip yet: play something (or talk) first."},
      {sfxtest::tone(48000, 0.0039f), 10, "That was silent. Play the sound, then clip right after."},
      {cat(cat(silence(20000), sfxtest::tone(4700)), silence(20000)), 10,
       "That was silent. Play the sound, then clip right after."},
      {cat(cat(silence(20000), sfxtest::tone(4900)), silence(20000)), 10, ""},
  };
  for (auto& c : cases) {
    sfxtest::fresh();
    heard(c.sound);
    SfxClipOut o = sfxClipRecord(c.sec);
    EXPECT_EQ(o.err, c.err) << c.sound.size();
    // A refusal must leave the folder empty, so the files are counted as well as the message
    // checked.
    std::vector<os::DirEntry> files;
    os::listDir(sfxDir(), files);
    EXPECT_EQ(files.size(), *c.err ? 0u : 2u) << c.sound.size();  // the WAV and clips.json, or nothing
  }
}

TEST(Soundboard, AFailedWriteLeavesNoClip) {
  sfxtest::fresh();
  heard(sfxtest::tone(24000));
  fakeos::failCall("writeFile");
  SfxClipOut o = sfxClipRecord(10);
  // Switched off again at once, or the writes of later tests would fail as well.
  fakeos::failCall("writeFile", false);
  EXPECT_EQ(o.err, "Windows couldn't save the clip.");
  std::vector<os::DirEntry> files;
  os::listDir(sfxDir(), files);
  // Neither a WAV nor a clips.json may remain, since a record without its sound would be of no
  // use.
  EXPECT_TRUE(files.empty());
}

TEST(Soundboard, RingKeepsFifteenSecondsOfOneSource) {
  sfxtest::fresh();
  // 5000 samples more than the ring holds: the oldest are overwritten and the length stays at 15
  // s.
  heard(sfxtest::tone(kSfxRing + 5000));
  EXPECT_EQ(sfxState()["have"], 15.0);
  heard(sfxtest::tone(100));
  EXPECT_EQ(sfxState()["have"], 15.0);
  SfxClipOut o = sfxClipRecord(20);  // held to what the ring keeps
  ASSERT_EQ(o.err, "");
  EXPECT_LE(o.clip.sec, 15.0);
}

// The recorder thread over the fake platform: a keep-alive with "MIC" records
// what the PC plays, and a switch forgets what the other source gave.
TEST(Soundboard, OnlyExactMicPicksTheMicrophone) {
  sfxtest::fresh();
  fakedesk::make();
  using namespace om::fakeaudio;
  with([](Audio& a) {
    // 40 packets of 480 stereo frames are 19200 frames, or 0.4 s at 48 kHz, the exact length
    // expected below.
    for (auto& e : a.eps)
      if (e.id == "spk")
        for (int i = 0; i < 40; i++) e.packets.push_back(Packet{480, false, std::vector<float>(960, 0.25f)});
  });
  sfxListen("MIC");
  // The source name is compared with its case, so "MIC" falls back to the PC's own output.
  EXPECT_EQ(sfxSrc(), "out");
  // Waits up to 3 s for the recorder thread; if the sound never arrives, the checks below fail and
  // the test does not hang.
  for (int i = 0; i < 300 && sfxState()["have"].get<double>() < 0.4; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  Json s = sfxState();
  EXPECT_EQ(s["src"], "out");
  EXPECT_EQ(s["listening"], true);
  EXPECT_EQ(s["err"], "");
  EXPECT_EQ(s["have"], 0.4);
  EXPECT_EQ(endpoint("spk").flags & 0x00020000u, 0x00020000u);  // a loopback stream

  sfxListen("mic");
  EXPECT_EQ(sfxState()["have"], 0.0);
  sfxListen("out");
  EXPECT_EQ(sfxState()["have"], 0.0);  // switching back does not bring the old sound back

  // The deadline passing ends the thread; the ring stays.
  {
    std::lock_guard<std::mutex> l(sfxLive().mu);
    // Moves the deadline to the present, under the lock the thread shares, so that the test need
    // not sit through the real keep-alive time.
    sfxLive().deadline = SfxClock::now();
  }
  for (int i = 0; i < 300 && sfxLive().running; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(sfxState()["listening"], false);
  std::lock_guard<std::mutex> l(audio().mu);
  // The ended thread must have left nothing live in the fake audio system.
  EXPECT_EQ(audio().live, 0);
}

TEST(Soundboard, NoDeviceIsReportedAndRetried) {
  sfxtest::fresh();
  // After the reset there is no device to open, so the recorder can only report the error.
  fakeaudio::reset();
  sfxListen("mic");
  for (int i = 0; i < 200 && sfxState()["err"] == ""; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(sfxState()["err"], "No sound device found.");
  {
    std::lock_guard<std::mutex> l(sfxLive().mu);
    sfxLive().deadline = SfxClock::now();
  }
  // Waits for the thread to end, or it could still write into the state of the next test.
  for (int i = 0; i < 300 && sfxLive().running; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(sfxLive().running);
}

TEST(SoundboardLibrary, EditBoardsAndPictures) {
  sfxtest::fresh();
  std::string id = sfxtest::putClip("abc", sfxtest::tone(4800));
  std::vector<std::string> many;
  for (int i = 0; i < 25; i++) many.push_back("b" + std::to_string(i));
  // Two entries that must be dropped: a name of 31 characters and one of blanks only. That leaves
  // 23 of the 25, which are then cut to 20.
  many[2] = std::string(31, 'x');
  many[3] = "   ";
  std::string png = "data:image/png;base64,iVBORw0KGgo=";
  // The cases build on each other: they edit the same clip, and nullopt leaves a field as the case
  // before set it. The 20 boards and the picture expected further down come from earlier rows, so
  // a changed order changes the results.
  struct Case {
    std::optional<std::vector<std::string>> sets;
    std::optional<std::string> img;
    size_t boards;
    std::string pic;
  } cases[] = {
      {std::vector<std::string>{" Memes ", "x"}, std::nullopt, 2, ""},
      {std::nullopt, png, 2, png},                                  // boards left alone
      {many, std::nullopt, 20, png},                                // first 20 valid ones
      {std::nullopt, "data:image/gif;base64,R0lGOD==", 20, png},    // other kinds ignored
      {std::nullopt, "data:image/png;base64,<b>", 20, png},         // not base64 through
      {std::nullopt, "data:image/png;base64," + std::string(59979, 'A'), 20, png},  // 60,001 bytes
      {std::vector<std::string>{}, std::string(), 0, ""},          // empty clears
  };
  for (auto& c : cases) {
    EXPECT_EQ(sfxEdit(id, c.sets, c.img), "");
    auto list = sfxListAll();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].sets.size(), c.boards);
    EXPECT_EQ(list[0].img, c.pic);
  }
  sfxEdit(id, many, std::nullopt);
  // With entries 2 and 3 dropped, b4 moves up behind b0 and b1.
  EXPECT_EQ(sfxListAll()[0].sets[2], "b4");
  // "ABC" is not a valid id, while "zzz" is one without a clip; the two errors tell these apart.
  EXPECT_EQ(sfxEdit("ABC", std::nullopt, std::nullopt), "not found");
  EXPECT_EQ(sfxEdit("zzz", std::nullopt, std::nullopt), "That clip is gone.");
}

TEST(SoundboardLibrary, TrimKeepsAtLeastAMoment) {
  // The clip has 96000 samples, or 2 s. An end of 0 stands for the clip's end, and 1.0 to 1.06
  // keeps 0.06 s, or 2880 samples. A start far beyond the end leaves nothing to keep and is
  // refused.
  struct Case {
    double start, end;
    const char* err;
    size_t n;
  } cases[] = {
      {1.0, 1.04, "Keep at least a moment of it.", 0},
      {1.0, 1.06, "", 2880},
      {1.0, 99, "", 48000},        // beyond the end: up to the end
      {0, 0, "", 96000},           // the whole clip (a rename)
      {-5, 0, "", 96000},
      {NAN, NAN, "", 96000},       // numbers from outside are held before they count samples
      {1e300, 0, "Keep at least a moment of it.", 0},
      {0, 1e300, "", 96000},
  };
  for (auto& c : cases) {
    sfxtest::fresh();
    // A constant level makes the fades measurable, and a time of 0 shows whether the trim fills it
    // in.
    std::string id = sfxtest::putClip("t1", std::vector<float>(96000, 0.5f), 0, "Old");
    SfxClipOut o = sfxTrim(id, "  New name  ", c.start, c.end);
    EXPECT_EQ(o.err, c.err) << c.start << ".." << c.end;
    auto back = wavRead(id);
    ASSERT_TRUE(back);
    // A refused trim must change neither the sound nor the name, even though a new name was given.
    if (*c.err) {
      EXPECT_EQ(back->size(), 96000u);
      EXPECT_EQ(sfxListAll()[0].name, "Old");
      continue;
    }
    ASSERT_EQ(back->size(), c.n) << c.start;
    EXPECT_EQ(back->front(), 0.0f);  // faded in and out
    EXPECT_EQ(back->back(), 0.0f);
    // Sample 120 is at half of 0.5, the middle of a fade about 240 samples long.
    EXPECT_NEAR((*back)[120], 0.25f, 0.001f);
    EXPECT_EQ(o.clip.name, "New name");
    // Tenths of a second again: 2880 samples give 0.6, which rounds to 1 and so to 0.1 s.
    EXPECT_EQ(o.clip.sec, std::round(c.n / 4800.0) / 10);
    EXPECT_GT(o.clip.at, 0);  // a record without a time takes the trim's
  }
  sfxtest::fresh();
  sfxtest::putClip("t2", sfxtest::tone(48000), 5, "Keep");
  // A blank name keeps the old one, and the next line shows that a long one is cut to 40
  // characters.
  EXPECT_EQ(sfxTrim("t2", " ", 0, 0).clip.name, "Keep");
  EXPECT_EQ(sfxTrim("t2", std::string(50, 'n'), 0, 0).clip.name, std::string(40, 'n'));
  EXPECT_EQ(sfxTrim("T2", "", 0, 0).err, "not found");
  EXPECT_EQ(sfxTrim("gone", "", 0, 0).err, "That clip is gone.");
}

TEST(SoundboardLibrary, ListDeleteAndFilesDeletedByHand) {
  sfxtest::fresh();
  sfxtest::putClip("a1", sfxtest::tone(4800), 100);
  sfxtest::putClip("a2", sfxtest::tone(4800), 300);
  sfxtest::putClip("a3", sfxtest::tone(4800), 200);
  auto list = sfxListAll();
  ASSERT_EQ(list.size(), 3u);
  // Newest first, by the times 300, 200 and 100, not in the order the clips were made.
  EXPECT_EQ(list[0].id + list[1].id + list[2].id, "a2a3a1");
  // A clip whose WAV has gone drops out of the list, but its record stays.
  fs::remove(os::joinPath(sfxDir(), "a3.wav"));
  EXPECT_EQ(sfxListAll().size(), 2u);
  EXPECT_NE(testfs::get(clipsFile()).find("\"a3\""), std::string::npos);  // kept in the file
  sfxDelete("a2");
  // A path is not a valid id, so nothing is deleted and a1 is still listed at the end.
  sfxDelete("../a1");
  EXPECT_FALSE(os::isFile(os::joinPath(sfxDir(), "a2.wav")));
  EXPECT_EQ(testfs::get(clipsFile()).find("\"a2\""), std::string::npos);
  ASSERT_EQ(sfxListAll().size(), 1u);
  EXPECT_EQ(sfxListAll()[0].id, "a1");
}

// An unreadable list is kept aside before the next change writes a new one,
// so the user's names, boards and pictures are not lost.
TEST(SoundboardLibrary, UnreadableListIsKeptAside) {
  sfxtest::fresh();
  sfxtest::putClip("a1", sfxtest::tone(4800), 100, "Mine");
  // Cut off after the comma, so the text is not valid JSON.
  std::string broken = R"({"a1":{"id":"a1","name":"Mine","sets":["Memes"]},)";
  testfs::put(clipsFile(), broken);
  // Reading the list is enough to set the copy aside; no change has to come first.
  EXPECT_TRUE(sfxListAll().empty());
  EXPECT_EQ(testfs::get(clipsFile() + ".bad"), broken);
  sfxtest::putClip("a2", sfxtest::tone(4800), 200);
  // The write in between must not replace the kept copy with the new list.
  EXPECT_EQ(testfs::get(clipsFile() + ".bad"), broken);
  // Only a2 is listed, although a1.wav is still in the folder: the list is built from records, not
  // from files.
  EXPECT_EQ(sfxListAll().size(), 1u);
  // No temporary file is left behind by the writes.
  std::vector<os::DirEntry> files;
  os::listDir(sfxDir(), files);
  for (auto& f : files) EXPECT_EQ(f.name.find(".tmp"), std::string::npos) << f.name;
}

TEST(SoundboardPlayer, LoopsWithoutAGapAndEnds) {
  sfxtest::fresh();
  std::vector<float> ramp(300);
  // No two samples are alike, so a sample skipped or repeated where the loop wraps would show up.
  for (size_t i = 0; i < ramp.size(); i++) ramp[i] = float(i + 1) / 1000;
  sfxtest::putClip("p1", ramp);
  ASSERT_EQ(sfxPlay("p1", true), "");
  EXPECT_TRUE(sfxPlaying());
  EXPECT_EQ(sfxPlayingID(), "p1");
  // Compared with what was read back, because storing in 16 bits changes the samples slightly.
  auto back = *wavRead("p1");
  std::vector<float> out;
  for (int b = 0; b < 4; b++) {
    float block[256] = {};
    sfxMix(block, 256);
    out.insert(out.end(), block, block + 256);
  }
  // Four blocks are 1024 samples, so the 300-sample clip wraps three times, each time inside a
  // block. The player plays at 0.9 of the clip's level.
  for (size_t i = 0; i < out.size(); i++) ASSERT_FLOAT_EQ(out[i], 0.9f * back[i % 300]) << i;

  ASSERT_EQ(sfxPlay("p1", false), "");
  float block[256] = {};
  sfxMix(block, 256);
  float rest[256];
  // Filled with 0.5 to show that the player adds to the block and does not overwrite it.
  std::fill(rest, rest + 256, 0.5f);
  sfxMix(rest, 256);  // 44 samples left, then the rest of the block is untouched
  EXPECT_FLOAT_EQ(rest[0], 0.5f + 0.9f * back[256]);
  EXPECT_FLOAT_EQ(rest[44], 0.5f);
  EXPECT_FALSE(sfxPlaying());
  Json s = sfxState();
  EXPECT_EQ(s["playing"], "");
  EXPECT_EQ(s["loop"], false);

  EXPECT_EQ(sfxPlay("Bad!", false), "not found");
  EXPECT_EQ(sfxPlay("gone", false), "That clip is gone.");
  sfxPlay("p1", true);
  sfxPlay("", false);
  EXPECT_FALSE(sfxPlaying());
  EXPECT_EQ(sfxState()["loop"], true);  // the flag of the clip started last
}
