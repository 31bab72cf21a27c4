// The archive comment: the text of the "CMT" sub-block that follows the main
// header, as ANSI text.
#pragma once

class ArchiveReader;
class ByteArray;

// text receives the comment without a terminating zero. True when a non-empty
// comment was found. The reader must have passed CheckArchive; its file
// position is kept.
bool ReadComment(ArchiveReader& archive, ByteArray& text);
