// The module's own resource numbers: icon group 100, bitmap 101, and the start
// dialog whose control 105 shows the bitmap (resources/resource_ids.h).
#include "pack/module_branding.hpp"

#include <algorithm>
#include <set>

#include "pack/bitmap_file.hpp"
#include "pack/dialog_template.hpp"
#include "pack/icon_file.hpp"
#include "pack/resource_table.hpp"
#include "resources/resource_ids.h"

namespace {

// The version resource is stored under this numeric name. ApplyBranding removes every version
// resource with that name before adding the rebuilt one, so only one remains.
constexpr uint16_t kVersionResourceName = 1;
// The language for new resources when the module has no resource to take a language from.
constexpr uint16_t kDefaultLanguage = 0x0409;
// Compared only with named dialog resources, so a dialog stored under a number is never taken as
// the start dialog.
const char16_t kStartDialogName[] = u"STARTDLG";

// Records the failing input and its message and returns false, so a caller can fail in one
// statement. Callers that pass error.Text back in only assign the string to itself.
bool Fail(BrandingError& error, BrandingInput input, const std::string& text) {
  error.Input = input;
  error.Text = text;
  return false;
}

// Removes every resource of this type and name; returns the language of the
// first one removed, or fallback.
uint16_t Remove(std::vector<Resource>& resources, uint16_t type, uint16_t name, uint16_t fallback) {
  // With no matching resource the fallback comes back unchanged, so a new resource takes the
  // caller's language.
  uint16_t language = fallback;
  bool first = true;
  resources.erase(std::remove_if(resources.begin(), resources.end(),
                                 [&](const Resource& r) {
                                   if (!r.Type.Is(type) || !r.Name.Is(name)) return false;
                                   // Only the first matching resource seen sets the language; the
                                   // ones after it are removed without changing it.
                                   if (first) language = r.Language;
                                   first = false;
                                   return true;
                                 }),
                  resources.end());
  return language;
}

void Add(std::vector<Resource>& resources, uint16_t type, uint16_t name, uint16_t language,
         std::vector<uint8_t> data) {
  Resource r;
  r.Type = ResourceKey::Number(type);
  r.Name = ResourceKey::Number(name);
  r.Language = language;
  r.Data = std::move(data);
  resources.push_back(std::move(r));
}

bool ReplaceIcon(std::vector<Resource>& resources, const std::vector<IconImage>& images,
                 uint16_t language) {
  // The icons of the old group go with it, unless another group uses them.
  std::set<uint16_t> dropped, kept;
  // Icons are sorted by the group that lists them. Those of the module's group go to dropped and
  // those of every other group go to kept, so an icon shared with another group is still there
  // after the removal.
  for (const Resource& r : resources) {
    if (!r.Type.Is(kRtGroupIcon)) continue;
    std::vector<uint16_t> ids;
    ReadIconGroupIds(r.Data, ids);
    (r.Name.Is(IDI_MODULE_ICON) ? dropped : kept).insert(ids.begin(), ids.end());
  }
  // The new icons and group take the old group's language. With no old group they take the
  // module-wide language passed in.
  language = Remove(resources, kRtGroupIcon, IDI_MODULE_ICON, language);
  // Named icons are never removed, because the group ids collected above are numbers.
  resources.erase(std::remove_if(resources.begin(), resources.end(),
                                 [&](const Resource& r) {
                                   return r.Type.Is(kRtIcon) && !r.Name.Named &&
                                          dropped.count(r.Name.Id) != 0 &&
                                          kept.count(r.Name.Id) == 0;
                                 }),
                  resources.end());
  // Numbers still in use after the removal, including icons of other groups and icons listed by no
  // group, so the new icons cannot collide with them.
  std::set<uint16_t> used;
  for (const Resource& r : resources) {
    if (r.Type.Is(kRtIcon) && !r.Name.Named) used.insert(r.Name.Id);
  }
  std::vector<uint16_t> ids;
  // Takes the lowest free numbers from 1 upward. When id wraps from 65535 to 0 the loop ends.
  // Example: with used {1, 2, 4} and three images, the ids are 3, 5 and 6.
  for (uint16_t id = 1; ids.size() < images.size() && id != 0; ++id) {
    if (used.count(id) == 0) ids.push_back(id);
  }
  // Nothing has been added yet, and the removals only touched ApplyBranding's local list, so the
  // module itself is unchanged.
  if (ids.size() < images.size()) return false;
  for (size_t i = 0; i < images.size(); ++i)
    Add(resources, kRtIcon, ids[i], language, images[i].Data);
  // The group is built from the same ids, so its entries point at the icons just added.
  Add(resources, kRtGroupIcon, IDI_MODULE_ICON, language, BuildIconGroup(images, ids));
  return true;
}

// The picture area of the start dialog in pixels; false when the module's
// dialog shows no bitmap.
bool LogoArea(const std::vector<Resource>& resources, int* width, int* height) {
  for (const Resource& r : resources) {
    // Only the first named start dialog decides. If it has no bitmap control, the search stops
    // there.
    if (!r.Type.Is(kRtDialog) || !r.Name.Named || r.Name.Text != kStartDialogName) continue;
    DialogControl control;
    if (!FindDialogControl(r.Data, IDC_START_BITMAP, control)) return false;
    *width = DialogUnitsToPixelsX(control.Width);
    *height = DialogUnitsToPixelsY(control.Height);
    return true;
  }
  return false;
}

}  // namespace

