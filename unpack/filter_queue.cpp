// Filter records, the slot table and the queue, and the flush of the window
// through due filters.
#include "unpack/filter_queue.hpp"

#include <cstring>
#include <new>

#include "platform/heap.hpp"
#include "unpack/lz_tables.hpp"

namespace {

constexpr uint32_t kWindowSize = lz::kWindowSize;
constexpr uint32_t kWindowMask = lz::kWindowMask;
// Record bits of `first`.
constexpr uint32_t kRecordSlotNumber = 0x80;
constexpr uint32_t kRecordStartAfter258 = 0x40;
constexpr uint32_t kRecordLength = 0x20;
constexpr uint32_t kRecordRegisters = 0x10;
constexpr uint32_t kRecordGlobalData = 0x08;
// The record reader may not start a byte at or beyond this (with 3 bytes of
// look-ahead).
constexpr int kReaderLimit = 0x8000;
constexpr uint32_t kMaxCodeSize = 0x10000;

// Uses placement new on AllocateOrStop memory. DeleteObject runs the destructor and then
// FreeMemory, and it also accepts null.
template <typename T>
T* NewObject() {
  return new (AllocateOrStop(sizeof(T))) T();
}
template <typename T>
void DeleteObject(T* p) {
  if (p == nullptr) return;
  p->~T();
  FreeMemory(p);
}

}  // namespace

FilterQueue::~FilterQueue() {
  DropAll();
  FreeMemory(queue_);
  FreeMemory(recordBuffer_);
  FreeMemory(codeBuffer_);
}

uint8_t* FilterQueue::RecordBuffer() {
  if (recordBuffer_ == nullptr)
    recordBuffer_ = static_cast<uint8_t*>(AllocateOrStop(kMaxRecordLength));
  return recordBuffer_;
}

uint32_t FilterQueue::PendingCount() const {
  uint32_t n = 0;
  for (uint32_t i = 0; i < queueSize_; ++i) n += queue_[i] != nullptr;
  return n;
}

// Returns the n-th non-null entry: with A, null, B, n = 1 gives B; past the last entry, nullptr.
const FilterEntry* FilterQueue::PendingAt(uint32_t n) const {
  for (uint32_t i = 0; i < queueSize_; ++i) {
    if (queue_[i] != nullptr && n-- == 0) return queue_[i];
  }
  return nullptr;
}

void FilterQueue::DropAll() {
  for (uint32_t i = 0; i < queueSize_; ++i) RemoveAt(i);
  queueSize_ = 0;
  for (uint32_t i = 0; i < slotCount_; ++i) {
    DeleteObject(slots_[i]);
    slots_[i] = nullptr;
  }
  slotCount_ = 0;
  lastSlot_ = 0;
}

void FilterQueue::RemoveAt(uint32_t place) {
  DeleteObject(queue_[place]);
  queue_[place] = nullptr;
}

