/*
 * Hands out 12-byte units from one large block for the PPM model. Start allocates the block, and
 * Init splits it into a text area at the bottom (about one eighth) and a unit area above it.
 * Contexts are cut from HighUnit downward, and state arrays from LowUnit upward or from 38
 * size-class free lists, each list linked through the first 4 bytes of its blocks. When neither
 * can serve a request, RarePath merges free blocks, splits a larger free block or takes units off
 * the top of the text area.
 */
#include "unpack/ppm_arena.hpp"

#include "platform/heap.hpp"

namespace {

// Header of a free block while blocks are merged: stamp, unit count, links of
// the temporary list.
constexpr uint16_t kFreeStamp = 0xFFFF;
// Merging stops before a block reaches this many units, so its count still fits the 16-bit field
// of the free-block header.
constexpr uint32_t kMergeLimit = 0x10000;

}  // namespace

PpmArena::~PpmArena() {
  Stop();
}

bool PpmArena::Start(uint32_t memMiB) {
  uint32_t size = memMiB << 20;
  if (size == Size && Base != nullptr) return true;
  Stop();
  uint32_t usable = size / kUnitSize * kUnitSize;
  // One unit more than the rounded size is allocated, because Init puts the top of the unit area
  // at Size, which lies from usable up to usable + 12.
  Base = static_cast<uint8_t*>(AllocateLargeOrStop(usable + kUnitSize));
  if (Base == nullptr) return false;
  Size = size;
  End = usable;
  return true;
}

void PpmArena::Stop() {
  if (Base != nullptr) FreeLargeBlock(Base, End + kUnitSize);
  Base = nullptr;
  Size = 0;
  End = 0;
}

void PpmArena::CopyFrom(const PpmArena& other) {
  if (other.Base == nullptr) {
    Stop();
    return;
  }
  Start(other.Size >> 20);
  End = other.End;
  TextPos = other.TextPos;
  TextLimit = other.TextLimit;
  UnitAreaStart = other.UnitAreaStart;
  LowUnit = other.LowUnit;
  HighUnit = other.HighUnit;
  GlueCountdown = other.GlueCountdown;
  memcpy(FreeLists, other.FreeLists, sizeof(FreeLists));
  // The whole text area: successors may point at text not yet rewritten.
  memcpy(Base, other.Base, LowUnit);
  // The byte at LowUnit may carry the merge's guard; the top spare unit too.
  const uint32_t top = End + kUnitSize;
  // The copied bytes are the text area below LowUnit, the guard byte at LowUnit, and everything
  // from the top of the gap to the end of the spare unit.
  uint32_t from = LowUnit < HighUnit ? HighUnit : LowUnit;
  if (LowUnit < top) Base[LowUnit] = other.Base[LowUnit];
  if (from < top) memcpy(Base + from, other.Base + from, top - from);
}

void PpmArena::Init() {
  for (uint32_t& head : FreeLists) head = 0;
  TextPos = 0;
  // Seven eighths of Size, in whole units, go to the unit area and the rest is text. For 1 MiB,
  // 1048576 / 8 / 12 = 10922, so size2 = 917448 and size1 = 131128.
  uint32_t size2 = kUnitSize * 7 * (Size / 8 / kUnitSize);
  uint32_t size1 = Size - size2;
  UnitAreaStart = LowUnit = TextLimit = size1;
  HighUnit = LowUnit + size2;
  GlueCountdown = 0;
}

uint32_t PpmArena::TakeContextUnit() {
  if (HighUnit != LowUnit) {
    HighUnit -= kUnitSize;
    return HighUnit;
  }
  if (FreeLists[0] != 0) return Pop(0);
  return RarePath(0);
}

uint32_t PpmArena::TakeUnits(int units) {
  // The request is rounded up to its size class, so 5 units use class 4, a 6-unit block, and all 6
  // units are cut from LowUnit.
  int c = ClassOf[units - 1];
  if (FreeLists[c] != 0) return Pop(c);
  uint32_t block = LowUnit;
  uint32_t bytes = kUnitSize * UnitsOf[c];
  if (HighUnit - LowUnit >= bytes) {
    LowUnit += bytes;
    return block;
  }
  return RarePath(c);
}

uint32_t PpmArena::RarePath(int sizeClass) {
  if (GlueCountdown == 0) {
    GlueCountdown = 255;
    GlueFreeBlocks();
    if (FreeLists[sizeClass] != 0) return Pop(sizeClass);
  }
  for (int j = sizeClass + 1; j < kClassCount; j++) {
    if (FreeLists[j] != 0) {
      uint32_t block = Pop(j);
      Split(block, j, sizeClass);
      return block;
    }
  }
  GlueCountdown--;
  uint32_t bytes = kUnitSize * UnitsOf[sizeClass];
  // The comparison is strictly greater, so the text area keeps at least one byte. The block comes
  // from just below the unit area, which then starts lower.
  if (TextLimit - TextPos > bytes) {
    TextLimit -= bytes;
    UnitAreaStart -= bytes;
    return UnitAreaStart;
  }
  return 0;
}

