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
  void DeleteTree(const char* folder) override {
    Log.push_back(std::string("delete ") + folder);
    if (StaysFor > 0) StaysFor--;
  }
  bool Exists(const char* folder) override {
    Log.push_back(std::string("exists ") + folder);
    return StaysFor > 0;
  }
  void Pause(int milliseconds) override { Paused += milliseconds; }

  std::string Current;
  std::vector<std::string> Log;
  // The number of further deletes that leave the folder in place.
  int StaysFor = 0;
  int Paused = 0;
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
    if (c.Deleted) {
      expected = {"cd ..", std::string("delete ") + c.Current, std::string("exists ") + c.Current};
    }
    EXPECT_EQ(operations.Log, expected) << c.Current;
  }
}

// A folder still held by another process (a console host that has not let
// go of it yet) is deleted again, 100 ms apart, for at most about 2 s; nothing
// but that folder is touched.
TEST(TempFolderTest, AFolderThatStaysIsDeletedAgainForAWhile) {
  struct Case {
    int StaysFor;
    int Deletes;
    int Paused;
  };
  const Case cases[] = {{1, 2, 100}, {5, 6, 500}, {20, 21, 2000}, {1000, 21, 2000}};
  for (const Case& c : cases) {
    RecordingOperations operations;
    operations.Current = "C:\\Temp\\ZofSFX4";
    operations.StaysFor = c.StaysFor + 1;
    DeleteTempFolderWith(operations, false);
    int deletes = 0;
    for (const std::string& entry : operations.Log) {
      if (entry.compare(0, 3, "cd ") == 0) continue;
      EXPECT_NE(entry.find("C:\\Temp\\ZofSFX4"), std::string::npos) << entry;
      if (entry.compare(0, 7, "delete ") == 0) deletes++;
    }
    EXPECT_EQ(deletes, c.Deletes) << c.StaysFor;
    EXPECT_EQ(operations.Paused, c.Paused) << c.StaysFor;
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
