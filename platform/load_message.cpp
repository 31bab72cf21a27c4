// Message texts by string id: a ring of eight buffers, so a text stays valid
// until eight further calls.
#include "platform/error_reporter.hpp"
#include "platform/strings.hpp"

namespace {

constexpr int kRingSize = 8;
constexpr int kTextSize = 256;

char ring[kRingSize][kTextSize];
int ringIndex = 0;
MessageTranslateHook translateHook = nullptr;

}  // namespace

void SetMessageTranslateHook(MessageTranslateHook hook) {
  translateHook = hook;
}

const char* LoadMessage(int id) {
  ringIndex = (ringIndex + 1) % kRingSize;
  char* text = ring[ringIndex];
  FillBytes(text, 0, kTextSize);
  LoadStringText(id, text, kTextSize);
  if (translateHook != nullptr) translateHook(text, kTextSize);
  return text;
}
