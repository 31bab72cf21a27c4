// Fuzz target: filter records and the flush of a window through the queue.
//
// The input is a list of commands. Command byte c:
//   c & 1 == 1: a record: `first` = next byte, body length = next byte (plus
//     (c >> 1) * 256), then the body; an invalid record ends the input, as it
//     ends an entry in the decoder.
//   c & 1 == 0: the write position advances by the next two bytes
//     (little endian) * ((c >> 1) + 1) (wrapping the window), then a flush.
// A last flush runs at the end. The window holds input bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "unpack/filter_queue.hpp"
#include "unpack/lz_tables.hpp"

namespace {

class Sink final : public FilterOutput {
 public:
  explicit Sink(const uint8_t* window) : window_(window) {}
  void WriteWindow(uint32_t from, uint32_t to) override {
    if (to < from) {
      Touch(window_ + from, lz::kWindowSize - from);
      from = 0;
    }
    Touch(window_ + from, to - from);
  }
  void WriteFiltered(const uint8_t* data, uint32_t size) override { Touch(data, size); }
  int64_t Produced() const override { return produced_; }

 private:
  void Touch(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; i += 97) sum_ = sum_ + p[i];
    produced_ += int64_t(n);
  }
  const uint8_t* window_;
  int64_t produced_ = 0;
  volatile uint32_t sum_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static uint8_t* window = [] {
    static uint8_t w[lz::kWindowSize];
    for (uint32_t i = 0; i < lz::kWindowSize; ++i) w[i] = uint8_t(i * 13);
    return w;
  }();
  // Programs run 65,536 commands at most (the decoder allows 25 million), so
  // that an endless one costs milliseconds.
  static FilterQueue* queue = [] {
    FilterQueue* q = new FilterQueue();
    q->Machine().Budget = 1 << 16;
    return q;
  }();
  queue->DropAll();
  Sink sink(window);
  uint32_t writePos = 0, flushedPos = 0;
  size_t pos = 0;
  while (pos < size) {
    uint8_t c = data[pos++];
    if (c & 1) {
      if (pos + 2 > size) break;
      uint32_t first = data[pos];
      size_t length = data[pos + 1] + size_t(c >> 1) * 256;
      pos += 2;
      if (length > size - pos) length = size - pos;
      bool ok = queue->AddRecord(first, data + pos, uint32_t(length), writePos, flushedPos);
      pos += length;
      if (!ok) break;
    } else {
      if (pos + 2 > size) break;
      uint32_t step = (uint32_t(data[pos]) | uint32_t(data[pos + 1]) << 8) * ((c >> 1) + 1u);
      pos += 2;
      // Like the decoder, never let the write position overtake unflushed data.
      uint32_t room = (flushedPos - writePos - 1) & lz::kWindowMask;
      if (flushedPos == writePos) room = lz::kWindowMask;
      if (step > room) step = room;
      writePos = (writePos + step) & lz::kWindowMask;
      flushedPos = queue->Flush(window, flushedPos, writePos, sink);
    }
  }
  queue->Flush(window, flushedPos, writePos, sink);
  return 0;
}
