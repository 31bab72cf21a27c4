// The archive writer. A file header is written first with the sizes it will
// have, the data follows, and the header is rewritten with the final packed
// size and CRC (its length does not change).
#include "pack/archive_writer.hpp"

#include <algorithm>

#include "crypt/crc32.hpp"
#include "pack/entry_cipher.hpp"
#include "pack/entry_pack_pool.hpp"
#include "pack/lz_entry_encoder.hpp"

namespace {

// Size of one read, 64 KiB: StoredEncoder, PrepackedEncoder and the whole-entry read in AddFile
// each take at most this much per call.
constexpr size_t kCopyChunk = 1 << 16;
// Pack-ahead bounds in WritePacked scale with the thread count: with 4 threads, up to 256 entries
// or 128 MiB may wait packed or packing before the oldest is written.
constexpr size_t kPackAheadEntriesPerThread = 64;
constexpr uint64_t kPackAheadBytesPerThread = uint64_t(32) << 20;

}  // namespace

// Passes the entry through unchanged in chunks. A negative read fails the entry and a zero read
// ends it. Progress is reported per chunk only when a progress function is set and non-empty.
bool StoredEncoder::Encode(const EntryReader& read, const PackedSink& sink) {
  buffer_.resize(kCopyChunk);
  for (;;) {
    int64_t got = read(buffer_.data(), buffer_.size());
    if (got < 0) return false;
    if (got == 0) return true;
    sink(buffer_.data(), static_cast<size_t>(got));
    if (progress_ != nullptr && *progress_) (*progress_)(static_cast<uint64_t>(got));
  }
}

ArchiveWriter::ArchiveWriter(ArchiveOutput& output, ArchiveOptions options)
    : output_(output), options_(options) {
  // Headers are sealed only when both header encryption is asked for and a password is in use;
  // otherwise the null password keeps them plain. This is set before Begin so every later block
  // goes through it.
  HeaderSealing sealing;
  if (options_.EncryptHeaders && Encrypting()) sealing.Password = options_.Password;
  output_.SetHeaderSealing(sealing);
}

ArchiveWriter::~ArchiveWriter() = default;

void ArchiveWriter::Begin() {
  // The signature and main header go through Write directly, not as a block, so they are never
  // sealed.
  output_.Write(kSignature, kSignatureSize);
  uint16_t flags = 0;
  if (options_.Volume) flags |= MainIsVolume;
  if (options_.Solid) flags |= MainSolid;
  if (options_.NumberedVolumes) flags |= MainNumberedVolumes;
  if (options_.EncryptHeaders && Encrypting()) flags |= MainHeadersEncrypted | MainHasCipherVersion;
  WriteBytes(BuildMainHeader(flags));
}

void ArchiveWriter::WriteHeader(const std::vector<uint8_t>& header) {
  // A null salt lets the output pick a fresh salt for this header's sealing.
  output_.StartBlock(header, nullptr);
}

void ArchiveWriter::AddComment(const std::string& text, bool utf16) {
  ServiceBlock block;
  block.Name = kCommentBlockName;
  if (utf16) {
    block.Attributes = kCommentIsUtf16;
    // UTF-16 text is stored low byte first: the unit 0x00E9 becomes the bytes E9 00.
    for (char16_t unit : Utf8ToUtf16(text)) {
      block.Data.push_back(static_cast<uint8_t>(unit));
      block.Data.push_back(static_cast<uint8_t>(unit >> 8));
    }
  } else {
    block.Data.assign(text.begin(), text.end());
  }
  AddServiceBlock(block);
}

