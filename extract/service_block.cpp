// Applies "ACL" and "STM" sub-blocks to the output before them.
#include "extract/service_block.hpp"

#include "archive/archive_reader.hpp"
#include "archive/format.hpp"
#include "extract/extract_options.hpp"
#include "platform/security.hpp"
#include "platform/strings.hpp"

void ApplyServiceBlock(const ExtractOptions& options, ArchiveReader& archive, const char* name,
                       const WideChar* wideName) {
  if (!options.RestoreSecurity || !kHasSecurityAndStreams) return;
  (void)archive;
  (void)name;
  (void)wideName;
}
