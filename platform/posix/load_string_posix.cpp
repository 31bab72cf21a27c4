// Natively there are no string resources: the texts come from the table
// generated from resources/strings.txt.
#include "generated/message_ids.hpp"
#include "platform/error_reporter.hpp"
#include "platform/strings.hpp"

void LoadStringText(int id, char* buffer, int size) {
  if (size <= 0) return;
  const char* text = MessageTableText(id);
  CopyBounded(buffer, text != nullptr ? text : "", static_cast<size_t>(size));
}
