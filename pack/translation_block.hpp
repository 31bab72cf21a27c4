// The translation block of an installer: text that begins with a marker line,
// placed between the module and the archive, where the module's start-up
// search finds it (the first 64 windows of 8,192 bytes that overlap by 16
// bytes, stopping at the archive's signature) and reads at most 64 KiB of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr char kTranslationMarker[] = "***messages**";
constexpr size_t kTranslationMarkerSize = sizeof(kTranslationMarker) - 1;
// The module reads at most this many bytes from the marker on.
constexpr size_t kTranslationBlockLimit = 65536;
// The marker must start at or before this file position to be found.
constexpr size_t kTranslationSearchWindow = 8192;
constexpr size_t kTranslationSearchWindows = 64;
constexpr size_t kTranslationMarkerLastStart =
    kTranslationSearchWindows * (kTranslationSearchWindow - 16);

// Appends block and a terminating zero byte to the module's bytes when the
// module's search will find the block there: the marker starts within the
// search and neither another marker nor an archive signature comes before it.
// False with a message, leaving module unchanged, otherwise.
bool AppendTranslationBlock(std::vector<uint8_t>& module, const std::vector<uint8_t>& block,
                            std::string& error);
