// The local calendar: a moment in Unix seconds as the user's local date and
// hour (the time zone of the system, daylight saving included).
#pragma once

#include <cstdint>
#include <optional>

namespace om::os {

struct LocalTime {
  int year = 1970, month = 1, day = 1;  // month 1..12, day 1..31
  int hour = 0, minute = 0, second = 0;
};

// The local date and time of a moment; 1970-01-01 00:00:00 when the system
// cannot convert it.
LocalTime localTime(int64_t unixSeconds);
// The moment of a local date and time; fields out of range carry over (day 0
// is the last day of the month before). None when the system cannot convert it.
std::optional<int64_t> unixOfLocal(const LocalTime& t);

}  // namespace om::os
