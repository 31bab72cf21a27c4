// The prompt questions against scripted dialogs: remembered answers, the
// rename loop and its limit, the replace question's texts, the password asked
// once per run, the next volume and the licence text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/exit_code.hpp"
#include "platform/heap.hpp"
#include "platform/strings.hpp"
#include "sfx/prompts.hpp"
#include "sfx/sfx_options.hpp"
#include "sfx/start_dialog_state.hpp"
#include "sfx_script_test_host.hpp"

namespace {

namespace fs = std::filesystem;

// A distinct non-null pointer set as MainDialog so tests can check which owner each dialog got;
// the shown code only compares it and never reads through it.
void* const kStartDialog = const_cast<char*>("start");

// Dialogs that answer from queues and record what they were shown.
class ScriptedPromptWindows : public PromptWindows {
 public:
  // Installs this substitute as the prompt windows and keeps the one it replaced; the destructor
  // puts that one back, so the substitute is in force for exactly the lifetime of each fixture.
  ScriptedPromptWindows() { previous_ = SetPromptWindows(this); }
  ~ScriptedPromptWindows() override { SetPromptWindows(previous_); }

  // A null window always counts as hidden, whatever Shown says; the password owner cases rely on
  // this.
  bool IsWindowShown(void* window) override { return window != nullptr && Shown; }
  char ThousandsSeparator() override { return Separator; }
  void FormatDate(const TimeStamp& t, char* buffer, size_t size) override {
    FormatText(buffer, size, "%04u-%02u-%02u", t.Year, t.Month, t.Day);
  }
  void FormatTime(const TimeStamp& t, char* buffer, size_t size) override {
    FormatText(buffer, size, "%02u:%02u", t.Hour, t.Minute);
  }
  // Records the owner and the name shown, keeps a copy of the texts for inspection, then pops the
  // next reply; an empty queue answers Cancel, so a test that runs out of replies ends the
  // question instead of looping.
  ReplaceAnswer AskReplace(void* owner, const ReplaceTexts& texts) override {
    Owners.push_back(owner);
    Shown_.push_back("replace " + std::string(texts.Name));
    LastTexts = texts;
    ReplaceAnswer answer = Replies.empty() ? ReplaceAnswer::Cancel : Replies.front();
    if (!Replies.empty()) Replies.pop_front();
    return answer;
  }
  // The rename, password and volume questions all go through Typed, told apart only by the label
  // prefix recorded in Shown_.
  bool AskRename(void* owner, const char* name, char* typed, size_t size) override {
    return Typed(owner, "rename " + std::string(name), typed, size);
  }
  bool AskPassword(void* owner, const char* name, char* typed, size_t size) override {
    return Typed(owner, "password " + std::string(name), typed, size);
  }
  bool AskNextVolume(void* owner, const char* name, char* typed, size_t size) override {
    return Typed(owner, "volume " + std::string(name), typed, size);
  }
  bool AskLicense(void* owner) override {
    Owners.push_back(owner);
    Shown_.push_back("license");
    return LicenseAccepted;
  }

  // One answer of a dialog with a text field: nullptr is Cancel.
  std::deque<const char*> Texts;
  // Consumed front first, one reply per replace question.
  std::deque<ReplaceAnswer> Replies;
  // The label of every dialog shown, in order; tests compare whole sequences against it.
  std::vector<std::string> Shown_;
  // The owner passed to every dialog, in the same order as Shown_.
  std::vector<void*> Owners;
  ReplaceTexts LastTexts = {};
  // What IsWindowShown answers for a non-null window.
  bool Shown = true;
  bool LicenseAccepted = false;
  char Separator = ',';