// What remains after toClass's units is freed as one block, or as two when no class has exactly
// that size. From 8 units to 3, the remaining 5 units have no class, so a 4-unit block and then a
// 1-unit block are pushed.
void PpmArena::Split(uint32_t block, int fromClass, int toClass) {
  int diff = UnitsOf[fromClass] - UnitsOf[toClass];
  uint32_t rest = block + kUnitSize * UnitsOf[toClass];
  int k = ClassOf[diff - 1];
  if (UnitsOf[k] != diff) {
    k--;
    Push(k, rest);
    rest += kUnitSize * UnitsOf[k];
    diff -= UnitsOf[k];
  }
  Push(ClassOf[diff - 1], rest);
}

uint32_t PpmArena::Expand(uint32_t block, int units) {
  int oldClass = ClassOf[units - 1];
  // When the class already holds units + 1 units, the block stays where it is. Growing 5 units to
  // 6 keeps a class-4 block, while growing 4 to 5 moves the data into one.
  if (oldClass == ClassOf[units]) return block;
  uint32_t grown = TakeUnits(units + 1);
  if (grown == 0) return 0;
  memcpy(Base + grown, Base + block, kUnitSize * units);
  Push(oldClass, block);
  return grown;
}

uint32_t PpmArena::Shrink(uint32_t block, int oldUnits, int newUnits) {
  int i0 = ClassOf[oldUnits - 1];
  int i1 = ClassOf[newUnits - 1];
  // A free block of the smaller class is reused if there is one, and the old block is freed whole;
  // otherwise the old block is split in place.
  if (i0 == i1) return block;
  if (FreeLists[i1] != 0) {
    uint32_t moved = Pop(i1);
    memcpy(Base + moved, Base + block, kUnitSize * newUnits);
    Push(i0, block);
    return moved;
  }
  Split(block, i0, i1);
  return block;
}

void PpmArena::GlueFreeBlocks() {
  // A free block taking part: u16 stamp, u16 units, u32 next, u32 previous.
  auto units = [this](uint32_t b) { return static_cast<uint32_t>(LoadLe16(Base + b + 2)); };
  auto next = [this](uint32_t b) { return LoadLe32(Base + b + 4); };
  auto prev = [this](uint32_t b) { return LoadLe32(Base + b + 8); };
  auto setNext = [this](uint32_t b, uint32_t v) { StoreLe32(Base + b + 4, v); };
  auto setPrev = [this](uint32_t b, uint32_t v) { StoreLe32(Base + b + 8, v); };
  uint32_t head = 0;
  auto unlink = [&](uint32_t b) {
    uint32_t n = next(b), p = prev(b);
    if (p != 0) {
      setNext(p, n);
    } else {
      head = n;
    }
    if (n != 0) setPrev(n, p);
  };

  // Zeroing the first byte at LowUnit keeps the gap from reading as a free stamp when the block
  // just below it is checked.
  if (LowUnit != HighUnit) Base[LowUnit] = 0;

  for (int c = 0; c < kClassCount; c++) {
    while (FreeLists[c] != 0) {
      uint32_t b = Pop(c);
      StoreLe16(Base + b, kFreeStamp);
      StoreLe16(Base + b + 2, UnitsOf[c]);
      setNext(b, head);
      setPrev(b, 0);
      if (head != 0) setPrev(head, b);
      head = b;
    }
  }

  for (uint32_t p = head; p != 0; p = next(p)) {
    for (;;) {
      uint32_t q = p + kUnitSize * units(p);
      if (LoadLe16(Base + q) != kFreeStamp || units(p) + units(q) >= kMergeLimit) break;
      unlink(q);
      StoreLe16(Base + p + 2, static_cast<uint16_t>(units(p) + units(q)));
    }
  }

  while (head != 0) {
    uint32_t p = head;
    uint32_t sz = units(p);
    unlink(p);
    while (sz > kMaxUnits) {
      Push(kClassCount - 1, p);
      p += kUnitSize * kMaxUnits;
      sz -= kMaxUnits;
    }
    int i = ClassOf[sz - 1];
    if (UnitsOf[i] != sz) {
      i--;
      uint32_t tail = sz - UnitsOf[i];
      // Neighbouring classes differ by at most 4 units, so the tail here is 1 to 3 units, and
      // class tail - 1 holds exactly that many. For 7 units, this gives a 6-unit block plus a
      // 1-unit tail 72 bytes in.
      Push(static_cast<int>(tail) - 1, p + kUnitSize * UnitsOf[i]);
    }
    Push(i, p);
  }
}

int PpmArena::FreeListLength(int sizeClass) const {
  int n = 0;
  for (uint32_t b = FreeLists[sizeClass]; b != 0; b = LoadLe32(Base + b)) n++;
  return n;
}
