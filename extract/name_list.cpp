// NameList: two growing buffers and a cursor.
#include "extract/name_list.hpp"

#include <cstring>

// Grows by a quarter plus 32 bytes, or to exactly what is needed when that is more. For example,
// capacity 100 with 50 bytes used and 80 to append gives 157 rather than 130, so repeated Adds do
// not reallocate each time.
void NameList::Append(ByteArray& buffer, const void* data, size_t size) {
  size_t needed = buffer.Size() + size;
  if (needed > buffer.Capacity()) {
    size_t grown = buffer.Capacity() + buffer.Capacity() / 4 + 32;
    buffer.Reserve(needed > grown ? needed : grown);
  }
  buffer.Append(data, size);
}

void NameList::Add(const char* name, const WideChar* wideName) {
  uint32_t narrowOffset = static_cast<uint32_t>(names_.Size());
  Append(names_, name, strlen(name) + 1);
  if (wideName != nullptr && wideName[0] != 0) {
    size_t length = 0;
    while (wideName[length] != 0) ++length;
    // The record pairs this name's narrow offset with where its UTF-16 form starts, counted in
    // WideChar units. Records are appended in rising narrow-offset order, and Next relies on that
    // order.
    WideIndex index{narrowOffset, static_cast<uint32_t>(wideNames_.Size() / sizeof(WideChar))};
    Append(wideNames_, wideName, (length + 1) * sizeof(WideChar));
    Append(wideIndex_, &index, sizeof(index));
  }
  ++count_;
}

bool NameList::Next(const char** name, const WideChar** wideName) {
  if (narrowCursor_ >= names_.Size()) return false;
  size_t offset = narrowCursor_;
  *name = reinterpret_cast<const char*>(names_.Data()) + offset;
  narrowCursor_ += strlen(*name) + 1;
  *wideName = nullptr;
  size_t indexCount = wideIndex_.Size() / sizeof(WideIndex);
  if (indexCursor_ < indexCount) {
    WideIndex index;
    memcpy(&index, wideIndex_.Data() + indexCursor_ * sizeof(WideIndex), sizeof(index));
    // Only the record under indexCursor_ can belong to this string, because records follow the
    // narrow order. A name added without a UTF-16 form leaves the cursor in place for a later
    // name.
    if (index.NarrowOffset == offset) {
      *wideName = reinterpret_cast<const WideChar*>(wideNames_.Data()) + index.WideOffset;
      ++indexCursor_;
    }
  }
  return true;
}

void NameList::Rewind() {
  narrowCursor_ = 0;
  indexCursor_ = 0;
}

void NameList::Clear() {
  names_.Clear();
  wideNames_.Clear();
  wideIndex_.Clear();
  count_ = 0;
  // Buffers and count are emptied, so both cursors must go back to 0 or Next would read past the
  // new end.
  Rewind();
}
