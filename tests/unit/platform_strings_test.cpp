// Strings, code pages and the byte buffer: the result conventions other layers
// rely on, the UTF-8 decoder's stops and the bounded formatter.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

#include "platform/byte_array.hpp"
#include "platform/code_pages.hpp"
#include "platform/strings.hpp"

namespace {

// StringCompare and CompareBytes report only equal (0) or unequal (-1). "abd" against "abc" also
// gives -1, so callers must not read the sign as an order. StringCompareN stops at the count or at
// a terminator, so "ab" against "ab" with a limit of 10 is equal, while a shorter string against a
// longer one is not.
TEST(StringCompare, EqualityOnlyNoOrdering) {
  EXPECT_EQ(StringCompare("abc", "abd"), -1);
  EXPECT_EQ(StringCompare("abd", "abc"), -1);
  EXPECT_EQ(StringCompare("abc", "abc"), 0);
  EXPECT_EQ(StringCompare("ab", "abc"), -1);
  EXPECT_EQ(StringCompareN("abcX", "abcY", 3), 0);
  EXPECT_EQ(StringCompareN("ab", "ab", 10), 0);
  EXPECT_EQ(StringCompareN("ab", "abc", 10), -1);
  EXPECT_EQ(CompareBytes("abc", "abd", 3), -1);
  EXPECT_EQ(CompareBytes("abd", "abc", 3), -1);
  // Only the first two bytes are compared here, so the differing third byte is ignored.
  EXPECT_EQ(CompareBytes("abd", "abc", 2), 0);
}

// Unlike StringCompare, the case-blind comparisons return -1, 0 or 1 by order, and a prefix sorts
// before the longer string.
TEST(CompareNoCase, OrderedAndCaseBlind) {
  EXPECT_EQ(CompareNoCase("README", "readme"), 0);
  EXPECT_EQ(CompareNoCase("a", "B"), -1);
  EXPECT_EQ(CompareNoCase("b", "A"), 1);
  EXPECT_EQ(CompareNoCase("ab", "abc"), -1);
  EXPECT_EQ(CompareNoCaseN("__ZOF_tmp", "__zof_", 6), 0);
  // "__zo" ends after four characters, so within the six-character limit its terminator meets 'f'
  // and the strings differ; the limit does not let a short string match a longer prefix.
  EXPECT_NE(CompareNoCaseN("__zo", "__zof_", 6), 0);
  EXPECT_EQ(CompareNoCaseN("abcdef", "ABCxyz", 3), 0);
}

// CopyBounded takes the buffer size including the terminator. Size 1 writes only the terminator,
// size 4 keeps three characters, and size 0 writes nothing at all.
TEST(CopyBounded, AlwaysTerminatesWithinSize) {
  char buffer[4] = {'x', 'x', 'x', 'x'};
  CopyBounded(buffer, "abcdef", 1);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 'x');
  CopyBounded(buffer, "abcdef", sizeof(buffer));
  EXPECT_STREQ(buffer, "abc");
  buffer[0] = 'q';
  CopyBounded(buffer, "abc", 0);
  EXPECT_EQ(buffer[0], 'q');
  // AppendBounded's size is the whole buffer, not the free space left: 2 existing characters plus
  // 5 appended plus the terminator fill all 8 bytes.
  char appended[8] = "ab";
  AppendBounded(appended, "cdefghij", sizeof(appended));
  EXPECT_STREQ(appended, "abcdefg");
  // WideCopyBounded counts in WideChar units, so 3 units keep two characters and the terminator.
  WideChar wide[3];
  WideCopyBounded(wide, u"xyz", 3);
  EXPECT_EQ(std::u16string(wide), u"xy");
}

// StringCopy returns a pointer to the terminator it wrote, so a following copy can start there.
TEST(StringCopy, ReturnsTerminatorAndCopyAtMostLeavesUnterminated) {
  char buffer[8];
  char* end = StringCopy(buffer, "abc");
  EXPECT_EQ(end, buffer + 3);
  EXPECT_EQ(*end, 0);
  // CopyAtMost writes at most the count and adds no terminator when the source is longer. With a
  // shorter source it copies the terminator and stops, leaving the rest of the buffer as it was.
  char raw[4] = {'z', 'z', 'z', 'z'};
  CopyAtMost(raw, "abcdef", 2);
  EXPECT_EQ(raw[1], 'b');
  EXPECT_EQ(raw[2], 'z');
  CopyAtMost(raw, "a", 4);
  EXPECT_EQ(raw[1], 0);
  EXPECT_EQ(raw[2], 'z');
}

