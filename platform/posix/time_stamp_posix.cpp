// TimeStamp conversions on POSIX through the C library's local time, which
// honours TZ. Unlike the Windows calls, the daylight-saving offset is the one
// in force at the converted date, not the one in force now.
#include <time.h>

#include "platform/file_handle.hpp"
#include "platform/native_calls.hpp"

namespace {

constexpr int64_t kUnixEpochSeconds = 11644473600ll;
constexpr uint64_t kTicksPerSecond = 10000000ull;

bool IsValidCalendar(const TimeStamp& t) {
  static const uint32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.Year < 1601 || t.Year > 30827 || t.Month < 1 || t.Month > 12 || t.Day < 1) return false;
  uint32_t days = kMonthDays[t.Month - 1];
  if (t.Month == 2 && IsLeapYear(t.Year)) days++;
  return t.Day <= days && t.Hour < 24 && t.Minute < 60 && t.Second < 60 && t.Fraction < 10000000;
}

}  // namespace

void TimeStamp::FromFileTime(uint64_t utcFileTime) {
  // The zone is read once: tzset looks at the zone file again on every call,
  // three times for each file a directory search finds.
  static const bool zoneRead = (tzset(), true);
  (void)zoneRead;
  const time_t seconds =
      static_cast<time_t>(static_cast<int64_t>(utcFileTime / kTicksPerSecond) - kUnixEpochSeconds);
  struct tm local;
  if (localtime_r(&seconds, &local) == nullptr) {
    *this = TimeStamp();
    return;
  }
  Year = static_cast<uint32_t>(local.tm_year + 1900);
  Month = static_cast<uint32_t>(local.tm_mon + 1);
  Day = static_cast<uint32_t>(local.tm_mday);
  Hour = static_cast<uint32_t>(local.tm_hour);
  Minute = static_cast<uint32_t>(local.tm_min);
  Second = static_cast<uint32_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  WeekDay = static_cast<uint32_t>(local.tm_wday);
  YearDay = YearDayOf(Year, Month, Day);
  Fraction = static_cast<uint32_t>(utcFileTime % kTicksPerSecond);
}

uint64_t TimeStamp::ToFileTime() const {
  if (!IsValidCalendar(*this)) return 0;
  // mktime reads the zone itself.
  struct tm local = {};
  local.tm_year = static_cast<int>(Year) - 1900;
  local.tm_mon = static_cast<int>(Month) - 1;
  local.tm_mday = static_cast<int>(Day);
  local.tm_hour = static_cast<int>(Hour);
  local.tm_min = static_cast<int>(Minute);
  local.tm_sec = static_cast<int>(Second);
  local.tm_isdst = -1;
  const time_t seconds = mktime(&local);
  const int64_t sinceEpoch = static_cast<int64_t>(seconds) + kUnixEpochSeconds;
  if (sinceEpoch < 0) return 0;
  return static_cast<uint64_t>(sinceEpoch) * kTicksPerSecond + Fraction;
}
