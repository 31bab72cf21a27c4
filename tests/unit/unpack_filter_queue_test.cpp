// Filter records, the slot table and the queue, and the flush through due
// filters, on a window of our own (no LZ stream involved).
#include <gtest/gtest.h>

#include <vector>

#include "pack/filter_bit_writer.hpp"
#include "tests/streams/filter_assembler.hpp"
#include "unpack/filter_queue.hpp"
#include "unpack/lz_tables.hpp"

using namespace fasm;

namespace {

constexpr uint32_t kWindow = lz::kWindowSize;

// Collects everything the queue emits into `out`, in order. When `to` < `from`, WriteWindow treats
// it as a wrap and copies from..kWindow, then 0..to; for example, kWindow - 0x10 to 0x20 gives
// 0x10 + 0x20 = 0x30 bytes. Produced is out.size(), so bytes put into `out` beforehand raise the
// count the queue sees.
class Sink final : public FilterOutput {
 public:
  explicit Sink(const uint8_t* window) : window_(window) {}
  void WriteWindow(uint32_t from, uint32_t to) override {
    if (to < from) {
      Append(window_ + from, kWindow - from);
      from = 0;
    }
    Append(window_ + from, to - from);
  }
  void WriteFiltered(const uint8_t* data, uint32_t size) override { Append(data, size); }
  int64_t Produced() const override { return int64_t(out.size()); }
  std::vector<uint8_t> out;

 private:
  void Append(const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); }
  const uint8_t* window_;
};

// Each optional field maps to a flag in the first byte that Add builds. slotNumber >= 0 sets 0x80,
// length >= 0 sets 0x20, a non-empty regs sets 0x10, and global or globalSize sets 0x08. The code
// has no flag bit.
struct Record {
  int slotNumber = -1;  // -1: bit 7 clear (the last slot)
  uint32_t start = 0;
  int64_t length = -1;  // -1: bit 5 clear (the slot's known length)
  std::vector<std::pair<int, uint32_t>> regs;
  std::vector<uint8_t> code;   // for a new slot
  bool sendEmptyCode = false;  // send code size 0
  std::vector<uint8_t> global;
  // Lets the size that is sent differ from the bytes that follow, so an oversized length can be
  // sent without the bytes behind it.
  int64_t globalSize = -1;  // the size sent; -1: global.size()
};

// A program that adds `delta` to every byte of its block (in place).
std::vector<uint8_t> AddProgram(uint8_t delta) {
  Assembler a;
  int loop = a.NewLabel(), end = a.NewLabel();
  // R0 counts up from 0, and the loop exits once R0 >= R4. The queue presets R4 to the block
  // length, so every byte of the block is changed exactly once.
  a.Op(kOpMov, R(0), Imm(0)).Bind(loop);
  a.Op(kOpCmp, R(0), R(4)).Jump(kOpJae, end);
  a.B(kOpAdd, Mem(0), Imm(delta)).Op(kOpInc, R(0)).Jump(kOpJmp, loop).Bind(end);
  return a.Finish();
}
// Same loop as AddProgram, but it XORs each byte with `value`.
std::vector<uint8_t> XorProgram(uint8_t value) {
  Assembler a;
  int loop = a.NewLabel(), end = a.NewLabel();
  a.Op(kOpMov, R(0), Imm(0)).Bind(loop);
  a.Op(kOpCmp, R(0), R(4)).Jump(kOpJae, end);
  a.B(kOpXor, Mem(0), Imm(value)).Op(kOpInc, R(0)).Jump(kOpJmp, loop).Bind(end);
  return a.Finish();
}

class Queue : public ::testing::Test {
 protected:
  // i * 7 + 3 makes neighbouring bytes differ, so a filtered byte can always be told from its raw
  // value.
  Queue() : window(kWindow), sink(window.data()) {
    for (uint32_t i = 0; i < kWindow; ++i) window[i] = uint8_t(i * 7 + 3);
  }

