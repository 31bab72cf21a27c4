// The formatter subset of FormatText, written out for builds without the
// platform formatter: %% %c %C %s %S %d %i %u %x %X with the size prefixes h and
// l, the flags '-', '0' and '#', a width and a precision ('*' is not supported,
// as in the platform formatter). The result is cut at 1023 characters.
#include "platform/code_pages.hpp"
#include "platform/strings.hpp"

namespace {

// Caps the output at 1023 characters plus the terminator, whatever size the caller passes.
constexpr size_t kFormatLimit = 1024;

class Output {
 public:
  Output(char* buffer, size_t size)
      : buffer_(buffer), limit_(size < kFormatLimit ? size : kFormatLimit) {}
  void Put(char c) {
    // limit_ is the smaller of size and kFormatLimit, and a character is stored only while one
    // byte stays free for the terminator: with size 4, at most three characters are kept and the
    // rest are dropped silently.
    if (length_ + 1 < limit_) buffer_[length_++] = c;
  }
  void Repeat(char c, int count) {
    for (int i = 0; i < count; i++) Put(c);
  }
  int Finish() {
    // With size 0, nothing is written at all and 0 is returned; otherwise length_ is below limit_,
    // so the terminator always fits.
    if (limit_ > 0) buffer_[length_] = 0;
    return static_cast<int>(length_);
  }

 private:
  char* buffer_;
  size_t limit_;
  size_t length_ = 0;
};

struct Spec {
  bool left = false;
  bool zero = false;
  bool alternate = false;
  int width = 0;
  int precision = -1;
};

void PutText(Output& out, const Spec& spec, const char* text) {
  if (text == nullptr) text = "(null)";
  int length = static_cast<int>(StringLength(text));
  if (spec.precision >= 0 && length > spec.precision) length = spec.precision;
  // A width below the length gives Repeat a negative count, which writes nothing, so the width
  // never cuts the text; only a precision cuts it.
  if (!spec.left) out.Repeat(' ', spec.width - length);
  for (int i = 0; i < length; i++) out.Put(text[i]);
  if (spec.left) out.Repeat(' ', spec.width - length);
}

void PutNumber(Output& out, const Spec& spec, uint64_t value, bool negative, unsigned base,
               bool upper) {
  // 24 bytes hold the 20 decimal digits of the largest 64-bit value; digits are produced lowest
  // first and emitted in reverse further down.
  char digits[24];
  int count = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  do {
    digits[count++] = set[value % base];
    value /= base;
  } while (value != 0);
  // A precision gives the minimum number of digits.
  int zeros = spec.precision > count ? spec.precision - count : 0;
  char prefix[3] = {};
  int prefixLength = 0;
  if (negative) prefix[prefixLength++] = '-';
  if (spec.alternate && base == 16) {
    prefix[prefixLength++] = '0';
    prefix[prefixLength++] = upper ? 'X' : 'x';
  }
  int total = prefixLength + zeros + count;
  // Zero padding applies only when right-aligned and with no precision: for "%#08x" of 255, the
  // prefix 0x and the digits ff total 4, so 4 zeros are added, giving 0x0000ff.
  if (spec.zero && !spec.left && spec.precision < 0 && spec.width > total) {
    zeros += spec.width - total;
    total = spec.width;
  }
  if (!spec.left) out.Repeat(' ', spec.width - total);
  for (int i = 0; i < prefixLength; i++) out.Put(prefix[i]);
  out.Repeat('0', zeros);
  while (count > 0) out.Put(digits[--count]);
  if (spec.left) out.Repeat(' ', spec.width - total);
}

}  // namespace

int FormatTextPortableV(char* buffer, size_t size, const char* format, va_list arguments) {
  Output out(buffer, size);
  if (format == nullptr) return out.Finish();
  for (const char* p = format; *p != 0;) {
    if (*p != '%') {
      out.Put(*p++);
      continue;
    }
    const char* start = p++;
    Spec spec;
    // Flags may come in any order and may repeat; the loop ends at the first character that is not
    // a flag.
    for (;; p++) {
      if (*p == '-') {
        spec.left = true;
      } else if (*p == '0') {
        spec.zero = true;
      } else if (*p == '#') {
        spec.alternate = true;
      } else {
        break;
      }
    }
    while (IsDigit(static_cast<uint8_t>(*p))) spec.width = spec.width * 10 + (*p++ - '0');
    if (*p == '.') {
      p++;
      spec.precision = 0;
      while (IsDigit(static_cast<uint8_t>(*p))) spec.precision = spec.precision * 10 + (*p++ - '0');
    }
    char sizeFlag = 0;
    if (*p == 'h' || *p == 'l') sizeFlag = *p++;
    const char type = *p;
    // A format that ends inside a specification stops the output there, so the partial
    // specification is not written.
    if (type == 0) break;
    p++;
    switch (type) {
      case '%':
        out.Put('%');
        break;
      case 'c':
      case 'C': {
        // %C is wide unless marked h, and %c is wide only when marked l; the same rule picks wide
        // text for %S and %s below.
        const bool wide = (type == 'C') ? sizeFlag != 'h' : sizeFlag == 'l';
        const int c = va_arg(arguments, int);
        char text[8] = {};
        if (wide) {
          const WideChar unit[2] = {static_cast<WideChar>(c), 0};
          WideToAnsi(unit, text, sizeof(text));
        } else {
          text[0] = static_cast<char>(c);
        }
        if (text[0] == 0) break;  // a zero character ends nothing and writes nothing
        PutText(out, spec, text);
        break;
      }
      case 's':
      case 'S': {
        const bool wide = (type == 'S') ? sizeFlag != 'h' : sizeFlag == 'l';
        if (wide) {
          const WideChar* text = va_arg(arguments, const WideChar*);
          if (text == nullptr) {
            PutText(out, spec, nullptr);
          } else {
            char converted[kFormatLimit];
            WideToAnsi(text, converted, sizeof(converted));
            PutText(out, spec, converted);
          }
        } else {
          PutText(out, spec, va_arg(arguments, const char*));
        }
        break;
      }
      case 'd':
      case 'i': {
        const int64_t v = sizeFlag == 'l' ? static_cast<int64_t>(va_arg(arguments, long))
                                          : static_cast<int64_t>(va_arg(arguments, int));
        // The h prefix narrows to 16 bits with sign, so %hd of 40000 prints -25536; the magnitude
        // is taken in unsigned arithmetic, which also holds the most negative value.
        const int64_t w = sizeFlag == 'h' ? static_cast<int16_t>(v) : v;
        const uint64_t magnitude =
            w < 0 ? static_cast<uint64_t>(0) - static_cast<uint64_t>(w) : static_cast<uint64_t>(w);
        PutNumber(out, spec, magnitude, w < 0, 10, false);
        break;
      }
      case 'u':
      case 'x':
      case 'X': {
        uint64_t v = sizeFlag == 'l' ? static_cast<uint64_t>(va_arg(arguments, unsigned long))
                                     : static_cast<uint64_t>(va_arg(arguments, unsigned int));
        // %hu of 70000 keeps the low 16 bits and prints 4464.
        if (sizeFlag == 'h') v &= 0xFFFF;
        PutNumber(out, spec, v, false, type == 'u' ? 10 : 16, type == 'X');
        break;
      }
      default:
        // An unknown type is copied as it stands.
        for (const char* q = start; q < p; q++) out.Put(*q);
        break;
    }
  }
  return out.Finish();
}
