#include "chart/ColumnSpanTimes.h"

namespace zuvo::chart {

ColumnTimeRange ColumnSpanTimes(const PackedTime* axis, int first, int last, bool days) {
  ColumnTimeRange range{axis[first > 0 ? first - 1 : 0], axis[last]};
  if (days) {
    range.start = PackedDate(range.start);
    if (first > 0) NextDay(&range.start);
    range.end = PackedDate(range.end) | MakePackedTime(0, 0, 0, 23, 59);
  } else if (first > 0) {
    range.start = MinuteAfter(range.start);
  }
  return range;
}

PackedTime MinuteAfter(PackedTime t) {
  if (!IsValidPackedTime(t)) return t;
  int hour = PackedHour(t);
  const int minute = PackedMinute(t) + 1;
  if (minute < 60) return MakePackedTime(PackedYear(t), PackedMonth(t), PackedDay(t), hour, minute);
  if (++hour < 24) return MakePackedTime(PackedYear(t), PackedMonth(t), PackedDay(t), hour, 0);
  PackedTime next = PackedDate(t);
  if (!NextDay(&next)) return t;
  return next;
}

std::uint32_t DayNumber(PackedTime t) {
  return static_cast<std::uint32_t>(PackedYear(t)) * 10000u + static_cast<std::uint32_t>(PackedMonth(t)) * 100u +
         static_cast<std::uint32_t>(PackedDay(t));
}

}  // namespace zuvo::chart
