// The translation block: its search in the module's file, its decoding, the
// lookup of an entry by key, and the translation of a dialog.
#include "sfx/message_translator.hpp"

#include "platform/error_reporter.hpp"
#include "platform/file_handle.hpp"
#include "platform/heap.hpp"
#include "platform/strings.hpp"
#include "sfx/translation_key.hpp"

namespace {

constexpr int kWindowSize = 8192;
constexpr int kWindowCount = 64;
// The window border overlap: longer than the marker and the signature part.
constexpr int kWindowOverlap = 16;
// Room behind the block in its buffer.
constexpr size_t kBlockSlack = 1024;
// Line ends in the decoded block.
constexpr char kSeparator = 0x0C;
// Larger percentages of a size entry count as this one (which keeps the
// products of screen coordinates and percentages within int).
constexpr uint32_t kMaxPercent = 10000;

// The marker's tail and the archive signature's tail. The search tests the
// two bytes before each apart from these, so that the module's own image never
// holds either pattern in a row (the search would find itself).
const char kMarkerTail[] = "*messages***";  // the first 11 bytes count
const uint8_t kSignatureTail[] = {0x66, 0x21, 0x1A, 0x07};

bool IsMarker(const uint8_t* b) {
  return b[0] == '*' && b[1] == '*' && CompareBytes(b + 2, kMarkerTail, 11) == 0;
}

bool IsArchiveSignature(const uint8_t* b) {
  return b[0] == 0x5A && b[1] == 0x6F && CompareBytes(b + 2, kSignatureTail, 4) == 0;
}

// The file position of the block's marker, or -1.
int64_t FindBlock(FileHandle& file) {
  uint8_t window[kWindowSize];
  int64_t start = 0;
  for (int n = 0; n < kWindowCount; ++n) {
    if (!file.TrySeek(start, SeekOrigin::Begin)) return -1;
    const int got = file.Read(window, kWindowSize);
    if (got < kWindowOverlap) return -1;
    for (int i = 0; i <= got - kWindowOverlap; ++i) {
      if (IsMarker(window + i)) return start + i;
      if (IsArchiveSignature(window + i)) return -1;
    }
    // The end of the file: nothing further to read.
    if (got < kWindowSize) return -1;
    start += got - kWindowOverlap;
  }
  return -1;
}

// Decodes the escapes and turns every CR and LF into a separator, in place,
// up to length or the first zero byte. Returns the decoded length.
size_t DecodeBlock(char* text, size_t length) {
  size_t out = 0;
  for (size_t i = 0; i < length && text[i] != 0; ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      c = kSeparator;
    } else if (c == '\\') {
      const char next = text[i + 1];
      const char decoded = next == 'n'                   ? '\n'
                           : next == 'r'                 ? '\r'
                           : next == 't'                 ? '\t'
                           : next == '"' || next == '\\' ? next
                                                         : 0;
      if (decoded != 0) {
        c = decoded;
        ++i;
      }
    }
    text[out++] = c;
  }
  text[out] = 0;
  return out;
}

int Percent(const char* digits) {
  const uint32_t value = ParseDecimal(digits);
  return static_cast<int>(value < kMaxPercent ? value : kMaxPercent);
}

int Scale(int value, int percent) {
  return value * percent / 100;
}

MessageTranslator* current = nullptr;

void TranslateLoadedMessage(char* text, int size) {
  if (current != nullptr && size > 0) {
    current->Translate(text, text, static_cast<size_t>(size), nullptr, kTranslationKindMessage);
  }
}

}  // namespace

MessageTranslator::~MessageTranslator() {
  FreeMemory(text_);
}

bool MessageTranslator::Load(const char* fileName) {
  FreeMemory(text_);
  text_ = nullptr;
  length_ = 0;
  FileHandle file;
  file.ReportErrors = false;
  if (!file.Open(fileName, nullptr)) return false;
  const int64_t start = FindBlock(file);
  if (start < 0 || !file.TrySeek(start, SeekOrigin::Begin)) return false;
  char* text = static_cast<char*>(AllocateMemory(kMaxBlockSize + kBlockSlack));
  if (text == nullptr) return false;
  int got = file.Read(text, static_cast<int>(kMaxBlockSize));
  if (got < 0) got = 0;
  text[got] = 0;
  length_ = DecodeBlock(text, static_cast<size_t>(got));
  text_ = text;
  return true;
}

