// The translator: finding the block in a file, decoding it, the lookup and
// its cut rules, the reading direction, and the translation and scaling of a
// dialog through a scripted window substitute.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "generated/message_ids.hpp"
#include "platform/error_reporter.hpp"
#include "sfx/message_translator.hpp"
#include "sfx/translation_key.hpp"

namespace fs = std::filesystem;

namespace {

const std::string kMarker = std::string("**") + "*messages**";
const std::string kSignature = std::string("Zo") + "f!\x1A\x07";

std::string Key(char kind, const char* context, const char* text) {
  char digits[9];
  FormatTranslationKey(TranslationKey(kind, context, text), digits);
  return digits;
}

// An entry line for a message of the string table.
std::string MessageEntry(const char* english, const std::string& value) {
  return Key(kTranslationKindMessage, nullptr, english) + "=\"" + value + "\"\n";
}

std::string DialogEntry(const char* dialog, const char* english, const std::string& value) {
  return Key(kTranslationKindDialog, dialog, english) + "=\"" + value + "\"\n";
}

class TranslatorFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = fs::temp_directory_path() /
            ("zof_translator_" + std::to_string(std::random_device{}()) + ".exe");
  }
  void TearDown() override { fs::remove(path_); }

  // Writes the file and loads it into translator_.
  bool LoadFile(const std::string& bytes) {
    std::ofstream(path_, std::ios::binary) << bytes;
    return translator_.Load(path_.c_str());
  }
  std::string Translated(const char* english, size_t size = 256) {
    std::vector<char> out(size);
    translator_.Translate(english, out.data(), out.size(), nullptr, kTranslationKindMessage);
    return out.data();
  }

  fs::path path_;
  MessageTranslator translator_;
};

// A stand-in for the module's program image: bytes that hold neither pattern.
std::string Filler(size_t size) {
  std::string bytes(size, 0);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>("MZ\x90program*\x00"[i % 12]);
  return bytes;
}

TEST_F(TranslatorFile, WithoutABlockEverythingStaysEnglishAndLeftToRight) {
  EXPECT_FALSE(LoadFile(Filler(20000) + kSignature + "archive"));
  EXPECT_EQ(Translated("Close"), "Close");
  translator_.SetDirection(false);
  EXPECT_FALSE(translator_.RightToLeft);
  // A missing file is the same.
  EXPECT_FALSE(translator_.Load((path_.string() + ".missing").c_str()));
  EXPECT_FALSE(translator_.Loaded());
}

TEST_F(TranslatorFile, BlockPositions) {
  struct Case {
    size_t position;
    bool found;
  };
  const Case cases[] = {
      {0, true},       {8175, true},  // the last start the first window tests
      {8180, true},                   // across the border of the first two windows
      {8191, true},    {8192 * 5 - 6, true},
      {523264, true},  // the last start the 64 windows test (63 * 8176 + 8176)
      {523265, false},
  };
  const std::string block = kMarker + " German\r\n" + MessageEntry("Close", "Schliessen");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(LoadFile(Filler(c.position) + block + Filler(10000)), c.found);
    EXPECT_EQ(Translated("Close"), c.found ? "Schliessen" : "Close");
  }
}

TEST_F(TranslatorFile, TheSearchStopsAtTheArchive) {
  const std::string block = kMarker + "\n" + MessageEntry("Close", "Schliessen");
  // A block after the archive is never found, even in the same window.
  EXPECT_FALSE(LoadFile(Filler(3000) + kSignature + Filler(100) + block));
  EXPECT_FALSE(LoadFile(Filler(3000) + kSignature + Filler(40000) + block));
  // Five of the six signature bytes do not stop it.
  EXPECT_TRUE(LoadFile(Filler(3000) + kSignature.substr(0, 5) + Filler(10) + block + kSignature));
  EXPECT_EQ(Translated("Close"), "Schliessen");
}

TEST_F(TranslatorFile, AtMost64KiBAreReadUpToTheFirstZeroByte) {
  std::string block = kMarker + "\n" + MessageEntry("Close", "Schliessen");
  // The next entry begins 5 bytes before the end of what is read.
  block += std::string(65536 - 5 - 1 - block.size(), 'x') + "\n";
  const std::string late = MessageEntry("Cancel", "Abbrechen");
  EXPECT_TRUE(LoadFile(Filler(100) + block + late));
  EXPECT_EQ(translator_.Length(), 65536u);
  EXPECT_EQ(Translated("Close"), "Schliessen");
  EXPECT_EQ(Translated("Cancel"), "Cancel");

  EXPECT_TRUE(LoadFile(kMarker + "\n" + MessageEntry("Close", "Zu") + std::string(1, '\0') +
                       MessageEntry("Cancel", "Abbrechen")));
  EXPECT_EQ(Translated("Close"), "Zu");
  EXPECT_EQ(Translated("Cancel"), "Cancel");
}

