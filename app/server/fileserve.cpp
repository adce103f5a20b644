/*
 * Decides what part of a file a request gets and under which status, without touching the file
 * itself. planFile first settles If-Modified-Since, then reads the range, and falls back to the
 * whole file for a range it does not understand. The date helpers do their own calendar arithmetic
 * in UTC, free of locale and time zone.
 */
#include "server/fileserve.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace om::http {

namespace {

// Starts with Thursday because 1970-01-01, day 0, was one.
constexpr const char* kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t daysFrom(int64_t y, int m, int d) {
  // January and February count as the end of the year before, which puts the leap day last. For
  // 1970-01-01 that gives year 1969, era 4, yoe 369, doy 306 and doe 135080, and the sum comes to
  // 0.
  y -= m <= 2;
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil(int64_t z, int64_t& y, int& m, int& d) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y += m <= 2;
}

// The whole text must be digits that fit 64 bits: empty text, a sign, "5x" or an overflow fails.
bool num(std::string_view s, uint64_t& v) {
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

std::string httpDate(int64_t t) {
  // Rounds down before 1970 as well: t = -1 gives day -1 and second 86399, which is Wed, 31 Dec
  // 1969 23:59:59.
  int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  int64_t secs = t - days * 86400;
  int64_t y;
  int m, d;
  civil(days, y, m, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04lld %02d:%02d:%02d GMT", kDays[((days % 7) + 7) % 7], d,
                kMonths[m - 1], (long long)y, int(secs / 3600), int(secs / 60 % 60), int(secs % 60));
  return buf;
}

bool parseHttpDate(const std::string& s, int64_t& out) {
  // Only the one form servers send today (RFC 9110's IMF-fixdate).
  char wd[4] = {}, mon[4] = {}, gmt[4] = {};
  int d, y, hh, mm, ss;
  // The exact length is checked first because sscanf is lenient about spaces and short numbers.
  if (s.size() != 29) return false;
  if (std::sscanf(s.c_str(), "%3s, %2d %3s %4d %2d:%2d:%2d %3s", wd, &d, mon, &y, &hh, &mm, &ss, gmt) != 8) return false;
  if (std::strcmp(gmt, "GMT") != 0) return false;
  int m = 0;
  for (int i = 0; i < 12; i++)
    if (std::strcmp(mon, kMonths[i]) == 0) m = i + 1;
  // Second 60 is let through for a leap second.
  if (!m || d < 1 || d > 31 || hh > 23 || mm > 59 || ss > 60 || hh < 0 || mm < 0 || ss < 0) return false;
  out = daysFrom(y, m, d) * 86400 + hh * 3600 + mm * 60 + ss;
  return true;
}

FilePlan planFile(const Request& req, uint64_t size, int64_t mtime) {
  FilePlan p;
  p.len = size;
  p.headers = {{"Accept-Ranges", "bytes"}, {"Last-Modified", httpDate(mtime)}};
  int64_t since;
  // A request with a Range header skips the 304 and goes on to the range.
  if (parseHttpDate(req.header("If-Modified-Since"), since) && mtime <= since &&
      (req.method == "GET" || req.method == "HEAD") && req.header("Range").empty()) {
    p.status = 304;
    p.len = 0;
    return p;
  }
  std::string range = req.header("Range");
  // One range of bytes; anything else (several ranges, another unit, a
  // malformed text) is ignored and the whole file is served.
  if (range.rfind("bytes=", 0) != 0 || range.find(',') != std::string::npos) return p;
  std::string_view spec = std::string_view(range).substr(6);
  while (!spec.empty() && spec.front() == ' ') spec.remove_prefix(1);
  while (!spec.empty() && spec.back() == ' ') spec.remove_suffix(1);
  size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return p;
  std::string_view a = spec.substr(0, dash), b = spec.substr(dash + 1);
  uint64_t from = 0, to = 0;
  // "-500" asks for the last 500 bytes: of 1000 that is 500 to 999. Asking for more than there is
  // starts at 0.
  if (a.empty()) {
    uint64_t n;
    if (!num(b, n)) return p;
    // An empty file has to be caught here, or size - 1 would wrap around.
    if (n == 0 || size == 0) {
      p.status = 416;
    } else {
      from = n >= size ? 0 : size - n;
      to = size - 1;
    }
  } else {
    if (!num(a, from) || (!b.empty() && (!num(b, to) || to < from))) return p;
    // Past the end is a 416, while an end beyond the file is pulled in: "900-5000" of 1000 bytes
    // becomes 900 to 999.
    if (from >= size) p.status = 416;
    else to = b.empty() || to >= size ? size - 1 : to;
  }
  if (p.status == 416) {
    p.len = 0;
    p.headers.push_back({"Content-Range", "bytes */" + std::to_string(size)});
    return p;
  }
  p.status = 206;
  p.from = from;
  // Both ends are inclusive, so 900 to 999 is 100 bytes.
  p.len = to - from + 1;
  p.headers.push_back(
      {"Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" + std::to_string(size)});
  return p;
}

}  // namespace om::http