void ArchiveWriter::AddServiceBlock(const ServiceBlock& block) {
  // Entries still waiting in the pack pool are written first, so the sub-block lands after them in
  // archive order.
  WritePacked(true);
  FileHeaderFields fields;
  fields.Type = kServiceType;
  fields.PackedSize = block.Data.size();
  fields.UnpackedSize = block.Data.size();
  std::vector<uint8_t> packed;
  if (options_.ServiceLevel > 0 && !block.Data.empty()) {
    packed = LzPackBuffer(block.Data, options_.ServiceLevel);
    // Packing is kept only when it is strictly smaller. The method follows the level: level 1
    // gives kMethodFastest, level 3 gives kMethodFastest + 2. The CRC is always over the unpacked
    // data.
    if (packed.size() < block.Data.size()) {
      fields.Method = static_cast<uint8_t>(kMethodFastest + options_.ServiceLevel - 1);
      fields.PackedSize = packed.size();
    } else {
      packed.clear();
    }
  }
  fields.HostSystem = block.HostSystem;
  fields.DataCrc = Crc32(block.Data.data(), block.Data.size());
  fields.Attributes = block.Attributes;
  fields.Name.assign(block.Name.begin(), block.Name.end());
  fields.ServiceData = block.ServiceData;
  fields.Times = block.Times;
  const std::vector<uint8_t>& data = fields.Method == kMethodStored ? block.Data : packed;
  // Without header encryption, the sizes are already final, so the same header serves as both
  // first and final form.
  if (!options_.EncryptHeaders || !Encrypting()) {
    const std::vector<uint8_t> header = BuildFileHeader(fields);
    WriteHeader(header);
    WriteBytes(data);
    output_.EndBlock(header);
    return;
  }
  // With encrypted headers the password is known before any sub-block is
  // read, so their data is encrypted as well.
  fields.Flags |= FileEncrypted;
  fields.HasSalt = true;
  // Each encrypted sub-block gets its own random salt. The needed version is raised to at least
  // the key version.
  RandomSalt(fields.Salt);
  fields.NeededVersion = std::max(fields.NeededVersion, options_.KeyVersion);
  std::vector<uint8_t> encrypted;
  // The whole data is encrypted into memory first, so PackedSize can hold the encrypted length
  // before the header is built.
  EncryptingStream stream(options_.Password, fields.Salt, fields.NeededVersion >= kVersion36,
                          [&](const uint8_t* bytes, size_t count) {
                            encrypted.insert(encrypted.end(), bytes, bytes + count);
                          });
  stream.Write(data.data(), data.size());
  stream.Finish();
  fields.PackedSize = encrypted.size();
  const std::vector<uint8_t> header = BuildFileHeader(fields);
  WriteHeader(header);
  WriteBytes(encrypted);
  output_.EndBlock(header);
}

namespace {

FileHeaderFields FieldsFor(const EntryInfo& info) {
  // Fills only what files and directories share. Method, sizes, CRC and encryption are left for
  // the caller.
  FileHeaderFields fields;
  EncodedName name = EncodeEntryName(info.Name, info.Form);
  fields.Name = name.Field;
  fields.Flags = info.ExtraFlags;
  if (name.Unicode) fields.Flags |= FileUnicodeName;
  fields.HostSystem = info.HostSystem;
  fields.Attributes = info.Attributes;
  fields.Times = info.Times;
  fields.LargeSizes = info.LargeSizes;
  fields.UnknownSize = info.UnknownSize;
  return fields;
}

}  // namespace

void ArchiveWriter::AddDirectory(const EntryInfo& info) {
  // While entries wait in the pool, a directory is queued behind them to keep archive order.
  // WritePacked(false) then writes only what exceeds the pack-ahead bounds.
  if (!poolEntries_.empty()) {
    // Written in its turn behind the files packed ahead, which go on packing
    // meanwhile (a tree of many folders would otherwise pack one folder at a
    // time).
    poolEntries_.push_back({info, true});
    WritePacked(false);
    return;
  }
  WriteDirectory(info);
}

void ArchiveWriter::WriteDirectory(const EntryInfo& info) {
  // A directory has no data, so its header goes to EndBlock unchanged right after StartBlock.
  FileHeaderFields fields = FieldsFor(info);
  fields.Flags |= FileDirectoryMask;
  // DOS attributes mark a directory with 0x10; a Unix mode has its own type bits.
  if (info.HostSystem < kHostFirstOther) fields.Attributes |= kAttrDirectory;
  fields.Method = kMethodStored;
  fields.NeededVersion = stored_.Version();
  const std::vector<uint8_t> header = BuildFileHeader(fields);
  WriteHeader(header);
  output_.EndBlock(header);
}

