// Encrypted archives from our writer through the extraction run: stored, LZ
// and PPM entries, solid and not, with and without encrypted headers; the old
// key hashing with a password long enough for it to differ; wrong passwords;
// the password prompts; the encrypted comment; and the pipe's CBC chain
// across reads.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_comment.hpp"
#include "archive/archive_reader.hpp"
#include "archive/data_pipe.hpp"
#include "archive/key_prefetch_scan.hpp"
#include "crypt/aes_encryptor.hpp"
#include "crypt/key_cache.hpp"
#include "crypt/key_prefetch.hpp"
#include "crypt/setup_key.hpp"
#include "pack/archive_writer.hpp"
#include "pack/lz_entry_encoder.hpp"
#include "pack/ppm_encoder.hpp"
#include "platform/byte_array.hpp"
#include "tests/unit/extract_test_support.hpp"
#include "tests/unit/test_values.hpp"

namespace {

using Strings = std::vector<std::string>;

// Default password for every WriteSettings and for the extraction runs; the wrong-password tests
// pass other strings against archives written with it.
constexpr const char* kPassword = "correct horse";

// Chooses the encoder WriteArchive passes to AddFile: Stored leaves it null, Lz and Ppm create one
// encoder that all entries of the archive share.
enum class Method { Stored, Lz, Ppm };

// One PPM block for the whole entry (the decoder picks PPM from the block
// header, the method byte is that of compressed data).
class PpmEntryEncoder : public EntryEncoder {
 public:
  uint8_t Method() const override { return kMethodBest; }
  uint8_t Version() const override { return kVersion29; }
  // Reads the entry in 4096-byte pieces until the reader returns 0, and fails on a negative count.
  // The whole entry is then encoded as a single block with Reset set, so the sink is called
  // exactly once, with all of the packed output.
  bool Encode(const EntryReader& read, const PackedSink& sink) override {
    std::vector<uint8_t> data;
    uint8_t buffer[4096];
    int64_t got;
    while ((got = read(buffer, sizeof(buffer))) > 0) data.insert(data.end(), buffer, buffer + got);
    if (got < 0) return false;
    std::vector<uint8_t> out;
    PpmEncoder encoder;
    PpmBlockOptions options;
    options.Reset = true;
    if (!encoder.EncodeBlock(&out, data.data(), data.size(), options, true)) return false;
    sink(out.data(), out.size());
    return true;
  }
};

// Builds deterministic text from a seed, so the writer and the expected contents always agree.
// Every line contains "of the sample text", which the round-trip test searches for in the archive
// bytes. The final line is cut so that the result has exactly `size` bytes.
std::string Sample(size_t size, unsigned seed) {
  std::string text;
  // The arithmetic is unsigned 32-bit and wraps: seed 1 gives 2654435761 + 1 = 2654435762. Each
  // step of the linear congruence below then changes the number printed in the next line.
  uint32_t x = seed * 2654435761u + 1;
  while (text.size() < size) {
    x = x * 1103515245u + 12345u;
    text += "entry line " + std::to_string(x >> 20) + " of the sample text\n";
  }
  text.resize(size);
  return text;
}

// One file to pack: its backslash-separated archive name and its exact bytes.
struct Content {
  std::string Name;
  std::string Data;
};

// The sizes cover the edge cases: 0 bytes (nothing to encrypt), 1 byte, exactly 16 bytes (one
// cipher block), and 70000 and 5003 bytes (neither a multiple of 16). The two larger files sit
// under "folder". The list is static, so Sample runs only once.
const std::vector<Content>& Contents() {
  static const std::vector<Content> contents = {
      {"empty.txt", ""},
      {"one.txt", "x"},
      {"sixteen.txt", "exactly 16 bytes"},
      {"folder\\text.txt", Sample(70000, 1)},
      {"folder\\more.txt", Sample(5003, 2)},
  };
  return contents;
}

// Defaults: stored, not solid, only entries encrypted, the newer key version, kPassword and no
// comment.
struct WriteSettings {
  Method EntryMethod = Method::Stored;
  bool Solid = false;
  bool EncryptHeaders = false;
  uint8_t KeyVersion = kVersion36;
  std::string Password = kPassword;
  std::string Comment;
};

// Writes the comment first if there is one, then the "folder" directory, then every entry of
// Contents in order. The directory comes first, so tests that look for the first file header must
// step past it. options.Password points into `settings`, which outlives the writer.
std::vector<uint8_t> WriteArchive(const WriteSettings& settings) {
  MemoryArchiveOutput output;
  ArchiveOptions options;
  options.Solid = settings.Solid;
  options.Password = settings.Password.c_str();
  options.EncryptHeaders = settings.EncryptHeaders;
  options.KeyVersion = settings.KeyVersion;
  ArchiveWriter writer(output, options);
  // Stays null for Method::Stored; AddFile then receives nullptr.
  std::unique_ptr<EntryEncoder> encoder;
  if (settings.EntryMethod == Method::Lz) encoder.reset(new LzEntryEncoder(3, settings.Solid));
  if (settings.EntryMethod == Method::Ppm) encoder.reset(new PpmEntryEncoder);
  writer.Begin();
  if (!settings.Comment.empty()) writer.AddComment(settings.Comment);
  EntryInfo folder;
  folder.Name = "folder";
  writer.AddDirectory(folder);
  for (const Content& c : Contents()) {
    EntryInfo info;
    info.Name = c.Name;
    EXPECT_TRUE(
        writer.AddFile(info, std::vector<uint8_t>(c.Data.begin(), c.Data.end()), encoder.get()));
  }
  writer.End();
  return output.Bytes;
}

// Byte-for-byte substring search, used to show that plain text or names do not appear in the
// archive.
bool Contains(const std::vector<uint8_t>& bytes, const std::string& text) {
  return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

// Answers the password prompts with a fixed password (or cancels) and records
// the kind and name of every prompt.
class PasswordUser : public ScriptedCallbacks {
 public:
  // Records "kind name" for each prompt. An empty Answer cancels: the buffer is set to an empty
  // string and false is returned. Otherwise the answer is copied, bounded by `size`.
  bool AskPassword(int kind, const char* name, char* buffer, size_t size) override {
    Prompts.push_back(std::to_string(kind) + " " + name);
    if (Answer.empty()) {
      buffer[0] = 0;
      return false;
    }
    CopyBounded(buffer, Answer.c_str(), size);
    return true;
  }
  std::string Answer;
  Strings Prompts;
};

class ExtractCryptTest : public ExtractTest {
 protected:
  // Clears the process-wide key cache, so keys derived by earlier tests cannot satisfy this test's
  // lookups.
  void SetUp() override {
    ExtractTest::SetUp();
    KeyCache::Instance().Wipe();
  }

  // Writes the bytes to test.zof under root_ and runs one extraction with the given command letter
  // ('X' extracts, 'T' only tests). The destination ends in a backslash, so entry names are
  // appended to it. ErrorReporter::StoredCode persists across runs, so callers Reset it between
  // runs.
  ExitCode RunWithPassword(const std::vector<uint8_t>& bytes, const std::string& password,
                           char command = 'X') {
    std::string path = (root_ / "test.zof").string();
    WriteBytes(path, bytes);
    ExtractOptions options;
    SetRunOptions(options, path.c_str());
    options.CommandLetter = command;
    CopyBounded(options.Password, password.c_str(), kPasswordBufferSize);
    std::string prefix = dest_.string() + "\\";
    CopyBounded(options.DestPath, prefix.c_str(), kMaxPath);
    RunExtraction(options);
    return ErrorReporter::StoredCode;
  }

  // Substring match against every line the host has logged so far.
  bool LoggedContaining(const std::string& text) {
    for (const auto& line : host_.Lines) {
      if (line.Text.find(text) != std::string::npos) return true;
    }
    return false;
  }

  // Archive names use '\\' and Read takes '/'-separated relative paths, so each name is converted
  // before its contents are compared.
  void ExpectAllExtracted() {
    for (const Content& c : Contents()) {
      std::string relative = c.Name;
      std::replace(relative.begin(), relative.end(), '\\', '/');
      EXPECT_EQ(Read(relative), c.Data) << c.Name;
    }
  }
};

struct RoundTripCase {
  Method EntryMethod;
  bool Solid;
  bool EncryptHeaders;
};

class ExtractCryptRoundTrip : public ExtractCryptTest,
                              public ::testing::WithParamInterface<RoundTripCase> {};

// Each case writes an archive, checks what is visible in it, extracts it with the right password,
// and then tests it.
TEST_P(ExtractCryptRoundTrip, ExtractsWhatWasWrittenAndHidesIt) {
  const RoundTripCase& c = GetParam();
  WriteSettings settings;
  settings.EntryMethod = c.EntryMethod;
  settings.Solid = c.Solid;
  settings.EncryptHeaders = c.EncryptHeaders;
  std::vector<uint8_t> bytes = WriteArchive(settings);
  // Nothing of the data in the clear; the names only without -hp.
  EXPECT_FALSE(Contains(bytes, "of the sample text"));
  // A name is readable exactly when headers are not encrypted.
  EXPECT_EQ(Contains(bytes, "sixteen.txt"), !c.EncryptHeaders);

  EXPECT_EQ(RunWithPassword(bytes, kPassword), ExitCode::Success);
  ExpectAllExtracted();
  // zof t of the same archive.
  ErrorReporter::Reset();
  EXPECT_EQ(RunWithPassword(bytes, kPassword, 'T'), ExitCode::Success);
}

// Eight combinations. Stored is never solid, and PPM is checked only in its two extreme cases:
// plain, and solid with encrypted headers.
INSTANTIATE_TEST_SUITE_P(Methods, ExtractCryptRoundTrip,
                         ::testing::Values(RoundTripCase{Method::Stored, false, false},
                                           RoundTripCase{Method::Stored, false, true},
                                           RoundTripCase{Method::Lz, false, false},
                                           RoundTripCase{Method::Lz, true, false},
                                           RoundTripCase{Method::Lz, false, true},
                                           RoundTripCase{Method::Lz, true, true},
                                           RoundTripCase{Method::Ppm, false, false},
                                           RoundTripCase{Method::Ppm, true, true}));

// The assertion first proves that this password gives different keys under the two hashings.
// Successful extraction afterwards therefore shows that the reader chose the derivation matching
// kVersion29, rather than that both derivations happen to agree.
TEST_F(ExtractCryptTest, OldKeyHashingWithALongPasswordEndToEnd) {
  // Long enough for the old derivation to overwrite its own input.
  const std::string password(100, 'p');
  uint8_t salt[kSaltSize] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t oldKey[16], oldIv[16], newKey[16], newIv[16];
  ComputeKey(password.c_str(), salt, false, oldKey, oldIv);
  ComputeKey(password.c_str(), salt, true, newKey, newIv);
  ASSERT_NE(std::memcmp(oldKey, newKey, 16), 0) << "the password does not tell the two apart";

  // Runs once with only entries encrypted and once with encrypted headers, because both the header
  // key and the entry keys go through the old hashing.
  for (bool headers : {false, true}) {
    SCOPED_TRACE(headers ? "encrypted headers" : "entries only");
    WriteSettings settings;
    settings.EntryMethod = Method::Lz;
    settings.KeyVersion = kVersion29;
    settings.Password = password;
    settings.EncryptHeaders = headers;
    std::vector<uint8_t> bytes = WriteArchive(settings);
    ErrorReporter::Reset();
    EXPECT_EQ(RunWithPassword(bytes, password), ExitCode::Success);
    ExpectAllExtracted();
  }
}

// For each key version, opens the archive and steps to the first file header. The flags and
// NeededVersion of that header must record encryption, the salt and the version used.
TEST_F(ExtractCryptTest, EncryptedEntriesRecordTheirKeyVersion) {
  for (uint8_t version : {kVersion29, kVersion36}) {
    WriteSettings settings;
    settings.KeyVersion = version;
    std::string path = (root_ / "v.zof").string();
    std::vector<uint8_t> bytes = WriteArchive(settings);
    WriteBytes(path, bytes);
    ArchiveReader reader;
    ASSERT_TRUE(reader.OpenArchive(path.c_str(), nullptr));
    // FindBlock then SkipBlock advances past each header. The loop exits at the first header that
    // is not a directory, which skips the leading "folder".
    do {
      ASSERT_GT(reader.FindBlock(kFileHeaderType), 0);
      reader.SkipBlock();
    } while (reader.IsDirectory());
    EXPECT_TRUE(reader.File.HasFlag(FileEncrypted));
    EXPECT_TRUE(reader.File.HasFlag(FileHasSalt));
    EXPECT_EQ(reader.File.NeededVersion, version);
    // Stored data is encrypted in whole 16-byte blocks, so the packed size is padded: "one.txt"
    // holds 1 byte and must pack to 16.
    EXPECT_EQ(reader.File.FullPackedSize % 16, 0u);
  }
}

// The settings and contents are identical, so differing output shows that per-archive random
// material, the salt by this test's name, enters each write.
TEST_F(ExtractCryptTest, EverySaltIsFresh) {
  WriteSettings settings;
  std::vector<uint8_t> first = WriteArchive(settings);
  std::vector<uint8_t> second = WriteArchive(settings);
  EXPECT_NE(first, second);
}

// Runs once for stored entries and once for LZ entries. The log and the reporter are cleared each
// time, so the checks see only this archive's messages.
TEST_F(ExtractCryptTest, WrongPasswordIsACrcErrorWithoutOutput) {
  for (Method method : {Method::Stored, Method::Lz}) {
    ErrorReporter::Reset();
    host_.Lines.clear();
    WriteSettings settings;
    settings.EntryMethod = method;
    EXPECT_EQ(RunWithPassword(WriteArchive(settings), "wrong"), ExitCode::CrcError);
    EXPECT_TRUE(
        LoggedContaining("CRC failed in the encrypted file folder\\text.txt (wrong password ?)"));
    EXPECT_TRUE(LoggedContaining("CRC failed in the encrypted file one.txt (wrong password ?)"));
    // Every file with data failed its check and was removed; an empty file
    // has nothing a password could change.
    EXPECT_EQ(Tree(), (Strings{"dest", "dest/empty.txt", "dest/folder"}));
  }
}

// With encrypted headers, a wrong password fails on the archive itself, so no entry is started and
// nothing below dest is created.
TEST_F(ExtractCryptTest, WrongPasswordForHeadersListsNothing) {
  WriteSettings settings;
  settings.EncryptHeaders = true;
  EXPECT_EQ(RunWithPassword(WriteArchive(settings), "wrong"), ExitCode::CrcError);
  EXPECT_TRUE(LoggedContaining("CRC failed in the encrypted file"));
  EXPECT_TRUE(LoggedContaining("test.zof (wrong password ?)"));
  EXPECT_TRUE(user_.Started.empty());
  EXPECT_EQ(Tree(), (Strings{"dest"}));
}

// An empty password in the options makes the run ask. Exactly one prompt for the whole archive
// shows that the answer is reused for every later entry.
TEST_F(ExtractCryptTest, PasswordIsAskedOncePerRun) {
  for (bool headers : {false, true}) {
    SCOPED_TRACE(headers ? "encrypted headers" : "entries only");
    ErrorReporter::Reset();
    PasswordUser user;
    user.Answer = kPassword;
    WriteSettings settings;
    settings.EncryptHeaders = headers;
    EXPECT_EQ(RunWithPassword(WriteArchive(settings), ""), ExitCode::Success);
    ExpectAllExtracted();
    ASSERT_EQ(user.Prompts.size(), 1u);
    // Kind 2 names the archive, kind 1 the first encrypted entry.
    EXPECT_EQ(user.Prompts[0].substr(0, 2), headers ? "2 " : "1 ");
    EXPECT_NE(user.Prompts[0].find(headers ? "test.zof" : "empty.txt"), std::string::npos);
  }
}

// The user cancels the prompt for the first encrypted file. The run still ends with Success, but
// no file is created: only the directory, which is written before the prompt, exists.
TEST_F(ExtractCryptTest, CancelledEntryPasswordStopsTheArchive) {
  PasswordUser user;  // no answer: the prompt is cancelled
  EXPECT_EQ(RunWithPassword(WriteArchive(WriteSettings{}), ""), ExitCode::Success);
  EXPECT_TRUE(LoggedContaining("Wrong password for empty.txt"));
  EXPECT_EQ(Tree(), (Strings{"dest", "dest/folder"}));
}

// The comment is written into an archive with encrypted headers, so the plain comment text must
// not appear in the bytes. A reader given the password must see HeadersEncrypted and HasComment
// and return the exact comment.
TEST_F(ExtractCryptTest, CommentWithEncryptedHeadersIsReadWithThePassword) {
  WriteSettings settings;
  settings.EncryptHeaders = true;
  settings.Comment = "Title=Secret setup\nSilent=1\n";
  std::vector<uint8_t> bytes = WriteArchive(settings);
  EXPECT_FALSE(Contains(bytes, "Secret setup"));
  std::string path = (root_ / "c.zof").string();
  WriteBytes(path, bytes);

  char password[kPasswordBufferSize] = {};
  CopyBounded(password, kPassword, sizeof(password));
  ArchiveReader reader(password);
  ASSERT_TRUE(reader.OpenArchive(path.c_str(), nullptr));
  EXPECT_TRUE(reader.HeadersEncrypted);
  EXPECT_TRUE(reader.HasComment);
  ByteArray text;
  ASSERT_TRUE(ReadComment(reader, text));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.Data()), text.Size()), settings.Comment);
}

