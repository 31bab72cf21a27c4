// Terminal prompts for zof x / zof t.
#include "cli/console_callbacks.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "cli/cli_text.hpp"
#include "cli/entry_masks.hpp"
#include "cli/terminal.hpp"
#include "platform/error_reporter.hpp"
#include "platform/exit_code.hpp"

namespace {

// Unpacks a DOS date and time word. The year is in the top seven bits, counted from 1980, followed
// by month (four bits), day (five), hour (five) and minute (six); the low five bits hold the
// seconds halved. Top bits of 44 give the year 2024, and low bits of 15 give 30 seconds. snprintf
// cuts the text to size.
void FormatDosTime(uint32_t dosTime, char* text, size_t size) {
  snprintf(text, size, "%04u-%02u-%02u %02u:%02u:%02u", (dosTime >> 25) + 1980,
           (dosTime >> 21) & 0x0F, (dosTime >> 16) & 0x1F, (dosTime >> 11) & 0x1F,
           (dosTime >> 5) & 0x3F, (dosTime & 0x1F) * 2);
}

}  // namespace

ConsoleCallbacks::ConsoleCallbacks(ReplaceMode mode, std::string password, FILE* in, FILE* out)
    : mode_(mode), password_(std::move(password)), in_(in), out_(out) {
  // The progress line shows only when out is a terminal; SetQuiet can later turn it off but never
  // on.
  showProgress_ = out_ != nullptr && IsTerminal(out_);
  // Starts from the current global count, so errors reported before this object existed are not
  // charged to the run.
  errorLinesSeen_ = ErrorLineCount;
}

ConsoleCallbacks::~ConsoleCallbacks() {
  EndProgress();
  // The password is a secret: leave no copy in freed memory.
  std::fill(password_.begin(), password_.end(), '\0');
}

// However many error lines arrived since the last call, they add one to Errors: three lines while
// one entry was decoded count as one failed entry.
void ConsoleCallbacks::CountErrors() {
  if (ErrorLineCount > errorLinesSeen_) ++tally_.Errors;
  errorLinesSeen_ = ErrorLineCount;
}

RunTally ConsoleCallbacks::Tally() {
  CountErrors();
  return tally_;
}

bool ConsoleCallbacks::OnFileStart(const char* name, bool skipped) {
  // Clears the progress line and closes the error count of the previous entry before anything
  // about the new one is counted or printed.
  EndProgress();
  CountErrors();
  // Comparing with the last name keeps an entry split over volumes at one count and one mask
  // match; a skipped entry is never counted.
  if (!skipped && lastEntry_ != name) {
    // The parts of an entry split over volumes start one after the other.
    lastEntry_ = name;
    ++tally_.Entries;
    if (masks_ != nullptr) masks_->Match(name);
  }
  if (testing_ && !skipped) {
    LogInfo("Testing %s", name);
    return RunState == RunStateValue::Running;
  }
  return LogFileStart(name, skipped);
}

void ConsoleCallbacks::SetProgress(int64_t total, int64_t done) {
  if (!showProgress_ || total <= 0) return;
  // A total of zero or less was already turned away, so there is no division by zero, and done
  // beyond total clamps to 100. For done 512 of total 2048 this prints 25%, and only when the
  // percent changes.
  int percent = done >= total ? 100 : static_cast<int>(done * 100 / total);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  fprintf(out_, "\r%3d%%", percent);
  fflush(out_);
  progressShown_ = true;
}

void ConsoleCallbacks::EndProgress() {
  if (!progressShown_) return;
  // Four spaces cover the widest text, "100%", and the carriage returns put the cursor back so the
  // next line starts clean.
  fprintf(out_, "\r    \r");
  fflush(out_);
  progressShown_ = false;
  lastPercent_ = -1;
}

// False only with no input stream or at end of file before any byte; an empty line ended by Enter
// still gives true. Carriage returns are dropped, so CRLF input reads like LF.
bool ConsoleCallbacks::ReadLine(std::string& line) {
  line.clear();
  if (in_ == nullptr) return false;
  int c;
  bool any = false;
  while ((c = fgetc(in_)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c != '\r') line.push_back(static_cast<char>(c));
  }
  return any;
}

