// Names, paths and wildcards: tables of the cases that decide where an
// extracted file lands and which entries a mask selects.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_pages.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"

namespace {

// Widens by copying each byte into one char16_t unit, which gives the same text only for bytes
// below 0x80; every string passed here stays in that range.
std::u16string W(const char* ascii) {
  return std::u16string(ascii, ascii + strlen(ascii));
}

// The name part starts after the last '\' or '/' or after a drive colon, so a bare drive or a
// trailing separator gives an empty name, and a share path gives its share name.
TEST(NamePart, SplitsAfterLastSeparatorOrDrive) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"C:", ""},      {"dir/", ""},         {"", ""},           {"a\\b\\c.txt", "c.txt"},
      {"a/b\\c", "c"}, {"C:f.txt", "f.txt"}, {"plain", "plain"}, {"\\\\srv\\share", "share"},
  };
  // Each row is checked in both the narrow and the wide form, and the streamed path identifies the
  // failing row.
  for (const auto& c : cases) {
    EXPECT_STREQ(NamePart(c.path), c.name) << c.path;
    const std::u16string wide = W(c.path);
    EXPECT_EQ(std::u16string(NamePartW(wide.c_str())), W(c.name)) << c.path;
  }
}

// These checks compare pointers, not text: for empty input both functions return the very pointer
// they were given, and LastCharOf("abc") points at its final byte.
TEST(NamePart, EmptyStringReturnsItself) {
  const char* empty = "";
  EXPECT_EQ(NamePart(empty), empty);
  EXPECT_EQ(LastCharOf(empty), empty);
  EXPECT_STREQ(LastCharOf("abc"), "c");
}

// Only a dot in the name part counts, so "a.b\\c" has no extension, while a trailing dot yields
// ".". ExtensionIs takes the extension without its dot and ignores case.
TEST(ExtensionPart, OnlyInTheNamePart) {
  EXPECT_EQ(ExtensionPart("a.b\\c"), nullptr);
  EXPECT_STREQ(ExtensionPart("c."), ".");
  EXPECT_STREQ(ExtensionPart("dir.x\\file.tar.gz"), ".gz");
  EXPECT_TRUE(ExtensionIs("setup.EXE", "exe"));
  EXPECT_FALSE(ExtensionIs("setup", "exe"));
  EXPECT_FALSE(ExtensionIs("a.exe\\b", "exe"));
}

// The root keeps its separator ("C:\\f" gives "C:\\"), but any other last separator is dropped.
// With "a\\b\\" only the empty last part goes, leaving "a\\b".
TEST(RemoveNamePart, KeepsRoots) {
  const struct {
    const char* path;
    const char* result;
  } cases[] = {
      {"C:\\dir\\f", "C:\\dir"},
      {"C:\\f", "C:\\"},
      {"C:f", "C:"},
      {"\\f", "\\"},
      {"f", ""},
      {"a\\f", "a"},
      {"a\\b\\", "a\\b"},
  };
  for (const auto& c : cases) {
    // RemoveNamePart edits in place, so each row is copied into a 64-byte buffer that holds every
    // path in the table.
    char buffer[64];
    strcpy(buffer, c.path);
    RemoveNamePart(buffer);
    EXPECT_STREQ(buffer, c.result) << c.path;
  }
}

// The copy runs through the last separator. "dir\\sub\\" is 8 characters, so an 8-byte buffer
// keeps 7 plus the terminator and loses the separator. A bare name gives an empty string.
TEST(CopyDirPart, KeepsSeparatorAndIsBounded) {
  char buffer[8];
  CopyDirPart("dir\\sub\\f.txt", buffer, sizeof(buffer));
  EXPECT_STREQ(buffer, "dir\\sub");  // 8 bytes: cut to 7 characters
  char big[64];
  CopyDirPart("dir\\sub\\f.txt", big, sizeof(big));
  EXPECT_STREQ(big, "dir\\sub\\");
  CopyDirPart("f.txt", big, sizeof(big));
  EXPECT_STREQ(big, "");
}

// Drive roots always end in '\', which is added for "D:". A share root gets its '\' only when more
// follows. A server with no share, a relative path or a digit before the colon gives an empty
// root.
TEST(PathRoot, DrivesAndShares) {
  const struct {
    const char* path;
    const char* root;
  } cases[] = {
      {"c:\\x", "c:\\"},
      {"D:", "D:\\"},
      {"\\\\srv\\share", "\\\\srv\\share"},
      {"\\\\srv\\share\\dir\\f", "\\\\srv\\share\\"},
      {"\\\\srv", ""},
      {"x\\y", ""},
      {"1:\\x", ""},
  };
  for (const auto& c : cases) {
    // The "junk" prefill shows that PathRoot writes the empty string rather than leaving the
    // buffer as it was.
    char root[64] = "junk";
    PathRoot(c.path, root, sizeof(root));
    EXPECT_STREQ(root, c.root) << c.path;
  }
}