  // Serializes a Record in the order the queue parses it: slot number, start, length, register
  // mask and values, code size and code, then global size and bytes. The flag bits travel
  // separately in `first`. Start is relative to writePos: start 42 with writePos 258 gives
  // BlockStart 300.
  bool Add(const Record& r, uint32_t writePos, uint32_t flushedPos) {
    FilterBitWriter w;
    uint8_t first = 0;
    if (r.slotNumber >= 0) {
      first |= 0x80;
      w.WriteNumber(uint32_t(r.slotNumber));
    }
    w.WriteNumber(r.start);
    if (r.length >= 0) {
      first |= 0x20;
      w.WriteNumber(uint32_t(r.length));
    }
    if (!r.regs.empty()) {
      first |= 0x10;
      uint32_t mask = 0;
      for (auto& reg : r.regs) mask |= 1u << reg.first;
      // Seven mask bits cover R0..R6. Values go out in ascending register order whatever order
      // `regs` lists them in.
      w.WriteBits(mask, 7);
      for (int i = 0; i < 7; ++i) {
        for (auto& reg : r.regs) {
          if (reg.first == i) w.WriteNumber(reg.second);
        }
      }
    }
    // With no flag bit, the queue itself decides whether a code size follows. Going by these
    // tests, it does so for a slot number one past the last existing slot, as in "new slot 0" sent
    // as 1 further down.
    if (!r.code.empty() || r.sendEmptyCode) {
      w.WriteNumber(uint32_t(r.code.size()));
      for (uint8_t b : r.code) w.WriteByte(b);
    }
    if (!r.global.empty() || r.globalSize >= 0) {
      first |= 0x08;
      w.WriteNumber(r.globalSize >= 0 ? uint32_t(r.globalSize) : uint32_t(r.global.size()));
      for (uint8_t b : r.global) w.WriteByte(b);
    }
    std::vector<uint8_t> body = w.Bytes();
    return q.AddRecord(first, body.data(), uint32_t(body.size()), writePos, flushedPos);
  }

  // A copy of the raw window bytes [from, to), used as the expected unfiltered output.
  std::vector<uint8_t> Window(uint32_t from, uint32_t to) const {
    return std::vector<uint8_t>(window.begin() + from, window.begin() + to);
  }

  std::vector<uint8_t> window;
  Sink sink;
  FilterQueue q;
};

// Two slots with the same start and length both run on bytes 0..9, in the order they were added.
// The flush returns 20 because it reached its end, and it leaves nothing pending.
TEST_F(Queue, FiltersOfTheSameBlockAreChained) {
  Record a;
  a.slotNumber = 1;
  a.length = 10;
  a.code = AddProgram(1);
  ASSERT_TRUE(Add(a, 0, 0));
  Record b;
  b.slotNumber = 2;
  b.length = 10;
  b.code = XorProgram(0x55);
  ASSERT_TRUE(Add(b, 0, 0));
  EXPECT_EQ(q.Flush(window.data(), 0, 20, sink), 20u);
  std::vector<uint8_t> want;
  // First add 1, then XOR 0x55; the reverse order would give different bytes.
  for (int i = 0; i < 10; ++i) want.push_back(uint8_t((window[i] + 1) ^ 0x55));
  for (int i = 10; i < 20; ++i) want.push_back(window[i]);
  EXPECT_EQ(sink.out, want);
  EXPECT_EQ(q.PendingCount(), 0u);
}

