// Reading translation files: each line is checked in the file's own encoding
// (the keys, the placeholders of messages, the values of size and direction
// entries), then converted to the code page the file names. The converted bytes
// of a single-byte code page are ASCII for ASCII characters and 0x80 or above
// for the others, so no conversion can make or break an escape, a double quote
// or a line end.
#include "pack/translation_file.hpp"

#include <cstdlib>
#include <cstring>
#include <map>

#include "pack/entry_name.hpp"
#include "pack/single_byte_code_page.hpp"
#include "pack/translation_block.hpp"
#include "pack/translation_catalog.hpp"

namespace {

constexpr char kCodePagePrefix[] = "codepage=";
constexpr size_t kCodePagePrefixSize = sizeof(kCodePagePrefix) - 1;
// The longest texts the module takes, with the closing double quote, into
// its buffers: 255 characters for a message, 1023 for a window text.
constexpr size_t kLongestMessage = 254;
constexpr size_t kLongestWindowText = 1022;
constexpr int kSmallestScale = 10;  // per cent, for size entries
constexpr int kLargestScale = 1000;

struct Line {
  std::string Text;    // without its line end
  std::string Ending;  // "\r\n", "\n", "\r" or empty for a last line without one
  int Number = 0;
};

std::vector<Line> SplitLines(const uint8_t* data, size_t size) {
  std::vector<Line> lines;
  if (size == 0) return lines;
  size_t start = 0;
  int number = 1;
  for (size_t i = 0; i <= size; ++i) {
    bool end = i == size;
    if (!end && data[i] != '\r' && data[i] != '\n') continue;
    Line line;
    line.Text.assign(reinterpret_cast<const char*>(data) + start, i - start);
    line.Number = number++;
    if (!end) {
      size_t endingSize = data[i] == '\r' && i + 1 < size && data[i + 1] == '\n' ? 2 : 1;
      line.Ending.assign(reinterpret_cast<const char*>(data) + i, endingSize);
      i += endingSize - 1;
    } else if (line.Text.empty()) {
      break;  // nothing after the last line end
    }
    lines.push_back(line);
    start = i + 1;
  }
  return lines;
}

bool Refuse(TranslationFileError& error, int line, const std::string& message) {
  error.Line = line;
  error.Message = message;
  return false;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string Hex(uint32_t value, int digits) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    text[static_cast<size_t>(i)] = kDigits[value & 15];
  return text;
}

// The conversions of a printf-style format, each as its size prefix and
// letter ("%-5s" gives "s"); "%%" takes no argument and is left out. A '%'
// that starts no conversion gives what follows it, which matches nothing.
std::vector<std::string> Placeholders(const std::string& text) {
  std::vector<std::string> found;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 1 < text.size() && text[i + 1] == '%') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    while (j < text.size() && std::strchr("-0#", text[j]) != nullptr) ++j;
    while (j < text.size() && (text[j] >= '0' && text[j] <= '9')) ++j;
    if (j < text.size() && text[j] == '.') {
      ++j;
      while (j < text.size() && (text[j] >= '0' && text[j] <= '9')) ++j;
    }
    size_t sizeStart = j;
    while (j < text.size() && (text[j] == 'h' || text[j] == 'l')) ++j;
    found.push_back(text.substr(sizeStart, j < text.size() ? j + 1 - sizeStart : j - sizeStart));
    i = j;
  }
  return found;
}

// "X*Y", each a percentage the module scales a dialog by.
bool IsSizeValue(const std::string& text) {
  size_t star = text.find('*');
  if (star == std::string::npos) return false;
  for (const std::string& part : {text.substr(0, star), text.substr(star + 1)}) {
    if (part.empty() || part.size() > 4) return false;
    int value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value < kSmallestScale || value > kLargestScale) return false;
  }
  return true;
}

// The characters of an entry's text as the module sees them: an escape is
// one, and so is each UTF-8 sequence (one byte in the code page).
size_t DecodedLength(const std::string& text) {
  size_t length = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<uint8_t>(text[i]) & 0xC0) == 0x80) continue;
    if (text[i] == '\\' && i + 1 < text.size() && std::strchr("nrt\"\\", text[i + 1]) != nullptr) {
      ++i;
    }
    ++length;
  }
  return length;
}

