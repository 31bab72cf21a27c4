// Removing the temporary folder: only a folder named by temporary mode, never
// when the user declined it, and never the current folder itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sfx/sfx_options.hpp"
#include "sfx/temp_folder.hpp"

namespace {

class RecordingOperations : public TempFolderOperations {
 public:
  void CurrentFolder(char* buffer, size_t size) override {
    snprintf(buffer, size, "%s", Current.c_str());
  }
  void SetCurrentFolder(const char* folder) override { Log.push_back(std::string("cd ") + folder); }
  void DeleteTree(const char* folder) override { Log.push_back(std::string("delete ") + folder); }

  std::string Current;
  std::vector<std::string> Log;
};

TEST(TempFolderTest, OnlyFoldersNamedByTempModeAreDeleted) {
  struct Case {
    const char* Current;
    bool Deleted;
  };
  const Case cases[] = {
      {"C:\\Users\\u\\Temp\\ZofSFX0", true},
      {"C:\\Users\\u\\Temp\\zofsfx17", true},
      {"C:\\ZOFSFX", true},
      {"C:\\Users\\u\\Temp\\ZofSF", false},
      {"C:\\Users\\u\\Temp\\MyZofSFX1", false},
      {"C:\\ZofSFX1\\inner", false},
      {"C:\\", false},
      {"C:", false},
      {"", false},
  };
  for (const Case& c : cases) {
    RecordingOperations operations;
    operations.Current = c.Current;
    DeleteTempFolderWith(operations, false);
    std::vector<std::string> expected;
    if (c.Deleted) expected = {"cd ..", std::string("delete ") + c.Current};
    EXPECT_EQ(operations.Log, expected) << c.Current;
  }
}

TEST(TempFolderTest, DeclinedTempModeLeavesTheFolder) {
  RecordingOperations operations;
  operations.Current = "C:\\Users\\u\\Temp\\ZofSFX3";
  DeleteTempFolderWith(operations, true);
  EXPECT_TRUE(operations.Log.empty());
}

TEST(TempFolderTest, NothingWithoutTempMode) {
  ResetSfxOptions();
  Options.UseTempFolder = false;
  // The build's own operations: on this platform they see no folder, so this
  // only shows that the call is safe without temporary mode.
  DeleteTempFolder();
  EXPECT_FALSE(IsTempFolderName("C:\\Temp\\other"));
  EXPECT_TRUE(IsTempFolderName("C:\\Temp\\ZofSFX9"));
}

}  // namespace
