/*
 * Drives Stream Deck keypads over HID in both directions. sdOpen fills an SdDev and starts a
 * reader thread, which compares each key-state report with the one before and calls hwPress when a
 * key goes down. The other way, keyJPEG turns a picture into a JPEG of the key's size, and setKey
 * cuts that into reports and writes them in order. The reader holds a plain pointer to the device,
 * so sdClose must join it before the handles close and before the device is freed.
 */
#include "deck/streamdeck.h"

#include <cstdio>
#include <cstring>

#include <stb/stb_image_write.h>

#include "base/base64.h"
#include "base/png.h"
#include "base/pngfast.h"
#include "deck/hwdeck.h"

namespace om {

namespace {

struct ModelRow {
  uint16_t product;
  SdModel model;
};
// Each row is a product id followed by name, columns, rows, key side in pixels and flip. One model
// name can have several product ids, and each id needs its own row to be found by sdModel.
const ModelRow kModels[] = {
    {0x006D, {"Stream Deck", 5, 3, 72, true}},     {0x0080, {"Stream Deck MK.2", 5, 3, 72, true}},
    {0x00A5, {"Stream Deck MK.2", 5, 3, 72, true}}, {0x006C, {"Stream Deck XL", 8, 4, 96, true}},
    {0x008F, {"Stream Deck XL", 8, 4, 96, true}},  {0x009A, {"Stream Deck Neo", 4, 2, 96, true}},
    {0x0084, {"Stream Deck +", 4, 2, 120, false}},
};

constexpr size_t kMaxKeys = 64;
// The panel draws key pictures at 288 pixels a side; anything claiming far
// more is refused before it is decoded.
constexpr int kMaxPictureSide = 2048;

void readerLoop(SdDev* d) {
  std::vector<uint8_t> buf(size_t(d->inLen));
  // The last known state of each key. A held key stays true from report to report, so it presses
  // once, and it can press again only after a report shows it up.
  std::vector<bool> was(kMaxKeys, false), down;
  int keys = std::min(d->model.keys(), int(kMaxKeys));
  while (!d->stopping) {
    int n = os::hidRead(d->rd, buf.data(), buf.size());
    // A negative count ends the loop, whether the device went away or sdClose cancelled the read.
    // An empty read is turned down by keyStates and the loop goes on.
    if (n < 0) break;
    if (!keyStates(buf.data(), n, keys, down)) continue;
    for (size_t i = 0; i < down.size(); i++) {
      // stopping is tested again for each key, so that a close arriving in the middle of a report
      // starts no further presses.
      if (down[i] && !was[i] && !d->stopping) hwPress(*d, int(i));
      was[i] = down[i];
    }
  }
  d->fail("Unplugged");
}

void appendOut(void* ctx, void* data, int size) {
  static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), size_t(size));
}

}  // namespace

// A colour component premultiplied by alpha in 16 bits and shifted down to
// 8: ((c x 257) x (a x 257) / 65535) >> 8, by alpha then component.
const std::vector<uint8_t>& premul() {
  // Built once, on first use. The largest product, 65535 x 65535, still fits in 32 unsigned bits.
  // For c = 200 and a = 128: 51400 x 32896 / 65535 = 25800, and shifted down by 8 that is 100.
  static const std::vector<uint8_t> t = [] {
    std::vector<uint8_t> v(256 * 256);
    for (uint32_t a = 0; a < 256; a++)
      for (uint32_t c = 0; c < 256; c++) v[a * 256 + c] = uint8_t(((c * 257) * (a * 257) / 65535) >> 8);
    return v;
  }();
  return t;
}

const SdModel* sdModel(uint16_t product) {
  for (const auto& m : kModels)
    if (m.product == product) return &m.model;
  return nullptr;
}

std::string sdUnsupportedName(uint16_t product) {
  switch (product) {
    case 0x0060: return "Stream Deck (first model)";
    case 0x0063:
    case 0x0090: return "Stream Deck Mini";
    case 0x0086: return "Stream Deck Pedal";
  }
  char b[32];
  std::snprintf(b, sizeof b, "Elgato device (id %04X)", unsigned(product));
  return b;
}

// Destroying a std::thread that is still joinable ends the process, so a device dropped without
// sdClose is closed here.
SdDev::~SdDev() { sdClose(*this); }

void SdDev::fail(const std::string& why) {
  std::lock_guard<std::mutex> l(mu);
  alive = false;
  err = why;
}

std::string SdDev::status() {
  std::lock_guard<std::mutex> l(mu);
  return err;
}

SdDevPtr sdOpen(const std::string& path, const SdModel& m) {
  auto d = std::make_shared<SdDev>();
  d->path = path;
  d->model = m;
  d->sig.assign(size_t(m.keys()), 0);
  d->rd = os::hidOpen(path, false);
  d->wr = os::hidOpen(path, true);
  if (!d->rd || !d->wr) {
    os::hidClose(d->rd);
    os::hidClose(d->wr);
    d->rd = d->wr = 0;
    d->err = "Busy: close Elgato's Stream Deck app";
    return d;
  }
  os::hidLengths(d->rd, d->inLen, d->outLen);
  // The length sizes the reader's buffer, so a missing or tiny one is replaced by 512.
  if (d->inLen < 8) d->inLen = 512;
  d->alive = true;
  // Started last: the reader uses the handle, inLen and model without a lock, so they must be
  // final by now.
  d->reader = std::thread(readerLoop, d.get());
  return d;
}

