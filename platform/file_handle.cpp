// FileHandle: the open-file table, error reporting and the portable rules of
// file access. The system calls are behind native_calls.hpp.
#include "platform/file_handle.hpp"

#include "platform/code_pages.hpp"
#include "platform/error_reporter.hpp"
#include "platform/native_calls.hpp"
#include "platform/strings.hpp"

namespace {

// Files opened beyond these 256 slots are not tracked, so CloseAll neither closes nor deletes
// them.
constexpr int kOpenFileSlots = 256;
// A failed read of more than this from a pipe or device is retried with this size.
constexpr int kDeviceReadLimit = 20000;

FileHandle* OpenFileTable[kOpenFileSlots];
// Non-zero while CloseAll runs; Close reads it to decide who frees the slot.
int ClosingAll = 0;

void EnterTable(FileHandle* file) {
  for (FileHandle*& slot : OpenFileTable) {
    if (slot == nullptr) {
      slot = file;
      return;
    }
  }
  // All slots taken: the file is used without a slot.
}

// Clears the first slot holding file; does nothing when file is in no slot.
void LeaveTable(FileHandle* file) {
  for (FileHandle*& slot : OpenFileTable) {
    if (slot == file) {
      slot = nullptr;
      return;
    }
  }
}

}  // namespace

// The wide name is used only on the NT family and only when it is non-empty. Otherwise the narrow
// name is used, with null read as "".
NativeName ChooseName(const char* name, const WideChar* wideName) {
  if (NtMajorVersion() != 0 && wideName != nullptr && wideName[0] != 0)
    return NativeName{nullptr, wideName};
  return NativeName{name != nullptr ? name : "", nullptr};
}

// Asked of the platform once and then cached in statics.
uint32_t NtMajorVersion() {
  static bool known = false;
  static uint32_t version = 0;
  if (!known) {
    version = NativeNtMajorVersion();
    known = true;
  }
  return version;
}

FileHandle::~FileHandle() {
  if (IsOpen()) {
    // A file created here that is destroyed while still open is deleted, so partial output does
    // not remain. An opened file is only closed.
    if (CreatedHere) {
      CloseAndDelete();
    } else {
      Close();
    }
  }
  // A handle that was never opened (or failed) may still sit in no slot; make
  // sure a destroyed object is never left in the table.
  LeaveTable(this);
}

namespace {

// Without a narrow name it is converted from the wide one; if that conversion fails, the last byte
// is still terminated.
void StoreNames(FileHandle* file, const char* name, const WideChar* wideName) {
  WideCopyBounded(file->WideFileName, EmptyIfNull(wideName), kMaxPath);
  if (name != nullptr) {
    CopyBounded(file->FileName, name, kMaxPath);
  } else if (!WideToAnsi(EmptyIfNull(wideName), file->FileName, kMaxPath)) {
    file->FileName[kMaxPath - 1] = 0;
  }
}

}  // namespace

bool FileHandle::Open(const char* name, const WideChar* wideName, bool update, bool shareWrite) {
  return Adopt(NativeOpenFile(ChooseName(name, wideName), update, shareWrite), name, wideName);
}

bool FileHandle::Adopt(PlatformHandle handle, const char* name, const WideChar* wideName) {
  if (handle == kInvalidHandle) return false;
  // Adopted and opened files are marked not created here, so closing them never deletes them.
  CreatedHere = false;
  Handle = handle;
  StoreNames(this, name, wideName);
  EnterTable(this);
  return true;
}

// Only prints the message, converting the wide name when name is null. It sets no exit code and
// does not stop.
bool FileHandle::OpenOrReport(const char* name, const WideChar* wideName) {
  if (Open(name, wideName, false, false)) return true;
  char narrow[kMaxPath];
  if (name == nullptr) {
    WideToAnsi(EmptyIfNull(wideName), narrow, sizeof(narrow));
    name = narrow;
  }
  ErrorReporter::OpenError(name);
  return false;
}

