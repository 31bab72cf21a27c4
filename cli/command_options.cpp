// The shared switches of the zof commands.
#include "cli/command_options.hpp"

#include <cstdio>
#include <cstring>

#include "cli/terminal.hpp"
#include "crypt/secure_wipe.hpp"

// Parses the switches that the zof commands share into CommandOptions and turns the password
// switches into a password. ParseCommandOptions records which source was chosen in the
// PasswordOption: text attached to -p or -hp, a --password-file name, or a request to ask.
// ResolvePassword must run after parsing to fill Value from the file or the terminal. Value is
// wiped whenever a later source replaces it, when reading fails and when the option is destroyed.
const char kCommonSwitchesUsage[] =
    "  -pPASSWORD   the password, attached to the switch (in -p secret, with a space,\n"
    "               the bare -p asks for it and secret is the next argument)\n"
    "  -p           ask for the password on the terminal, without echo\n"
    "  --password-file FILE  read the password from the first line of FILE (keeps it\n"
    "               out of the process list)\n"
    "  -q           print errors only\n"
    "  -v           print more detail\n"
    "  -            as the archive: stdin (l, t, x) or stdout (a)\n"
    "  --version    print the version of zof";

const char* VersionText() {
  return "zof " ZOF_VERSION;
}

// The buffer may still hold the password, so it is zeroed rather than simply released.
PasswordOption::~PasswordOption() {
  SecureWipe(Value, sizeof(Value));
}

namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// -p[PASS] and -hp[PASS]: the value is attached; alone the switch asks,
// unless --password-file gives the password (a bare -hp then only adds the
// headers).
bool TakePassword(const std::string& value, bool headers, PasswordOption& password,
                  std::string& error) {
  // One byte stays free for the terminating zero, so Value's size minus one is the longest
  // password accepted.
  if (value.size() >= sizeof(password.Value)) {
    error =
        "the password is longer than " + std::to_string(sizeof(password.Value) - 1) + " characters";
    return false;
  }
  password.Given = true;
  if (headers) password.Headers = true;
  if (value.empty()) {
    // A bare switch asks only when no --password-file came before it; with a file, a bare -hp just
    // sets Headers.
    password.Ask = password.File.empty();
    return true;
  }
  // Wiping first leaves zeros after the copied characters, which terminates the string, since copy
  // adds no terminator.
  SecureWipe(password.Value, sizeof(password.Value));
  value.copy(password.Value, value.size());
  password.Ask = false;
  // An attached password given after --password-file replaces it, so the last password switch
  // wins.
  password.File.clear();
  return true;
}

// The value of a switch that takes one: attached after '=' (--name=VALUE) or
// the next argument. Returns the count of arguments used, 0 on a missing value.
int SwitchValue(const std::string& arg, const std::string* next, std::string& value) {
  const size_t equals = arg.find('=');
  if (equals != std::string::npos) {
    value = arg.substr(equals + 1);
    // "--password-file=" with nothing after '=' counts as missing, and the next argument is not
    // taken.
    return value.empty() ? 0 : 1;
  }
  if (next == nullptr || next->empty()) return 0;
  value = *next;
  // A return of 2 makes the caller's i += used - 1 step over the consumed argument.
  return 2;
}

}  // namespace

