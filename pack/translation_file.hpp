// Reading a translation file for "zof a --lang": the translation block's own
// text format, written in UTF-8. The first line is the marker line; then come
// entry lines KEY="text" (KEY: eight lower-case hexadecimal digits; escapes \n
// \r \t \" \\ stay as they are, the module decodes them), remarks (lines that
// begin with '#') and empty lines. An optional line "codepage=NUMBER" names the
// ANSI code page of the installer's systems; every text is then converted to
// it. A file of ASCII text without that line is used as it is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TranslationFile {
  std::vector<uint8_t> Block;         // the block, texts in the code page
  int CodePage = 0;                   // the code page the file names; 0 when none
  std::vector<std::string> Warnings;  // "line N: ..." for entries that have no effect
};

struct TranslationFileError {
  int Line = 0;  // the line of the file the refusal is about; 0 for the whole file
  std::string Message;
};

// Reads size bytes of a translation file into file. False when the file is
// refused, with the reason in error.
bool ReadTranslationFile(const uint8_t* data, size_t size, TranslationFile& file,
                         TranslationFileError& error);
