// Finds the blocks of a file that filters may pay for, from the file's own
// headers (PE code sections, BMP pixel data, WAV PCM samples) or, for other
// files, from the look of x86 code: near calls whose targets lie in the file.
#include <algorithm>
#include <cstring>

#include "pack/filter_encoder.hpp"

namespace {

uint32_t Le16(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// Splits [start, start + length) into blocks of at most `chunk` bytes.
void Split(std::vector<FilterBlock>& out, FilterBlock proto, uint64_t start, uint64_t length,
           uint32_t chunk) {
  while (length > 0 && chunk > 0) {
    uint32_t n = uint32_t(std::min<uint64_t>(length, chunk));
    proto.Start = start;
    proto.Length = n;
    out.push_back(proto);
    start += n;
    length -= n;
  }
}

// x86 blocks stay below the in-place limit with room to spare.
constexpr uint32_t kCodeChunk = 0x30000;
constexpr uint32_t kSplitChunk = 0x1D000;

bool DetectPe(const uint8_t* d, size_t size, std::vector<FilterBlock>& out) {
  if (size < 0x40 || d[0] != 'M' || d[1] != 'Z') return false;
  uint64_t pe = LoadLe32(d + 0x3C);
  if (pe + 24 > size || d[pe] != 'P' || d[pe + 1] != 'E' || d[pe + 2] != 0 || d[pe + 3] != 0) {
    return false;
  }
  uint32_t machine = Le16(d + pe + 4);
  FilterKind kind;
  if (machine == 0x14C || machine == 0x8664) {
    kind = FilterKind::X86CallsJumps;
  } else if (machine == 0x200) {
    kind = FilterKind::Ia64;
  } else {
    return false;
  }
  uint32_t sections = Le16(d + pe + 6);
  uint64_t table = pe + 24 + Le16(d + pe + 20);
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  for (uint32_t i = 0; i < sections; ++i) {
    uint64_t s = table + 40ull * i;
    if (s + 40 > size) break;
    uint32_t rawSize = LoadLe32(d + s + 16);
    uint32_t rawPos = LoadLe32(d + s + 20);
    uint32_t flags = LoadLe32(d + s + 36);
    if (!(flags & 0x20) && !(flags & 0x20000000)) continue;  // code or executable
    if (rawPos >= size) continue;
    ranges.emplace_back(rawPos, std::min<uint64_t>(rawSize, size - rawPos));
  }
  std::sort(ranges.begin(), ranges.end());
  uint64_t covered = 0;
  FilterBlock proto;
  proto.Kind = kind;
  for (auto& r : ranges) {
    uint64_t start = std::max(r.first, covered);
    uint64_t end = r.first + r.second;
    if (end <= start) continue;
    Split(out, proto, start, end - start, kCodeChunk);
    covered = end;
  }
  return true;
}

bool DetectBmp(const uint8_t* d, size_t size, std::vector<FilterBlock>& out) {
  if (size < 54 || d[0] != 'B' || d[1] != 'M') return false;
  uint32_t pixels = LoadLe32(d + 10);
  uint32_t header = LoadLe32(d + 14);
  if (header < 40 || pixels >= size) return false;
  int32_t width = int32_t(LoadLe32(d + 18));
  int32_t height = int32_t(LoadLe32(d + 22));
  uint32_t bits = Le16(d + 28);
  uint32_t compression = LoadLe32(d + 30);
  if (width <= 0 || height == 0 || compression != 0 || (bits != 24 && bits != 32)) return false;
  uint64_t stride = ((uint64_t(width) * bits / 8) + 3) & ~uint64_t(3);
  uint64_t rows = uint64_t(height < 0 ? -int64_t(height) : height);
  uint64_t length = std::min<uint64_t>(stride * rows, size - pixels);
  FilterBlock proto;
  if (bits == 24 && stride % 3 == 0 && stride * 2 <= kSplitChunk) {
    // Whole rows per block, so each block starts at a pixel.
    proto.Kind = FilterKind::Rgb;
    proto.Width = uint32_t(stride);
    Split(out, proto, pixels, length, uint32_t(kSplitChunk / stride * stride));
  } else {
    proto.Kind = FilterKind::Delta;
    proto.Channels = bits / 8;
    Split(out, proto, pixels, length, kSplitChunk / proto.Channels * proto.Channels);
  }
  return true;
}

bool DetectWav(const uint8_t* d, size_t size, std::vector<FilterBlock>& out) {
  if (size < 44 || memcmp(d, "RIFF", 4) != 0 || memcmp(d + 8, "WAVE", 4) != 0) return false;
  uint32_t format = 0, blockAlign = 0, bits = 0;
  for (uint64_t pos = 12; pos + 8 <= size;) {
    uint32_t chunk = LoadLe32(d + pos + 4);
    uint64_t body = pos + 8;
    if (memcmp(d + pos, "fmt ", 4) == 0 && body + 16 <= size) {
      format = Le16(d + body);
      blockAlign = Le16(d + body + 12);
      bits = Le16(d + body + 14);
    } else if (memcmp(d + pos, "data", 4) == 0) {
      if ((format != 1 && format != 0xFFFE) || (bits != 8 && bits != 16) || blockAlign == 0 ||
          blockAlign > 64) {
        return false;
      }
      uint64_t length = std::min<uint64_t>(chunk, size - body);
      FilterBlock proto;
      proto.Kind = FilterKind::Audio;
      proto.Channels = blockAlign;
      Split(out, proto, body, length / blockAlign * blockAlign,
            kSplitChunk / blockAlign * blockAlign);
      return true;
    }
    pos = body + chunk + (chunk & 1);
  }
  return false;
}

// x86 code without headers we know (ELF programs, code in other containers):
// in compiled code about one byte in a hundred is a near call (E8) whose
// 32-bit displacement leads to a place in the same file; in other data E8
// bytes are rarer and their displacements lead anywhere. Windows of the file
// where such calls are at least 0.4% of the bytes are taken as code (packing
// a sample then decides whether the filter pays, see filter_choice.cpp).
constexpr size_t kCodeWindow = 0x10000;

bool DetectRawCode(const uint8_t* d, size_t size, std::vector<FilterBlock>& out) {
  FilterBlock proto;
  proto.Kind = FilterKind::X86CallsJumps;
  uint64_t runStart = 0, runEnd = 0;
  for (size_t w = 0; w < size; w += kCodeWindow) {
    const size_t end = std::min(size, w + kCodeWindow);
    size_t calls = 0;
    for (size_t i = w; i + 5 <= end; ++i) {
      if (d[i] != 0xE8) continue;
      const int64_t target = int64_t(i) + 5 + int32_t(LoadLe32(d + i + 1));
      if (target >= 0 && uint64_t(target) < size) ++calls;
    }
    if (calls * 250 >= end - w && end - w >= 0x1000) {
      if (runEnd != w) {
        Split(out, proto, runStart, runEnd - runStart, kCodeChunk);
        runStart = w;
      }
      runEnd = end;
    }
  }
  Split(out, proto, runStart, runEnd - runStart, kCodeChunk);
  return !out.empty();
}

}  // namespace

std::vector<FilterBlock> FindFilterBlocks(const uint8_t* data, size_t size) {
  std::vector<FilterBlock> out;
  // A PE file whose sections are not marked as code is looked at as raw code.
  if ((DetectPe(data, size, out) && !out.empty()) || DetectBmp(data, size, out) ||
      DetectWav(data, size, out)) {
    return out;
  }
  out.clear();
  DetectRawCode(data, size, out);
  return out;
}