// A wrong header password closes the archive during the check; reading the
// comment afterwards finds nothing instead of touching the closed file.
TEST_F(ExtractCryptTest, WrongHeaderPasswordLeavesNoCommentAndNoStop) {
  WriteSettings settings;
  settings.EncryptHeaders = true;
  settings.Comment = "Title=Secret setup\n";
  std::vector<uint8_t> bytes = WriteArchive(settings);
  std::string path = (root_ / "c.zof").string();
  WriteBytes(path, bytes);
  char password[kPasswordBufferSize] = "wrong";
  ArchiveReader reader(password);
  ASSERT_TRUE(reader.OpenArchive(path.c_str(), nullptr));
  // OpenArchive still returns true here, yet the archive is already closed.
  EXPECT_FALSE(reader.IsOpen());
  ByteArray text;
  EXPECT_FALSE(ReadComment(reader, text));
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::CrcError);
  EXPECT_TRUE(LoggedContaining("CRC failed in the encrypted file"));
}

// The pipe decrypts what it reads in place and carries the CBC chain from one
// read to the next: 16-byte reads give what one large read gives.
TEST_F(ExtractCryptTest, PipeCarriesTheChainAcrossReads) {
  // Encrypts 4096 bytes of text in a single call, then reads them back through a fresh reader and
  // pipe for each request size. With 48-byte requests, 85 reads return 4080 bytes and a final read
  // returns 16, all of which must still decrypt in sequence.
  const uint8_t salt[kSaltSize] = {9, 8, 7, 6, 5, 4, 3, 2};
  std::string plain = Sample(4096, 3);
  std::vector<uint8_t> data(plain.begin(), plain.end());
  uint8_t key[16], iv[16];
  ASSERT_TRUE(DeriveKey(kPassword, salt, true, key, iv));
  AesEncryptor aes;
  aes.SetKey(key, iv);
  aes.EncryptInPlace(data.data(), static_cast<int32_t>(data.size()));
  std::string path = (root_ / "cipher.bin").string();
  WriteBytes(path, data);

  for (int request : {16, 48, 4096}) {
    SCOPED_TRACE(request);
    ArchiveReader reader;
    ASSERT_TRUE(reader.Open(path.c_str(), nullptr));
    DataPipe pipe;
    pipe.ShowProgress = false;
    pipe.AttachFiles(&reader, nullptr);
    ASSERT_TRUE(pipe.SetDecryption(kVersion36, kPassword, salt, true, nullptr));
    // PackedLeft is the only bound on the reads; without it ReadPacked returns nothing.
    pipe.PackedLeft = static_cast<int64_t>(data.size());
    std::string out;
    std::vector<uint8_t> buffer(request);
    int got;
    while ((got = pipe.ReadPacked(buffer.data(), request)) > 0) {
      out.append(buffer.begin(), buffer.begin() + got);
    }
    EXPECT_EQ(out, plain);
  }
}

