// The packer's reader of translation files over any bytes: it either refuses
// them with a reason, or gives a block that starts with the marker, fits the
// module's read, holds no zero byte or other control character than the line
// ends and tabs, and is placed behind a module where the module's search
// finds it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pack/translation_block.hpp"
#include "pack/translation_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TranslationFile file;
  TranslationFileError error;
  if (!ReadTranslationFile(data, size, file, error)) {
    if (error.Message.empty() || error.Line < 0) std::abort();
    return 0;
  }
  const std::vector<uint8_t>& block = file.Block;
  if (block.size() > kTranslationBlockLimit || block.size() < kTranslationMarkerSize) std::abort();
  if (std::memcmp(block.data(), kTranslationMarker, kTranslationMarkerSize) != 0) std::abort();
  for (uint8_t byte : block) {
    if (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n') std::abort();
  }
  if (block[block.size() - 1] != '\n' && block[block.size() - 1] != '\r') std::abort();
  std::vector<uint8_t> module(64, 'M');
  std::string placement;
  if (!AppendTranslationBlock(module, block, placement)) std::abort();
  return 0;
}
