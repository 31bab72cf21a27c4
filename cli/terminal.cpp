// The terminal calls of zof. The no-echo password prompt switches the
// terminal's echo off while the line is read and restores it afterwards; the
// characters are read one at a time straight into the caller's buffer, so no
// other copy of them is made.
#include "cli/terminal.hpp"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
class EchoOff {
 public:
  EchoOff() : input_(GetStdHandle(STD_INPUT_HANDLE)) {
    if (GetConsoleMode(input_, &saved_)) {
      SetConsoleMode(input_, saved_ & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
      changed_ = true;
    }
  }
  ~EchoOff() {
    if (changed_) SetConsoleMode(input_, saved_);
  }

 private:
  HANDLE input_;
  DWORD saved_ = 0;
  bool changed_ = false;
};
#else
class EchoOff {
 public:
  EchoOff() {
    if (tcgetattr(STDIN_FILENO, &saved_) == 0) {
      termios quiet = saved_;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      quiet.c_lflag |= ECHONL;
      changed_ = tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
    }
  }
  ~EchoOff() {
    if (changed_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }

 private:
  termios saved_{};
  bool changed_ = false;
};
#endif

}  // namespace

bool IsTerminal(FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

void SetBinaryMode(FILE* stream) {
#ifdef _WIN32
  _setmode(_fileno(stream), _O_BINARY);
#else
  (void)stream;
#endif
}

bool CanAskPassword() {
  return IsTerminal(stdin);
}

bool ReadPasswordFromTerminal(const char* prompt, char* buffer, size_t size) {
  if (size == 0) return false;
  buffer[0] = 0;
  if (!IsTerminal(stdin)) return false;
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  size_t length = 0;
  bool gotLine = false;
  {
    EchoOff quiet;
    int c;
    while ((c = std::getchar()) != EOF) {
      if (c == '\n') {
        gotLine = true;
        break;
      }
      if (c == '\r') continue;
      if (length + 1 < size) buffer[length++] = static_cast<char>(c);
    }
  }
#ifdef _WIN32
  std::fputs("\n", stderr);  // the console did not echo the Enter key
#endif
  buffer[length] = 0;
  return gotLine || length > 0;
}
