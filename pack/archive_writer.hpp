// ArchiveWriter: writes an archive in the block format: signature, main
// header, entries (files and directories, each a file header and its data),
// service sub-blocks and the end header. The same input gives the same bytes.
//
// Entries are encoded by an EntryEncoder. The stored encoder copies the data;
// compressing encoders plug in the same way (method, version, packed bytes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pack/archive_output.hpp"
#include "pack/entry_name.hpp"
#include "pack/header_writer.hpp"

class EntryPackPool;

// Reads up to size bytes of an entry's data into buffer; returns the count,
// 0 at the end, or -1 on a read error.
using EntryReader = std::function<int64_t(uint8_t* buffer, size_t size)>;
// An EntryReader over bytes from offset on (offset advances as it reads;
// both must outlive the reader).
EntryReader VectorReader(const std::vector<uint8_t>& bytes, size_t& offset);
// Receives packed bytes.
using PackedSink = std::function<void(const uint8_t* data, size_t size)>;
// Receives the count of an entry's bytes packed since the last call; called
// once per block an encoder finishes (progress of the packer).
using PackProgress = std::function<void(uint64_t bytes)>;

class EntryEncoder {
 public:
  virtual ~EntryEncoder() = default;
  virtual uint8_t Method() const = 0;
  virtual uint8_t Version() const = 0;
  // Reads the whole entry through read and hands the packed bytes to sink.
  // Returns false when reading failed.
  virtual bool Encode(const EntryReader& read, const PackedSink& sink) = 0;
  // The next entry starts a new packed stream instead of continuing this one
  // (an entry of a solid archive was stored in the end).
  virtual void RestartStream() {}
  // A fresh encoder with the same settings, for a worker thread that packs
  // entries of an archive that is not solid; nullptr when this encoder
  // cannot be run beside others.
  virtual std::unique_ptr<EntryEncoder> Clone() const { return nullptr; }
  // Where the following Encode calls report their progress (nullptr: nowhere).
  void SetProgress(const PackProgress* progress) { progress_ = progress; }

 protected:
  const PackProgress* progress_ = nullptr;
};

// Method 0x30: the data as it is.
class StoredEncoder : public EntryEncoder {
 public:
  uint8_t Method() const override { return kMethodStored; }
  uint8_t Version() const override { return kVersion29; }
  bool Encode(const EntryReader& read, const PackedSink& sink) override;

 private:
  std::vector<uint8_t> buffer_;  // made at the first entry, kept for the next
};

struct ArchiveOptions {
  bool Solid = false;            // MainSolid
  bool Volume = false;           // MainIsVolume
  bool NumberedVolumes = false;  // MainNumberedVolumes
  int ServiceLevel = 0;          // LZ level (1..5) for service sub-blocks; 0 stores them
  // Encryption. Password: not empty encrypts the data of every file (a fresh
  // salt per entry); the writer only reads it and keeps no copy beyond the
  // key derivation. EncryptHeaders: every header after the main header too,
  // and the data of service sub-blocks. KeyVersion: the NeededVersion of
  // encrypted entries (29: old key hashing, 36: new), at least the encoder's.
  const char* Password = nullptr;
  bool EncryptHeaders = false;
  uint8_t KeyVersion = kVersion36;
  // Progress: the bytes of the entries' data as they are packed, each byte
  // once (a file packed twice to pick the smaller form counts once).
  PackProgress Progress;
  // Threads that pack entries of an archive that is not solid ahead of the
  // writer (see pack/entry_pack_pool.hpp); 1 packs on the caller's thread.
  // The bytes written are the same for every number.
  int Threads = 1;
};

// What the writer stores about one entry besides its data.
struct EntryInfo {
  std::string Name;  // UTF-8, '/' or '\' separators
  NameForm Form = NameForm::Auto;
  // DOS attributes (a directory always gets 0x10 added), or with the Unix
  // host system the whole Unix mode (file type and permission bits).
  uint32_t Attributes = kAttrArchive;
  uint8_t HostSystem = kHostWin32;
  EntryTimes Times;
  bool LargeSizes = false;   // write the high size fields even when not needed
  bool UnknownSize = false;  // write the "unknown" unpacked size
  uint16_t ExtraFlags = 0;   // further flag bits (tests)
};

