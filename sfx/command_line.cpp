// Command-line parsing. Tokens are separated by blanks and tabs outside double
// quotes; quotes toggle the quoted state and are dropped; a token keeps at most
// 1023 characters.
#include "sfx/command_line.hpp"

#include "platform/code_pages.hpp"
#include "platform/strings.hpp"
#include "sfx/sfx_options.hpp"

namespace {

constexpr size_t kTokenSize = kMaxPath;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Reads the next token into token; returns the position after it, or nullptr
// when no token is left.
const char* NextToken(const char* p, char* token) {
  while (IsBlank(*p)) p++;
  if (*p == 0) return nullptr;
  size_t length = 0;
  bool quoted = false;
  for (; *p != 0 && (quoted || !IsBlank(*p)); p++) {
    if (*p == '"') {
      quoted = !quoted;
      continue;
    }
    if (length < kTokenSize - 1) token[length++] = *p;
  }
  token[length] = 0;
  return p;
}

void ApplySwitch(const char* token) {
  const char* rest = token + 2;
  switch (UpperOemChar(static_cast<unsigned char>(token[1]))) {
    case 'D':
      CopyBounded(Options.DestPath, rest, sizeof(Options.DestPath));
      break;
    case 'P':
      CopyBounded(Options.Password, rest, sizeof(Options.Password));
      break;
    case 'S':
      if (UpperOemChar(static_cast<unsigned char>(rest[0])) == 'P') {
        CopyBounded(Options.SetupParams, rest + 1, sizeof(Options.SetupParams));
      } else if (rest[0] == 0 || rest[0] == '1') {
        Options.SilentMode = 1;
        Options.SilentFromCommandLine = true;
      } else if (rest[0] == '2') {
        Options.SilentMode = 2;
        Options.SilentFromCommandLine = true;
      }
      break;
    case 'E':
      if (UpperOemChar(static_cast<unsigned char>(rest[0])) == 'L' && rest[1] == 0) {
        Options.Elevated = true;
      }
      break;
    default:
      break;
  }
}

}  // namespace

void ParseCommandLine(const char* text) {
  char token[kTokenSize];
  const char* p = NextToken(text, token);  // the program name
  while (p != nullptr && (p = NextToken(p, token)) != nullptr) {
    if (token[0] == '/' || token[0] == '-') ApplySwitch(token);
  }
}
