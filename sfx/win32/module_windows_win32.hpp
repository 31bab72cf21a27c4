// The window side of the main routine on Win32: the module's icon and bitmap,
// the common controls and the modal start dialog.
#pragma once
#include "sfx/sfx_main.hpp"

// The module's logo (bitmap 101), drawn for 96 DPI, stretched to the screen's
// DPI when that is higher (HBITMAP; null when missing).
void* LoadLogoBitmap();

class Win32ModuleWindows final : public ModuleWindows {
 public:
  void LoadImages() override;
  void LoadUiComponents() override;
  bool HasDialog(const char* name) override;
  void RunStartDialog() override;
  void ReleaseUiComponents() override;
  void ReleaseImages() override;
};
