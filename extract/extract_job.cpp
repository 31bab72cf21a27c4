// The extraction run over the archives of the options.
#include "extract/extract_job.hpp"

#include <new>

#include "archive/archive_reader.hpp"
#include "crypt/key_prefetch.hpp"
#include "crypt/secure_wipe.hpp"
#include "extract/extract_entry.hpp"
#include "generated/message_ids.hpp"
#include "platform/error_reporter.hpp"
#include "platform/heap.hpp"
#include "platform/path_names.hpp"
#include "platform/strings.hpp"

namespace {

// A file that fails the archive check is a warning only when it has this extension; any other file
// is just skipped.
constexpr char kArchiveExtension[] = "zof";

}  // namespace

// The password is wiped when the options go, so it does not stay in freed memory.
ExtractOptions::~ExtractOptions() {
  SecureWipe(Password, sizeof(Password));
}

// Sets up an extract run over every name of the one archive, restoring all three times and
// security.
void SetRunOptions(ExtractOptions& options, const char* archivePath) {
  options.CommandLetter = 'X';
  options.FileMasks.Clear();
  options.FileMasks.Add("*");
  options.ArchiveNames.Clear();
  options.ArchiveNames.Add(archivePath);
  options.RestoreModTime = true;
  options.RestoreCreateTime = true;
  options.RestoreAccessTime = true;
  options.RestoreSecurity = true;
}

// The decoder works over the job's Pipe. Its window is allocated once, here, for the whole run.
ExtractJob::ExtractJob() : Decoder(Pipe) {
  Decoder.AllocateWindow();
}

ExtractJob::~ExtractJob() {
  SecureWipe(Password, sizeof(Password));
}

void RunExtraction(const char* archivePath) {
  ExtractOptions options;
  SetRunOptions(options, archivePath);
  RunExtraction(options);
}

void RunExtraction(ExtractOptions& options) {
  ErrorReporter::Reset();
  // The job is constructed in place in memory from AllocateOrStop. It therefore ends with an
  // explicit destructor call, which wipes its password, and FreeMemory instead of delete.
  ExtractJob* job = new (AllocateOrStop(sizeof(ExtractJob))) ExtractJob;
  RunJob(*job, options);
  // Keys derived ahead for entries that were never reached go too.
  KeyPrefetch::Instance().Stop();
  job->~ExtractJob();
  FreeMemory(job);
}

void RunJob(ExtractJob& job, ExtractOptions& options) {
  job.PasswordCancelled = false;
  job.Pipe.CommandLetter = options.CommandLetter;
  options.ArchiveNames.Rewind();
  const char* name;
  const WideChar* wideName;
  // Each archive starts with the options' password as it was before, so whatever one archive
  // changes there does not reach the next. The saved copy is zeroed after each use.
  while (options.ArchiveNames.Next(&name, &wideName)) {
    char savedPassword[kPasswordBufferSize];
    CopyBytes(savedPassword, options.Password, sizeof(savedPassword));
    ExtractOneArchive(job, options, name, wideName);
    // The archive's reader is gone: the pipe must not name it any more.
    job.Pipe.Archive = nullptr;
    CopyBytes(options.Password, savedPassword, sizeof(savedPassword));
    FillBytes(savedPassword, 0, sizeof(savedPassword));
  }
  // Deferred folders and links of every archive are finished once, after the last archive.
  job.Deferred.Finish();
  if (job.ProcessedCount == 0) {
    // The message is left out when a password prompt was cancelled, since that case already logged
    // its own error.
    if (!job.PasswordCancelled) LogError(LoadMessage(MsgNothingExtracted));
    ErrorReporter::SetCode(ExitCode::Warning);
  }
}

void ExtractOneArchive(ExtractJob& job, ExtractOptions& options, const char* archiveName,
                       const WideChar* wideArchiveName) {
  ArchiveReader archive(options.Password);
  if (!archive.OpenOrReport(archiveName, wideArchiveName)) {
    ErrorReporter::SetCode(ExitCode::OpenError);
    return;
  }
  if (!archive.CheckArchive(true)) {
    if (ExtensionIs(archiveName, kArchiveExtension)) ErrorReporter::SetCode(ExitCode::Warning);
    return;
  }
  if (!archive.IsOpen()) return;

  job.Pipe.ArchiveSize = archive.FileLength();
  job.MatchedCount = 0;
  // An empty password in the options keeps what the job already holds, such as one entered for an
  // earlier archive.
  if (options.Password[0] != 0) CopyBounded(job.Password, options.Password, kPasswordBufferSize);
  job.Pipe.ContinuesInNextVolume = false;
  job.PrevExtracted = false;
  job.TrailerSeen = false;
  job.AllMatchesExact = true;

  // Blocks are read one after another until ExtractEntry returns false.
  for (;;) {
    int size = archive.ReadBlock();
    if (!ExtractEntry(job, options, archive, size)) break;
  }
}

// Returns the 1-based index of the first matching mask, or 0. Example: masks "*.txt" then "a.txt"
// with the name "a.txt" give 1 with exact false, because the first match wins.
int MatchEntry(ExtractOptions& options, const FileHeader& header, const char* name, bool* exact) {
  *exact = false;
  // Names too long for kMaxPath never match.
  if (StringLength(name) >= kMaxPath || WideLength(header.WideName) >= kMaxPath) return 0;
  options.FileMasks.Rewind();
  const char* mask;
  const WideChar* wideMask;
  int index = 0;
#ifdef _WIN32
  const bool matchCase = false;  // Windows names ignore case
#else
  const bool matchCase = options.MasksMatchCase;
#endif
  while (options.FileMasks.Next(&mask, &wideMask)) {
    ++index;
    if (matchCase ? MatchPathMaskCase(mask, name) : MatchPathMask(mask, name)) {
      *exact = (matchCase ? StringCompare(mask, name) : CompareNoCase(mask, name)) == 0;
      return index;
    }
  }
  return 0;
}
