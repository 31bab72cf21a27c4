// The extraction run: ExtractJob holds the state of one run (the pipe, the
// decoder, the counts and the current entry's names); RunExtraction drives it
// over every archive of the options and every block of each archive.
#pragma once
#include <cstdint>

#include "archive/archive_reader.hpp"
#include "archive/block_headers.hpp"
#include "archive/data_pipe.hpp"
#include "extract/deferred_entries.hpp"
#include "extract/extract_options.hpp"
#include "platform/text_types.hpp"
#include "unpack/lz_decoder.hpp"

// About 100 KiB: RunExtraction keeps it on the heap.
class ExtractJob {
 public:
  ExtractJob();
  ~ExtractJob();  // wipes Password
  ExtractJob(const ExtractJob&) = delete;
  ExtractJob& operator=(const ExtractJob&) = delete;

  DataPipe Pipe;
  // Decodes compressed entries through Pipe; its window is allocated once,
  // with the job, and its state carries over from entry to entry.
  LzDecoder Decoder;
  int64_t ProcessedCount = 0;  // files and created directories of the run
  int64_t MatchedCount = 0;    // entries matched in the current archive
  bool AllMatchesExact = true;
  char ArchiveName[kMaxPath] = {};
  WideChar WideArchiveName[kMaxPath] = {};
  char Password[kPasswordBufferSize] = {};
  bool PrevExtracted = false;  // service sub-blocks that follow apply to DestName
  char DestName[kMaxPath] = {};
  WideChar DestWideName[kMaxPath] = {};
  bool PasswordCancelled = false;
  bool TrailerSeen = false;
  // Folder times and modes, and links, finished after the run's last entry.
  DeferredEntries Deferred;
};

// The module's run over one archive file.
void RunExtraction(const char* archivePath);
// The same run with options made by the caller (zof x / zof t, tests).
void RunExtraction(ExtractOptions& options);

void RunJob(ExtractJob& job, ExtractOptions& options);
void ExtractOneArchive(ExtractJob& job, ExtractOptions& options, const char* archiveName,
                       const WideChar* wideArchiveName);
// Index (from 1) of the first mask that selects the entry, or 0.
int MatchEntry(ExtractOptions& options, const FileHeader& header, const char* name, bool* exact);