// A last read short of a whole block is decrypted rounded up, never beyond
// the caller's request.
TEST_F(ExtractCryptTest, PipeShortLastReadStaysInsideTheRequest) {
  // 20 bytes are 16 + 4: one whole block and a partial one. The buffer is filled with 0xEE and is
  // larger than the 32-byte request, so any write past the request would be visible.
  std::string path = (root_ / "short.bin").string();
  std::ofstream(path, std::ios::binary).write("0123456789abcdefXYZW", 20);
  ArchiveReader reader;
  ASSERT_TRUE(reader.Open(path.c_str(), nullptr));
  DataPipe pipe;
  pipe.ShowProgress = false;
  pipe.AttachFiles(&reader, nullptr);
  // A null salt is accepted here. Only the boundaries of the buffer matter, not the decrypted
  // values.
  ASSERT_TRUE(pipe.SetDecryption(kVersion36, kPassword, nullptr, true, nullptr));
  pipe.PackedLeft = 20;
  std::vector<uint8_t> buffer(48, 0xEE);
  // The count is bounded by PackedLeft (20), not by the request (32).
  EXPECT_EQ(pipe.ReadPacked(buffer.data(), 32), 20);
  // Bytes past the request are untouched.
  EXPECT_EQ(buffer[32], 0xEE);
  EXPECT_EQ(buffer[47], 0xEE);
}

