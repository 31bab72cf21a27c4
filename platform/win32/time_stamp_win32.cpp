// TimeStamp conversions on Windows through the kernel's time calls (local time
// with the time zone's current bias).
#include <windows.h>

#include "platform/file_handle.hpp"
#include "platform/native_calls.hpp"

// On any conversion failure the stamp is reset to its defaults. Fraction keeps the sub-second
// remainder of local time, in 100-nanosecond units.
void TimeStamp::FromFileTime(uint64_t utcFileTime) {
  FILETIME utc, local, whole;
  utc.dwLowDateTime = static_cast<DWORD>(utcFileTime);
  utc.dwHighDateTime = static_cast<DWORD>(utcFileTime >> 32);
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &st)) {
    *this = TimeStamp();
    return;
  }
  Year = st.wYear;
  Month = st.wMonth;
  Day = st.wDay;
  Hour = st.wHour;
  Minute = st.wMinute;
  Second = st.wSecond;
  WeekDay = st.wDayOfWeek;
  YearDay = YearDayOf(Year, Month, Day);
  // Converting back without milliseconds gives the start of the second. For local 12:00:02.5,
  // whole is 12:00:02 and Fraction is 5000000. Subtracting only the low words is exact, even
  // across a carry, because the difference stays below 10000000.
  st.wMilliseconds = 0;
  if (!SystemTimeToFileTime(&st, &whole)) whole = local;
  Fraction = local.dwLowDateTime - whole.dwLowDateTime;
}

// This is the inverse of FromFileTime: the whole seconds are converted to local FILETIME, Fraction
// is added back, and the result is converted to UTC. Any failure gives 0.
uint64_t TimeStamp::ToFileTime() const {
  SYSTEMTIME st;
  st.wYear = static_cast<WORD>(Year);
  st.wMonth = static_cast<WORD>(Month);
  st.wDayOfWeek = 0;
  st.wDay = static_cast<WORD>(Day);
  st.wHour = static_cast<WORD>(Hour);
  st.wMinute = static_cast<WORD>(Minute);
  st.wSecond = static_cast<WORD>(Second);
  st.wMilliseconds = 0;
  FILETIME local, utc;
  // Fields the calendar does not know (month 0, hour 24, ...) give 0.
  if (Year > 0xFFFF || !SystemTimeToFileTime(&st, &local)) return 0;
  // The addition is done in 64 bits so that a carry out of the low word reaches the high word.
  const uint64_t sum =
      ((static_cast<uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime) + Fraction;
  local.dwLowDateTime = static_cast<DWORD>(sum);
  local.dwHighDateTime = static_cast<DWORD>(sum >> 32);
  if (!LocalFileTimeToFileTime(&local, &utc)) return 0;
  return (static_cast<uint64_t>(utc.dwHighDateTime) << 32) | utc.dwLowDateTime;
}
