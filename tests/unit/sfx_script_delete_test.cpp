// The Delete command on a real folder tree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sfx/script_delete.hpp"
// Compiled in: the unit tests are not linked with the driver library.
#include "../../sfx/script_delete.cpp"

namespace fs = std::filesystem;

namespace {

// Implements DeleteOperations by recording every call and then carrying it out on the real disk,
// so a test can check both the calls made and the folder tree left behind.
class RecordingOperations : public DeleteOperations {
 public:
  // Removes the tree only while RemoveTrees is set; with it cleared, the folder survives, which
  // lets a test see what DeleteByMask does with a folder that did not go away.
  void DeleteTree(const char* folder) override {
    Trees.push_back(folder);
    if (RemoveTrees) fs::remove_all(fs::path(Posix(folder)));
  }
  // Reports success only when the real rename raised no error, so a failed rename reaches
  // DeleteByMask as false.
  bool Rename(const char* from, const char* to) override {
    Renames.push_back(std::string(from) + " -> " + to);
    std::error_code error;
    fs::rename(Posix(from), Posix(to), error);
    return !error;
  }
  // Only records the name; nothing on disk changes, so the entry stays where the rename put it.
  void DeleteAtRestart(const char* path) override { AtRestart.push_back(path); }

  // Turns the backslashes of Windows-style names into slashes, e.g. "old\\x.dll" becomes
  // "old/x.dll", so the same names work on a POSIX disk.
  static std::string Posix(std::string name) {
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    return name;
  }

  bool RemoveTrees = true;
  std::vector<std::string> Trees;
  std::vector<std::string> Renames;
  std::vector<std::string> AtRestart;
};

// Gives each test its own tree under the temp folder, named with the process id and the test name
// so concurrent runs do not share files, and makes that tree the current folder so the masks'
// relative names resolve inside it.
class ScriptDelete : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    root_ = fs::temp_directory_path() /
            ("zof_script_delete_" + std::to_string(getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    MakeTree();
  }
  void TearDown() override {
    // The saved folder becomes current again before the tree is removed, so the process is not
    // left in a deleted folder.
    fs::current_path(saved_);
    fs::remove_all(root_);
  }
  // A fresh tree in a fresh current folder.
  void MakeTree() {
    // Leaves the tree before removing it, so MakeTree can rebuild it in the middle of a test, as
    // the per-case loop below does.
    fs::current_path(saved_);
    fs::remove_all(root_);
    fs::create_directories(root_ / "old" / "deep");
    fs::create_directories(root_ / "keep");
    for (const char* name :
         {"a.tmp", "b.tmp", "c.txt", "old/x.dll", "old/deep/y.dll", "keep/k.tmp"}) {
      // Each file holds its own name; only its existence is checked.
      std::ofstream(root_ / name) << name;
    }
    fs::current_path(root_);
  }
  bool Exists(const char* name) { return fs::exists(root_ / name); }

  fs::path saved_;
  fs::path root_;
};

// A file mask matches only in the current folder: keep/k.tmp stays, and plain files go without
// DeleteTree or Rename.
TEST_F(ScriptDelete, FilesByMask) {
  RecordingOperations operations;
  DeleteByMask("/tmp/dest", "*.tmp", operations);
  EXPECT_FALSE(Exists("a.tmp"));
  EXPECT_FALSE(Exists("b.tmp"));
  EXPECT_TRUE(Exists("c.txt"));
  EXPECT_TRUE(Exists("keep/k.tmp"));
  EXPECT_TRUE(operations.Trees.empty());
  EXPECT_TRUE(operations.Renames.empty());
}

// A mask with a folder part matches only inside that folder, not below it, so deep/y.dll stays; a
// mask that names a folder removes it through one DeleteTree call.
TEST_F(ScriptDelete, FoldersAsTreesAndFilesInSubfolders) {
  RecordingOperations operations;
  DeleteByMask("/tmp/dest", "old\\*.dll", operations);
  EXPECT_FALSE(Exists("old/x.dll"));
  EXPECT_TRUE(Exists("old/deep/y.dll"));
  DeleteByMask("/tmp/dest", "old", operations);
  EXPECT_FALSE(Exists("old"));
  EXPECT_EQ(operations.Trees, std::vector<std::string>{"old"});
  EXPECT_TRUE(Exists("keep/k.tmp"));
}

// Each case names the current folder, the mask, and whether the folder "keep" is removed; a
// wildcard at a drive or share root does not reach folders, while a name given in full or a
// non-root folder does.
TEST_F(ScriptDelete, WildcardsInARootStopAtTheFirstFolder) {
  struct Case {
    const char* current;
    const char* mask;
    bool foldersGo;
  };
  const Case cases[] = {
      {"C:\\", "*", false},   {"C:", "*", false},      {"\\\\srv\\share\\", "k*", false},
      {"C:\\", "keep", true}, {"C:\\Apps", "*", true}, {"\\\\srv\\share\\x", "k*", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " " + c.mask);
    // Rebuilt for each case, so a case that removed "keep" does not decide the next one.
    MakeTree();
    RecordingOperations operations;
    DeleteByMask(c.current, c.mask, operations);
    EXPECT_EQ(Exists("keep"), !c.foldersGo);
    EXPECT_EQ(operations.Trees.empty(), !c.foldersGo);
  }
}

TEST_F(ScriptDelete, EntriesThatStayAreRenamedAndMarked) {
  // A folder the tree deletion left behind cannot be deleted as a file.
  RecordingOperations operations;
  // The tree deletion leaves "keep" in place, so the entry is renamed to the first free name:
  // keep.0.tmp is taken, so it becomes keep.1.tmp and is marked for deletion at restart, its
  // contents moving with it.
  operations.RemoveTrees = false;
  std::ofstream(root_ / "keep.0.tmp") << "taken";
  DeleteByMask("/tmp/dest", "keep", operations);
  EXPECT_EQ(operations.Renames, std::vector<std::string>{"keep -> keep.1.tmp"});
  EXPECT_EQ(operations.AtRestart, std::vector<std::string>{"keep.1.tmp"});
  EXPECT_TRUE(Exists("keep.1.tmp/k.tmp"));
  EXPECT_FALSE(Exists("keep"));
}

// Neither an unmatched mask nor an empty one removes anything or calls DeleteTree.
TEST_F(ScriptDelete, NoMatchDoesNothing) {
  RecordingOperations operations;
  DeleteByMask("/tmp/dest", "none*.xyz", operations);
  DeleteByMask("/tmp/dest", "", operations);
  EXPECT_TRUE(Exists("a.tmp"));
  EXPECT_TRUE(Exists("old/x.dll"));
  EXPECT_TRUE(operations.Trees.empty());
}

}  // namespace
