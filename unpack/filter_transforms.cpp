// Native inverse filter transforms. Each works on machine memory with its
// input at address 0; the split transforms (delta, RGB, audio, text case) write
// their output right after the input. Loop bounds that come from registers are
// clamped so that no index can leave the memory, whatever the registers hold.
#include "unpack/filter_transforms.hpp"

#include <cstring>

const StandardFilter kStandardFilters[kStandardFilterCount] = {
    {FilterKind::X86Calls, 53, 0xAD576887u}, {FilterKind::X86CallsJumps, 57, 0x3CD7E57Eu},
    {FilterKind::Ia64, 120, 0x3769893Fu},    {FilterKind::Delta, 29, 0x0E06077Du},
    {FilterKind::Rgb, 149, 0x1C2C5DC8u},     {FilterKind::Audio, 216, 0xBC85E701u},
    {FilterKind::TextCase, 40, 0x46B9C560u},
};

const uint8_t kIa64SlotMasks[16] = {4, 4, 6, 6, 0, 0, 7, 7, 4, 4, 0, 0, 4, 4, 0, 0};

FilterKind FindStandardFilter(uint32_t codeLength, uint32_t crc) {
  for (const StandardFilter& f : kStandardFilters) {
    if (f.CodeLength == codeLength && f.Crc == crc) return f.Kind;
  }
  return FilterKind::None;
}

const StandardFilter* StandardFilterOf(FilterKind kind) {
  for (const StandardFilter& f : kStandardFilters) {
    if (f.Kind == kind) return &f;
  }
  return nullptr;
}

// 64-bit little-endian targets jump straight to the first marker of eight
// bytes: the lowest byte flagged by the carry test is always a marker (only
// bytes above a marker can be flagged wrongly). Others step to it byte by byte.
#if UINTPTR_MAX > 0xFFFFFFFFu && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
void X86Decode(uint8_t* data, uint32_t size, uint32_t offset, bool jumpsToo) {
  if (size >= kFilterMaxInPlaceBlock || int32_t(size) < 4) return;
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  // An opcode needs its four operand bytes inside the data.
  const uint32_t end = size - 4;
  uint32_t pos = 0;
  while (pos + 8 <= size) {
    uint64_t v;
    memcpy(&v, data + pos, 8);
    const uint64_t x = jumpsToo ? (v | kOnes) ^ (kOnes * 0xE9) : v ^ (kOnes * 0xE8);
    const uint64_t flagged = (x - kOnes) & ~x & (kOnes * 0x80);
    if (flagged == 0) {
      pos += 8;
      continue;
    }
    pos += uint32_t(__builtin_ctzll(flagged)) >> 3;
    if (pos >= end) return;
    ++pos;
    StoreLe32(data + pos, X86DecodeOperand(LoadLe32(data + pos), pos + offset));
    pos += 4;
  }
  const uint8_t second = jumpsToo ? 0xE9 : 0xE8;
  while (pos < end) {
    uint8_t b = data[pos++];
    if (b != 0xE8 && b != second) continue;
    StoreLe32(data + pos, X86DecodeOperand(LoadLe32(data + pos), pos + offset));
    pos += 4;
  }
}
#else
namespace {

// Whether any of the eight bytes of v is an operand marker (0xE8, or 0xE8 and
// 0xE9): the marker bytes become zero bytes, found with the usual carry test,
// whatever the byte order.
inline bool HasX86Marker(uint64_t v, bool jumpsToo) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  uint64_t x = jumpsToo ? (v | kOnes) ^ (kOnes * 0xE9) : v ^ (kOnes * 0xE8);
  return ((x - kOnes) & ~x & (kOnes * 0x80)) != 0;
}

}  // namespace

void X86Decode(uint8_t* data, uint32_t size, uint32_t offset, bool jumpsToo) {
  if (size >= kFilterMaxInPlaceBlock || int32_t(size) < 4) return;
  const uint8_t second = jumpsToo ? 0xE9 : 0xE8;
  for (uint32_t pos = 0; pos + 4 < size;) {
    // Most bytes are no marker: pass eight at a time while none of them is
    // one (and every byte passed would have been looked at, pos + 4 < size).
    uint64_t word;
    while (pos + 13 <= size && (memcpy(&word, data + pos, 8), !HasX86Marker(word, jumpsToo))) {
      pos += 8;
    }
    uint8_t b = data[pos++];
    if (b != 0xE8 && b != second) continue;
    StoreLe32(data + pos, X86DecodeOperand(LoadLe32(data + pos), pos + offset));
    pos += 4;
  }
}
#endif

void Ia64Decode(uint8_t* data, uint32_t size, uint32_t offset) {
  Ia64ForEachBranch(data, size, offset, [](uint8_t* bundle, uint32_t bit, uint32_t off) {
    Ia64SetBits(bundle, bit, 20, (Ia64GetBits(bundle, bit, 20) - off) & 0xFFFFF);
  });
}

