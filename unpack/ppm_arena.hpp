// The memory block the PPM model lives in. A text area grows upward from the
// bottom (one byte per coded symbol); above it, 12-byte units hold contexts
// (one unit each, taken from the top down) and state arrays (1..128 units, cut
// from the bottom up or reused from 38 size-class free lists). Encoder and
// decoder must run out of memory at the same symbol, so every placement and
// reuse rule here, including the merging of free blocks, is part of the format.
//
// References are 32-bit offsets from Base (0 means none), so a unit is 12 bytes
// on every target. All accesses go through Load/Store helpers (unaligned).
#pragma once
#include <cstdint>
#include <cstring>

#include "platform/encoding.hpp"

// Units per size class (1, 2, 3, 4, 6, ..., 12, 15, ..., 24, 28, ..., 128) and,
// for k = 0..127, the smallest class holding k + 1 units.
struct PpmArenaTables {
  uint8_t UnitsOf[38] = {};
  uint8_t ClassOf[128] = {};
  constexpr PpmArenaTables() {
    int units = 0;
    for (int i = 0; i < 38; i++) {
      units += i < 4 ? 1 : i < 8 ? 2 : i < 12 ? 3 : 4;
      UnitsOf[i] = static_cast<uint8_t>(units);
    }
    int c = 0;
    for (int k = 0; k < 128; k++) {
      if (UnitsOf[c] < k + 1) c++;
      ClassOf[k] = static_cast<uint8_t>(c);
    }
  }
};
inline constexpr PpmArenaTables kPpmArenaTables{};

class PpmArena {
 public:
  static constexpr uint32_t kUnitSize = 12;
  static constexpr int kClassCount = 38;
  static constexpr int kMaxUnits = 128;

  PpmArena() = default;
  ~PpmArena();
  PpmArena(const PpmArena&) = delete;
  PpmArena& operator=(const PpmArena&) = delete;

  // Holds mem MiB (1..256). The same size as now keeps the block; another size
  // frees it and allocates anew (exhaustion is the fatal memory error).
  bool Start(uint32_t memMiB);
  void Stop();
  // Makes this arena an exact copy of other: same size (the block is kept
  // when the size matches), positions, free lists and the bytes in use. The
  // untouched gap between LowUnit and HighUnit is not copied (whatever is cut
  // from it is written before it is read). Used by the encoder to try a block and take it back.
  void CopyFrom(const PpmArena& other);
  // An empty arena in the held block (every model restart).
  void Init();

  bool HasMemory() const { return Size != 0; }
  uint32_t SizeBytes() const { return Size; }

  // Each returns 0 when the arena is exhausted.
  uint32_t TakeContextUnit();
  uint32_t TakeUnits(int units);
  // A block for units + 1 units holding the first units units of block; the
  // old block is released. 0 (old block kept) when no memory is left.
  uint32_t Expand(uint32_t block, int units);
  uint32_t Shrink(uint32_t block, int oldUnits, int newUnits);
  void Free(uint32_t block, int sizeClass) { Push(sizeClass, block); }
  void FreeUnits(uint32_t block, int units) { Push(ClassOf[units - 1], block); }

  // Merges adjacent free blocks and refills the free lists from them. Called
  // by the rare allocation path; public for tests.
  void GlueFreeBlocks();

  // Free-list inspection for tests.
  uint32_t FreeListHead(int sizeClass) const { return FreeLists[sizeClass]; }
  int FreeListLength(int sizeClass) const;

  uint8_t* At(uint32_t ref) { return Base + ref; }
  const uint8_t* At(uint32_t ref) const { return Base + ref; }

  static constexpr const uint8_t* UnitsOf = kPpmArenaTables.UnitsOf;
  static constexpr const uint8_t* ClassOf = kPpmArenaTables.ClassOf;

  // Positions, as offsets from Base.
  uint32_t End = 0;  // references above End are invalid
  uint32_t TextPos = 0;
  uint32_t TextLimit = 0;
  uint32_t UnitAreaStart = 0;
  uint32_t LowUnit = 0;
  uint32_t HighUnit = 0;
  uint8_t GlueCountdown = 0;

 private:
  void Push(int sizeClass, uint32_t block) {
    StoreLe32(Base + block, FreeLists[sizeClass]);
    FreeLists[sizeClass] = block;
  }
  uint32_t Pop(int sizeClass) {
    uint32_t block = FreeLists[sizeClass];
    FreeLists[sizeClass] = LoadLe32(Base + block);
    return block;
  }
  void Split(uint32_t block, int fromClass, int toClass);
  uint32_t RarePath(int sizeClass);

  uint8_t* Base = nullptr;
  uint32_t Size = 0;
  uint32_t FreeLists[kClassCount] = {};
};
