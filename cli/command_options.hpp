// The switches that the zof commands share, parsed in one place: the password
// (-pPASS, a bare -p that asks, -hp for zof a, --password-file FILE), -q and
// -v, -x MASK, -C DIR and "--". A command hands the parser its own switches
// through a handler; whatever is neither is refused with one message.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_reader.hpp"
#include "platform/exit_code.hpp"

enum class Verbosity { Quiet, Normal, Verbose };

// An operand (archive, path or mask) and the folder of the last -C before it.
struct Operand {
  std::string Text;
  std::string Directory;  // empty without -C
};

// The password switches. Value holds the password once ResolvePassword has
// run; it is wiped with the object.
struct PasswordOption {
  PasswordOption() = default;
  ~PasswordOption();
  PasswordOption(const PasswordOption&) = delete;
  PasswordOption& operator=(const PasswordOption&) = delete;

  bool Given = false;    // -p, -hp or --password-file
  bool Ask = false;      // a bare -p or -hp: asked for on the terminal
  bool Headers = false;  // -hp: the headers are encrypted too
  std::string File;      // --password-file
  char Value[kPasswordBufferSize] = {};
};

// Which common switches a command takes (besides -q, -v and "--").
enum CommonSwitch : unsigned {
  kSwitchPassword = 1u << 0,        // -p[PASS], --password-file FILE
  kSwitchHeaderPassword = 1u << 1,  // -hp[PASS]
  kSwitchExclude = 1u << 2,         // -x MASK
  kSwitchDirectory = 1u << 3,       // -C DIR
};

struct CommandOptions {
  Verbosity Level = Verbosity::Normal;
  PasswordOption Password;
  std::vector<std::string> Excludes;  // -x, in the order given
  std::vector<Operand> Operands;      // in the order given; "-" stays an operand
  bool DirectoryGiven = false;        // a -C came anywhere
  std::string LastDirectory;          // the last -C

  bool Quiet() const { return Level == Verbosity::Quiet; }
  bool Verbose() const { return Level == Verbosity::Verbose; }
};

// A command's own switch: arg is the switch, next the argument after it (or
// nullptr at the end). Returns 1 when arg was taken, 2 when next was taken
// too, 0 when arg is not one of the command's switches, -1 when it is but is
// wrong (error says why).
using OwnSwitchHandler =
    std::function<int(const std::string& arg, const std::string* next, std::string& error)>;

// Parses args into options. Switches may come anywhere before "--"; -C
// applies to the operands after it. False with error set on a bad switch.
bool ParseCommandOptions(const std::vector<std::string>& args, unsigned accepted,
                         const OwnSwitchHandler& own, CommandOptions& options, std::string& error);

// How the password is used: made for a new archive (asked twice) or read.
enum class PasswordUse { Create, Read };

// Fills options.Password.Value from --password-file or, for a bare -p, from
// the terminal (twice for PasswordUse::Create). Success without those. Else
// the exit code, with error set: the file cannot be read or holds no password
// (OpenError), there is no terminal to ask on, as when stdin carries the
// archive (FatalError), the answers were empty or differ (UserBreak).
ExitCode ResolvePassword(PasswordOption& password, PasswordUse use, bool stdinTaken,
                         std::string& error);

// The usage lines of the shared switches, for the help texts.
extern const char kCommonSwitchesUsage[];

// The version of zof ("zof 1.2.3").
const char* VersionText();
