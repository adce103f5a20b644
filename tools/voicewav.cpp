// voicewav: runs a 48 kHz WAV file through the microphone cleaner and a voice,
// writes the result as 16-bit mono WAV and prints levels, pitch and cost.
//
//   voicewav IN.wav OUT.wav [--voice ID | --fx JSON] [--calib HZ]
//            [--ns 0..3] [--rumble] [--agc] [--clear] [--auto] [--sens DB]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/voiceclean.h"
#include "audio/voicedsp.h"
#include "audio/voicefx.h"
#include "base/json.h"
#include "core/repair.h"

using namespace om;

namespace {

// 2^30 bytes. The size is checked after each chunk is appended, so the buffer passes the limit by
// less than one 64 KiB chunk before the read is given up.
constexpr size_t kMaxFile = size_t(1) << 30;

// The top byte is widened to unsigned before its shift, since a value of 128 or more shifted by 24
// does not fit a signed int.
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t le16(const unsigned char* p) { return (uint16_t)(p[0] | p[1] << 8); }

// Reads a PCM (16, 24, 32 bits) or 32-bit float WAV file, mixed down to mono.
bool readWav(const char* path, std::vector<float>& out, std::string& err) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return err = "cannot open the input file", false;
  std::vector<unsigned char> d;
  d.reserve(1 << 20);
  char buf[1 << 16];
  // The last read usually comes up short and fails, yet gcount still holds its bytes. The loop
  // ends only on a read that delivers nothing.
  while (f.read(buf, sizeof buf) || f.gcount() > 0) {
    d.insert(d.end(), buf, buf + f.gcount());
    if (d.size() > kMaxFile) return err = "the input file is larger than 1 GiB", false;
  }
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0)
    return err = "the input is not a WAV file", false;
  int fmt = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const unsigned char* data = nullptr;
  size_t dataLen = 0;
  // Walks the chunks in file order. avail cuts the claimed length to the bytes really there, so a
  // truncated recording still yields the sound it has.
  for (size_t p = 12; p + 8 <= d.size();) {
    size_t len = le32(&d[p + 4]), body = p + 8;
    size_t avail = std::min(len, d.size() - body);
    if (std::memcmp(&d[p], "fmt ", 4) == 0 && avail >= 16) {
      fmt = le16(&d[body]);
      channels = le16(&d[body + 2]);
      rate = le32(&d[body + 4]);
      bits = le16(&d[body + 14]);
      // 0xFFFE marks the extensible header, where the real format code is the first two bytes of
      // the subformat field at offset 24.
      if (fmt == 0xFFFE && avail >= 26) fmt = le16(&d[body + 24]);
    } else if (std::memcmp(&d[p], "data", 4) == 0) {
      data = &d[body];
      dataLen = avail;
    }
    // A length beyond the whole file, such as 0xFFFFFFFF from a streaming writer, ends the walk;
    // whatever was found so far is still used.
    if (len > d.size()) break;
    // Chunks are padded to an even length: one of 5 bytes moves p on by 8 + 6 = 14.
    p = body + len + (len & 1);
  }
  // channels stays 0 when no usable format chunk was seen, so that case ends here too.
  if (!data || channels < 1) return err = "the WAV file has no sound data", false;
  if (rate != 48000) return err = "the WAV file must have a sample rate of 48000 Hz", false;
  bool ok = (fmt == 1 && (bits == 16 || bits == 24 || bits == 32)) || (fmt == 3 && bits == 32);
  if (!ok) return err = "the WAV file must be 16, 24 or 32-bit PCM or 32-bit float", false;
  // An incomplete last frame is dropped: 100 bytes of 24-bit stereo have 6-byte frames and give 16
  // samples.
  size_t bytes = (size_t)bits / 8, frame = bytes * (size_t)channels, n = dataLen / frame;
  out.assign(n, 0.0f);
  for (size_t i = 0; i < n; i++) {
    double sum = 0;
    for (int c = 0; c < channels; c++) {
      const unsigned char* s = data + i * frame + c * bytes;
      if (fmt == 3) {
        float v;
        std::memcpy(&v, s, 4);
        sum += v;
      } else if (bits == 16) {
        sum += (int16_t)le16(s) / 32768.0;
      } else if (bits == 24) {
        // The three bytes go into the top of the word so that the shift back down extends the
        // sign: FF FF FF becomes 0xFFFFFF00, then -1.
        int32_t v = (int32_t)((uint32_t)s[0] << 8 | (uint32_t)s[1] << 16 | (uint32_t)s[2] << 24) >> 8;
        sum += v / 8388608.0;
      } else {
        sum += (int32_t)le32(s) / 2147483648.0;
      }
    }
    // The mean, not the sum, keeps channels that are all at full scale from exceeding 1.0.
    out[i] = (float)(sum / channels);
  }
  return true;
}

