// Translation files for installers: the code-page tables, the reader of
// translation files (every refusal with its line, the conversion, the
// escapes) and the placement of the block where the module's search finds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/format.hpp"
#include "pack/single_byte_code_page.hpp"
#include "pack/translation_block.hpp"
#include "pack/translation_catalog.hpp"
#include "pack/translation_file.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the key text for an entry from its kind, its context and its text. The string is taken
// from the buffer up to its first zero byte, so FormatTranslationKey has to leave one within the
// nine characters.
std::string Key(char kind, const char* context, const char* text) {
  char digits[9];
  FormatTranslationKey(TranslationKey(kind, context, text), digits);
  return digits;
}
// These are the keys the cases below use. kExtracting is a message whose text holds one %s
// placeholder. kStartSize is a dialog key with an empty text, and it takes a WIDTH*HEIGHT value.
// kDirection takes only the upper-case value RTL.
const std::string kExtracting = Key(kTranslationKindMessage, nullptr, "Extracting %s");
const std::string kClose = Key(kTranslationKindMessage, nullptr, "Close");
const std::string kInstall = Key(kTranslationKindDialog, "STARTDLG", "Install");
const std::string kStartSize = Key(kTranslationKindDialog, "STARTDLG", "");
const std::string kDirection = Key(kTranslationKindDialog, "LTR", "LTR");

// Copies the characters one for one, so a character beyond ASCII in a UTF-8 literal becomes
// several bytes.
Bytes ToBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// ReadTranslationFile takes a pointer and a size. The local vector keeps the bytes alive until the
// call returns.
bool Read(const std::string& text, TranslationFile& file, TranslationFileError& error) {
  Bytes bytes = ToBytes(text);
  return ReadTranslationFile(bytes.data(), bytes.size(), file, error);
}

// Encode gives the single byte for a code point, or -1 where the page has none. Find gives nullptr
// for a number it has no table for.
TEST(SingleByteCodePage, KnownBytesOfWesternAndHebrew) {
  const SingleByteCodePage* western = SingleByteCodePage::Find(1252);
  const SingleByteCodePage* hebrew = SingleByteCodePage::Find(1255);
  ASSERT_NE(western, nullptr);
  ASSERT_NE(hebrew, nullptr);
  EXPECT_EQ(western->Encode('A'), 'A');
  EXPECT_EQ(western->Encode(0x20AC), 0x80);  // euro sign
  EXPECT_EQ(western->Encode(0xE4), 0xE4);    // a with diaeresis
  EXPECT_EQ(western->Encode(0xDF), 0xDF);    // sharp s
  EXPECT_EQ(western->Encode(0x201E), 0x84);  // low double quotation mark
  EXPECT_EQ(western->Encode(0x5D0), -1);     // alef
  EXPECT_EQ(hebrew->Encode(0x5D0), 0xE0);    // alef
  EXPECT_EQ(hebrew->Encode(0x5EA), 0xFA);    // tav
  EXPECT_EQ(hebrew->Encode(0x20AA), 0xA4);   // new sheqel sign
  EXPECT_EQ(hebrew->Encode(0xE4), -1);
  EXPECT_EQ(SingleByteCodePage::Find(437), nullptr);
  EXPECT_EQ(SingleByteCodePage::Find(65001), nullptr);
}

// Every assigned byte of every table comes back from its code point, so no
// code point is listed twice.
TEST(SingleByteCodePage, EveryByteRoundTrips) {
  // The loop expects a table for every number from 1250 to 1258.
  for (int number = 1250; number <= 1258; ++number) {
    const SingleByteCodePage* page = SingleByteCodePage::Find(number);
    ASSERT_NE(page, nullptr) << number;
    for (int i = 0; i < 128; ++i) {
      // High[i] holds the code point of byte 0x80 + i, and a zero there marks a byte with no
      // character.
      if (page->High[i] == 0) continue;
      // An assigned byte never maps below 0x80, so it cannot clash with the ASCII half.
      EXPECT_GE(page->High[i], 0x80) << number << " byte " << 0x80 + i;
      EXPECT_EQ(page->Encode(page->High[i]), 0x80 + i) << number << " byte " << 0x80 + i;
    }
  }
}

// Each case is one input that must be refused. Line is the line expected in the error, or 0 for a
// fault that belongs to no line. Message is text the error message must contain.
struct RefusedCase {
  const char* What;
  std::string Text;
  int Line;
  const char* Message;  // a part of the message
};

