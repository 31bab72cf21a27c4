// NameList: the masks or archive names of an extraction run. The strings lie
// back to back, each with its terminating zero, in one growing buffer; the
// optional UTF-16 forms lie in a second one, with an index of the narrow
// offsets that have one. A read cursor walks the list.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/byte_array.hpp"
#include "platform/text_types.hpp"

class NameList {
 public:
  // Adds name and, when not null or empty, its UTF-16 form.
  void Add(const char* name, const WideChar* wideName = nullptr);
  // The next string and its UTF-16 form (null when it has none); false at the
  // end of the list. The pointers stay valid until the list is changed.
  bool Next(const char** name, const WideChar** wideName);
  void Rewind();
  void Clear();
  size_t Count() const { return count_; }

 private:
  struct WideIndex {
    uint32_t NarrowOffset;
    uint32_t WideOffset;  // in units
  };
  static void Append(ByteArray& buffer, const void* data, size_t size);

  ByteArray names_;
  ByteArray wideNames_;
  ByteArray wideIndex_;  // WideIndex records
  size_t count_ = 0;
  size_t narrowCursor_ = 0;
  size_t indexCursor_ = 0;
};
