// Text conversions of the HTML viewer.
#include "sfx/html_text.hpp"

#include "platform/code_pages.hpp"
#include "platform/encoding.hpp"
#include "platform/heap.hpp"
#include "platform/strings.hpp"

namespace {

// Prepended to plain text converted by PlainToHtml.
const char kPlainStyle[] = "<style>body{font-family:\"Arial\";font-size:12;}</style>";
// Together with kHeadEnd this forms a meta tag declaring utf-8, matching the conversion
// ComposeHtmlDocument does for modern documents.
const char kHeadStart[] = "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=";
const char kHeadEnd[] = "utf-8\"></head>";
const char kCharsetKey[] = "charset=";

// Appends bytes to a bounded output, keeping room for the terminator.
class Output {
 public:
  Output(char* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}
  // Bytes are dropped once only the terminator's slot is left, so output is cut silently and
  // Finish always has room for the terminator.
  void Put(const char* text, size_t count) {
    for (size_t i = 0; i < count && length_ + 1 < capacity_; i++) buffer_[length_++] = text[i];
  }
  void Put(const char* text) { Put(text, StringLength(text)); }
  void Put(char c) { Put(&c, 1); }
  size_t Finish() {
    if (capacity_ > 0) buffer_[length_] = 0;
    return length_;
  }
  char Last() const { return length_ > 0 ? buffer_[length_ - 1] : 0; }
  size_t Length() const { return length_; }

 private:
  char* buffer_;
  size_t capacity_;
  size_t length_ = 0;
};

bool StartsWithNoCase(const char* text, const char* prefix) {
  size_t length = StringLength(prefix);
  for (size_t i = 0; i < length; i++) {
    if (text[i] == 0 || UpperAnsiChar(text[i]) != UpperAnsiChar(prefix[i])) return false;
  }
  return true;
}

bool IsBreakPair(const char* p) {
  return p[0] == '\r' && p[1] == '\n';
}

}  // namespace

// Returns true when "</" is followed by '>' within 18 more characters, as in "</p>" or "</table>".
// Opening tags alone, such as "<b>", are not enough.
bool LooksLikeHtml(const char* text) {
  for (const char* p = text; *p != 0; p++) {
    if (p[0] != '<' || p[1] != '/') continue;
    for (int distance = 2; distance <= 19 && p[distance] != 0; distance++) {
      if (p[distance] == '>') return true;
    }
  }
  return false;
}

// Rewrites buffer in place through a temporary of the same capacity. A blank line (two CRLF pairs)
// becomes <br>, with one more <br> for each further pair: "a\r\n\r\n\r\nb" becomes "a<br><br>b". A
// single CRLF passes through unchanged.
void PlainToHtml(char* buffer, size_t capacity) {
  if (capacity == 0) return;
  char* result = static_cast<char*>(AllocateOrStop(capacity));
  Output out(result, capacity);
  out.Put(kPlainStyle);
  for (const char* p = buffer; *p != 0;) {
    if (IsBreakPair(p) && IsBreakPair(p + 2)) {
      p += 4;
      out.Put("<br>");
      while (IsBreakPair(p)) {
        out.Put("<br>");
        p += 2;
      }
      continue;
    }
    // The second of two spaces becomes &nbsp;, so "a  b" gives "a &nbsp;b". p > buffer keeps p[-1]
    // inside the buffer.
    if (*p == ' ' && p > buffer && p[-1] == ' ') {
      out.Put("&nbsp;");
    } else {
      out.Put(*p);
    }
    p++;
  }
  size_t length = out.Finish();
  // The temporary was cut to capacity, so length + 1 bytes fit back into buffer.
  CopyBytes(buffer, result, length + 1);
  FreeMemory(result);
}

