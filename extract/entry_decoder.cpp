// Compressed entries: wired to the LZ decoder once it exists; until then they
// are reported as an unknown method and never reach DecodeEntry.
#include "extract/entry_decoder.hpp"

bool EntryDecoderAvailable() { return false; }

void DecodeEntry(ExtractJob&, const FileHeader&) {}
