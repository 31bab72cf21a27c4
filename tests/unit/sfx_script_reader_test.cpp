// Reading the script: lines, values, fields, text blocks, environment references.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/heap.hpp"
#include "sfx/script.hpp"
#include "sfx_script_test_host.hpp"

namespace {

struct ReadLine {
  std::string Name;
  std::string Value;
  bool HasValue;
  bool WasCut;
};

std::vector<ReadLine> ReadAll(const std::string& text, bool wantValue = true) {
  std::vector<ReadLine> lines;
  static ScriptLine line;
  const char* p = text.c_str();
  while ((p = ReadScriptLine(p, &line, wantValue)) != nullptr) {
    lines.push_back({line.Name, line.Value, line.HasValue, line.WasCut});
  }
  return lines;
}

TEST(ScriptReader, LineEndsAndValues) {
  RecordingScriptHost host;
  struct Case {
    const char* text;
    std::vector<std::string> names;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"", {}, {}},
      {"a=1\r\nb=2", {"a", "b"}, {"1", "2"}},
      {"a=1\nb=2\n", {"a", "b"}, {"1", "2"}},
      // A lone CR ends the line and the character after it is consumed too.
      {"a=1\rXb=2", {"a", "b"}, {"1", "2"}},
      // A CR that is the last character.
      {"a=1\r", {"a"}, {"1"}},
      // Empty lines are lines.
      {"\r\n\r\nx", {"", "", "x"}, {"", "", ""}},
      // Only the first '=' splits; nothing is trimmed.
      {" Path = a=b ", {" Path "}, {" a=b "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ReadLine> lines = ReadAll(c.text);
    ASSERT_EQ(lines.size(), c.names.size());
    for (size_t i = 0; i < lines.size(); i++) {
      EXPECT_EQ(lines[i].Name, c.names[i]);
      EXPECT_EQ(lines[i].Value, c.values[i]);
      EXPECT_FALSE(lines[i].WasCut);
    }
  }
}

TEST(ScriptReader, ValuePresenceAndWholeLines) {
  RecordingScriptHost host;
  std::vector<ReadLine> lines = ReadAll("Text\r\nText=\r\nA=%X%");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_FALSE(lines[0].HasValue);
  EXPECT_TRUE(lines[1].HasValue);
  EXPECT_EQ(lines[1].Value, "");
  // Without a value wanted the whole line is the name, nothing expanded.
  host.Environment["X"] = "y";
  lines = ReadAll("A=%X%", false);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Name, "A=%X%");
  EXPECT_FALSE(lines[0].HasValue);
  lines = ReadAll("A=%X%");
  EXPECT_EQ(lines[0].Value, "y");
}

TEST(ScriptReader, LongLinesAreCutAndContinue) {
  RecordingScriptHost host;
  std::string longLine = "Title=" + std::string(5000, 'a');
  std::vector<ReadLine> lines = ReadAll(longLine + "\r\nnext");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].WasCut);
  EXPECT_EQ(lines[0].Name, "Title");
  EXPECT_EQ(lines[0].Value, std::string(4095 - 6, 'a'));
  EXPECT_EQ(lines[1].Name, std::string(5000 - (4095 - 6), 'a'));
  EXPECT_FALSE(lines[1].WasCut);
  EXPECT_EQ(lines[2].Name, "next");

  // Exactly 4095 characters is a whole line, not a cut one with an empty rest.
  lines = ReadAll(std::string(4095, 'b') + "\r\nc");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FALSE(lines[0].WasCut);
  EXPECT_EQ(lines[1].Name, "c");
}

TEST(ScriptReader, EnvironmentExpansion) {
  RecordingScriptHost host;
  host.Environment["TEMP"] = "C:\\Tmp";
  host.Environment["sfxname"] = "C:\\dl\\setup.exe";
  struct Case {
    const char* text;
    const char* expanded;
  };
  const Case cases[] = {
      {"%TEMP%\\App", "C:\\Tmp\\App"},
      {"%sfxname%", "C:\\dl\\setup.exe"},
      {"%UNDEFINED%\\x", "%UNDEFINED%\\x"},
      {"100%", "100%"},
      {"50%%TEMP%", "50%%TEMP%"},
      {"%TEMP%%TEMP%", "C:\\TmpC:\\Tmp"},
      {"a%b", "a%b"},
  };
  for (const Case& c : cases) {
    char output[kScriptBufferSize];
    ExpandEnvironment(c.text, output, sizeof(output));
    EXPECT_STREQ(output, c.expanded) << c.text;
  }
  // The result is bounded.
  host.Environment["BIG"] = std::string(4000, 'x');
  char small[10];
  ExpandEnvironment("%BIG%%BIG%", small, sizeof(small));
  EXPECT_STREQ(small, "xxxxxxxxx");
  std::vector<ReadLine> lines = ReadAll("V=%BIG%%BIG%");
  EXPECT_EQ(lines[0].Value.size(), 4095u);
}

