// The installation script: the archive comment read line by line, once per
// pass. Lines that are none of the twelve commands (free text, HTML, remarks)
// are ignored; each command acts only in its own pass, Silent and Overwrite in
// every pass. Results go to Options (sfx/sfx_options.hpp) and, through the
// script host, to the dialog the pass was given.
#pragma once
#include <cstddef>

// The passes; the numbers are their identities.
enum class ScriptPass : int {
  PassDialog = 0,
  PassAfterLicense = 1,
  PassDelete = 2,
  PassLicense = 3,
  PassSetup = 4,
  PassPresetup = 5,
  PassShortcuts = 6,
  PassStart = 7,
};

// Size of the command name, value and field buffers (4095 characters each).
constexpr size_t kScriptBufferSize = 4096;
// A text block never grows beyond this many characters.
constexpr size_t kMaxTextBlock = 65531;

struct ScriptLine {
  char Name[kScriptBufferSize];
  char Value[kScriptBufferSize];
  // False when the line holds no '=' (Text then reads a block).
  bool HasValue;
  // The line was longer than 4095 characters; its rest is the next line.
  bool WasCut;
};

// Reads one line from position. With wantValue the line is split at its first
// '=' into name and value and the value has its %NAME% references expanded;
// otherwise the whole line is the name. Returns the position after the line,
// or nullptr at the end of the text.
const char* ReadScriptLine(const char* position, ScriptLine* line, bool wantValue = true);

// Takes the next comma-separated field of a value into field (size bytes,
// cut to size - 1). Returns the position of the following field (the end of
// the value when there is none).
const char* NextField(const char* position, char* field, size_t size = kScriptBufferSize);

// Reads the text block that starts at position (the line after a Text or
// License command). Returns a heap block (platform/heap.hpp), possibly empty.
char* ReadTextBlock(const char* position);

// Expands the %NAME% references of text through the script host's environment;
// a name that is not defined stays as written. The result is cut to size - 1.
void ExpandEnvironment(const char* text, char* output, size_t size);

// Runs the whole comment (Options.CommentText) once for pass. window is the
// dialog that Title, Path, TempMode and License act on (nullptr for none).
// Does nothing when there is no comment.
void RunScript(ScriptPass pass, void* window);