bool FileHandle::Create(const char* name, const WideChar* wideName) {
  const PlatformHandle handle = NativeCreateFile(ChooseName(name, wideName));
  // The names and CreatedHere are stored even when creation fails, so CreateOrReport can name the
  // file in its message.
  CreatedHere = true;
  Handle = handle;
  StoreNames(this, name, wideName);
  if (handle == kInvalidHandle) return false;
  EnterTable(this);
  return true;
}

// The CreateError code overrides any earlier code under SetCode's "latest serious error" rule; the
// message itself does not stop the run.
bool FileHandle::CreateOrReport(const char* name, const WideChar* wideName) {
  if (Create(name, wideName)) return true;
  ErrorReporter::SetCode(ExitCode::CreateError);
  ErrorReporter::CreateError(FileName);
  return false;
}

bool FileHandle::Close() {
  // Counted first: a failed close below may end the process.
  CloseTally++;
  // Closing a handle that is already closed succeeds.
  if (Handle == kInvalidHandle) return true;
  const bool closed = NativeCloseFile(Handle);
  // During CloseAll a failed close leaves the slot for CloseAll to decide.
  if (closed || ClosingAll == 0) LeaveTable(this);
  Handle = kInvalidHandle;
  // CloseError ends the process.
  if (!closed && ReportErrors) ErrorReporter::CloseError(FileName);
  return closed;
}

// The result is that of the delete; the close runs only when the file is open.
bool FileHandle::CloseAndDelete() {
  if (Handle != kInvalidHandle) Close();
  return DeleteByName(FileName, WideFileName);
}

// A negative size reads nothing. The result may be fewer bytes than asked. A failed read of more
// than 20000 bytes from a device is retried with 20000. Otherwise -1 is returned, or the run stops
// when ReportErrors is set.
int FileHandle::Read(void* buffer, int size) {
  uint32_t done = 0;
  if (size < 0) size = 0;
  if (NativeReadFile(Handle, buffer, static_cast<uint32_t>(size), &done))
    return static_cast<int>(done);
  if (IsDevice() && size > kDeviceReadLimit) {
    done = 0;
    if (NativeReadFile(Handle, buffer, kDeviceReadLimit, &done)) return static_cast<int>(done);
  }
  if (ReportErrors) ErrorReporter::ReadError(FileName);
  return -1;
}

// Gives 0 on failure or at the end, which looks the same as a zero byte.
uint8_t FileHandle::ReadByte() {
  uint8_t value = 0;
  Read(&value, 1);
  return value;
}

bool FileHandle::Write(const void* buffer, int size) {
  if (size <= 0) return true;
  for (;;) {
    uint32_t done = 0;
    if (NativeWriteFile(Handle, buffer, static_cast<uint32_t>(size), &done)) return true;
    if (!ReportErrors) return false;
    // Cancel ends the run through WriteError. After a partial write it seeks back by the bytes
    // written, so the retry rewrites the whole buffer from the same place.
    if (!ErrorReporter::AskRetryWrite(FileName)) ErrorReporter::WriteError(FileName);
    if (done != 0 && done < static_cast<uint32_t>(size)) Seek(Tell() - done, SeekOrigin::Begin);
  }
}

// A closed handle counts as success. A negative relative distance becomes absolute: at position
// 100, Current -30 becomes Begin 70.
bool FileHandle::TrySeek(int64_t distance, SeekOrigin origin) {
  if (Handle == kInvalidHandle) return true;
  if (distance < 0 && origin != SeekOrigin::Begin) {
    const int64_t base = origin == SeekOrigin::Current ? Tell() : FileLength();
    distance += base;
    origin = SeekOrigin::Begin;
  }
  int64_t position = 0;
  return NativeSeekFile(Handle, distance, origin, &position);
}

bool FileHandle::Seek(int64_t distance, SeekOrigin origin) {
  if (TrySeek(distance, origin)) return true;
  if (ReportErrors) ErrorReporter::SeekError(FileName);
  return false;
}

