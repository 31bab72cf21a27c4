// Forward filter transforms (see filter_forward.hpp).
#include "pack/filter_forward.hpp"

// Each call (opcode E8, plus E9 when jumpsToo) gets its 4-byte operand replaced by the first of
// three candidates that X86DecodeOperand maps back to the original operand. The decoder's native
// transform therefore restores the exact bytes. cur is the operand's position in the entry's
// output: pos already points past the opcode.
bool X86Encode(uint8_t* data, uint32_t size, uint32_t offset, bool jumpsToo) {
  if (size >= kFilterMaxInPlaceBlock) return false;
  // A block shorter than 4 bytes cannot hold an operand, so it is left as it is and still counts
  // as filtered.
  if (int32_t(size) < 4) return true;
  const uint8_t second = jumpsToo ? 0xE9 : 0xE8;
  // The decoder looks at the same opcode bytes: operands are skipped, never
  // scanned, so the positions agree on both sides.
  for (uint32_t pos = 0; pos + 4 < size;) {
    uint8_t b = data[pos++];
    if (b != 0xE8 && b != second) continue;
    const uint32_t cur = pos + offset;
    const uint32_t x = LoadLe32(data + pos);
    const uint32_t candidates[3] = {x + cur, x - 0x1000000u, x};
    bool found = false;
    for (uint32_t a : candidates) {
      if (X86DecodeOperand(a, cur) == x) {
        StoreLe32(data + pos, a);
        found = true;
        break;
      }
    }
    if (!found) return false;  // only possible with offsets of 2 GiB and more
    pos += 4;
  }
  return true;
}

bool Ia64Encode(uint8_t* data, uint32_t size, uint32_t offset) {
  if (size >= kFilterMaxInPlaceBlock) return false;
  // Each branch field is 20 bits wide, so adding the offset is done modulo 2^20. Bits outside the
  // field keep their values.
  Ia64ForEachBranch(data, size, offset, [](uint8_t* bundle, uint32_t bit, uint32_t off) {
    Ia64SetBits(bundle, bit, 20, (Ia64GetBits(bundle, bit, 20) + off) & 0xFFFFF);
  });
  return true;
}

// The output is grouped by channel: all bytes of channel 0 first, then all bytes of channel 1, and
// so on. Each byte is coded as the previous byte of its channel minus the current byte, with the
// first previous byte taken as 0. Example, channels 2, input 10 12 13 15: the output is 246 253
// 244 253.
bool DeltaEncode(const uint8_t* in, uint32_t size, uint32_t channels, std::vector<uint8_t>& out) {
  if (size >= kFilterMaxSplitBlock || channels == 0) return false;
  out.assign(size, 0);
  uint32_t k = 0;
  for (uint32_t j = 0; j < channels && j < size; ++j) {
    uint8_t prev = 0;
    for (uint64_t i = j; i < size; i += channels) {
      out[k++] = uint8_t(prev - in[i]);
      prev = in[i];
    }
  }
  return true;
}

bool RgbEncode(const uint8_t* in, uint32_t size, uint32_t width, uint32_t posR,
               std::vector<uint8_t>& out) {
  // The predictor must only see bytes of the same channel that the decoder
  // has already restored.
  if (size >= kFilterMaxSplitBlock || width < 3 || width % 3 != 0 || int32_t(posR) < 0) {
    return false;
  }
  // Green is first subtracted from red and blue in every whole pixel from posR on. The per-channel
  // prediction then works on this plane, the same values the decoder holds before it adds green
  // back.
  std::vector<uint8_t> plane(in, in + size);
  for (int64_t i = posR; i < int64_t(size) - 2; i += 3) {
    uint8_t g = plane[i + 1];
    plane[i] = uint8_t(plane[i] - g);
    plane[i + 2] = uint8_t(plane[i + 2] - g);
  }
  out.assign(size, 0);
  uint32_t k = 0;
  for (uint32_t j = 0; j < 3; ++j) {
    uint32_t prev = 0;
    for (uint32_t i = j; i < size; i += 3) {
      uint32_t predicted = prev;
      // The pixel above (width back) and the one above and to the left (width + 3 back) both exist
      // only from width + 3 on. Earlier bytes are predicted from the previous byte of their
      // channel alone.
      if (i >= width + 3) predicted = RgbPredict(prev, plane[i - width], plane[i - width - 3]);
      out[k++] = uint8_t(predicted - plane[i]);
      prev = plane[i];
    }
  }
  return true;
}

bool AudioEncode(const uint8_t* in, uint32_t size, uint32_t channels, std::vector<uint8_t>& out) {
  if (size >= kFilterMaxSplitBlock || channels == 0) return false;
  out.assign(size, 0);
  uint32_t k = 0;
  for (uint32_t j = 0; j < channels && j < size; ++j) {
    // This is the number of bytes in channel j. Example: size 10, channels 3, j 1 gives 11 / 3 =
    // 3, which are bytes 1, 4 and 7.
    const uint32_t count[1] = {uint32_t((uint64_t(size) - j + channels - 1) / channels)};
    const uint8_t* samples = in + j;
    uint8_t* coded = out.data() + k;
    // The callback gets sample index n and prediction p and stores p minus the sample. It returns
    // the sample with that coded byte in bits 8..15.
    RunAudioChannels<1>(count, [samples, coded, channels](int, uint32_t n, uint32_t p) {
      const uint32_t sample = samples[size_t(n) * channels];
      const uint32_t c = (p - sample) & 0xFF;
      coded[n] = uint8_t(c);
      return sample | c << 8;
    });
    k += count[0];
  }
  return true;
}

bool TextCaseEncode(const uint8_t* in, uint32_t size, std::vector<uint8_t>& out) {
  out.clear();
  for (uint32_t i = 0; i < size; ++i) {
    uint8_t b = in[i];
    // Byte 2 is the escape. A literal 2 becomes 2 2, and an uppercase letter becomes 2 followed by
    // its lowercase form, so 'A' (65) becomes 2 97.
    if (b == 2) {
      out.push_back(2);
      out.push_back(2);
    } else if (b >= 'A' && b <= 'Z') {
      out.push_back(2);
      out.push_back(uint8_t(b + 32));
    } else {
      out.push_back(b);
    }
  }
  // The output can grow to twice the input, so the limit is checked only after the whole block is
  // built.
  return out.size() < kFilterMaxSplitBlock;
}
