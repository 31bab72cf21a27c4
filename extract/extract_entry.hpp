// Extracting one block of the archive: a file or folder entry, a service
// sub-block that belongs to the entry before it, a trailer or an end header.
#pragma once
class ArchiveReader;
class ExtractJob;
struct ExtractOptions;

// headerSize: what ReadBlock returned. True to go on with the next block,
// false to stop extracting this archive.
bool ExtractEntry(ExtractJob& job, ExtractOptions& options, ArchiveReader& archive, int headerSize);

// A name the platform can create: not empty, no ':' after the second
// character, no control character, no space before a separator, none of
// ? * < > | and the double quote. Trail bytes are not examined.
bool IsUsableName(const char* name);
// Replaces what IsUsableName refuses by '_'.
void RepairName(char* name);