// A service sub-block (type 0x7A).
struct ServiceBlock {
  std::string Name;  // "CMT", "ACL", "STM", ...
  std::vector<uint8_t> Data;
  uint32_t Attributes = 0;           // the sub-block's own flags
  std::vector<uint8_t> ServiceData;  // bytes between the name and the data
  uint8_t HostSystem = kHostWin32;
  EntryTimes Times;
};

// Reads an entry's data again from its start; false when it cannot.
using EntryRewind = std::function<bool()>;

class ArchiveWriter {
 public:
  static constexpr int64_t kStoreFallbackLimit = int64_t(64) << 20;
  // The decoder's window: a solid entry at least this large has pushed all
  // earlier data out of it, so the next entry loses nothing when the stream
  // starts afresh behind it.
  static constexpr int64_t kSolidStoreMinimum = int64_t(4) << 20;

  explicit ArchiveWriter(ArchiveOutput& output, ArchiveOptions options = {});
  ~ArchiveWriter();

  // Signature and main header. Any bytes written to the output before (an SFX
  // module) stay in front of the archive.
  void Begin();
  // The archive comment as a "CMT" sub-block; utf16: store the text as UTF-16.
  void AddComment(const std::string& text, bool utf16 = false);
  void AddServiceBlock(const ServiceBlock& block);
  void AddDirectory(const EntryInfo& info);
  // A file whose data comes from read; size is the unpacked size. Returns
  // false when reading failed or delivered another number of bytes.
  // Incompressible data is stored (method 0x30) where packing does not make
  // it smaller: in an archive that is not solid, an entry of up to
  // kStoreFallbackLimit bytes is packed in memory first; a larger one is
  // packed as it streams and, when rewind can read it again, written anew,
  // stored. In a solid archive the same holds for entries of at least
  // kSolidStoreMinimum bytes given a rewind; the stream starts afresh behind
  // a stored one. (A smaller solid entry keeps its packed form: the packed
  // stream has no stored blocks, and starting it afresh would cost the
  // following entries more than the few bytes of block headers it grows.)
  // With Threads above 1 an entry packed in memory may be written later, by
  // a later call or End; the result then tells only whether it was read
  // completely.
  bool AddFile(const EntryInfo& info, int64_t size, const EntryReader& read,
               EntryEncoder* encoder = nullptr, const EntryRewind& rewind = nullptr);
  bool AddFile(const EntryInfo& info, const std::vector<uint8_t>& data,
               EntryEncoder* encoder = nullptr);
  // Writes every entry still packed ahead. Call it before writing to the
  // output past the writer (bytes copied from another archive).
  void WritePending() { WritePacked(true); }
  // The end header.
  void End();

  bool Ok() const { return output_.Ok(); }

 private:
  // Writes an entry read whole: packed (by encoder, or packed beforehand
  // when prepacked is given) or stored where packing does not make it smaller.
  bool WriteWholeEntry(const EntryInfo& info, const std::vector<uint8_t>& data,
                       EntryEncoder* encoder, const std::vector<uint8_t>* prepacked);
  // Writes the entries packed ahead (and the folders queued behind them),
  // all of them or until the pool holds no more than its bounds.
  void WritePacked(bool all);
  void WriteDirectory(const EntryInfo& info);

  void WriteBytes(const std::vector<uint8_t>& bytes) { output_.Write(bytes.data(), bytes.size()); }
  bool Encrypting() const { return options_.Password != nullptr && options_.Password[0] != 0; }
  // Writes the entry's header, its data through encoder and the final header.
  // packed (optional) receives the packed size before encryption; report:
  // the encoder's progress goes to options_.Progress.
  bool WriteEntry(const EntryInfo& info, int64_t size, const EntryReader& read,
                  EntryEncoder* encoder, uint64_t* packed = nullptr, bool report = true);
  // Starts a block after the main header (the output seals its header when
  // headers are encrypted).
  void WriteHeader(const std::vector<uint8_t>& header);

  ArchiveOutput& output_;
  ArchiveOptions options_;
  StoredEncoder stored_;
  std::vector<uint8_t> readBuffer_;  // reads the data of entries packed beforehand
  bool solidStarted_ = false;        // a compressed file was written (solid archives)
  // Entries packed ahead: the pool, the encoder its workers were cloned from,
  // and the entries still to be written, in order: those given to the pool
  // and the folders added after them.
  struct PendingEntry {
    EntryInfo Info;
    bool Directory = false;
  };
  std::unique_ptr<EntryPackPool> pool_;
  EntryEncoder* poolEncoder_ = nullptr;
  std::deque<PendingEntry> poolEntries_;
};