namespace {

// Hands on bytes packed beforehand under the method and version of the
// encoder that packed them; the entry's data is still read through, so that
// the writer counts and checksums it.
class PrepackedEncoder : public EntryEncoder {
 public:
  PrepackedEncoder(const EntryEncoder& packer, const std::vector<uint8_t>& packed,
                   std::vector<uint8_t>& buffer)
      : method_(packer.Method()), version_(packer.Version()), packed_(packed), buffer_(buffer) {}
  uint8_t Method() const override { return method_; }
  uint8_t Version() const override { return version_; }
  // Drains the reader so that WriteEntry's counting reader sees every byte for the CRC and
  // unpacked size, then emits the prepacked bytes in one piece. It succeeds only if reading ended
  // with 0 rather than an error.
  bool Encode(const EntryReader& read, const PackedSink& sink) override {
    buffer_.resize(kCopyChunk);
    int64_t got;
    while ((got = read(buffer_.data(), buffer_.size())) > 0) {
    }
    sink(packed_.data(), packed_.size());
    return got == 0;
  }

 private:
  uint8_t method_;
  uint8_t version_;
  const std::vector<uint8_t>& packed_;
  std::vector<uint8_t>& buffer_;
};

}  // namespace

bool ArchiveWriter::AddFile(const EntryInfo& info, int64_t size, const EntryReader& read,
                            EntryEncoder* encoder, const EntryRewind& rewind) {
  // No encoder, the stored encoder or an unknown size (negative) is streamed straight through,
  // after pending pool entries.
  if (encoder == nullptr || encoder == &stored_ || size < 0) {
    WritePacked(true);
    return WriteEntry(info, size, read, encoder);
  }
  // Solid archives and entries over kStoreFallbackLimit are packed while streaming, since the data
  // is not held in memory.
  if (options_.Solid || size > kStoreFallbackLimit) {
    WritePacked(true);
    // Packed as it streams; stored afresh when that did not pay.
    uint64_t packed = 0;
    const bool ok = WriteEntry(info, size, read, encoder, &packed);
    // Redone as stored only when the write succeeded, a rewind exists, packing did not shrink the
    // entry and the rewind works. In a solid archive, entries under kSolidStoreMinimum are also
    // kept packed. For example, size 1000 packed to 1040 or to exactly 1000 is redone. rewind() is
    // called last, so only when everything else allows the redo.
    if (!ok || !rewind || packed < static_cast<uint64_t>(size) ||
        (options_.Solid && size < kSolidStoreMinimum) || !rewind()) {
      return ok;
    }
    // Removes the packed block's header and data before writing it again stored.
    output_.DropBlock();
    const bool stored = WriteEntry(info, size, read, &stored_, nullptr, false);
    // The dropped data had advanced the solid stream and set solidStarted_. Restarting both makes
    // the next compressed file begin a new stream without FileSolid.
    if (options_.Solid) {
      encoder->RestartStream();
      solidStarted_ = false;
    }
    return stored;
  }
  // Read the whole entry (one byte more tells a file that grew), pack it and
  // keep whichever form is smaller.
  std::vector<uint8_t> data;
  bool readOk = true;
  for (;;) {
    const size_t old = data.size();
    // Reads at most size + 1 bytes: for size 100, a 101st byte shows the file grew. want reaches 0
    // once size + 1 bytes are held.
    const size_t want = std::min(kCopyChunk, static_cast<size_t>(size) + 1 - old);
    if (want == 0) break;
    data.resize(old + want);
    const int64_t got = read(data.data() + old, want);
    // A failed read (negative) adds no bytes.
    data.resize(old + static_cast<size_t>(got > 0 ? got : 0));
    if (got <= 0) {
      readOk = got == 0;
      break;
    }
  }
  // A short, grown or failed read is still written, stored with what was read; the final header
  // records the actual count. The result is false either way.
  if (!readOk || data.size() != static_cast<size_t>(size)) {
    WritePacked(true);
    size_t offset = 0;
    WriteEntry(info, size, VectorReader(data, offset), &stored_);
    return false;
  }
  if (options_.Threads > 1 && EntryPackPool::Available()) {
    // The pool packs with one encoder. A different encoder first writes out everything pending
    // under the old one and rebuilds the pool.
    if (pool_ && poolEncoder_ != encoder) {
      WritePacked(true);
      pool_.reset();
    }
    if (!pool_ && encoder->Clone()) {
      pool_.reset(new EntryPackPool(options_.Threads, *encoder));
      poolEncoder_ = encoder;
    }
    if (pool_) {
      // The data moves into the pool and the entry is queued. True here means accepted; the entry
      // is written later by WritePacked.
      pool_->Submit(std::move(data));
      poolEntries_.push_back({info, false});
      WritePacked(false);
      return true;
    }
  }
  WritePacked(true);
  // One thread, or no pool available: packed and written here at once.
  return WriteWholeEntry(info, data, encoder, nullptr);
}

