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
  NameList ArchiveNames;
  // For encrypted headers; the archive reader stores a password typed at its prompt here.
  char Password[kPasswordBufferSize] = {};
  bool RestoreModTime = true;
  bool RestoreCreateTime = true;
  bool RestoreAccessTime = true;
  // Security descriptors and alternate streams.
  bool RestoreSecurity = true;
  // Prefix of every output name (with its final separator); empty: relative to
  // the current directory.
  char DestPath[kMaxPath] = {};
  WideChar WideDestPath[kMaxPath] = {};
};

// The options of the module's run: command 'X', mask "*", the archive, every
// restoration on.
void SetRunOptions(ExtractOptions& options, const char* archivePath);