// Version 0 or an empty password leaves DecryptVersion at 0 and still succeeds. NextIndex staying
// 0 shows that neither call put a key into the cache.
TEST_F(ExtractCryptTest, UnencryptedEntriesCostNoKey) {
  DataPipe pipe;
  EXPECT_TRUE(pipe.SetDecryption(0, kPassword, nullptr, true, nullptr));
  EXPECT_EQ(pipe.DecryptVersion, 0);
  EXPECT_TRUE(pipe.SetDecryption(kVersion36, "", nullptr, true, nullptr));
  EXPECT_EQ(pipe.DecryptVersion, 0);
  EXPECT_EQ(KeyCache::Instance().NextIndex(), 0);
  // Older versions used other ciphers.
  EXPECT_FALSE(pipe.SetDecryption(20, kPassword, nullptr, false, nullptr));
}

// Collects the salts of every encrypted file, then sets up decryption for the first encrypted
// entry and checks which keys of the following entries are derived ahead. With the five files of
// Contents, salts has 5 entries and ahead is 3: salts[1] to salts[3]. salts[0] belongs to the
// entry being set up, and the last salt's key is already cached.
TEST_F(ExtractCryptTest, KeysOfTheFollowingEntriesAreDerivedAhead) {
  WriteSettings settings;
  std::string path = (root_ / "ahead.zof").string();
  std::vector<uint8_t> bytes = WriteArchive(settings);
  WriteBytes(path, bytes);
  std::vector<std::array<uint8_t, kSaltSize>> salts;
  {
    ArchiveReader reader;
    ASSERT_TRUE(reader.OpenArchive(path.c_str(), nullptr));
    // Reads every header, directories included, and keeps only encrypted, salted files, in archive
    // order.
    while (reader.FindBlock(kFileHeaderType) > 0) {
      if (reader.File.HasFlag(FileEncrypted) && reader.File.HasFlag(FileHasSalt)) {
        salts.emplace_back();
        std::memcpy(salts.back().data(), reader.File.Salt, kSaltSize);
      }
      reader.SkipBlock();
    }
  }
  ASSERT_GE(salts.size(), 3u);
  // The packer left its keys in the cache; only the last entry's stays there,
  // and it is not derived a second time.
  KeyCache::Instance().Wipe();
  uint8_t key[16], iv[16], expectedKey[16], expectedIv[16];
  // Puts the last entry's key back into the wiped cache, so the scan finds it already derived.
  ASSERT_TRUE(DeriveKey(kPassword, salts.back().data(), true, key, iv));
  const size_t ahead = salts.size() - 2;

  ArchiveReader reader;
  ASSERT_TRUE(reader.OpenArchive(path.c_str(), nullptr));
  // Stops at the first encrypted file header; its salt is the one the pipe is given.
  do {
    ASSERT_GT(reader.FindBlock(kFileHeaderType), 0);
  } while (!reader.File.HasFlag(FileEncrypted));
  const int64_t position = reader.Tell();
  KeyPrefetch& prefetch = KeyPrefetch::Instance();
  // Through the pipe, as the first encrypted entry of a run sets it up: the
  // pipe still names the reader of an earlier archive, gone by now, and the
  // scan must use the reader it is given.
  DataPipe pipe;
  {
    // The pipe is attached to a reader that is destroyed at the end of this block. SetDecryption
    // must scan through the reader passed as its last argument instead.
    ArchiveReader earlier;
    pipe.AttachFiles(&earlier, nullptr);
  }
  ASSERT_TRUE(pipe.SetDecryption(kVersion36, kPassword, reader.File.Salt, true, &reader));
  // The scan reads the following headers but must return the reader to where it was.
  EXPECT_EQ(reader.Tell(), position);
  EXPECT_EQ(prefetch.Remaining(), static_cast<int>(ahead));

  // The same headers are not scanned twice.
  ASSERT_TRUE(prefetch.Take(kPassword, salts[ahead].data(), true, key, iv));
  EXPECT_EQ(prefetch.Remaining(), 0);
  PrefetchFollowingKeys(reader, kPassword);
  EXPECT_EQ(prefetch.Remaining(), 0);
  // Another password or salt finds nothing.
  EXPECT_FALSE(prefetch.Take("other", salts[1].data(), true, key, iv));
  EXPECT_FALSE(prefetch.Take(kPassword, salts[0].data(), true, key, iv));
  // Each key and IV taken must equal what ComputeKey gives for that salt, and Remaining must fall
  // by one per take.
  for (size_t i = 1; i <= ahead; i++) {
    ASSERT_TRUE(prefetch.Take(kPassword, salts[i].data(), true, key, iv)) << i;
    ComputeKey(kPassword, salts[i].data(), true, expectedKey, expectedIv);
    EXPECT_EQ(Hex(key, 16), Hex(expectedKey, 16));
    EXPECT_EQ(Hex(iv, 16), Hex(expectedIv, 16));
    EXPECT_EQ(prefetch.Remaining(), static_cast<int>(ahead - i));
  }
  // After Stop, nothing can be taken, not even a salt that was queued earlier.
  prefetch.Stop();
  EXPECT_FALSE(prefetch.Take(kPassword, salts[1].data(), true, key, iv));
}

}  // namespace
