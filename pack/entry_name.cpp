// Encoding of entry names for the writer.
#include "pack/entry_name.hpp"

#include <map>

#include "archive/format.hpp"
#include "platform/encoding.hpp"

namespace {

// The smallest code point that needs a sequence of 1, 2, 3 or 4 bytes.
constexpr uint32_t kShortestFrom[5] = {0, 0, 0x80, 0x800, 0x10000};

}  // namespace

// On a malformed sequence (DecodeUtf8 returns 0) one byte is skipped, plus any continuation bytes
// that follow a lead byte in 0xC0..0xF7, so "\xC3A" yields kInvalidUtf8 and leaves i on the 'A'.
uint32_t ReadUtf8CodePoint(const std::string& text, size_t& i) {
  const uint8_t* s = reinterpret_cast<const uint8_t*>(text.data()) + i;
  const uint8_t* end = reinterpret_cast<const uint8_t*>(text.data()) + text.size();
  uint32_t value;
  size_t length = DecodeUtf8(s, end, &value);
  if (length == 0) {
    // The lead byte and the continuation bytes it has were looked at.
    length = 1;
    if (s[0] >= 0xC0 && s[0] < 0xF8) {
      while (s + length < end && (s[length] & 0xC0) == 0x80) length++;
    }
    // An overlong form decodes but is caught by kShortestFrom: C0 80 gives 0 with length 2, below
    // kShortestFrom[2] = 0x80.
    value = kInvalidUtf8;
  } else if (value > 0x10FFFF || value < kShortestFrom[length]) {
    // An overlong form would let a control character or a separator through
    // checks that look at the bytes.
    value = kInvalidUtf8;
  }
  i += length;
  return value;
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    uint32_t value = ReadUtf8CodePoint(text, i);
    if (value == kInvalidUtf8) value = 0xFFFD;
    WideChar units[2];
    // EncodeUtf16 returns the number of units written, 2 for a code point above U+FFFF and 1
    // otherwise.
    out.append(units, static_cast<size_t>(EncodeUtf16(value, units)));
  }
  return out;
}

std::string Utf16ToUtf8(const char16_t* text) {
  std::string out;
  // DecodeUtf16 advances p, by two units for a surrogate pair.
  for (const char16_t* p = text; *p != 0;) {
    char bytes[4];
    out.append(bytes, static_cast<size_t>(EncodeUtf8(DecodeUtf16(&p), bytes)));
  }
  return out;
}

std::vector<uint8_t> OemFallbackName(const std::u16string& name) {
  std::vector<uint8_t> oem;
  // One byte per UTF-16 unit keeps oem aligned index for index with name, which the copy runs of
  // the packed form rely on.
  for (char16_t unit : name) oem.push_back(unit < 0x80 ? static_cast<uint8_t>(unit) : '_');
  return oem;
}

std::vector<uint8_t> EncodePackedUnicodeName(const std::vector<uint8_t>& oem,
                                             const std::u16string& name) {
  // The high byte shared by most units that need one.
  std::map<unsigned, size_t> counts;
  for (char16_t unit : name) {
    if ((unit >> 8) != 0) ++counts[unit >> 8];
  }
  unsigned high = 0;
  size_t best = 0;
  // A map walks high bytes in ascending order and only a strictly larger count replaces the best,
  // so ties go to the smaller high byte; with no unit above 0xFF high stays 0.
  for (const auto& entry : counts) {
    if (entry.second > best) {
      best = entry.second;
      high = entry.first;
    }
  }

  std::vector<uint8_t> out = {static_cast<uint8_t>(high)};
  size_t flagPosition = 0;
  int opsInGroup = 4;
  // Each flag byte holds four 2-bit ops, the first in the top bits, and is inserted before its
  // ops' data; opsInGroup starts at 4 so the first op opens a flag byte, and the third op of a
  // group shifts by 6 - 4 = 2.
  auto addOp = [&](unsigned op) {
    if (opsInGroup == 4) {
      flagPosition = out.size();
      out.push_back(0);
      opsInGroup = 0;
    }
    out[flagPosition] = static_cast<uint8_t>(out[flagPosition] | (op << (6 - 2 * opsInGroup)));
    ++opsInGroup;
  };

  size_t i = 0;
  while (i < name.size()) {
    size_t run = 0;
    // A run counts units equal to the OEM bytes at the same index, capped at kPackedNameMaxRun,
    // and is stored as its length minus kPackedNameMinRun.
    while (i + run < name.size() && i + run < oem.size() && run < kPackedNameMaxRun &&
           name[i + run] == oem[i + run]) {
      ++run;
    }
    if (run >= kPackedNameMinRun) {
      addOp(kPackedNameCopyRun);
      out.push_back(static_cast<uint8_t>(run - kPackedNameMinRun));
      i += run;
      continue;
    }
    char16_t unit = name[i++];
    if ((unit >> 8) == 0) {
      addOp(kPackedNameLowByte);
      out.push_back(static_cast<uint8_t>(unit));
    } else if ((unit >> 8) == high) {
      addOp(kPackedNameHighByte);
      out.push_back(static_cast<uint8_t>(unit));
    } else {
      // A unit whose high byte is neither 0 nor the shared one takes two bytes, low byte first.
      addOp(kPackedNameFullUnit);
      out.push_back(static_cast<uint8_t>(unit));
      out.push_back(static_cast<uint8_t>(unit >> 8));
    }
  }
  return out;
}

// '/' becomes '\' first; Oem, or Auto with an all-ASCII name, stores the bytes unflagged, Utf8
// stores them flagged, and otherwise the field is the OEM fallback, a zero byte and the packed
// UTF-16 form.
EncodedName EncodeEntryName(const std::string& name, NameForm form) {
  std::string stored = name;
  for (char& c : stored) {
    if (c == '/') c = '\\';
  }
  EncodedName result;
  bool ascii = true;
  for (char c : stored) {
    if (static_cast<uint8_t>(c) >= 0x80) ascii = false;
  }
  if (form == NameForm::Oem || (form == NameForm::Auto && ascii)) {
    result.Field.assign(stored.begin(), stored.end());
    return result;
  }
  result.Unicode = true;
  if (form == NameForm::Utf8) {
    result.Field.assign(stored.begin(), stored.end());
    return result;
  }
  std::u16string wide = Utf8ToUtf16(stored);
  std::vector<uint8_t> oem = OemFallbackName(wide);
  std::vector<uint8_t> packed = EncodePackedUnicodeName(oem, wide);
  result.Field = oem;
  result.Field.push_back(0);
  result.Field.insert(result.Field.end(), packed.begin(), packed.end());
  return result;
}
