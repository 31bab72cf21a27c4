// zof lang-template FILE: writes the template into a new file; an existing
// file may hold a translation, so it is never replaced.
#include "cli/lang_template_command.hpp"

#include <cstdio>

#include "pack/translation_template.hpp"
#include "platform/exit_code.hpp"

// Exactly one argument is accepted, and it may not start with '-', so a mistyped switch is never
// taken as the file name.
int RunLangTemplateCommand(const std::vector<std::string>& args) {
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
    std::fprintf(stderr, "usage: zof lang-template FILE\n");
    return static_cast<int>(ExitCode::FatalError);
  }
  const std::string& name = args[0];
  // Opening for reading serves as the existence test.
  std::FILE* existing = std::fopen(name.c_str(), "rb");
  if (existing != nullptr) {
    std::fclose(existing);
    std::fprintf(stderr, "zof lang-template: %s exists; it is not replaced\n", name.c_str());
    return static_cast<int>(ExitCode::CreateError);
  }
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "zof lang-template: %s: cannot create the file\n", name.c_str());
    return static_cast<int>(ExitCode::CreateError);
  }
  const std::string text = TranslationTemplate();
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose is checked as well as fwrite, since buffered data is written out at close. On either
  // failure the partial file is removed, so no truncated template is left behind.
  if (std::fclose(file) != 0 || !written) {
    std::remove(name.c_str());
    std::fprintf(stderr, "zof lang-template: %s: write error (is the disk full?)\n", name.c_str());
    return static_cast<int>(ExitCode::WriteError);
  }
  return static_cast<int>(ExitCode::Success);
}