#if UINTPTR_MAX > 0xFFFFFFFFu
namespace {

// Up to four channels restored side by side, byte after byte of the output:
// each channel's chain stays in a register and the chains overlap. (32-bit
// builds, the size-bound module among them, restore one channel after the
// other.)
template <uint32_t N>
void DeltaDecodeSideBySide(const uint8_t* memory, uint8_t* dest, uint32_t size) {
  const uint32_t rows = size / N, rest = size % N;
  // Channel j has one byte per whole row, and one more when j < rest.
  const uint8_t* src[4] = {memory};
  for (uint32_t j = 1; j < N; ++j) src[j] = src[j - 1] + rows + (j - 1 < rest);
  const uint8_t *s0 = src[0], *s1 = src[1], *s2 = src[2], *s3 = src[3];
  uint8_t p0 = 0, p1 = 0, p2 = 0, p3 = 0;
  for (uint32_t n = 0; n < rows; ++n) {
    uint8_t* d = dest + size_t(n) * N;
    d[0] = p0 = uint8_t(p0 - s0[n]);
    if constexpr (N > 1) d[1] = p1 = uint8_t(p1 - s1[n]);
    if constexpr (N > 2) d[2] = p2 = uint8_t(p2 - s2[n]);
    if constexpr (N > 3) d[3] = p3 = uint8_t(p3 - s3[n]);
  }
  const uint8_t prev[4] = {p0, p1, p2, p3};
  for (uint32_t j = 0; j < rest; ++j) dest[size_t(rows) * N + j] = uint8_t(prev[j] - src[j][rows]);
}

}  // namespace
#endif

void DeltaDecode(uint8_t* memory, uint32_t size, uint32_t channels) {
  if (size >= kFilterMaxSplitBlock) return;
  uint8_t* dest = memory + size;
#if UINTPTR_MAX > 0xFFFFFFFFu
  switch (channels) {
    case 1:
      return DeltaDecodeSideBySide<1>(memory, dest, size);
    case 2:
      return DeltaDecodeSideBySide<2>(memory, dest, size);
    case 3:
      return DeltaDecodeSideBySide<3>(memory, dest, size);
    case 4:
      return DeltaDecodeSideBySide<4>(memory, dest, size);
  }
#endif
  uint32_t k = 0;
  // Channels at or past the size have no bytes.
  uint32_t used = channels < size ? channels : size;
  for (uint32_t j = 0; j < used; ++j) {
    uint8_t prev = 0;
    for (uint64_t i = j; i < size; i += channels) {
      prev = uint8_t(prev - memory[k++]);
      dest[i] = prev;
    }
  }
}

namespace {

// One byte of the RGB transform: the predicted byte minus the coded one.
inline uint32_t RgbStep(uint32_t prev, uint32_t up, uint32_t ul, uint32_t coded) {
  return (RgbPredict(prev, up, ul) - coded) & 0xFF;
}

// The channels one after the other, with the row above at any distance `w`:
// the reference order of the transform. Indexes of the row above are masked,
// so a hostile width cannot lead outside the memory.
void RgbDecodeAnyWidth(uint8_t* memory, uint32_t size, int64_t w) {
  uint8_t* dest = memory + size;
  uint32_t k = 0;
  for (uint32_t j = 0; j < 3; ++j) {
    uint32_t prev = 0;
    for (uint32_t i = j; i < size; i += 3) {
      const int64_t upper = int64_t(i) - w;
      if (upper >= 3) {
        uint32_t up = memory[(size + uint32_t(upper)) & kFilterMemoryMask];
        uint32_t ul = memory[(size + uint32_t(upper) - 3) & kFilterMemoryMask];
        prev = RgbStep(prev, up, ul, memory[k++]);
      } else {
        prev = (prev - memory[k++]) & 0xFF;
      }
      dest[i] = uint8_t(prev);
    }
  }
}

// The usual case: rows of whole pixels (w a multiple of 3, at least 3). Each
// channel then predicts from its own bytes only, so the three channels can
// be restored side by side, pixel by pixel: the same bytes as the reference
// order, with three independent chains for the processor to overlap.
void RgbDecodeRows(uint8_t* memory, uint32_t size, uint32_t w) {
  uint8_t* dest = memory + size;
  const uint32_t pixels = size / 3, rest = size % 3;
  // Bytes of channel j: one per whole pixel, and one more when j < rest.
  const uint8_t* src0 = memory;
  const uint8_t* src1 = src0 + pixels + (rest > 0);
  const uint8_t* src2 = src1 + pixels + (rest > 1);
  uint32_t p0 = 0, p1 = 0, p2 = 0;
  // Pixels before the second row have no row above (i - w < 3).
  const uint32_t firstRow = w / 3 + 1 < pixels ? w / 3 + 1 : pixels;
  uint32_t n = 0;
  for (; n < firstRow; ++n) {
    uint8_t* d = dest + 3 * n;
    d[0] = uint8_t(p0 = (p0 - src0[n]) & 0xFF);
    d[1] = uint8_t(p1 = (p1 - src1[n]) & 0xFF);
    d[2] = uint8_t(p2 = (p2 - src2[n]) & 0xFF);
  }
  for (; n < pixels; ++n) {
    uint8_t* d = dest + 3 * n;
    const uint8_t* u = d - w;
    d[0] = uint8_t(p0 = RgbStep(p0, u[0], u[-3], src0[n]));
    d[1] = uint8_t(p1 = RgbStep(p1, u[1], u[-2], src1[n]));
    d[2] = uint8_t(p2 = RgbStep(p2, u[2], u[-1], src2[n]));
  }
  // The bytes of a last, partial pixel.
  const uint8_t* src[2] = {src0, src1};
  uint32_t prev[2] = {p0, p1};
  for (uint32_t j = 0; j < rest; ++j) {
    const uint32_t i = 3 * pixels + j;
    uint32_t coded = src[j][pixels];
    dest[i] = uint8_t(i >= w + 3 ? RgbStep(prev[j], dest[i - w], dest[i - w - 3], coded)
                                 : (prev[j] - coded) & 0xFF);
  }
}

}  // namespace

