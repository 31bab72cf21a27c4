// The module's Win32 services outside the dialogs, under Wine: a presetup
// program started through the shell and waited for, shell links in a special
// folder, the temporary folder removed (and nothing else), the remembered
// destination in the registry, and the UI libraries from the system folder.
// Natively these services do not exist and the test is skipped.
#include <gtest/gtest.h>

#ifndef _WIN32
// On other platforms the suite reduces to this one skipped test, so a native run reports a skip
// instead of nothing.
TEST(WinSetupServicesTest, WindowsOnly) {
  GTEST_SKIP() << "the setup services are Windows-only";
}
#else
#include <windows.h>
// After windows.h:
#include <shlobj.h>

#include <string>

#include "platform/strings.hpp"
#include "sfx/setup_program.hpp"
#include "sfx/sfx_options.hpp"
#include "sfx/shortcuts.hpp"
#include "sfx/temp_folder.hpp"
#include "sfx/ui_services.hpp"
#include "sfx/win32/script_host_win32.hpp"

namespace {

// GetFileAttributesA returns INVALID_FILE_ATTRIBUTES for any path it cannot query, so a folder
// counts as existing as well as a file.
bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// GetTempPathA ends the folder with a backslash, so the name is appended directly; TempPath("")
// therefore yields the folder with that trailing backslash, which the temporary-folder test
// compares against.
std::string TempPath(const char* name) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name;
}

// Creates an empty file or truncates an existing one. ASSERT_NE inside this void helper returns
// only from the helper, so the calling test carries on after a failure.
void WriteFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  CloseHandle(file);
}

// Puts back the current folder when the scope ends. The shortcut and temporary-folder tests change
// it, and a later test would otherwise run inside a folder they have removed.
class CurrentFolderKeeper {
 public:
  CurrentFolderKeeper() { GetCurrentDirectoryA(MAX_PATH, saved_); }
  ~CurrentFolderKeeper() { SetCurrentDirectoryA(saved_); }

 private:
  char saved_[MAX_PATH];
};

// Starts from reset options so that settings left by another test do not change how
// RunSetupProgram behaves.
TEST(WinSetupProgramTest, PresetupIsWaitedForAndMissingOnesStartNothing) {
  ResetSfxOptions();
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  std::string marker = TempPath("zof_presetup_marker.txt");
  DeleteFileA(marker.c_str());
  // The program's name is quoted, as a name with blanks would be.
  std::string line = "\"" + std::string(system) +
                     "\\cmd.exe\" /c ping -n 2 127.0.0.1 >nul & echo x>\"" + marker + "\"";
  // The command pings twice, about a second, before writing the marker. The marker exists right
  // after the call only if RunSetupProgram waited for the process to end.
  RunSetupProgram(line.c_str(), true);
  EXPECT_TRUE(Exists(marker)) << "the presetup was not waited for: " << line;
  DeleteFileA(marker.c_str());

  // A program name that cannot be found. The marker could appear only if a command was started
  // anyway, and the sleep gives such a process time to write it before the check.
  std::string missing = "zof_no_such_program /c echo x>\"" + marker + "\"";
  RunSetupProgram(missing.c_str(), true);
  Sleep(300);
  EXPECT_FALSE(Exists(marker));
}

TEST(WinShortcutsTest, LinkInASubfolderOfTheDesktop) {
  CurrentFolderKeeper keeper;
  std::string folder = TempPath("zof_shortcut_target");
  CreateDirectoryA(folder.c_str(), nullptr);
  // tool.exe is created in the folder made current here, so the relative "tool.exe" in the fields
  // resolves to it. The read-back below expects this folder as both the target's folder and the
  // working folder.
  ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
  WriteFile(folder + "\\tool.exe");

  char desktop[MAX_PATH];
  ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, desktop, CSIDL_DESKTOPDIRECTORY, FALSE));
  std::string links = std::string(desktop) + "\\Zof Unit Links";
  // The folder field lies two levels below the desktop, so both levels must be created. The
  // command field "tool.exe /x" is expected to come back split into target and argument "/x".
  const char* fields[kShortcutFieldCount] = {"d",      "tool.exe /x",   "Zof Unit Links\\Inner",
                                             "A tool", "Tool Link.LNK", ""};
  CreateShortcut(fields);
  std::string link = links + "\\Inner\\Tool Link.LNK";
  ASSERT_TRUE(Exists(link)) << link;

  // The link reads back with the target, arguments and working folder.
  CoInitialize(nullptr);
  IShellLinkA* shellLink = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IShellLinkA, reinterpret_cast<void**>(&shellLink))));
  IPersistFile* file = nullptr;
  ASSERT_TRUE(
      SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
  // Widens char by char, which keeps an ASCII path intact; IPersistFile::Load takes a wide string.
  std::wstring wide(link.begin(), link.end());
  ASSERT_TRUE(SUCCEEDED(file->Load(wide.c_str(), STGM_READ)));
  char text[MAX_PATH];
  shellLink->GetPath(text, MAX_PATH, nullptr, 0);
  EXPECT_EQ(CompareNoCase(text, (folder + "\\tool.exe").c_str()), 0) << text;
  shellLink->GetArguments(text, MAX_PATH);
  EXPECT_STREQ(text, "/x");
  shellLink->GetWorkingDirectory(text, MAX_PATH);
  EXPECT_EQ(CompareNoCase(text, folder.c_str()), 0) << text;
  shellLink->GetDescription(text, MAX_PATH);
  EXPECT_STREQ(text, "A tool");
  file->Release();
  shellLink->Release();
  CoUninitialize();

  // Innermost first, because RemoveDirectoryA removes only empty folders. The current folder is
  // left before the target folder is removed.
  DeleteFileA(link.c_str());
  RemoveDirectoryA((links + "\\Inner").c_str());
  RemoveDirectoryA(links.c_str());
  SetCurrentDirectoryA("..");
  DeleteFileA((folder + "\\tool.exe").c_str());
  RemoveDirectoryA(folder.c_str());
}

