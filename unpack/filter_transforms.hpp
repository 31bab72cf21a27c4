// The native filter transforms and the constants both sides of the format share.
//
// A filter program that matches one of the standard programs (by code length
// and CRC-32) is not interpreted: the machine runs the native transform of its
// kind over the block in machine memory. The inverse transforms below are what
// the decoder applies; the packer's forward transforms (pack/filter_forward.*)
// use the same limits, masks and predictors from this header, so the format is
// written down once.
#pragma once
#include <cstddef>
#include <cstdint>

// Machine memory layout.
constexpr uint32_t kFilterMemorySize = 0x40000;
constexpr uint32_t kFilterMemoryMask = kFilterMemorySize - 1;
constexpr uint32_t kFilterGlobalAddress = 0x3C000;
constexpr uint32_t kFilterGlobalSize = 0x2000;
constexpr uint32_t kFilterFixedGlobalSize = 0x40;
constexpr uint32_t kFilterMaxExtraGlobal = 0x1FC0;
constexpr uint32_t kFilterMaxStaticCopy = 0x1FFF;
// Offsets in the global area.
constexpr uint32_t kGlobalOutputSize = 0x1C;
constexpr uint32_t kGlobalOutputPos = 0x20;
constexpr uint32_t kGlobalProducedLow = 0x24;
constexpr uint32_t kGlobalProducedHigh = 0x28;
constexpr uint32_t kGlobalRunCount = 0x2C;
constexpr uint32_t kGlobalKeepSize = 0x30;

// Transforms whose output goes after their input need the block below this.
constexpr uint32_t kFilterMaxSplitBlock = 0x1E000;
// In-place transforms (x86, IA-64) need the block below this.
constexpr uint32_t kFilterMaxInPlaceBlock = 0x3C000;

enum class FilterKind : uint8_t {
  None = 0,
  X86Calls = 1,       // 0xE8
  X86CallsJumps = 2,  // 0xE8 and 0xE9
  Ia64 = 3,
  Rgb = 4,
  Audio = 5,
  Delta = 6,
  TextCase = 7,
};

struct StandardFilter {
  FilterKind Kind;
  uint32_t CodeLength;
  uint32_t Crc;
};
constexpr int kStandardFilterCount = 7;
extern const StandardFilter kStandardFilters[kStandardFilterCount];

// The kind whose standard program has this length and CRC-32, or None.
FilterKind FindStandardFilter(uint32_t codeLength, uint32_t crc);
const StandardFilter* StandardFilterOf(FilterKind kind);

// IA-64 bundles: which of the three instruction slots can hold a branch, by
// template number - 16.
extern const uint8_t kIa64SlotMasks[16];

// Registers of one transform run: R0..R6 as set for the run (R4 is the size,
// R6 the number of bytes produced before the block).
struct FilterRegisters {
  uint32_t R[7];
};

// Runs native transform `kind` over machine memory (kFilterMemorySize bytes
// plus 4 bytes of slack). The output position and size are left in the global
// area as the transform defines them.
void RunNativeFilter(FilterKind kind, uint8_t* memory, const FilterRegisters& regs);

// Individual inverse transforms over a buffer; `memory` must have room for
// twice `size` bytes (the split transforms) and 4 bytes of slack.
void X86Decode(uint8_t* data, uint32_t size, uint32_t offset, bool jumpsToo);
void Ia64Decode(uint8_t* data, uint32_t size, uint32_t offset);
void DeltaDecode(uint8_t* memory, uint32_t size, uint32_t channels);
void RgbDecode(uint8_t* memory, uint32_t size, uint32_t width, int32_t posR);
void AudioDecode(uint8_t* memory, uint32_t size, uint32_t channels);
// Returns the output size (the output follows the input at memory + size).
uint32_t TextCaseDecode(uint8_t* memory, uint32_t size);

// --- Pieces shared by the inverse and the forward transforms ---