void MessageTranslator::SetDirection(bool hasRtlDialog) {
  char direction[8];
  Translate("LTR", direction, sizeof(direction), "LTR", kTranslationKindDialog);
  RightToLeft = hasRtlDialog || StringCompare(direction, "RTL") == 0;
}

const char* MessageTranslator::FindEntry(uint32_t key) const {
  char digits[9];
  FormatTranslationKey(key, digits);
  const char* line = text_;
  const char* end = text_ + length_;
  while (line < end) {
    while (line < end && *line == kSeparator) ++line;
    if (end - line >= 10 && CompareBytes(line, digits, 8) == 0 && line[8] == '=' &&
        line[9] == '"') {
      return line + 10;
    }
    while (line < end && *line != kSeparator) ++line;
  }
  return nullptr;
}

void MessageTranslator::Translate(const char* text, char* out, size_t outSize, const char* context,
                                  char kind) const {
  if (outSize == 0) return;
  const char* found = text_ != nullptr ? FindEntry(TranslationKey(kind, context, text)) : nullptr;
  if (found == nullptr) {
    if (out != text) CopyBounded(out, text, outSize);
    return;
  }
  // The rest of the line, cut to out, then cut at its last double quote (a
  // text cut before its closing quote stays as it is).
  size_t n = 0;
  while (n < outSize - 1 && found[n] != 0 && found[n] != kSeparator) ++n;
  for (size_t q = n; q > 0; --q) {
    if (found[q - 1] == '"') {
      n = q - 1;
      break;
    }
  }
  CopyBytes(out, found, n);
  out[n] = 0;
}

void MessageTranslator::DialogHook(DialogWindows& windows, void* dialog, DialogEvent event,
                                   const char* name) const {
  if (event == DialogEvent::FontSet && RightToLeft) windows.MirrorLayout(dialog);
  // Without a block every text would stay as it is.
  if (event == DialogEvent::Initialised && Loaded()) TranslateDialog(windows, dialog, name);
}

void MessageTranslator::TranslateDialog(DialogWindows& windows, void* dialog,
                                        const char* name) const {
  char text[kMaxWindowText + 1];
  // The size entry: the translation of the empty text.
  Translate("", text, sizeof(text), name, kTranslationKindDialog);
  int x = 100;
  int y = 100;
  const char* star = FindChar(text, '*');
  if (star != nullptr) {
    x = Percent(text);
    y = Percent(star + 1);
  }
  const bool scaling = x != 100 || y != 100;

  const WindowRect w = windows.ScreenRect(dialog);
  const WindowRect c = windows.ClientRect(dialog);
  const int bw = (w.Right - w.Left + 1) - c.Right;
  int bh = (w.Bottom - w.Top + 1) - c.Bottom;
  if (scaling) windows.Resize(dialog, Scale(c.Right, x) + bw, Scale(c.Bottom, y) + bh);

  // An empty caption stays empty (its key is the size entry's).
  windows.GetText(dialog, text, sizeof(text));
  if (text[0] != 0) {
    Translate(text, text, sizeof(text), name, kTranslationKindDialog);
    windows.SetText(dialog, text);
  }

  bh -= windows.DialogFrameHeight();
  // A mirrored dialog places its children from its right edge, which the
  // resize has moved (and its children with it).
  const int right = scaling && RightToLeft ? windows.ScreenRect(dialog).Right - bw / 2 : 0;
  void* first = windows.FirstChild(dialog);
  void* child = first;
  for (int n = 0; n < 512 && child != nullptr; ++n) {
    windows.GetText(child, text, sizeof(text));
    if (text[0] != 0) {
      Translate(text, text, sizeof(text), name, kTranslationKindDialog);
      windows.SetText(child, text);
    }
    if (scaling) {
      const WindowRect r = windows.ScreenRect(child);
      const int fromEdge = RightToLeft ? right - r.Right : r.Left - w.Left - bw / 2;
      windows.Place(child, Scale(fromEdge, x), Scale(r.Top - w.Top - bh, y),
                    Scale(r.Right - r.Left + 1, x), Scale(r.Bottom - r.Top + 1, y));
    }
    child = windows.NextChild(child);
    if (child == first) break;
  }
}

MessageTranslator* CurrentTranslator() {
  return current;
}

void SetTranslator(MessageTranslator* translator) {
  current = translator;
  SetMessageTranslateHook(translator != nullptr ? TranslateLoadedMessage : nullptr);
}
