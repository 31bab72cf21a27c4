// The translation template against the module's sources: this test reads
// resources/strings.txt and the dialogs of resources/zofsfx.rc by itself and
// checks that every message and every caption and control text has its entry
// (found and decoded as the module decodes a block), that every dialog has its
// size entry and that the direction entry is there, the last two commented out.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pack/translation_file.hpp"
#include "pack/translation_template.hpp"
#include "sfx/translation_key.hpp"

namespace {

struct SourceText {
  char Kind;
  std::string Context;  // empty for a message
  std::string Text;
};

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// strings.txt: id, tabs, name, tabs, "text" with the C escapes \" \n \\.
// An entry without a text has nothing to translate.
std::vector<SourceText> ReadMessages() {
  std::vector<SourceText> texts;
  for (const std::string& line : ReadLines(ZOF_SOURCE_DIR "/resources/strings.txt")) {
    if (line.empty() || line[0] == '#') continue;
    size_t open = line.find('"');
    if (open == std::string::npos) continue;
    std::string text;
    for (size_t i = open + 1; i + 1 < line.size(); ++i) {
      if (line[i] == '\\') {
        ++i;
        text += line[i] == 'n' ? '\n' : line[i];
      } else {
        text += line[i];
      }
    }
    texts.push_back({'s', "", text});
  }
  return texts;
}

// zofsfx.rc: NAME DIALOGEX ... BEGIN ... END; the caption and every statement
// whose first argument is a quoted text ("" inside stands for one quote).
std::vector<SourceText> ReadDialogs(std::vector<std::string>& dialogs) {
  std::vector<SourceText> texts;
  std::string dialog;
  for (const std::string& line : ReadLines(ZOF_SOURCE_DIR "/resources/zofsfx.rc")) {
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (second == "DIALOGEX" || second == "DIALOG") {
      dialog = first;
      dialogs.push_back(dialog);
      continue;
    }
    if (dialog.empty()) continue;
    if (first == "END") {
      dialog.clear();
      continue;
    }
    size_t open = line.find_first_not_of(" \t", line.find(first) + first.size());
    if (open == std::string::npos || line[open] != '"') continue;
    std::string text;
    for (size_t i = open + 1; i < line.size(); ++i) {
      if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        text += '"';
        ++i;
      } else if (line[i] == '"') {
        break;
      } else {
        text += line[i];
      }
    }
    if (!text.empty()) texts.push_back({'$', dialog, text});
  }
  return texts;
}

std::string KeyText(char kind, const std::string& context, const std::string& text) {
  char digits[9];
  FormatTranslationKey(
      TranslationKey(kind, context.empty() ? nullptr : context.c_str(), text.c_str()), digits);
  return digits;
}

// The block as the module decodes it: escapes become their characters, every
// CR and LF byte the separator 0x0C.
std::string DecodeAsModule(const std::string& block) {
  std::string out;
  for (size_t i = 0; i < block.size(); ++i) {
    char c = block[i];
    if (c == '\\' && i + 1 < block.size() &&
        std::string("nrt\"\\").find(block[i + 1]) != std::string::npos) {
      char e = block[++i];
      out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
    } else {
      out += c == '\r' || c == '\n' ? '\x0C' : c;
    }
  }
  return out;
}

// The translation the module finds for key, or "(none)".
std::string LookUpAsModule(const std::string& decoded, const std::string& key) {
  size_t line = 0;
  while (line < decoded.size()) {
    size_t end = decoded.find('\x0C', line);
    if (end == std::string::npos) end = decoded.size();
    if (decoded.compare(line, 10, key + "=\"") == 0) {
      std::string taken = decoded.substr(line + 10, end - line - 10);
      return taken.substr(0, taken.rfind('"'));
    }
    line = end + 1;
  }
  return "(none)";
}

