// Every block of a version resource has the same frame: its length, the
// length of its value, its type (0 binary, 1 text), a UTF-16 key with its
// terminator, padding to 32 bits, the value, and its children, each starting
// on a 32-bit boundary.
#include "pack/version_resource.hpp"

#include <algorithm>
#include <functional>
#include <string>

#include "pack/entry_name.hpp"

namespace {

// The words of the fixed part, written in this order by BuildVersionResource.
constexpr uint32_t kFixedSignature = 0xFEEF04BD;
constexpr uint32_t kFixedStructVersion = 0x00010000;
constexpr uint32_t kFileFlagsMask = 0x3F;
constexpr uint32_t kFileOsNtWindows32 = 0x00040004;
constexpr uint32_t kFileTypeApp = 1;
constexpr uint16_t kCodePageUnicode = 1200;
// The limits that ParseVersionField checks: the key length in characters and the value length in
// UTF-8 bytes.
constexpr size_t kMaxKeyLength = 64;
constexpr size_t kMaxValueLength = 1024;

// Appends one block; valueLength is in bytes for binary values and in UTF-16
// units for text.
void PutBlock(std::vector<uint8_t>& out, const std::u16string& key,
              const std::vector<uint8_t>& value, uint32_t valueLength, bool text,
              const std::function<void(std::vector<uint8_t>&)>& children = nullptr) {
  // The block starts on a 32-bit boundary, so start is aligned. Its length is first written as 0
  // and then stored at start once the value and the children are in. For a key "Translation" and a
  // 4-byte value: 6 header bytes plus 24 key bytes make 30, padded to 32, plus 4 gives 36.
  PadTo(out, 4);
  const size_t start = out.size();
  AppendLe16(out, 0);
  AppendLe16(out, valueLength);
  AppendLe16(out, text ? 1 : 0);
  AppendUtf16(out, key);
  AppendLe16(out, 0);
  PadTo(out, 4);
  out.insert(out.end(), value.begin(), value.end());
  if (children) children(out);
  StoreLe16(out, start, static_cast<uint32_t>(out.size() - start));
}

// Widens each byte on its own, so this only suits ASCII keys.
std::u16string Ascii(const char* text) {
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Scans every field and keeps the last exact, case-sensitive match; it returns nullptr when there
// is none.
const VersionField* Find(const std::vector<VersionField>& fields, const char* key) {
  const VersionField* found = nullptr;
  for (const VersionField& field : fields) {
    if (field.Key == key) found = &field;
  }
  return found;
}

}  // namespace

bool ParseDottedVersion(const std::string& text, uint16_t parts[4]) {
  for (int i = 0; i < 4; ++i) parts[i] = 0;
  size_t at = 0;
  for (int part = 0; part < 4; ++part) {
    if (at >= text.size() || text[at] < '0' || text[at] > '9') return part > 0;
    uint32_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      value = value * 10 + static_cast<uint32_t>(text[at++] - '0');
      // Checked after each digit, so "70000" fails on its fifth digit.
      if (value > 0xFFFF) return false;
    }
    parts[part] = static_cast<uint16_t>(value);
    if (at >= text.size() || text[at] != '.') return true;
    ++at;
  }
  return true;
}

// Splits at the first '=', so the value may itself hold '='; the value may also be empty. field is
// set before the checks, so it holds the split even when false is returned.
bool ParseVersionField(const std::string& argument, VersionField& field, std::string& error) {
  const size_t equals = argument.find('=');
  if (equals == std::string::npos || equals == 0) {
    error = "--version-info needs KEY=VALUE, for example FileVersion=1.2.3";
    return false;
  }
  field.Key = argument.substr(0, equals);
  field.Value = argument.substr(equals + 1);
  if (field.Key.size() > kMaxKeyLength) {
    error = "--version-info: the key " + field.Key + " is too long";
    return false;
  }
  for (char c : field.Key) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!plain) {
      error = "--version-info: the key " + field.Key + " may hold only letters and digits";
      return false;
    }
  }
  if (field.Value.size() > kMaxValueLength) {
    error = "--version-info: the value of " + field.Key + " is longer than " +
            std::to_string(kMaxValueLength) + " bytes";
    return false;
  }
  return true;
}

