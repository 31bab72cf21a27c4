// Opening and rewriting an existing archive for zof a and zof d.
#include "cli/existing_archive.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/format.hpp"
#include "cli/cli_text.hpp"
#include "pack/pe_image.hpp"
#include "platform/error_reporter.hpp"
#include "platform/exit_code.hpp"

namespace {

// Turns an ExitCode into the int the methods return, which leaves -1 free to mean "go on".
int Code(ExitCode code) {
  return static_cast<int>(code);
}

}  // namespace

// Reads up to kSignatureSearchRead + kFlagsEnd bytes and tries every start offset. A match needs
// the signature there and the main header type two bytes after it. ReportErrors is off, so a
// missing or unreadable file just yields false without a message.
bool LooksLikeArchive(const std::string& path, uint16_t* mainFlags) {
  FileHandle file;
  file.ReportErrors = false;
  if (!file.Open(path.c_str(), nullptr)) return false;
  // The two bytes before the type are the header CRC, so the type sits at kSignatureSize + 2 and
  // the flags at + 3 and + 4.
  constexpr size_t kFlagsEnd = kSignatureSize + 5;  // HeaderCrc, BlockType, BlockFlags
  std::vector<uint8_t> head(kSignatureSearchRead + kFlagsEnd);
  const int got = file.Read(head.data(), static_cast<int>(head.size()));
  // A read shorter than one signature plus the start of its header cannot hold a main header.
  if (got < static_cast<int>(kFlagsEnd)) return false;
  // The last offset at which all kFlagsEnd bytes lie inside what was read. If got were 100 and
  // kFlagsEnd 12, the offsets 0 through 88 are tried.
  const uint8_t* end = head.data() + got - kFlagsEnd;
  for (const uint8_t* p = head.data(); p <= end; ++p) {
    if (std::memcmp(p, kSignature, kSignatureSize) == 0 &&
        p[kSignatureSize + 2] == kMainHeaderType) {
      if (mainFlags != nullptr) {
        *mainFlags = static_cast<uint16_t>(p[kSignatureSize + 3] | p[kSignatureSize + 4] << 8);
      }
      return true;
    }
  }
  return false;
}

ExistingArchive::ExistingArchive(const char* command, const std::string& path)
    : command_(command), path_(path) {}

// Prints "zof COMMAND: path: text" on stderr and hands the code back, so each refusal is a single
// return Fail(...).
int ExistingArchive::Fail(int code, const std::string& text) const {
  std::fprintf(stderr, "zof %s: %s: %s\n", command_, Printable(path_).c_str(), text.c_str());
  return code;
}

