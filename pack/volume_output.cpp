// The streaming volume output. Sizes: used_ counts the bytes of the volume
// being filled (with the prefix in the first one); Room() is what is left for
// blocks once its end header is set aside. Between blocks the room is kept at
// 0 or at least one padding block, so that a volume can always be filled up
// exactly: a block whose data ends a few bytes short of that hands its last
// bytes on to the next volume (they are kept in tail_ until the block ends).
#include "pack/volume_output.hpp"

#include <algorithm>
#include <cstring>

#include "crypt/crc32.hpp"
#include "pack/entry_cipher.hpp"
#include "pack/header_writer.hpp"
#include "platform/encoding.hpp"

namespace {

// Offsets inside a file or service sub-block header.
constexpr size_t kPackedSizeOffset = 7;
constexpr size_t kDataCrcOffset = 16;
constexpr size_t kPackedSizeHighOffset = 32;
// The bytes of a part's data kept back in memory; more than the largest
// padding block's header.
constexpr size_t kTailSize = 32;
constexpr size_t kZeroChunk = 1 << 16;

const char* const kTooSmall = "the volume size is too small for the archive's headers";

void SetHeaderCrc(std::vector<uint8_t>& header) {
  const uint32_t crc = ~Crc32Update(0xFFFFFFFFu, header.data() + 2, header.size() - 2);
  StoreLe16(header.data(), static_cast<uint16_t>(crc));
}

uint64_t PackedSizeOf(const std::vector<uint8_t>& header) {
  uint64_t size = LoadLe32(&header[kPackedSizeOffset]);
  const uint16_t flags = LoadLe16(&header[3]);
  if ((flags & FileLargeSizes) != 0 && header.size() >= kPackedSizeHighOffset + kLargeSizesSize) {
    size |= static_cast<uint64_t>(LoadLe32(&header[kPackedSizeHighOffset])) << 32;
  }
  return size;
}

bool IsCutType(const std::vector<uint8_t>& header) {
  const uint8_t type = header[2];
  if (type != kFileHeaderType && type != kServiceType) return false;
  if (header.size() < kFileHeaderFixedSize) return false;
  // A directory has no data.
  const uint16_t flags = LoadLe16(&header[3]);
  return !(type == kFileHeaderType && (flags & FileDirectoryMask) == FileDirectoryMask);
}

}  // namespace

std::vector<uint8_t> VolumeArchiveOutput::PaddingHeader(uint32_t dataSize) {
  HeaderWriter header(kPaddingType, kBlockHasDataSize);
  header.Put32(dataSize);
  return header.Finish();
}

VolumeArchiveOutput::VolumeArchiveOutput(const VolumeLayout& layout, VolumeStore& store)
    : layout_(layout), store_(store) {}

void VolumeArchiveOutput::Fail(const std::string& text) {
  if (error_.empty()) error_ = text;
}

void VolumeArchiveOutput::Seek(uint64_t position) {
  if (position != logical_) Fail("the volume output was asked to seek back");
}

// ---- Raw bytes: signature, main header, copied blocks ----

void VolumeArchiveOutput::Write(const void* data, size_t size) {
  if (!Ok()) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // The data of a block the writer started; anything else is raw bytes.
  if (open_ && rawLeft_ == 0) {
    if (!cut_) {
      Fail("data after a block that has none");
      return;
    }
    WriteData(bytes, size);
    return;
  }
  WriteRaw(bytes, size);
}

// How many raw bytes make the signature or the header being gathered, as far
// as the bytes so far tell.
size_t VolumeArchiveOutput::RawWanted() const {
  if (stage_ == Stage::Signature) return kSignatureSize;
  if (pending_.size() < kBlockHeaderSize) return kBlockHeaderSize;
  return std::max<size_t>(LoadLe16(&pending_[5]), kBlockHeaderSize);
}

