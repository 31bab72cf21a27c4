// DLGTEMPLATEEX: version 1, signature 0xFFFF, help id, extended style, style,
// item count, position and size; then menu, class and title (each a 0, an
// 0xFFFF with a number, or a UTF-16 string) and, with DS_SETFONT, the font.
// The items follow, each on a 32-bit boundary: help id, extended style, style,
// position and size, a 32-bit id, class, title and a counted extra block.
#include "pack/dialog_template.hpp"

namespace {

constexpr uint32_t kDsSetFont = 0x40;

struct Cursor {
  const std::vector<uint8_t>& bytes;
  size_t at = 0;
  bool ok = true;

  uint32_t Take16() {
    if (!Fits(bytes.size(), at, 2)) {
      ok = false;
      return 0;
    }
    at += 2;
    return LoadLe16(bytes, at - 2);
  }
  uint32_t Take32() {
    const uint32_t low = Take16();
    return low | (Take16() << 16);
  }
  void Skip(size_t n) {
    if (!Fits(bytes.size(), at, n)) ok = false;
    at += n;
  }
  void SkipText() {
    while (ok && Take16() != 0) {
    }
  }
  // A menu, class or title field.
  void SkipNameOrNumber() {
    const uint32_t first = Take16();
    if (first == 0xFFFF) {
      Take16();
    } else if (first != 0) {
      SkipText();
    }
  }
  void Align4() { at = (at + 3) & ~size_t{3}; }
};

}  // namespace

bool FindDialogControl(const std::vector<uint8_t>& dialog, uint32_t id, DialogControl& control) {
  Cursor c{dialog};
  if (c.Take16() != 1 || c.Take16() != 0xFFFF) return false;
  c.Skip(8);  // help id, extended style
  const uint32_t style = c.Take32();
  const uint32_t items = c.Take16();
  c.Skip(8);
  c.SkipNameOrNumber();  // menu
  c.SkipNameOrNumber();  // class
  c.SkipText();          // title
  if ((style & kDsSetFont) != 0) {
    c.Skip(6);  // point size, weight, italic, character set
    c.SkipText();
  }
  for (uint32_t i = 0; i < items && c.ok; ++i) {
    c.Align4();
    c.Skip(12);  // help id, extended style, style
    const auto x = static_cast<int16_t>(c.Take16());
    const auto y = static_cast<int16_t>(c.Take16());
    const auto width = static_cast<int16_t>(c.Take16());
    const auto height = static_cast<int16_t>(c.Take16());
    const uint32_t itemId = c.Take32();
    c.SkipNameOrNumber();  // class
    c.SkipNameOrNumber();  // title
    c.Skip(c.Take16());    // extra data
    if (c.ok && itemId == id) {
      control = {x, y, width, height};
      return true;
    }
  }
  return false;
}