// Returns a new block. Tags are removed, "</p>" and "<br>" become line breaks, style blocks and
// entities are dropped, and runs of blanks collapse. Each replacement is no longer than the tag it
// replaces, so the input's length plus 1 is enough.
char* HtmlToPlain(const char* text) {
  size_t capacity = StringLength(text) + 1;
  char* result = static_cast<char*>(AllocateOrStop(capacity));
  Output out(result, capacity);
  const char* p = text;
  while (*p != 0) {
    if (*p == '<') {
      if (StartsWithNoCase(p, "</p>")) {
        out.Put("\r\n\r\n");
      } else if (StartsWithNoCase(p, "<br>")) {
        out.Put("\r\n");
      }
      // The whole style block is skipped up to and including "</style>", or to the end of the text
      // when it is unterminated.
      if (StartsWithNoCase(p, "<style>")) {
        const char* end = p + 7;
        while (*end != 0 && !StartsWithNoCase(end, "</style>")) end++;
        p = *end != 0 ? end + 8 : end;
      } else {
        while (*p != 0 && *p != '>') p++;
        if (*p != 0) p++;
      }
      continue;
    }
    char c = *p;
    if (c == '\r' || c == '\n' || c == ' ') {
      // Runs of CR, LF and spaces collapse into one space. A space still follows a "\r\n" put for
      // a tag, because the last byte is then '\n'.
      if (out.Length() == 0 || out.Last() != ' ') out.Put(' ');
      p++;
      continue;
    }
    // An '&' with ';' within 19 characters drops the whole entity, so "&amp;" gives nothing.
    // Without such a ';', the '&' itself is kept.
    if (c == '&') {
      const char* end = nullptr;
      for (int distance = 1; distance <= 19 && p[distance] != 0; distance++) {
        if (p[distance] == ';') {
          end = p + distance;
          break;
        }
      }
      if (end != nullptr) {
        p = end + 1;
        continue;
      }
    }
    out.Put(c);
    p++;
  }
  out.Finish();
  return result;
}

// size counts the terminator. Returns the byte count without the terminator, or -1 with an empty
// destination when the text does not fit. Unpaired surrogates become U+FFFD.
int WideToUtf8(const char16_t* source, char* destination, size_t size) {
  if (size == 0) return -1;
  size_t length = 0;
  for (const char16_t* p = source; *p != 0;) {
    uint32_t code = DecodeUtf16(&p);
    if (IsSurrogate(code)) code = 0xFFFD;
    char bytes[4];
    const size_t count = static_cast<size_t>(EncodeUtf8(code, bytes));
    // For example, with size 4 a 3-byte character at length 0 fits, since 0 + 3 + 1 is not more
    // than 4.
    if (length + count + 1 > size) {
      destination[0] = 0;
      return -1;
    }
    CopyBytes(destination + length, bytes, count);
    length += count;
  }
  destination[length] = 0;
  return static_cast<int>(length);
}

// Converts the ANSI text in place to UTF-8 behind a three-byte BOM, so the UTF-8 text has capacity
// - 3 bytes. On failure, the byte after the first "charset=" is replaced by '_', so the
// declaration no longer reads utf-8.
bool ConvertDocumentToUtf8(char* block, size_t capacity) {
  size_t length = StringLength(block);
  bool converted = false;
  WideChar* wide = static_cast<WideChar*>(AllocateOrStop((length + 1) * sizeof(WideChar)));
  if (AnsiToWide(block, wide, length + 1) && capacity > 3) {
    char* utf8 = static_cast<char*>(AllocateOrStop(capacity - 3));
    int utf8Length = WideToUtf8(wide, utf8, capacity - 3);
    if (utf8Length >= 0) {
      block[0] = '\xEF';
      block[1] = '\xBB';
      block[2] = '\xBF';
      CopyBytes(block + 3, utf8, static_cast<size_t>(utf8Length) + 1);
      converted = true;
    }
    FreeMemory(utf8);
  }
  FreeMemory(wide);
  if (!converted) {
    char* charset = FindChar(block, kCharsetKey[0]);
    while (charset != nullptr &&
           StringCompareN(charset, kCharsetKey, sizeof(kCharsetKey) - 1) != 0) {
      charset = FindChar(charset + 1, kCharsetKey[0]);
    }
    // A "charset=" at the very end of the text is left as it is.
    if (charset != nullptr && charset[sizeof(kCharsetKey) - 1] != 0) {
      charset[sizeof(kCharsetKey) - 1] = '_';
    }
  }
  return converted;
}

// Builds "<html>", then the utf-8 head when modern, then the text. A leading "<html>" in the text,
// after spaces, is dropped; otherwise "</html>" is appended. The HTML test uses the original text,
// and plain text then passes through PlainToHtml as a whole block.
size_t ComposeHtmlDocument(const char* text, bool modern, char* block, size_t capacity) {
  if (capacity == 0) return 0;
  bool looksLikeHtml = LooksLikeHtml(text);
  Output out(block, capacity);
  out.Put("<html>");
  if (modern) {
    out.Put(kHeadStart);
    out.Put(kHeadEnd);
  }
  const char* start = text;
  while (*start == ' ') start++;
  if (StartsWithNoCase(start, "<html>")) {
    // Only the six characters of the opening tag are skipped, so the text's own closing tag ends
    // the document.
    out.Put(start + 6);
  } else {
    out.Put(text);
    out.Put("</html>");
  }
  out.Finish();
  if (!looksLikeHtml) PlainToHtml(block, capacity);
  if (modern) ConvertDocumentToUtf8(block, capacity);
  // The UTF-8 document holds no zero byte, so its length is its string length.
  return StringLength(block);
}