void VolumeArchiveOutput::WriteRaw(const uint8_t* data, size_t size) {
  while (size > 0 && Ok()) {
    if (rawLeft_ > 0) {
      const size_t take = static_cast<size_t>(std::min<uint64_t>(rawLeft_, size));
      rawLeft_ -= take;
      WriteData(data, take);
      data += take;
      size -= take;
      if (rawLeft_ == 0) CloseBlock();
      continue;
    }
    if (stage_ == Stage::Done) {
      Fail("bytes after the end of the archive");
      return;
    }
    const size_t take = std::min(size, RawWanted() - pending_.size());
    pending_.insert(pending_.end(), data, data + take);
    data += take;
    size -= take;
    logical_ += take;
    if (pending_.size() < RawWanted()) continue;
    if (stage_ == Stage::Signature) {
      if (std::memcmp(pending_.data(), kSignature, kSignatureSize) != 0) Fail("not an archive");
      stage_ = Stage::MainHeader;
      pending_.clear();
    } else if (stage_ == Stage::MainHeader) {
      TakeMainHeader();
    } else {
      TakeRawHeader();
    }
  }
}

void VolumeArchiveOutput::TakeMainHeader() {
  if (pending_[2] != kMainHeaderType || pending_.size() < kMainHeaderSize) {
    Fail("damaged main header in the archive");
    return;
  }
  uint16_t flags = LoadLe16(&pending_[3]);
  pending_.clear();
  if ((flags & MainHeadersEncrypted) != 0 && !sealing_.Encrypts()) {
    Fail("archives with encrypted headers cannot be split into volumes");
    return;
  }
  flags = static_cast<uint16_t>(flags & ~MainOldComment);
  flags |= MainIsVolume;
  if (layout_.NumberedNames) flags |= MainNumberedVolumes;
  mainHeader_ = BuildMainHeader(flags);
  fixed_ = kSignatureSize + mainHeader_.size();
  endSize_ = sealing_.SealedSize(kBlockHeaderSize);
  minPad_ = sealing_.SealedSize(kBlockHeaderSize + kBlockDataSizeSize);
  RandomSalt(setSalt_);
  stage_ = Stage::Blocks;
  StartVolume();
}

void VolumeArchiveOutput::TakeRawHeader() {
  std::vector<uint8_t> header;
  header.swap(pending_);
  // The bytes were counted as they came; StartBlock counts the header again.
  logical_ -= header.size();
  if (sealing_.Encrypts()) {
    Fail("blocks with encrypted headers cannot be copied into volumes");
    return;
  }
  const uint16_t size = LoadLe16(&header[5]);
  if (size < kBlockHeaderSize || size != header.size()) {
    Fail("damaged block in the archive");
    return;
  }
  if (!IsCutType(header) && header[2] != kEndHeaderType &&
      (LoadLe16(&header[3]) & kBlockHasDataSize) != 0 &&
      size >= kBlockHeaderSize + kBlockDataSizeSize) {
    // A block of another type with a data area: placed whole, its data
    // following through WriteRaw.
    const uint64_t data = LoadLe32(&header[kBlockHeaderSize]);
    if (!Place(size + data, false)) return;
    Put(header.data(), header.size());
    logical_ += size;
    header_ = header;
    cut_ = false;
    parts_.clear();
    rawLeft_ = data;
    open_ = data > 0;
    return;
  }
  StartBlock(header, nullptr);
  rawLeft_ = IsCutType(header) ? PackedSizeOf(header) : 0;
  if (rawLeft_ == 0) CloseBlock();
}

// ---- Blocks from the writer ----

void VolumeArchiveOutput::StartBlock(const std::vector<uint8_t>& header, const uint8_t* salt) {
  if (!Ok()) return;
  if (stage_ != Stage::Blocks || !pending_.empty() || rawLeft_ > 0) {
    Fail("a block started inside another");
    return;
  }
  if (open_) CloseBlock();
  if (header.size() < kBlockHeaderSize) {
    Fail("damaged block header");
    return;
  }
  const uint64_t sealed = sealing_.SealedSize(header.size());
  if (header[2] == kEndHeaderType) {
    logical_ += sealed;
    // The last volume's end header: the room for it is always kept.
    const uint8_t* endSalt = salt != nullptr ? salt : setSalt_;
    PutSealed(header, endSalt);
    FinishVolume(true);
    stage_ = Stage::Done;
    return;
  }
  header_ = header;
  cut_ = IsCutType(header);
  blockLogical_ = logical_;
  logical_ += sealed;
  if (!Place(sealed, cut_)) return;
  open_ = true;
  parts_.clear();
  StartPart(true, salt);
}

