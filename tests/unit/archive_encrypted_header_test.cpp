// Encrypted block headers through the reader's decryptor seam, with a stand-in
// cipher (XOR with a key from password and salt): salts, whole 16-byte blocks,
// padding in the next block position, the wrong-password check, the zero tail
// of an end header and the cancelled password prompt.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archive/archive_reader.hpp"
#include "archive/header_decryptor.hpp"
#include "archive_test_support.hpp"
#include "sfx_scripted_host.hpp"

namespace {

// The key starts as the first salt byte and takes key*31 + c modulo 256 for each password char.
// For salt 1 and "pw": 1*31+112 = 143, then 143*31+119 = 4552, which is 200 modulo 256.
uint8_t KeyOf(const char* password, const uint8_t* salt) {
  uint8_t key = salt[0];
  for (const char* p = password; *p != 0; ++p) key = static_cast<uint8_t>(key * 31 + *p);
  return key;
}

// The decryptor records the key-hash mode and how often a key was set up. Its check in
// DecryptInPlace fails the test if the reader ever decrypts anything but whole 16-byte blocks.
class XorDecryptor : public HeaderDecryptor {
 public:
  void SetupKey(const char* password, const uint8_t* salt, bool newKeyHash) override {
    key_ = KeyOf(password, salt);
    NewKeyHash = newKeyHash;
    ++Setups;
  }
  // XOR is its own inverse, so decrypting with the same password and salt restores what Encrypted
  // produced.
  void DecryptInPlace(uint8_t* data, size_t size) override {
    EXPECT_EQ(size % 16, 0u);
    for (size_t i = 0; i < size; ++i) data[i] ^= key_;
  }
  bool NewKeyHash = false;
  int Setups = 0;

 private:
  uint8_t key_ = 0;
};

// salt + the header padded to 16 bytes and "encrypted" + the data area.
Bytes Encrypted(const Bytes& header, const Bytes& data, uint8_t saltByte,
                const char* password = "pw") {
  // The 8 salt bytes sit before the encrypted header and choose its key.
  Bytes salt(8, saltByte);
  Bytes block = header;
  // This rounds up to a whole 16-byte block: 41 bytes become 48, and the added zeros are encrypted
  // as padding.
  block.resize((header.size() + 15) / 16 * 16, 0);
  uint8_t key = KeyOf(password, salt.data());
  for (uint8_t& b : block) b ^= key;
  // The data area follows unencrypted after the padded header.
  return Concat({salt, block, data});
}

// The cipher version follows the usual main header fields. Version 36 sets NewKeyHash and 35
// leaves it false, per the tests below.
Bytes EncryptedMain(uint8_t version = 36) {
  return RawHeader(kMainHeaderType, MainHeadersEncrypted | MainHasCipherVersion)
      .Le16(0)
      .Le32(0)
      .Le8(version)
      .Finish();
}

Bytes FileHeaderOf(const std::string& name, const std::string& data) {
  return FileHeaderStart(kFileHeaderType, 0, static_cast<uint32_t>(data.size()),
                         static_cast<uint32_t>(data.size()), static_cast<uint16_t>(name.size()),
                         kHostWin32, kAttrArchive, Crc32(data.data(), data.size()))
      .Add(name)
      .Finish();
}

class EncryptedHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorReporter::Reset();
    std::strcpy(password_, "pw");
    // The reader decrypts headers through this decryptor. Without it, encrypted archives are
    // refused.
    reader.Decryptor = &decryptor;
  }
  bool Open(const Bytes& bytes) {
    file_.reset(new TempArchive(bytes));
    return reader.Open(file_->path.c_str(), nullptr) && reader.CheckArchive(false);
  }

  ScriptedHost host;
  char password_[kPasswordBufferSize] = {};
  XorDecryptor decryptor;
  // This is declared after password_ and decryptor, so both are initialized before the reader
  // takes the buffer.
  ArchiveReader reader{password_};
  std::unique_ptr<TempArchive> file_;
};