// A record without bit 7 reuses the last slot, and one without bit 5 reuses that slot's length of
// 10. Its entry is the second run of the slot, so both InitRegs[5] and the global run count read
// 1.
TEST_F(Queue, KnownLengthAndRunCountOfAReusedSlot) {
  Record a;
  a.slotNumber = 1;
  a.length = 10;
  a.code = AddProgram(1);
  ASSERT_TRUE(Add(a, 0, 0));
  Record again;  // bit 7 clear: the last slot; bit 5 clear: its last length
  again.start = 300 - 258;
  ASSERT_TRUE(Add(again, 258, 0));
  ASSERT_EQ(q.PendingCount(), 2u);
  const FilterEntry* e = q.PendingAt(1);
  EXPECT_EQ(e->BlockStart, 300u);
  EXPECT_EQ(e->BlockLength, 10u);
  EXPECT_EQ(e->InitRegs[4], 10u);
  EXPECT_EQ(e->InitRegs[5], 1u);
  EXPECT_EQ(e->InitRegs[3], kFilterGlobalAddress);
  EXPECT_EQ(LoadLe32(e->GlobalData.Data() + kGlobalRunCount), 1u);
  EXPECT_EQ(LoadLe32(e->GlobalData.Data() + kGlobalOutputSize), 10u);
  EXPECT_EQ(q.Flush(window.data(), 0, 400, sink), 400u);
  // Only 0..9 and 300..309 are filtered; the gap and the tail pass unchanged.
  for (uint32_t i : {0u, 9u, 300u, 309u}) EXPECT_EQ(sink.out[i], uint8_t(window[i] + 1)) << i;
  for (uint32_t i : {10u, 299u, 310u}) EXPECT_EQ(sink.out[i], window[i]) << i;
}

TEST_F(Queue, DeferredBlockIsSkippedByExactlyOneFlush) {
  // At the record, 50..100 is unflushed; the block starts at 52 of the next
  // window cycle (start counted forward from 100 passes the flushed position).
  Record a;
  a.slotNumber = 1;
  // Counted from writePos 100, kWindow - 48 lands on kWindow + 52, which wraps to 52.
  a.start = kWindow - 48;
  a.length = 10;
  a.code = AddProgram(1);
  ASSERT_TRUE(Add(a, 100, 50));
  ASSERT_TRUE(q.PendingAt(0)->Deferred);
  EXPECT_EQ(q.PendingAt(0)->BlockStart, 52u);
  // The first flush passes 50..100 raw and returns 100, leaving the deferred entry queued.
  EXPECT_EQ(q.Flush(window.data(), 50, 100, sink), 100u);
  EXPECT_EQ(sink.out, Window(50, 100));  // the old bytes at 52 are not filtered
  sink.out.clear();
  // The window has wrapped to 62: now the block is due.
  EXPECT_EQ(q.Flush(window.data(), 100, 62, sink), 62u);
  // From 100 around the window end to 62 is kWindow - 100 + 62 = kWindow - 38 bytes.
  ASSERT_EQ(sink.out.size(), size_t(kWindow - 38));
  // Position 52 of the new cycle lies kWindow - 100 + 52 bytes into this flush's output.
  size_t at = kWindow - 100 + 52;
  EXPECT_EQ(sink.out[at - 1], window[51]);
  EXPECT_EQ(sink.out[at], uint8_t(window[52] + 1));
  EXPECT_EQ(sink.out[at + 9], uint8_t(window[61] + 1));
  EXPECT_EQ(q.PendingCount(), 0u);
}

// The block 10..110 is only written up to 50, so the flush stops at its start and returns 10. The
// next flush, to 120, runs the whole block and passes 110 onward raw.
TEST_F(Queue, IncompleteBlockStopsTheFlushAtItsStart) {
  Record a;
  a.slotNumber = 1;
  a.start = 10;
  a.length = 100;
  a.code = AddProgram(1);
  ASSERT_TRUE(Add(a, 0, 0));
  EXPECT_EQ(q.Flush(window.data(), 0, 50, sink), 10u);
  EXPECT_EQ(sink.out, Window(0, 10));
  EXPECT_EQ(q.Flush(window.data(), 10, 120, sink), 120u);
  ASSERT_EQ(sink.out.size(), 120u);
  EXPECT_EQ(sink.out[10], uint8_t(window[10] + 1));
  EXPECT_EQ(sink.out[109], uint8_t(window[109] + 1));
  EXPECT_EQ(sink.out[110], window[110]);
}

