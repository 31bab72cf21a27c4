// Running the script: which command acts in which pass, and what it does to
// the run settings and the dialogs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/exit_code.hpp"
#include "sfx/script.hpp"
#include "sfx/sfx_options.hpp"
#include "sfx_script_test_host.hpp"

namespace {

// Two distinct non-null window handles; their text appears in the recorded calls, as in "caption
// start x" and "caption license Agreement".
void* const kStart = const_cast<char*>("start");
void* const kLicense = const_cast<char*>("license");

using Calls = std::vector<std::string>;

// All eight passes, in the order FullRun runs them; this differs from their numeric values.
const ScriptPass kAllPasses[] = {
    ScriptPass::PassStart,        ScriptPass::PassDialog,   ScriptPass::PassLicense,
    ScriptPass::PassAfterLicense, ScriptPass::PassPresetup, ScriptPass::PassDelete,
    ScriptPass::PassShortcuts,    ScriptPass::PassSetup,
};

// Pins the numeric value of each pass; PassStart runs first but is numbered 7.
TEST(Script, PassNumbers) {
  EXPECT_EQ(static_cast<int>(ScriptPass::PassDialog), 0);
  EXPECT_EQ(static_cast<int>(ScriptPass::PassAfterLicense), 1);
  EXPECT_EQ(static_cast<int>(ScriptPass::PassDelete), 2);
  EXPECT_EQ(static_cast<int>(ScriptPass::PassLicense), 3);
  EXPECT_EQ(static_cast<int>(ScriptPass::PassSetup), 4);
  EXPECT_EQ(static_cast<int>(ScriptPass::PassPresetup), 5);
  EXPECT_EQ(static_cast<int>(ScriptPass::PassShortcuts), 6);
  EXPECT_EQ(static_cast<int>(ScriptPass::PassStart), 7);
}

// Each command line acts in exactly its pass and nowhere else.
TEST(Script, CommandsActOnlyInTheirPass) {
  struct Case {
    const char* line;
    ScriptPass pass;
    Calls calls;
  };
  // Each case gives a line, the one pass it acts in, and the host calls it makes there. Shortcut
  // fields lose their quotes and the blanks after a comma, but not the blank before one ("a b.exe
  // /x "); Path offers one destination and one choice; TempMode picks C:\Temp\ZofSFX0 as the first
  // free temp folder.
  const Case cases[] = {
      {"Title=My Setup", ScriptPass::PassDialog, {"caption start My Setup"}},
      {"Setup=\"my app.exe\" /s", ScriptPass::PassSetup, {"setup \"my app.exe\" /s"}},
      {"Presetup=prep.exe", ScriptPass::PassPresetup, {"presetup prep.exe"}},
      {"Delete=*.tmp", ScriptPass::PassDelete, {"delete *.tmp"}},
      {"Shortcut=D,setup.exe,,,,", ScriptPass::PassShortcuts, {"shortcut|D|setup.exe||||"}},
      {"Shortcut=P, \"a b.exe\" /x ,Vendor\\App,Desc,My App,a.ico",
       ScriptPass::PassShortcuts,
       {"shortcut|P|a b.exe /x |Vendor\\App|Desc|My App|a.ico"}},
      {"Path=C:\\App",
       ScriptPass::PassDialog,
       {"destination start C:\\App", "choice start C:\\App"}},
      {"License=Terms\n{\nx\n}", ScriptPass::PassLicense, {"caption start Terms"}},
      {"TempMode", ScriptPass::PassAfterLicense, {"destination start C:\\Temp\\ZofSFX0"}},
  };
  // Every line goes through every pass; any pass other than its own must record no calls at all.
  for (const Case& c : cases) {
    for (ScriptPass pass : kAllPasses) {
      RecordingScriptHost host;
      host.SetComment(c.line);
      RunScript(pass, kStart);
      SCOPED_TRACE(std::string(c.line) + " in pass " + std::to_string(static_cast<int>(pass)));
      EXPECT_EQ(host.Calls, pass == c.pass ? c.calls : Calls());
    }
  }
}

// The name before '=' matches in any case but must be exact: a blank before or after it, extra
// letters or leading text make the line ignored.
TEST(Script, NamesMatchIgnoringCaseButNotWithBlanks) {
  const char* acting[] = {"Title=x", "TITLE=x", "title=x", "tItLe=x"};
  const char* ignored[] = {" Title=x", "Title =x", "Titles=x", "Tit le=x", "x Title=x"};
  for (const char* line : acting) {
    RecordingScriptHost host;
    host.SetComment(line);
    RunScript(ScriptPass::PassDialog, kStart);
    EXPECT_EQ(host.Calls, Calls{"caption start x"}) << line;
  }
  for (const char* line : ignored) {
    RecordingScriptHost host;
    host.SetComment(line);
    RunScript(ScriptPass::PassDialog, kStart);
    EXPECT_TRUE(host.Calls.empty()) << line;
  }
  // Without '=' the line is still the command, with an empty value.
  RecordingScriptHost host;
  // A bare "Title" sets an empty caption.
  host.SetComment("Title");
  RunScript(ScriptPass::PassDialog, kStart);
  EXPECT_EQ(host.Calls, Calls{"caption start "});
}

// Without a comment, with an empty one, or with plain text that holds no command, no pass calls
// the host or touches the display text or silent mode.
TEST(Script, NothingWithoutAComment) {
  RecordingScriptHost host;
  RunScript(ScriptPass::PassDialog, kStart);
  host.SetComment("");
  RunScript(ScriptPass::PassDialog, kStart);
  host.SetComment("Welcome to the installer.\r\nPress Install.\r\n<b>bold</b>");
  for (ScriptPass pass : kAllPasses) RunScript(pass, kStart);
  EXPECT_TRUE(host.Calls.empty());
  EXPECT_EQ(Options.DisplayText, nullptr);
  EXPECT_EQ(Options.SilentMode, 0);
}

// Repeated commands are not merged: each line acts in the order written, and a second run of the
// same pass repeats all three, giving six calls.
TEST(Script, CommandsActInCommentOrderEveryTime) {
  RecordingScriptHost host;
  host.SetComment("Setup=a.exe\r\nremark\r\nSetup=b.exe\r\nSetup=a.exe");
  RunScript(ScriptPass::PassSetup, nullptr);
  EXPECT_EQ(host.Calls, (Calls{"setup a.exe", "setup b.exe", "setup a.exe"}));
  // Each pass reads the comment from its start again.
  RunScript(ScriptPass::PassSetup, nullptr);
  EXPECT_EQ(host.Calls.size(), 6u);
}

TEST(Script, Silent) {
  struct Case {
    int before;
    const char* line;
    int after;
  };
  // A missing or non-numeric value gives 2 and leading digits are read ("7x" gives 7); from 0 or 2
  // any value applies, but a mode of 1 stays 1 whatever follows.
  const Case cases[] = {
      {0, "Silent", 2},   {0, "Silent=", 2},  {0, "Silent=yes", 2}, {0, "Silent=0", 0},
      {2, "Silent=0", 0}, {0, "Silent=1", 1}, {0, "Silent=7x", 7},  {1, "Silent=0", 1},
      {1, "Silent", 1},   {2, "Silent=3", 3},
  };
  for (const Case& c : cases) {
    // Silent acts in every pass.
    for (ScriptPass pass : kAllPasses) {
      RecordingScriptHost host;
      // The starting mode is set after the host is made, and the pass then runs against it.
      Options.SilentMode = c.before;
      host.SetComment(c.line);
      RunScript(pass, kStart);
      EXPECT_EQ(Options.SilentMode, c.after)
          << c.line << " from " << c.before << " in pass " << static_cast<int>(pass);
    }
  }
  // Once 1, later lines keep it.
  RecordingScriptHost host;
  // Within one run, the 1 set by the first line survives both a later Silent=0 and a bare Silent.
  host.SetComment("Silent=1\nSilent=0\nSilent");
  RunScript(ScriptPass::PassDialog, kStart);
  EXPECT_EQ(Options.SilentMode, 1);
}

TEST(Script, Overwrite) {
  struct Case {
    const char* line;
    bool overwriteAll;
    bool skipAll;
  };
  // Starting from "ask" (false, false) and from "keep" (false, true).
  const Case fromAsk[] = {
      {"Overwrite", true, false},    {"Overwrite=", true, false},  {"Overwrite=1", true, false},
      {"Overwrite=0", false, false}, {"Overwrite=2", false, true}, {"Overwrite=9", false, false},
      {"Overwrite=x", false, false},
  };
  for (const Case& c : fromAsk) {
    for (ScriptPass pass : kAllPasses) {
      RecordingScriptHost host;
      host.SetComment(c.line);
      RunScript(pass, kStart);
      EXPECT_EQ(Options.OverwriteAll, c.overwriteAll) << c.line;
      EXPECT_EQ(Options.SkipAll, c.skipAll) << c.line;
    }
  }
  // From "keep", 9 shows that an unknown value keeps skip-all, while no value or 0 clears it.
  const Case fromKeep[] = {
      {"Overwrite", true, false}, {"Overwrite=0", false, false}, {"Overwrite=9", false, true}};
  for (const Case& c : fromKeep) {
    RecordingScriptHost host;
    Options.SkipAll = true;
    host.SetComment(c.line);
    RunScript(ScriptPass::PassDelete, kStart);
    EXPECT_EQ(Options.OverwriteAll, c.overwriteAll) << c.line;
    EXPECT_EQ(Options.SkipAll, c.skipAll) << c.line;
  }
}

std::string DisplayTextOf(const char* comment) {
  RecordingScriptHost host;
  host.Environment["NAME"] = "Tool";
  host.SetComment(comment);
  RunScript(ScriptPass::PassDialog, kStart);
  return Options.DisplayText == nullptr ? "<none>" : Options.DisplayText;
}

TEST(Script, TextPieces) {
  struct Case {
    const char* comment;
    const char* text;
  };
  // Pieces are joined by "<br>" and an empty first piece adds no separator. A Text value expands
  // %NAME% but a block keeps it as written. A bare "text" with no block gives an empty text, not
  // none.
  const Case cases[] = {
      {"Text=A\r\nText=B", "A<br>B"},
      {"Text=Install %NAME%", "Install Tool"},
      {"Text=", ""},
      // An empty first piece leaves nothing to separate from.
      {"Text=\nText=B", "B"},
      {"Text\r\n{\r\nline one\r\nline two\r\n}\r\n", "line one\r\nline two\r\n"},
      {"Text\r\n{\r\nno end %NAME%", "no end %NAME%\r\n"},
      {"Text=A\nText\n{\nB\n}\nText=C", "A<br>B\r\n<br>C"},
      {"text", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DisplayTextOf(c.comment), c.text) << c.comment;
  }
}

// Lines inside a Text block are both kept verbatim as display text and run as commands, in order
// with the lines after the block.
TEST(Script, LinesOfABlockAreCommandsToo) {
  RecordingScriptHost host;
  host.SetComment("Text\r\n{\r\nTitle=From the block\r\nPath=C:\\X\r\n}\r\nTitle=After");
  RunScript(ScriptPass::PassDialog, kStart);
  EXPECT_STREQ(Options.DisplayText, "Title=From the block\r\nPath=C:\\X\r\n");
  EXPECT_EQ(host.Calls, (Calls{"caption start From the block", "destination start C:\\X",
                               "choice start C:\\X", "caption start After"}));
}

// Each License replaces the license text, so the last one wins even with an empty block; only a
// non-empty value sets the caption, so just "Agreement" is shown.
TEST(Script, License) {
  RecordingScriptHost host;
  host.SetComment("License\n{\nFirst\n}\nLicense=Agreement\n{\n<b>Second</b>\n}\nLicense=\n");
  RunScript(ScriptPass::PassLicense, kLicense);
  // The last License wins, even with an empty block; an empty value keeps the caption.
  EXPECT_STREQ(Options.LicenseText, "");
  EXPECT_EQ(host.Calls, Calls{"caption license Agreement"});
  // Trailing blanks in the block are dropped, and the license never becomes the display text.
  host.SetComment("License=Agreement\n{\n<b>Second</b>   \n}\n");
  RunScript(ScriptPass::PassLicense, kLicense);
  EXPECT_STREQ(Options.LicenseText, "<b>Second</b>\r\n");
  EXPECT_EQ(Options.DisplayText, nullptr);
}

struct PathCase {
  const char* line;
  const char* destination;
};

// A bare relative folder is placed under the program-files folder and a ".\\" one under
// C:\Downloads; UNC, rooted, drive and drive-relative paths stay as given. Environment references
// expand, quotes go only at both ends, and an empty value gives the program-files folder with its
// backslash. Each case offers the same path as destination and choice.
TEST(Script, PathResolution) {
  const PathCase cases[] = {
      {"Path=Vendor\\App", "C:\\Program Files\\Vendor\\App"},
      {"Path=.\\Sub", "C:\\Downloads\\Sub"},
      {"Path=\\\\server\\share\\x", "\\\\server\\share\\x"},
      {"Path=\\Apps", "\\Apps"},
      {"Path=D:\\Apps", "D:\\Apps"},
      {"Path=d:rel", "d:rel"},
      {"Path=%TEMP%\\App", "C:\\Tmp\\App"},
      {"Path=\"C:\\My Apps\\X\"", "C:\\My Apps\\X"},
      {"Path=\"Vendor\\My App\"", "C:\\Program Files\\Vendor\\My App"},
      // A quote is removed only at the start and the end.
      {"Path=C:\\A\"B", "C:\\A\"B"},
      {"Path=", "C:\\Program Files\\"},
  };
  for (const PathCase& c : cases) {
    RecordingScriptHost host;
    host.Environment["TEMP"] = "C:\\Tmp";
    host.SetComment(c.line);
    RunScript(ScriptPass::PassDialog, kStart);
    EXPECT_STREQ(Options.ScriptPath, c.destination) << c.line;
    EXPECT_EQ(host.Calls, (Calls{std::string("destination start ") + c.destination,
                                 std::string("choice start ") + c.destination}))
        << c.line;
  }
}

// A program-files folder ending in a backslash gets no second one, e.g. "E:\\Progs\\" +
// "Vendor\\App"; an empty value, or none in the registry, leaves the folder relative.
TEST(Script, PathWithProgramFilesVariants) {
  struct Case {
    bool hasValue;
    const char* programFiles;
    const char* destination;
  };
  const Case cases[] = {
      {true, "E:\\Progs\\", "E:\\Progs\\Vendor\\App"},
      {true, "", "Vendor\\App"},
      // Nothing in the registry: the folder stays relative.
      {false, "ignored", "Vendor\\App"},
  };
  for (const Case& c : cases) {
    RecordingScriptHost host;
    host.HasProgramFiles = c.hasValue;
    host.ProgramFiles = c.programFiles;
    host.SetComment("Path=Vendor\\App");
    RunScript(ScriptPass::PassDialog, kStart);
    EXPECT_STREQ(Options.ScriptPath, c.destination) << c.programFiles;
  }
  // Too long for the program-files folder: the folder alone.
  RecordingScriptHost host;
  // 603 plus 500 characters do not fit, so the relative part is dropped and only the program-files
  // folder with a backslash remains.
  host.ProgramFiles = "C:\\" + std::string(600, 'p');
  host.SetComment("Path=" + std::string(500, 'v'));
  RunScript(ScriptPass::PassDialog, kStart);
  EXPECT_EQ(std::string(Options.ScriptPath), host.ProgramFiles + "\\");
}

TEST(Script, PathIgnoredWhenTooLongOrDestinationGiven) {
  RecordingScriptHost host;
  // "C:\\" plus 1021 characters is 1024 long, so Path is ignored; with the leading quote removed,
  // "C:\\" plus 1020 is 1023 and still acts.
  host.SetComment("Path=C:\\" + std::string(1021, 'x'));
  RunScript(ScriptPass::PassDialog, kStart);
  EXPECT_TRUE(host.Calls.empty());
  // 1023 characters after the quote still count.
  host.SetComment("Path=\"C:\\" + std::string(1020, 'x'));
  RunScript(ScriptPass::PassDialog, kStart);
  EXPECT_EQ(host.Calls.size(), 2u);

  // -d given: Path does nothing.
  RecordingScriptHost second;
  // With a destination given on the command line, Path neither calls the host nor sets the script
  // path.
  CopyBounded(Options.DestPath, "C:\\Given", sizeof(Options.DestPath));
  second.SetComment("Path=C:\\Script");
  RunScript(ScriptPass::PassDialog, kStart);
  EXPECT_TRUE(second.Calls.empty());
  EXPECT_STREQ(Options.ScriptPath, "");
}

TEST(Script, SavePathOffersTheRememberedDestination) {
  RecordingScriptHost host;
  host.SavedPaths["C:\\Program Files\\App"] = "D:\\Chosen";
  // The saved choice is looked up by the resolved script path, C:\Program Files\App.
  host.SetComment("SavePath\r\nPath=App");
  // SavePath acts in the start pass only.
  RunScript(ScriptPass::PassDialog, kStart);
  EXPECT_FALSE(Options.RememberPath);
  EXPECT_EQ(host.Calls, (Calls{"destination start C:\\Program Files\\App",
                               "choice start C:\\Program Files\\App"}));
  host.Calls.clear();
  // After the start pass turns remembering on, the dialog offers the saved folder as destination
  // and both folders as choices, script path first, while the script path itself stays as written.
  RunScript(ScriptPass::PassStart, kStart);
  EXPECT_TRUE(Options.RememberPath);
  RunScript(ScriptPass::PassDialog, kStart);
  EXPECT_STREQ(Options.ScriptPath, "C:\\Program Files\\App");
  EXPECT_EQ(host.Calls, (Calls{"destination start D:\\Chosen",
                               "choice start C:\\Program Files\\App", "choice start D:\\Chosen"}));
  // Nothing remembered for this path: one choice.
  host.Calls.clear();
  // With nothing saved for the path, only the usual destination and choice remain.
  host.SavedPaths.clear();
  RunScript(ScriptPass::PassDialog, kStart);
  EXPECT_EQ(host.Calls.size(), 2u);
}

TEST(Script, TempModeStartPass) {
  struct Case {
    int before;
    int after;
  };
  // -s / -s1 keep 1; 0 becomes 2; the script's 3..9 and -s2's 2 stay.
  const Case cases[] = {{0, 2}, {1, 1}, {2, 2}, {5, 5}};
  for (const Case& c : cases) {
    RecordingScriptHost host;
    Options.SilentMode = c.before;
    host.SetComment("TempMode=Extract to a temporary folder?");
    RunScript(ScriptPass::PassStart, kStart);
    EXPECT_EQ(Options.SilentMode, c.after);
    EXPECT_TRUE(Options.UseTempFolder);
    EXPECT_TRUE(host.Calls.empty());
  }
}

TEST(Script, TempModeFolderIsTheFirstFreeName) {
  RecordingScriptHost host;
  // ZofSFX0, 1 and 3 exist, so the gap at 2 is taken rather than the number after the highest.
  host.Existing = {"C:\\Temp\\ZofSFX0", "C:\\Temp\\ZofSFX1", "C:\\Temp\\ZofSFX3"};
  host.SetComment("TempMode");
  RunScript(ScriptPass::PassAfterLicense, kStart);
  EXPECT_EQ(host.Calls, Calls{"destination start C:\\Temp\\ZofSFX2"});
  EXPECT_FALSE(Options.TempModeDeclined);
}

TEST(Script, TempModeQuestion) {
  struct Case {
    const char* value;
    const char* asked;
  };
  // The question and the caption, shown in brackets, are split by the first unquoted comma or,
  // when no comma is present, by the first '@'. A quoted field keeps its comma, "\\n" becomes a
  // line break and "\\\\" one backslash; the caption may be empty.
  const Case cases[] = {
      {"Unpack now?@My Setup", "ask start [My Setup] Unpack now?"},
      {"Unpack now?,My Setup", "ask start [My Setup] Unpack now?"},
      {"Unpack now?", "ask start [] Unpack now?"},
      // A comma anywhere makes '@' ordinary.
      {"Mail a@b.c?,Setup", "ask start [Setup] Mail a@b.c?"},
      {"\"Yes, now?\",Caption", "ask start [Caption] Yes, now?"},
      {"Line one\\nLine two\\\\x@C", "ask start [C] Line one\nLine two\\x"},
      {"Q@A@B", "ask start [A@B] Q"},
  };
  for (const Case& c : cases) {
    // Both answers are tried; "no" ends the start window, marks temp mode declined and requests
    // cancel.
    for (bool yes : {true, false}) {
      RecordingScriptHost host;
      host.Answers = {yes};
      host.SetComment(std::string("TempMode=") + c.value);
      RunScript(ScriptPass::PassAfterLicense, kStart);
      Calls expected = {"destination start C:\\Temp\\ZofSFX0", c.asked};
      if (!yes) expected.push_back("end start");
      EXPECT_EQ(host.Calls, expected) << c.value;
      EXPECT_EQ(Options.TempModeDeclined, !yes);
      EXPECT_EQ(RunState, yes ? RunStateValue::Running : RunStateValue::CancelRequested);
    }
  }
}

TEST(Script, TempModeQuestionLimitsAndSilentStart) {
  RecordingScriptHost host;
  host.Answers = {true};
  // A 3000-character question is asked cut to 2047 characters.
  host.SetComment("TempMode=" + std::string(3000, 'q'));
  RunScript(ScriptPass::PassAfterLicense, kStart);
  ASSERT_EQ(host.Calls.size(), 2u);
  EXPECT_EQ(host.Calls[1], "ask start [] " + std::string(2047, 'q'));

  // Started with -s, -s1 or -s2: no question, the folder is still chosen.
  RecordingScriptHost silent;
  // A silent start from the command line skips the question; the start pass runs first to turn
  // temp mode on, and the folder is still chosen.
  Options.SilentFromCommandLine = true;
  silent.SetComment("TempMode=Really?@Setup");
  RunScript(ScriptPass::PassStart, kStart);
  RunScript(ScriptPass::PassAfterLicense, kStart);
  EXPECT_EQ(silent.Calls, Calls{"destination start C:\\Temp\\ZofSFX0"});
  EXPECT_TRUE(Options.UseTempFolder);
  EXPECT_FALSE(Options.TempModeDeclined);
}

// A whole installer script through the passes in the start dialog's order.
TEST(Script, FullRun) {
  RecordingScriptHost host;
  host.Environment["sfxname"] = "C:\\dl\\setup.exe";
  host.SetComment(
      ";The comment below is the installer script\r\n"
      "Path=Acme\\Tool\r\n"
      "SavePath\r\n"
      "Silent=3\r\n"
      "Overwrite=2\r\n"
      "Title=Acme Tool\r\n"
      "Text\r\n"
      "{\r\n"
      "Welcome.  Started from %sfxname%\r\n"
      "}\r\n"
      "License=Licence\r\n"
      "{\r\n"
      "Terms</p>\r\n"
      "}\r\n"
      "Presetup=check.exe\r\n"
      "Delete=old\\*.dll\r\n"
      "Shortcut=D,tool.exe,,Acme Tool,,\r\n"
      "Setup=tool.exe /first\r\n");
  RunScript(ScriptPass::PassStart, kStart);
  EXPECT_TRUE(Options.RememberPath);
  EXPECT_EQ(Options.SilentMode, 3);
  EXPECT_TRUE(Options.SkipAll);
  RunScript(ScriptPass::PassDialog, kStart);
  EXPECT_STREQ(Options.DisplayText, "Welcome.  Started from %sfxname%\r\n");
  RunScript(ScriptPass::PassLicense, kLicense);
  EXPECT_STREQ(Options.LicenseText, "Terms</p>\r\n");
  RunScript(ScriptPass::PassAfterLicense, kStart);
  RunScript(ScriptPass::PassPresetup, kStart);
  RunScript(ScriptPass::PassDelete, kStart);
  RunScript(ScriptPass::PassShortcuts, kStart);
  RunScript(ScriptPass::PassSetup, nullptr);
  EXPECT_EQ(host.Calls,
            (Calls{"destination start C:\\Program Files\\Acme\\Tool",
                   "choice start C:\\Program Files\\Acme\\Tool", "caption start Acme Tool",
                   "caption license Licence", "presetup check.exe", "delete old\\*.dll",
                   "shortcut|D|tool.exe||Acme Tool||", "setup tool.exe /first"}));
}

}  // namespace

#include "sfx/script_saved_path.hpp"

namespace {

// Each ':' and each '\\' or '/' becomes '%', so "C:\\" gives "C%%"; a small buffer keeps as many
// characters as fit before the terminator, three in a buffer of four.
TEST(Script, SavedPathValueNames) {
  struct Case {
    const char* path;
    const char* name;
  };
  const Case cases[] = {
      {"C:\\Program Files\\App", "C%%Program Files%App"},
      {"\\\\server/share", "%%server%share"},
      {"", ""},
  };
  for (const Case& c : cases) {
    char name[kMaxPath];
    SavedPathValueName(c.path, name, sizeof(name));
    EXPECT_STREQ(name, c.name) << c.path;
  }
  char small[4];
  SavedPathValueName("C:\\abc", small, sizeof(small));
  EXPECT_STREQ(small, "C%%");
}

}  // namespace