TEST(MoveBytes, HandlesOverlapBothWays) {
  char text[] = "abcdef";
  // The four bytes "abcd" land at offsets 1 to 4 as if read before any were overwritten, giving
  // "aabcdf"; the final 'f' is untouched.
  MoveBytes(text + 1, text, 4);
  EXPECT_STREQ(text, "aabcdf");
  char other[] = "abcdef";
  MoveBytes(other, other + 2, 4);
  EXPECT_STREQ(other, "cdefef");
}

TEST(Finders, NarrowAndWide) {
  const char* text = "a.b.c";
  EXPECT_EQ(FindChar(text, '.'), text + 1);
  EXPECT_EQ(FindLastChar(text, '.'), text + 3);
  EXPECT_EQ(FindChar(text, 'z'), nullptr);
  // FindFirstOf returns the earliest position holding any listed character, not the first listed
  // character: 'b' at offset 2 comes before 'c' at offset 4.
  EXPECT_EQ(FindFirstOf(text, "cb"), text + 2);
  const WideChar* wide = u"a.b.c";
  EXPECT_EQ(WideFindChar(wide, u'.'), wide + 1);
  EXPECT_EQ(WideFindLastChar(wide, u'.'), wide + 3);
  EXPECT_EQ(WideFindFirstOf(wide, u"zc"), wide + 4);
  // ParseDecimal reads leading digits and stops at the first non-digit, so "0123x9" gives 123. A
  // leading minus sign is not a digit, so "-5" yields 0.
  EXPECT_EQ(ParseDecimal("0123x9"), 123u);
  EXPECT_EQ(ParseDecimal("-5"), 0u);
  EXPECT_EQ(WideParseDecimal(u"42 "), 42u);
  // EmptyIfNull turns a null pointer into an empty wide string, so its length is 0.
  EXPECT_EQ(WideLength(EmptyIfNull(nullptr)), 0u);
}

// Packs the variadic arguments into a va_list so the portable formatter has FormatText's signature
// and can sit in the same table.
int Portable(char* buffer, size_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int n = FormatTextPortableV(buffer, size, format, arguments);
  va_end(arguments);
  return n;
}

// The platform formatter (Windows) and our own subset must agree on these.
TEST(FormatText, SubsetTable) {
  char buffer[1100];
  const struct {
    int (*format)(char*, size_t, const char*, ...);
    const char* name;
  } formatters[] = {{FormatText, "platform"}, {Portable, "portable"}};
  for (const auto& f : formatters) {
    SCOPED_TRACE(f.name);
    // The return is the count of characters written without the terminator: "setup.7.tmp" gives
    // 11.
    EXPECT_EQ(f.format(buffer, sizeof(buffer), "%s.%d.tmp", "setup", 7), 11);
    EXPECT_STREQ(buffer, "setup.7.tmp");
    // 4000000000 exceeds int, so %u must print it as unsigned; %i takes the signed -12.
    f.format(buffer, sizeof(buffer), "%u|%x|%X|%c|%%|%i", 4000000000u, 255u, 255u, 'Q', -12);
    EXPECT_STREQ(buffer, "4000000000|ff|FF|Q|%|-12");
    f.format(buffer, sizeof(buffer), "[%5d][%-5d][%05d][%.2s][%3s]", 42, 42, 42, "abc", "x");
    EXPECT_STREQ(buffer, "[   42][42   ][00042][ab][  x]");
    // %S and %ls take wide strings and %hs a narrow one, and all three come out as narrow text.
    f.format(buffer, sizeof(buffer), "%S|%ls|%hs", u"wide", u"w2", "narrow");
    EXPECT_STREQ(buffer, "wide|w2|narrow");
    f.format(buffer, sizeof(buffer), "%#x %ld %lu", 26u, -3L, 5UL);
    EXPECT_STREQ(buffer, "0x1a -3 5");
  }
}