TEST(TranslationTemplate, HasAnEntryForEveryTextOfTheSources) {
  std::vector<std::string> dialogs;
  std::vector<SourceText> texts = ReadMessages();
  std::vector<SourceText> dialogTexts = ReadDialogs(dialogs);
  ASSERT_GE(texts.size(), 37u);
  ASSERT_EQ(dialogs.size(), 6u);
  texts.insert(texts.end(), dialogTexts.begin(), dialogTexts.end());

  const std::string templ = TranslationTemplate();
  const std::string decoded = DecodeAsModule(templ);
  std::vector<std::string> lines;
  std::istringstream in(templ);
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(0, line.size() - 1));

  std::set<std::string> keys;
  for (const SourceText& text : texts) {
    const std::string key = KeyText(text.Kind, text.Context, text.Text);
    keys.insert(key);
    EXPECT_EQ(LookUpAsModule(decoded, key), text.Text) << text.Context << " " << text.Text;
    // The remark above the entry shows the English text.
    bool remarked = false;
    for (size_t i = 1; i < lines.size(); ++i) {
      if (lines[i].compare(0, 10, key + "=\"") != 0) continue;
      remarked = lines[i - 1][0] == '#' &&
                 lines[i - 1].find(lines[i].substr(10, lines[i].size() - 11)) != std::string::npos;
    }
    EXPECT_TRUE(remarked) << text.Text;
  }
  for (const std::string& dialog : dialogs) {
    const std::string size = "#" + KeyText('$', dialog, "") + "=\"100*100\"";
    EXPECT_NE(std::find(lines.begin(), lines.end(), size), lines.end()) << dialog;
  }
  const std::string direction = "#" + KeyText('$', "LTR", "LTR") + "=\"RTL\"";
  EXPECT_NE(std::find(lines.begin(), lines.end(), direction), lines.end());

  // Nothing else: one entry line per text, and the template is a valid file.
  size_t entries = 0;
  for (const std::string& line : lines) entries += line.size() > 9 && line[8] == '=' ? 1 : 0;
  EXPECT_EQ(entries, keys.size());
  TranslationFile file;
  TranslationFileError error;
  ASSERT_TRUE(ReadTranslationFile(reinterpret_cast<const uint8_t*>(templ.data()), templ.size(),
                                  file, error))
      << error.Line << ": " << error.Message;
  EXPECT_TRUE(file.Warnings.empty());
  EXPECT_EQ(file.Block, std::vector<uint8_t>(templ.begin(), templ.end()));
}

// The example translations stay complete: every text of the sources has its
// entry, and no entry has a key that stands for nothing.
TEST(TranslationTemplate, ExampleTranslationsCoverEveryText) {
  std::vector<std::string> dialogs;
  std::vector<SourceText> texts = ReadMessages();
  std::vector<SourceText> dialogTexts = ReadDialogs(dialogs);
  texts.insert(texts.end(), dialogTexts.begin(), dialogTexts.end());
  for (const char* example : {"german-installer", "hebrew-installer"}) {
    std::ifstream in(std::string(ZOF_SOURCE_DIR "/examples/") + example + "/lang.txt",
                     std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TranslationFile file;
    TranslationFileError error;
    ASSERT_TRUE(ReadTranslationFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                    file, error))
        << example << ":" << error.Line << ": " << error.Message;
    EXPECT_TRUE(file.Warnings.empty()) << example << ": " << file.Warnings[0];
    const std::string decoded = DecodeAsModule(std::string(file.Block.begin(), file.Block.end()));
    for (const SourceText& text : texts) {
      EXPECT_NE(LookUpAsModule(decoded, KeyText(text.Kind, text.Context, text.Text)), "(none)")
          << example << " has no entry for " << text.Context << " " << text.Text;
    }
  }
}

TEST(TranslationTemplate, EscapesWhatTheBlockDecodes) {
  EXPECT_EQ(EscapeTranslationText("a\\b\"c\nd\re\tf"), "a\\\\b\\\"c\\nd\\re\\tf");
}

}  // namespace