 private:
  // An empty queue or a nullptr entry counts as Cancel and leaves typed untouched; otherwise the
  // text is copied bounded by size, so "a-longer-name.txt" into 8 bytes leaves "a-longe".
  bool Typed(void* owner, const std::string& shown, char* typed, size_t size) {
    Owners.push_back(owner);
    Shown_.push_back(shown);
    const char* text = Texts.empty() ? nullptr : Texts.front();
    if (!Texts.empty()) Texts.pop_front();
    if (text == nullptr) return false;
    CopyBounded(typed, text, size);
    return true;
  }
  PromptWindows* previous_ = nullptr;
};

// Clears the options and the typed password, and makes kStartDialog the main dialog; each test
// gets its own folder, named from the random seed and the test name.
class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecordingScriptHost::ClearOptions();
    FillBytes(TypedPassword, 0, sizeof(TypedPassword));
    MainDialog = kStartDialog;
    dir_ = fs::temp_directory_path() /
           ("zof_prompts_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Removes leftovers from an earlier run with the same seed and test name before creating the
    // folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    MainDialog = nullptr;
    FillBytes(TypedPassword, 0, sizeof(TypedPassword));
    RecordingScriptHost::ClearOptions();
    std::error_code ignored;
    // Restores the permissions of old.txt before removal, in case a test stops before its
    // read-only attribute is cleared; the error_code overloads let a missing file pass without
    // throwing.
    fs::permissions(dir_ / "old.txt", fs::perms::owner_all, ignored);
    fs::remove_all(dir_, ignored);
  }
  // Writes one byte and then resizes, giving a file of exactly the requested length (1234567
  // bytes, say) without writing its contents.
  std::string MakeFile(const std::string& leaf, uintmax_t size) {
    fs::path path = dir_ / leaf;
    std::ofstream(path).put('x');
    fs::resize_file(path, size);
    return path.string();
  }

  ScriptedPromptWindows windows_;
  fs::path dir_;
};

// The name as the replace question shows it.
std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// 2024-03-05 14:07:08 in MS-DOS form.
constexpr uint32_t kDosTime =
    ((2024u - 1980u) << 25) | (3u << 21) | (5u << 16) | (14u << 11) | (7u << 5) | (8u / 2u);