TEST(TranslationFile, RefusalsNameTheLine) {
  const std::string m = "***messages**\n";
  std::string big = m;
  while (big.size() <= kTranslationBlockLimit) big += "# " + std::string(1000, 'x') + "\n";
  const RefusedCase cases[] = {
      {"empty file", "", 1, "begins with the marker line"},
      {"no marker", "hello\n" + m, 1, "begins with the marker line"},
      {"marker in the middle of the first line", "x***messages**\n", 1, "marker line"},
      {"malformed line", m + "# fine\nhello\n", 3, "neither an entry"},
      {"key too short", m + "1234567=\"x\"\n", 2, "neither an entry"},
      {"key not at the line start", m + " " + kClose + "=\"x\"\n", 2, "neither an entry"},
      {"upper-case key", m + "0123ABCD=\"x\"\n", 2, "lower-case"},
      {"text without quotes", m + kClose + "=Schliessen\n", 2, "double quotes"},
      {"no closing quote", m + kClose + "=\"Schliessen\n", 2, "end with a double quote"},
      {"only the opening quote", m + kClose + "=\"\n", 2, "end with a double quote"},
      {"escaped closing quote", m + kClose + "=\"C:\\\"\n", 2, "escaped"},
      {"same key twice", m + kClose + "=\"a\"\n\n" + kClose + "=\"b\"\n", 4, "also on line 2"},
      {"placeholder dropped", m + kExtracting + "=\"Entpacke\"\n", 2, "placeholders"},
      {"placeholder changed", m + kExtracting + "=\"Entpacke %d\"\n", 2, "placeholders"},
      {"placeholder added", m + kClose + "=\"%s\"\n", 2, "placeholders"},
      {"bare percent sign", m + kExtracting + "=\"%s zu 50 %\"\n", 2, "placeholders"},
      {"size without star", m + kStartSize + "=\"150x100\"\n", 2, "WIDTH*HEIGHT"},
      {"size too small", m + kStartSize + "=\"5*100\"\n", 2, "WIDTH*HEIGHT"},
      {"size with a sign", m + kStartSize + "=\"+150*100\"\n", 2, "WIDTH*HEIGHT"},
      {"direction in lower case", m + kDirection + "=\"rtl\"\n", 2, "RTL"},
      {"beyond ASCII without a code page", m + "# ok\n" + kClose + "=\"Schließen\"\n", 3,
       "names no code page"},
      {"unknown code page", m + "codepage=65001\n", 2, "unknown code page"},
      {"code page not a number", m + "codepage=latin1\n", 2, "unknown code page"},
      {"second code page line", m + "codepage=1252\ncodepage=1252\n", 3, "second"},
      {"character outside the code page", m + "codepage=1252\n" + kClose + "=\"סגור\"\n", 3,
       "cannot be written in code page 1252"},
      {"not UTF-8",
       m + "codepage=1252\n" + kClose +
           "=\"Schlie\xDF"
           "en\"\n",
       3, "not UTF-8"},
      {"control character in an overlong form",
       m + "codepage=1252\n" + kClose +
           "=\"a\xE0\x80\x93"
           "b\"\n",
       3, "not UTF-8"},
      {"zero byte", m + kClose + "=\"a" + std::string(1, '\0') + "b\"\n", 2, "0x00"},
      {"form feed", m + "\n" + kClose + "=\"a\fb\"\n", 3, "0x0C"},
      {"signature byte", m + kClose + "=\"Zof!\x1A\"\n", 2, "0x1A"},
      {"block over 64 KiB", big, 0, "more than the 65536"},
  };
  // Each case checks three things: the refusal, the line reported, and that the message holds the
  // expected part. The message is printed when a check fails.
  for (const RefusedCase& c : cases) {
    TranslationFile file;
    TranslationFileError error;
    EXPECT_FALSE(Read(c.Text, file, error)) << c.What;
    EXPECT_EQ(error.Line, c.Line) << c.What << ": " << error.Message;
    EXPECT_NE(error.Message.find(c.Message), std::string::npos) << c.What << ": " << error.Message;
  }
}

