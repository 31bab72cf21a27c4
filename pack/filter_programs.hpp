// The byte code the packer sends for each standard filter.
//
// A decoder recognises a standard program only by its code length and CRC-32
// (and a valid check byte), and then runs the native transform; the content of
// the code is never interpreted. We therefore make our own byte strings: for
// each kind, a label of our choosing padded to the required length, with four
// bytes solved so that the CRC-32 of the whole string is the listed value, and
// the first byte the XOR of all others. CRC-32 is affine over GF(2), and the
// check byte is a linear function of the solved bytes too, so the 32 unknown
// bits follow from a 32x32 linear system (see filter_programs.cpp).
#pragma once
#include <cstdint>
#include <vector>

#include "unpack/filter_transforms.hpp"

// The code for a standard kind; empty for FilterKind::None.
const std::vector<uint8_t>& StandardProgramCode(FilterKind kind);

// Solves the four bytes at `at` of `code` (whose length and other bytes are
// given) so that code[0] is the XOR of code[1..] and the CRC-32 is `crc`.
// False when the system is singular for this content.
bool SolveStandardProgram(std::vector<uint8_t>& code, size_t at, uint32_t crc);
