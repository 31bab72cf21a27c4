// The compressed-data path of an entry: the job's LZ decoder over its pipe.
#pragma once

class ExtractJob;
struct FileHeader;

// Whether compressed entries can be decoded by this build.
bool EntryDecoderAvailable();
// Decodes the entry's packed data through the job's pipe (the pipe is set up).
void DecodeEntry(ExtractJob& job, const FileHeader& header);
