// Builds without the module have no temporary folder to remove: these
// operations see no current folder and delete nothing.
#include "sfx/temp_folder.hpp"

namespace {

class IdleTempFolderOperations final : public TempFolderOperations {
 public:
  void CurrentFolder(char* buffer, size_t size) override {
    if (size > 0) buffer[0] = 0;
  }
  void SetCurrentFolder(const char*) override {}
  void DeleteTree(const char*) override {}
  bool Exists(const char*) override { return false; }
  void Pause(int) override {}
};

IdleTempFolderOperations operations;

}  // namespace

TempFolderOperations& DefaultTempFolderOperations() {
  return operations;
}
