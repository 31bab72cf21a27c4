// The viewer's text conversions and the composed browser document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_pages.hpp"
#include "platform/heap.hpp"
#include "sfx/html_text.hpp"
// Compiled in: the unit tests are not linked with the driver library.
#include "../../sfx/html_text.cpp"

namespace {

const std::string kStyle = "<style>body{font-family:\"Arial\";font-size:12;}</style>";
const std::string kHead =
    "<head><meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"></head>";
const std::string kBom = "\xEF\xBB\xBF";

TEST(HtmlText, LooksLikeHtml) {
  struct Case {
    const char* text;
    bool html;
  };
  const Case cases[] = {
      {"", false},
      {"plain text", false},
      {"<b>bold</b>", true},
      {"</>", true},  // '>' 2 after the '<'
      {"</p>", true},
      {"a </ b", false},
      {"<br> only opening tags <p>", false},
      {"</abcdefghijklmnopq>", true},    // '>' 19 after the '<'
      {"</abcdefghijklmnopqr>", false},  // 20 after
      {"</abc", false},
      {"x</", false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeHtml(c.text), c.html) << c.text;
}

std::string PlainToHtmlOf(const std::string& text) {
  std::vector<char> buffer(HtmlBufferSize(text.size()));
  std::copy(text.begin(), text.end(), buffer.begin());
  PlainToHtml(buffer.data(), buffer.size());
  return buffer.data();
}

TEST(HtmlText, PlainToHtml) {
  struct Case {
    const char* text;
    const char* html;
  };
  const Case cases[] = {
      {"", ""},
      {"word", "word"},
      {"a  b", "a &nbsp;b"},
      {"a    b", "a &nbsp;&nbsp;&nbsp;b"},
      {" x", " x"},
      {"one\r\ntwo", "one\r\ntwo"},
      {"one\r\n\r\ntwo", "one<br>two"},
      {"one\r\n\r\n\r\n\r\ntwo", "one<br><br><br>two"},
      {"end\r\n\r\n", "end<br>"},
      // Only CR LF pairs form a run.
      {"a\n\nb", "a\n\nb"},
      {"a\r\n\r\n  b", "a<br> &nbsp;b"},
  };
  for (const Case& c : cases) EXPECT_EQ(PlainToHtmlOf(c.text), kStyle + c.html) << c.text;
  // Every character a space after a space: the buffer size is enough.
  std::string spaces(1000, ' ');
  std::string html = PlainToHtmlOf(spaces);
  EXPECT_EQ(html.size(), kStyle.size() + 1 + 999 * 6);
}

std::string HtmlToPlainOf(const char* text) {
  char* plain = HtmlToPlain(text);
  std::string result = plain;
  FreeMemory(plain);
  return result;
}

TEST(HtmlText, HtmlToPlain) {
  struct Case {
    const char* html;
    const char* plain;
  };
  const Case cases[] = {
      {"", ""},
      {"<b>bold</b> text", "bold text"},
      {"a</p>b<BR>c</P>", "a\r\n\r\nb\r\nc\r\n\r\n"},
      {"<br/>x<p>y", "xy"},
      {"a &nbsp;b&amp;c", "a bc"},
      {"fish & chips", "fish & chips"},
      {"&abcdefghijklmnopqr;x", "x"},  // ';' 19 after '&'
      {"&abcdefghijklmnopqrs;x", "&abcdefghijklmnopqrs;x"},
      {"a\r\nb", "a b"},
      {"a \r\n  b", "a b"},
      {"\r\nstart", " start"},
      {"  start", " start"},
      {"<STYLE>p{color:red}</style>text", "text"},
      {"<style>never closed", ""},
      {"<unclosed tag", ""},
      {"<ul><li>One</li>\r\n<li>Two</li></ul>", "One Two"},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlToPlainOf(c.html), c.plain) << c.html;
}

TEST(HtmlText, WideToUtf8) {
  struct Case {
    std::u16string wide;
    std::string utf8;
  };
  const Case cases[] = {
      {u"abc", "abc"},
      {u"\u00E9", "\xC3\xA9"},
      {u"\u20AC", "\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx"},
      {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    char buffer[16];
    EXPECT_EQ(WideToUtf8(c.wide.c_str(), buffer, sizeof(buffer)), static_cast<int>(c.utf8.size()));
    EXPECT_EQ(std::string(buffer), c.utf8);
  }
  char small[3];
  EXPECT_EQ(WideToUtf8(u"\u20AC", small, sizeof(small)), -1);
  EXPECT_EQ(WideToUtf8(u"ab", small, sizeof(small)), 2);
}

std::string Compose(const std::string& text, bool modern) {
  std::vector<char> block(HtmlBufferSize(text.size()), 0);
  size_t length = ComposeHtmlDocument(text.c_str(), modern, block.data(), block.size());
  return std::string(block.data(), length);
}

TEST(HtmlText, ComposedDocument) {
  // A plain word: the style element, then the document, in UTF-8 behind a BOM.
  EXPECT_EQ(Compose("word", true), kBom + kStyle + "<html>" + kHead + "word</html>");
  EXPECT_EQ(Compose("word", false), kStyle + "<html>word</html>");
  // HTML is not rewritten; its own <html> (any case, after blanks) is not doubled.
  EXPECT_EQ(Compose("<b>x  y</b>", false), "<html><b>x  y</b></html>");
  EXPECT_EQ(Compose("  <HTML><body>x</body></HTML>", true),
            kBom + "<html>" + kHead + "<body>x</body></HTML>");
  EXPECT_EQ(Compose("  <HtMl>a  b", false), kStyle + "<html>a &nbsp;b");
  // Plain text is rewritten after the document was put together.
  EXPECT_EQ(Compose("a\r\n\r\nb", false), kStyle + "<html>a<br>b</html>");
}

TEST(HtmlText, ComposedDocumentConvertsTheCodePage) {
  // An ASCII document stays byte for byte behind the BOM.
  std::string document = Compose("Price: 10 EUR", true);
  EXPECT_EQ(document, kBom + kStyle + "<html>" + kHead + "Price: 10 EUR</html>");

  // Not enough room for the BOM: the declaration names no longer UTF-8.
  std::string plain = "<html>" + kHead + "x</html>";
  std::vector<char> block(plain.begin(), plain.end());
  block.push_back(0);
  EXPECT_FALSE(ConvertDocumentToUtf8(block.data(), block.size()));
  EXPECT_NE(std::string(block.data()).find("charset=_tf-8"), std::string::npos);
  std::string declined = block.data();
  block.resize(block.size() + 3);
  EXPECT_TRUE(ConvertDocumentToUtf8(block.data(), block.size()));
  EXPECT_EQ(std::string(block.data()), kBom + declined);
}

}  // namespace
