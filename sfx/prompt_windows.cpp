// The process-wide prompt windows.
#include "sfx/prompt_windows.hpp"

namespace {

// This is nullptr while none are installed, and lookups then fall back to DefaultPromptWindows.
PromptWindows* currentWindows = nullptr;

}  // namespace

PromptWindows& CurrentPromptWindows() {
  return currentWindows != nullptr ? *currentWindows : DefaultPromptWindows();
}

// Passing the returned pointer back later restores the previous windows.
PromptWindows* SetPromptWindows(PromptWindows* windows) {
  PromptWindows* previous = currentWindows;
  currentWindows = windows;
  return previous;
}
