// Branding over any module: its resources read, the start dialog's template
// searched for the picture's size, the icon groups read for the numbers in use,
// and the section written anew with a sound icon, logo and version resource.
// Whatever the module holds, branding either fails with a reason and leaves
// the module as it was, or gives a module whose resources read back.
//
// Input: byte 0 what to brand (bit 0 the icon, bit 1 the logo, bit 2 the
// version resource), then the module.
#include <cstdint>
#include <vector>

#include "pack/module_branding.hpp"
#include "pack/resource_table.hpp"
#include "tests/unit/pack_branding_samples.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  using namespace branding_samples;
  static const std::vector<uint8_t> icon = IconFile({IconDib(16, 5), IconPng(32, 32)});
  static const std::vector<uint8_t> logo = BitmapFile(20, 30);
  ModuleBranding branding;
  branding.HasIcon = (data[0] & 1) != 0;
  if (branding.HasIcon) branding.Icon = icon;
  branding.HasLogo = (data[0] & 2) != 0;
  if (branding.HasLogo) branding.Logo = logo;
  if (data[0] & 4) branding.Version = {{"FileVersion", "1.2.3.4"}, {"ProductName", "Fuzz"}};

  const std::vector<uint8_t> original(data + 1, data + size);
  std::vector<uint8_t> module = original;
  BrandingError error;
  if (!ApplyBranding(module, branding, error)) {
    if (error.Text.empty() || module != original) __builtin_trap();
    return 0;
  }
  std::vector<Resource> resources;
  std::string again;
  if (!ReadResources(module, resources, again)) __builtin_trap();
  return 0;
}