// ASCII without a code-page line is taken byte for byte (line ends too); a
// last line without a line end gets one.
TEST(TranslationFile, AsciiIsUsedAsItIs) {
  // The marker line ends in CRLF and the Close entry ends in two spaces and a lone CR. Inside it
  // are the escapes \" and \\. The Install entry has no line end at all, so the block expected is
  // the input with "\r\n" appended.
  const std::string text = "***messages** German\r\n# remark\n\n" + kClose +
                           "=\"Schlie\\\"ssen\\\\\"  \r" + kInstall + "=\"Installieren\"";
  TranslationFile file;
  TranslationFileError error;
  ASSERT_TRUE(Read(text, file, error)) << error.Line << ": " << error.Message;
  // A file without a codepage line reports code page 0.
  EXPECT_EQ(file.CodePage, 0);
  EXPECT_EQ(file.Block, ToBytes(text + "\r\n"));
  EXPECT_TRUE(file.Warnings.empty());
}

// The texts are converted; escapes, quotes, remarks and line ends pass
// through as they are; a byte order mark is dropped.
TEST(TranslationFile, ConvertsToTheNamedCodePage) {
  // The input begins with the UTF-8 byte order mark EF BB BF, and the block expected has no such
  // bytes. Its text holds characters beyond ASCII in a remark and in two entries, along with
  // escapes and a %% pair.
  const std::string text = "\xEF\xBB\xBF***messages**\ncodepage=1255\n# הערה\n" + kClose +
                           "=\"סגור \\\"כאן\\\"\\n\"\r\n" + kExtracting + "=\"מחלץ %s (100%%)\"\n";
  TranslationFile file;
  TranslationFileError error;
  ASSERT_TRUE(Read(text, file, error)) << error.Line << ": " << error.Message;
  EXPECT_EQ(file.CodePage, 1255);
  // Each character beyond ASCII becomes one byte of code page 1255. The escapes, %s, %%, quotes
  // and line ends stay byte for byte.
  const std::string want = "***messages**\ncodepage=1255\n# \xE4\xF2\xF8\xE4\n" + kClose +
                           "=\"\xF1\xE2\xE5\xF8 \\\"\xEB\xE0\xEF\\\"\\n\"\r\n" + kExtracting +
                           "=\"\xEE\xE7\xEC\xF5 %s (100%%)\"\n";
  EXPECT_EQ(file.Block, ToBytes(want));

  const std::string german = "***messages**\r\ncodepage=1252\r\n" + kClose + "=\"Schließen\"\r\n";
  ASSERT_TRUE(Read(german, file, error)) << error.Message;
  EXPECT_EQ(file.Block, ToBytes("***messages**\r\ncodepage=1252\r\n" + kClose +
                                "=\"Schlie\xDF"
                                "en\"\r\n"));
}

// Entries the module would ignore or cut are taken with a warning: an unknown
// key, a message over 254 characters (an escape counts as one, a character
// beyond ASCII too).
TEST(TranslationFile, WarnsOfEntriesWithoutFullEffect) {
  const std::string fits = std::string(250, 'x') + "\\n\\\"\\\\ä";
  const std::string text = "***messages**\ncodepage=1252\n" + kStartSize + "=\"150*100\"\n" +
                           kDirection + "=\"RTL\"\n0badc0de=\"nothing\"\n" + kClose + "=\"" + fits +
                           "\"\n" + kInstall + "=\"" + fits + "y\"\n" + kExtracting + "=\"%s" +
                           fits + "\"\n";
  TranslationFile file;
  TranslationFileError error;
  ASSERT_TRUE(Read(text, file, error)) << error.Line << ": " << error.Message;
  ASSERT_EQ(file.Warnings.size(), 2u);
  EXPECT_NE(file.Warnings[0].find("line 5: the key 0badc0de"), std::string::npos)
      << file.Warnings[0];
  EXPECT_NE(file.Warnings[1].find("line 8: the installer shows at most 254"), std::string::npos)
      << file.Warnings[1];
}

