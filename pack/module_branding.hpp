// Branding an SFX module: its icon group, the start dialog's bitmap and its
// version resource replaced before the archive is appended. Every input is
// checked before the module is touched; on failure the module is unchanged.
#pragma once
#include <string>
#include <vector>

#include "pack/version_resource.hpp"
#include "platform/encoding.hpp"

struct ModuleBranding {
  bool HasIcon = false;
  std::vector<uint8_t> Icon;  // an .ico file
  bool HasLogo = false;
  std::vector<uint8_t> Logo;  // a .bmp file
  std::vector<VersionField> Version;

  bool Any() const { return HasIcon || HasLogo || !Version.empty(); }
};

// Which input a failure concerns, so that the caller can name its file.
enum class BrandingInput { Module, Icon, Logo };

struct BrandingError {
  BrandingInput Input = BrandingInput::Module;
  std::string Text;
};

bool ApplyBranding(std::vector<uint8_t>& module, const ModuleBranding& branding,
                   BrandingError& error);