char ConsoleCallbacks::AskOverwrite(char* name, size_t nameSize, uint32_t newDosTime,
                                    int64_t newSize) {
  // Answers are Y, N, R (name changed in place) or C (cancel, with RunState set). After "all" or
  // "never", mode_ changes, so later calls return at once without asking.
  if (mode_ == ReplaceMode::ReplaceAll) return 'Y';
  if (mode_ == ReplaceMode::KeepAll) return 'N';
  EndProgress();
  fflush(stdout);  // the lines of the files before come first
  char time[32];
  FormatDosTime(newDosTime, time, sizeof(time));
  for (;;) {
    fprintf(out_, "%s already exists. Replace it with the archived file (%lld bytes, %s)?\n",
            Printable(ShownName(name)).c_str(), static_cast<long long>(newSize), time);
    fprintf(out_, "[y]es, [n]o, [a]ll, n[e]ver, [r]ename, [q]uit: ");
    fflush(out_);
    std::string line;
    if (!ReadLine(line)) {
      fprintf(out_, "\nno answer on the input; use -y (replace) or -n (keep)\n");
      RunState = RunStateValue::CancelRequested;
      return 'C';
    }
    // Setting bit 0x20 folds an ASCII capital to lower case, so Y and y act alike; an empty line
    // gives 0 and the question repeats.
    char letter = line.empty() ? 0 : static_cast<char>(line[0] | 0x20);
    switch (letter) {
      case 'y':
        return 'Y';
      case 'n':
        return 'N';
      case 'a':
        mode_ = ReplaceMode::ReplaceAll;
        return 'Y';
      case 'e':
        mode_ = ReplaceMode::KeepAll;
        return 'N';
      case 'q':
        RunState = RunStateValue::CancelRequested;
        return 'C';
      case 'r': {
        fprintf(out_, "New name: ");
        fflush(out_);
        std::string newName;
        // The new name must fit with its terminator, so one of nameSize characters or more is
        // refused and the question comes again.
        if (ReadLine(newName) && !newName.empty() && newName.size() < nameSize) {
          memcpy(name, newName.c_str(), newName.size() + 1);
          return 'R';
        }
        break;  // nothing usable: ask again
      }
      default:
        break;
    }
  }
}

bool ConsoleCallbacks::AskPassword(int, const char* name, char* buffer, size_t size) {
  if (size == 0) return false;
  buffer[0] = 0;
  // Without a password from the command line, it asks on the terminal only when answers come from
  // stdin; an empty answer counts as no password.
  if (password_.empty()) {
    EndProgress();
    fflush(stdout);
    // On a terminal the password is asked for without echo; an empty line
    // cancels. The reader and the job keep it in their own buffers.
    if (in_ == stdin && CanAskPassword()) {
      std::string prompt = "Password for " + Printable(ShownName(name)) + ": ";
      return ReadPasswordFromTerminal(prompt.c_str(), buffer, size) && buffer[0] != 0;
    }
    fprintf(out_, "%s is encrypted: give the password with -pPASSWORD or --password-file FILE\n",
            Printable(ShownName(name)).c_str());
    return false;
  }
  // A given password is cut to fit: with size 8 and a ten-character password, seven bytes and the
  // terminator are copied.
  size_t length = password_.size() < size - 1 ? password_.size() : size - 1;
  memcpy(buffer, password_.data(), length);
  buffer[length] = 0;
  return true;
}

bool ConsoleCallbacks::AskNextVolume(char* name, size_t nameSize) {
  EndProgress();
  fflush(stdout);
  fprintf(out_, "the next volume %s was not found\n", Printable(ShownName(name)).c_str());
  // Only a person at a terminal can bring the volume: anything else gives up.
  if (in_ == nullptr || !IsTerminal(in_)) return false;
  fprintf(out_, "Type its name, or press Enter to look again, or q to give up: ");
  fflush(out_);
  std::string line;
  if (!ReadLine(line) || line == "q" || line == "Q") return false;
  // Enter keeps name as it was and still returns true, so the caller looks for the same volume
  // again; a typed name is cut to nameSize - 1 characters.
  if (!line.empty()) {
    size_t length = std::min(line.size(), nameSize - 1);
    memcpy(name, line.data(), length);
    name[length] = 0;
  }
  return true;
}

void ConsoleCallbacks::OnVolumeStart(const char* path) {
  EndProgress();
  LogVolumeStart(path);
}
