// Standard filter byte code made to measure (see filter_programs.hpp).
#include "pack/filter_programs.hpp"

#include <array>
#include <cstring>
#include <string>

#include "crypt/crc32.hpp"

namespace {

void SetCheckByte(std::vector<uint8_t>& code) {
  uint8_t x = 0;
  for (size_t i = 1; i < code.size(); ++i) x ^= code[i];
  code[0] = x;
}

uint32_t CrcWith(std::vector<uint8_t>& code, size_t at, uint32_t bits) {
  for (int i = 0; i < 4; ++i) code[at + i] = uint8_t(bits >> (8 * i));
  SetCheckByte(code);
  return Crc32(code.data(), code.size());
}

const char* LabelOf(FilterKind kind) {
  switch (kind) {
    case FilterKind::X86Calls:
      return "zof standard filter: x86 calls";
    case FilterKind::X86CallsJumps:
      return "zof standard filter: x86 calls and jumps";
    case FilterKind::Ia64:
      return "zof standard filter: ia-64 branches";
    case FilterKind::Rgb:
      return "zof standard filter: rgb image";
    case FilterKind::Audio:
      return "zof standard filter: audio";
    case FilterKind::Delta:
      return "zof filter: delta";
    case FilterKind::TextCase:
      return "zof filter: text case";
    case FilterKind::None:
      break;
  }
  return "";
}

std::vector<uint8_t> Build(FilterKind kind) {
  const StandardFilter* f = StandardFilterOf(kind);
  if (f == nullptr) return {};
  // Byte 0 is the check byte, the label starts at byte 5, and four bytes are
  // solved: bytes 1..4 when the system allows it (it depends only on the
  // length and the position, not on the content), otherwise later ones.
  std::vector<uint8_t> code(f->CodeLength, 0);
  std::string label = LabelOf(kind);
  for (size_t i = 0; i < label.size() && 5 + i < code.size(); ++i) code[5 + i] = uint8_t(label[i]);
  for (size_t at = 1; at + 4 <= code.size(); ++at) {
    std::vector<uint8_t> attempt = code;
    if (SolveStandardProgram(attempt, at, f->Crc)) return attempt;
  }
  return {};
}

}  // namespace

bool SolveStandardProgram(std::vector<uint8_t>& code, size_t at, uint32_t crc) {
  if (code.size() < at + 4 || at == 0) return false;
  // crc(bits) = base XOR sum of columns[i] over the set bits i.
  const uint32_t base = CrcWith(code, at, 0);
  std::array<uint32_t, 32> columns;
  for (int i = 0; i < 32; ++i) columns[i] = CrcWith(code, at, 1u << i) ^ base;
  // Gaussian elimination on the augmented rows: row r says
  // XOR over i of (bit r of columns[i]) * x_i = bit r of (crc ^ base).
  std::array<uint64_t, 32> rows;
  const uint32_t want = crc ^ base;
  for (int r = 0; r < 32; ++r) {
    uint64_t row = 0;
    for (int i = 0; i < 32; ++i) row |= uint64_t((columns[i] >> r) & 1) << i;
    row |= uint64_t((want >> r) & 1) << 32;
    rows[r] = row;
  }
  for (int col = 0; col < 32; ++col) {
    int pivot = -1;
    for (int r = col; r < 32; ++r) {
      if ((rows[r] >> col) & 1) {
        pivot = r;
        break;
      }
    }
    if (pivot < 0) return false;
    std::swap(rows[col], rows[pivot]);
    for (int r = 0; r < 32; ++r) {
      if (r != col && ((rows[r] >> col) & 1)) rows[r] ^= rows[col];
    }
  }
  uint32_t bits = 0;
  for (int i = 0; i < 32; ++i) bits |= uint32_t((rows[i] >> 32) & 1) << i;
  return CrcWith(code, at, bits) == crc;
}

const std::vector<uint8_t>& StandardProgramCode(FilterKind kind) {
  static const std::array<std::vector<uint8_t>, 8> codes = [] {
    std::array<std::vector<uint8_t>, 8> all;
    for (const StandardFilter& f : kStandardFilters) all[size_t(f.Kind)] = Build(f.Kind);
    return all;
  }();
  return codes[size_t(kind) < codes.size() ? size_t(kind) : 0];
}