void VolumeArchiveOutput::EndBlock(const std::vector<uint8_t>& header) {
  if (!Ok() || !open_) return;
  if (header.size() != header_.size()) {
    Fail("a block header changed its length");
    return;
  }
  header_ = header;
  CloseBlock();
}

void VolumeArchiveOutput::DropBlock() {
  if (!Ok() || parts_.empty()) return;
  const Part& first = parts_.front();
  // Volumes the block reached beyond its first are dropped whole.
  store_.Volumes.resize(first.Volume + 1);
  out_ = store_.Volumes.back().get();
  out_->Seek(first.HeaderAt);
  out_->Truncate();
  used_ = blockUsed_;
  logical_ = blockLogical_;
  open_ = false;
  parts_.clear();
  tail_.clear();
  lagCrc_ = 0xFFFFFFFFu;
}

// ---- Volumes ----

uint64_t VolumeArchiveOutput::Room() const {
  const uint64_t taken = used_ + endSize_;
  return layout_.VolumeSize > taken ? layout_.VolumeSize - taken : 0;
}

void VolumeArchiveOutput::StartVolume() {
  const size_t index = store_.Volumes.size();
  std::string why;
  std::unique_ptr<ArchiveOutput> volume = store_.Make(index, why);
  if (!volume) {
    Fail(why.empty() ? "cannot create a volume" : why);
    createFailed_ = true;
    return;
  }
  store_.Volumes.push_back(std::move(volume));
  out_ = store_.Volumes.back().get();
  used_ = index == 0 ? layout_.FirstVolumePrefix : 0;
  if (layout_.VolumeSize < used_ + fixed_ + endSize_) {
    Fail(kTooSmall);
    return;
  }
  Put(kSignature, kSignatureSize);
  Put(mainHeader_.data(), mainHeader_.size());
}

// Ends the volume being filled: padding up to the exact size (unless that
// cannot be done, see CloseBlock) and the end header.
void VolumeArchiveOutput::FinishVolume(bool last) {
  if (!last) {
    const uint64_t room = Room();
    if (room >= minPad_) Pad(room);
    PutSealed(BuildEndHeader(
                  static_cast<uint16_t>(EndNextVolume | (sealing_.Encrypts() ? EndZeroTail : 0))),
              setSalt_);
  }
  store_.Full(*out_);
}

void VolumeArchiveOutput::Pad(uint64_t size) {
  const uint64_t header = sealing_.SealedSize(kBlockHeaderSize + kBlockDataSizeSize);
  uint64_t data = size - header;
  PutSealed(PaddingHeader(static_cast<uint32_t>(data)), setSalt_);
  static const uint8_t zeros[kZeroChunk] = {};
  while (data > 0) {
    const size_t take = static_cast<size_t>(std::min<uint64_t>(data, kZeroChunk));
    Put(zeros, take);
    data -= take;
  }
}

bool VolumeArchiveOutput::Place(uint64_t sealed, bool cut) {
  for (int attempt = 0; attempt < 2 && Ok(); ++attempt) {
    const uint64_t room = Room();
    // A block that is cut needs a byte of its data beside the header (what
    // is left after its data is seen to when it ends); a whole one must
    // leave the room empty or large enough for padding.
    const bool fits = cut ? room >= sealed + 1 : (room == sealed || room >= sealed + minPad_);
    if (fits) return true;
    if (used_ == fixed_ + (store_.Volumes.size() == 1 ? layout_.FirstVolumePrefix : 0)) break;
    FinishVolume(false);
    StartVolume();
  }
  Fail(kTooSmall);
  return false;
}

// ---- Parts ----

