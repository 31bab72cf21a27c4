// The prompt dialogs themselves, under Wine: each question runs its real
// dialog from the module's templates on the main thread while a driver thread
// finds it by caption, reads what it shows and presses its buttons.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/exit_code.hpp"
#include "platform/heap.hpp"
#include "platform/strings.hpp"
#include "resources/resource_ids.h"
#include "sfx/prompts.hpp"
#include "sfx/sfx_options.hpp"
#include "sfx/start_dialog_state.hpp"

namespace {

constexpr char kReplaceCaption[] = "Confirm file replace";
constexpr char kRenameCaption[] = "Rename";
constexpr char kPasswordCaption[] = "Enter password";
constexpr char kVolumeCaption[] = "Next volume is required";

HWND FindVisible(const char* caption, int milliseconds = 15000) {
  // Polls every 20 ms until a visible window has the exact caption, and gives up after the given
  // time (15 s by default); a hidden window with the caption does not count, so a dialog still
  // being created or already hidden is not returned.
  DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
  for (;;) {
    HWND window = FindWindowA(nullptr, caption);
    if (window != nullptr && IsWindowVisible(window)) return window;
    // The difference is taken in unsigned DWORD and read as signed, so the check stays right when
    // GetTickCount wraps past zero: with end at 10 after a wrap and the clock at 0xFFFFFFF0, the
    // difference is -26 and polling goes on.
    if (static_cast<int>(GetTickCount() - end) >= 0) return nullptr;
    Sleep(20);
  }
}

// Waits until no window has the caption (the dialog has ended).
void WaitGone(const char* caption) {
  // Gives up silently after 500 polls of 20 ms (about 10 s), so a dialog that never closes makes
  // the later Find calls fail, not this one.
  for (int i = 0; i < 500 && FindWindowA(nullptr, caption) != nullptr; i++) Sleep(20);
}

// Id 0 reads the dialog's own caption; longer texts are cut to fit the 2048-byte buffer.
std::string TextOf(HWND dialog, int id) {
  char text[2048] = {};
  SendMessageA(id == 0 ? dialog : GetDlgItem(dialog, id), WM_GETTEXT, sizeof(text),
               reinterpret_cast<LPARAM>(text));
  return text;
}

void SetText(HWND dialog, int id, const std::string& text) {
  // SendMessage from the driver thread blocks until the main thread's dialog loop has handled the
  // text, so the text is in place before the next posted click; no EN_CHANGE notification is sent.
  SendMessageA(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Click(HWND dialog, int id) {
  // Posted, not sent, so the driver thread does not wait inside a handler that ends the dialog.
  PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

void PressEscape(HWND dialog) {
  PostMessageA(dialog, WM_KEYDOWN, VK_ESCAPE, 1);
  // The key-up lParam has repeat count 1 and bits 30 and 31 set, marking the release of a key that
  // was down, as a real key press would.
  PostMessageA(dialog, WM_KEYUP, VK_ESCAPE, static_cast<LPARAM>(0xC0000001u));
}

// Runs steps on a second thread while the test's main thread answers a
// question. What the steps see goes to Seen, read by the main thread after
// Join.
class Driver {
 public:
  // The thread starts at once, so steps may run before the constructor returns; steps_ is already
  // set by then because the initializer list runs first.
  explicit Driver(std::function<void(Driver&)> steps) : steps_(std::move(steps)) {
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  // Joining here keeps locals captured by reference in the steps alive until the thread has
  // stopped.
  ~Driver() { Join(); }
  void Join() {
    if (thread_ == nullptr) return;
    // The wait is bounded to 30 s, so a step stuck waiting for a window cannot hang the whole test
    // run.
    WaitForSingleObject(thread_, 30000);
    CloseHandle(thread_);
    thread_ = nullptr;
  }
  // The dialog of that caption; a missing dialog is recorded.
  HWND Find(const char* caption) {
    HWND window = FindVisible(caption);
    if (window == nullptr) Seen.push_back(std::string("missing ") + caption);
    return window;
  }

  // Written only by the driver thread; the main thread reads it after Join.
  std::vector<std::string> Seen;

 private:
  static DWORD WINAPI Run(LPVOID self) {
    Driver* driver = static_cast<Driver*>(self);
    driver->steps_(*driver);
    return 0;
  }
  std::function<void(Driver&)> steps_;
  HANDLE thread_ = nullptr;
};

using Strings = std::vector<std::string>;

class PromptDialogTest : public ::testing::Test {
 protected:
  // The prompts keep global state (options, typed password, run state, main window), so each test
  // starts from reset values.
  void SetUp() override {
    FreeMemory(Options.CommentText);
    ResetSfxOptions();
    FillBytes(TypedPassword, 0, sizeof(TypedPassword));
    RunState = RunStateValue::Running;
    MainDialog = nullptr;
    char folder[MAX_PATH];
    GetTempPathA(sizeof(folder), folder);
    existing_ = std::string(folder) + "zof_prompt_existing.txt";
    HANDLE file = CreateFileA(existing_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = 1234567;
    // Moving the pointer and setting the end gives a file of exactly 1234567 bytes without writing
    // any data; the replace test expects that size.
    SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    SetEndOfFile(file);
    CloseHandle(file);
  }
  void TearDown() override {
    // The read-only attribute is cleared first because DeleteFileA fails on a read-only file.
    SetFileAttributesA(existing_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(existing_.c_str());
    FillBytes(TypedPassword, 0, sizeof(TypedPassword));
    FillBytes(Options.Password, 0, sizeof(Options.Password));
    FreeMemory(Options.CommentText);
    Options.CommentText = nullptr;
  }

  std::string existing_;
};

// 2024-03-05 14:07:08 in MS-DOS form.
constexpr uint32_t kDosTime =
    ((2024u - 1980u) << 25) | (3u << 21) | (5u << 16) | (14u << 11) | (7u << 5) | (8u / 2u);

TEST_F(PromptDialogTest, ReplaceShowsTheFilesAndAnswersEveryButton) {
  char separator[8] = {};
  // Builds the expected size text with the user's thousands separator, falling back to ','; with
  // ',' it is "1,234,567 bytes".
  GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_STHOUSAND, separator, sizeof(separator));
  if (separator[0] == 0) separator[0] = ',';
  const std::string size = std::string("1") + separator[0] + "234" + separator[0] + "567 bytes";

  struct Case {
    const char* label;
    int button;  // 0: Escape, -1: the close box
    char answer;
    bool overwriteAll;
    bool skipAll;
    bool cancelled;
  };
  const Case cases[] = {
      {"yes", IDC_REPLACE_YES, 'Y', false, false, false},
      {"yes to all", IDC_REPLACE_YES_ALL, 'Y', true, false, false},
      {"no", IDC_REPLACE_NO, 'N', false, false, false},
      {"no to all", IDC_REPLACE_NO_ALL, 'N', false, true, false},
      {"cancel", IDC_REPLACE_CANCEL, 'C', false, false, true},
      {"escape", 0, 'C', false, false, true},
      {"close box", -1, 'C', false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from cleared flags and a running state, since the case before may have set
    // them.
    Options.OverwriteAll = false;
    Options.SkipAll = false;
    RunState = RunStateValue::Running;
    // Making the file read-only lets the test check that only a Yes answer clears the attribute.
    SetFileAttributesA(existing_.c_str(), FILE_ATTRIBUTE_READONLY);
    // Filled on the driver thread and read on the main thread only after Join.
    HICON icons[2] = {};
    char name[kMaxPath];
    CopyBounded(name, existing_.c_str(), sizeof(name));
    Driver driver([&](Driver& d) {
      HWND dialog = d.Find(kReplaceCaption);
      if (dialog == nullptr) return;
      for (int id : {IDC_REPLACE_NAME, IDC_REPLACE_OLD_SIZE, IDC_REPLACE_NEW_SIZE}) {
        d.Seen.push_back(TextOf(dialog, id));
      }
      // Only the first 12 characters, "modified on ", are compared, because the date and time
      // after them follow the locale's format.
      d.Seen.push_back(TextOf(dialog, IDC_REPLACE_OLD_TIME).substr(0, 12));
      d.Seen.push_back(TextOf(dialog, IDC_REPLACE_NEW_TIME).substr(0, 12));
      icons[0] = reinterpret_cast<HICON>(
          SendDlgItemMessageA(dialog, IDC_REPLACE_OLD_ICON, STM_GETICON, 0, 0));
      icons[1] = reinterpret_cast<HICON>(
          SendDlgItemMessageA(dialog, IDC_REPLACE_NEW_ICON, STM_GETICON, 0, 0));
      // Positive button ids are clicked, 0 presses Escape and -1 closes the window, so every way
      // out of the dialog is covered.
      if (c.button > 0) {
        Click(dialog, c.button);
      } else if (c.button == 0) {
        PressEscape(dialog);
      } else {
        PostMessageA(dialog, WM_CLOSE, 0, 0);
      }
    });
    // The call blocks in the dialog's message loop on this thread until the driver's input ends
    // it; 42 is what the dialog shows as the new size.
    char answer = AskOverwriteDialog(name, sizeof(name), kDosTime, 42);
    // Join comes before any check, so driver.Seen and icons are complete.
    driver.Join();
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Options.OverwriteAll, c.overwriteAll);
    EXPECT_EQ(Options.SkipAll, c.skipAll);
    EXPECT_EQ(RunState == RunStateValue::CancelRequested, c.cancelled);
    // Yes clears the read-only attribute of the file it replaces.
    DWORD attributes = GetFileAttributesA(existing_.c_str());
    EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) == 0, c.answer == 'Y');
    EXPECT_EQ(driver.Seen, (Strings{existing_, size, "42 bytes", "modified on ", "modified on "}));
    // Both fields show the existing file's icon, destroyed with the dialog.
    EXPECT_NE(icons[0], nullptr);
    // Both icon fields return the same handle; GetIconInfo failing afterwards shows that the
    // handle no longer exists once the dialog has closed.
    EXPECT_EQ(icons[0], icons[1]);
    ICONINFO info;
    EXPECT_FALSE(GetIconInfo(icons[0], &info));
  }
}

TEST_F(PromptDialogTest, RenameCutsTheNewNameAndCancelAsksAgain) {
  const std::string typed(100, 'r');
  char name[kMaxPath];
  CopyBounded(name, existing_.c_str(), sizeof(name));
  Driver driver([&](Driver& d) {
    // Rename, then Cancel there: the replace question comes back.
    HWND dialog = d.Find(kReplaceCaption);
    if (dialog == nullptr) return;
    Click(dialog, IDC_REPLACE_RENAME);
    // Waiting for the old dialog to go means the later Find of the same caption matches the
    // reopened dialog, not the one closing.
    WaitGone(kReplaceCaption);
    HWND rename = d.Find(kRenameCaption);
    if (rename == nullptr) return;
    d.Seen.push_back(TextOf(rename, IDC_RENAME_OLD));
    d.Seen.push_back(TextOf(rename, IDC_RENAME_NEW));
    Click(rename, IDCANCEL);
    WaitGone(kRenameCaption);
    // Rename again, with a new name of 100 characters.
    dialog = d.Find(kReplaceCaption);
    if (dialog == nullptr) return;
    Click(dialog, IDC_REPLACE_RENAME);
    WaitGone(kReplaceCaption);
    rename = d.Find(kRenameCaption);
    if (rename == nullptr) return;
    SetText(rename, IDC_RENAME_NEW, typed);
    Click(rename, IDOK);
  });
  char answer = AskOverwriteDialog(name, sizeof(name), kDosTime, 1);
  driver.Join();
  // Both rename fields start out holding the current name.
  EXPECT_EQ(driver.Seen, (Strings{existing_, existing_}));
  EXPECT_EQ(answer, 'R');
  // The 100 typed characters are cut to 79, the part of the name buffer that the rename dialog
  // writes back.
  EXPECT_EQ(std::string(name), typed.substr(0, 79));
}

TEST_F(PromptDialogTest, PasswordAskedOnceThenCancelled) {
  char buffer[128];
  {
    Driver driver([&](Driver& d) {
      HWND dialog = d.Find(kPasswordCaption);
      if (dialog == nullptr) return;
      d.Seen.push_back(TextOf(dialog, IDC_PASSWORD_NAME));
      SetText(dialog, IDC_PASSWORD_EDIT, "s3cret");
      Click(dialog, IDOK);
    });
    // Only this first call shows the dialog; the typed password is kept for later calls.
    EXPECT_TRUE(AskPasswordDialog(1, "docs\\first.txt", buffer, sizeof(buffer)));
    driver.Join();
    EXPECT_EQ(driver.Seen, Strings{"docs\\first.txt"});
    EXPECT_STREQ(buffer, "s3cret");
  }
  // The second file needs no dialog.
  FillBytes(buffer, 0, sizeof(buffer));
  // No driver runs here, so if a dialog appeared the call would block; the password comes back
  // from the first answer.
  EXPECT_TRUE(AskPasswordDialog(1, "second.txt", buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "s3cret");

  // A new run: Cancel gives no password and cancels the run.
  FillBytes(TypedPassword, 0, sizeof(TypedPassword));
  // With both stored copies cleared the next call asks again.
  FillBytes(Options.Password, 0, sizeof(Options.Password));
  Driver driver([&](Driver& d) {
    HWND dialog = d.Find(kPasswordCaption);
    if (dialog != nullptr) Click(dialog, IDCANCEL);
  });
  EXPECT_FALSE(AskPasswordDialog(2, "archive.exe", buffer, sizeof(buffer)));
  driver.Join();
  // An empty Seen means the dialog was found, since Find records a missing one.
  EXPECT_TRUE(driver.Seen.empty());
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(RunState, RunStateValue::CancelRequested);
}

TEST_F(PromptDialogTest, NextVolumeEditedAndCancelled) {
  char name[kMaxPath] = "C:\\setup\\app.part2.zof";
  {
    Driver driver([&](Driver& d) {
      HWND dialog = d.Find(kVolumeCaption);
      if (dialog == nullptr) return;
      d.Seen.push_back(TextOf(dialog, IDC_NEXTVOL_NAME));
      SetText(dialog, IDC_NEXTVOL_NAME, "D:\\disk2\\app.part2.zof");
      Click(dialog, IDOK);
    });
    EXPECT_TRUE(AskNextVolumeDialog(name, sizeof(name)));
    driver.Join();
    EXPECT_EQ(driver.Seen, Strings{"C:\\setup\\app.part2.zof"});
    EXPECT_STREQ(name, "D:\\disk2\\app.part2.zof");
  }
  Driver driver([&](Driver& d) {
    HWND dialog = d.Find(kVolumeCaption);
    if (dialog != nullptr) Click(dialog, IDCANCEL);
  });
  // Cancel returns false and leaves the name as the earlier edit set it.
  EXPECT_FALSE(AskNextVolumeDialog(name, sizeof(name)));
  driver.Join();
  EXPECT_TRUE(driver.Seen.empty());
  EXPECT_STREQ(name, "D:\\disk2\\app.part2.zof");
}

TEST_F(PromptDialogTest, NextVolumeBrowsePicksAFile) {
  // The file dialog starts from the expected name (an existing file here) and
  // hands back the file chosen in it, which the name field then shows.
  char name[kMaxPath];
  CopyBounded(name, existing_.c_str(), sizeof(name));
  Driver driver([&](Driver& d) {
    HWND dialog = d.Find(kVolumeCaption);
    if (dialog == nullptr) return;
    // The field is edited first so the later check can tell when the file dialog's choice has
    // replaced it.
    SetText(dialog, IDC_NEXTVOL_NAME, "edited");
    Click(dialog, IDC_NEXTVOL_BROWSE);
    // When no file dialog shows, the outer dialog is cancelled so that AskNextVolumeDialog returns
    // and the test fails on its checks.
    HWND files = d.Find("Next volume");
    if (files == nullptr) {
      Click(dialog, IDCANCEL);
      return;
    }
    // The first filter is the expected volume's own name.
    d.Seen.push_back(TextOf(files, 0x470));
    Click(files, IDOK);
    // The OK click is posted, so the chosen name reaches the field later; this polls up to 250 ×
    // 20 ms for the field to change.
    for (int i = 0; i < 250 && TextOf(dialog, IDC_NEXTVOL_NAME) == "edited"; i++) Sleep(20);
    d.Seen.push_back(TextOf(dialog, IDC_NEXTVOL_NAME));
    Click(dialog, IDOK);
  });
  EXPECT_TRUE(AskNextVolumeDialog(name, sizeof(name)));
  driver.Join();
  EXPECT_EQ(driver.Seen, (Strings{"zof_prompt_existing.txt", existing_}));
  // The edited text is lost: the name returned is the full path chosen in the file dialog.
  EXPECT_EQ(std::string(name), existing_);
}

TEST_F(PromptDialogTest, LicenseAcceptDeclineAndNoLicense) {
  // Without a licence in the script the dialog ends by itself as accepted.
  const char* plain = "Title=Setup\n";
  Options.CommentText = static_cast<char*>(AllocateOrStop(std::strlen(plain) + 1));
  std::memcpy(Options.CommentText, plain, std::strlen(plain) + 1);
  // The length excludes the terminating zero that was copied.
  Options.CommentLength = static_cast<int>(std::strlen(plain));
  // No driver runs for this call, so it must return without showing a dialog.
  EXPECT_TRUE(RunLicenseDialog(nullptr));

  const char* script = "License=Our terms\n{\nRead <b>me</b> first\n}\n";
  FreeMemory(Options.CommentText);
  Options.CommentText = static_cast<char*>(AllocateOrStop(std::strlen(script) + 1));
  std::memcpy(Options.CommentText, script, std::strlen(script) + 1);
  Options.CommentLength = static_cast<int>(std::strlen(script));
  for (int button : {IDOK, IDCANCEL}) {
    SCOPED_TRACE(button);
    Driver driver([&](Driver& d) {
      HWND dialog = d.Find("Our terms");
      if (dialog == nullptr) return;
      d.Seen.push_back(TextOf(dialog, IDOK));
      d.Seen.push_back(TextOf(dialog, IDCANCEL));
      std::string text = TextOf(dialog, IDC_LICENSE_TEXT);
      // Reduced to "text" when the shown text holds the script's words with the <b> tags removed;
      // otherwise the real text is kept so that a failure shows it.
      d.Seen.push_back(text.find("Read me first") != std::string::npos ? "text" : text);
      Click(dialog, button);
    });
    // OK gives true and Cancel false.
    EXPECT_EQ(RunLicenseDialog(nullptr), button == IDOK);
    driver.Join();
    EXPECT_EQ(driver.Seen, (Strings{"Accept", "Decline", "text"}));
    // The licence text is cleared after each run, accepted or declined.
    EXPECT_EQ(Options.LicenseText, nullptr);
  }
}

}  // namespace
