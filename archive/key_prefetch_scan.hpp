// Finds the salts of the encrypted entries that follow the current block, so
// that their keys can be derived ahead (crypt/key_prefetch.hpp).
#pragma once

class ArchiveReader;

// Reads the plain block headers after archive's current block (the file
// position is kept, nothing is reported) and starts deriving, with password,
// the keys of the encrypted entries and sub-blocks among them. Does nothing
// for encrypted headers, an empty password or a file that is not open.
void PrefetchFollowingKeys(ArchiveReader& archive, const char* password);