// Output stops at 1023 characters even though the buffer holds 1100. The return counts what was
// written, not what the full text would need.
TEST(FormatText, CutAt1023AndAtBufferSize) {
  std::string longText(2000, 'a');
  char buffer[1100];
  EXPECT_EQ(FormatText(buffer, sizeof(buffer), "%s", longText.c_str()), 1023);
  EXPECT_EQ(strlen(buffer), 1023u);
  EXPECT_EQ(Portable(buffer, sizeof(buffer), "%s", longText.c_str()), 1023);
  char small[6];
  // With a 6-byte buffer, "abcd-99" is cut to five characters plus the terminator and the return
  // is 5, unlike snprintf, which returns the untruncated length.
  EXPECT_EQ(FormatText(small, sizeof(small), "%s-%d", "abcd", 99), 5);
  EXPECT_STREQ(small, "abcd-");
  EXPECT_EQ(Portable(small, sizeof(small), "%s-%d", "abcd", 99), 5);
  EXPECT_STREQ(small, "abcd-");
}

TEST(Utf8ToWide, StopsAndLimits) {
  const struct {
    const char* source;
    size_t size;
    std::u16string expected;
  } cases[] = {
      {"a\xC3\x28", 16, u"a"},                        // 0x28 is not a continuation byte
      {"\xF0\x9F\x98\x80", 16, u"\xD83D\xDE00"},      // a surrogate pair
      {"ab", 2, u"a"},                                // one unit reserved for the terminator
      {"\xF0\x9F\x98\x80", 2, u""},                   // a pair does not fit in one unit
      {"x\xF0\x9F\x98\x80y", 3, u"x"},                // nor in the last free unit
      {"\xC3\xA4\xE2\x82\xAC", 16, u"\x00E4\x20AC"},  // two and three bytes
      {"a\x80"
       "b",
       16, u"a"},                           // stray continuation byte
      {"a\xF8\x88\x80\x80\x80", 16, u"a"},  // 11111xxx
      {"\xF4\x90\x80\x80", 16, u""},        // above 0x10FFFF
      {"\xC0\xAF", 16, u"/"},               // overlong form decodes by the formula
      {"\xED\xA0\x80", 16, u"\xD800"},      // an encoded surrogate likewise
      {"abc\xE2\x82", 16, u"abc"},          // cut at the terminator
  };
  for (const auto& c : cases) {
    WideChar out[16];
    // The '#' fill shows that the decoder writes a terminator after the last unit; without one,
    // the string built from out would take in the fill.
    for (WideChar& u : out) u = u'#';
    // The size is in WideChar units and includes the terminator; the return counts the units
    // written before it.
    const size_t n = Utf8ToWide(c.source, out, c.size);
    EXPECT_EQ(std::u16string(out), c.expected) << c.source;
    EXPECT_EQ(n, c.expected.size());
  }
}

// Both conversions return false when the text does not fit, and the checks after each show that
// the buffer still holds a terminated string shorter than its size.
TEST(CodePages, WideRoundTripAndBoundedFailure) {
  char narrow[32];
  WideChar wide[32];
  ASSERT_TRUE(AnsiToWide("Setup-1.exe", wide, 32));
  EXPECT_EQ(std::u16string(wide), u"Setup-1.exe");
  ASSERT_TRUE(WideToAnsi(wide, narrow, sizeof(narrow)));
  EXPECT_STREQ(narrow, "Setup-1.exe");
  EXPECT_FALSE(WideToAnsi(u"too long for this", narrow, 4));
  EXPECT_LT(strlen(narrow), 4u);
  EXPECT_FALSE(AnsiToWide("too long for this", wide, 4));
  EXPECT_LT(std::u16string(wide).size(), 4u);
}

