// ExtractOptions: the settings of one extraction run.
#pragma once
#include "archive/archive_reader.hpp"
#include "extract/name_list.hpp"
#include "platform/text_types.hpp"

struct ExtractOptions {
  ExtractOptions() = default;
  ~ExtractOptions();
  ExtractOptions(const ExtractOptions&) = delete;
  ExtractOptions& operator=(const ExtractOptions&) = delete;

  // 'X' extracts with the stored paths; 'T' tests (decodes and checks, writes nothing).
  char CommandLetter = 'X';
  NameList FileMasks;
  // Masks match with case (zof on POSIX, as the system's names do); Windows
  // builds ignore case whatever this says, as Windows names do.
  bool MasksMatchCase = false;
  NameList ArchiveNames;
  // For encrypted headers; the archive reader stores a password typed at its prompt here.
  char Password[kPasswordBufferSize] = {};
  bool RestoreModTime = true;
  bool RestoreCreateTime = true;
  bool RestoreAccessTime = true;
  // Security descriptors and alternate streams.
  bool RestoreSecurity = true;
  // Entries made on Unix (host system 3): permission bits restored and links
  // made as links, where the platform has them (zof x on POSIX; the module
  // extracts such entries as the Parts say: files with plain attributes).
  bool RestoreUnixMetadata = false;
  // With RestoreUnixMetadata: also the set-user-ID and set-group-ID bits.
  bool RestoreSetIdBits = false;
  // Prefix of every output name (with its final separator); empty: relative to
  // the current directory.
  char DestPath[kMaxPath] = {};
  WideChar WideDestPath[kMaxPath] = {};
};

// The options of the module's run: command 'X', mask "*", the archive, every
// restoration on.
void SetRunOptions(ExtractOptions& options, const char* archivePath);
