// ReadServiceData: a sub-block's data through the reader's own pipe.
#include "archive/service_data.hpp"

#include "archive/archive_messages.hpp"
#include "archive/archive_reader.hpp"
#include "platform/error_reporter.hpp"

bool ReadServiceData(ArchiveReader& archive, ByteArray* buffer, FileHandle* outputFile) {
  FileHeader& header = archive.Service;
  if (archive.LastHeaderCrc != header.HeaderCrc) {
    LogError(LoadMessage(kMsgServiceHeaderCrc));
    ErrorReporter::SetCode(ExitCode::CrcError);
    return false;
  }
  if (header.Method < kMethodStored || header.Method > kMethodBest ||
      header.NeededVersion > kVersion36) {
    LogError(LoadMessage(kMsgServiceMethod));
    return false;
  }
  if (header.PackedSize == 0 && !header.HasFlag(FileContinuesInNext)) return true;
  // Packed sub-blocks need the LZ decoder, which this build does not have yet.
  if (header.Method != kMethodStored) {
    LogError(LoadMessage(kMsgServiceMethod));
    return false;
  }

  DataPipe& pipe = archive.Pipe;
  pipe.Reset();
  if (buffer != nullptr) {
    // Stored data cannot unpack to more than its packed size: a header that
    // claims more does not make us allocate it.
    size_t size = header.UnpackedSize;
    if (header.Method == kMethodStored && size > header.PackedSize) size = header.PackedSize;
    buffer->Resize(size);
    pipe.SetMemoryOutput(buffer->Data(), size);
  }
  if (header.HasFlag(FileEncrypted)) {
    if (archive.Password[0] == 0) return false;
    if (!pipe.SetDecryption(header.NeededVersion, archive.Password,
                            header.HasFlag(FileHasSalt) ? header.Salt : nullptr,
                            header.NeededVersion >= kVersion36)) {
      return false;
    }
  }
  pipe.PackedLeft = header.PackedSize;
  pipe.ShowProgress = false;
  pipe.AttachFiles(&archive, outputFile);
  pipe.ContinuesInNextVolume = header.HasFlag(FileContinuesInNext);
  pipe.CrcHeader = &header;
  pipe.CopyStored(header.UnpackedSize);

  if (~pipe.UnpackedCrc != header.DataCrc) {
    LogError(LoadMessage(kMsgServiceDataCrc), header.Name);
    ErrorReporter::SetCode(ExitCode::CrcError);
    if (buffer != nullptr) buffer->Clear();
    return false;
  }
  return true;
}
