// The table section of an LZ block: the 2-bit block header, the pre-code and
// the 404 code lengths of the four tables, run-coded, either as plain lengths
// or as changes (modulo 16) to the previous table set, whichever is smaller.
#pragma once
#include <cstdint>

#include "pack/bit_writer.hpp"
#include "unpack/lz_tables.hpp"

// Bits the section would take after the byte alignment (header included).
uint32_t TableSectionBits(const uint8_t* lengths, const uint8_t* previous, bool delta);

// Aligns writer to a byte and writes the section in the smaller of both
// forms; returns whether it used delta. previous: the lengths the decoder
// holds (its code-length memory); with delta the section sends changes to
// them (header bit 14), otherwise plain lengths. The caller copies lengths
// into its own memory of the previous lengths afterwards.
bool WriteSmallestTableSection(BitWriter& writer, const uint8_t* lengths, const uint8_t* previous);
