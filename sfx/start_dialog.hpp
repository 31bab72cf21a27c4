// The start dialog's logic: the opening (comment, script passes, text,
// licence, silent modes), Install with the access check and the elevation
// retry, the run of the passes and the extraction, the end-of-run summary,
// Cancel and Browse. It reaches the dialog and the system through
// StartDialogWindow; the module implements that with Win32
// (sfx/win32/start_dialog_win32), native tests with a scripted substitute.
#pragma once
#include <cstddef>
#include <cstdint>

#include "archive/extract_callbacks.hpp"
#include "platform/host.hpp"

// The controls the logic enables and disables.
enum class StartControl : int { Destination, Browse, Ok };

// Ends of the modal dialog.
constexpr int kStartDialogCancelled = 0;
constexpr int kStartDialogDone = 1;

// The window operations of the start dialog. Operations that can fail leave the
// system's last-error value as the failing call set it (LastSystemError reads it).
class StartDialogWindow {
 public:
  virtual ~StartDialogWindow() = default;

  // The dialog's window handle: the owner of boxes, what script passes act on.
  virtual void* Handle() = 0;
  // The icon and the bitmap of the module, when they were loaded.
  virtual void ShowImages() = 0;
  // Puts a rich-edit control in place of the text area's placeholder (the
  // placeholder stays when that cannot be done).
  virtual void ReplaceTextArea() = 0;

  // The destination field: read (at most size - 1 characters), set, and
  // file-system auto-completion on it.
  virtual void ReadDestination(char* buffer, size_t size) = 0;
  virtual void SetDestination(const char* path) = 0;
  virtual void EnableAutoComplete() = 0;
  // The current folder of the process ("" when it cannot be read).
  virtual void CurrentFolder(char* buffer, size_t size) = 0;

  virtual void EnableControl(StartControl control, bool enable) = 0;
  virtual void SetOkText(const char* text) = 0;
  // The text area: clear it (select all, replace by nothing), give it the
  // focus (caret at the end), show a text in it through the start dialog's
  // viewer.
  virtual void ClearTextArea() = 0;
  virtual void FocusTextArea() = 0;
  virtual void ShowText(const char* text) = 0;
  // The progress bar, 0 to 100.
  virtual void SetProgress(int percent) = 0;

  // Ends the modal dialog with result.
  virtual void EndDialog(int result) = 0;
  // The OK command: at once (inside the current handler) or queued.
  virtual void SendOk() = 0;
  virtual void PostOk() = 0;

  // The licence dialog without owner; true when accepted.
  virtual bool RunLicenseDialog() = 0;
  // The folder browser owned by the dialog; out (kMaxPath bytes) gets the folder.
  virtual bool ChooseFolder(const char* title, char* out) = 0;
  // Remembers the destination for the script's path.
  virtual void SaveDestination(const char* path) = 0;

  // Creates path with every missing parent folder.
  virtual bool MakeDestination(const char* path) = 0;
  // Makes path the current folder.
  virtual bool EnterFolder(const char* path) = 0;
  // Creates the file name (read and write, create always) in the current
  // folder and removes it again; true when it could be created.
  virtual bool CheckAccessFile(const char* name) = 0;
  // True on the Windows NT family (where the access-check file is tried).
  virtual bool IsNtFamily() = 0;
  // Starts the module's own file again with administrator rights ("runas")
  // and parameters, the dialog owning the system's prompt; waits until the new
  // process is ready for input (at most 10 s) and 500 ms more. process gets
  // its handle.
  virtual bool StartElevated(const char* parameters, ProcessHandle* process) = 0;
};

// The progress bar's percentage of done in total (both byte counts).
int ProgressPercent(int64_t total, int64_t done);

// Reads the comment of the archive in the module's own file into
// Options.CommentText / CommentLength (nothing when there is none).
void ReadArchiveComment(const char* moduleFileName);
// Extracts every entry of the archive in the module's own file, with paths,
// into the current folder.
void RunModuleExtraction(const char* moduleFileName);

// The parameters of the elevated copy (buffer of size bytes). False when they
// do not fit whole (the formatter cuts at 1023 characters): a cut command line
// would lose its closing quotes and pass other values.
bool FormatElevationParameters(char* buffer, size_t size, const char* destination,
                               const char* password, const char* setupParams);

// The per-file and progress news of the extraction, shown in the start
// dialog; the module adds the prompts (sfx/win32).
class StartDialogCallbacks : public ExtractCallbacks {
 public:
  explicit StartDialogCallbacks(StartDialogWindow& window) : window_(window) {}
  // "Extracting %s" / "Skipping %s", one pumped message; false once the user
  // has cancelled.
  bool OnFileStart(const char* name, bool skipped) override;
  void SetProgress(int64_t total, int64_t done) override;

 private:
  StartDialogWindow& window_;
};

// One start dialog from its opening to its end. Installs callbacks for the
// extraction while it exists.
class StartDialog {
 public:
  StartDialog(StartDialogWindow& window, ExtractCallbacks& callbacks);
  ~StartDialog();
  StartDialog(const StartDialog&) = delete;
  StartDialog& operator=(const StartDialog&) = delete;

  // The dialog's handlers.
  void OnOpen();
  void OnOk();
  void OnCancel();
  void OnBrowse();

 private:
  // Install: false when the destination was not usable (the dialog ended).
  bool CheckDestination(const char* destination);
  void RunInstallation(const char* destination);
  void FinishRun();

  StartDialogWindow& window_;
  ExtractCallbacks* previousCallbacks_;
};
