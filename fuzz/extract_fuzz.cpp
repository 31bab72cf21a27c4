// Extraction of one archive in test mode (decode and check, write nothing):
// the reader, the entry logic, the data pipe and the decoders on any bytes.
// Every way the run can end the process counts as a finding here: none of
// them should be reachable from archive bytes alone in test mode.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/extract_callbacks.hpp"
#include "extract/extract_job.hpp"
#include "extract/extract_options.hpp"
#include "platform/code_pages.hpp"
#include "platform/error_reporter.hpp"
#include "platform/host.hpp"
#include "platform/strings.hpp"

namespace {

class QuietHost : public Host {
 public:
  void AppendLine(const char*, bool) override {}
  void PumpOneMessage() override {}
  MessageBoxAnswer ShowMessageBox(const char*, const char*, MessageBoxKind) override {
    return MessageBoxAnswer::Cancel;
  }
  void FinalWait() override {}
  [[noreturn]] void EndProcess(int code) override {
    fprintf(stderr, "the run ended the process with %d\n", code);
    abort();
  }
  void SetEnvironment(const char*, const char*) override {}
  uint32_t TickCount() override { return 0; }
};

// Answers every question without ending the run.
class FuzzCallbacks : public ExtractCallbacks {
 public:
  bool AskPassword(int, const char*, char* buffer, size_t size) override {
    CopyBounded(buffer, "fuzz", size);
    return true;
  }
};

std::string ArchivePath() {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr ? dir : "/tmp") + "/zof_extract_fuzz_" +
         std::to_string(getpid()) + ".zof";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietHost host;
  static FuzzCallbacks callbacks;
  static const std::string path = ArchivePath();
  static bool ready = [] {
    BuildLeadByteTable();
    SetHost(&host);
    SetCallbacks(&callbacks);
    return true;
  }();
  (void)ready;

  FILE* file = fopen(path.c_str(), "wb");
  if (file == nullptr) return 0;
  fwrite(data, 1, size, file);
  fclose(file);

  // One job for the whole session, as RunExtraction would make per run: its
  // 4 MiB window is the slow part of a run. What the job carries from one
  // input to the next is kept on purpose: state left over from an earlier
  // archive is a fault class of its own (the key prefetch once scanned with
  // the reader of an archive that was gone). PPM models get 1 MiB, so that
  // one arena serves every input, and filter programs 65,536 commands a run.
  static ExtractJob* job = [] {
    ExtractJob* j = new ExtractJob;
    j->Decoder.SetWorkLimits(1, 1 << 16);
    return j;
  }();
  job->ProcessedCount = 0;
  ErrorReporter::Reset();
  ExtractOptions options;
  SetRunOptions(options, path.c_str());
  options.CommandLetter = 'T';
  RunJob(*job, options);
  return 0;
}