void VolumeArchiveOutput::Put(const uint8_t* data, size_t size) {
  out_->Write(data, size);
  used_ += size;
}

void VolumeArchiveOutput::PutSealed(const std::vector<uint8_t>& plain,
                                    const uint8_t salt[kSaltSize]) {
  const std::vector<uint8_t> sealed = sealing_.Seal(plain, salt);
  Put(sealed.data(), sealed.size());
}

void VolumeArchiveOutput::StartPart(bool first, const uint8_t* salt) {
  Part part;
  part.Volume = store_.Volumes.size() - 1;
  part.HeaderAt = out_->Tell();
  if (first) blockUsed_ = used_;
  if (salt != nullptr) {
    std::memcpy(part.Salt, salt, kSaltSize);
  } else if (sealing_.Encrypts()) {
    RandomSalt(part.Salt);
  }
  parts_.push_back(part);
  Part& added = parts_.back();
  added.Written = PartHeader(parts_.size() - 1, true);
  PutSealed(added.Written, added.Salt);
  lagCrc_ = 0xFFFFFFFFu;
  tail_.clear();
}

// The header of part index: the block's header with the part's flags and
// size; a part that continues carries the CRC of its own packed bytes.
std::vector<uint8_t> VolumeArchiveOutput::PartHeader(size_t index, bool last) const {
  std::vector<uint8_t> bytes = header_;
  if (!cut_) return bytes;
  const Part& part = parts_[index];
  uint16_t flags = LoadLe16(&bytes[3]);
  flags = static_cast<uint16_t>(flags & ~(FileContinuedFromPrev | FileContinuesInNext));
  if (index > 0) flags |= FileContinuedFromPrev;
  if (!last) flags |= FileContinuesInNext;
  StoreLe16(&bytes[3], flags);
  StoreLe32(&bytes[kPackedSizeOffset], static_cast<uint32_t>(part.Size));
  if ((flags & FileLargeSizes) != 0 && bytes.size() >= kPackedSizeHighOffset + kLargeSizesSize) {
    StoreLe32(&bytes[kPackedSizeHighOffset], static_cast<uint32_t>(part.Size >> 32));
  }
  if (!last) StoreLe32(&bytes[kDataCrcOffset], part.Crc);
  SetHeaderCrc(bytes);
  return bytes;
}

void VolumeArchiveOutput::WriteHeaderAt(Part& part, const std::vector<uint8_t>& plain) {
  if (plain == part.Written) return;
  part.Written = plain;
  ArchiveOutput& volume = *store_.Volumes[part.Volume];
  const uint64_t end = volume.Tell();
  volume.Seek(part.HeaderAt);
  const std::vector<uint8_t> sealed = sealing_.Seal(plain, part.Salt);
  volume.Write(sealed.data(), sealed.size());
  volume.Seek(end);
}

void VolumeArchiveOutput::KeepTail(const uint8_t* data, size_t size) {
  if (size >= kTailSize) {
    lagCrc_ = Crc32Update(lagCrc_, tail_.data(), tail_.size());
    lagCrc_ = Crc32Update(lagCrc_, data, size - kTailSize);
    tail_.assign(data + size - kTailSize, data + size);
    return;
  }
  tail_.insert(tail_.end(), data, data + size);
  if (tail_.size() > kTailSize) {
    const size_t drop = tail_.size() - kTailSize;
    lagCrc_ = Crc32Update(lagCrc_, tail_.data(), drop);
    tail_.erase(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(drop));
  }
}

// The CRC of the current part without its last dropped bytes.
uint32_t VolumeArchiveOutput::PartCrc(size_t dropped) const {
  return ~Crc32Update(lagCrc_, tail_.data(), tail_.size() - dropped);
}

void VolumeArchiveOutput::WriteData(const uint8_t* data, size_t size) {
  if (!cut_) {
    // The data area of a block that is placed whole.
    Put(data, size);
    logical_ += size;
    return;
  }
  while (size > 0 && Ok()) {
    uint64_t room = Room();
    if (room == 0) {
      CutPart();
      continue;
    }
    const size_t take = static_cast<size_t>(std::min<uint64_t>(room, size));
    Put(data, take);
    KeepTail(data, take);
    parts_.back().Size += take;
    logical_ += take;
    data += take;
    size -= take;
  }
}

