// Texts from the module's string resources. Programs without a string table
// (the Windows test programs) take the table generated from the same source.
#include <windows.h>

#include "generated/message_ids.hpp"
#include "platform/error_reporter.hpp"
#include "platform/strings.hpp"

namespace {

// 0: not yet known, 1: the module has string resources, 2: it has none.
int hasStringTable = 0;

bool HasStringTable() {
  if (hasStringTable == 0) {
    // String resources are stored in blocks of 16 ids; the block of the first
    // message (id 100) is number 100 / 16 + 1.
    HRSRC block = FindResourceA(nullptr, MAKEINTRESOURCEA(100 / 16 + 1), MAKEINTRESOURCEA(6));
    hasStringTable = block != nullptr ? 1 : 2;
  }
  return hasStringTable == 1;
}

}  // namespace

void LoadStringText(int id, char* buffer, int size) {
  if (size <= 0) return;
  buffer[0] = 0;
  if (HasStringTable()) {
    if (LoadStringA(GetModuleHandleA(nullptr), static_cast<UINT>(id), buffer, size) <= 0)
      buffer[0] = 0;
    return;
  }
  const char* text = MessageTableText(id);
  CopyBounded(buffer, text != nullptr ? text : "", static_cast<size_t>(size));
}
