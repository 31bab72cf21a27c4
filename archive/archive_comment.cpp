// ReadComment: finds the "CMT" sub-block after the main header and returns its
// text in the ANSI code page.
#include "archive/archive_comment.hpp"

#include "archive/archive_reader.hpp"
#include "archive/position_keeper.hpp"
#include "archive/service_data.hpp"
#include "platform/code_pages.hpp"
#include "platform/heap.hpp"
#include "platform/strings.hpp"

namespace {

// The UTF-16 text in text (little-endian units; an odd last byte is dropped)
// converted to ANSI in place.
void Utf16CommentToAnsi(ByteArray& text) {
  size_t units = text.Size() / 2;
  WideChar* wide = static_cast<WideChar*>(AllocateOrStop((units + 1) * sizeof(WideChar)));
  for (size_t i = 0; i < units; ++i) {
    wide[i] = static_cast<WideChar>(text[2 * i] | (text[2 * i + 1] << 8));
  }
  wide[units] = 0;
  size_t ansiSize = 4 * units + 1;
  char* ansi = static_cast<char*>(AllocateOrStop(ansiSize));
  if (!WideToAnsi(wide, ansi, ansiSize)) ansi[0] = 0;
  ansi[ansiSize - 1] = 0;
  size_t length = StringLength(ansi);
  text.Resize(length);
  CopyBytes(text.Data(), ansi, length);
  FreeMemory(ansi);
  FreeMemory(wide);
}

}  // namespace

bool ReadComment(ArchiveReader& archive, ByteArray& text) {
  text.Clear();
  // A wrong password for encrypted headers closed the archive while it was
  // checked: there is no comment to read then.
  if (!archive.HasComment || !archive.IsOpen()) return false;
  PositionKeeper keeper(archive);
  // An old-style comment embedded in the main header is not supported.
  if ((archive.Main.BlockFlags & MainOldComment) != 0) {
    archive.Seek(static_cast<int64_t>(archive.SfxOffset) + kFirstEncryptedBlock, SeekOrigin::Begin);
    archive.ReadBlock();
    return false;
  }
  archive.Seek(static_cast<int64_t>(archive.SfxOffset) + kSignatureSize + archive.Main.HeaderSize,
               SeekOrigin::Begin);
  if (archive.FindServiceBlock(kCommentBlockName) == 0) return false;
  const bool utf16 = (archive.Service.Attributes & kCommentIsUtf16) != 0;
  if (!ReadServiceData(archive, &text, nullptr)) {
    text.Clear();
    return false;
  }
  if (utf16) Utf16CommentToAnsi(text);
  return text.Size() != 0;
}
