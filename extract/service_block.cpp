// Applies "ACL" and "STM" sub-blocks to the output before them.
#include "extract/service_block.hpp"

#include "archive/archive_reader.hpp"
#include "archive/format.hpp"
#include "archive/service_data.hpp"
#include "extract/extract_options.hpp"
#include "generated/message_ids.hpp"
#include "platform/byte_array.hpp"
#include "platform/code_pages.hpp"
#include "platform/error_reporter.hpp"
#include "platform/file_finder.hpp"
#include "platform/file_handle.hpp"
#include "platform/path_names.hpp"
#include "platform/security.hpp"
#include "platform/strings.hpp"

namespace {

void ApplySecurity(ArchiveReader& archive, const char* name, const WideChar* wideName) {
  ByteArray descriptor;
  // If the descriptor data cannot be read, the function returns without setting any code.
  if (!ReadServiceData(archive, &descriptor, nullptr)) return;
  bool withSystemList = EnablePrivileges();
  if (!SetFileSecurityByName(name, wideName, descriptor.Data(), descriptor.Size(),
                             withSystemList)) {
    LogError(LoadMessage(MsgSecurityNotSet));
    // A descriptor that cannot be set only downgrades the exit code to a warning, and extraction
    // goes on.
    ErrorReporter::SetCode(ExitCode::Warning);
  }
}

void CreateStream(ArchiveReader& archive, const char* name, const WideChar* wideName) {
  WideChar path[kMaxPath];
  size_t length = 0;
  if (wideName != nullptr) {
    WideCopyBounded(path, wideName, kMaxPath);
  } else {
    AnsiToWide(name, path, kMaxPath);
  }
  // A one-character name such as "a" becomes ".\a". Otherwise "a:stream" would be taken as a drive
  // letter and a relative path.
  if (WideLength(path) == 1) {
    WideChar one = path[0];
    path[0] = '.';
    path[1] = '\\';
    path[2] = one;
    path[3] = 0;
  }
  length = WideLength(path);

  // The stream name: UTF-16 units in ServiceData, starting with ':'.
  const ByteArray& data = archive.Service.ServiceData;
  // ServiceData holds UTF-16 units, low byte first. An odd trailing byte is ignored.
  size_t units = data.Size() / 2;
  // The whole stream path must fit a path buffer with its terminator.
  if (length + units >= kMaxPath) {
    ErrorReporter::SetCode(ExitCode::CrcError);
    return;
  }
  WideChar streamName[kMaxPath];
  for (size_t i = 0; i < units; ++i) {
    streamName[i] = static_cast<WideChar>(data[2 * i] | (data[2 * i + 1] << 8));
  }
  streamName[units] = 0;
  // A stream name that does not start with ':' is treated as damaged data.
  if (streamName[0] != ':') {
    ErrorReporter::SetCode(ExitCode::CrcError);
    return;
  }
  // The name's own ':' is written here. SafeRelativeNameW converts the rest into the space left
  // after that colon.
  path[length] = ':';
  SafeRelativeNameW(streamName + 1, path + length + 1, kMaxPath - length - 1);

  FoundEntry found;
  bool foundOutput = LookUpEntry(name, wideName, &found);
  uint32_t attributes = foundOutput ? found.Attributes : 0;
  // The read-only bit is cleared while the stream is created. The saved attributes are put back
  // once the stream has been written.
  if (foundOutput && (attributes & kAttrReadOnly) != 0) {
    SetAttributesByName(name, wideName, attributes & ~kAttrReadOnly);
  }

  char narrowPath[kMaxPath];
  WideToAnsi(path, narrowPath, kMaxPath);
  {
    FileHandle stream;
    if (stream.CreateOrReport(narrowPath, path)) {
      // A stream whose data fails stays open and is deleted with its handle.
      if (ReadServiceData(archive, nullptr, &stream)) stream.Close();
    } else {
      ErrorReporter::SetCode(ExitCode::CreateError);
    }
  }
  // The times read before the stream was written are set back on the output, then its original
  // attributes, read-only bit included.
  if (foundOutput) {
    SetRawFileTimes(name, wideName, found.RawCreationTime, found.RawAccessTime,
                    found.RawModificationTime);
    SetAttributesByName(name, wideName, attributes);
  }
}

}  // namespace

void ApplyServiceBlock(const ExtractOptions& options, ArchiveReader& archive, const char* name,
                       const WideChar* wideName) {
  // Natively these sub-blocks are skipped: there is nothing to apply them to.
  if (!kHasSecurityAndStreams || !options.RestoreSecurity || NtMajorVersion() == 0) return;
  // Sub-blocks with any other name are left unapplied here.
  if (StringCompare(archive.Service.Name, kSecurityBlockName) == 0) {
    ApplySecurity(archive, name, wideName);
  } else if (StringCompare(archive.Service.Name, kStreamBlockName) == 0) {
    CreateStream(archive, name, wideName);
  }
}
