// EntryDecoder: decodes the data of an archive's entries in archive order, as
// the extraction does, for an update that packs them again or checks a
// password. An entry with the solid flag continues the decoder's state of the
// entry decoded before it.
#pragma once
#include <cstdint>
#include <memory>

#include "archive/data_pipe.hpp"

class ArchiveReader;
class FileHandle;
class LzDecoder;

class EntryDecoder {
 public:
  // password: for entries whose data is encrypted (may be empty).
  explicit EntryDecoder(const char* password);
  ~EntryDecoder();
  EntryDecoder(const EntryDecoder&) = delete;
  EntryDecoder& operator=(const EntryDecoder&) = delete;

  // Decodes the data of the file header that reader read last, writing it to
  // output (null: checked only). True when its checksum and size match.
  bool Decode(ArchiveReader& reader, FileHandle* output);
  // The bytes the last Decode produced.
  int64_t Produced() const { return pipe_.UnpackedWritten; }

 private:
  const char* password_;
  DataPipe pipe_;
  std::unique_ptr<LzDecoder> decoder_;  // with its window once a packed entry came
};