std::vector<std::string> Fields(const char* value, int count = 6) {
  std::vector<std::string> fields;
  char field[kScriptBufferSize];
  const char* p = value;
  for (int i = 0; i < count; i++) {
    p = NextField(p, field);
    fields.push_back(field);
  }
  return fields;
}

TEST(ScriptReader, FieldsAndQuotes) {
  struct Case {
    const char* value;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"", {"", "", ""}},
      {"a,b,c", {"a", "b", "c"}},
      // Blanks and tabs after a comma are skipped, not those before it.
      {"a ,  \tb", {"a ", "b", ""}},
      {"\"a,b\",c", {"a,b", "c", ""}},
      // A quote with no partner later is an ordinary character.
      {"a\"b,c", {"a\"b", "c", ""}},
      // Two quotes are one literal quote ...
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x", ""}},
      {"a\"\"b", {"a\"b", "", ""}},
      // ... except at the start of a field before a comma or the end.
      {"\"\",b", {"", "b", ""}},
      {"a,\"\"", {"a", "", ""}},
      {"\"\"x\",y", {"\"x\"", "y", ""}},
      // Quotes in the middle of a field.
      {"C:\\\"Program Files\"\\a.exe /s", {"C:\\Program Files\\a.exe /s", "", ""}},
      {"D,setup.exe,,,My App,icon.ico", {"D", "setup.exe", "", "", "My App", "icon.ico"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::vector<std::string> fields = Fields(c.value, static_cast<int>(c.fields.size()));
    EXPECT_EQ(fields, c.fields);
  }
  // A field is cut at its buffer size; the rest of it is skipped.
  char field[4];
  const char* rest = NextField("abcdef,g", field, sizeof(field));
  EXPECT_STREQ(field, "abc");
  EXPECT_STREQ(rest, "g");
}

std::string Block(const std::string& text) {
  char* block = ReadTextBlock(text.c_str());
  std::string result = block;
  FreeMemory(block);
  return result;
}

TEST(ScriptReader, TextBlocks) {
  RecordingScriptHost host;
  host.Environment["X"] = "expanded";
  struct Case {
    const char* text;
    const char* block;
  };
  const Case cases[] = {
      {"{\r\nline one\r\nline two\r\n}\r\nafter", "line one\r\nline two\r\n"},
      // Without '}' the block runs to the end of the text.
      {"{\nA\nB", "A\r\nB\r\n"},
      // No braces at all: the lines up to the end.
      {"A\nB", "A\r\nB\r\n"},
      // Trailing blanks go; '=' and %X% stay as written.
      {"{\nTitle=%X%   \n}", "Title=%X%\r\n"},
      // '{' is skipped only before anything was collected.
      {"{\n{\nA\n{\n}", "A\r\n{\r\n"},
      // The rest of the closing line is ignored.
      {"A\n} ignored\nB", "A\r\n"},
      {"}", ""},
      {"", ""},
      // Empty lines count as collected text.
      {"{\n\n{\n}", "\r\n{\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Block(c.text), c.block) << c.text;
  }
}

TEST(ScriptReader, TextBlockLimits) {
  // A cut line is continued by its rest, without a line break between.
  std::string longLine(5000, 'x');
  EXPECT_EQ(Block("{\n" + longLine + "\n}"), longLine + "\r\n");

  // A line that would pass 65531 characters ends the block and is left out:
  // 64 lines of 1021 characters take 65472 with their line breaks.
  std::string lines;
  for (int i = 0; i < 64; i++) lines += std::string(1021, 'y') + "\n";
  std::string block = Block(lines + std::string(59, 'z') + "\nnext\n");
  EXPECT_EQ(block.size(), 65531u + 2);
  EXPECT_EQ(block.substr(block.size() - 61), std::string(59, 'z') + "\r\n");
  block = Block(lines + std::string(60, 'z') + "\nnext\n");
  EXPECT_EQ(block.size(), 65472u);
}

}  // namespace