bool FilterQueue::AddRecord(uint32_t first, const uint8_t* body, uint32_t length, uint32_t writePos,
                            uint32_t flushedPos) {
  reader_.Load(body, length);
  machine_.EnsureMemory();

  // With the slot bit, number 0 clears everything and uses slot 0, and number n uses slot n - 1;
  // without it, the last slot is used. One past the table makes a new slot: with two slots, 3 adds
  // slot 2 and 4 fails.
  uint32_t index = lastSlot_;
  if (first & kRecordSlotNumber) {
    uint32_t n = reader_.ReadNumber();
    if (n == 0) {
      DropAll();
      index = 0;
    } else {
      index = n - 1;
    }
  }
  if (index > slotCount_) return false;
  lastSlot_ = index;
  const bool isNew = index == slotCount_;
  if (isNew) {
    if (index >= kMaxSlots) return false;
    slots_[slotCount_++] = NewObject<FilterSlot>();
  } else {
    slots_[index]->RunCount++;
  }
  FilterSlot& slot = *slots_[index];

  // Move the entries down over the empty places; the new one goes after them.
  uint32_t used = 0;
  for (uint32_t i = 0; i < queueSize_; ++i) {
    if (queue_[i] != nullptr) queue_[used++] = queue_[i];
  }
  for (uint32_t i = used; i < queueSize_; ++i) queue_[i] = nullptr;
  // With no holes the queue grows by one place. Otherwise the new entry takes the first place
  // freed by compaction, so A, null, B becomes A, B, new.
  if (used == queueSize_) {
    if (queueSize_ == queueCapacity_) {
      uint32_t grown = queueCapacity_ < 16 ? 16 : queueCapacity_ * 2;
      FilterEntry** q = static_cast<FilterEntry**>(AllocateOrStop(grown * sizeof(FilterEntry*)));
      for (uint32_t i = 0; i < queueSize_; ++i) q[i] = queue_[i];
      FreeMemory(queue_);
      queue_ = q;
      queueCapacity_ = grown;
    }
    queue_[queueSize_++] = nullptr;
  }
  const uint32_t place = used;
  FilterEntry& entry = *(queue_[place] = NewObject<FilterEntry>());
  entry.RunCount = slot.RunCount;
  entry.SlotIndex = index;

  // The start is an offset from writePos, plus 258 when that bit is set, wrapped into the window.
  uint32_t start = reader_.ReadNumber();
  if (first & kRecordStartAfter258) start += 258;
  entry.BlockStart = (writePos + start) & kWindowMask;
  // Without a length field, the slot's last length is reused.
  entry.BlockLength = (first & kRecordLength) ? reader_.ReadNumber() : slot.KnownLength;
  // Deferred when start plus the unflushed span reaches a full window, so the block lies round the
  // window at or past flushedPos. The next Flush only clears the mark.
  entry.Deferred = flushedPos != writePos && start >= ((flushedPos - writePos) & kWindowMask);
  slot.KnownLength = entry.BlockLength;

  // By default R3, R4 and R5 are the global address, block length and run count. A set bit i of
  // the 7-bit mask overrides R[i].
  entry.InitRegs[3] = kFilterGlobalAddress;
  entry.InitRegs[4] = entry.BlockLength;
  entry.InitRegs[5] = entry.RunCount;
  if (first & kRecordRegisters) {
    uint32_t mask = reader_.ReadBits(7);
    for (int i = 0; i < 7; ++i) {
      if (mask & (1u << i)) entry.InitRegs[i] = reader_.ReadNumber();
    }
  }

  if (isNew) {
    // Only a new slot carries code. Each code byte advances BytePos by one, so the limit check
    // also keeps i inside the 0x8000-byte code buffer.
    uint32_t size = reader_.ReadNumber();
    if (size == 0 || size >= kMaxCodeSize) {
      RemoveAt(place);
      return false;
    }
    if (codeBuffer_ == nullptr) codeBuffer_ = static_cast<uint8_t*>(AllocateOrStop(kReaderLimit));
    for (uint32_t i = 0; i < size; ++i) {
      if (reader_.BytePos + 3 >= kReaderLimit) {
        RemoveAt(place);
        return false;
      }
      codeBuffer_[i] = uint8_t(reader_.ReadBits(8));
    }
    machine_.Parse(codeBuffer_, size, slot.Program);
  }

  entry.Program = &slot.Program;
  uint32_t staticSize = uint32_t(slot.Program.StaticData.Size());
  if (staticSize >= 1 && staticSize <= kFilterMaxStaticCopy) {
    entry.StaticData = slot.Program.StaticData.Data();
    entry.StaticSize = staticSize;
  }

  // The fixed global part starts with R0..R6 as seven words, plus the block length as output size
  // and the run count.
  entry.GlobalData.Resize(kFilterFixedGlobalSize);
  uint8_t* global = entry.GlobalData.Data();
  for (int i = 0; i < 7; ++i) StoreLe32(global + 4 * i, entry.InitRegs[i]);
  StoreLe32(global + kGlobalOutputSize, entry.BlockLength);
  StoreLe32(global + kGlobalRunCount, entry.RunCount);

  if (first & kRecordGlobalData) {
    if (reader_.BytePos + 3 >= kReaderLimit) {
      RemoveAt(place);
      return false;
    }
    // At most kFilterMaxExtraGlobal extra bytes follow the fixed part.
    uint32_t dataSize = reader_.ReadNumber();
    if (dataSize > kFilterMaxExtraGlobal) {
      RemoveAt(place);
      return false;
    }
    entry.GlobalData.Resize(kFilterFixedGlobalSize + dataSize);
    global = entry.GlobalData.Data();
    for (uint32_t i = 0; i < dataSize; ++i) {
      if (reader_.BytePos + 3 >= kReaderLimit) {
        RemoveAt(place);
        return false;
      }
      global[kFilterFixedGlobalSize + i] = uint8_t(reader_.ReadBits(8));
    }
  }
  return true;
}