// Slot number 0 clears every earlier slot and pending entry. Only c's filter remains, as slot 0,
// so byte 0 is just XORed with 0xFF, with no +1.
TEST_F(Queue, SlotNumberZeroDropsEarlierFilters) {
  Record a;
  a.slotNumber = 1;
  a.length = 4;
  a.code = AddProgram(1);
  ASSERT_TRUE(Add(a, 0, 0));
  Record b = a;
  b.slotNumber = 2;
  b.code = XorProgram(1);
  ASSERT_TRUE(Add(b, 0, 0));
  ASSERT_EQ(q.SlotCount(), 2u);
  Record c = a;
  c.slotNumber = 0;
  c.code = XorProgram(0xFF);
  ASSERT_TRUE(Add(c, 0, 0));
  EXPECT_EQ(q.SlotCount(), 1u);
  EXPECT_EQ(q.PendingCount(), 1u);
  EXPECT_EQ(q.LastSlot(), 0u);
  q.Flush(window.data(), 0, 4, sink);
  EXPECT_EQ(sink.out[0], uint8_t(~window[0]));
}

// The program sets the output size to 0. The block's bytes 5..14 vanish from the output, yet the
// flush still moves past the block and returns 30.
TEST_F(Queue, EmptyOutputStillPassesTheBlock) {
  Assembler p;
  p.Op(kOpMov, Abs(kFilterGlobalAddress + kGlobalOutputSize), Imm(0));
  Record a;
  a.slotNumber = 1;
  a.start = 5;
  a.length = 10;
  a.code = p.Finish();
  ASSERT_TRUE(Add(a, 0, 0));
  EXPECT_EQ(q.Flush(window.data(), 0, 30, sink), 30u);
  std::vector<uint8_t> want = Window(0, 5), tail = Window(15, 30);
  want.insert(want.end(), tail.begin(), tail.end());
  EXPECT_EQ(sink.out, want);
}

// Three 2-byte blocks at 0, 2 and 4 come from one slot. The later records send only a start,
// reusing the slot's program and length. Each run loads the counter, increments it, stores it back
// and writes its low byte at the block start, giving 1, 2 and 3.
TEST_F(Queue, PersistentGlobalDataCarriesOverRuns) {
  // A counter at global 0x40, kept (0x30 = 4) and written into the block.
  Assembler p;
  p.Op(kOpMov, R(0), Abs(kFilterGlobalAddress + 0x40))
      .Op(kOpInc, R(0))
      .Op(kOpMov, Abs(kFilterGlobalAddress + 0x40), R(0))
      .Op(kOpMov, Abs(kFilterGlobalAddress + kGlobalKeepSize), Imm(4))
      .B(kOpMov, Abs(0), R(0));
  Record a;
  a.slotNumber = 1;
  a.length = 2;
  a.code = p.Finish();
  ASSERT_TRUE(Add(a, 0, 0));
  Record next;
  next.start = 2;
  ASSERT_TRUE(Add(next, 0, 0));
  next.start = 4;
  ASSERT_TRUE(Add(next, 0, 0));
  q.Flush(window.data(), 0, 6, sink);
  EXPECT_EQ(sink.out, (std::vector<uint8_t>{1, window[1], 2, window[3], 3, window[5]}));
  ASSERT_EQ(q.Slot(0)->Persistent.Size(), 4u);
  EXPECT_EQ(LoadLe32(q.Slot(0)->Persistent.Data()), 3u);
}

// Record registers land in the global area at 4 * register: R0 at 0 and R6 at 0x18. The two global
// bytes follow the fixed area at 0x40 and 0x41, hence the size 0x42 and the 0x22 read from 0x41.
TEST_F(Queue, RegistersAndGlobalDataFromTheRecord) {
  Assembler p;
  p.B(kOpMov, Abs(0), R(0))
      .B(kOpMov, Abs(1), R(6))
      .B(kOpMov, Abs(2), Abs(kFilterGlobalAddress + 0x41));
  Record a;
  a.slotNumber = 1;
  a.length = 3;
  a.regs = {{0, 0xAB}, {6, 0x77}};
  a.global = {0x11, 0x22};
  a.code = p.Finish();
  ASSERT_TRUE(Add(a, 0, 0));
  const FilterEntry* e = q.PendingAt(0);
  EXPECT_EQ(LoadLe32(e->GlobalData.Data() + 0), 0xABu);
  EXPECT_EQ(LoadLe32(e->GlobalData.Data() + 0x18), 0x77u);
  EXPECT_EQ(e->GlobalData.Size(), 0x42u);
  sink.out.assign(1000, 0);  // R6 becomes the produced count at the run
  q.Flush(window.data(), 0, 3, sink);
  EXPECT_EQ(std::vector<uint8_t>(sink.out.begin() + 1000, sink.out.end()),
            (std::vector<uint8_t>{0xAB, uint8_t(1000 & 0xFF), 0x22}));
}

