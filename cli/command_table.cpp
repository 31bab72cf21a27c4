// The table of zof commands. A new command adds one row here.
#include "cli/command_table.hpp"

#include "cli/add_command.hpp"
#include "cli/delete_command.hpp"
#include "cli/extract_command.hpp"
#include "cli/lang_template_command.hpp"
#include "cli/list_command.hpp"

// Masks compare as the system's names do.
#ifdef _WIN32
#define kMaskCase ", ignoring case"
#else
// Used only off Windows, where names compare with case. This is the same choice as kMasksMatchCase
// in entry_masks.hpp, so the help texts state the rule that EntryMasks, ExclusionMasks and zof d
// apply. The macro is a bare string literal, so it joins the usage texts below by adjacent-literal
// concatenation at compile time.
#define kMaskCase ", with case (a.TXT is not a.txt)"
#endif

namespace {

// Fits RunExtractCommand to the Run field of CliCommand, a plain function pointer that cannot
// carry a bound argument. The false flag is all that sets the "x" row apart from the "t" row,
// which runs the same command code.
int RunExtract(const std::vector<std::string>& args) {
  return RunExtractCommand(false, args);
}
// The "t" row's runner: the same extraction command with the flag set to true; the two wrappers
// differ in nothing else.
int RunTest(const std::vector<std::string>& args) {
  return RunExtractCommand(true, args);
}

}  // namespace