std::string Trimmed(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(0, end);
}

std::string LineRef(int number) {
  return "line " + std::to_string(number);
}

// Checks an entry line (its first nine characters are a key and '='); its
// text is text[10, closing quote).
bool CheckEntry(const Line& line, std::map<uint32_t, int>& keys, TranslationFile& file,
                TranslationFileError& error) {
  const std::string& text = line.Text;
  for (int i = 0; i < 8; ++i) {
    if (text[static_cast<size_t>(i)] >= 'A' && text[static_cast<size_t>(i)] <= 'F') {
      return Refuse(error, line.Number,
                    "the key must be written in lower-case hexadecimal digits (the installer "
                    "compares it exactly)");
    }
  }
  std::string trimmed = Trimmed(text);
  if (trimmed.size() < 10 || trimmed[9] != '"') {
    return Refuse(error, line.Number,
                  "the text of an entry is written in double quotes: KEY=\"text\"");
  }
  if (trimmed.size() < 11 || trimmed.back() != '"') {
    return Refuse(error, line.Number, "the text of an entry must end with a double quote");
  }
  size_t backslashes = 0;
  for (size_t i = trimmed.size() - 1; i > 10 && trimmed[i - 1] == '\\'; --i) ++backslashes;
  if (backslashes % 2 != 0) {
    return Refuse(error, line.Number,
                  "the closing double quote is escaped (\\\"); write a backslash at the end of "
                  "a text as \\\\");
  }
  const std::string value = trimmed.substr(10, trimmed.size() - 11);
  const uint32_t key = static_cast<uint32_t>(std::strtoul(text.substr(0, 8).c_str(), nullptr, 16));
  auto seen = keys.emplace(key, line.Number);
  if (!seen.second) {
    return Refuse(error, line.Number,
                  "the key " + text.substr(0, 8) + " is also on " + LineRef(seen.first->second) +
                      "; the installer would use only the first");
  }
  TranslationKeyMeaning meaning = LookUpTranslationKey(key);
  const size_t longest =
      meaning.Kind == TranslationKeyKind::Message ? kLongestMessage : kLongestWindowText;
  if (DecodedLength(value) > longest) {
    file.Warnings.push_back(LineRef(line.Number) + ": the installer shows at most " +
                            std::to_string(longest) + " characters of this text; the rest is cut");
  }
  switch (meaning.Kind) {
    case TranslationKeyKind::Message:
      if (Placeholders(value) != Placeholders(meaning.Text->Text)) {
        return Refuse(error, line.Number,
                      "the translation must keep the placeholders (%s, %d) of the English text "
                      "\"" +
                          std::string(meaning.Text->Text) +
                          "\" in the same order; write a percent sign as %%");
      }
      break;
    case TranslationKeyKind::DialogSize:
      if (!IsSizeValue(value)) {
        return Refuse(error, line.Number,
                      "the size of dialog " + std::string(meaning.Dialog) +
                          " is written WIDTH*HEIGHT in per cent of its designed size, each from " +
                          std::to_string(kSmallestScale) + " to " + std::to_string(kLargestScale) +
                          ", for example \"120*100\"");
      }
      break;
    case TranslationKeyKind::Direction:
      if (value != "RTL" && value != "LTR") {
        return Refuse(error, line.Number, "the reading direction is \"RTL\" or \"LTR\"");
      }
      break;
    case TranslationKeyKind::DialogText:
      break;
    case TranslationKeyKind::Unknown:
      file.Warnings.push_back(LineRef(line.Number) + ": the key " + text.substr(0, 8) +
                              " stands for no text of this installer; the entry has no effect");
      break;
  }
  return true;
}

