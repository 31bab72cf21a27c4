// ReadServiceData: a sub-block's data through the reader's own pipe.
#include "archive/service_data.hpp"

#include <new>

#include "archive/archive_reader.hpp"
#include "generated/message_ids.hpp"
#include "platform/error_reporter.hpp"
#include "platform/heap.hpp"
#include "unpack/lz_decoder.hpp"

bool ReadServiceData(ArchiveReader& archive, ByteArray* buffer, FileHandle* outputFile) {
  FileHeader& header = archive.Service;
  // The CRC computed while reading the header must match the one it stores; a mismatch also sets
  // the CRC exit code.
  if (archive.LastHeaderCrc != header.HeaderCrc) {
    LogError(LoadMessage(MsgServiceHeaderCrc));
    ErrorReporter::SetCode(ExitCode::CrcError);
    return false;
  }
  // Only methods "0" to level 5 and versions up to 36 can be unpacked.
  if (header.Method < kMethodStored || header.Method > kMethodBest ||
      header.NeededVersion > kVersion36) {
    LogError(LoadMessage(MsgServiceMethod));
    return false;
  }
  // An empty data area that does not continue in the next volume succeeds with nothing read and
  // the buffer left as it was.
  if (header.PackedSize == 0 && !header.HasFlag(FileContinuesInNext)) return true;

  DataPipe& pipe = archive.Pipe;
  pipe.Reset();
  // A decoder with its window lives for this call only; stored data needs none.
  const bool stored = header.Method == kMethodStored;
  LzDecoder* decoder = nullptr;
  if (!stored) {
    // Placement new on raw memory, so the decoder needs the explicit destructor and FreeMemory in
    // destroyDecoder; every return after this point calls it.
    decoder = new (AllocateOrStop(sizeof(LzDecoder))) LzDecoder(pipe);
    decoder->AllocateWindow();
  }
  auto destroyDecoder = [&decoder]() {
    if (decoder == nullptr) return;
    decoder->~LzDecoder();
    FreeMemory(decoder);
    decoder = nullptr;
  };
  if (buffer != nullptr) {
    // Stored data cannot unpack to more than its packed size: a header that
    // claims more does not make us allocate it.
    size_t size = header.UnpackedSize;
    // Example: a stored block claiming 1,000,000 unpacked bytes but packed in 100 gets a 100-byte
    // buffer.
    if (stored && size > header.PackedSize) size = header.PackedSize;
    buffer->Resize(size);
    pipe.SetMemoryOutput(buffer->Data(), size);
  }
  if (header.HasFlag(FileEncrypted)) {
    // An empty password, or a decryption setup that fails, ends the call with false after the
    // decoder is freed.
    if (archive.Password[0] == 0 ||
        !pipe.SetDecryption(header.NeededVersion, archive.Password,
                            header.HasFlag(FileHasSalt) ? header.Salt : nullptr,
                            header.NeededVersion >= kVersion36, nullptr)) {
      destroyDecoder();
      return false;
    }
  }
  pipe.PackedLeft = header.PackedSize;
  // Sub-block data is read without progress updates.
  pipe.ShowProgress = false;
  pipe.AttachFiles(&archive, outputFile);
  pipe.ContinuesInNextVolume = header.HasFlag(FileContinuesInNext);
  pipe.CrcHeader = &header;
  if (stored) {
    pipe.CopyStored(header.UnpackedSize);
  } else {
    decoder->SetUnpackedSize(header.UnpackedSize);
    decoder->Decode(header.NeededVersion, false);
  }
  destroyDecoder();

  // The pipe keeps its running CRC inverted, so the complement is compared; on mismatch the buffer
  // is emptied so no partial bytes remain.
  if (~pipe.UnpackedCrc != header.DataCrc) {
    LogError(LoadMessage(MsgServiceDataCrc), header.Name);
    ErrorReporter::SetCode(ExitCode::CrcError);
    if (buffer != nullptr) buffer->Clear();
    return false;
  }
  return true;
}