// IA-64 bundle bit fields: n bits at bit `bit` of the bundle at p (reads and
// writes touch four bytes from bit / 8).
inline uint32_t Ia64GetBits(const uint8_t* p, uint32_t bit, uint32_t n) {
  const uint8_t* q = p + bit / 8;
  uint32_t v = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24;
  return (v >> (bit & 7)) & ((1u << n) - 1);
}
inline void Ia64SetBits(uint8_t* p, uint32_t bit, uint32_t n, uint32_t value) {
  uint8_t* q = p + bit / 8;
  uint32_t mask = ~(((1u << n) - 1) << (bit & 7));
  value <<= bit & 7;
  for (int i = 0; i < 4; ++i) {
    q[i] = uint8_t((q[i] & mask) | value);
    mask = (mask >> 8) | 0xFF000000u;
    value >>= 8;
  }
}
// The x86 transform of one call or jump operand `a` at position `cur` (the
// byte after the opcode, counted from the start of the entry's output).
inline uint32_t X86DecodeOperand(uint32_t a, uint32_t cur) {
  if (int32_t(a) < 0) return int32_t(a + cur) >= 0 ? a + 0x1000000u : a;
  if (a < 0x1000000u) return a - cur;
  return a;
}

// Calls f(bundle, slotBit) for every branch slot of every bundle the IA-64
// transform visits, with the bundle's address offset.
template <typename F>
inline void Ia64ForEachBranch(uint8_t* data, uint32_t size, uint32_t offset, F f) {
  if (size >= kFilterMaxInPlaceBlock || size < 21) return;
  offset >>= 4;
  for (uint32_t pos = 0; pos < size - 21; pos += 16, ++offset) {
    int t = int(data[pos] & 0x1F) - 16;
    if (t < 0) continue;
    uint32_t m = kIa64SlotMasks[t];
    for (uint32_t i = 0; i < 3; ++i) {
      if (!(m & (1u << i))) continue;
      uint32_t s = 41 * i + 5;
      if (Ia64GetBits(data + pos, s + 37, 4) == 5) f(data + pos, s + 13, offset);
    }
  }
}

// RGB predictor: the byte predicted from the left (prev), upper (up) and
// upper-left (ul) neighbours.
inline uint32_t RgbPredict(uint32_t prev, uint32_t up, uint32_t ul) {
  int p = int(prev) + int(up) - int(ul);
  int pa = p - int(prev), pb = p - int(up), pc = p - int(ul);
  if (pa < 0) pa = -pa;
  if (pb < 0) pb = -pb;
  if (pc < 0) pc = -pc;
  if (pa <= pb && pa <= pc) return prev;
  if (pb <= pc) return up;
  return ul;
}

// Adaptive linear predictor of one audio channel.
class AudioPredictor {
 public:
  uint32_t Predict() {
    d3_ = d2_;
    d2_ = dl_ - d1_;
    d1_ = dl_;
    return uint32_t((8 * int(prev_) + k1_ * d1_ + k2_ * d2_ + k3_ * d3_) >> 3) & 0xFF;
  }
  // Records the output byte and the coded byte of the predicted sample.
  void Update(uint32_t out, uint32_t coded) {
    dl_ = int(int8_t(uint8_t(out - prev_)));
    prev_ = out;
    int e = int(int8_t(uint8_t(coded))) * 8;
    sums_[0] += Abs(e);
    sums_[1] += Abs(e - d1_);
    sums_[2] += Abs(e + d1_);
    sums_[3] += Abs(e - d2_);
    sums_[4] += Abs(e + d2_);
    sums_[5] += Abs(e - d3_);
    sums_[6] += Abs(e + d3_);
    if ((n_++ & 31) == 0) Adapt();
  }

 private:
  static uint32_t Abs(int v) { return uint32_t(v < 0 ? -v : v); }
  void Adapt() {
    uint32_t best = sums_[0];
    int index = 0;
    for (int i = 1; i < 7; ++i) {
      if (sums_[i] < best) {
        best = sums_[i];
        index = i;
      }
    }
    for (uint32_t& s : sums_) s = 0;
    switch (index) {
      case 1:
        if (k1_ >= -16) --k1_;
        break;
      case 2:
        if (k1_ < 16) ++k1_;
        break;
      case 3:
        if (k2_ >= -16) --k2_;
        break;
      case 4:
        if (k2_ < 16) ++k2_;
        break;
      case 5:
        if (k3_ >= -16) --k3_;
        break;
      case 6:
        if (k3_ < 16) ++k3_;
        break;
      default:
        break;
    }
  }
  uint32_t prev_ = 0;
  int dl_ = 0, d1_ = 0, d2_ = 0, d3_ = 0;
  int k1_ = 0, k2_ = 0, k3_ = 0;
  uint32_t sums_[7] = {};
  uint32_t n_ = 0;
};

inline uint32_t LoadLe32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void StoreLe32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
