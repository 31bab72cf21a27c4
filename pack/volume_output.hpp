// VolumeArchiveOutput: lays the archive that the writer hands it out over a
// set of volumes as it comes. A volume is written as soon as it is full, so
// nothing but the volume being filled and a few bytes of the block being
// written are held.
//
// Every volume gets the signature and the main header with the volume flag.
// File and service blocks are cut at any byte of their data: the part that
// continues has flag 0x0002 and the CRC-32 of its own packed bytes in
// DataCrc, the part that carries on has flag 0x0001. Every volume but the
// last ends with an end header announcing the next one and has exactly the
// size asked for: where the next header does not fit, a padding block fills
// the rest (a block of a type that readers skip, flag 0x8000 and a data area
// of zeros). Headers are sealed (encrypted) per part when headers are
// encrypted, each continuing part under a salt of its own.
//
// The blocks come from the writer (StartBlock, data, EndBlock) or as bytes of
// complete blocks (the signature, the main header and blocks copied from
// another archive, whose headers must be plain). A part's header is written
// when the part starts and rewritten in place when it is cut and when its
// block ends; a header of a volume already full is rewritten only when the
// block's final header changed something the part carries.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pack/archive_output.hpp"

struct VolumeLayout {
  uint64_t VolumeSize = 0;     // the size of every volume but the last
  bool NumberedNames = false;  // main flag 0x0010: name.part1.zof, name.part2.zof ...
  // Bytes in front of the archive in the first volume (an SFX module, which
  // the store writes); they count towards its size.
  uint64_t FirstVolumePrefix = 0;
};

// Where the volumes go: one output per volume, made in order as the set grows.
class VolumeStore {
 public:
  virtual ~VolumeStore() = default;
  // The output of volume index, with the prefix already in the first one;
  // null with a reason in error when it cannot be made.
  virtual std::unique_ptr<ArchiveOutput> Make(size_t index, std::string& error) = 0;
  // The volume is complete but for header rewrites.
  virtual void Full(ArchiveOutput&) {}

  std::vector<std::unique_ptr<ArchiveOutput>> Volumes;
};

class MemoryVolumeStore : public VolumeStore {
 public:
  std::unique_ptr<ArchiveOutput> Make(size_t, std::string&) override {
    return std::unique_ptr<ArchiveOutput>(new MemoryArchiveOutput);
  }
  const std::vector<uint8_t>& Bytes(size_t index) const {
    return static_cast<const MemoryArchiveOutput&>(*Volumes[index]).Bytes;
  }
};

class VolumeArchiveOutput : public ArchiveOutput {
 public:
  VolumeArchiveOutput(const VolumeLayout& layout, VolumeStore& store);

  void Write(const void* data, size_t size) override;
  uint64_t Tell() override { return logical_; }
  // Only the current end is a valid position; blocks are dropped with DropBlock.
  void Seek(uint64_t position) override;
  void Truncate() override {}
  bool Ok() const override { return error_.empty(); }
  void StartBlock(const std::vector<uint8_t>& header, const uint8_t* salt) override;
  void EndBlock(const std::vector<uint8_t>& header) override;
  void DropBlock() override;

  // The end header has been written: the set is complete.
  bool Complete() const { return stage_ == Stage::Done; }
  // Why the set could not be made (empty while Ok), and whether that was a
  // volume the store could not make (the reason then names it).
  const std::string& Error() const { return error_; }
  bool CreateFailed() const { return createFailed_; }

  // The plain header of a padding block whose data area (zeros) has dataSize
  // bytes.
  static std::vector<uint8_t> PaddingHeader(uint32_t dataSize);

 private:
  enum class Stage { Signature, MainHeader, Blocks, Done };
  struct Part {
    size_t Volume = 0;
    uint64_t HeaderAt = 0;  // in the volume's output
    uint64_t Size = 0;
    uint32_t Crc = 0;              // of the part's packed bytes, once cut
    std::vector<uint8_t> Written;  // the plain header as it stands
    uint8_t Salt[kSaltSize] = {};
  };

  void Fail(const std::string& text);
  size_t RawWanted() const;
  void WriteRaw(const uint8_t* data, size_t size);
  void TakeMainHeader();
  void TakeRawHeader();
  void WriteData(const uint8_t* data, size_t size);

  uint64_t Room() const;
  void StartVolume();
  void FinishVolume(bool last);
  void Pad(uint64_t size);
  // Makes room for a header of sealed size bytes (plus one byte of data for
  // a block that is cut); false after Fail.
  bool Place(uint64_t sealed, bool cut);
  void StartPart(bool first, const uint8_t* salt);
  void CutPart();
  void CloseBlock();
  void MoveTailToNextVolume(uint64_t count);
  void RelocateBlock();
  std::vector<uint8_t> PartHeader(size_t index, bool last) const;
  void WriteHeaderAt(Part& part, const std::vector<uint8_t>& plain);
  void Put(const uint8_t* data, size_t size);
  void PutSealed(const std::vector<uint8_t>& plain, const uint8_t salt[kSaltSize]);
  void KeepTail(const uint8_t* data, size_t size);
  uint32_t PartCrc(size_t dropped) const;

  VolumeLayout layout_;
  VolumeStore& store_;
  std::string error_;
  bool createFailed_ = false;
  Stage stage_ = Stage::Signature;
  std::vector<uint8_t> pending_;  // raw bytes of a signature or header not yet whole
  uint64_t rawLeft_ = 0;          // data bytes of a copied block still to come
  std::vector<uint8_t> mainHeader_;
  uint64_t logical_ = 0;             // the bytes the archive would have as one file
  uint64_t fixed_ = 0;               // signature and main header
  uint64_t endSize_ = 0;             // the sealed end header
  uint64_t minPad_ = 0;              // the smallest padding block
  uint8_t setSalt_[kSaltSize] = {};  // end headers and padding: nothing secret

  ArchiveOutput* out_ = nullptr;  // the volume being filled
  uint64_t used_ = 0;             // its bytes, the prefix counted

  // The open block.
  bool open_ = false;
  bool cut_ = false;  // a file or service block: its data may be cut
  std::vector<uint8_t> header_;
  std::vector<Part> parts_;
  uint64_t blockLogical_ = 0;  // where the block starts in the single archive
  uint64_t blockUsed_ = 0;     // used_ before its first header
  // The current part's data: the CRC of all but its last bytes, and those.
  uint32_t lagCrc_ = 0xFFFFFFFFu;
  std::vector<uint8_t> tail_;
};

// Lays a finished single archive (plain headers) out over volumes in memory.
// False with a reason in error when the volume size cannot hold a volume's
// fixed headers plus a block header and its first data, or when the archive
// cannot be split (encrypted headers: the writer seals those itself).
bool SplitIntoVolumes(const std::vector<uint8_t>& archive, const VolumeLayout& layout,
                      std::vector<std::vector<uint8_t>>& volumes, std::string& error);