// A null destination converts in place, while a destination leaves the source unchanged. "x/y"
// needs exactly 4 bytes with its terminator, but "wxyz" needs 5, so the output is left empty
// rather than cut short.
TEST(SlashesToBackslashes, InPlaceAndBoundedCopy) {
  char path[] = "a/b/c";
  SlashesToBackslashes(path, nullptr, 0);
  EXPECT_STREQ(path, "a\\b\\c");
  char source[] = "x/y";
  char out[4];
  SlashesToBackslashes(source, out, sizeof(out));
  EXPECT_STREQ(out, "x\\y");
  EXPECT_STREQ(source, "x/y");
  char tooLong[] = "wxyz";
  SlashesToBackslashes(tooLong, out, sizeof(out));
  EXPECT_STREQ(out, "");
}

// Roots, drives, "\\\\?\\" and share prefixes, and leading "." or ".." parts are stripped, as are
// ".." runs that climb above the start. A ".." after an ordinary last part ("x\\..") stays. The
// narrow and wide forms differ where only ".." is left (narrow gives empty, wide keeps it) and for
// "C:\\\\srv\\share\\x". Device names and control bytes pass through unchanged.
TEST(SafeRelativeName, HostileNamesStayBelowTheDestination) {
  const struct {
    const char* name;
    const char* narrow;
    const char* wide;
  } cases[] = {
      {"a\\..\\..\\b", "b", "b"},
      {"C:\\x\\y", "x\\y", "x\\y"},
      {"\\\\srv\\share\\d\\f", "d\\f", "d\\f"},
      {".\\.\\f", "f", "f"},
      {"..\\f", "f", "f"},
      {"...\\f", "f", "f"},
      {".f", ".f", ".f"},
      {"\\\\srv", "srv", "srv"},
      {"..", "", ".."},
      {"../x", "x", "x"},
      {"/../../etc", "etc", "etc"},
      {"c:..\\x", "x", "x"},
      {"C:\\x", "x", "x"},
      {"C:\\\\srv\\share\\x", "srv\\share\\x", "x"},
      {"a\\b\\..\\..\\..\\c", "c", "c"},
      {"\\\\?\\C:\\x", "x", "x"},
      {"C:C:\\x", "x", "x"},
      {"/etc/passwd", "etc/passwd", "etc/passwd"},
      {"a\\..\\..", "", ".."},
      {"x\\..", "x\\..", "x\\.."},
      {"CON", "CON", "CON"},
      {"dir\\NUL.txt", "dir\\NUL.txt", "dir\\NUL.txt"},
      {"a\x01\x1f"
       "b",
       "a\x01\x1f"
       "b",
       "a\x01\x1f"
       "b"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    char out[kMaxPath];
    const char* safe = SafeRelativeName(c.name, out);
    EXPECT_STREQ(safe, c.narrow) << c.name;
    EXPECT_STREQ(out, c.narrow) << c.name;
    // The narrow result must point into the input itself, somewhere from its start up to its
    // terminator, so a caller can use the returned pointer without reading out.
    EXPECT_TRUE(safe >= c.name && safe <= c.name + strlen(c.name));
    const std::u16string wide = W(c.name);
    WideChar wideOut[kMaxPath];
    EXPECT_EQ(std::u16string(SafeRelativeNameW(wide.c_str(), wideOut)), W(c.wide)) << c.name;
    EXPECT_EQ(std::u16string(wideOut), W(c.wide)) << c.name;
  }
}

// Copies are cut to the buffer: 3000 characters leave kMaxPath - 1 plus the terminator. With a
// size of 4, "abcdef" (after "C:\\" is stripped) keeps "abc".
TEST(SafeRelativeName, CopyIsBounded) {
  std::string longName(3000, 'a');
  char out[kMaxPath];
  SafeRelativeName(longName.c_str(), out);
  EXPECT_EQ(strlen(out), kMaxPath - 1);
  char small[4];
  SafeRelativeName("C:\\abcdef", small, sizeof(small));
  EXPECT_STREQ(small, "abc");
}

// Matching ignores case. '?' needs exactly one character. A mask ending in "." or ".*" also
// matches a name with no extension. An empty mask matches only an empty name. A lone '*' matches
// an empty name, but runs of two or more stars do not.
TEST(MatchWildcard, Table) {
  const struct {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.txt", "A.TXT", true},
      {"*.txt", "a.b.txt", true},
      {"*.txt", "a.txt.bak", false},
      {"*.", "readme", true},
      {"*.", "readme.", true},
      {"*.", "a.b", false},
      {"a?c", "ac", false},
      {"a?c", "abc", true},
      {"*", "", true},
      {"**", "", false},
      {"*", "anything", true},
      {"*.*", "noext", true},
      {"abc.*", "abc", true},
      {"abc.", "abc", true},
      {"abc", "abcd", false},
      {"?", "", false},
      {"*a", "ba", true},
      {"*a*b", "xaxxb", true},
      {"*a*b", "xaxxc", false},
      {"a*", "a", true},
      {"*.t?t", "x.txt", true},
      {"*.txt", "txt", false},
      {"README", "readme", true},
      {"*.tar.gz", "a.tar.gz", true},
      {"", "", true},
      {"", "a", false},
      // Runs of stars: the same results as star by star.
      {"**.", "a.b", true},
      {"***", "", false},
      {"***", "x", true},
      {"a**b", "ab", true},
      {"**x", "x", true},
      {"**.*", "", false},
      {"*?*", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchWildcard(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
}

// The name's own '*' characters are ordinary text here. The 200-star mask must fail on a name
// without the final '@' and succeed once it is appended.
TEST(MatchWildcard, LongStarRunsDoNotBacktrackPerStar) {
  const std::string mask = std::string(200, '*') + "@";
  const std::string name = std::string(300, '*') + "x";
  EXPECT_FALSE(MatchWildcard(mask.c_str(), name.c_str()));
  EXPECT_TRUE(MatchWildcard(mask.c_str(), (name + "@").c_str()));
}

// A plain mask with no separator names a directory prefix ("doc" takes doc and everything below,
// not "docs"), and a trailing separator limits it to direct children. Wildcard masks test the last
// part at any depth. A last part beginning with "__ZOF_", in any case, is never matched by "*".
TEST(MatchPathMask, Table) {
  const struct {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"doc", "doc\\a.txt", true},
      {"doc", "doc", true},
      {"doc", "docs\\a.txt", false},
      {"doc\\", "doc\\a.txt", true},
      {"doc\\", "doc\\sub\\b.txt", false},
      {"*", "sub\\__ZOF_tmp", false},
      {"*", "__zof_x", false},
      {"*", "sub\\deep\\file", true},
      {"*.txt", "a\\b\\c.TXT", true},
      {"*.txt", "a\\b\\c.doc", false},
      {"doc\\*.txt", "doc\\a.txt", true},
      {"doc\\*.txt", "doc\\sub\\a.txt", true},
      {"doc\\*.txt", "other\\a.txt", false},
      {"d*\\*.txt", "doc\\a.txt", true},
      {"DOC\\A.TXT", "doc\\a.txt", true},
      {"doc\\a.txt", "doc\\sub\\a.txt", false},
      {"a.txt", "doc\\a.txt", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchPathMask(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
}

// The forms with case: the same rules, letters compared as they are.
TEST(MatchPathMask, WithCase) {
  // These are the same path rules with exact letters: "*." still matches an extensionless
  // "README", "readme.*" fails only on case, and the "__ZOF_" exclusion still holds.
  const struct {
    const char* mask;
    const char* name;
    bool match;
  } cases[] = {
      {"*.txt", "a\\b\\c.txt", true},      {"*.txt", "a\\b\\c.TXT", false},
      {"*.TXT", "a\\b\\c.TXT", true},      {"doc", "doc\\a.txt", true},
      {"Doc", "doc\\a.txt", false},        {"doc\\", "DOC\\a.txt", false},
      {"doc\\*.txt", "Doc\\a.txt", false}, {"doc\\a.txt", "doc\\a.txt", true},
      {"d?c\\A*", "doc\\abc", false},      {"*.", "README", true},
      {"readme.*", "README", false},       {"*", "sub\\__ZOF_tmp", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchPathMaskCase(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
  }
  // One mask shows the difference: MatchWildcardCase rejects "axxby", while MatchWildcard accepts
  // it.
  EXPECT_TRUE(MatchWildcardCase("a*B?", "axxBy"));
  EXPECT_FALSE(MatchWildcardCase("a*B?", "axxby"));
  EXPECT_TRUE(MatchWildcard("a*B?", "axxby"));
}

// A non-empty wide name alone decides, even against a narrow name with wildcards. An empty wide
// name falls back to the narrow one, and two nulls give false.
TEST(HasWildcards, WideNameWinsWhenPresent) {
  EXPECT_TRUE(HasWildcards("a*", nullptr));
  EXPECT_FALSE(HasWildcards("a*", u"plain"));
  EXPECT_TRUE(HasWildcards("plain", u"a?"));
  EXPECT_TRUE(HasWildcards("a?", u""));
  EXPECT_FALSE(HasWildcards(nullptr, nullptr));
}

// Only an ASCII letter followed by a colon counts. A digit, an empty string or a missing colon
// fails.
TEST(IsDriveLetterPath, LettersOnly) {
  EXPECT_TRUE(IsDriveLetterPath("c:"));
  EXPECT_TRUE(IsDriveLetterPath("Z:\\x"));
  EXPECT_FALSE(IsDriveLetterPath("1:"));
  EXPECT_FALSE(IsDriveLetterPath(""));
  EXPECT_FALSE(IsDriveLetterPath("c"));
}

// <L> stands for a component of 250 characters, <N> for one that makes
// "C:\<N>" one character shorter than the length from which the extended
// form is made.
std::u16string Expand(const char* text) {
  // Every occurrence of each marker is replaced in turn. The loop ends because the replacement
  // text holds no '<'. <N> has kShortPathLimit - 4 units, so "C:\\<N>" has kShortPathLimit - 1.
  std::string out = text;
  const std::pair<const char*, std::string> marks[] = {
      {"<L>", std::string(250, 'l')},
      {"<N>", std::string(kShortPathLimit - 4, 'n')},
  };
  for (const auto& mark : marks) {
    for (size_t at; (at = out.find(mark.first)) != std::string::npos;) {
      out.replace(at, 3, mark.second);
    }
  }
  return W(out.c_str());
}

// "C:\\<N>" sits one unit under the limit and stays as it is, while "C:\\<N>x" reaches it and gets
// the prefix. A root-relative "\\<L>" takes its drive or share from the current directory.
// Relative paths stay as they are when the current directory is empty or already prefixed.
TEST(MakeExtendedPath, Table) {
  const struct {
    const char* path;
    const char* current;
    const char* expected;
  } cases[] = {
      // Short paths, paths with a prefix, paths relative to a drive's own
      // current directory or without a usable one stay as they are.
      {"C:\\a\\b.txt", "C:\\w", "C:\\a\\b.txt"},
      {"a\\..\\b", "C:\\w", "a\\..\\b"},
      {"C:\\<N>", "", "C:\\<N>"},
      {"\\\\?\\C:\\<L>\\..\\x", "C:\\w", "\\\\?\\C:\\<L>\\..\\x"},
      {"\\\\.\\pipe\\<L>", "C:\\w", "\\\\.\\pipe\\<L>"},
      {"<L>", "", "<L>"},
      {"<L>", "\\\\?\\C:\\w", "<L>"},
      {"c:<L>", "C:\\w", "c:<L>"},
      // Long ones get it, '/' made '\\', '.', '..' and empty parts resolved;
      // names stay as they are, a trailing separator goes.
      {"C:\\<N>x", "", "\\\\?\\C:\\<N>x"},
      {"C:/<L>//f.txt", "", "\\\\?\\C:\\<L>\\f.txt"},
      {"C:\\a\\.\\b\\..\\<L>\\.\\f", "", "\\\\?\\C:\\a\\<L>\\f"},
      {"C:\\..\\..\\<L>", "", "\\\\?\\C:\\<L>"},
      {"C:\\<L>\\", "", "\\\\?\\C:\\<L>"},
      {"C:\\<L>\\name. .", "", "\\\\?\\C:\\<L>\\name. ."},
      {"C:\\<L>\\..", "", "\\\\?\\C:\\"},
      // Relative paths under the current directory or at its root.
      {"<L>\\f", "C:\\w\\", "\\\\?\\C:\\w\\<L>\\f"},
      {"f.txt", "C:\\<L>", "\\\\?\\C:\\<L>\\f.txt"},
      {"..\\..\\..\\<L>", "C:\\w", "\\\\?\\C:\\<L>"},
      {"\\<L>", "d:\\w", "\\\\?\\d:\\<L>"},
      // Network paths.
      {"\\\\srv\\share\\<L>\\f", "", "\\\\?\\UNC\\srv\\share\\<L>\\f"},
      {"//srv/share/../<L>", "", "\\\\?\\UNC\\srv\\share\\<L>"},
      {"<L>", "\\\\srv\\share\\d", "\\\\?\\UNC\\srv\\share\\d\\<L>"},
      {"\\<L>", "\\\\srv\\share\\d", "\\\\?\\UNC\\srv\\share\\<L>"},
      // A long path that resolves short still needs the prefix (the system
      // checks the length it is given).
      {"a\\<L>\\..\\b", "C:\\w", "\\\\?\\C:\\w\\a\\b"},
  };
  for (const auto& c : cases) {
    const std::u16string path = Expand(c.path);
    const std::u16string current = Expand(c.current);
    // Every row must succeed into a buffer of kExtendedPathSize.
    WideChar out[kExtendedPathSize];
    ASSERT_TRUE(MakeExtendedPath(path.c_str(), current.c_str(), out, kExtendedPathSize)) << c.path;
    EXPECT_EQ(std::u16string(out), Expand(c.expected)) << c.path << " in " << c.current;
  }
}

// The result is the 4-unit "\\\\?\\" plus the path, needing path.size() + 5 units with its
// terminator. Only path.size() + 4 are offered, so the call fails, and the last '#' proves nothing
// was written past that count. Offering path.size() + 5 fits exactly.
TEST(MakeExtendedPath, FailsWhenTheResultDoesNotFit) {
  const std::u16string path = Expand("C:\\<L>\\f");
  // Room for all but the terminator, and one unit beyond that must stay.
  std::u16string out(path.size() + 5, u'#');
  EXPECT_FALSE(MakeExtendedPath(path.c_str(), nullptr, &out[0], out.size() - 1));
  EXPECT_EQ(out.back(), u'#');
  WideChar fits[kExtendedPathSize];
  EXPECT_TRUE(MakeExtendedPath(path.c_str(), nullptr, fits, path.size() + 5));
  // A relative path joined to a current directory beyond the limit of a path.
  const std::u16string name(kMaxPath / 2, u'n');
  const std::u16string current = u"C:\\" + std::u16string(kMaxPath / 2 + 8, u'c');
  EXPECT_FALSE(MakeExtendedPath(name.c_str(), current.c_str(), fits, kExtendedPathSize));
}

// A double-byte code page where 0x81 is a lead byte and the trail byte may be
// 0x5C ('\'): walkers must not split the character at the trail byte.
class DoubleByteTable : public ::testing::Test {
 protected:
  // The whole 257-entry table is saved, then cleared so that only 0x81 is a lead byte, apart from
  // the entry at 256, which is also set.
  void SetUp() override {
    for (int i = 0; i < 257; i++) saved_[i] = LeadByteTable[i];
    for (bool& flag : LeadByteTable) flag = false;
    LeadByteTable[0x81] = true;
    LeadByteTable[256] = true;
  }
  void TearDown() override {
    for (int i = 0; i < 257; i++) LeadByteTable[i] = saved_[i];
  }
  // LeadByteTable is shared global state, so TearDown restores it from this copy before any later
  // test runs.
  bool saved_[257];
};

// "\x81\\" is one character: NamePart splits only at the real separator before it, and
// SlashesToBackslashes leaves the '/' after 0x81 alone. In "\x81\\..\\x" the first real separator
// follows "..", so no part is "..", and the name is unchanged.
TEST_F(DoubleByteTable, TrailBackslashIsNotASeparator) {
  const char path[] = "dir\\\x81\\name";  // dir \ <81 5C> name
  EXPECT_STREQ(NamePart(path), "\x81\\name");
  char copy[32];
  strcpy(copy, "a/\x81/b");
  SlashesToBackslashes(copy, nullptr, 0);
  EXPECT_STREQ(copy, "a\\\x81/b");
  EXPECT_STREQ(SafeRelativeName("\x81\\..\\x"), "\x81\\..\\x");
}

// The lead byte sits just before the terminator, so NextChar must stop on the terminator instead
// of stepping over it. Three steps reach text + 3, and the cap of 10 stops a walk that never ends.
TEST_F(DoubleByteTable, WalkEndsAtTerminatorAfterTrailingLeadByte) {
  const char text[] = "ab\x81";
  const char* p = text;
  int steps = 0;
  while (*p != 0 && steps < 10) {
    p = NextChar(p);
    steps++;
  }
  EXPECT_EQ(p, text + 3);
  EXPECT_EQ(steps, 3);
  EXPECT_STREQ(LastCharOf(text), "\x81");
  // Index 1 is a trail byte, so the first real backslash, and also the last, is at index 3.
  const char trail[] = "\x81\\x\\";  // <81 5C> x, then a real separator
  EXPECT_EQ(FindCharDbcs(trail, '\\'), trail + 3);
  EXPECT_EQ(FindLastCharDbcs(trail, '\\'), trail + 3);
}

}  // namespace
