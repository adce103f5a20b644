/*
 * Converts through the C library's localtime_r and mktime; mktime itself carries over fields that
 * are out of range.
 */
#include "os/localtime_tm.h"

namespace om::os {

LocalTime localTime(int64_t unixSeconds) {
  time_t t = time_t(unixSeconds);
  struct tm tm{};
  if (!::localtime_r(&t, &tm)) return {};
  return fromTm(tm);
}

std::optional<int64_t> unixOfLocal(const LocalTime& t) {
  struct tm tm = toTm(t);
  time_t r = ::mktime(&tm);
  if (r == -1) return std::nullopt;
  return int64_t(r);
}

}  // namespace om::os