TEST(CodePages, OemConversionsAndUpperCase) {
  char ansi[16];
  OemToAnsi("plain", ansi, sizeof(ansi));
  EXPECT_STREQ(ansi, "plain");
  // OEM 0x84 is a-umlaut in the OEM code pages this module meets (437, 850).
  OemToAnsi("\x84", ansi, sizeof(ansi));
  WideChar wide[4];
  ASSERT_TRUE(AnsiToWide(ansi, wide, 4));
  EXPECT_EQ(wide[0], 0x00E4);
  char oem[16];
  AnsiToOem(ansi, oem, sizeof(oem));
  EXPECT_STREQ(oem, "\x84");
  EXPECT_STREQ(OemToAnsiShared("\x84"), ansi);
  EXPECT_EQ(UpperOemChar('i'), 'I');
  EXPECT_EQ(UpperOemChar('a'), 'A');
  EXPECT_EQ(UpperOemChar('\x84'), '\x8E');  // a-umlaut -> A-umlaut
  EXPECT_EQ(UpperOemChar('1'), '1');
  EXPECT_EQ(UpperAnsiChar('q'), 'Q');
  char small[3];
  // OemToAnsi cuts at the buffer size: 3 bytes keep "ab" and the terminator.
  OemToAnsi("abcdef", small, sizeof(small));
  EXPECT_STREQ(small, "ab");
}

// A tab fails as a control character, and so do narrow bytes or wide units above 0x7F; the
// backslash and tilde pass.
TEST(CodePages, PlainAsciiAndByteOrder) {
  EXPECT_TRUE(IsPlainAscii("C:\\data\\a.txt"));
  EXPECT_FALSE(IsPlainAscii("a\tb"));
  EXPECT_FALSE(IsPlainAscii("\xC3\xA4"));
  EXPECT_TRUE(IsPlainAscii(u"~x"));
  EXPECT_FALSE(IsPlainAscii(u"\x00E4"));
  uint8_t bytes[8] = {};
  // Each unit is written low byte first, so 0x1234 becomes 0x34, 0x12. The return of 3 counts both
  // characters and the terminator unit, whose two zero bytes are checked too.
  EXPECT_EQ(WideToBytesLE(u"\x1234"
                          u"A",
                          bytes, 4),
            3u);
  const uint8_t expected[6] = {0x34, 0x12, 0x41, 0x00, 0x00, 0x00};
  EXPECT_EQ(memcmp(bytes, expected, 6), 0);
  WideChar back[4];
  EXPECT_EQ(BytesLEToWide(bytes, back, 4), 3u);
  EXPECT_EQ(std::u16string(back),
            u"\x1234"
            u"A");
}

TEST(ByteArray, GrowsKeepsAndZeroes) {
  ByteArray array;
  array.Append("abc", 3);
  // Growing with Resize zero-fills the new bytes, as the memcmp against "abc\0\0\0" shows.
  array.Resize(6);
  EXPECT_EQ(array.Size(), 6u);
  EXPECT_EQ(memcmp(array.Data(), "abc\0\0\0", 6), 0);
  // A thousand appends of 10 bytes force repeated growth: the size becomes 6 + 10000 = 10006, and
  // the last byte is '9'.
  for (int i = 0; i < 1000; i++) array.Append("0123456789", 10);
  EXPECT_EQ(array.Size(), 10006u);
  EXPECT_EQ(array[10005], '9');
  ByteArray moved(std::move(array));
  EXPECT_EQ(moved.Size(), 10006u);
  // The moved-from array gives up its buffer, so Data returns null.
  EXPECT_EQ(array.Data(), nullptr);
  // Shrinking to 2 and growing to 4 zeroes the regained bytes, so the old 'c' at index 2 does not
  // come back.
  moved.Resize(2);
  moved.Resize(4);
  EXPECT_EQ(moved[2], 0);
  moved.Wipe();
  EXPECT_EQ(moved[0], 0);
  // Free releases the storage, so the capacity drops to 0, whereas Wipe only zeroed the contents.
  moved.Free();
  EXPECT_EQ(moved.Capacity(), 0u);

  ByteArray self;
  self.Append("0123456789abcdef", 16);
  // A capacity of exactly 16 means the next append of 16 bytes must grow the buffer.
  ASSERT_EQ(self.Capacity(), 16u);
  self.Append(self.Data(), 16);  // its own bytes, while the buffer moves
  // The second half matches the first, so the source bytes are read from the old buffer before it
  // is released.
  EXPECT_EQ(memcmp(self.Data(), "0123456789abcdef0123456789abcdef", 32), 0);
}

}  // namespace
