#include <time.h>

#include "os/localtime.h"

namespace om::os {

LocalTime localTime(int64_t unixSeconds) {
  time_t t = time_t(unixSeconds);
  struct tm tm{};
  if (!::localtime_r(&t, &tm)) return {};
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace om::os
