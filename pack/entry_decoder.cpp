// Decoding archive entries for an update: the pipe and the decoder set up per
// entry as the extraction sets them up.
#include "pack/entry_decoder.hpp"

#include "archive/archive_reader.hpp"
#include "archive/format.hpp"
#include "unpack/lz_decoder.hpp"

// The password pointer is kept, not copied, so the caller's string must outlive every Decode call.
EntryDecoder::EntryDecoder(const char* password) : password_(password) {}

EntryDecoder::~EntryDecoder() = default;

bool EntryDecoder::Decode(ArchiveReader& reader, FileHandle* output) {
  const FileHeader& header = reader.File;
  const bool stored = header.Method == kMethodStored;
  // Only stored entries and packed entries needing version 29 or 36 are decoded; any other entry
  // returns false before the reader or pipe is touched.
  if (!stored && header.NeededVersion != kVersion29 && header.NeededVersion != kVersion36) {
    return false;
  }
  const bool encrypted = header.HasFlag(FileEncrypted);
  if (encrypted && (password_ == nullptr || password_[0] == 0)) return false;
  // The packed data ends where the next block starts, so its first byte lies FullPackedSize bytes
  // before NextBlockStart.
  reader.Seek(reader.NextBlockStart - static_cast<int64_t>(header.FullPackedSize),
              SeekOrigin::Begin);
  pipe_.Reset();
  pipe_.ShowProgress = false;
  pipe_.AttachFiles(&reader, output);
  pipe_.TestMode = output == nullptr;
  pipe_.PackedLeft = static_cast<int64_t>(header.FullPackedSize);
  // A version of 0 turns decryption off; the salt is passed only when the header carries one.
  pipe_.SetDecryption(encrypted ? header.NeededVersion : 0, password_,
                      header.HasFlag(FileHasSalt) ? header.Salt : nullptr,
                      header.NeededVersion >= kVersion36, &reader);
  const int64_t size = static_cast<int64_t>(header.FullUnpackedSize);
  if (stored) {
    pipe_.CopyStored(header.SizeUnknown() ? -1 : size);
  } else {
    // The decoder and its window are made once and kept, so a solid entry continues from the state
    // the previous entry left.
    if (!decoder_) {
      decoder_.reset(new LzDecoder(pipe_));
      decoder_->AllocateWindow();
    }
    decoder_->SetUnpackedSize(size);
    decoder_->Decode(header.NeededVersion, header.HasFlag(FileSolid));
  }
  pipe_.Output = nullptr;
  // The header's CRC is compared bit-inverted against the pipe's running value; the size check is
  // skipped when the header leaves the size unknown.
  return ~header.DataCrc == pipe_.UnpackedCrc &&
         (header.SizeUnknown() || pipe_.UnpackedWritten == size);
}