bool ArchiveWriter::WriteWholeEntry(const EntryInfo& info, const std::vector<uint8_t>& data,
                                    EntryEncoder* encoder, const std::vector<uint8_t>* prepacked) {
  std::vector<uint8_t> packed;
  size_t offset = 0;
  // Packs in memory when no worker did. Progress is reported here, and the final WriteEntry passes
  // report = false so bytes are not counted twice.
  if (prepacked == nullptr) {
    // The packing here is the progress; writing the chosen form is not.
    encoder->SetProgress(&options_.Progress);
    encoder->Encode(VectorReader(data, offset), [&](const uint8_t* bytes, size_t count) {
      packed.insert(packed.end(), bytes, bytes + count);
    });
    encoder->SetProgress(nullptr);
    prepacked = &packed;
    // Encoding advanced the shared offset; resetting it lets the final write read the data again
    // from the start.
    offset = 0;
  } else if (options_.Progress) {
    options_.Progress(data.size());  // packed on a worker thread
  }
  const int64_t size = static_cast<int64_t>(data.size());
  // Stored unless packing is strictly smaller: 500 bytes packed to 500 are stored.
  if (prepacked->size() >= data.size())
    return WriteEntry(info, size, VectorReader(data, offset), &stored_, nullptr, false);
  PrepackedEncoder encoded(*encoder, *prepacked, readBuffer_);
  return WriteEntry(info, size, VectorReader(data, offset), &encoded, nullptr, false);
}

void ArchiveWriter::WritePacked(bool all) {
  // With all, the queue is drained. Otherwise the oldest entries are written only while the count
  // or the pool's pending bytes exceed the bounds. TakeOldest must return the jobs in the same
  // order their file entries were queued.
  if (!pool_ || poolEntries_.empty()) return;
  // Bounds of what is packed ahead: enough entries to keep every worker busy
  // between two entries that are written, and bytes in proportion.
  const size_t threads = static_cast<size_t>(options_.Threads);
  const size_t maxEntries = kPackAheadEntriesPerThread * threads;
  const uint64_t maxBytes = kPackAheadBytesPerThread * threads;
  while (!poolEntries_.empty() &&
         (all || poolEntries_.size() > maxEntries || pool_->PendingBytes() > maxBytes)) {
    const PendingEntry entry = std::move(poolEntries_.front());
    poolEntries_.pop_front();
    if (entry.Directory) {
      WriteDirectory(entry.Info);
      continue;
    }
    std::unique_ptr<EntryPackPool::Job> job = pool_->TakeOldest();
    WriteWholeEntry(entry.Info, job->Data, poolEncoder_, &job->Packed);
  }
}

