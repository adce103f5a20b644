// LocalTime to and from the C library's struct tm, shared by both platforms'
// conversions, which differ only in the calls they make.
#pragma once

#include <time.h>

#include "os/localtime.h"

namespace om::os {

inline LocalTime fromTm(const struct tm& tm) {
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

inline struct tm toTm(const LocalTime& t) {
  struct tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;  // as the calendar has it on that day
  return tm;
}

}  // namespace om::os
