// The update of an archive given as bytes: its index, then the archive written
// anew with every other entry left out and one added, once copying entries as
// they are and once decoding and packing them again (the solid rebuild).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "archive/archive_reader.hpp"
#include "pack/archive_index.hpp"
#include "pack/archive_update.hpp"
#include "pack/lz_entry_encoder.hpp"
#include "platform/code_pages.hpp"
#include "platform/error_reporter.hpp"
#include "platform/host.hpp"

namespace {

// Keeps the fuzzer's output clean; nothing here ends the process on a sound
// file, so EndProcess means a real fault.
class QuietHost : public Host {
 public:
  void AppendLine(const char*, bool) override {}
  void PumpOneMessage() override {}
  MessageBoxAnswer ShowMessageBox(const char*, const char*, MessageBoxKind) override {
    return MessageBoxAnswer::Cancel;
  }
  void FinalWait() override {}
  [[noreturn]] void EndProcess(int code) override {
    std::fprintf(stderr, "process ended with %d\n", code);
    std::abort();
  }
  void SetEnvironment(const char*, const char*) override {}
  uint32_t TickCount() override { return 0; }
};

std::string InputPath() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/zof_archive_update_fuzz_" +
         std::to_string(getpid()) + ".zof";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietHost host;
  static bool initialised = false;
  if (!initialised) {
    SetHost(&host);
    BuildLeadByteTable();
    initialised = true;
  }
  static const std::string path = InputPath();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);

  for (bool rebuild : {false, true}) {
    ErrorReporter::Reset();
    // A password, so that encrypted headers are decrypted instead of asking
    // (the default prompt cancels, which ends the process).
    char password[kPasswordBufferSize] = "fuzz";
    ArchiveReader reader(password);
    if (!reader.Open(path.c_str(), nullptr) || !reader.CheckArchive(true) || !reader.IsOpen()) {
      return 0;
    }
    ArchiveIndex index;
    if (ReadArchiveIndex(reader, index) != IndexProblem::None) return 0;
    PasswordOpensArchive(reader, index, password);
    MemoryArchiveOutput output;
    ArchiveOptions options;
    options.Solid = rebuild;
    ArchiveWriter writer(output, options);
    LzEntryEncoder encoder(1, rebuild);
    UpdatePlan plan;
    for (size_t i = 0; i < index.Entries.size(); ++i) plan.Keep.push_back(i % 2 == 0);
    plan.NewNames.push_back("new");
    plan.AddNew = [&writer](size_t) {
      EntryInfo info;
      info.Name = "new";
      return writer.AddFile(info, std::vector<uint8_t>{'n', 'e', 'w'});
    };
    plan.Encoder = &encoder;
    plan.Password = password;
    plan.SpoolName = path;
    WriteUpdatedArchive(reader, index, plan, writer, output, rebuild);
  }
  return 0;
}
