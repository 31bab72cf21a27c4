// The replace question through a scripted user: keep, replace, rename, cancel,
// and a folder where a file stands.
#include <gtest/gtest.h>

#include "extract/create_output.hpp"
#include "platform/file_handle.hpp"
#include "tests/unit/extract_test_support.hpp"

namespace {

using Strings = std::vector<std::string>;

class ReplaceTest : public ExtractTest {
 protected:
  // Plants a file under dest before the run, making its parent folders first, so that the
  // extraction meets a name clash.
  void Existing(const std::string& relative, const std::string& text) {
    fs::create_directories((dest_ / relative).parent_path());
    std::ofstream(dest_ / relative, std::ios::binary) << text;
  }
  TestArchive& Archive() {
    // docs\readme.txt clashes with the file that Existing plants. other.txt follows it so that
    // each test can check that the run goes on past the question.
    archive_.File(FileEntry("docs\\readme.txt", "new")).File(FileEntry("other.txt", "o")).End();
    return archive_;
  }
  TestArchive archive_;
};

TEST_F(ReplaceTest, NoKeepsTheExistingFile) {
  Existing("docs/readme.txt", "old");
  // Answers are taken front to back, one per question. When the list runs out, AskOverwrite
  // answers 'N'.
  user_.Answers = {{'N', ""}};
  EXPECT_EQ(Run(Archive()), ExitCode::Success);
  EXPECT_EQ(Read("docs/readme.txt"), "old");
  // The question carries the full output path: the dest prefix joined to the entry name with
  // backslashes.
  EXPECT_EQ(user_.Asked, Strings{dest_.string() + "\\docs\\readme.txt"});
  EXPECT_EQ(Read("other.txt"), "o");
}

TEST_F(ReplaceTest, YesReplacesEvenAReadOnlyFile) {
  Existing("docs/readme.txt", "old");
  // With only read bits left, the file cannot simply be opened for writing, yet 'Y' must still
  // replace it.
  fs::permissions(dest_ / "docs/readme.txt", fs::perms::owner_read | fs::perms::group_read);
  user_.Answers = {{'Y', ""}};
  EXPECT_EQ(Run(Archive()), ExitCode::Success);
  EXPECT_EQ(Read("docs/readme.txt"), "new");
}

TEST_F(ReplaceTest, RenameKeepsTheFolderUnlessTheNewNameHasOne) {
  Existing("docs/readme.txt", "old");
  user_.Answers = {{'R', "info.txt"}};
  // The exit code is not checked here; only the resulting files matter.
  Run(Archive());
  EXPECT_EQ(Read("docs/readme.txt"), "old");
  EXPECT_EQ(Read("docs/info.txt"), "new");

  // Removed so that the check at the end can tell that the second run wrote nothing into docs.
  fs::remove(dest_ / "docs/info.txt");
  // A new name with its own folder replaces the whole path, so the file lands in dest/other and
  // that folder is made on the way.
  std::string elsewhere = dest_.string() + "\\other\\info.txt";
  user_.Answers = {{'R', elsewhere}};
  Run(Archive());
  EXPECT_EQ(Read("other/info.txt"), "new");
  EXPECT_FALSE(Exists("docs/info.txt"));
}

TEST_F(ReplaceTest, RenameToAnotherExistingNameAsksAgain) {
  Existing("docs/readme.txt", "old");
  Existing("docs/taken.txt", "taken");
  // The new name taken.txt clashes again, so a second question is asked, and 'N' there leaves both
  // planted files as they were.
  user_.Answers = {{'R', "taken.txt"}, {'N', ""}};
  Run(Archive());
  EXPECT_EQ(user_.Asked.size(), 2u);
  EXPECT_EQ(Read("docs/taken.txt"), "taken");
}

TEST_F(ReplaceTest, CancelEndsTheRunWithUserBreak) {
  Existing("docs/readme.txt", "old");
  user_.Answers = {{'C', ""}};
  // 'C' ends the whole process. EXPECT_EXIT runs it in a child and checks for exit status 255 and
  // the text "exit 255" on stderr.
  EXPECT_EXIT(Run(Archive()), ::testing::ExitedWithCode(255), "exit 255");
}

TEST_F(ReplaceTest, FolderWhereAFileStands) {
  TestArchive archive;
  archive.File(DirEntry("spot")).File(FileEntry("x.txt", "x")).End();

  // A regular file called spot stands where the folder entry goes. 'N' keeps it, so the folder
  // cannot be made, the run ends in CreateError and the file survives.
  Existing("spot", "a file");
  user_.Answers = {{'N', ""}};
  EXPECT_EQ(Run(archive), ExitCode::CreateError);
  EXPECT_TRUE(Logged("Cannot create folder " + dest_.string() + "\\spot"));
  EXPECT_TRUE(fs::is_regular_file(dest_ / "spot"));

  // The same archive is run again. This time 'Y' lets the folder replace the file and the run
  // succeeds.
  user_.Answers = {{'Y', ""}};
  EXPECT_EQ(Run(archive), ExitCode::Success);
  EXPECT_TRUE(fs::is_directory(dest_ / "spot"));
}

TEST_F(ReplaceTest, UncreatableNameIsRetriedRepaired) {
  // A name that is not usable and cannot be created as it stands (natively
  // ':' is allowed, but the folder "ab:c" cannot be made because a file has
  // that name): the repaired name "ab_c\d.txt" is used.
  Existing("ab:c", "blocker");
  TestArchive archive;
  archive.File(FileEntry("ab:c\\d.txt", "repaired")).End();
  // CreateError is still the exit code even though the repaired name was written.
  EXPECT_EQ(Run(archive), ExitCode::CreateError);
  EXPECT_EQ(Read("ab_c/d.txt"), "repaired");
  EXPECT_TRUE(Logged("Cannot create " + dest_.string() + "\\ab:c\\d.txt"));
}

TEST_F(ReplaceTest, CreateOutputWithoutAFileClearsTheName) {
  Existing("gone.txt", "x");
  char name[kMaxPath];
  CopyBounded(name, (dest_.string() + "\\gone.txt").c_str(), kMaxPath);
  WideChar wide[kMaxPath] = {};
  bool rejected = true;
  user_.Answers = {{'Y', ""}};
  // CreateOutput is called with no file handle. It still asks the question, and on 'Y' it removes
  // the existing file, returns true and clears rejected.
  EXPECT_TRUE(CreateOutput(nullptr, name, wide, 0, 0, &rejected));
  EXPECT_FALSE(rejected);
  EXPECT_FALSE(Exists("gone.txt"));
}

TEST_F(ReplaceTest, NoShortNamesNatively) {
  Existing("longfilename.txt", "x");
  // There are no 8.3 aliases natively, so neither a short-looking name nor the real long name
  // counts as a clash.
  EXPECT_FALSE(FreeShortNameClash((dest_.string() + "\\LONGFI~1.TXT").c_str(), nullptr));
  EXPECT_FALSE(FreeShortNameClash((dest_.string() + "\\longfilename.txt").c_str(), nullptr));
}

}  // namespace