// Only YesToAll and NoToAll are remembered: with {YesToAll} both questions answer 'Y' after one
// dialog, while Yes and No leave the second question to ask again.
TEST_F(PromptTest, ReplaceAnswersAndWhatTheyLeaveForLaterQuestions) {
  struct Case {
    const char* label;
    std::vector<ReplaceAnswer> replies;
    char first;
    int dialogsForTwoQuestions;  // the second question is asked too
    char second;
  };
  using R = ReplaceAnswer;
  const Case cases[] = {
      {"yes", {R::Yes, R::No}, 'Y', 2, 'N'},
      {"yes to all", {R::YesToAll}, 'Y', 1, 'Y'},
      {"no", {R::No, R::Yes}, 'N', 2, 'Y'},
      {"no to all", {R::NoToAll}, 'N', 1, 'N'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RecordingScriptHost::ClearOptions();
    windows_.Shown_.clear();
    windows_.Replies.assign(c.replies.begin(), c.replies.end());
    // The forward slash is shown as a backslash in the question.
    char name[kMaxPath] = "dir/file.txt";
    EXPECT_EQ(AskOverwriteDialog(name, sizeof(name), kDosTime, 5), c.first);
    EXPECT_EQ(AskOverwriteDialog(name, sizeof(name), kDosTime, 5), c.second);
    EXPECT_EQ(static_cast<int>(windows_.Shown_.size()), c.dialogsForTwoQuestions);
    EXPECT_EQ(windows_.Shown_[0], "replace dir\\file.txt");
    EXPECT_EQ(windows_.Owners[0], kStartDialog);
    EXPECT_EQ(RunState, RunStateValue::Running);
  }
}

// The overwrite-all and skip-all options answer 'Y' and 'N' at once, without any dialog.
TEST_F(PromptTest, ScriptOverwriteModesAskNothing) {
  char name[kMaxPath] = "a.txt";
  Options.OverwriteAll = true;
  EXPECT_EQ(AskOverwriteDialog(name, sizeof(name), kDosTime, 1), 'Y');
  Options.OverwriteAll = false;
  Options.SkipAll = true;
  EXPECT_EQ(AskOverwriteDialog(name, sizeof(name), kDosTime, 1), 'N');
  EXPECT_TRUE(windows_.Shown_.empty());
}

TEST_F(PromptTest, YesClearsTheReadOnlyAttribute) {
  std::string path = MakeFile("old.txt", 3);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  windows_.Replies = {ReplaceAnswer::Yes};
  char name[kMaxPath];
  CopyBounded(name, path.c_str(), sizeof(name));
  EXPECT_EQ(AskOverwriteDialog(name, sizeof(name), kDosTime, 1), 'Y');
  EXPECT_EQ(GetAttributes(name, nullptr) & 0x01u, 0u);
}

// Cancel answers 'C' and also asks the whole run to stop.
TEST_F(PromptTest, CancelAndTheCloseBoxRequestCancellation) {
  windows_.Replies = {ReplaceAnswer::Cancel};
  char name[kMaxPath] = "a.txt";
  EXPECT_EQ(AskOverwriteDialog(name, sizeof(name), kDosTime, 1), 'C');
  EXPECT_EQ(RunState, RunStateValue::CancelRequested);
}

// The typed name replaces the buffer but is cut to 79 characters, even though kMaxPath leaves more
// room; with a smaller buffer the buffer size limits it first.
TEST_F(PromptTest, RenameGivesTheNewNameCutTo79Characters) {
  const std::string longName(100, 'n');
  struct Case {
    const char* typed;
    std::string expected;
  };
  const Case cases[] = {
      {"info.txt", "info.txt"},
      {"other\\info.txt", "other\\info.txt"},
      {longName.c_str(), std::string(79, 'n')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    windows_.Shown_.clear();
    windows_.Replies = {ReplaceAnswer::Rename};
    windows_.Texts = {c.typed};
    char name[kMaxPath] = "docs\\readme.txt";
    EXPECT_EQ(AskOverwriteDialog(name, sizeof(name), kDosTime, 1), 'R');
    EXPECT_EQ(std::string(name), c.expected);
    EXPECT_EQ(windows_.Shown_,
              (std::vector<std::string>{"replace docs\\readme.txt", "rename docs\\readme.txt"}));
  }
  // A small name buffer is never overrun.
  windows_.Replies = {ReplaceAnswer::Rename};
  windows_.Texts = {"a-longer-name.txt"};
  char small[8] = "x.txt";
  EXPECT_EQ(AskOverwriteDialog(small, sizeof(small), kDosTime, 1), 'R');
  EXPECT_STREQ(small, "a-longe");
}

// Cancel in the rename dialog goes back to the replace question: two cancels and then YesToAll
// make five dialogs, keep the name, and set OverwriteAll for every later file.
TEST_F(PromptTest, CancelInTheRenameDialogAsksTheWholeQuestionAgain) {
  windows_.Replies = {ReplaceAnswer::Rename, ReplaceAnswer::Rename, ReplaceAnswer::YesToAll};
  windows_.Texts = {nullptr, nullptr};
  char name[kMaxPath] = "a.txt";
  EXPECT_EQ(AskOverwriteDialog(name, sizeof(name), kDosTime, 1), 'Y');
  EXPECT_STREQ(name, "a.txt");
  EXPECT_EQ(windows_.Shown_,
            (std::vector<std::string>{"replace a.txt", "rename a.txt", "replace a.txt",
                                      "rename a.txt", "replace a.txt"}));
  EXPECT_TRUE(Options.OverwriteAll);
}

// Digits are grouped in threes from the right, so 123456 with a space separator gives "123 456
// bytes"; the largest 32-bit value still fits the 64-byte buffer.
TEST(PromptSizeText, GroupsThousandsWithTheGivenSeparator) {
  struct Case {
    uint32_t value;
    char separator;
    const char* expected;
  };
  const Case cases[] = {
      {0, ',', "0 bytes"},
      {999, ',', "999 bytes"},
      {1000, ',', "1,000 bytes"},
      {1234567, ',', "1,234,567 bytes"},
      {1234567, '.', "1.234.567 bytes"},
      {123456, ' ', "123 456 bytes"},
      {4294967295u, ',', "4,294,967,295 bytes"},
  };
  for (const Case& c : cases) {
    char text[64];
    FormatSizeText(c.value, c.separator, text, sizeof(text));
    EXPECT_STREQ(text, c.expected) << c.value;
  }
}

// The file time is set to now, so only the prefix "modified on 20" is checked, since the local
// time depends on the machine; the archived size 2^32 + 42 shows as 42.
TEST_F(PromptTest, ReplaceTextsOfAnExistingFile) {
  std::string path = MakeFile("old.txt", 1234567);
  fs::last_write_time(path, fs::file_time_type::clock::now());
  windows_.Separator = '.';
  ReplaceTexts texts;
  FillReplaceTexts(windows_, path.c_str(), kDosTime, (int64_t{1} << 32) + 42, &texts);
  EXPECT_EQ(texts.Name, Backslashed(path));
  EXPECT_STREQ(texts.ExistingSize, "1.234.567 bytes");
  // The existing file's time is its local modification time: this year.
  std::string existing = texts.ExistingTime;
  ASSERT_EQ(existing.rfind("modified on 20", 0), 0u) << existing;
  // The archived file's MS-DOS time is shown as it stands; of its size only
  // the low 32 bits.
  EXPECT_STREQ(texts.ArchivedTime, "modified on 2024-03-05 14:07");
  EXPECT_STREQ(texts.ArchivedSize, "42 bytes");
}

// For a folder both sizes stay empty but the times are filled, and an archived size of 0 shows as
// empty while 7 shows as "7 bytes". For a missing file only the name is filled.
TEST_F(PromptTest, ReplaceTextsOfAFolderAndOfAMissingFile) {
  fs::create_directories(dir_ / "sub");
  std::string folder = (dir_ / "sub").string();
  ReplaceTexts texts;
  FillReplaceTexts(windows_, folder.c_str(), kDosTime, 0, &texts);
  EXPECT_STREQ(texts.ExistingSize, "");
  EXPECT_STREQ(texts.ArchivedSize, "");
  EXPECT_STRNE(texts.ExistingTime, "");
  EXPECT_STREQ(texts.ArchivedTime, "modified on 2024-03-05 14:07");
  FillReplaceTexts(windows_, folder.c_str(), kDosTime, 7, &texts);
  EXPECT_STREQ(texts.ArchivedSize, "7 bytes");

  std::string missing = (dir_ / "missing.txt").string();
  FillReplaceTexts(windows_, missing.c_str(), kDosTime, 7, &texts);
  EXPECT_EQ(texts.Name, Backslashed(missing));
  EXPECT_STREQ(texts.ExistingSize, "");
  EXPECT_STREQ(texts.ExistingTime, "");
  EXPECT_STREQ(texts.ArchivedSize, "");
  EXPECT_STREQ(texts.ArchivedTime, "");
}

// The first answer is stored in both Options.Password and TypedPassword; a later request copies it
// without showing a dialog.
TEST_F(PromptTest, PasswordIsAskedOncePerRun) {
  windows_.Texts = {"secret"};
  char buffer[128];
  EXPECT_TRUE(AskPasswordDialog(1, "a.bin", buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "secret");
  EXPECT_TRUE(AskPasswordDialog(1, "b.bin", buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "secret");
  EXPECT_EQ(windows_.Shown_, std::vector<std::string>{"password a.bin"});
  EXPECT_STREQ(Options.Password, "secret");
  EXPECT_STREQ(TypedPassword, "secret");
}

// A password already in the options is copied without asking, cut to the 4-byte buffer as "giv".
TEST_F(PromptTest, PasswordFromTheCommandLineAsksNothing) {
  CopyBounded(Options.Password, "given", sizeof(Options.Password));
  char buffer[4];
  EXPECT_TRUE(AskPasswordDialog(2, "archive", buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "giv");
  EXPECT_TRUE(windows_.Shown_.empty());
}

// Both answers clear the buffer, store nothing and return false; only the cancel (nullptr) sets
// CancelRequested.
TEST_F(PromptTest, PasswordCancelAndEmptyPassword) {
  windows_.Texts = {"", nullptr};
  char buffer[128] = "stale";
  // An empty password confirmed with OK: no password, the run goes on, and the
  // next request asks again.
  EXPECT_FALSE(AskPasswordDialog(1, "a.bin", buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(RunState, RunStateValue::Running);
  CopyBounded(buffer, "stale", sizeof(buffer));
  EXPECT_FALSE(AskPasswordDialog(1, "a.bin", buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(RunState, RunStateValue::CancelRequested);
  EXPECT_EQ(windows_.Shown_.size(), 2u);
  EXPECT_STREQ(Options.Password, "");
}

// The stored password and the returned one are both cut to 127 characters, even when the buffer is
// larger.
TEST_F(PromptTest, PasswordIsCutTo127Characters) {
  const std::string typed(200, 'p');
  windows_.Texts = {typed.c_str()};
  char buffer[256];
  EXPECT_TRUE(AskPasswordDialog(1, "a.bin", buffer, sizeof(buffer)));
  EXPECT_EQ(std::string(buffer), std::string(127, 'p'));
  EXPECT_EQ(std::string(Options.Password), std::string(127, 'p'));
}

// Kind 1 is always owned by the start dialog; kind 2 only while that dialog is shown, otherwise by
// nullptr.
TEST_F(PromptTest, PasswordOwner) {
  struct Case {
    int kind;
    bool shown;
    void* owner;
  };
  const Case cases[] = {
      {1, true, kStartDialog},
      {1, false, kStartDialog},
      {2, true, kStartDialog},
      {2, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.shown);
    windows_.Owners.clear();
    windows_.Shown = c.shown;
    windows_.Texts = {nullptr};
    char buffer[16];
    AskPasswordDialog(c.kind, "x", buffer, sizeof(buffer));
    ASSERT_EQ(windows_.Owners.size(), 1u);
    EXPECT_EQ(windows_.Owners[0], c.owner);
  }
  // Headers read before the start dialog exists.
  MainDialog = nullptr;
  windows_.Owners.clear();
  windows_.Texts = {nullptr};
  char buffer[16];
  AskPasswordDialog(2, "x", buffer, sizeof(buffer));
  EXPECT_EQ(windows_.Owners, std::vector<void*>{nullptr});
}

// The dialog shows the current name and an edited path replaces it; a cancel returns false, leaves
// the name and does not ask the run to stop.
TEST_F(PromptTest, NextVolumeEditedPathAndCancel) {
  windows_.Texts = {"D:\\disk2\\setup.part2.zof", nullptr};
  char name[kMaxPath] = "C:\\dl\\setup.part2.zof";
  EXPECT_TRUE(AskNextVolumeDialog(name, sizeof(name)));
  EXPECT_STREQ(name, "D:\\disk2\\setup.part2.zof");
  EXPECT_FALSE(AskNextVolumeDialog(name, sizeof(name)));
  EXPECT_STREQ(name, "D:\\disk2\\setup.part2.zof");
  EXPECT_EQ(windows_.Shown_, (std::vector<std::string>{"volume C:\\dl\\setup.part2.zof",
                                                       "volume D:\\disk2\\setup.part2.zof"}));
  EXPECT_EQ(windows_.Owners[0], kStartDialog);
  EXPECT_EQ(RunState, RunStateValue::Running);
}

// The licence comes from the script comment supplied by the host: without a License entry the text
// is nullptr; a block's lines end in CR LF; an empty block gives an empty string. The caller frees
// the text.
TEST_F(PromptTest, LicenseTextFromTheScript) {
  RecordingScriptHost host;
  void* const licenseDialog = const_cast<char*>("license");
  struct Case {
    const char* comment;
    const char* text;  // nullptr: none, the dialog ends as accepted
  };
  const Case cases[] = {
      {"Title=x\nPath=y\n", nullptr},
      {"License=Terms\n{\nRead me\n}\n", "Read me\r\n"},
      {"License\n{\n}\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comment);
    host.SetComment(c.comment);
    char* text = LicenseDialogOpening(licenseDialog);
    // The opening never leaves the text in Options.LicenseText.
    EXPECT_EQ(Options.LicenseText, nullptr);
    if (c.text == nullptr) {
      EXPECT_EQ(text, nullptr);
    } else {
      ASSERT_NE(text, nullptr);
      EXPECT_STREQ(text, c.text);
    }
    FreeMemory(text);
  }
  // Only "License=Terms" sets a caption; a License line without a value sets none.
  EXPECT_EQ(host.Calls, std::vector<std::string>{"caption license Terms"});

  windows_.LicenseAccepted = true;
  // The result is the licence window's own answer, and the owner is passed through unchanged.
  EXPECT_TRUE(RunLicenseDialog(nullptr));
  windows_.LicenseAccepted = false;
  EXPECT_FALSE(RunLicenseDialog(nullptr));
  EXPECT_EQ(windows_.Owners, (std::vector<void*>{nullptr, nullptr}));
}

}  // namespace