TEST_F(EncryptedHeaderTest, BlocksAreDecryptedAndPaddingSkipped) {
  Bytes first = FileHeaderOf("first.txt", "12345");  // 41 bytes: 48 on disk
  Bytes second = FileHeaderOf("second", "");
  Bytes archive =
      Concat({Signature(), EncryptedMain(), Encrypted(first, Bytes{'1', '2', '3', '4', '5'}, 1),
              Encrypted(second, Bytes{}, 2), Encrypted(EndHeaderBytes(), Bytes{}, 3)});
  ASSERT_TRUE(Open(archive));
  EXPECT_TRUE(reader.HeadersEncrypted);
  // ReadBlock returns the unpadded header size, 41, not the 48 bytes read from disk.
  ASSERT_EQ(reader.ReadBlock(), static_cast<int>(first.size()));
  EXPECT_TRUE(decryptor.NewKeyHash);  // cipher version 36
  EXPECT_EQ(reader.BlockStart, 21);
  // The next block starts after 8 salt bytes, 48 padded header bytes and 5 data bytes.
  EXPECT_EQ(reader.NextBlockStart, 21 + 8 + 48 + 5);
  EXPECT_STREQ(reader.File.Name, "first.txt");
  EXPECT_EQ(reader.HeaderSalt[0], 1);
  char data[5];
  ASSERT_EQ(reader.Read(data, 5), 5);  // the data area follows the padding
  EXPECT_EQ(std::string(data, 5), "12345");
  reader.SkipBlock();
  ASSERT_GT(reader.ReadBlock(), 0);
  EXPECT_STREQ(reader.File.Name, "second");
  reader.SkipBlock();
  ASSERT_GT(reader.ReadBlock(), 0);
  EXPECT_EQ(reader.CurrentType, kEndHeaderType);
  EXPECT_FALSE(reader.BrokenHeader);
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::Success);
}

TEST_F(EncryptedHeaderTest, WrongPasswordFailsTheFirstHeader) {
  // A different password yields a different key, so the first header decrypts to garbage and fails
  // its CRC.
  Bytes archive = Concat({Signature(), EncryptedMain(35),
                          Encrypted(FileHeaderOf("a", "x"), Bytes{'x'}, 1, "other"),
                          Encrypted(EndHeaderBytes(), Bytes{}, 3, "other")});
  // The comment pre-scan already reads the first encrypted header.
  EXPECT_TRUE(Open(archive));
  EXPECT_FALSE(decryptor.NewKeyHash);
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_TRUE(reader.BrokenHeader);
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::CrcError);
  ASSERT_FALSE(host.Lines.empty());
  EXPECT_EQ(host.Lines[0].Text,
            "CRC failed in the encrypted file " + file_->path + " (wrong password ?)");
}

TEST_F(EncryptedHeaderTest, EndHeaderWithZeroTailIsAccepted) {
  // The same end header is tried with and without zeros in the last 7 bytes of its encrypted
  // block. Only with them does ReadBlock succeed and the archive stay open; otherwise CrcError is
  // stored.
  for (bool zeroTail : {true, false}) {
    ErrorReporter::Reset();
    Bytes end = RawHeader(kEndHeaderType, EndZeroTail).Finish(0, true);
    Bytes block = Encrypted(end, Bytes{}, 4);
    if (zeroTail) std::fill(block.end() - 7, block.end(), 0);  // in the padding
    ASSERT_TRUE(Open(Concat({Signature(), EncryptedMain(), block})));
    EXPECT_EQ(reader.ReadBlock() > 0, zeroTail);
    EXPECT_EQ(reader.IsOpen(), zeroTail);
    EXPECT_EQ(ErrorReporter::StoredCode, zeroTail ? ExitCode::Success : ExitCode::CrcError);
  }
}

TEST_F(EncryptedHeaderTest, WithoutDecryptorTheArchiveIsRefused) {
  // Without a decryptor, encrypted headers are refused with Warning.
  reader.Decryptor = nullptr;
  EXPECT_FALSE(
      Open(Concat({Signature(), EncryptedMain(), Encrypted(EndHeaderBytes(), Bytes{}, 3)})));
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::Warning);
}

TEST_F(EncryptedHeaderTest, CancelledPasswordPromptEndsWithUserBreak) {
  // An empty password forces the prompt. EXPECT_EXIT runs Open in a child process, which must exit
  // with 255 and print "exit 255".
  password_[0] = 0;  // the default callbacks cancel the prompt
  Bytes archive = Concat({Signature(), EncryptedMain(), Encrypted(EndHeaderBytes(), Bytes{}, 3)});
  EXPECT_EXIT(Open(archive), ::testing::ExitedWithCode(255), "exit 255");
}

}  // namespace
