// Decoding of packed UTF-16 names. Every read is bounded by the encoded length
// and every write by the capacity, whatever the bytes say.
#include "archive/packed_unicode_name.hpp"

#include "archive/format.hpp"
#include "platform/encoding.hpp"

size_t DecodePackedUnicodeName(const uint8_t* reference, size_t referenceSize,
                               const uint8_t* encoded, size_t encodedSize, WideChar* output,
                               size_t capacity) {
  // With no capacity there is no room even for the terminator, so nothing is written and 0 is
  // returned.
  if (capacity == 0) return 0;
  auto referenceAt = [&](size_t i) -> unsigned { return i < referenceSize ? reference[i] : 0; };
  size_t out = 0;
  size_t pos = 0;
  if (encodedSize > 0) {
    // The first encoded byte is the high byte shared by the whole name; it is shifted into bits
    // 8..15 once and ORed into high-byte units and corrected runs.
    const unsigned high = static_cast<unsigned>(encoded[pos++]) << 8;
    unsigned flags = 0;
    int flagBits = 0;
    while (pos < encodedSize && out < capacity) {
      if (flagBits == 0) {
        // Each flag byte supplies four 2-bit op codes, taken from the top bits down (the shift
        // below moves the next one up); a flag byte with no data after it ends decoding.
        flags = encoded[pos++];
        flagBits = 8;
        if (pos >= encodedSize) break;
      }
      switch ((flags >> 6) & 3) {
        case kPackedNameLowByte:
          output[out++] = encoded[pos++];
          break;
        case kPackedNameHighByte:
          output[out++] = static_cast<WideChar>(encoded[pos++] | high);
          break;
        case kPackedNameFullUnit:
          // A full unit needs two bytes; when only one is left, decoding stops rather than reading
          // past the end.
          if (pos + 1 >= encodedSize) {
            pos = encodedSize;
            break;
          }
          output[out++] = static_cast<WideChar>(LoadLe16(encoded + pos));
          pos += 2;
          break;
        default: {
          unsigned length = encoded[pos++];
          if ((length & kPackedNameRunCorrected) != 0) {
            if (pos >= encodedSize) break;
            unsigned correction = encoded[pos++];
            // Runs index the reference by output position. Example: length byte 0x83 with
            // correction 0x10 gives 3 + 2 = 5 units; a reference byte 0x41 becomes (0x41 + 0x10) &
            // 0xFF = 0x51, ORed with the high byte.
            for (length = (length & 0x7F) + kPackedNameMinRun; length > 0 && out < capacity;
                 --length, ++out) {
              output[out] = static_cast<WideChar>(((referenceAt(out) + correction) & 0xFF) | high);
            }
          } else {
            for (length += kPackedNameMinRun; length > 0 && out < capacity; --length, ++out) {
              output[out] = static_cast<WideChar>(referenceAt(out));
            }
          }
          break;
        }
      }
      flags = (flags << 2) & 0xFF;
      flagBits -= 2;
    }
  }
  // When the output filled all of capacity, the last unit gives way to the terminator, so the
  // returned count is capacity - 1.
  size_t end = out < capacity ? out : capacity - 1;
  output[end] = 0;
  return end;
}
