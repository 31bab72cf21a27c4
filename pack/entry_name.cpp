// Encoding of entry names for the writer.
#include "pack/entry_name.hpp"

#include <map>

#include "archive/format.hpp"

uint32_t ReadUtf8CodePoint(const std::string& text, size_t& i) {
  uint8_t x = static_cast<uint8_t>(text[i]);
  uint32_t value = kInvalidUtf8;
  size_t extra = 0;
  if (x < 0x80) {
    value = x;
  } else if ((x & 0xE0) == 0xC0) {
    value = x & 0x1F;
    extra = 1;
  } else if ((x & 0xF0) == 0xE0) {
    value = x & 0x0F;
    extra = 2;
  } else if ((x & 0xF8) == 0xF0) {
    value = x & 0x07;
    extra = 3;
  }
  ++i;
  bool bad = x >= 0x80 && extra == 0;
  for (size_t k = 0; k < extra; ++k, ++i) {
    if (i >= text.size() || (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) {
      bad = true;
      break;
    }
    value = (value << 6) | (static_cast<uint8_t>(text[i]) & 0x3F);
  }
  return bad || value > 0x10FFFF ? kInvalidUtf8 : value;
}

std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    uint32_t value = ReadUtf8CodePoint(text, i);
    if (value == kInvalidUtf8) value = 0xFFFD;
    if (value > 0xFFFF) {
      value -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(value));
    }
  }
  return out;
}

std::string Utf16ToUtf8(const char16_t* text) {
  std::string out;
  for (const char16_t* p = text; *p != 0; ++p) {
    uint32_t value = *p;
    if (value >= 0xD800 && value < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      value = 0x10000 + ((value - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    }
    if (value < 0x80) {
      out += static_cast<char>(value);
    } else if (value < 0x800) {
      out += static_cast<char>(0xC0 | (value >> 6));
      out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
      out += static_cast<char>(0xE0 | (value >> 12));
      out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (value & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (value >> 18));
      out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (value & 0x3F));
    }
  }
  return out;
}

std::vector<uint8_t> OemFallbackName(const std::u16string& name) {
  std::vector<uint8_t> oem;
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
  for (const auto& entry : counts) {
    if (entry.second > best) {
      best = entry.second;
      high = entry.first;
    }
  }

  std::vector<uint8_t> out = {static_cast<uint8_t>(high)};
  size_t flagPosition = 0;
  int opsInGroup = 4;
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
      addOp(kPackedNameFullUnit);
      out.push_back(static_cast<uint8_t>(unit));
      out.push_back(static_cast<uint8_t>(unit >> 8));
    }
  }
  return out;
}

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