// Builds the table once, on the first call, as a function-local static; since C++11 that first
// initialisation is thread-safe. Later calls return the same vector, so the row pointers that
// FindCommand hands out stay valid until the program ends. Being inside a function, the table is
// built when first asked for, not at some point in the start-up of other files' static objects.
const std::vector<CliCommand>& Commands() {
  // Each row is a CliCommand in field order: name, summary, usage text and runner. Every text is a
  // string literal, some spliced with kMaskCase, so the const char* fields point to storage that
  // lasts the whole run and is never freed. Rows keep the order written here; a new command is one
  // more brace group whose runner takes the arguments after the command name and returns the exit
  // code.
  static const std::vector<CliCommand> commands = {
      {"a", "create an archive from files and folders",
       "zof a [-m0..-m5] [-mtN] [--ppm[=ORDER[:MEM]]] [-s] [--no-filters]\n"
       "      [-p[PW]|-hp[PW]|--password-file FILE [-hp]] [-vSIZE [--old-volume-names]]\n"
       "      [-q|-v] [-x MASK]... [-z FILE] [--sfx[=MODULE] [--lang FILE] [--icon FILE.ico]\n"
       "      [--logo FILE.bmp] [--version-info K=V]...]\n"
       "      ARCHIVE|- [-C DIR] PATH... [-C DIR] [PATH...]\n"
       "    -m0          store the files without compression\n"
       "    -m1..-m5     compress, from fastest (-m1) to smallest (-m5); default -m3;\n"
       "                 -m5 also tries context modelling (PPM) for each block and keeps\n"
       "                 it where it packs clearly smaller, since it unpacks more slowly\n"
       "                 (text usually ends up in PPM)\n"
       "    -mtN         pack with N threads (default: one per core); the archive is\n"
       "                 the same for every N (solid archives pack on one thread, or\n"
       "                 two at -m5, which also finds matches beside each file's parse)\n"
       "    --ppm[=ORDER[:MEM]]  compress everything with context modelling (PPM):\n"
       "                 model order 2..64 (default 10), model memory 1..256 MiB\n"
       "                 (default 32); extracting needs that much memory too\n"
       "    -s           solid archive: each file continues the packed stream of the one\n"
       "                 before (needs -m1..-m5)\n"
       "    --no-filters do not apply the filters for executable code, bitmaps and audio\n"
       "                 (they are used where they pay; files over 64 MiB are not filtered)\n"
       "    -p[PW]       encrypt the file data with password PW, attached to the switch;\n"
       "                 a bare -p asks for it twice, without echo\n"
       "    -hp[PW]      encrypt the file data and the headers (names too)\n"
       "    --password-file FILE  encrypt with the first line of FILE as the password\n"
       "                 (add a bare -hp to encrypt the headers too)\n"
       "    -vSIZE       write a set of volumes of SIZE bytes each, the last one smaller\n"
       "                 (suffix k, m or g, attached: -v100m; a bare -v means more detail)\n"
       "    --old-volume-names  name volumes ARCHIVE.zof, .z00, .z01 ... instead of\n"
       "                 .part1.zof, .part2.zof ...\n"
       "    -C DIR       take the PATHs after it relative to DIR (the names are stored\n"
       "                 relative to DIR); a later -C changes it for the PATHs after that\n"
       "    -x MASK      leave out files and folders that MASK matches (repeatable): the\n"
       "                 whole name relative to the PATH given or any tail of it after a\n"
       "                 '/', so *.o and build match at every depth and src/gen only\n"
       "                 there; '*' and '?' are wildcards" kMaskCase "\n"
       "    -q, -v       errors only; one line per stored entry and a summary\n"
       "    ARCHIVE -    write the archive to stdout (not to a terminal; no volumes)\n"
       "    -z FILE      use the text of FILE as the archive comment (the SFX script)\n"
       "    --sfx[=MOD]  write the SFX module MOD (default: zofsfx.exe) in front of the\n"
       "                 archive, making a self-extracting program (an unsigned one:\n"
       "                 sign the finished installer)\n"
       "    --lang FILE  put the translation FILE between the module and the archive\n"
       "                 (needs --sfx; start one with zof lang-template)\n"
       "    --icon FILE.ico  give the installer every image of FILE.ico as its icon\n"
       "    --logo FILE.bmp  show FILE.bmp (at most 92 x 302 pixels) in the start dialog\n"
       "    --version-info KEY=VALUE  a string of the installer's version resource\n"
       "                 (CompanyName, FileVersion, ProductName, LegalCopyright, ...);\n"
       "                 a dotted FileVersion or ProductVersion also sets the numbers\n"
       "  Folders are added with everything below them. Names are stored relative,\n"
       "  without a leading '/' or '..' parts, in name order. With SOURCE_DATE_EPOCH\n"
       "  set, no stored time is later than it. Symbolic links are stored as links\n"
       "  (never followed) with the Unix permission bits; FIFOs, sockets and devices are\n"
       "  left out with a warning. An existing archive is added to: entries of the same\n"
       "  names are replaced, the others stay as they are (a solid archive is packed\n"
       "  anew; an encrypted one needs its password). Any other existing file is\n"
       "  refused. The archive is written under a temporary name and put in place when\n"
       "  complete: a failure or Ctrl-C leaves the old file as it was.",
       RunAddCommand},
      {"d", "delete entries from an archive",
       "zof d [-q|-v] [-p[PW]|-hp[PW]|--password-file FILE [-hp]] ARCHIVE MASK...\n"
       "    -p[PW]       the password of an archive with encrypted entries (attached;\n"
       "                 a bare -p asks for it)\n"
       "    -hp[PW]      the password of an archive with encrypted headers\n"
       "    --password-file FILE  the password from the first line of FILE (add a bare\n"
       "                 -hp for an archive with encrypted headers)\n"
       "    -q, -v       errors only; one line per deleted entry\n"
       "  Deletes the entries that a MASK selects (a folder with everything in it;\n"
       "  '*' and '?' are wildcards" kMaskCase "). When a MASK selects\n"
       "  nothing, nothing is written. The archive is written anew under a temporary\n"
       "  name and put in place when complete; a solid archive is packed anew.",
       RunDeleteCommand},
      {"l", "list the entries and the comment of an archive",
       "zof l [-q|-v] [-pPASSWORD|-p|--password-file FILE] ARCHIVE|- [MASK...]\n"
       "  Shows the comment, then one line per entry: attributes, size, packed size,\n"
       "  modification time, method and name; with MASKs only the entries they select.\n"
       "    -q           the names alone, one per line\n"
       "    -v           also the CRC-32, the host system and the Unix mode\n"
       "    -pPASSWORD   the password of an archive with encrypted headers (attached;\n"
       "                 a bare -p asks for it)\n"
       "    ARCHIVE -    read the archive from stdin\n"
       "  A MASK selects an entry by its name (a folder selects what is below it; '*'\n"
       "  and '?' are wildcards" kMaskCase "); a MASK that selects\n"
       "  nothing is named on stderr and the exit code is 1.",
       RunListCommand},
      {"t", "test every entry of an archive (checksums), writing nothing",
       "zof t [-q|-v] [-pPASSWORD|-p|--password-file FILE] ARCHIVE|- [MASK...]\n"
       "  Decodes every entry (or those the MASKs select) and checks its CRC, then\n"
       "  prints the count: \"N entries tested, E errors\" (not with -q). MASKs and\n"
       "  the password as for zof l.",
       RunTest},
      {"x", "extract an archive",
       "zof x [-o DIR|-C DIR] [-y|-n] [--keep-setid] [-q|-v]\n"
       "      [-pPASSWORD|-p|--password-file FILE] ARCHIVE|- [MASK...]\n"
       "    -o DIR, -C DIR  extract into DIR (default: the current folder)\n"
       "    -y       replace existing files without asking\n"
       "    -n       keep existing files without asking\n"
       "    --keep-setid  restore set-user-ID and set-group-ID bits too\n"
       "    -q, -v   errors only; the count of entries and errors at the end\n"
       "    ARCHIVE -  read the archive from stdin (then there is nobody to ask: use\n"
       "             -y or -n, and -pPASSWORD or --password-file)\n"
       "  Without -y or -n, zof asks before it replaces a file. A replaced file or link\n"
       "  is removed first, never written through. Permission bits and links of entries\n"
       "  made on Unix are restored; links only after every other entry. MASKs and the\n"
       "  password as for zof l.",
       RunExtract},
      {"lang-template", "write a translation template for installers",
       "zof lang-template FILE\n"
       "  Writes a complete translation file for --lang: every message and dialog text\n"
       "  of the installer in English, each under its key, to translate between the\n"
       "  double quotes. A file begins with the line ***messages**; lines that begin\n"
       "  with # are remarks. Written in UTF-8, a file that holds characters beyond\n"
       "  ASCII names the ANSI code page of the installer's systems on a line\n"
       "  codepage=NUMBER (1250..1258, e.g. 1252 Western European, 1251 Cyrillic,\n"
       "  1255 Hebrew); zof converts its texts to that code page and refuses a\n"
       "  character the code page cannot hold. The entry KEY=\"RTL\" for the reading\n"
       "  direction mirrors the dialogs; a dialog's size entry KEY=\"120*100\" widens\n"
       "  it by 20%. An existing FILE is not replaced.",
       RunLangTemplateCommand},
  };
  // A reference to the static, never a copy; nothing changes the vector after it is built, so the
  // addresses of its rows stay fixed.
  return commands;
}

// A linear search over the rows by exact, case-sensitive comparison of the whole name:
// "lang-template" is found, but "lang", "X" or "x " are not. With no match, an empty name
// included, it returns nullptr, which a caller has to check before calling Run. If two rows had
// the same name, the first would win.
const CliCommand* FindCommand(const std::string& name) {
  for (const CliCommand& command : Commands()) {
    // std::string compares with the row's C string by content, not by address, so a name built at
    // run time, such as one taken from argv, matches.
    if (name == command.Name) return &command;
  }
  return nullptr;
}
