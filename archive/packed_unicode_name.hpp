// The packed UTF-16 form of an entry name that follows the OEM name and a zero
// byte in the name field. It is coded against the OEM bytes: runs of units
// equal to (or a fixed distance from) the OEM bytes cost two or three bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/text_types.hpp"

// Decodes encoded (length encodedSize) against the bytes of the name field
// (reference, length referenceSize; bytes beyond it count as 0) into output of
// capacity units, terminator included. Returns the number of units decoded.
size_t DecodePackedUnicodeName(const uint8_t* reference, size_t referenceSize,
                               const uint8_t* encoded, size_t encodedSize, WideChar* output,
                               size_t capacity);