// Checks one line after the marker line.
bool CheckLine(const Line& line, std::map<uint32_t, int>& keys, TranslationFile& file,
               TranslationFileError& error) {
  const std::string& text = line.Text;
  size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos || text[first] == '#') return true;  // empty line or remark
  if (text.compare(0, kCodePagePrefixSize, kCodePagePrefix) == 0) {
    if (file.CodePage != 0) return Refuse(error, line.Number, "a second codepage= line");
    std::string number = Trimmed(text.substr(kCodePagePrefixSize));
    const SingleByteCodePage* page = nullptr;
    if (!number.empty() && number.size() <= 5 &&
        number.find_first_not_of("0123456789") == std::string::npos) {
      page = SingleByteCodePage::Find(std::atoi(number.c_str()));
    }
    if (page == nullptr) {
      return Refuse(
          error, line.Number,
          "unknown code page \"" + number + "\"; zof converts to " + SingleByteCodePage::List());
    }
    file.CodePage = page->Number;
    return true;
  }
  bool keyShape = text.size() >= 9 && text[8] == '=';
  for (size_t i = 0; keyShape && i < 8; ++i) keyShape = IsHexDigit(text[i]);
  if (!keyShape) {
    return Refuse(error, line.Number,
                  "neither an entry (KEY=\"text\", KEY eight hexadecimal digits at the start of "
                  "the line), a remark (a line that begins with #) nor a codepage= line");
  }
  return CheckEntry(line, keys, file, error);
}

// Appends line converted from UTF-8 to page.
bool Convert(const Line& line, const SingleByteCodePage& page, std::vector<uint8_t>& out,
             TranslationFileError& error) {
  const std::string& text = line.Text;
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    uint32_t c = ReadUtf8CodePoint(text, i);
    if (c == kInvalidUtf8) {
      return Refuse(error, line.Number, "not UTF-8 text (write the file in UTF-8)");
    }
    int byte = page.Encode(c);
    if (byte < 0) {
      return Refuse(error, line.Number,
                    "the character " + text.substr(start, i - start) + " (U+" +
                        Hex(c, c > 0xFFFF ? 6 : 4) + ") cannot be written in code page " +
                        std::to_string(page.Number) + " (" + page.Name + ")");
    }
    out.push_back(static_cast<uint8_t>(byte));
  }
  return true;
}

}  // namespace

bool ReadTranslationFile(const uint8_t* data, size_t size, TranslationFile& file,
                         TranslationFileError& error) {
  file = TranslationFile();
  error = TranslationFileError();
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
    data += 3;  // the byte order mark of UTF-8
    size -= 3;
  }
  std::vector<Line> lines = SplitLines(data, size);
  if (lines.empty() || lines[0].Text.compare(0, kTranslationMarkerSize, kTranslationMarker) != 0) {
    return Refuse(
        error, 1,
        std::string("a translation file begins with the marker line ") + kTranslationMarker);
  }
  std::map<uint32_t, int> keys;
  int firstBeyondAscii = 0;
  for (const Line& line : lines) {
    for (char c : line.Text) {
      uint8_t byte = static_cast<uint8_t>(c);
      if (byte < 0x20 && byte != '\t') {
        return Refuse(error, line.Number,
                      "the control character 0x" + Hex(byte, 2) +
                          "; write a line break in a text as \\n and a tab as \\t");
      }
      if (byte >= 0x80 && firstBeyondAscii == 0) firstBeyondAscii = line.Number;
    }
    if (line.Number > 1 && !CheckLine(line, keys, file, error)) return false;
  }
  if (file.CodePage == 0 && firstBeyondAscii != 0) {
    return Refuse(error, firstBeyondAscii,
                  "a character beyond ASCII, but the file names no code page: add the line "
                  "codepage=NUMBER with the ANSI code page of the systems the installer is for (" +
                      SingleByteCodePage::List() + ")");
  }
  const SingleByteCodePage* page = SingleByteCodePage::Find(file.CodePage);
  for (const Line& line : lines) {
    if (page == nullptr) {
      file.Block.insert(file.Block.end(), line.Text.begin(), line.Text.end());
    } else if (!Convert(line, *page, file.Block, error)) {
      return false;
    }
    // A last line gets a line end too, so that its text ends where the module looks.
    const std::string ending = line.Ending.empty() ? std::string("\r\n") : line.Ending;
    file.Block.insert(file.Block.end(), ending.begin(), ending.end());
  }
  if (file.Block.size() > kTranslationBlockLimit) {
    return Refuse(error, 0,
                  "the block is " + std::to_string(file.Block.size()) + " bytes, more than the " +
                      std::to_string(kTranslationBlockLimit) + " the installer reads");
  }
  return true;
}
