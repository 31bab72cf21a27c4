// What the extraction does only after every entry of the run is written:
// - folder times (and, natively, folder permissions): creating the folder's
//   contents would change its time again, and a folder without write
//   permission would refuse them;
// - symbolic links (natively, Unix entries in link mode): the entry is first
//   written as a plain file that holds the link's target and is replaced by
//   the link at the end. No later entry of the run can therefore be written
//   through a link that the archive made, wherever it points.
// Folders are finished deepest first (in reverse archive order), after the
// links, whose creation changes their folder's time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/byte_array.hpp"
#include "platform/file_handle.hpp"
#include "platform/text_types.hpp"

class DeferredEntries {
 public:
  // times: modification, creation, access (each may be absent). mode: the
  // permission bits to set, or kNoMode.
  void AddFolder(const char* name, const WideChar* wideName, const TimeStamp* modification,
                 const TimeStamp* creation, const TimeStamp* access, uint32_t mode);
  // The file just written under name holds a link target.
  void AddLink(const char* name, const WideChar* wideName);
  // Makes the links and sets the folders' times and modes; empties the list.
  void Finish();
  size_t Count() const { return offsets_.Size() / sizeof(size_t); }

  static constexpr uint32_t kNoMode = 0xFFFFFFFFu;

 private:
  struct Record;
  void Add(const Record& record, const char* name, const WideChar* wideName);
  void MakeLink(const Record& record, const char* name, const WideChar* wideName);

  ByteArray records_;  // Record, wide units, name bytes, padding; one after another
  ByteArray offsets_;  // where each record starts (size_t each)
};
