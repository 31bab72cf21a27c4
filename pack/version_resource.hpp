// The version resource (VS_VERSIONINFO) built from KEY=VALUE strings: the
// fixed part with the numeric file and product versions, one string table in
// the given language (UTF-16) and the translation that names it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/encoding.hpp"

struct VersionField {
  std::string Key;    // CompanyName, FileVersion, ...
  std::string Value;  // UTF-8
};

// The leading dotted numbers of text ("1.2.3" or "2.0 beta"): up to four
// parts of 0..65535, missing ones 0. False when text does not start with one.
bool ParseDottedVersion(const std::string& text, uint16_t parts[4]);

// The resource. A FileVersion or ProductVersion that starts with a dotted
// version sets the numeric field of its kind; when only one of them does, it
// sets both.
std::vector<uint8_t> BuildVersionResource(const std::vector<VersionField>& fields,
                                          uint16_t language);

// Checks a KEY=VALUE argument and splits it; false with a reason.
bool ParseVersionField(const std::string& argument, VersionField& field, std::string& error);
