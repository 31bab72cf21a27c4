// The archive reader walking every block of an archive given as bytes: the
// signature search, the main-header check and comment pre-scan, every header
// kind, the comment and the data of each service sub-block.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "archive/archive_comment.hpp"
#include "archive/archive_reader.hpp"
#include "archive/service_data.hpp"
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
  return std::string(dir != nullptr ? dir : "/tmp") + "/zof_archive_reader_fuzz_" +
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

  ErrorReporter::Reset();
  // A password, so that encrypted headers are decrypted instead of asking
  // (the default prompt cancels, which ends the process).
  char password[kPasswordBufferSize] = "fuzz";
  ArchiveReader reader(password);
  if (!reader.Open(path.c_str(), nullptr) || !reader.CheckArchive(true)) return 0;
  ByteArray text;
  ReadComment(reader, text);
  for (int blocks = 0; blocks < 100000 && reader.IsOpen(); ++blocks) {
    if (reader.ReadBlock() == 0) break;
    if (reader.CurrentType == kServiceType) {
      ByteArray serviceData;
      ReadServiceData(reader, &serviceData, nullptr);
    } else if (reader.CurrentType == kFileHeaderType) {
      reader.NormalizeAttributes();
      (void)reader.IsVolumeLabel();
    }
    reader.SkipBlock();
  }
  return 0;
}
