// zof d: deletes the entries that the masks select (a folder with everything
// in it). The archive is written anew beside the old one and put in place
// when complete; entries of an archive that is not solid are copied as they
// are, a solid archive is packed anew.
#include "cli/delete_command.hpp"

#include <cstdio>
#include <memory>

#include "cli/cli_host.hpp"
#include "cli/cli_text.hpp"
#include "cli/existing_archive.hpp"
#include "cli/terminal.hpp"
#include "crypt/secure_wipe.hpp"
#include "pack/lz_entry_encoder.hpp"
#include "platform/error_reporter.hpp"
#include "platform/path_names.hpp"

namespace {

constexpr const char* kUsage = "usage: zof d [-p[PASSWORD]|-hp[PASSWORD]] ARCHIVE MASK...";

int Usage(const std::string& text) {
  std::fprintf(stderr, "zof d: %s\n%s\n", text.c_str(), kUsage);
  return static_cast<int>(ExitCode::FatalError);
}

int Fail(ExitCode code, const std::string& text) {
  std::fprintf(stderr, "zof d: %s\n", text.c_str());
  return static_cast<int>(code);
}

struct Password {
  ~Password() { SecureWipe(bytes, sizeof(bytes)); }
  char bytes[kPasswordBufferSize] = {};
};

}  // namespace

int RunDeleteCommand(const std::vector<std::string>& args) {
  Password password;
  bool headers = false;
  bool ask = false;
  std::vector<std::string> operands;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      operands.insert(operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                      args.end());
      break;
    }
    if (arg.empty() || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg.compare(0, 3, "-hp") == 0 || arg.compare(0, 2, "-p") == 0) {
      // Attached (-pSECRET); alone the switch asks for it.
      headers = arg[1] == 'h';
      const std::string value = arg.substr(headers ? 3 : 2);
      if (value.size() >= sizeof(password.bytes)) {
        return Usage("the password is longer than 127 characters");
      }
      value.copy(password.bytes, value.size());
      password.bytes[value.size()] = 0;
      ask = value.empty();
    } else {
      return Usage("unknown option " + arg);
    }
  }
  if (operands.empty()) return Usage("no archive given");
  if (operands.size() < 2) return Usage("no entries to delete given");
  const std::string archive = operands[0];
  if (archive.size() >= kMaxPath) return Usage("the archive name is too long");
  std::vector<std::string> masks;
  for (size_t i = 1; i < operands.size(); ++i) {
    std::string mask = operands[i];
    if (mask.empty() || mask.size() >= kMaxPath) return Usage("a mask is empty or too long");
    for (char& c : mask) {
      if (c == '/') c = '\\';
    }
    masks.push_back(mask);
  }

  ErrorReporter::Reset();
  TheCliHost().SetContext(archive);
  if (!FileExists(archive.c_str(), nullptr)) {
    return Fail(ExitCode::OpenError, Printable(archive) + ": no such archive");
  }
  if (ask) {
    if (!CanAskPassword()) return Usage("no terminal to ask for the password on; attach it");
    if (!ReadPasswordFromTerminal("Enter password: ", password.bytes, sizeof(password.bytes))) {
      return Fail(ExitCode::UserBreak, "no password given");
    }
  }
  ExistingArchive existing("d", archive);
  int code = existing.Open(password.bytes, headers);
  if (code >= 0) return code;

  const ArchiveIndex& index = existing.Index();
  UpdatePlan plan;
  plan.Keep.assign(index.Entries.size(), true);
  std::vector<bool> matched(masks.size(), false);
  size_t deleted = 0;
  for (size_t i = 0; i < index.Entries.size(); ++i) {
    const std::string name = existing.EntryName(i);
    for (size_t m = 0; m < masks.size(); ++m) {
      if (!MatchPathMask(masks[m].c_str(), name.c_str())) continue;
      matched[m] = true;
      if (plan.Keep[i]) ++deleted;
      plan.Keep[i] = false;
    }
  }
  bool unmatched = false;
  for (size_t m = 0; m < masks.size(); ++m) {
    if (matched[m]) continue;
    std::fprintf(stderr, "zof d: %s: no entry of %s matches\n", Printable(operands[m + 1]).c_str(),
                 Printable(archive).c_str());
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
  ArchiveOptions options;
  options.Solid = index.Solid();
  options.ServiceLevel = level;
  if (password.bytes[0] != 0) {
    options.Password = password.bytes;
    options.EncryptHeaders = index.HeadersEncrypted();
  }
  ArchiveWriter writer(output, options);
  std::unique_ptr<LzEntryEncoder> encoder;
  if (index.Solid()) {
    PpmUse ppm;
    if (level == 5) ppm.When = PpmUse::Mode::Smaller;
    encoder.reset(new LzEntryEncoder(level, true, true, ppm));
  }
  plan.Encoder = encoder.get();
  plan.Password = password.bytes;
  plan.SpoolName = archive;
  code = existing.Write(plan, writer, output, index.Solid());
  if (code >= 0) return code;
  if (!output.Commit()) {
    return Fail(ExitCode::CreateError, Printable(archive) +
                                           ": cannot put the new archive in place; it is left "
                                           "as it was");
  }
  std::printf("%zu entries deleted, %zu left\n", deleted, index.Entries.size() - deleted);
  return static_cast<int>(ErrorReporter::StoredCode);
}
