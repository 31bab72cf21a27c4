// Running the script: one pass over the comment, carrying out the commands of
// that pass.
#include "sfx/script.hpp"

#include "platform/code_pages.hpp"
#include "platform/exit_code.hpp"
#include "platform/heap.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"
#include "sfx/script_host.hpp"
#include "sfx/sfx_options.hpp"
#include "sfx/temp_folder.hpp"

namespace {

// The command that a line's name selects. None stands for every name missing from kKeywords, and
// RunScript passes such lines over.
enum class Command : int {
  None,
  Delete,
  Text,
  Title,
  Path,
  Silent,
  Overwrite,
  Setup,
  TempMode,
  License,
  Presetup,
  Shortcut,
  SavePath,
};

struct Keyword {
  const char* Name;
  Command Value;
};

// Names are matched without regard to case, so "TEXT" and "text" both select Command::Text. A line
// with any other name is no command.
const Keyword kKeywords[] = {
    {"Delete", Command::Delete},     {"Text", Command::Text},
    {"Title", Command::Title},       {"Path", Command::Path},
    {"Silent", Command::Silent},     {"Overwrite", Command::Overwrite},
    {"Setup", Command::Setup},       {"TempMode", Command::TempMode},
    {"License", Command::License},   {"Presetup", Command::Presetup},
    {"Shortcut", Command::Shortcut}, {"SavePath", Command::SavePath},
};

// The prefix of the temporary folders; only folders whose name begins with it
// are ever deleted at the end.
constexpr size_t kMaxQuestion = 2047;

// Searches kKeywords from the start; an empty or unknown name gives Command::None.
Command FindCommand(const char* name) {
  for (const Keyword& keyword : kKeywords) {
    if (CompareNoCase(name, keyword.Name) == 0) return keyword.Value;
  }
  return Command::None;
}

// The working buffers of one pass (32 KiB, kept off the stack).
struct PassBuffers {
  ScriptLine Line;
  // RunScript refills these from each line's value before its command runs. Shortcut reads all of
  // them, and ChooseTempFolder reuses the first two as scratch for its question and caption.
  char Fields[kShortcutFieldCount][kScriptBufferSize];
};

// Gives false for an empty text, so no separator is added to an empty path.
bool EndsWithBackslash(const char* text) {
  return *text != 0 && *LastCharOf(text) == '\\';
}

// Joins pieces with "<br>". The 5 extra bytes are 4 for the separator and 1 for the terminator:
// "Hi" then "there" gives 2+5+5 = 12 bytes holding "Hi<br>there".
void AppendDisplayText(const char* piece) {
  size_t oldLength = Options.DisplayText != nullptr ? StringLength(Options.DisplayText) : 0;
  size_t pieceLength = StringLength(piece);
  char* text = static_cast<char*>(AllocateOrStop(oldLength + pieceLength + 5));
  size_t length = 0;
  if (oldLength > 0) {
    CopyBytes(text, Options.DisplayText, oldLength);
    CopyBytes(text + oldLength, "<br>", 4);
    length = oldLength + 4;
  }
  CopyBytes(text + length, piece, pieceLength + 1);
  FreeMemory(Options.DisplayText);
  Options.DisplayText = text;
}

// SetSilent never changes mode 1; otherwise a leading digit gives that mode ("Silent=0" gives 0,
// "Silent=12" gives 1), and any other value, the empty one included, gives 2.
void SetSilent(const ScriptLine& line) {
  if (Options.SilentMode == 1) return;
  Options.SilentMode = IsDigit(line.Value[0]) ? line.Value[0] - '0' : 2;
}

// An empty value or '1' overwrites all, '0' clears both flags and '2' skips all. Any other first
// character leaves both flags as they were.
void SetOverwrite(const ScriptLine& line) {
  switch (line.Value[0]) {
    case 0:
    case '1':
      Options.OverwriteAll = true;
      Options.SkipAll = false;
      break;
    case '0':
      Options.OverwriteAll = false;
      Options.SkipAll = false;
      break;
    case '2':
      Options.OverwriteAll = false;
      Options.SkipAll = true;
      break;
    default:
      break;
  }
}

// Reads three forms: ".\x" below the current folder, a path that starts with '\' or a drive letter
// taken as it is, and anything else below the program-files folder. For example, "Tools" with
// "C:\Program Files" gives "C:\Program Files\Tools". A leading quote is skipped and a trailing one
// removed.
void RunPath(const char* value, void* window) {
  ScriptHost& host = CurrentScriptHost();
  const char* folder = value[0] == '"' ? value + 1 : value;
  size_t folderLength = StringLength(folder);
  // A folder too long for a path leaves Path without effect.
  if (folderLength >= kMaxPath) return;
  char result[kMaxPath];
  if (folder[0] == '.' && folder[1] == '\\') {
    char current[kMaxPath];
    host.CurrentFolder(current, sizeof(current));
    CopyBounded(result, current, sizeof(result));
    if (result[0] != 0 && !EndsWithBackslash(result)) AppendBounded(result, "\\", sizeof(result));
    AppendBounded(result, folder + 2, sizeof(result));
  } else if (folder[0] == '\\' || (folder[0] != 0 && folder[1] == ':')) {
    CopyBounded(result, folder, sizeof(result));
  } else {
    if (!host.ReadProgramFilesDir(result, sizeof(result))) result[0] = 0;
    if (result[0] != 0 && !EndsWithBackslash(result)) AppendBounded(result, "\\", sizeof(result));
    // When the folder does not fit, only the program-files folder remains, or nothing.
    if (StringLength(result) + folderLength < kMaxPath - 1) StringAppend(result, folder);
  }
  size_t length = StringLength(result);
  if (length > 0 && result[length - 1] == '"') result[length - 1] = 0;

  // ScriptPath keeps the computed path before LoadSavedPath may replace result. The list then
  // offers both, the saved one only when it differs.
  CopyBounded(Options.ScriptPath, result, sizeof(Options.ScriptPath));
  if (Options.RememberPath) host.LoadSavedPath(result);
  host.SetDestination(window, result);
  host.AddDestinationChoice(window, Options.ScriptPath);
  if (StringCompare(result, Options.ScriptPath) != 0) host.AddDestinationChoice(window, result);
}

// "\n" becomes a line break and "\\" one backslash; cut to 2047 characters.
void UnescapeQuestion(const char* source, char* question) {
  size_t length = 0;
  const char* p = source;
  while (*p != 0 && length < kMaxQuestion) {
    if (p[0] == '\\' && p[1] == 'n') {
      question[length++] = '\n';
      p += 2;
    } else if (p[0] == '\\' && p[1] == '\\') {
      question[length++] = '\\';
      p += 2;
    } else {
      const char* next = StepChar(p);
      if (length + static_cast<size_t>(next - p) > kMaxQuestion) break;
      while (p < next) question[length++] = *p++;
    }
  }
  question[length] = 0;
}

// Takes the first unused name tempFolder + prefix + n (n = 0, 1, ...) as the destination, then
// asks the value's question. Declining cancels the run and ends the dialog.
void ChooseTempFolder(void* window, const char* value, PassBuffers& buffers) {
  ScriptHost& host = CurrentScriptHost();
  char tempFolder[kMaxPath];
  host.TempFolder(tempFolder, sizeof(tempFolder));
  char name[kMaxPath];
  for (unsigned n = 0;; n++) {
    FormatText(name, sizeof(name), "%s%s%u", tempFolder, kTempFolderNamePrefix, n);
    if (!host.EntryExists(name)) break;
  }
  host.SetDestination(window, name);

  if (value[0] == 0 || Options.SilentFromCommandLine) return;
  char* questionText = buffers.Fields[0];
  char* caption = buffers.Fields[1];
  // Without a comma, "question@caption" splits at '@', as in "Go on?@Setup". Otherwise the first
  // two comma fields are the question and the caption.
  const char* at = FindCharDbcs(value, '@');
  if (FindCharDbcs(value, ',') == nullptr && at != nullptr) {
    size_t before = static_cast<size_t>(at - value);
    // The value was cut to 4095 characters, so the part before '@' fits the field buffer.
    CopyBytes(questionText, value, before);
    questionText[before] = 0;
    CopyBounded(caption, at + 1, kScriptBufferSize);
  } else {
    const char* rest = NextField(value, questionText);
    NextField(rest, caption);
  }
  char question[kMaxQuestion + 1];
  UnescapeQuestion(questionText, question);
  if (!host.AskYesNo(window, question, caption)) {
    Options.TempModeDeclined = true;
    RunState = RunStateValue::CancelRequested;
    host.EndDialog(window);
  }
}

// Carries out one line whose command matched; position is where the next
// line begins (a text block starts there).
void RunCommand(Command command, ScriptPass pass, void* window, const char* position,
                PassBuffers& buffers) {
  ScriptHost& host = CurrentScriptHost();
  const ScriptLine& line = buffers.Line;
  // Silent and Overwrite act in every pass; each other command checks that pass is its own.
  switch (command) {
    case Command::Silent:
      SetSilent(line);
      return;
    case Command::Overwrite:
      SetOverwrite(line);
      return;
    case Command::Delete:
      if (pass == ScriptPass::PassDelete) host.DeleteMatching(line.Value);
      return;
    case Command::Text:
      if (pass != ScriptPass::PassDialog) return;
      if (line.HasValue) {
        AppendDisplayText(line.Value);
      } else {
        // Without '=', the block after this line is read. RunScript still reads those lines
        // afterwards as script lines, where only command names act.
        char* block = ReadTextBlock(position);
        AppendDisplayText(block);
        FreeMemory(block);
      }
      return;
    case Command::Title:
      if (pass == ScriptPass::PassDialog) host.SetCaption(window, line.Value);
      return;
    case Command::Path:
      // A destination already in Options.DestPath takes precedence over Path.
      if (pass == ScriptPass::PassDialog && Options.DestPath[0] == 0) RunPath(line.Value, window);
      return;
    case Command::Setup:
      if (pass == ScriptPass::PassSetup) host.RunSetupProgram(line.Value, false);
      return;
    case Command::Presetup:
      if (pass == ScriptPass::PassPresetup) host.RunSetupProgram(line.Value, true);
      return;
    case Command::TempMode:
      // The start pass only marks temporary mode and makes an unset silent mode 2. The folder is
      // chosen in the pass after the licence.
      if (pass == ScriptPass::PassStart) {
        if (Options.SilentMode == 0) Options.SilentMode = 2;
        Options.UseTempFolder = true;
      } else if (pass == ScriptPass::PassAfterLicense) {
        ChooseTempFolder(window, line.Value, buffers);
      }
      return;
    case Command::License:
      if (pass != ScriptPass::PassLicense) return;
      if (line.Value[0] != 0) host.SetCaption(window, line.Value);
      // Each License line replaces the earlier text, so the last one in the comment is kept.
      FreeMemory(Options.LicenseText);
      Options.LicenseText = ReadTextBlock(position);
      return;
    case Command::Shortcut:
      if (pass == ScriptPass::PassShortcuts) {
        const char* fields[kShortcutFieldCount];
        for (int i = 0; i < kShortcutFieldCount; i++) fields[i] = buffers.Fields[i];
        host.CreateShortcut(fields);
      }
      return;
    case Command::SavePath:
      if (pass == ScriptPass::PassStart) Options.RememberPath = true;
      return;
    case Command::None:
      return;
  }
}

}  // namespace

void RunScript(ScriptPass pass, void* window) {
  if (Options.CommentText == nullptr || Options.CommentText[0] == 0) return;
  // One heap block of about 32 KiB serves the whole pass and is freed once at its end.
  PassBuffers* buffers = static_cast<PassBuffers*>(AllocateOrStop(sizeof(PassBuffers)));
  const char* position = Options.CommentText;
  while ((position = ReadScriptLine(position, &buffers->Line)) != nullptr) {
    const char* rest = buffers->Line.Value;
    // Every line is split into fields before its name is matched, so RunCommand finds them ready.
    for (int i = 0; i < kShortcutFieldCount; i++) {
      rest = NextField(rest, buffers->Fields[i]);
    }
    Command command = FindCommand(buffers->Line.Name);
    // position now points at the following line, where a Text or License block starts.
    if (command != Command::None) RunCommand(command, pass, window, position, *buffers);
  }
  FreeMemory(buffers);
}