void RgbDecode(uint8_t* memory, uint32_t size, uint32_t width, int32_t posR) {
  if (size >= kFilterMaxSplitBlock || posR < 0) return;
  const int32_t w = int32_t(width);
  if (w >= 3 && w % 3 == 0) {
    RgbDecodeRows(memory, size, uint32_t(w));
  } else {
    RgbDecodeAnyWidth(memory, size, w);
  }
  uint8_t* dest = memory + size;
  if (size < 3) return;
  for (uint32_t i = uint32_t(posR); i < size - 2; i += 3) {
    const uint8_t g = dest[i + 1];
    dest[i] = uint8_t(dest[i] + g);
    dest[i + 2] = uint8_t(dest[i + 2] + g);
  }
}

namespace {

// Restores N neighbouring channels from j on: coded bytes from src (channel
// after channel), output every `step` bytes from dest.
template <int N>
void AudioDecodeChannels(const uint8_t* src, uint8_t* dest, const uint32_t (&count)[N],
                         uint32_t step) {
  const uint8_t* from[N];
  from[0] = src;
  for (int c = 1; c < N; ++c) from[c] = from[c - 1] + count[c - 1];
  RunAudioChannels<N>(count, [&from, dest, step](int c, uint32_t n, uint32_t p) {
    const uint32_t coded = from[c][n];
    const uint32_t out = (p - coded) & 0xFF;
    dest[size_t(n) * step + c] = uint8_t(out);
    return out | coded << 8;
  });
}

}  // namespace

void AudioDecode(uint8_t* memory, uint32_t size, uint32_t channels) {
  if (size >= kFilterMaxSplitBlock) return;
  uint8_t* dest = memory + size;
  // Channels at or past the size have no bytes; channel j has one byte in
  // every `channels` from j, and its coded bytes follow those of channel j - 1.
  const uint32_t used = channels < size ? channels : size;
  auto count = [size, channels](uint32_t j) {
    return uint32_t((uint64_t(size) - j + channels - 1) / channels);
  };
  uint32_t k = 0, j = 0;
  // Two channels at a time: their chains are independent.
  for (; j + 1 < used; j += 2) {
    const uint32_t pair[2] = {count(j), count(j + 1)};
    AudioDecodeChannels<2>(memory + k, dest + j, pair, channels);
    k += pair[0] + pair[1];
  }
  if (j < used) {
    const uint32_t one[1] = {count(j)};
    AudioDecodeChannels<1>(memory + k, dest + j, one, channels);
  }
}

uint32_t TextCaseDecode(uint8_t* memory, uint32_t size) {
  uint32_t s = 0, d = size;
  while (s < size) {
    uint8_t b = memory[s++];
    if (b == 2) {
      b = memory[s++];
      if (b != 2) b = uint8_t(b - 32);
    }
    memory[d++] = b;
  }
  return d - size;
}

void RunNativeFilter(FilterKind kind, uint8_t* memory, const FilterRegisters& regs) {
  const uint32_t size = regs.R[4];
  uint8_t* global = memory + kFilterGlobalAddress;
  switch (kind) {
    case FilterKind::X86Calls:
    case FilterKind::X86CallsJumps:
      X86Decode(memory, size, regs.R[6], kind == FilterKind::X86CallsJumps);
      break;
    case FilterKind::Ia64:
      Ia64Decode(memory, size, regs.R[6]);
      break;
    case FilterKind::Delta:
      StoreLe32(global + kGlobalOutputPos, size);
      DeltaDecode(memory, size, regs.R[0]);
      break;
    case FilterKind::Rgb:
      StoreLe32(global + kGlobalOutputPos, size);
      RgbDecode(memory, size, regs.R[0] - 3, int32_t(regs.R[1]));
      break;
    case FilterKind::Audio:
      StoreLe32(global + kGlobalOutputPos, size);
      AudioDecode(memory, size, regs.R[0]);
      break;
    case FilterKind::TextCase:
      if (size < kFilterMaxSplitBlock) {
        uint32_t out = TextCaseDecode(memory, size);
        StoreLe32(global + kGlobalOutputSize, out);
        StoreLe32(global + kGlobalOutputPos, size);
      }
      break;
    case FilterKind::None:
      break;
  }
}
