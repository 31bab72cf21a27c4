// Reading a control's place out of an extended dialog template (the layout
// the resource compiler writes for DIALOGEX), in dialog units.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/encoding.hpp"

struct DialogControl {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};

// False when the template is damaged, not an extended one, or has no control
// with this id.
bool FindDialogControl(const std::vector<uint8_t>& dialog, uint32_t id, DialogControl& control);

// Dialog units in pixels for the module's dialog font (8-point MS Sans Serif
// at 96 dots per inch: a base unit of 6 x 13 pixels), rounded as the system
// rounds them.
inline int DialogUnitsToPixelsX(int units) {
  return (units * 6 + 2) / 4;
}
inline int DialogUnitsToPixelsY(int units) {
  return (units * 13 + 4) / 8;
}