bool ApplyBranding(std::vector<uint8_t>& module, const ModuleBranding& branding,
                   BrandingError& error) {
  std::vector<Resource> resources;
  if (!ReadResources(module, resources, error.Text)) {
    return Fail(error, BrandingInput::Module, error.Text);
  }
  // The first resource's language is the default for every replacement whose old resource is
  // missing.
  const uint16_t language = resources.empty() ? kDefaultLanguage : resources.front().Language;

  // Icon, logo and dialog area are all checked before resources is edited. This keeps each error
  // tied to the input that caused it.
  std::vector<IconImage> images;
  if (branding.HasIcon && !ParseIconFile(branding.Icon, images, error.Text)) {
    return Fail(error, BrandingInput::Icon, error.Text);
  }
  BitmapResource logo;
  if (branding.HasLogo) {
    if (!ParseBitmapFile(branding.Logo, logo, error.Text)) {
      return Fail(error, BrandingInput::Logo, error.Text);
    }
    int width = 0, height = 0;
    if (!LogoArea(resources, &width, &height)) {
      return Fail(error, BrandingInput::Module, "the module's start dialog shows no bitmap");
    }
    // Example: a 200 x 60 logo fails against a 180 x 60 picture area. A smaller logo is accepted
    // without scaling.
    if (logo.Width > static_cast<uint32_t>(width) || logo.Height > static_cast<uint32_t>(height)) {
      return Fail(error, BrandingInput::Logo,
                  std::to_string(logo.Width) + " x " + std::to_string(logo.Height) +
                      " pixels do not fit the start dialog's picture of " + std::to_string(width) +
                      " x " + std::to_string(height) + " pixels");
    }
  }

  if (branding.HasIcon && !ReplaceIcon(resources, images, language)) {
    return Fail(error, BrandingInput::Module, "no free icon numbers left in the module");
  }
  if (branding.HasLogo) {
    // The new bitmap keeps the language of the bitmap it replaces.
    const uint16_t bitmapLanguage = Remove(resources, kRtBitmap, IDB_MODULE_BITMAP, language);
    Add(resources, kRtBitmap, IDB_MODULE_BITMAP, bitmapLanguage, std::move(logo.Data));
  }
  if (!branding.Version.empty()) {
    // The same language is used as the resource's key and is also passed to BuildVersionResource.
    const uint16_t versionLanguage = Remove(resources, kRtVersion, kVersionResourceName, language);
    Add(resources, kRtVersion, kVersionResourceName, versionLanguage,
        BuildVersionResource(branding.Version, versionLanguage));
  }
  // A copy is rewritten and swapped in only on success, so a failing ReplaceResources leaves
  // module as it was.
  std::vector<uint8_t> rewritten = module;
  if (!ReplaceResources(rewritten, resources, error.Text)) {
    return Fail(error, BrandingInput::Module, error.Text);
  }
  module.swap(rewritten);
  return true;
}
