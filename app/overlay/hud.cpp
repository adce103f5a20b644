/*
 * Turns the configuration and live readings into the text and boxes of three panels: info, held
 * keys and notes. Each builder returns a size, a list of items and a key string made from what the
 * panel shows; the info and notes panels come back empty when they have nothing to show. The info
 * panel first gathers label and value pairs, then lays them out as a row or a column. Pings run in
 * a loop of their own and leave their result under a mutex, so building a panel never waits for a
 * connection.
 */
#include "overlay/hud.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "base/utf8.h"
#include "core/crosshair.h"
#include "core/services.h"
#include "core/store.h"
#include "games/play.h"
#include "os/input.h"
#include "os/localtime.h"
#include "os/tcp.h"
#include "overlay/panel.h"
#include "overlay/stats.h"
#include "overlay/xrender.h"

namespace om {

using namespace std::chrono_literals;

std::function<std::chrono::system_clock::time_point()> gHudNow = [] { return std::chrono::system_clock::now(); };

namespace {

std::mutex pingMu;
PingNow pingLast;
// Goes up when the ping's success or host changes and on a reset, not when only the milliseconds
// differ. Atomic, so pingTurns reads it without the lock.
std::atomic<unsigned> pingTurnCount{0};

uint32_t colourOr(const std::string& s, uint32_t fallback) {
  if (!isColour(s)) return fallback;
  Rgb c = rgbOf(s);
  return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
}

// The first n code points of a text, and how many it has.
size_t codePoints(const std::string& s, size_t n, std::string* head) {
  size_t count = 0, i = 0;
  while (i < s.size()) {
    char32_t c = 0;
    size_t len = decodeUtf8(s, i, c);
    // A byte that doesn't decode counts as one code point; without this step the loop would never
    // move past it.
    if (len == 0) len = 1;
    if (head && count < n) head->append(s, i, len);
    i += len;
    count++;
  }
  return count;
}

// The bytes of multi-byte UTF-8 characters lie outside a to z, so they pass through unchanged.
std::string upperAscii(std::string s) {
  for (char& ch : s)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 32);
  return s;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t daysFromCivil(int y, int m, int d) {
  // Years start in March here, so January and February belong to the year before and the leap day
  // comes last. 1970-01-01 becomes year 1969 with day of year 306.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years, or 146097 days. For 1970-01-01, era 4 gives 584388 and the day within it
  // is 135080; together they make 719468, so the result is 0.
  return era * 146097 + doe - 719468;
}

struct Entry {
  std::string label, value;
};

std::vector<Entry> infoEntries(const Config& c, std::chrono::system_clock::time_point start) {
  const HudCfg& h = c.hud;
  std::vector<Entry> e;
  auto now = gHudNow();
  if (h.game) {
    auto [name, secs] = curSession();
    if (!name.empty()) {
      e.push_back({gameLabel(name), dur(secs)});
    }
  }
  if (h.clock || h.date) {
    int64_t unix = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // The panel is built every frame; the local time is asked once a second
    // (under Wine each question reads the time zone from the registry).
    static thread_local int64_t askedFor = INT64_MIN;
    static thread_local os::LocalTime asked;
    if (unix != askedFor) asked = os::localTime(unix), askedFor = unix;
    const os::LocalTime& t = asked;
    if (h.clock) {
      std::string v;
      if (h.h24) v = pad2(t.hour) + ":" + pad2(t.minute);
      else v = std::to_string(t.hour % 12 == 0 ? 12 : t.hour % 12) + ":" + pad2(t.minute) + (t.hour < 12 ? " AM" : " PM");
      e.push_back({"TIME", v});
    }
    if (h.date) {
      // Starts on Thursday because day 0, 1970-01-01, was one.
      static const char* kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
      static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
      int64_t days = daysFromCivil(t.year, t.month, t.day);
      // The second remainder keeps the index in 0 to 6 for dates before 1970: day -1 gives 6, a
      // Wednesday.
      std::string wd = kDays[((days % 7) + 7) % 7];
      e.push_back({"DATE", wd + " " + kMonths[std::clamp(t.month, 1, 12) - 1] + " " + std::to_string(t.day)});
    }
  }
  if (h.timer) {
    int64_t s = std::chrono::duration_cast<std::chrono::seconds>(now - start).count();
    // The wall clock can be set back to before the start; the session then shows 00:00 rather than
    // a negative time.
    e.push_back({"SESSION", dur(std::max<int64_t>(0, s))});
  }
  if (h.ping) {
    PingNow p = pingLive();
    std::string v = "…";
    // After the host is changed in the configuration, the old host's result is not shown; the
    // ellipsis stays until a round has measured the new one.
    if (p.host == h.pingHost && !p.host.empty()) v = p.ok ? std::to_string(p.ms) + " ms" : "offline";
    e.push_back({"PING", v});
  }
  StatsNow s = statsLive();
  auto pct = [&](int v) { return s.valid ? std::to_string(v) + "%" : std::string("…"); };
  if (h.cpu) e.push_back({"CPU", pct(s.cpu)});
  if (h.gpu) e.push_back({"GPU", pct(s.gpu)});
  if (h.ram) e.push_back({"RAM", pct(s.mem)});
  if (h.net) {
    e.push_back({"↓ DOWN", speed(s.rx)});
    e.push_back({"↑ UP", speed(s.tx)});
  }
  // A negative charge leaves the entry out.
  if (h.battery && s.battery >= 0)
    e.push_back({"BATTERY", std::to_string(s.battery) + "%" + (s.mains ? " ⚡" : "")});
  return e;
}

}  // namespace

std::string gameLabel(const std::string& name) {
  std::string head;
  size_t n = codePoints(name, 15, &head);
  // 16 code points stay whole; 17 become the first 15 and an ellipsis. Counting code points rather
  // than bytes keeps a multi-byte character from being split.
  return upperAscii(n > 16 ? head + "…" : name);
}

std::string pad2(int n) { return (n < 10 && n >= 0 ? "0" : "") + std::to_string(n); }

std::string dur(int64_t s) {
  // 3725 seconds give "02:05" here and "1:02:05" with the hour. Hours are not wrapped into days:
  // 90000 seconds are "25:00:00".
  std::string ms = pad2(int(s / 60 % 60)) + ":" + pad2(int(s % 60));
  return s < 3600 ? ms : std::to_string(s / 3600) + ":" + ms;
}

PingNow pingLive() {
  std::lock_guard<std::mutex> l(pingMu);
  return pingLast;
}

void resetPing() {
  std::lock_guard<std::mutex> l(pingMu);
  pingLast = {};
  pingTurnCount++;
}

unsigned pingTurns() { return pingTurnCount.load(); }

std::string pingAddress(const std::string& host) {
  size_t colons = std::count(host.begin(), host.end(), ':');
  if (colons == 0) return host + ":443";
  // A bare IPv6 address: its colons are not a port.
  if (colons >= 2 && host.find('[') == std::string::npos) return "[" + host + "]:443";
  return host;
}

void pingRound(const Config& c) {
  const HudCfg& h = c.hud;
  if (!h.info.on || !h.ping) return;
  auto t0 = std::chrono::steady_clock::now();
  // Connects before taking the lock, so pingLive isn't held up by a slow host. An empty host is
  // not dialled and is recorded as failed.
  bool ok = !h.pingHost.empty() && os::tcpConnect(pingAddress(h.pingHost), 2000);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  std::lock_guard<std::mutex> l(pingMu);
  if (ok != pingLast.ok || h.pingHost != pingLast.host) pingTurnCount++;
  // The host is stored with its result so that the info panel can tell whose measurement it is.
  pingLast = {int(ms), ok, h.pingHost};
}

void pinger() {
  for (;;) {
    // A new snapshot each round, so a changed host or switch takes effect at the next one.
    pingRound(*snapshot().cfg);
    std::this_thread::sleep_for(2s);
  }
}

uint32_t hudBg(const HudCfg& h) {
  // A bg of 0 still leaves an alpha of 10, 0.5 gives 127 and 1 gives 245. The clamp keeps values
  // outside that range within one byte.
  uint32_t a = uint32_t(std::clamp(235 * h.bg + 10, 0.0, 255.0));
  return a << 24 | colourOr(h.bgCol, 0x060C14);
}

HudPanel hudInfo(const Config& c, std::chrono::system_clock::time_point start) {
  const HudCfg& h = c.hud;
  std::vector<Entry> e = infoEntries(c, start);
  HudPanel p;
  if (e.empty()) return p;
  double sc = h.scale;
  // Scales a length and rounds to the nearest pixel: 46 at scale 1.25 is 57.5 and becomes 58.
  auto R = [sc](double k) { return int(k * sc + 0.5); };
  uint32_t label = colourOr(h.accent, 0x8FA3B8), value = colourOr(h.value, 0xE8F1FF);
  // Labels take part in the key: the game's name is one.
  p.key = h.value + "|" + h.bgCol + "|" + h.corners + "|" + (h.bar ? "bar" : "") + "|";
  for (const Entry& x : e) p.key += x.label + "=" + x.value + "|";
  int n = int(e.size());
  auto text = [](int x, int y, int w, int hh, const std::string& t, uint32_t col, int size) {
    OvItem it;
    it.X = x, it.Y = y, it.W = w, it.H = hh, it.Text = t, it.Col = col, it.Size = size, it.Bold = true;
    return it;
  };
  if (!h.column) {
    int C = R(96);
    // Equal cells with a margin of 4 at each end: three entries at scale 1 make 296 by 46.
    p.w = n * C + R(8), p.h = R(46);
    for (int i = 0; i < n; i++) {
      int x = C * i + R(4);
      p.items.push_back(text(x, R(6), C, R(14), e[size_t(i)].label, label, R(10)));
      p.items.push_back(text(x, R(19), C, R(22), e[size_t(i)].value, value, R(16)));
      if (i > 0) {
        OvItem sep;
        sep.X = x, sep.Y = R(10), sep.W = 1, sep.H = R(26), sep.Fill = 0x30FFFFFF;
        p.items.push_back(sep);
      }
    }
  } else {
    int C = R(24);
    p.w = R(190), p.h = n * C + R(12);
    for (int i = 0; i < n; i++) {
      int y = C * i + R(6);
      OvItem l = text(R(12), y, R(80), C, e[size_t(i)].label, label, R(10));
      l.Left = true;
      // The value's box ends 12 units short of the right edge, matching the label's left margin:
      // at scale 1 it runs from 86 to 178 of 190. It overlaps the label's box slightly, but the
      // two texts are aligned to opposite sides.
      OvItem v = text(R(86), y, p.w - R(98), C, e[size_t(i)].value, value, R(15));
      v.Right = true;
      p.items.push_back(l);
      p.items.push_back(v);
    }
  }
  if (h.bar) {
    OvItem b;
    // Stays at least 2 pixels high at small scales. The label colour carries no alpha, so full
    // opacity is added.
    b.X = R(10), b.Y = 0, b.W = p.w - R(20), b.H = std::max(2, int(2 * sc + 0.5)), b.Fill = 0xFF000000 | label;
    p.items.push_back(b);
  }
  return p;
}

HudPanel hudKeys(const Config& c) {
  struct K {
    int vk;
    const char* label;
    // Width in key units, where 1 is a plain square key.
    double w;
  };
  static const std::vector<std::vector<K>> rows = {
      {{0x51, "Q", 1}, {0x57, "W", 1}, {0x45, "E", 1}, {0x52, "R", 1}},
      {{0x41, "A", 1}, {0x53, "S", 1}, {0x44, "D", 1}, {0x46, "F", 1}},
      {{0x10, "SHIFT", 1.5}, {0x11, "CTRL", 1.5}, {0x20, "SPACE", 1}},
      {{0x01, "LMB", 2}, {0x02, "RMB", 2}}};
  double sc = c.hud.scale;
  int p = int(5 * sc), k = int(38 * sc);
  HudPanel out;
  int y = p;
  for (const auto& row : rows) {
    int x = p;
    for (const K& key : row) {
      // Wide keys also take in the gaps they span, so rows line up. At scale 1 a plain key is 38,
      // a double one 81 and a 1.5 one 59. The rows come to 167 pixels, except the third at 166,
      // because p / 2 drops a half.
      int w = key.w == 1.5 ? int(1.5 * k) + p / 2 : int(key.w * k) + p * int(key.w - 1);
      bool held = os::keyDown(key.vk);
      OvItem it;
      it.X = x, it.Y = y, it.W = w, it.H = k, it.Text = key.label, it.Size = int(13 * sc), it.Bold = true;
      it.Radius = int(7 * sc);
      it.Fill = held ? 0xF000E5FF : 0xB0101A28;
      it.Col = held ? 0x04101A : 0xE8F1FF;
      out.items.push_back(it);
      // One digit per key in row order, 13 in all: Q and LMB held give "1000000000010".
      out.key += held ? "1" : "0";
      x += p + w;
    }
    y += k + p;
  }
  // y already includes the gap below the last row.
  out.w = 4 * k + 5 * p, out.h = y;
  return out;
}

HudPanel hudNotes(const Config& c) {
  const std::string& raw = c.hud.text;
  size_t b = raw.find_first_not_of(" \t\r\n\f\v"), e = raw.find_last_not_of(" \t\r\n\f\v");
  HudPanel p;
  if (b == std::string::npos) return p;
  std::string t = raw.substr(b, e - b + 1);
  double sc = c.hud.scale;
  // An estimate: line breaks, plus one line per 38 bytes, plus one. 80 bytes with one break give
  // 4. Bytes are counted, not characters, so non-ASCII text gets more room.
  int lines = int(std::count(t.begin(), t.end(), '\n')) + int(t.size() / 38) + 1;
  p.w = int(320 * sc);
  // Stops growing at 16 lines: at scale 1, 4 lines give 110 pixels and 16 or more give 338.
  p.h = int(34 * sc) + int(sc * 19 * std::min(lines, 16));
  OvItem title;
  title.X = int(12 * sc), title.Y = int(8 * sc), title.W = p.w - int(24 * sc), title.H = int(16 * sc);
  title.Text = "NOTES", title.Col = 0x00E5FF, title.Size = int(10 * sc), title.Bold = true, title.Left = true;
  OvItem body;
  body.X = int(12 * sc), body.Y = int(26 * sc), body.W = p.w - int(24 * sc), body.H = p.h - int(30 * sc);
  body.Text = t, body.Col = 0xE8F1FF, body.Size = int(14 * sc), body.Wrap = true;
  p.items = {title, body};
  p.key = t;
  return p;
}

}  // namespace om
