// zof d: deletes the entries that the masks select (a folder with everything
// in it). The archive is written anew beside the old one and put in place
// when complete; entries of an archive that is not solid are copied as they
// are, a solid archive is packed anew.
#include "cli/delete_command.hpp"

#include <cstdio>
#include <memory>

#include "cli/cli_host.hpp"
#include "cli/cli_text.hpp"
#include "cli/command_options.hpp"
#include "cli/entry_masks.hpp"
#include "cli/existing_archive.hpp"
#include "pack/entry_pack_pool.hpp"
#include "pack/lz_entry_encoder.hpp"
#include "platform/error_reporter.hpp"
#include "platform/path_names.hpp"

namespace {

constexpr const char* kUsage =
    "usage: zof d [-q|-v] [-p[PASSWORD]|-hp[PASSWORD]|--password-file FILE [-hp]] ARCHIVE "
    "MASK...";

int Usage(const std::string& text) {
  std::fprintf(stderr, "zof d: %s\n%s\n", text.c_str(), kUsage);
  return static_cast<int>(ExitCode::FatalError);
}

int Fail(ExitCode code, const std::string& text) {
  std::fprintf(stderr, "zof d: %s\n", text.c_str());
  return static_cast<int>(code);
}

}  // namespace

int RunDeleteCommand(const std::vector<std::string>& args) {
  CommandOptions options;
  std::string error;
  if (!ParseCommandOptions(args, kSwitchPassword | kSwitchHeaderPassword, nullptr, options,
                           error)) {
    return Usage(error);
  }
  const std::vector<Operand>& operands = options.Operands;
  if (operands.empty()) return Usage("no archive given");
  if (operands.size() < 2) return Usage("no entries to delete given");
  const std::string archive = operands[0].Text;
  if (archive == "-") return Usage("the archive is changed in place; it cannot come from stdin");
  if (archive.size() >= kMaxPath) return Usage("the archive name is too long");
  // With '\' between folders, as archived; with case where the system's
  // names have it, as the masks of zof l, t and x.
  std::vector<std::string> masks;
  for (size_t i = 1; i < operands.size(); ++i) {
    std::string mask = operands[i].Text;
    if (mask.empty() || mask.size() >= kMaxPath) return Usage("a mask is empty or too long");
    for (char& c : mask) {
      if (c == '/') c = '\\';
    }
    masks.push_back(mask);
  }

  ErrorReporter::Reset();
  TheCliHost().SetQuiet(options.Quiet());
  TheCliHost().SetContext(archive);
  if (!FileExists(archive.c_str(), nullptr)) {
    return Fail(ExitCode::OpenError, Printable(archive) + ": no such archive");
  }
  PasswordOption& password = options.Password;
  const ExitCode passwordCode = ResolvePassword(password, PasswordUse::Read, false, error);
  if (passwordCode != ExitCode::Success) return Fail(passwordCode, error);
  ExistingArchive existing("d", archive);
  int code = existing.Open(password.Value, password.Headers);
  if (code >= 0) return code;

  const ArchiveIndex& index = existing.Index();
  UpdatePlan plan;
  plan.Keep.assign(index.Entries.size(), true);
  std::vector<bool> matched(masks.size(), false);
  size_t deleted = 0;
  for (size_t i = 0; i < index.Entries.size(); ++i) {
    const std::string name = existing.EntryName(i);
    for (size_t m = 0; m < masks.size(); ++m) {
      const char* mask = masks[m].c_str();
      if (kMasksMatchCase ? !MatchPathMaskCase(mask, name.c_str())
                          : !MatchPathMask(mask, name.c_str())) {
        continue;
      }
      matched[m] = true;
      if (plan.Keep[i]) {
        ++deleted;
        if (options.Verbose()) std::printf("Deleting %s\n", Printable(ShownName(name)).c_str());
      }
      plan.Keep[i] = false;
    }
  }
  bool unmatched = false;
  for (size_t m = 0; m < masks.size(); ++m) {
    if (matched[m]) continue;
    std::fprintf(stderr, "zof d: %s: no entry of %s matches\n",
                 Printable(operands[m + 1].Text).c_str(), Printable(archive).c_str());
    unmatched = true;
  }
  if (unmatched) {
    return Fail(ExitCode::FatalError, Printable(archive) + " is left as it is");
  }

  std::vector<uint8_t> module;
  code = existing.ReadModule(module);
  if (code >= 0) return code;
  FileArchiveOutput output(archive);
  if (!output.Ok()) {
    return Fail(ExitCode::CreateError, Printable(archive) + ": cannot create the new archive");
  }
  if (!module.empty()) output.Write(module.data(), module.size());
  // The archive keeps its kind: solid, encrypted headers, the level of its
  // entries where a solid one is packed anew.
  const int level = existing.Level() > 0 ? existing.Level() : 3;
  ArchiveOptions archiveOptions;
  archiveOptions.Solid = index.Solid();
  archiveOptions.ServiceLevel = level;
  if (password.Value[0] != 0) {
    archiveOptions.Password = password.Value;
    archiveOptions.EncryptHeaders = index.HeadersEncrypted();
  }
  ArchiveWriter writer(output, archiveOptions);
  std::unique_ptr<LzEntryEncoder> encoder;
  if (index.Solid()) {
    PpmUse ppm;
    if (level == 5) ppm.When = PpmUse::Mode::Smaller;
    encoder.reset(new LzEntryEncoder(level, true, true, ppm));
    // -m5 finds matches beside its parse; the bytes are the same either way.
    encoder->SetThreads(EntryPackPool::Cores());
  }
  plan.Encoder = encoder.get();
  plan.Password = password.Value;
  plan.SpoolName = archive;
  code = existing.Write(plan, writer, output, index.Solid());
  if (code >= 0) return code;
  if (!output.Commit()) {
    return Fail(ExitCode::CreateError, Printable(archive) +
                                           ": cannot put the new archive in place; it is left "
                                           "as it was");
  }
  if (!options.Quiet()) {
    std::printf("%zu entries deleted, %zu left\n", deleted, index.Entries.size() - deleted);
  }
  return static_cast<int>(ErrorReporter::StoredCode);
}
