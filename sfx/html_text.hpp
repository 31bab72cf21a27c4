// Text conversions of the HTML viewer: telling HTML from plain text, plain
// text to HTML, HTML to plain text for the fallback control, and composing the
// document that is loaded into the browser (UTF-8 with a byte order mark on
// modern systems).
#pragma once
#include <cstddef>

// True when somewhere a '<' is directly followed by '/' and a '>' stands 2 to
// 19 characters after that '<'.
bool LooksLikeHtml(const char* text);

// The size of a buffer that the conversions below may fill for a text of
// length characters: 6 x length + 256.
inline size_t HtmlBufferSize(size_t length) {
  return 6 * length + 256;
}

// Rewrites the plain text in buffer (capacity bytes) as HTML in place: a style
// element first, runs of two or more CR LF become one "<br>" fewer than the
// run, a space after a space becomes "&nbsp;". The result is cut to fit.
void PlainToHtml(char* buffer, size_t capacity);

// HTML as text for a plain control: tags removed ("</p>" and "<br>" become
// line breaks, style elements dropped whole), entities dropped, line breaks and
// runs of spaces folded into one space. Returns a heap block
// (platform/heap.hpp) at most as long as text.
char* HtmlToPlain(const char* text);

// Composes the browser document for text in block (capacity bytes, at least
// HtmlBufferSize of the text's length; zero-filled by the caller or not):
// "<html>", on modern systems a head that declares UTF-8, the text (a text that
// starts with its own "<html>" is not wrapped twice), plain text turned into
// HTML, and on modern systems the whole converted to UTF-8 behind a byte order
// mark. Returns the document's length in bytes.
size_t ComposeHtmlDocument(const char* text, bool modern, char* block, size_t capacity);

// Converts the ANSI document in block (zero-terminated, capacity bytes) to
// UTF-8 behind the bytes EF BB BF. When a conversion fails or the result does
// not fit, the document stays as it is and the first letter of its declared
// charset value is replaced by '_'. Returns whether it was converted.
bool ConvertDocumentToUtf8(char* block, size_t capacity);

// UTF-16 to UTF-8 (unpaired surrogates become U+FFFD). Writes at most size - 1
// bytes and a terminator; returns the length, or -1 when it did not fit.
int WideToUtf8(const char16_t* source, char* destination, size_t size);