bool writeWav(const char* path, const std::vector<float>& s) {
  std::string d;
  d.reserve(44 + s.size() * 2);
  auto put32 = [&](uint32_t v) { for (int k = 0; k < 4; k++) d += (char)(v >> (8 * k)); };
  auto put16 = [&](uint16_t v) { d += (char)v, d += (char)(v >> 8); };
  uint32_t bytes = (uint32_t)(s.size() * 2);
  d += "RIFF";
  // The RIFF size leaves out its own first 8 bytes, hence 36 of the 44 header bytes plus the
  // samples.
  put32(36 + bytes);
  d += "WAVEfmt ";
  put32(16);
  put16(1);      // PCM
  put16(1);      // mono
  put32(48000);
  put32(96000);  // bytes per second
  put16(2);      // bytes per frame
  put16(16);
  d += "data";
  put32(bytes);
  // Clamping comes before the conversion, so a sample over full scale saturates instead of
  // wrapping round: 1.5 becomes 32767, and 0.5 becomes 16384.
  for (float v : s) put16((uint16_t)(int16_t)std::lround(std::clamp((double)v, -1.0, 1.0) * 32767));
  std::ofstream f(path, std::ios::binary);
  f.write(d.data(), (std::streamsize)d.size());
  return (bool)f;
}

// Full scale is 0 dBFS. The 1e-12 keeps the logarithm finite, so silence prints as -240 dBFS.
void levels(const char* what, const std::vector<float>& s) {
  double sq = 0, pk = 0;
  for (float v : s) sq += (double)v * v, pk = std::max(pk, (double)std::fabs(v));
  double rms = s.empty() ? 0 : std::sqrt(sq / s.size());
  std::printf("%s: rms %.1f dBFS, peak %.1f dBFS\n", what, 20 * std::log10(rms + 1e-12), 20 * std::log10(pk + 1e-12));
}

// Reorders f while finding the median. For an even count it takes the upper middle value: 100,
// 110, 120, 200 gives 120. A block adds at most one pitch, so blocks is not zero once f has an
// entry.
void pitchLine(const char* what, std::vector<double>& f, size_t blocks) {
  if (f.empty()) {
    std::printf("%s: no voiced block\n", what);
    return;
  }
  std::nth_element(f.begin(), f.begin() + f.size() / 2, f.end());
  std::printf("%s: median %.1f Hz over %zu voiced blocks (%.0f%%)\n", what, f[f.size() / 2], f.size(),
              100.0 * f.size() / blocks);
}

// Ends the program with status 2 on trailing characters, as in "12x", and on infinities and NaN.
double number(const char* s, const char* what) {
  char* end = nullptr;
  double v = std::strtod(s, &end);
  if (!end || *end || !std::isfinite(v)) {
    std::fprintf(stderr, "voicewav: %s needs a number.\n", what);
    std::exit(2);
  }
  return v;
}

int usage() {
  std::fprintf(stderr,
               "usage: voicewav IN.wav OUT.wav [--voice ID | --fx JSON] [--calib HZ]\n"
               "                [--ns 0..3] [--rumble] [--agc] [--clear] [--auto] [--sens DB]\n");
  return 2;
}

}  // namespace

