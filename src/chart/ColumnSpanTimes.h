// The times a span of the K-line chart's columns stands for, as its marks, hover tips and
// information-mine clicks look items up: from just after the column before the span to the end
// of the span's last column. Day periods count whole days (a weekend's items belong to the
// Monday after it), minute periods run from the minute after the previous column. Also the
// minute step and the yyyymmdd day number those lookups use. Pure computation, any thread.
#pragma once

#include "core/PackedTime.h"

#include <cstdint>

namespace zuvo::chart {

struct ColumnTimeRange {
  PackedTime start = 0;
  PackedTime end = 0;
};

// The range of columns first..last of `axis` (first <= last, both inside the axis; the caller
// checks). With `days`: start is the day after the column before `first` (or first's own day
// for the first column), end 23:59 of last's day. Without: start is the minute after the column
// before `first` (that column's own time when it is no valid time; the first column's time for
// the first column), end the last column's time.
ColumnTimeRange ColumnSpanTimes(const PackedTime* axis, int first, int last, bool days);

// One minute later: minute 59 carries into the next hour, 23:59 into the next day. A word that
// is no valid time, or the last minute the word can hold, stays as it is.
PackedTime MinuteAfter(PackedTime t);

// The date of t as year * 10000 + month * 100 + day.
std::uint32_t DayNumber(PackedTime t);

}  // namespace zuvo::chart