// The module's search, as Part of its start-up does it: windows of 8,192
// bytes that advance by 8,176, at most 64 of them; the first marker wins, the
// first six bytes of the archive signature end the search.
int64_t ModuleSearch(const Bytes& file) {
  // The windows overlap by 8192 - 8176 = 16 bytes. The start positions scanned in one window end
  // where the next window begins, so no position is skipped.
  for (size_t window = 0; window < 64; ++window) {
    size_t start = window * 8176;
    // Once a window would start past the end of the file, the search has found nothing.
    if (start >= file.size()) return -1;
    size_t got = std::min<size_t>(8192, file.size() - start);
    // A window of fewer than 16 bytes has no position to scan. Returning here also keeps got - 16
    // from wrapping around.
    if (got < 16) return -1;
    // Stopping 16 bytes before the window's end keeps the 13-byte marker and the 6-byte signature
    // compare inside the bytes read.
    for (size_t i = 0; i <= got - 16; ++i) {
      const uint8_t* p = file.data() + start + i;
      // The marker is tested before the signature at each position, so a marker wins at the same
      // offset.
      if (std::equal(p, p + 13, reinterpret_cast<const uint8_t*>("***messages**"))) {
        return static_cast<int64_t>(start + i);
      }
      if (std::equal(p, p + 6, kSignature)) return -1;
    }
  }
  // The last window starts at 63 * 8176 = 515088, and its last scanned position is 515088 + 8176 =
  // 523264. No later offset is ever searched, which is the number the "module too large" refusal
  // names.
  return -1;
}

TEST(TranslationBlock, LandsWhereTheModuleFindsIt) {
  const Bytes block = ToBytes("***messages**\r\n" + kClose + "=\"Zu\"\r\n");
  // The sizes place the block at the start of the file, near the 8176 window step, and at
  // kTranslationMarkerLastStart, the latest place the search still reaches.
  const size_t sizes[] = {0, 100, 8176 - 5, 8176, 16384, kTranslationMarkerLastStart};
  for (size_t size : sizes) {
    Bytes module(size, 'M');
    std::string error;
    ASSERT_TRUE(AppendTranslationBlock(module, block, error)) << size << ": " << error;
    ASSERT_EQ(module.size(), size + block.size() + 1);
    EXPECT_EQ(module.back(), 0);
    Bytes installer = module;
    // The appended signature stands for the archive that follows the module in an installer, and
    // it would end the search if the marker came after it.
    installer.insert(installer.end(), kSignature, kSignature + kSignatureSize);
    // The marker is found exactly where the module used to end, so the block is appended directly.
    EXPECT_EQ(ModuleSearch(installer), static_cast<int64_t>(size)) << size;
  }
}

TEST(TranslationBlock, RefusesWhatTheModuleCannotFind) {
  const Bytes block = ToBytes("***messages**\r\n");
  struct Case {
    const char* What;
    Bytes Module;
    Bytes Block;
    const char* Message;
  };
  // This module already holds the 13 marker bytes, at offset 100.
  Bytes withMarker(300, 'M');
  std::copy(block.begin(), block.begin() + 13, withMarker.begin() + 100);
  // This module holds the first six bytes of the archive signature at offset 200, which is enough
  // to end the search.
  Bytes withArchive(300, 'M');
  std::copy(kSignature, kSignature + 6, withArchive.begin() + 200);
  // This block is padded with '#' to exactly kTranslationBlockLimit, and the next one is a single
  // byte longer.
  Bytes blockAtLimit = block;
  blockAtLimit.resize(kTranslationBlockLimit, '#');
  Bytes blockOverLimit = blockAtLimit;
  blockOverLimit.push_back('#');
  // "module too large" is one byte longer than the last marker start, so the marker would land
  // beyond the search.
  const Case cases[] = {
      {"module too large", Bytes(kTranslationMarkerLastStart + 1, 'M'), block, "first 523264"},
      {"module with a block", withMarker, block, "already holds a translation block"},
      {"module with an archive", withArchive, block, "holds an archive"},
      {"block over the limit", Bytes(10, 'M'), blockOverLimit, "more than the 65536"},
      {"block without its marker", Bytes(10, 'M'), ToBytes("**messages**\r\n"), "marker"},
  };
  for (const Case& c : cases) {
    Bytes module = c.Module;
    std::string error;
    EXPECT_FALSE(AppendTranslationBlock(module, c.Block, error)) << c.What;
    // A refused call must leave the module as it was.
    EXPECT_EQ(module, c.Module) << c.What;
    EXPECT_NE(error.find(c.Message), std::string::npos) << c.What << ": " << error;
  }
  // Five bytes of the signature do not stop the search; a block of exactly
  // 64 KiB is read whole.
  Bytes partial(300, 'M');
  // Only five signature bytes are present, so the search goes on and the append is taken.
  std::copy(kSignature, kSignature + 5, partial.begin() + 200);
  std::string error;
  EXPECT_TRUE(AppendTranslationBlock(partial, blockAtLimit, error)) << error;
}

}  // namespace