TEST(WinTempFolderTest, RemovesOnlyTheTemporaryFolder) {
  CurrentFolderKeeper keeper;
  ResetSfxOptions();
  Options.UseTempFolder = true;
  std::string other = TempPath("zof_not_temp_mode");
  // Two folders with the same contents: one under an unrelated name, and one whose name is
  // expected to be taken as the temporary folder.
  std::string ours = TempPath("ZofSFX4711");
  for (const std::string& folder : {other, ours}) {
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\sub").c_str(), nullptr);
    WriteFile(folder + "\\sub\\file.txt");
  }

  // DeleteTempFolder is called with each folder current in turn. From the unrelated folder nothing
  // may be removed.
  ASSERT_TRUE(SetCurrentDirectoryA(other.c_str()));
  DeleteTempFolder();
  EXPECT_TRUE(Exists(other + "\\sub\\file.txt"));

  ASSERT_TRUE(SetCurrentDirectoryA(ours.c_str()));
  // Declined temp mode keeps the folder even when it is current.
  Options.TempModeDeclined = true;
  DeleteTempFolder();
  EXPECT_TRUE(Exists(ours + "\\sub\\file.txt"));

  Options.TempModeDeclined = false;
  // Only with temp mode not declined is the whole tree removed. The current folder then becomes
  // the temporary folder itself, the parent of the removed one.
  DeleteTempFolder();
  EXPECT_FALSE(Exists(ours));
  char current[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, current);
  EXPECT_EQ(CompareNoCase((std::string(current) + "\\").c_str(), TempPath("").c_str()), 0)
      << current;

  SetCurrentDirectoryA("..");
  DeleteFileA((other + "\\sub\\file.txt").c_str());
  RemoveDirectoryA((other + "\\sub").c_str());
  RemoveDirectoryA(other.c_str());
  ResetSfxOptions();
}

TEST(WinUiServicesTest, DestinationRememberedPerScriptPath) {
  ResetSfxOptions();
  // The script path "C:\\Zof Unit/Remembered" with ':', '\\' and '/' each written as '%'. It is
  // deleted first so that a value from an earlier run cannot satisfy the load.
  const char* valueName = "C%%Zof Unit%Remembered";
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ombrix SFX", 0, KEY_SET_VALUE, &key) ==
      ERROR_SUCCESS) {
    RegDeleteValueA(key, valueName);
    RegCloseKey(key);
  }
  // Nothing without SavePath, nothing without a script path.
  CopyBounded(Options.ScriptPath, "C:\\Zof Unit/Remembered", sizeof(Options.ScriptPath));
  SaveDestination("D:\\Elsewhere");
  Options.RememberPath = true;
  // RememberPath is set but the script path is empty, so this save must write nothing either; the
  // load then leaves the path as it was.
  Options.ScriptPath[0] = 0;
  SaveDestination("D:\\Elsewhere");
  Win32ScriptHost host;
  char path[kMaxPath] = "C:\\Zof Unit/Remembered";
  host.LoadSavedPath(path);
  EXPECT_STREQ(path, "C:\\Zof Unit/Remembered");

  // Only with both RememberPath and a script path set is the value written, and LoadSavedPath then
  // replaces the path.
  CopyBounded(Options.ScriptPath, "C:\\Zof Unit/Remembered", sizeof(Options.ScriptPath));
  SaveDestination("D:\\Elsewhere");
  host.LoadSavedPath(path);
  EXPECT_STREQ(path, "D:\\Elsewhere");

  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Ombrix SFX", 0, KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  RegDeleteValueA(key, valueName);
  RegCloseKey(key);
  ResetSfxOptions();
}

TEST(WinUiServicesTest, RichEditLibrariesComeFromTheSystemFolder) {
  LoadUiComponents();
  char system[MAX_PATH];
  GetSystemDirectoryA(system, MAX_PATH);
  for (const char* name : {"riched20.dll", "riched32.dll"}) {
    // GetModuleHandleA finds a library only if this process has loaded it. GetModuleFileNameA then
    // shows which file it came from, which must be the system folder's copy.
    HMODULE library = GetModuleHandleA(name);
    ASSERT_NE(library, nullptr) << name;
    char path[MAX_PATH];
    GetModuleFileNameA(library, path, MAX_PATH);
    EXPECT_EQ(CompareNoCase((std::string(system) + "\\" + name).c_str(), path), 0) << path;
  }
  WNDCLASSA richEdit;
  // The RichEdit20A class is registered by riched20.dll, so finding it shows that the library was
  // initialised.
  EXPECT_TRUE(GetClassInfoA(nullptr, "RichEdit20A", &richEdit));
  ReleaseUiComponents();
}

}  // namespace

#endif  // _WIN32