// The order goes from cheap to costly. First the raw header probe refuses volumes, encrypted
// headers without a password, and -hp on unencrypted headers. Then the reader opens the archive
// and the index is read. Last, the password is checked against the entries. The password pointer
// is kept in password_, so the buffer must outlive this object.
int ExistingArchive::Open(char* password, bool headers) {
  password_ = password;
  uint16_t flags = 0;
  if (!LooksLikeArchive(path_, &flags)) {
    return Fail(Code(ExitCode::FatalError), "is not an archive");
  }
  // An empty buffer, with its first byte zero, means that no password was given.
  const bool given = password[0] != 0;
  if ((flags & MainIsVolume) != 0) {
    return Fail(Code(ExitCode::FatalError),
                "is a volume of a set; volume sets cannot be added to or deleted from (unpack "
                "the set and pack it anew)");
  }
  if ((flags & MainHeadersEncrypted) != 0 && !given) {
    return Fail(Code(ExitCode::FatalError),
                "its headers are encrypted; give its password with -hpPASSWORD");
  }
  if (headers && (flags & MainHeadersEncrypted) == 0) {
    return Fail(Code(ExitCode::FatalError),
                "its headers are not encrypted, and -hp cannot encrypt them in an existing "
                "archive (use -p, or pack a new archive with -hp)");
  }
  reader_.Password = password;
  // Returns the fatal code without a message of its own.
  if (!reader_.OpenArchive(path_.c_str(), nullptr)) return Code(ExitCode::FatalError);
  // OpenArchive succeeded but the reader is closed, which happens after a wrong password for
  // encrypted headers.
  if (!reader_.IsOpen()) {
    // The message of a wrong password for the headers is out.
    return Fail(Code(ExitCode::CrcError), "wrong password; the archive is left as it is");
  }
  switch (ReadArchiveIndex(reader_, index_)) {
    case IndexProblem::None:
      break;
    case IndexProblem::Volume:
      return Fail(Code(ExitCode::FatalError),
                  "is a volume of a set; volume sets cannot be added to or deleted from");
    case IndexProblem::Password:
      return Fail(Code(ExitCode::CrcError), "wrong password; the archive is left as it is");
    case IndexProblem::Damaged:
      return Fail(Code(ExitCode::CrcError), "the archive is damaged; it is left as it is");
  }
  // Only headers encrypted with kVersion36 are accepted for rewriting.
  if (index_.HeadersEncrypted() && index_.HeaderCipherVersion != kVersion36) {
    return Fail(Code(ExitCode::FatalError),
                "its headers are encrypted under an older key scheme; it cannot be updated");
  }
  if (index_.AnyEncrypted() && !given) {
    return Fail(Code(ExitCode::FatalError),
                "holds encrypted entries; give its password with -pPASSWORD (new entries are "
                "encrypted with it)");
  }
  // A solid archive is decoded whole when it is rebuilt, which checks the
  // password on every entry; otherwise one encrypted entry is decoded.
  if (index_.AnyEncrypted() && !index_.Solid() &&
      !PasswordOpensArchive(reader_, index_, password)) {
    return Fail(Code(ExitCode::CrcError),
                "the password does not open its encrypted entries; the archive is left as it is");
  }
  // -1: every check passed, and the caller goes on to update the archive.
  return -1;
}

std::string ExistingArchive::EntryName(size_t i) const {
  return Utf16ToUtf8(index_.Entries[i].Name.c_str());
}

// Turns each method code into a level by subtracting kMethodStored. For example, kMethodStored + 3
// gives 3. Stored entries, and codes above kMethodBest, do not raise the level.
int ExistingArchive::Level() const {
  int level = 0;
  for (const IndexedEntry& entry : index_.Entries) {
    if (entry.Method > kMethodStored && entry.Method <= kMethodBest) {
      level = std::max(level, entry.Method - kMethodStored);
    }
  }
  return level;
}

// The module is the first SfxOffset bytes of the file, read through reader_ from offset 0. With
// SfxOffset 0 the buffer is empty and the call returns -1 at once. A module that does not parse as
// a PE image is kept without complaint; only a parsed, signed one is refused.
int ExistingArchive::ReadModule(std::vector<uint8_t>& bytes) {
  bytes.resize(index_.SfxOffset);
  if (bytes.empty()) return -1;
  reader_.Seek(0, SeekOrigin::Begin);
  if (reader_.Read(bytes.data(), static_cast<int>(bytes.size())) !=
      static_cast<int>(bytes.size())) {
    return Fail(Code(ExitCode::OpenError), "cannot read its SFX module");
  }
  PeImage image;
  std::string error;
  if (image.Parse(bytes, error) && PeIsSigned(image, bytes)) {
    return Fail(Code(ExitCode::FatalError),
                "is a signed installer, and a changed archive would break the signature; build "
                "the installer anew and sign it again");
  }
  return -1;
}

int ExistingArchive::Write(const UpdatePlan& plan, ArchiveWriter& writer, ArchiveOutput& output,
                           bool rebuild) {
  // The old archive is closed whatever the outcome, before any message is printed.
  const UpdateOutcome outcome = WriteUpdatedArchive(reader_, index_, plan, writer, output, rebuild);
  reader_.Close();
  switch (outcome) {
    case UpdateOutcome::Done:
      return -1;
    case UpdateOutcome::WrongPassword:
      return Fail(Code(ExitCode::CrcError),
                  "the password does not open its encrypted entries; the archive is left as it "
                  "is");
    case UpdateOutcome::Damaged:
      break;
  }
  // The Damaged case, and any outcome not named in the switch, ends here.
  return Fail(Code(ExitCode::CrcError),
              "an entry could not be unpacked (the archive is damaged); it is left as it is");
}
