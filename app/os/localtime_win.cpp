/*
 * Converts through the 64-bit Microsoft C runtime calls; _mktime64 itself carries over fields that
 * are out of range.
 */
#include "os/localtime_tm.h"

namespace om::os {

LocalTime localTime(int64_t unixSeconds) {
  __time64_t t = __time64_t(unixSeconds);
  struct tm tm{};
  if (_localtime64_s(&tm, &t) != 0) return {};
  return fromTm(tm);
}

std::optional<int64_t> unixOfLocal(const LocalTime& t) {
  struct tm tm = toTm(t);
  __time64_t r = _mktime64(&tm);
  if (r == -1) return std::nullopt;
  return int64_t(r);
}

}  // namespace om::os
