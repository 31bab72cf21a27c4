// Reading the script: lines, comma-separated fields, text blocks and the
// expansion of environment references in values.
#include "platform/code_pages.hpp"
#include "platform/heap.hpp"
#include "platform/strings.hpp"
#include "sfx/script.hpp"
#include "sfx/script_host.hpp"

namespace {

constexpr size_t kMaxLineLength = kScriptBufferSize - 1;

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n' || c == 0;
}

// One physical line into buffer (kScriptBufferSize bytes). A line longer than
// 4095 characters is cut (never inside a double-byte character) and its rest
// is left for the next call. nullptr at the end of the text.
const char* ReadRawLine(const char* position, char* buffer, bool* wasCut) {
  *wasCut = false;
  if (position == nullptr || *position == 0) return nullptr;
  size_t length = 0;
  const char* p = position;
  while (!IsLineEnd(*p)) {
    const char* next = StepChar(p);
    size_t step = static_cast<size_t>(next - p);
    if (length + step > kMaxLineLength) break;
    CopyBytes(buffer + length, p, step);
    length += step;
    p = next;
  }
  buffer[length] = 0;
  if (!IsLineEnd(*p)) {
    *wasCut = true;
    return p;
  }
  if (*p == '\r') {
    p++;
    if (*p != 0) p++;  // the LF of a CR LF pair, or whatever follows a lone CR
  } else if (*p == '\n') {
    p++;
  }
  return p;
}

}  // namespace

void ExpandEnvironment(const char* text, char* output, size_t size) {
  if (size == 0) return;
  size_t length = 0;
  auto put = [&](const char* piece, size_t count) {
    for (size_t i = 0; i < count && length + 1 < size; i++) output[length++] = piece[i];
  };
  ScriptHost& host = CurrentScriptHost();
  const char* p = text;
  while (*p != 0) {
    const char* close = *p == '%' ? FindChar(p + 1, '%') : nullptr;
    if (close == nullptr) {
      put(p, 1);
      p++;
      continue;
    }
    size_t nameLength = static_cast<size_t>(close - p - 1);
    char name[kScriptBufferSize];
    char value[kScriptBufferSize];
    if (nameLength > 0 && nameLength < sizeof(name)) {
      CopyBytes(name, p + 1, nameLength);
      name[nameLength] = 0;
      if (host.ReadEnvironment(name, value, sizeof(value))) {
        put(value, StringLength(value));
        p = close + 1;
        continue;
      }
    }
    // Not defined (or "%%"): the reference stays as written.
    put(p, nameLength + 2);
    p = close + 1;
  }
  output[length] = 0;
}

const char* ReadScriptLine(const char* position, ScriptLine* line, bool wantValue) {
  line->Name[0] = 0;
  line->Value[0] = 0;
  line->HasValue = false;
  const char* next = ReadRawLine(position, line->Name, &line->WasCut);
  if (next == nullptr || !wantValue) return next;
  char* equals = FindChar(line->Name, '=');
  if (equals != nullptr) {
    *equals = 0;
    line->HasValue = true;
    ExpandEnvironment(equals + 1, line->Value, sizeof(line->Value));
  }
  return next;
}

const char* NextField(const char* position, char* field, size_t size) {
  size_t length = 0;
  auto put = [&](char c) {
    if (length + 1 < size) field[length++] = c;
  };
  const char* start = position;
  const char* p = position;
  bool quoted = false;
  while (*p != 0) {
    if (*p == '"') {
      if (p[1] == '"') {
        if (p == start && (p[2] == ',' || p[2] == 0)) {
          p += 2;  // an empty quoted field
          continue;
        }
        put('"');
        p += 2;
        continue;
      }
      if (quoted) {
        quoted = false;
      } else if (FindChar(p + 1, '"') != nullptr) {
        quoted = true;
      } else {
        put('"');  // no partner later: an ordinary character
      }
      p++;
      continue;
    }
    if (*p == ',' && !quoted) {
      p++;
      while (*p == ' ' || *p == '\t') p++;
      break;
    }
    const char* next = StepChar(p);
    if (length + static_cast<size_t>(next - p) < size) {
      while (p < next) field[length++] = *p++;
    } else {
      p = next;
    }
  }
  if (size > 0) field[length] = 0;
  return p;
}

char* ReadTextBlock(const char* position) {
  char* text = static_cast<char*>(AllocateOrStop(kMaxTextBlock + 3));
  size_t length = 0;
  char line[kScriptBufferSize];
  bool wasCut = false;
  const char* p = position;
  while ((p = ReadRawLine(p, line, &wasCut)) != nullptr) {
    if (length == 0 && line[0] == '{') continue;
    if (line[0] == '}') break;
    size_t lineLength = StringLength(line);
    if (length + lineLength > kMaxTextBlock) break;
    CopyBytes(text + length, line, lineLength);
    length += lineLength;
    if (wasCut) continue;  // the rest of the line continues it
    while (length > 0 && text[length - 1] == ' ') length--;
    text[length++] = '\r';
    text[length++] = '\n';
  }
  text[length] = 0;
  // Give back the room the block did not need.
  char* fitted = static_cast<char*>(ReallocateMemory(text, length + 1));
  return fitted != nullptr ? fitted : text;
}