// The volume is full in the middle of a block's data: the part ends here and
// the next one starts in a new volume.
void VolumeArchiveOutput::CutPart() {
  Part& part = parts_.back();
  part.Crc = PartCrc(0);
  WriteHeaderAt(part, PartHeader(parts_.size() - 1, false));
  FinishVolume(false);
  StartVolume();
  if (!Ok()) return;
  if (Room() < sealing_.SealedSize(header_.size()) + 1) {
    Fail(kTooSmall);
    return;
  }
  StartPart(false, nullptr);
}

void VolumeArchiveOutput::CloseBlock() {
  if (!open_) return;
  open_ = false;
  if (!cut_ || !Ok()) return;
  const uint64_t room = Room();
  if (room > 0 && room < minPad_) {
    // Too little is left for a padding block should the next header not
    // fit: the block gives up bytes to the next volume.
    const uint64_t missing = minPad_ - room;
    if (parts_.back().Size > missing) {
      MoveTailToNextVolume(missing);
    } else if (parts_.size() == 1) {
      RelocateBlock();
    }
    // Else the volume is too small to arrange (a short continuation that is
    // all but alone in it): it stays a little short of the size.
  }
  for (size_t i = 0; i < parts_.size() && Ok(); ++i) {
    WriteHeaderAt(parts_[i], PartHeader(i, i + 1 == parts_.size()));
  }
}

// Ends the current part count bytes early and starts the next one, in a new
// volume, with those bytes.
void VolumeArchiveOutput::MoveTailToNextVolume(uint64_t count) {
  Part& part = parts_.back();
  const size_t moved = static_cast<size_t>(count);
  const std::vector<uint8_t> bytes(tail_.end() - static_cast<std::ptrdiff_t>(moved), tail_.end());
  part.Size -= moved;
  part.Crc = PartCrc(moved);
  const uint64_t end = out_->Tell() - moved;
  out_->Seek(end);
  out_->Truncate();
  used_ -= moved;
  WriteHeaderAt(part, PartHeader(parts_.size() - 1, false));
  FinishVolume(false);
  StartVolume();
  if (!Ok()) return;
  if (Room() < sealing_.SealedSize(header_.size()) + moved) {
    Fail(kTooSmall);
    return;
  }
  StartPart(false, nullptr);
  Put(bytes.data(), bytes.size());
  KeepTail(bytes.data(), bytes.size());
  parts_.back().Size = moved;
}

// Moves a block that began in this volume, with its few bytes of data, to
// the next volume.
void VolumeArchiveOutput::RelocateBlock() {
  Part part = parts_.front();
  const std::vector<uint8_t> bytes = tail_;
  out_->Seek(part.HeaderAt);
  out_->Truncate();
  used_ = blockUsed_;
  FinishVolume(false);
  StartVolume();
  if (!Ok()) return;
  parts_.clear();
  if (Room() < sealing_.SealedSize(header_.size()) + bytes.size() + 1) {
    Fail(kTooSmall);
    return;
  }
  StartPart(true, part.Salt);
  Put(bytes.data(), bytes.size());
  KeepTail(bytes.data(), bytes.size());
  parts_.back().Size = bytes.size();
}

bool SplitIntoVolumes(const std::vector<uint8_t>& archive, const VolumeLayout& layout,
                      std::vector<std::vector<uint8_t>>& volumes, std::string& error) {
  volumes.clear();
  MemoryVolumeStore store;
  VolumeArchiveOutput output(layout, store);
  output.Write(archive.data(), archive.size());
  if (output.Ok() && !output.Complete()) error = "the archive has no end";
  if (!output.Ok()) error = output.Error();
  if (!error.empty()) return false;
  for (size_t i = 0; i < store.Volumes.size(); ++i) volumes.push_back(store.Bytes(i));
  return true;
}