bool ParseCommandOptions(const std::vector<std::string>& args, unsigned accepted,
                         const OwnSwitchHandler& own, CommandOptions& options, std::string& error) {
  std::string directory;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const std::string* next = i + 1 < args.size() ? &args[i + 1] : nullptr;
    if (arg == "--") {
      // After "--" every argument is an operand, even one that begins with '-'.
      for (size_t k = i + 1; k < args.size(); ++k) options.Operands.push_back({args[k], directory});
      break;
    }
    // A lone "-" is an operand, standing for stdin or stdout.
    if (arg.empty() || arg[0] != '-' || arg == "-") {
      // Each operand records the -C folder in force when it appeared, so -C affects only the
      // operands after it.
      options.Operands.push_back({arg, directory});
      continue;
    }
    if (arg == "-q") {
      options.Level = Verbosity::Quiet;
      continue;
    }
    if (arg == "-v") {
      options.Level = Verbosity::Verbose;
      continue;
    }
    if ((accepted & kSwitchHeaderPassword) != 0 && StartsWith(arg, "-hp")) {
      if (!TakePassword(arg.substr(3), true, options.Password, error)) return false;
      continue;
    }
    if ((accepted & kSwitchPassword) != 0 && StartsWith(arg, "-p")) {
      if (!TakePassword(arg.substr(2), false, options.Password, error)) return false;
      continue;
    }
    if ((accepted & kSwitchPassword) != 0 &&
        (arg == "--password-file" || StartsWith(arg, "--password-file="))) {
      std::string file;
      const int used = SwitchValue(arg, next, file);
      if (used == 0) {
        error = "--password-file needs a file name";
        return false;
      }
      i += static_cast<size_t>(used - 1);
      // A file given after an attached password replaces it, and the attached text is wiped.
      SecureWipe(options.Password.Value, sizeof(options.Password.Value));
      options.Password.Given = true;
      options.Password.Ask = false;
      options.Password.File = file;
      continue;
    }
    if ((accepted & kSwitchExclude) != 0 && StartsWith(arg, "-x")) {
      std::string mask = arg.substr(2);
      // With nothing attached, the next argument is the mask; an empty next argument still ends in
      // the error below.
      if (mask.empty() && next != nullptr) mask = args[++i];
      if (mask.empty()) {
        error = "-x needs a mask";
        return false;
      }
      options.Excludes.push_back(mask);
      continue;
    }
    if ((accepted & kSwitchDirectory) != 0 && arg == "-C") {
      if (next == nullptr || next->empty()) {
        error = "-C needs a folder";
        return false;
      }
      directory = *next;
      options.DirectoryGiven = true;
      options.LastDirectory = directory;
      ++i;
      continue;
    }
    // The command's own handler returns the count of arguments it used, 0 when the switch is not
    // its own, or a negative count after setting its own error.
    const int used = own ? own(arg, next, error) : 0;
    if (used < 0) return false;
    if (used == 0) {
      error = "unknown switch " + arg;
      return false;
    }
    i += static_cast<size_t>(used - 1);
  }
  return true;
}

namespace {

// The first line of the file, without its line end, into buffer.
bool ReadPasswordFile(const std::string& name, char* buffer, size_t size, std::string& error) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    error = name + ": cannot read the password file";
    return false;
  }
  size_t length = 0;
  bool tooLong = false;
  int c;
  // Characters beyond the buffer are read but dropped, so the whole first line is consumed before
  // tooLong is reported.
  while ((c = std::fgetc(file)) != EOF && c != '\n') {
    if (length + 1 < size) {
      buffer[length++] = static_cast<char>(c);
    } else {
      tooLong = true;
    }
  }
  std::fclose(file);
  // A CR LF line end leaves a CR, which is removed here, so "secret\r\n" yields "secret".
  if (length > 0 && buffer[length - 1] == '\r') --length;
  buffer[length] = 0;
  if (tooLong) {
    // The truncated beginning of the password is zeroed before the error is returned.
    SecureWipe(buffer, size);
    error = name + ": the password is longer than " + std::to_string(size - 1) + " characters";
    return false;
  }
  if (length == 0) {
    error = name + ": the first line is empty; it must hold the password";
    return false;
  }
  return true;
}

}  // namespace

ExitCode ResolvePassword(PasswordOption& password, PasswordUse use, bool stdinTaken,
                         std::string& error) {
  // A password file takes precedence over asking, because parsing clears Ask whenever it sets
  // File.
  if (!password.File.empty()) {
    return ReadPasswordFile(password.File, password.Value, sizeof(password.Value), error)
               ? ExitCode::Success
               : ExitCode::OpenError;
  }
  if (!password.Ask) return ExitCode::Success;
  // Asking needs a terminal, and stdin is unusable for it when it carries the archive.
  if (stdinTaken || !CanAskPassword()) {
    error = std::string(stdinTaken ? "stdin carries the archive, there is no terminal"
                                   : "no terminal") +
            " to ask for the password on; attach it (-pPASSWORD) or use --password-file FILE";
    return ExitCode::FatalError;
  }
  if (use == PasswordUse::Read) {
    if (ReadPasswordFromTerminal("Enter password: ", password.Value, sizeof(password.Value)) &&
        password.Value[0] != 0) {
      return ExitCode::Success;
    }
    error = "no password given";
    return ExitCode::UserBreak;
  }
  // When a password is being set it is asked twice, and both entries must match and must not be
  // empty.
  char again[kPasswordBufferSize] = {};
  const bool same =
      ReadPasswordFromTerminal("Enter password: ", password.Value, sizeof(password.Value)) &&
      password.Value[0] != 0 &&
      ReadPasswordFromTerminal("Reenter password: ", again, sizeof(again)) &&
      std::strcmp(again, password.Value) == 0;
  SecureWipe(again, sizeof(again));
  if (same) return ExitCode::Success;
  // On a mismatch the first entry is wiped, so no half-confirmed password stays in Value.
  SecureWipe(password.Value, sizeof(password.Value));
  error = "the passwords were empty or did not match";
  return ExitCode::UserBreak;
}
