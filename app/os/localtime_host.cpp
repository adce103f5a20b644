#include <time.h>

#include "os/localtime.h"

namespace om::os {

LocalTime localTime(int64_t unixSeconds) {
  time_t t = time_t(unixSeconds);
  struct tm tm{};
  if (!::localtime_r(&t, &tm)) return {};
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<int64_t> unixOfLocal(const LocalTime& t) {
  struct tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;  // as the calendar has it on that day
  time_t r = ::mktime(&tm);
  if (r == -1) return std::nullopt;
  return int64_t(r);
}

}  // namespace om::os
