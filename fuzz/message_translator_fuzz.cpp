// The translator over any file and any entry text: the search for the block
// (windows, marker, archive signature), its decoding, the lookup with its cut
// rules into buffers of several sizes, the reading direction, and the size
// entry of a dialog with the translation of its texts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sfx/message_translator.hpp"
#include "sfx/translation_key.hpp"
// Compiled in: the fuzz targets are not linked with the driver library.
#include "../sfx/message_translator.cpp"

namespace {

std::string InputPath() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/zof_message_translator_fuzz_" +
         std::to_string(getpid()) + ".exe";
}

std::string KeyText(char kind, const char* context, const char* text) {
  char digits[9];
  FormatTranslationKey(TranslationKey(kind, context, text), digits);
  return digits;
}

// A dialog with a caption and three children at fixed places.
class FixedDialog : public DialogWindows {
 public:
  WindowRect ScreenRect(void* window) override {
    const int i = Index(window);
    return i == 0 ? WindowRect{100, 200, 417, 441} : WindowRect{110 + i, 230, 185 + i * 40, 253};
  }
  WindowRect ClientRect(void*) override { return WindowRect{0, 0, 311, 216}; }
  void Resize(void*, int, int) override {}
  void Place(void*, int, int, int, int) override {}
  void GetText(void* window, char* buffer, int size) override {
    static const char* const kTexts[] = {"Setup", "Install", "", "Cancel"};
    std::snprintf(buffer, static_cast<size_t>(size), "%s", kTexts[Index(window)]);
  }
  void SetText(void*, const char* text) override {
    if (std::strlen(text) > MessageTranslator::kMaxWindowText) std::abort();
  }
  void* FirstChild(void*) override { return Handle(1); }
  void* NextChild(void* child) override {
    return Index(child) < 3 ? Handle(Index(child) + 1) : nullptr;
  }
  int DialogFrameHeight() override { return 3; }
  void MirrorLayout(void*) override {}

 private:
  static void* Handle(int i) { return reinterpret_cast<void*>(static_cast<intptr_t>(i + 1)); }
  static int Index(void* window) {
    return static_cast<int>(reinterpret_cast<intptr_t>(window)) - 1;
  }
};

void Exercise(MessageTranslator& translator, const std::string& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  translator.Load(path.c_str());
  if (translator.Length() > MessageTranslator::kMaxBlockSize) std::abort();
  for (size_t size : {1, 2, 11, 256}) {
    char out[256];
    translator.Translate("Close", out, size, nullptr, kTranslationKindMessage);
    if (std::strlen(out) >= size) std::abort();
  }
  translator.SetDirection(false);
  FixedDialog dialog;
  translator.TranslateDialog(dialog, reinterpret_cast<void*>(1), "STARTDLG");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = InputPath();
  static const std::string marker = std::string("**") + "*messages**\r\n";
  const std::string input(reinterpret_cast<const char*>(data), size);
  MessageTranslator translator;
  // The input as the module's whole file.
  Exercise(translator, path, input);
  // The input as the text of the entries that are looked up.
  Exercise(translator, path,
           marker + KeyText(kTranslationKindMessage, nullptr, "Close") + "=\"" + input + "\n" +
               KeyText(kTranslationKindDialog, "STARTDLG", "") + "=\"" + input + "\n" +
               KeyText(kTranslationKindDialog, "LTR", "LTR") + "=\"" + input + "\n" +
               KeyText(kTranslationKindDialog, "STARTDLG", "Install") + "=\"" + input + "\n");
  return 0;
}
