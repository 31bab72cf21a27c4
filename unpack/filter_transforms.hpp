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

#include "platform/encoding.hpp"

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
  uint32_t v = LoadLe32(q);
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
// upper-left (ul) neighbours: the one closest to prev + up - ul, preferring
// prev, then up. Written as selections, which compile without branches: on
// image data those would be unpredictable.
inline uint32_t RgbPredict(uint32_t prev, uint32_t up, uint32_t ul) {
  auto abs = [](int v) { return v < 0 ? -v : v; };
  const int pa = abs(int(up) - int(ul));                  // |p - prev|
  const int pb = abs(int(prev) - int(ul));                // |p - up|
  const int pc = abs(int(prev) + int(up) - 2 * int(ul));  // |p - ul|
  const uint32_t other = pb <= pc ? up : ul;
  const int nearest = pb <= pc ? pb : pc;
  return pa <= nearest ? prev : other;
}

// The audio transform's adaptive predictor of one channel: each sample is
// predicted from the channel's last output and its last three differences,
// with weights k1..k3. After the first sample and then after every 32 samples
// the weight whose change by one step would have given the smallest sum of
// errors over those samples takes that step (sum 0, no change, wins ties).
//
// The samples between two adaptations go in two passes: the chain of
// predictions first, keeping each sample's error and differences, then the
// seven sums of errors, which the compiler vectorises. That keeps the serial
// part short, and RunAudioChannels can run the chains of several channels
// side by side for the processor to overlap.
struct AudioStretch {
  int E[32], V1[32], V2[32], V3[32];  // error and differences by place
};
// The weights and the last output and differences of one channel; kept apart
// from the stretch's arrays so that the compiler keeps them in registers.
struct AudioChannelState {
  int Prev = 0, Dl = 0, D1 = 0, D2 = 0, D3 = 0, K1 = 0, K2 = 0, K3 = 0;

  // The prediction of the sample at place t of the current stretch.
  uint32_t Predict(AudioStretch& s, uint32_t t) {
    D3 = D2;
    D2 = Dl - D1;
    D1 = Dl;
    s.V1[t] = D1;
    s.V2[t] = D2;
    s.V3[t] = D3;
    return uint32_t((8 * Prev + K1 * D1 + K2 * D2 + K3 * D3) >> 3) & 0xFF;
  }
  // The sample's output and coded bytes.
  void Record(AudioStretch& s, uint32_t t, uint32_t out, uint32_t coded) {
    s.E[t] = int(int8_t(uint8_t(coded))) * 8;
    Dl = int(int8_t(uint8_t(out - uint32_t(Prev))));
    Prev = int(out);
  }
  // At the end of a stretch of `length` samples (1 or 32).
  void Adapt(const AudioStretch& s, uint32_t length) {
    int sums[7] = {};
    auto add = [&s, &sums](uint32_t t) {
      auto abs = [](int v) { return v < 0 ? -v : v; };
      sums[0] += abs(s.E[t]);
      sums[1] += abs(s.E[t] - s.V1[t]);
      sums[2] += abs(s.E[t] + s.V1[t]);
      sums[3] += abs(s.E[t] - s.V2[t]);
      sums[4] += abs(s.E[t] + s.V2[t]);
      sums[5] += abs(s.E[t] - s.V3[t]);
      sums[6] += abs(s.E[t] + s.V3[t]);
    };
    if (length == 32) {
      for (uint32_t t = 0; t < 32; ++t) add(t);  // a fixed count vectorises
    } else {
      for (uint32_t t = 0; t < length; ++t) add(t);
    }
    int best = 0;
    for (int i = 1; i < 7; ++i) {
      if (sums[i] < sums[best]) best = i;
    }
    // Odd: the weight goes down (to -17 at most), even: up (to 16).
    switch (best) {
      case 1:
        K1 -= K1 >= -16;
        break;
      case 2:
        K1 += K1 < 16;
        break;
      case 3:
        K2 -= K2 >= -16;
        break;
      case 4:
        K2 += K2 < 16;
        break;
      case 5:
        K3 -= K3 >= -16;
        break;
      case 6:
        K3 += K3 < 16;
        break;
      default:
        break;
    }
  }
};

// Runs N channels' predictors side by side: channel c has count[c] samples
// (count[0] >= count[c] >= count[0] - 1, as for neighbouring channels).
// step(c, n, p) gets the prediction p of sample n of channel c and returns the
// sample's output byte in bits 0-7 and its coded byte in bits 8-15 (the
// decoder reads the coded byte and outputs p - coded; the encoder reads the
// output and codes p - output).
template <int N, typename Step>
inline void RunAudioChannels(const uint32_t (&count)[N], Step step) {
  AudioChannelState ch[N];
  AudioStretch stretch[N];
  const uint32_t common = count[N - 1];
  uint32_t n = 0;
  while (n < common) {
    // Stretches end where the weights adapt: after sample 0, 32, 64, ...
    const uint32_t end = n == 0 ? 1 : (common - n > 32 ? n + 32 : common);
    for (uint32_t t = 0; n + t < end; ++t) {
      // Unrolled, so that each channel's state stays in registers.
#pragma GCC unroll 4
      for (int c = 0; c < N; ++c) {
        const uint32_t r = step(c, n + t, ch[c].Predict(stretch[c], t));
        ch[c].Record(stretch[c], t, r & 0xFF, r >> 8);
      }
    }
    const uint32_t length = end - n;
    n = end;
    if (((n - 1) & 31) != 0) break;  // the last, incomplete stretch
    for (int c = 0; c < N; ++c) ch[c].Adapt(stretch[c], length);
  }
  // The one more sample of the first channels: nothing is adapted after it,
  // so its place in the stretch does not matter.
  for (int c = 0; c < N; ++c) {
    if (count[c] > common) step(c, common, ch[c].Predict(stretch[c], 0));
  }
}