TEST_F(TranslatorFile, EscapesAndLineEndsAreDecoded) {
  EXPECT_TRUE(LoadFile(kMarker + "\r\nA\\nB\\rC\\tD\\\"E\\\\F\\xG\\\r\n\rH\n"));
  EXPECT_EQ(std::string(translator_.Text()),
            kMarker + "\x0C\x0C" + "A\nB\rC\tD\"E\\F\\xG\\\x0C\x0C\x0C" + "H\x0C");
  EXPECT_EQ(translator_.Length(), std::string(translator_.Text()).size());

  // An escaped line break inside a translation.
  EXPECT_TRUE(LoadFile(kMarker + "\n" + MessageEntry("Close", "Zwei\\nZeilen \\\"hier\\\"")));
  EXPECT_EQ(Translated("Close"), "Zwei\nZeilen \"hier\"");
}

TEST_F(TranslatorFile, EntryLinesAndTheirCutRules) {
  const std::string close = Key(kTranslationKindMessage, nullptr, "Close");
  struct Case {
    std::string line;
    size_t size;
    const char* expected;
  };
  const Case cases[] = {
      {close + "=\"Schliessen\"", 256, "Schliessen"},
      {close + "=\"Schliessen\"  remark \"", 256, "Schliessen\"  remark "},
      {close + "=\"Schliessen\" remark", 256, "Schliessen"},
      {close + "=\"Say \"hi\" now\"", 256, "Say \"hi\" now"},
      {close + "=\"\"", 256, ""},
      // Cut to the buffer, then at the last double quote that is left.
      {close + "=\"Schliessen\"", 6, "Schli"},
      {close + "=\"Sch\"liessen\"", 8, "Sch"},
      // No closing quote: the rest of the line.
      {close + "=\"Schliessen", 256, "Schliessen"},
      // Not an entry.
      {close + " =\"Schliessen\"", 256, "Close"},
      {close + "=Schliessen", 256, "Close"},
      {" " + close + "=\"Schliessen\"", 256, "Close"},
      {"x" + close.substr(1) + "=\"Schliessen\"", 256, "Close"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    for (const char* end : {"\n", "\r\n", ""}) {
      EXPECT_TRUE(LoadFile(kMarker + "\n" + c.line + end));
      EXPECT_EQ(Translated("Close", c.size), c.expected);
    }
  }
  // A key in upper-case digits does not match.
  std::string upper = Key(kTranslationKindMessage, nullptr, "Cancel");
  for (char& c : upper) c = static_cast<char>(toupper(c));
  ASSERT_NE(upper, Key(kTranslationKindMessage, nullptr, "Cancel"));
  EXPECT_TRUE(LoadFile(kMarker + "\n" + upper + "=\"Abbrechen\"\n"));
  EXPECT_EQ(Translated("Cancel"), "Cancel");

  // The first match wins; other kinds and contexts have other keys.
  EXPECT_TRUE(LoadFile(kMarker + "\n" + MessageEntry("Close", "Erste") +
                       MessageEntry("Close", "Zweite") + DialogEntry("STARTDLG", "Close", "Zu")));
  EXPECT_EQ(Translated("Close"), "Erste");
  char out[64];
  translator_.Translate("Close", out, sizeof(out), "STARTDLG", kTranslationKindDialog);
  EXPECT_STREQ(out, "Zu");
  translator_.Translate("Close", out, sizeof(out), "RENAMEDLG", kTranslationKindDialog);
  EXPECT_STREQ(out, "Close");
  // In place, as LoadMessage does it; an untranslated text stays put.
  char buffer[256] = "Close";
  translator_.Translate(buffer, buffer, sizeof(buffer), nullptr, kTranslationKindMessage);
  EXPECT_STREQ(buffer, "Erste");
  translator_.Translate("Abort", out, 4, nullptr, kTranslationKindMessage);
  EXPECT_STREQ(out, "Abo");
}

TEST_F(TranslatorFile, ReadingDirection) {
  struct Case {
    std::string value;
    bool hasRtlDialog;
    bool rightToLeft;
  };
  const Case cases[] = {
      {"RTL", false, true},  {"rtl", false, false}, {"RTL ", false, false},
      {"LTR", false, false}, {"LTR", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_TRUE(LoadFile(kMarker + "\n" + DialogEntry("LTR", "LTR", c.value)));
    translator_.SetDirection(c.hasRtlDialog);
    EXPECT_EQ(translator_.RightToLeft, c.rightToLeft);
  }
}

TEST_F(TranslatorFile, LoadMessageGoesThroughTheInstalledTranslator) {
  EXPECT_TRUE(LoadFile(kMarker + "\n" + MessageEntry("Close", "Schliessen")));
  SetTranslator(&translator_);
  EXPECT_STREQ(LoadMessage(MsgClose), "Schliessen");
  // An id without a string gives the empty text, whose key is that of "s"
  // alone: one entry for it gives every such id the same text.
  EXPECT_STREQ(LoadMessage(999), "");
  EXPECT_TRUE(LoadFile(kMarker + "\n" + MessageEntry("", "leer")));
  EXPECT_EQ(Key(kTranslationKindMessage, nullptr, ""), Key('s', nullptr, ""));
  EXPECT_STREQ(LoadMessage(999), "leer");
  EXPECT_STREQ(LoadMessage(998), "leer");
  SetTranslator(nullptr);
  EXPECT_STREQ(LoadMessage(MsgClose), "Close");
  EXPECT_STREQ(LoadMessage(999), "");
}

// A dialog and its children as the translator sees them; records what it does.
class ScriptedDialog : public DialogWindows {
 public:
  struct Window {
    WindowRect Rect;
    std::string Text;
  };
  // Window 0 is the dialog, 1.. its children.
  std::vector<Window> Windows;
  WindowRect Client;
  std::vector<std::string> Calls;
  bool WrapAround = false;
  bool Mirrored = false;

  static void* Handle(size_t index) { return reinterpret_cast<void*>(index + 1); }
  static size_t Index(void* window) { return reinterpret_cast<size_t>(window) - 1; }

  WindowRect ScreenRect(void* window) override { return Windows[Index(window)].Rect; }
  WindowRect ClientRect(void*) override { return Client; }
  void Resize(void* window, int width, int height) override {
    // The left edge stays; the children of a mirrored dialog keep their
    // distances from the right edge.
    WindowRect& rect = Windows[Index(window)].Rect;
    const int grown = rect.Left + width - rect.Right;
    rect.Right += grown;
    rect.Bottom = rect.Top + height;
    if (Mirrored) {
      for (size_t i = 1; i < Windows.size(); ++i) {
        Windows[i].Rect.Left += grown;
        Windows[i].Rect.Right += grown;
      }
    }
    Calls.push_back("resize " + std::to_string(Index(window)) + " " + std::to_string(width) + "x" +
                    std::to_string(height));
  }
  void Place(void* window, int x, int y, int width, int height) override {
    Calls.push_back("place " + std::to_string(Index(window)) + " " + std::to_string(x) + "," +
                    std::to_string(y) + " " + std::to_string(width) + "x" + std::to_string(height));
  }
  void GetText(void* window, char* buffer, int size) override {
    snprintf(buffer, static_cast<size_t>(size), "%s", Windows[Index(window)].Text.c_str());
  }
  void SetText(void* window, const char* text) override {
    Windows[Index(window)].Text = text;
    Calls.push_back("text " + std::to_string(Index(window)) + " " + text);
  }
  void* FirstChild(void*) override { return Windows.size() > 1 ? Handle(1) : nullptr; }
  void* NextChild(void* child) override {
    size_t next = Index(child) + 1;
    if (next < Windows.size()) return Handle(next);
    return WrapAround ? Handle(1) : nullptr;
  }
  int DialogFrameHeight() override { return 3; }
  void MirrorLayout(void* window) override {
    Calls.push_back("mirror " + std::to_string(Index(window)));
  }
};

// A dialog at (100,200) of 317x241 pixels with a client area of 311x216
// (bw = 7, bh = 26) and three children.
ScriptedDialog SampleDialog() {
  ScriptedDialog d;
  d.Windows = {{{100, 200, 417, 441}, "Setup"},
               {{110, 230, 185, 253}, "Install"},
               {{96, 226, 300, 400}, ""},
               {{400, 426, 412, 437}, "Cancel"}};
  d.Client = {0, 0, 311, 216};
  return d;
}

TEST_F(TranslatorFile, DialogSizeArithmetic) {
  struct Case {
    std::string size;
    bool rightToLeft;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      // Width and height from the client area plus the frame; children from
      // their place in the client area (x - bw/2, y - (bh - frame)); every
      // division truncates toward zero (-10.5 gives -10).
      {"150*100",
       false,
       {"resize 0 473x242", "place 1 10,7 114x24", "place 2 -10,3 307x175",
        "place 3 445,203 19x12"}},
      {"100*50",
       false,
       {"resize 0 318x134", "place 1 7,3 76x12", "place 2 -7,1 205x87", "place 3 297,101 13x6"}},
      // Mirrored: children measured from the right edge (which the resize
      // has moved, and the children with it).
      {"150*100",
       true,
       {"resize 0 473x242", "place 1 343,7 114x24", "place 2 171,3 307x175",
        "place 3 3,203 19x12"}},
      // No digits count as 0; a sign is no digit.
      {"*", false, {"resize 0 7x26", "place 1 0,0 0x0", "place 2 0,0 0x0", "place 3 0,0 0x0"}},
      {"-150*100",
       false,
       {"resize 0 7x242", "place 1 0,7 0x24", "place 2 0,3 0x175", "place 3 0,203 0x12"}},
      // Without an asterisk, or at 100*100, nothing moves.
      {"150", false, {}},
      {"100*100", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size + (c.rightToLeft ? " mirrored" : ""));
    EXPECT_TRUE(LoadFile(kMarker + "\n" + DialogEntry("STARTDLG", "", c.size)));
    translator_.RightToLeft = c.rightToLeft;
    ScriptedDialog dialog = SampleDialog();
    dialog.Mirrored = c.rightToLeft;
    translator_.TranslateDialog(dialog, ScriptedDialog::Handle(0), "STARTDLG");
    std::vector<std::string> moves;
    for (const std::string& call : dialog.Calls) {
      if (call.compare(0, 4, "text") != 0) moves.push_back(call);
    }
    EXPECT_EQ(moves, c.calls);
  }
}

TEST_F(TranslatorFile, DialogTexts) {
  EXPECT_TRUE(LoadFile(kMarker + "\n" + DialogEntry("STARTDLG", "Setup", "Installation") +
                       DialogEntry("STARTDLG", "Install", "Installieren") +
                       DialogEntry("STARTDLG", "", "100*100") +
                       DialogEntry("RENAMEDLG", "Cancel", "Abbrechen")));
  ScriptedDialog dialog = SampleDialog();
  translator_.TranslateDialog(dialog, ScriptedDialog::Handle(0), "STARTDLG");
  // Every non-empty text is set, translated or not; the empty one keeps
  // clear of the size entry's key.
  EXPECT_EQ(dialog.Calls, (std::vector<std::string>{"text 0 Installation", "text 1 Installieren",
                                                    "text 3 Cancel"}));
  // An empty caption stays empty.
  dialog = SampleDialog();
  dialog.Windows[0].Text = "";
  translator_.TranslateDialog(dialog, ScriptedDialog::Handle(0), "STARTDLG");
  EXPECT_EQ(dialog.Windows[0].Text, "");
}

TEST_F(TranslatorFile, TheChildWalkEnds) {
  EXPECT_TRUE(LoadFile(kMarker + "\n" + DialogEntry("STARTDLG", "x", "y")));
  // A walk that comes back to the first child stops there.
  ScriptedDialog dialog = SampleDialog();
  dialog.WrapAround = true;
  translator_.TranslateDialog(dialog, ScriptedDialog::Handle(0), "STARTDLG");
  EXPECT_EQ(dialog.Calls.size(), 3u);
  // At most 512 children (the caption and 511 of them have texts).
  dialog = SampleDialog();
  dialog.Windows.resize(601, {{0, 0, 1, 1}, "x"});
  translator_.TranslateDialog(dialog, ScriptedDialog::Handle(0), "STARTDLG");
  EXPECT_EQ(dialog.Calls.size(), 512u);
  EXPECT_EQ(dialog.Windows[512].Text, "y");
  EXPECT_EQ(dialog.Windows[513].Text, "x");
}

TEST_F(TranslatorFile, DialogHook) {
  EXPECT_TRUE(LoadFile(kMarker + "\n" + DialogEntry("STARTDLG", "Setup", "Installation")));
  for (bool rightToLeft : {false, true}) {
    translator_.RightToLeft = rightToLeft;
    ScriptedDialog dialog = SampleDialog();
    void* handle = ScriptedDialog::Handle(0);
    translator_.DialogHook(dialog, handle, DialogEvent::FontSet, "STARTDLG");
    translator_.DialogHook(dialog, handle, DialogEvent::Other, "STARTDLG");
    EXPECT_EQ(dialog.Calls.size(), rightToLeft ? 1u : 0u);
    translator_.DialogHook(dialog, handle, DialogEvent::Initialised, "STARTDLG");
    EXPECT_EQ(dialog.Windows[0].Text, "Installation");
  }
}

}  // namespace
