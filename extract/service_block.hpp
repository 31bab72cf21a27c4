// Service sub-blocks that belong to the file or folder extracted just before
// them: its security descriptor ("ACL") and its alternate data streams ("STM").
// Only Windows systems of the NT family have them; elsewhere they are skipped.
#pragma once
#include "platform/text_types.hpp"

class ArchiveReader;
struct ExtractOptions;

// name and wideName (null when empty) are the output's names.
void ApplyServiceBlock(const ExtractOptions& options, ArchiveReader& archive, const char* name,
                       const WideChar* wideName);