void sdClose(SdDev& d) {
  d.stopping = true;
  if (d.reader.joinable()) {
    // The read may start just after a cancel: hidCancel also fails every
    // later read of the handle, so the reader ends either way.
    os::hidCancel(d.rd);
    d.reader.join();
  }
  os::hidClose(d.rd);
  os::hidClose(d.wr);
  d.rd = d.wr = 0;
}

// With outLen 1024 each report has room for 1016 bytes, so a JPEG of 2500 bytes becomes parts of
// 1016, 1016 and 468. The third has r[3] = 1, r[4] = 0xD4 and r[5] = 0x01 (468 is 0x01D4), and
// r[6] = 2.
std::vector<std::vector<uint8_t>> keyReports(int key, std::string_view jpeg, int outLen) {
  // The floor also keeps L - 8 from wrapping round when outLen is 0.
  size_t L = outLen < 64 ? 1024 : size_t(outLen);
  size_t room = L - 8;
  std::vector<std::vector<uint8_t>> out;
  size_t at = 0;
  for (uint16_t n = 0;; n++) {
    size_t part = std::min(room, jpeg.size() - at);
    std::vector<uint8_t> r(L, 0);
    // Tested inside the loop, so an empty JPEG still gives one report, marked as last.
    bool last = (size_t(n) + 1) * room >= jpeg.size();
    r[0] = 0x02;
    r[1] = 0x07;
    r[2] = uint8_t(key);
    r[3] = last ? 1 : 0;
    r[4] = uint8_t(part & 0xFF);
    r[5] = uint8_t(part >> 8);
    r[6] = uint8_t(n & 0xFF);
    r[7] = uint8_t(n >> 8);
    if (part) std::memcpy(r.data() + 8, jpeg.data() + at, part);
    at += part;
    out.push_back(std::move(r));
    if (last) break;
  }
  return out;
}

// A failed write leaves the image partly sent: the reports after it are not tried.
bool setKey(SdDev& d, int key, std::string_view jpeg) {
  for (const auto& r : keyReports(key, jpeg, d.outLen))
    if (!os::hidWrite(d.wr, r.data(), r.size())) return false;
  return true;
}

std::array<uint8_t, 32> brightnessReport(int percent) {
  std::array<uint8_t, 32> r{};
  r[0] = 0x03;
  r[1] = 0x08;
  r[2] = uint8_t(percent);
  return r;
}

bool keyStates(const uint8_t* r, int n, int keys, std::vector<bool>& down) {
  down.clear();
  // Key bytes start at offset 4, so a usable report has at least 5 bytes. A report of 10 bytes for
  // 15 keys yields 6 states, and the reader leaves its record of the other keys as it was.
  if (n < 5 || r[0] != 0x01 || r[1] != 0x00) return false;
  for (int i = 0; i < keys && 4 + i < n; i++) down.push_back(r[4 + i] != 0);
  return true;
}

uint64_t pictureSig(std::string_view picture) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : picture) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h | 1;
}

std::string keyJPEG(std::string_view picture, int px, bool flip) {
  // Starts all black, which is what the key shows when the picture can't be decoded.
  std::vector<uint8_t> rgb(size_t(px) * px * 3, 0);
  Image img;
  bool ok = false;
  // 22 is the length of "data:image/png;base64,". The prefix itself isn't compared; the PNG
  // signature of the decoded bytes is checked instead.
  if (picture.size() > 22) {
    auto bytes = b64decode(picture.substr(22));
    static const char kSig[] = "\x89PNG\r\n\x1a\n";
    ok = bytes && bytes->compare(0, 8, kSig, 8) == 0 &&
         (decodePlainPNG(*bytes, kMaxPictureSide, img) || decodeImage(*bytes, kMaxPictureSide, img)) && img.w > 0 &&
         img.h > 0;
  }
  if (ok) {
    const int W = img.w, H = img.h;
    for (int i = 0; i < px; i++) {
      // The band of source rows averaged into key row i. With H = 288 and px = 72, row 1 covers
      // source rows 4 to 7. A picture smaller than the key would give empty bands, so each is
      // widened to one row, which also keeps cnt above 0.
      int y0 = int(int64_t(i) * H / px), y1 = int(int64_t(i + 1) * H / px);
      if (y1 <= y0) y1 = y0 + 1;
      for (int j = 0; j < px; j++) {
        int x0 = int(int64_t(j) * W / px), x1 = int(int64_t(j + 1) * W / px);
        if (x1 <= x0) x1 = x0 + 1;
        // Each source pixel as its premultiplied 16-bit components shifted
        // down to 8 bits (transparent parts darken towards black).
        uint32_t sum[3] = {0, 0, 0};
        for (int y = y0; y < y1; y++)
          for (int x = x0; x < x1; x++) {
            const uint8_t* p = &img.rgba[(size_t(y) * W + x) * 4];
            const uint8_t* row = premul().data() + size_t(p[3]) * 256;
            for (int c = 0; c < 3; c++) sum[c] += row[p[c]];
          }
        uint32_t cnt = uint32_t(y1 - y0) * uint32_t(x1 - x0);
        // Reversing both axes is a half turn, not a mirror image: on a 72 pixel key, (0, 0) lands
        // on (71, 71).
        int tx = flip ? px - 1 - j : j, ty = flip ? px - 1 - i : i;
        uint8_t* o = &rgb[(size_t(ty) * px + tx) * 3];
        for (int c = 0; c < 3; c++) o[c] = uint8_t(sum[c] / cnt);
      }
    }
  }
  std::string out;
  stbi_write_jpg_to_func(appendOut, &out, px, px, 3, rgb.data(), 92);
  return out;
}

}  // namespace om
