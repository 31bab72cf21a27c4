// The module's command-line switches.
#include <gtest/gtest.h>

#include <string>

#include "sfx/command_line.hpp"
#include "sfx/sfx_options.hpp"

namespace {

// One table row: the command line, and the option values expected after ResetSfxOptions and
// ParseCommandLine.
struct Case {
  std::string Line;
  std::string DestPath;
  std::string Password;
  std::string SetupParams;
  int SilentMode;
  bool SilentFromCommandLine;
  bool Elevated;
};

// k200 is longer than the 127 characters a password keeps, and kLong is longer than the 1023
// characters a token keeps.
const std::string k200(200, 'x');
const std::string kLong(1500, 'L');

// Per the rows: switches ignore case and take '-' or '/'. -s takes an optional 1 or 2 and ignores
// what follows, while -s3 sets nothing. -el must end its token. A later switch overrides an
// earlier one, and tokens that are not switches are ignored.
const Case kCases[] = {
    {"prog.exe", "", "", "", 0, false, false},
    {"", "", "", "", 0, false, false},
    {"prog -dC:\\out", "C:\\out", "", "", 0, false, false},
    // Quotes around the whole token or around the path keep the blank.
    {"prog \"-dC:\\Program Files\\App\"", "C:\\Program Files\\App", "", "", 0, false, false},
    {"prog -d\"C:\\Program Files\\App\"", "C:\\Program Files\\App", "", "", 0, false, false},
    {"\"C:\\My Dir\\prog.exe\" -s", "", "", "", 1, true, false},
    {"prog\t-s\t-dX", "X", "", "", 1, true, false},
    {"prog /S1x", "", "", "", 1, true, false},
    {"prog -S2", "", "", "", 2, true, false},
    {"prog -s2more", "", "", "", 2, true, false},
    {"prog -s3", "", "", "", 0, false, false},
    {"prog -s2 -s", "", "", "", 1, true, false},
    {"prog -el", "", "", "", 0, false, true},
    {"prog /EL", "", "", "", 0, false, true},
    {"prog -elx", "", "", "", 0, false, false},
    {"prog -e", "", "", "", 0, false, false},
    {"prog -sp\"/quiet /norestart\"", "", "", "/quiet /norestart", 0, false, false},
    {"prog -SPx", "", "", "x", 0, false, false},
    {"prog -pSecret", "", "Secret", "", 0, false, false},
    {"prog -p" + k200, "", k200.substr(0, 127), "", 0, false, false},
    // A token keeps its first 1023 characters: "-d" and 1021 of the path.
    {"prog -d" + kLong + " -s", kLong.substr(0, 1021), "", "", 1, true, false},
    {"prog -dA -dB", "B", "", "", 0, false, false},
    {"prog x-s s -x - -q \"\" /", "", "", "", 0, false, false},
    // The first token is the program name even when it looks like a switch.
    {"-s -dY", "Y", "", "", 0, false, false},
};

// Options is shared state, so each row resets it before parsing; otherwise values from the
// previous row would carry over.
TEST(SfxCommandLine, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.Line.substr(0, 60));
    ResetSfxOptions();
    ParseCommandLine(c.Line.c_str());
    EXPECT_EQ(Options.DestPath, c.DestPath);
    EXPECT_EQ(Options.Password, c.Password);
    EXPECT_EQ(Options.SetupParams, c.SetupParams);
    EXPECT_EQ(Options.SilentMode, c.SilentMode);
    EXPECT_EQ(Options.SilentFromCommandLine, c.SilentFromCommandLine);
    EXPECT_EQ(Options.Elevated, c.Elevated);
  }
}

}  // namespace
