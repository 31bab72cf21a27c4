// Unpacking the data area of the service sub-block that the reader read last
// (comments, security descriptors, streams).
#pragma once

class ArchiveReader;
class ByteArray;
class FileHandle;

// Exactly one of buffer (filled with the unpacked bytes) and outputFile (open
// for writing) is given. False on a damaged header, an unsupported method, a
// missing password or a data CRC mismatch.
bool ReadServiceData(ArchiveReader& archive, ByteArray* buffer, FileHandle* outputFile);
