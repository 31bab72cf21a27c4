// Filter records and the filter queue of the LZ decoder.
//
// Records name a program (new byte code, or a slot sent earlier), the window
// block it applies to, initial registers and extra global data. Entries wait in
// the queue until their block is decoded completely; a flush then runs them in
// queue order (chaining entries that filter the same block) and writes their
// output in place of the block.
#pragma once
#include <cstdint>

#include "platform/byte_array.hpp"
#include "unpack/filter_bit_reader.hpp"
#include "unpack/filter_machine.hpp"
#include "unpack/filter_program.hpp"

// Where a flush sends its bytes.
class FilterOutput {
 public:
  // Window bytes [from, to) (22-bit positions, wrapping at the window end),
  // limited to the entry's unpacked size.
  virtual void WriteWindow(uint32_t from, uint32_t to) = 0;
  // A filter's output: written in full, counted as produced.
  virtual void WriteFiltered(const uint8_t* data, uint32_t size) = 0;
  // Bytes produced so far in the entry.
  virtual int64_t Produced() const = 0;

 protected:
  ~FilterOutput() = default;
};

struct FilterSlot {
  FilterProgram Program;
  uint32_t RunCount = 0;
  ByteArray Persistent;
  // The block length of the last record for this slot.
  uint32_t KnownLength = 0;
};

class FilterQueue {
 public:
  static constexpr uint32_t kMaxSlots = 1025;
  static constexpr uint32_t kMaxRecordLength = 0x10000;

  FilterQueue() = default;
  ~FilterQueue();
  FilterQueue(const FilterQueue&) = delete;
  FilterQueue& operator=(const FilterQueue&) = delete;

  // A buffer of kMaxRecordLength bytes for the reader of a record body.
  uint8_t* RecordBuffer();

  // Parses a record and queues its entry. writePos and flushedPos are the
  // window positions at the record. False for an invalid record.
  bool AddRecord(uint32_t first, const uint8_t* body, uint32_t length, uint32_t writePos,
                 uint32_t flushedPos);

  // Passes window[flushedPos, writePos) on through the due filters; returns
  // the new flushed position (the start of the first incomplete block, or
  // writePos).
  uint32_t Flush(const uint8_t* window, uint32_t flushedPos, uint32_t writePos, FilterOutput& out);

  // Empty slot table and queue; LastSlot = 0.
  void DropAll();

  // Introspection for tests.
  uint32_t SlotCount() const { return slotCount_; }
  uint32_t PendingCount() const;
  const FilterEntry* PendingAt(uint32_t n) const;
  uint32_t LastSlot() const { return lastSlot_; }
  FilterSlot* Slot(uint32_t index) { return index < slotCount_ ? slots_[index] : nullptr; }
  FilterMachine& Machine() { return machine_; }

 private:
  void RemoveAt(uint32_t place);
  // Step 6 and 7 of a flush for one entry: exchange global data with the slot,
  // run, take the output.
  void RunEntry(FilterEntry& entry, int64_t produced);

  FilterSlot* slots_[kMaxSlots] = {};
  uint32_t slotCount_ = 0;
  uint32_t lastSlot_ = 0;

  FilterEntry** queue_ = nullptr;
  uint32_t queueSize_ = 0;
  uint32_t queueCapacity_ = 0;

  FilterMachine machine_;
  FilterBitReader reader_;
  uint8_t* recordBuffer_ = nullptr;
  uint8_t* codeBuffer_ = nullptr;
};