int64_t FileHandle::Tell() {
  int64_t position = 0;
  if (Handle != kInvalidHandle && NativeSeekFile(Handle, 0, SeekOrigin::Current, &position))
    return position;
  if (ReportErrors) ErrorReporter::SeekError(FileName);
  return -1;
}

// The old position is restored only when no Close happened in between, which CloseTally shows.
int64_t FileHandle::FileLength() {
  const int64_t saved = Tell();
  const uint32_t tally = CloseTally;
  // The seek to the end tells the length itself.
  int64_t length = -1;
  if (Handle == kInvalidHandle || !NativeSeekFile(Handle, 0, SeekOrigin::End, &length)) {
    Seek(0, SeekOrigin::End);
    length = Tell();
  }
  if (CloseTally == tally) Seek(saved, SeekOrigin::Begin);
  return length;
}

bool FileHandle::Truncate() {
  return Handle != kInvalidHandle && NativeTruncateFile(Handle);
}

void FileHandle::Preallocate(int64_t size) {
  // Seeks to size and truncates there, then returns to the start; when the seek fails, nothing
  // changes.
  if (TrySeek(size, SeekOrigin::Begin)) {
    Truncate();
    Seek(0, SeekOrigin::Begin);
  }
}

void FileHandle::SetTimes(const TimeStamp* modification, const TimeStamp* creation,
                          const TimeStamp* access) {
  uint64_t m = 0, c = 0, a = 0;
  const bool useM = modification != nullptr && modification->Year != 0;
  const bool useC = creation != nullptr && creation->Year != 0;
  const bool useA = access != nullptr && access->Year != 0;
  if (useM) m = modification->ToFileTime();
  if (useC) c = creation->ToFileTime();
  if (useA) a = access->ToFileTime();
  // No call is made on a closed handle or when no time is set.
  if (Handle != kInvalidHandle && (useM || useC || useA))
    NativeSetFileTimes(Handle, useC ? &c : nullptr, useA ? &a : nullptr, useM ? &m : nullptr);
}

bool FileHandle::SetAttributes(uint32_t attributes) {
  return SetAttributesByName(FileName, WideFileName, attributes);
}

bool FileHandle::IsDevice() const {
  return Handle != kInvalidHandle && NativeIsDevice(Handle);
}

void FileHandle::CloseAll() {
  ClosingAll++;
  for (FileHandle*& slot : OpenFileTable) {
    FileHandle* file = slot;
    if (file == nullptr) continue;
    // Reporting is switched off so that a failing close cannot stop the run again. A slot is freed
    // only after success, because Close leaves it while ClosingAll is non-zero.
    file->ReportErrors = false;
    const bool done = file->CreatedHere ? file->CloseAndDelete() : file->Close();
    if (done) slot = nullptr;
  }
  ClosingAll--;
}

void FileHandle::AbandonAll() {
  for (FileHandle*& slot : OpenFileTable) {
    FileHandle* file = slot;
    if (file == nullptr || file->Handle == kInvalidHandle) continue;
    // The slot is cleared first. Close is bypassed, so there are no messages and CloseTally is not
    // touched.
    slot = nullptr;
    NativeCloseFile(file->Handle);
    file->Handle = kInvalidHandle;
    if (file->CreatedHere) NativeDelete(ChooseName(file->FileName, file->WideFileName));
  }
}

bool FileExists(const char* name, const WideChar* wideName) {
  // Any readable attributes count as existing, directories included.
  return NativeGetAttributes(ChooseName(name, wideName)) != 0xFFFFFFFFu;
}

uint32_t GetAttributes(const char* name, const WideChar* wideName) {
  return NativeGetAttributes(ChooseName(name, wideName));
}

bool SetAttributesByName(const char* name, const WideChar* wideName, uint32_t attributes) {
  return NativeSetAttributes(ChooseName(name, wideName), attributes);
}

bool DeleteByName(const char* name, const WideChar* wideName) {
  return NativeDelete(ChooseName(name, wideName));
}
