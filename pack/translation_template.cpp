// Writing the translation template from the generated table of texts.
#include "pack/translation_template.hpp"

#include <set>

#include "pack/translation_block.hpp"
#include "pack/translation_catalog.hpp"

namespace {

// Every line of the template, remarks and entries alike, ends with this CR LF pair.
constexpr const char* kEnd = "\r\n";

// Written one per line right after kTranslationMarker. The commented direction entry follows the
// last of these lines directly, so it sits under the reading-direction remark.
const char* const kHeader[] = {
    " English texts of the Zof SFX installer",
    "# A translation for \"zof a --sfx --lang FILE\". Translate the text between the",
    "# double quotes of each entry and keep the key in front of it: it stands for",
    "# the English text that the remark above the entry shows.",
    "#  - Keep the placeholders %s and %d of a message, in the same order; write a",
    "#    percent sign as %%.",
    "#  - '&' marks the letter of a dialog text that selects it with Alt.",
    "#  - Escapes: \\n line break, \\t tab, \\\" double quote, \\\\ backslash.",
    "#  - An entry that is removed, or whose line begins with '#', keeps the",
    "#    English text. Lines that begin with '#' are remarks.",
    "# Write the file in UTF-8. When it holds characters beyond ASCII, name the ANSI",
    "# code page of the systems the installer is for on a line of its own (1250 to",
    "# 1258, for example 1252 for Western European languages); zof converts the",
    "# texts to it:",
    "#codepage=1252",
    "",
    "# Reading direction: remove the '#' for a right-to-left language; every",
    "# dialog is then mirrored.",
};

// The key goes through FormatTranslationKey into digits, which is then read as a C string. The
// value is put between the quotes as given, so callers pass text that EscapeTranslationText has
// already escaped.
std::string EntryLine(uint32_t key, const std::string& value) {
  char digits[9];
  FormatTranslationKey(key, digits);
  return std::string(digits) + "=\"" + value + "\"" + kEnd;
}

}  // namespace

// Reads up to the terminating zero and turns each of the five characters into a two-character
// escape. All other bytes, UTF-8 sequences included, pass unchanged, so a text `say "hi"` ending
// in a line feed becomes `say \"hi\"\n`.
std::string EscapeTranslationText(const char* text) {
  std::string out;
  for (const char* p = text; *p != 0; ++p) {
    switch (*p) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += *p;
    }
  }
  return out;
}

std::string TranslationTemplate() {
  std::string out = kTranslationMarker;
  for (const char* line : kHeader) out += std::string(line) + kEnd;
  // The entry is prefixed with '#' so that the template keeps the English left-to-right layout
  // until the user removes it.
  out += "#" + EntryLine(TranslationKey(kTranslationKindDialog, kDirectionContext, kDirectionText),
                         "RTL");
  out += kEnd;
  out += std::string("# Messages") + kEnd;
  std::set<uint32_t> written;  // a text that occurs twice in one context has one key
  const char* context = nullptr;
  for (size_t i = 0; i < kTranslationTextCount; ++i) {
    const TranslationText& text = kTranslationTexts[i];
    const std::string escaped = EscapeTranslationText(text.Text);
    // A dialog section opens only when the context differs, by string comparison, from the last
    // one that opened a section. Texts without a context never open one and stay under "#
    // Messages".
    if (text.Context != nullptr && (context == nullptr || std::string(context) != text.Context)) {
      context = text.Context;
      out += kEnd;
      out += std::string("# Dialog ") + context + kEnd;
      out += std::string("# Size in per cent of the designed width and height, for longer texts:") +
             kEnd;
      // The size key is the dialog kind and context with an empty text. It is commented out with
      // "100*100", the designed size.
      out += "#" + EntryLine(TranslationKey(kTranslationKindDialog, context, ""), "100*100");
    }
    const uint32_t key = TranslationKey(text.Kind, text.Context, text.Text);
    // When the key is already in the set, the text's remark and entry are both skipped. A section
    // header written just before still stays.
    if (!written.insert(key).second) continue;
    // A message's remark shows its id; other texts show "Caption: " only when Caption is set.
    if (text.MessageId != 0) {
      out += "# " + std::to_string(text.MessageId) + ": " + escaped + kEnd;
    } else {
      out += std::string(text.Caption ? "# Caption: " : "# ") + escaped + kEnd;
    }
    out += EntryLine(key, escaped);
  }
  return out;
}