// A 0x20-byte block starts 0x10 before the window end: its first half comes from the end of the
// window and its second half from the start. Output byte 0x20 is window[0x10], past the block and
// raw.
TEST_F(Queue, BlockAcrossTheWindowEnd) {
  Record a;
  a.slotNumber = 1;
  a.length = 0x20;
  a.code = AddProgram(1);
  ASSERT_TRUE(Add(a, kWindow - 0x10, kWindow - 0x10));
  EXPECT_EQ(q.Flush(window.data(), kWindow - 0x10, 0x20, sink), 0x20u);
  ASSERT_EQ(sink.out.size(), 0x30u);
  EXPECT_EQ(sink.out[0], uint8_t(window[kWindow - 0x10] + 1));
  EXPECT_EQ(sink.out[0x10], uint8_t(window[0] + 1));
  EXPECT_EQ(sink.out[0x1F], uint8_t(window[0xF] + 1));
  EXPECT_EQ(sink.out[0x20], window[0x10]);
}

// In each case a valid slot 0 is added first. The bad record must return false and leave
// PendingCount unchanged, and DropAll resets the queue before the next case.
TEST_F(Queue, InvalidRecordsFailAndNeverRun) {
  struct Case {
    const char* name;
    Record r;
  };
  std::vector<Case> cases;
  {
    Record r;
    r.slotNumber = 5;  // only slot 0 exists
    r.length = 4;
    cases.push_back({"slot out of range", r});
  }
  {
    Record r;
    r.slotNumber = 2;  // a new slot
    r.length = 4;
    r.sendEmptyCode = true;
    cases.push_back({"code size 0", r});
  }
  {
    Record r;
    r.slotNumber = 1;
    r.length = 4;
    r.globalSize = 0x1FC1;
    cases.push_back({"global data too long", r});
  }
  for (Case& c : cases) {
    Record first;
    first.slotNumber = 1;
    first.length = 4;
    first.code = AddProgram(1);
    // Slot 0 exists in every case.
    ASSERT_TRUE(Add(first, 0, 0)) << c.name;
    uint32_t pending = q.PendingCount();
    EXPECT_FALSE(Add(c.r, 0, 0)) << c.name;
    EXPECT_EQ(q.PendingCount(), pending) << c.name;
    q.DropAll();
  }
  // Code size 0x10000.
  FilterBitWriter w;
  w.WriteNumber(1);  // new slot 0
  w.WriteNumber(0);  // start
  w.WriteNumber(4);  // length
  w.WriteNumber(0x10000);
  // 0xA0 is bits 7 and 5: slot number 1 (a new slot 0 on the empty queue), start, length, then a
  // code size of 0x10000, which is refused with nothing queued.
  EXPECT_FALSE(q.AddRecord(0xA0, w.Bytes().data(), uint32_t(w.Bytes().size()), 0, 0));
  EXPECT_EQ(q.PendingCount(), 0u);
}

// Slot numbers 1..1025 each create the next slot. Number 1026 fails, and the count stays at 1025.
TEST_F(Queue, AtMost1025Slots) {
  std::vector<uint8_t> code = AddProgram(1);
  for (int i = 1; i <= 1025; ++i) {
    Record r;
    r.slotNumber = i;
    r.length = 0;
    r.code = code;
    ASSERT_TRUE(Add(r, 0, 0)) << i;
  }
  Record r;
  r.slotNumber = 1026;
  r.length = 0;
  r.code = code;
  EXPECT_FALSE(Add(r, 0, 0));
  EXPECT_EQ(q.SlotCount(), 1025u);
}

}  // namespace
