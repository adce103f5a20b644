// The Stream Deck driver loop, painting, presses and the status rows.
#include <map>
#include <set>
#include <thread>

#include "base/lower.h"
#include "core/services.h"
#include "core/store.h"
#include "deck/hwdeck.h"
#include "os/proclist.h"

namespace om {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::function<Clock::time_point()> hwNow = [] { return Clock::now(); };

namespace {

constexpr auto kScanGap = std::chrono::seconds(3);
constexpr auto kFullResend = std::chrono::seconds(20);

// The opened devices, the unsupported product ids and the Elgato-app flag,
// under sdMu (taken before a device's own mu, held through a paint pass).
std::mutex sdMu;
std::map<std::string, SdDevPtr> sdDevs;
std::set<uint16_t> sdUnsupported;
bool sdElgato = false;

// The loop's own state.
bool started = false;
Clock::time_point lastFull{}, lastScan{};
bool scanned = false;

// What hwList shows, published under a leaf lock so that the status poll
// never waits for a paint pass (a device's mu is taken inside it, nothing else).
std::mutex rowsMu;
std::vector<SdDevPtr> rowDevs;
std::set<uint16_t> rowUnsupported;
bool rowElgato = false;

// Publishes the rows; called with sdMu held.
void publishLocked() {
  std::lock_guard<std::mutex> l(rowsMu);
  rowDevs.clear();
  for (auto& [p, d] : sdDevs) rowDevs.push_back(d);
  rowUnsupported = sdUnsupported;
  rowElgato = sdElgato;
}

// Encoded key images by picture signature and model size, so that a full
// resend or a page shown again costs no new encode.
struct JpegKey {
  uint64_t sig;
  int px;
  bool flip;
  bool operator<(const JpegKey& o) const { return std::tie(sig, px, flip) < std::tie(o.sig, o.px, o.flip); }
};
constexpr size_t kCacheKeys = 256;
std::map<JpegKey, std::string> jpegCache;  // touched by the loop only

std::string fourHex(uint16_t id) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", unsigned(id));
  return b;
}

void sleepFor(milliseconds ms) { std::this_thread::sleep_for(ms); }

}  // namespace

bool elgatoRunning() {
  auto exes = os::runningExes();
  if (!exes) return false;
  for (const auto& e : *exes) {
    std::string n = lowerText(e);
    if (n == "streamdeck.exe" || n == "stream deck.exe") return true;
  }
  return false;
}

void hwRelease() {
  std::lock_guard<std::mutex> l(sdMu);
  for (auto& [p, d] : sdDevs) sdClose(*d);
  sdDevs.clear();
  publishLocked();
}

void hwFind() {
  Clock::time_point now = hwNow();
  if (scanned && now - lastScan < kScanGap) return;
  scanned = true;
  lastScan = now;
  for (const std::string& path : os::hidPaths()) {
    {
      std::lock_guard<std::mutex> l(sdMu);
      auto it = sdDevs.find(path);
      if (it != sdDevs.end() && it->second->alive) continue;
    }
    os::HidAttr a;
    if (!os::hidAttributes(path, a) || a.vendor != kElgatoVendor) continue;
    const SdModel* m = sdModel(a.product);
    if (!m) {
      if (a.product != 0) {
        std::lock_guard<std::mutex> l(sdMu);
        sdUnsupported.insert(a.product);
        publishLocked();
      }
      continue;
    }
    SdDevPtr d = sdOpen(path, *m);
    SdDevPtr old;
    {
      std::lock_guard<std::mutex> l(sdMu);
      old = std::exchange(sdDevs[path], d);
      publishLocked();
    }
    // The entry it replaces is dead, but its handles may still be open and,
    // after a failed image write, its reader still running: close it, or
    // every press of the device would run twice.
    if (old) sdClose(*old);
  }
}

