// Next volume names in both schemes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "archive/volume_name.hpp"
#include "platform/text_types.hpp"

namespace {

// Copies the name into a zeroed buffer of kMaxPath bytes, keeping at least one terminating zero
// even for an overlong name, because MakeNextVolumeName edits the buffer in place; the result is
// read back up to the first zero.
std::string Next(const std::string& name, bool extensionStyle) {
  char buffer[kMaxPath] = {};
  std::strncpy(buffer, name.c_str(), kMaxPath - 1);
  MakeNextVolumeName(buffer, extensionStyle);
  return buffer;
}

// The expected strings show that an extension with no digits to count up starts at "z00", as with
// ".exe", ".zof", ".SFX", a missing or empty extension, and "a.b" becoming "a.b00". "z99" rolls
// over to "{00", and "999" to "A00".
TEST(MakeNextVolumeName, ExtensionScheme) {
  const std::pair<const char*, const char*> cases[] = {
      {"setup.exe", "setup.z00"}, {"setup.z00", "setup.z01"}, {"x.z09", "x.z10"},
      {"x.z99", "x.{00"},         {"x.999", "x.A00"},         {"arc.zof", "arc.z00"},
      {"arc.SFX", "arc.z00"},     {"noext", "noext.z00"},     {"dir.d\\arc.", "dir.d\\arc.z00"},
      {"a.b", "a.b00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Next(c.first, true), c.second) << c.first;
}

// The last digit run after the first '.' counts up and widens from 99 to 100, and a ".exe" first
// volume is followed by ".zof".
TEST(MakeNextVolumeName, NumberedScheme) {
  const std::pair<const char*, const char*> cases[] = {
      {"setup.part1.exe", "setup.part2.zof"},
      {"name.part2.zof", "name.part3.zof"},
      {"vol9.zof", "vol10.zof"},
      {"name.part09.zof", "name.part10.zof"},
      {"name.part99.zof", "name.part100.zof"},
      {"dir2\\arc.part1.zof", "dir2\\arc.part2.zof"},
      {"arc.part1a5.zof", "arc.part2a5.zof"},  // a digit before the last run, after the first '.'
      {"arc1b5.zof", "arc1b6.zof"},            // one in front of the first '.' does not count
  };
  for (const auto& c : cases) EXPECT_EQ(Next(c.first, false), c.second) << c.first;
}

}  // namespace