bool ArchiveWriter::WriteEntry(const EntryInfo& info, int64_t size, const EntryReader& read,
                               EntryEncoder* encoder, uint64_t* packedBefore, bool report) {
  // The header is written first with the expected size. Data then flows through a reader that
  // counts and checksums and a sink that writes and counts. EndBlock gets the rebuilt header with
  // the real sizes and CRC.
  if (encoder == nullptr) encoder = &stored_;
  FileHeaderFields fields = FieldsFor(info);
  fields.Method = encoder->Method();
  fields.NeededVersion = encoder->Version();
  fields.UnpackedSize = static_cast<uint64_t>(size);
  // In a solid archive every compressed file after the first continues the
  // stream of the one before.
  if (options_.Solid && encoder != &stored_) {
    if (solidStarted_) fields.Flags |= FileSolid;
    solidStarted_ = true;
  }
  // Large sizes are decided before the data is known, so the header keeps its
  // length when it is rewritten.
  if (static_cast<uint64_t>(size) > 0xFFFFFFFFu - 0xFFFFu) fields.LargeSizes = true;
  const bool encrypt = Encrypting();
  if (encrypt) {
    fields.Flags |= FileEncrypted;
    fields.HasSalt = true;
    RandomSalt(fields.Salt);
    fields.NeededVersion = std::max(fields.NeededVersion, options_.KeyVersion);
  }
  WriteHeader(BuildFileHeader(fields));

  uint32_t crc = 0xFFFFFFFFu;
  uint64_t unpacked = 0;
  uint64_t packed = 0;
  // packed counts bytes written after encryption; plainPacked counts encoder output before it.
  // AddFile compares plainPacked with the size, so encryption does not affect the store-afresh
  // choice.
  uint64_t plainPacked = 0;
  EntryReader counted = [&](uint8_t* buffer, size_t capacity) -> int64_t {
    int64_t got = read(buffer, capacity);
    if (got > 0) {
      crc = Crc32Update(crc, buffer, static_cast<size_t>(got));
      unpacked += static_cast<uint64_t>(got);
    }
    return got;
  };
  PackedSink sink = [&](const uint8_t* data, size_t count) {
    output_.Write(data, count);
    packed += count;
  };
  bool ok;
  if (report) encoder->SetProgress(&options_.Progress);
  if (encrypt) {
    EncryptingStream stream(options_.Password, fields.Salt, fields.NeededVersion >= kVersion36,
                            sink);
    ok = encoder->Encode(counted, [&](const uint8_t* data, size_t count) {
      stream.Write(data, count);
      plainPacked += count;
    });
    // Writes out whatever the encrypting stream still holds, before packed is read for the header.
    stream.Finish();
  } else {
    ok = encoder->Encode(counted, sink);
    plainPacked = packed;
  }
  if (packedBefore != nullptr) *packedBefore = plainPacked;
  if (report) encoder->SetProgress(nullptr);

  fields.PackedSize = packed;
  fields.UnpackedSize = unpacked;
  fields.DataCrc = ~crc;
  output_.EndBlock(BuildFileHeader(fields));
  // Fails when the encoder failed or the reader gave a different byte count than size announced.
  return ok && unpacked == static_cast<uint64_t>(size);
}

EntryReader VectorReader(const std::vector<uint8_t>& bytes, size_t& offset) {
  // Keeps references to both bytes and offset, which must outlive the reader. Through the shared
  // offset, a caller rewinds by setting it to 0.
  return [&bytes, &offset](uint8_t* buffer, size_t capacity) -> int64_t {
    size_t count = offset < bytes.size() ? std::min(capacity, bytes.size() - offset) : 0;
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
              bytes.begin() + static_cast<std::ptrdiff_t>(offset + count), buffer);
    offset += count;
    return static_cast<int64_t>(count);
  };
}

bool ArchiveWriter::AddFile(const EntryInfo& info, const std::vector<uint8_t>& data,
                            EntryEncoder* encoder) {
  size_t offset = 0;
  // The rewind just sets the offset back to 0, so the store-afresh retry rereads the same vector.
  return AddFile(info, static_cast<int64_t>(data.size()), VectorReader(data, offset), encoder,
                 [&offset]() {
                   offset = 0;
                   return true;
                 });
}

void ArchiveWriter::End() {
  // Pending pool entries are written before the end header. With encrypted headers, the end header
  // carries EndZeroTail.
  WritePacked(true);
  const bool encrypted = options_.EncryptHeaders && Encrypting();
  WriteHeader(BuildEndHeader(encrypted ? EndZeroTail : 0));
}