void hwPaint(SdDev& d, const Config& c) {
  const DeckCfg& deck = c.deck;
  if (d.bright != deck.hwBright) {
    auto r = brightnessReport(deck.hwBright);
    os::hidFeature(d.wr, r.data(), r.size());
    d.bright = deck.hwBright;
  }
  if (deck.pages.empty()) return;
  const DeckPage& page = deck.pages[size_t(deck.hwPage) < deck.pages.size() ? size_t(deck.hwPage) : 0];
  const SdModel& m = d.model;
  struct Job {
    int key;
    uint64_t sig;
    const std::string* pic;
    std::string jpeg;
  };
  static const std::string kNone;
  std::vector<Job> jobs;
  for (int i = 0; i < m.keys() && size_t(i) < d.sig.size(); i++) {
    int r = i / m.cols, col = i % m.cols;
    size_t b = size_t(col + r * page.cols);
    const std::string& pic = r < page.rows && col < page.cols && b < page.buttons.size() ? page.buttons[b].img : kNone;
    uint64_t sig = pictureSig(pic);
    if (sig != d.sig[size_t(i)]) jobs.push_back({i, sig, &pic, {}});
  }
  // Encode what the cache lacks, spread over the cores.
  std::vector<Job*> todo;
  for (Job& j : jobs) {
    auto it = jpegCache.find({j.sig, m.px, m.flip});
    if (it != jpegCache.end()) j.jpeg = it->second;
    else todo.push_back(&j);
  }
  if (!todo.empty()) {
    std::atomic<size_t> next{0};
    auto work = [&] {
      for (size_t k; (k = next++) < todo.size();) todo[k]->jpeg = keyJPEG(*todo[k]->pic, m.px, m.flip);
    };
    size_t n = std::min<size_t>(todo.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (size_t t = 1; t < n; t++) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    if (jpegCache.size() + todo.size() > kCacheKeys) jpegCache.clear();
    for (Job* j : todo) jpegCache[{j->sig, m.px, m.flip}] = j->jpeg;
  }
  for (Job& j : jobs) {
    if (!setKey(d, j.key, j.jpeg)) {
      d.fail("Unplugged");
      return;
    }
    d.sig[size_t(j.key)] = j.sig;
  }
}

void hwPress(SdDev& d, int k) {
  Snapshot snap = snapshot();
  const DeckCfg& deck = snap->deck;
  int b = deck.hwPage, n = int(deck.pages.size());
  if (b < 0 || b >= n) return;
  const DeckPage& page = deck.pages[size_t(b)];
  int r = k / d.model.cols, c = k % d.model.cols;
  if (r >= page.rows || c >= page.cols) return;
  std::string res = deckPress(b, c + r * page.cols);
  if (res.size() <= 5 || res.compare(0, 5, "page:") != 0) return;
  std::string to = res.substr(5);
  int page2;
  if (to == "next") page2 = (b + 1) % n;
  else if (to == "prev") page2 = (b + n - 1) % n;
  else {
    long long v = 0;
    try {
      size_t used = 0;
      v = std::stoll(to, &used);
      if (used != to.size()) v = 0;
    } catch (...) {
      v = 0;
    }
    // Outside the pages, the repair puts it on the first page.
    page2 = v - 1 < 0 || v - 1 >= n ? 0 : int(v - 1);
  }
  update([&](Config& c) { c.deck.hwPage = page2; });
}

Json hwList() {
  std::lock_guard<std::mutex> l(rowsMu);
  Json rows = Json::array();
  auto row = [&](const std::string& name, int cols, int rowsN, bool ok, const std::string& err) {
    rows.push_back(Json{{"name", name}, {"keys", cols * rowsN}, {"cols", cols}, {"rows", rowsN}, {"ok", ok}, {"err", err}});
  };
  if (rowElgato) {
    row("Stream Deck", 0, 0, false, "Elgato\u2019s app is open, so Ombrel isn\u2019t touching your deck");
    return rows;
  }
  for (uint16_t id : rowUnsupported)
    row(sdUnsupportedName(id), 0, 0, false,
        "Ombrel can't drive this model yet (id " + fourHex(id) + "). Tell us in Support and we'll add it.");
  for (const SdDevPtr& d : rowDevs) {
    std::lock_guard<std::mutex> dl(d->mu);
    row(d->model.name, d->model.cols, d->model.rows, d->alive, d->err);
  }
  return rows;
}

milliseconds hwPass() {
  Snapshot snap = snapshot();
  if (!snap->deck.hw) {
    started = false;
    hwRelease();
    std::lock_guard<std::mutex> l(sdMu);
    sdElgato = false;
    publishLocked();
    return milliseconds(2000);
  }
  if (elgatoRunning()) {
    hwRelease();
    std::lock_guard<std::mutex> l(sdMu);
    sdElgato = true;
    publishLocked();
    return milliseconds(3000);
  }
  bool wasBlocked;
  {
    std::lock_guard<std::mutex> l(sdMu);
    wasBlocked = std::exchange(sdElgato, false);
    publishLocked();
  }
  if (wasBlocked || !started) {
    started = true;
    hwRelease();
    scanned = false;
    return milliseconds(1500);
  }
  hwFind();
  Clock::time_point now = hwNow();
  bool full = now - lastFull > kFullResend;
  if (full) lastFull = now;
  std::lock_guard<std::mutex> l(sdMu);
  for (auto& [p, d] : sdDevs) {
    if (!d->alive) continue;
    if (full) {
      std::fill(d->sig.begin(), d->sig.end(), 0);
      d->bright = -1;
    }
    hwPaint(*d, *snap);
  }
  return milliseconds(400);
}

void hwDeckLoop() {
  for (;;) sleepFor(hwPass());
}

void hwRestart() {
  hwRelease();
  std::lock_guard<std::mutex> l(sdMu);
  started = scanned = sdElgato = false;
  lastFull = lastScan = {};
  sdUnsupported.clear();
  jpegCache.clear();
  publishLocked();
}

}  // namespace om
