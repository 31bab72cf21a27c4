// The one way the module reads and writes files. Every read, write, seek and
// close failure is reported here through the ErrorReporter; every open file is
// kept in a process-wide table so that a fatal stop can close them all and
// delete the files that were being written.
#pragma once
#include <cstdint>

#include "platform/text_types.hpp"

// A local calendar time. Year 0 means "not set".
struct TimeStamp {
  uint32_t Year = 0;
  uint32_t Month = 0;
  uint32_t Day = 0;
  uint32_t Hour = 0;
  uint32_t Minute = 0;
  uint32_t Second = 0;
  uint32_t Fraction = 0;  // 100 ns units below the second
  uint32_t WeekDay = 0;   // 0 is Sunday; filled only by FromFileTime
  uint32_t YearDay = 0;   // filled only by FromFileTime

  void Clear() { Year = 0; }
  void FromFileTime(uint64_t utcFileTime);
  uint64_t ToFileTime() const;
  uint64_t ToInt64() const { return Year == 0 ? 0 : ToFileTime(); }
  bool IsEqual(const TimeStamp& other) const;
  bool IsNewer(const TimeStamp& other) const;
  bool IsNewerOrEqual(const TimeStamp& other) const;
  void FromDosTime(uint32_t dosTime);
};

bool IsLeapYear(uint32_t year);

enum class SeekOrigin : int { Begin = 0, Current = 1, End = 2 };

// A platform file handle: a HANDLE on Windows, a descriptor on POSIX.
using PlatformHandle = intptr_t;
constexpr PlatformHandle kInvalidHandle = -1;

class FileHandle {
 public:
  FileHandle() = default;
  virtual ~FileHandle();
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  bool Open(const char* name, const WideChar* wideName, bool update = false,
            bool shareWrite = false);
  bool OpenOrReport(const char* name, const WideChar* wideName);
  // Takes a handle the platform layer opened for reading as if Open had
  // opened it under the name; false for an invalid handle.
  bool Adopt(PlatformHandle handle, const char* name, const WideChar* wideName);
  bool Create(const char* name, const WideChar* wideName);
  bool CreateOrReport(const char* name, const WideChar* wideName);
  bool Close();
  bool CloseAndDelete();
  int Read(void* buffer, int size);
  uint8_t ReadByte();
  // True when every byte was written (a failure with ReportErrors set asks
  // to retry and ends the program).
  bool Write(const void* buffer, int size);
  bool Seek(int64_t distance, SeekOrigin origin);
  bool TrySeek(int64_t distance, SeekOrigin origin);
  int64_t Tell();
  int64_t FileLength();
  bool Truncate();
  void Preallocate(int64_t size);
  void SetTimes(const TimeStamp* modification, const TimeStamp* creation, const TimeStamp* access);
  bool SetAttributes(uint32_t attributes);
  bool IsDevice() const;
  bool IsOpen() const { return Handle != kInvalidHandle; }

  static void CloseAll();
  // The interrupt form of CloseAll: closes every file of the table and deletes
  // those created here, with nothing reported and no memory or lock touched,
  // so a signal handler may call it just before the process ends.
  static void AbandonAll();

  PlatformHandle Handle = kInvalidHandle;
  bool CreatedHere = false;
  bool ReportErrors = true;
  char FileName[kMaxPath] = {};
  WideChar WideFileName[kMaxPath] = {};
  uint32_t CloseTally = 0;
};

// Major version on NT-family systems, else 0 (cached). The POSIX layer answers
// as a current NT system would, so the wide names are used.
uint32_t NtMajorVersion();

bool FileExists(const char* name, const WideChar* wideName);
uint32_t GetAttributes(const char* name, const WideChar* wideName);
inline bool IsDirectoryAttr(uint32_t attributes) {
  return attributes != 0xFFFFFFFFu && (attributes & 0x10) != 0;
}
bool SetAttributesByName(const char* name, const WideChar* wideName, uint32_t attributes);
inline bool ClearAttributes(const char* name, const WideChar* wideName) {
  return SetAttributesByName(name, wideName, 0);
}
bool DeleteByName(const char* name, const WideChar* wideName);
