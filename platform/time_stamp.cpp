// The calendar parts of TimeStamp that need no platform call. The conversions
// from and to file times (local time zone) are in win32/ and posix/.
#include "platform/file_handle.hpp"
#include "platform/native_calls.hpp"

bool IsLeapYear(uint32_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

uint32_t YearDayOf(uint32_t year, uint32_t month, uint32_t day) {
  static const uint32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  uint32_t yearDay = day - 1;
  for (uint32_t m = 1; m < month && m <= 12; m++) yearDay += kMonthDays[m - 1];
  if (month > 2 && IsLeapYear(year)) yearDay++;
  return yearDay;
}

bool TimeStamp::IsEqual(const TimeStamp& other) const {
  return Year == other.Year && Month == other.Month && Day == other.Day && Hour == other.Hour &&
         Minute == other.Minute && Second == other.Second && Fraction == other.Fraction;
}

bool TimeStamp::IsNewer(const TimeStamp& other) const {
  return static_cast<int64_t>(ToInt64()) > static_cast<int64_t>(other.ToInt64());
}

bool TimeStamp::IsNewerOrEqual(const TimeStamp& other) const {
  return IsNewer(other) || IsEqual(other);
}

void TimeStamp::FromDosTime(uint32_t dosTime) {
  Second = (dosTime & 0x1F) * 2;
  Minute = (dosTime >> 5) & 0x3F;
  Hour = (dosTime >> 11) & 0x1F;
  Day = (dosTime >> 16) & 0x1F;
  Month = (dosTime >> 21) & 0x0F;
  Year = (dosTime >> 25) + 1980;
  Fraction = 0;
}
