// Placing a translation block behind the module.
#include "pack/translation_block.hpp"

#include <algorithm>
#include <cstring>

#include "archive/format.hpp"

namespace {

// The position of the first copy of pattern in bytes, or -1.
int64_t Find(const std::vector<uint8_t>& bytes, const uint8_t* pattern, size_t size) {
  // std::search gives end when there is no complete copy, so a pattern longer than bytes also
  // gives -1.
  auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + size);
  return at == bytes.end() ? -1 : at - bytes.begin();
}

}  // namespace

// Every check runs before the only change to module, so a refusal leaves it as it was; the block
// is appended at the module's current end, which is where its marker will start.
bool AppendTranslationBlock(std::vector<uint8_t>& module, const std::vector<uint8_t>& block,
                            std::string& error) {
  const uint8_t* marker = reinterpret_cast<const uint8_t*>(kTranslationMarker);
  if (block.size() < kTranslationMarkerSize ||
      std::memcmp(block.data(), marker, kTranslationMarkerSize) != 0) {
    error = "the translation block does not begin with its marker";
    return false;
  }
  if (block.size() > kTranslationBlockLimit) {
    error = "the translation block is " + std::to_string(block.size()) + " bytes, more than the " +
            std::to_string(kTranslationBlockLimit) + " the installer reads";
    return false;
  }
  // The marker will start at byte module.size(), so that offset must not pass the last start the
  // search reaches: 64 * (8192 - 16) = 523,264.
  if (module.size() > kTranslationMarkerLastStart) {
    error = "the module is " + std::to_string(module.size()) +
            " bytes; the installer looks for its translation only in the first " +
            std::to_string(kTranslationMarkerLastStart) + " bytes of its file";
    return false;
  }
  // A marker already in the module would be found first, and its block would be read in place of
  // this one.
  int64_t other = Find(module, marker, kTranslationMarkerSize);
  if (other >= 0) {
    error = "the module already holds a translation block (at byte " + std::to_string(other) +
            "), which the installer would use instead; give the bare module";
    return false;
  }
  // The search stops at the first six bytes of the signature.
  int64_t archive = Find(module, kSignature, 6);
  if (archive >= 0) {
    error = "the module holds an archive (at byte " + std::to_string(archive) +
            "), where the installer stops looking for its translation; give the bare module";
    return false;
  }
  module.insert(module.end(), block.begin(), block.end());
  // The zero byte terminates the appended text.
  module.push_back(0);
  return true;
}
