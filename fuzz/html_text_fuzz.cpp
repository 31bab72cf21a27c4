// The viewer's text conversions over any text an archive comment can carry:
// telling HTML from plain text, plain text to HTML in its sized buffer, HTML
// to plain text, and the composed browser document (both encodings).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/heap.hpp"
#include "sfx/html_text.hpp"
// Compiled in: the fuzz targets are not linked with the driver library.
#include "../sfx/html_text.cpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> text(data, data + size);
  text.push_back(0);
  const size_t length = std::strlen(text.data());
  const size_t capacity = HtmlBufferSize(length);

  LooksLikeHtml(text.data());

  std::vector<char> buffer(capacity, 0);
  std::memcpy(buffer.data(), text.data(), length + 1);
  PlainToHtml(buffer.data(), buffer.size());
  if (std::strlen(buffer.data()) >= capacity) std::abort();

  char* plain = HtmlToPlain(text.data());
  if (std::strlen(plain) > length) std::abort();
  FreeMemory(plain);

  for (bool modern : {false, true}) {
    std::vector<char> block(capacity, 0);
    size_t composed = ComposeHtmlDocument(text.data(), modern, block.data(), block.size());
    if (composed >= capacity) std::abort();
  }
  return 0;
}