// Returns 2 for command line mistakes and 1 when a file cannot be read or written.
int main(int argc, char** argv) {
  if (argc < 3) return usage();
  VoiceFx fx;
  VoiceCfg vc;  // the cleaner's settings go through the settings repair
  vc.sens = -80;
  for (int i = 3; i < argc; i++) {
    std::string a = argv[i];
    // An option that lacks its value as the last argument matches no branch and ends in the usage
    // text.
    bool more = i + 1 < argc;
    if (a == "--voice" && more) {
      std::string id = argv[++i];
      auto it = std::find_if(voicePresets.begin(), voicePresets.end(), [&](const VoiceFx& v) { return v.id == id; });
      if (it == voicePresets.end()) {
        std::fprintf(stderr, "voicewav: there is no built-in voice \"%s\".\n", id.c_str());
        return 2;
      }
      fx = *it;
    } else if (a == "--fx" && more) {
      std::string why;
      if (!fromJson(argv[++i], fx, &why)) {
        std::fprintf(stderr, "voicewav: the voice is not readable (%s).\n", why.c_str());
        return 2;
      }
    } else if (a == "--calib" && more) {
      vc.calib = number(argv[++i], "--calib");
    } else if (a == "--ns" && more) {
      // Limiting before the cast keeps huge numbers convertible to int. The bounds lie one step
      // outside 0..3, so 7 arrives at fixVoice as 4, still recognisably out of range.
      vc.ns = (int)std::clamp(number(argv[++i], "--ns"), -1.0, 4.0);
    } else if (a == "--sens" && more) {
      vc.sens = number(argv[++i], "--sens");
    } else if (a == "--rumble") {
      vc.rumble = true;
    } else if (a == "--agc") {
      vc.agc = true;
    } else if (a == "--clear") {
      vc.clear = true;
    } else if (a == "--auto") {
      vc.sensAuto = true;
    } else {
      return usage();
    }
  }
  // Has to follow all options and precede the copying of vc's values into the cleaner and the
  // voice below.
  fixVoice(vc);

  std::vector<float> in;
  std::string err;
  if (!readWav(argv[1], in, err)) {
    std::fprintf(stderr, "voicewav: %s.\n", err.c_str());
    return 1;
  }
  // Rounds up and pads with silence, as the processing takes whole blocks only: one sample more
  // than three blocks makes four.
  size_t blocks = (in.size() + kBlock - 1) / kBlock;
  in.resize(blocks * kBlock, 0.0f);
  std::vector<float> out(in.size());

  micCleaner mc = newMicCleaner();
  // The values are matched by position, so their order must follow that of the cleaner's settings.
  mc.cfg = {vc.ns, vc.sens, vc.sensAuto, vc.agc, vc.rumble, vc.clear};
  voiceDSP dsp = newVoiceDSP();
  dsp.calib = vc.calib;
  dsp.setFx(fx);

  voiceDSP meter = newVoiceDSP();  // measures the output's pitch
  std::vector<double> pitches, outPitches;
  double worst = 0, total = 0;
  float blk[kBlock];
  for (size_t b = 0; b < blocks; b++) {
    // The cleaner works in place on this copy. in stays untouched, so the input level printed
    // later is that of the uncleaned sound.
    std::memcpy(blk, &in[b * kBlock], sizeof blk);
    auto t0 = std::chrono::steady_clock::now();
    mc.process(blk);
    dsp.process(blk, &out[b * kBlock]);
    // Only the cleaner and the voice are timed; the pitch measurement of the output stays outside.
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    total += us, worst = std::max(worst, us);
    // Blocks without a positive pitch count as unvoiced and are left out of the median. This pitch
    // is taken after cleaning.
    if (dsp.f0 > 0) pitches.push_back(dsp.f0);
    double o[kBlock];
    for (int i = 0; i < kBlock; i++) o[i] = out[b * kBlock + i];
    if (double f = meter.detectTime(o); f > 0) outPitches.push_back(f);
  }
  if (!writeWav(argv[2], out)) {
    std::fprintf(stderr, "voicewav: cannot write the output file.\n");
    return 1;
  }
  std::printf("%zu samples (%.2f s), %zu blocks\n", in.size(), in.size() / 48000.0, blocks);
  levels("input ", in);
  levels("output", out);
  pitchLine("input pitch ", pitches, blocks);
  pitchLine("output pitch", outPitches, blocks);
  // An input without samples has zero blocks, and the mean is then printed as 0.
  std::printf("cost per block: mean %.1f us, worst %.1f us\n", blocks ? total / blocks : 0.0, worst);
  return 0;
}