// Bytes kept by the slot's last run overlay this entry's extra global area. Whatever this run
// keeps replaces them, or clears them if it keeps none.
void FilterQueue::RunEntry(FilterEntry& entry, int64_t produced) {
  FilterSlot& slot = *slots_[entry.SlotIndex];
  uint32_t keep = uint32_t(slot.Persistent.Size());
  if (keep > 0) {
    if (entry.GlobalData.Size() < kFilterFixedGlobalSize + keep) {
      entry.GlobalData.Resize(kFilterFixedGlobalSize + keep);
    }
    memcpy(entry.GlobalData.Data() + kFilterFixedGlobalSize, slot.Persistent.Data(), keep);
  }
  machine_.Run(entry, produced);
  slot.Persistent.Clear();
  if (entry.GlobalData.Size() > kFilterFixedGlobalSize) {
    slot.Persistent.Append(entry.GlobalData.Data() + kFilterFixedGlobalSize,
                           entry.GlobalData.Size() - kFilterFixedGlobalSize);
  }
}

// Writes plain window bytes up to each due block, then writes the block through its filter chain,
// and returns how far output got.
uint32_t FilterQueue::Flush(const uint8_t* window, uint32_t flushedPos, uint32_t writePos,
                            FilterOutput& out) {
  uint32_t done = flushedPos;
  uint32_t avail = (writePos - done) & kWindowMask;
  for (uint32_t i = 0; i < queueSize_; ++i) {
    FilterEntry* entry = queue_[i];
    if (entry == nullptr) continue;
    if (entry->Deferred) {
      entry->Deferred = false;
      continue;
    }
    const uint32_t blockStart = entry->BlockStart;
    const uint32_t blockLength = entry->BlockLength;
    // Only blocks that start between done and writePos are due.
    if (((blockStart - done) & kWindowMask) >= avail) continue;
    if (done != blockStart) {
      out.WriteWindow(done, blockStart);
      done = blockStart;
      avail = (writePos - done) & kWindowMask;
    }
    // A block not yet fully written stops the flush: with done 100, writePos 200 and a block at
    // 150 of length 80, bytes 100..150 are written and 150 is returned.
    if (blockLength > avail) {
      for (uint32_t j = i; j < queueSize_; ++j) {
        if (queue_[j] != nullptr) queue_[j]->Deferred = false;
      }
      return done;
    }
    const uint32_t end = (blockStart + blockLength) & kWindowMask;
    // A block that wraps the window end is copied in two parts: the tail of the window goes to
    // offset 0, and the rest from the window start follows it.
    if (blockStart < end || end == 0) {
      machine_.SetMemory(0, window + blockStart, blockLength);
    } else {
      uint32_t head = kWindowSize - blockStart;
      machine_.SetMemory(0, window + blockStart, head);
      machine_.SetMemory(head, window, end);
    }
    // Chained filters all see the same produced count.
    const int64_t produced = out.Produced();
    RunEntry(*entry, produced);
    uint32_t outPos = entry->OutputPos, outSize = entry->OutputSize;
    RemoveAt(i);
    // Further filters of the same block work on this output.
    while (i + 1 < queueSize_) {
      FilterEntry* next = queue_[i + 1];
      // A follow-on filter needs the same start and a length equal to the previous output size.
      // Its input is that output, moved to offset 0.
      if (next == nullptr || next->BlockStart != blockStart || next->BlockLength != outSize ||
          next->Deferred) {
        break;
      }
      machine_.SetMemory(0, machine_.Memory + outPos, outSize);
      RunEntry(*next, produced);
      outPos = next->OutputPos;
      outSize = next->OutputSize;
      RemoveAt(++i);
    }
    out.WriteFiltered(machine_.Memory + outPos, outSize);
    done = end;
    avail = (writePos - done) & kWindowMask;
  }
  out.WriteWindow(done, writePos);
  return writePos;
}