std::vector<uint8_t> BuildVersionResource(const std::vector<VersionField>& fields,
                                          uint16_t language) {
  uint16_t file[4] = {}, product[4] = {};
  const VersionField* fileField = Find(fields, "FileVersion");
  const VersionField* productField = Find(fields, "ProductVersion");
  // A value that does not start with digits counts as absent. When both are absent, both versions
  // stay 0.0.0.0.
  const bool hasFile = fileField != nullptr && ParseDottedVersion(fileField->Value, file);
  const bool hasProduct =
      productField != nullptr && ParseDottedVersion(productField->Value, product);
  if (hasFile && !hasProduct) std::copy(file, file + 4, product);
  if (hasProduct && !hasFile) std::copy(product, product + 4, file);

  // Thirteen 32-bit words. Each version takes two of them, for example 1.2.3 gives 0x00010002 and
  // 0x00030000.
  std::vector<uint8_t> fixed;
  AppendLe32(fixed, kFixedSignature);
  AppendLe32(fixed, kFixedStructVersion);
  AppendLe32(fixed, (uint32_t{file[0]} << 16) | file[1]);
  AppendLe32(fixed, (uint32_t{file[2]} << 16) | file[3]);
  AppendLe32(fixed, (uint32_t{product[0]} << 16) | product[1]);
  AppendLe32(fixed, (uint32_t{product[2]} << 16) | product[3]);
  AppendLe32(fixed, kFileFlagsMask);
  AppendLe32(fixed, 0);  // flags
  AppendLe32(fixed, kFileOsNtWindows32);
  AppendLe32(fixed, kFileTypeApp);
  AppendLe32(fixed, 0);  // subtype
  AppendLe32(fixed, 0);  // date, high and low
  AppendLe32(fixed, 0);

  // The string table's key: language and code page in hexadecimal.
  char tableKey[9];
  const char* hex = "0123456789ABCDEF";
  const uint32_t id = (uint32_t{language} << 16) | kCodePageUnicode;
  // Eight hex digits, most significant first. Language 0x0409 with code page 1200 (0x4B0) gives
  // "040904B0".
  for (int i = 0; i < 8; ++i) tableKey[i] = hex[(id >> (28 - 4 * i)) & 0xF];
  tableKey[8] = 0;

  // Each key once, the last value given for it.
  std::vector<const VersionField*> unique;
  for (const VersionField& field : fields) {
    // Find returns the last field with this key, so only that occurrence is added. For A=1, B=2,
    // A=3 the table holds B=2 then A=3.
    if (Find(fields, field.Key.c_str()) == &field) unique.push_back(&field);
  }

  std::vector<uint8_t> out;
  // The nesting is: the root holding the fixed part; StringFileInfo with the single table and one
  // text block per key; then VarFileInfo with Translation. Blocks without a value pass length 0.
  PutBlock(out, Ascii("VS_VERSION_INFO"), fixed, static_cast<uint32_t>(fixed.size()), false,
           [&](std::vector<uint8_t>& o) {
             PutBlock(o, Ascii("StringFileInfo"), {}, 0, true, [&](std::vector<uint8_t>& o2) {
               PutBlock(o2, Ascii(tableKey), {}, 0, true, [&](std::vector<uint8_t>& o3) {
                 for (const VersionField* field : unique) {
                   std::u16string value = Utf8ToUtf16(field->Value);
                   std::vector<uint8_t> bytes;
                   AppendUtf16(bytes, value);
                   AppendLe16(bytes, 0);
                   PutBlock(o3, Utf8ToUtf16(field->Key), bytes,
                            static_cast<uint32_t>(value.size() + 1), true);
                 }
               });
             });
             std::vector<uint8_t> translation;
             // Language, then code page: the 4 bytes that name the string table.
             AppendLe16(translation, language);
             AppendLe16(translation, kCodePageUnicode);
             PutBlock(o, Ascii("VarFileInfo"), {}, 0, true, [&](std::vector<uint8_t>& o2) {
               PutBlock(o2, Ascii("Translation"), translation, 4, false);
             });
           });
  return out;
}
