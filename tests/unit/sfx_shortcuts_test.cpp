// Shortcut commands: folder kinds, target and arguments, the link path, and
// the whole command against a recording maker.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "sfx/shortcut_maker.hpp"

namespace {

class RecordingMaker : public ShortcutMaker {
 public:
  // Every probe is kept in Probes, in order, whether or not the name exists.
  bool FileExists(const char* name) override {
    Probes.push_back(name);
    return Existing.count(name) != 0;
  }
  void FullPathName(const char* name, char* path) override {
    snprintf(path, kMaxPath, "C:\\dest\\%s", name);
  }
  // The kind is recorded, and an empty Folder means that folder is unknown, which answers false.
  bool SpecialFolderPath(int kind, char* path) override {
    Kinds.push_back(kind);
    snprintf(path, kMaxPath, "%s", Folder.c_str());
    return !Folder.empty();
  }
  void MakeFolders(const char* linkPath) override {
    Log.push_back(std::string("mkdir ") + linkPath);
  }
  bool CreateShellLink(const char* target, const char* linkPath, const char* description,
                       const char* arguments, const char* iconFile) override {
    // A null field logs as "-" and any other one in brackets, so an empty string shows as "[]" and
    // stays distinct from null.
    auto text = [](const char* s) { return s != nullptr ? "[" + std::string(s) + "]" : "-"; };
    Log.push_back(std::string("link ") + target + " -> " + linkPath + " " + text(description) +
                  " " + text(arguments) + " " + text(iconFile));
    return true;
  }
  void NotifyFolderChanged(const char* folder) override {
    Log.push_back(std::string("notify ") + folder);
  }

  std::set<std::string> Existing;
  std::string Folder = "C:\\Users\\u\\Desktop";
  std::vector<std::string> Probes;
  std::vector<int> Kinds;
  std::vector<std::string> Log;
};

// Only the first character counts, in any case: P gives 2, S 11, T 7; anything else, even an empty
// field or a leading blank, gives 16.
TEST(ShortcutFieldsTest, FolderKindFromTheFirstCharacter) {
  const std::pair<const char*, int> cases[] = {
      {"P", 2}, {"p", 2},  {"Programs", 2}, {"S", 11}, {"s", 11},  {"T", 7},
      {"t", 7}, {"D", 16}, {"", 16},        {"x", 16}, {" P", 16},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortcutFolderKind(c.first), c.second) << c.first;
}

TEST(ShortcutFieldsTest, TargetAndArguments) {
  struct Case {
    const char* Field;
    const char* Target;
    const char* Arguments;
  };
  // An unquoted field splits only at a blank or '/', after the longest prefix that exists; blanks
  // between the target and the arguments go ("app.exe  /x   y" gives "/x   y"), while a quoted
  // target keeps the blank after its closing quote.
  const Case cases[] = {
      // Quoted: the arguments are everything after the closing quote.
      {"\"My App\\app.exe\" /x y", "My App\\app.exe", " /x y"},
      {"\"My App\\app.exe\"", "My App\\app.exe", ""},
      {"\"no closing quote", "no closing quote", ""},
      {"\"\"", "\"", ""},
      // The whole field exists: no split.
      {"tool.exe", "tool.exe", ""},
      {"My Tool.exe", "My Tool.exe", ""},
      // The longest existing prefix wins.
      {"app.exe  /x   y", "app.exe", "/x   y"},
      {"app.exe/q", "app.exe", "/q"},
      {"My Tool.exe -v", "My Tool.exe", "-v"},
      {"app.exe arg.exe more", "app.exe arg.exe", "more"},
      // Nothing before a blank or '/' exists: the target stays whole.
      {"missing.exe /x", "missing.exe /x", ""},
  };
  for (const Case& c : cases) {
    RecordingMaker maker;
    // A fresh maker for each case, so probes from one case do not mix with the next; several names
    // contain blanks to test prefixes that cross a blank.
    maker.Existing = {"tool.exe", "My Tool.exe", "app.exe", "app.exe arg.exe"};
    char target[kMaxPath];
    char arguments[kMaxPath];
    SplitShortcutTarget(c.Field, maker, target, arguments);
    EXPECT_STREQ(target, c.Target) << c.Field;
    EXPECT_STREQ(arguments, c.Arguments) << c.Field;
  }
}

TEST(ShortcutFieldsTest, LinkPath) {
  struct Case {
    const char* Folder;
    const char* Subfolder;
    const char* Name;
    const char* Target;
    const char* Path;
    const char* LinkFolder;
  };
  // By these cases: the folder gains a backslash if it has none; a name gets ".lnk" unless it
  // already ends so, in any case; only the last part of a name or target names the link;
  // LinkFolder is folder and subfolder with a closing backslash.
  const Case cases[] = {
      {"C:\\Desk", "", "", "setup.exe", "C:\\Desk\\setup.exe.lnk", "C:\\Desk\\"},
      {"C:\\Desk\\", "", "My App", "app.exe", "C:\\Desk\\My App.lnk", "C:\\Desk\\"},
      {"C:\\Desk", "", "Ready.LNK", "app.exe", "C:\\Desk\\Ready.LNK", "C:\\Desk\\"},
      {"C:\\Desk", "", "x.lnk.txt", "app.exe", "C:\\Desk\\x.lnk.txt.lnk", "C:\\Desk\\"},
      {"C:\\Progs", "Vendor\\App", "", "bin\\app.exe", "C:\\Progs\\Vendor\\App\\app.exe.lnk",
       "C:\\Progs\\Vendor\\App\\"},
      {"C:\\Progs", "Vendor\\", "Other\\Name", "app.exe", "C:\\Progs\\Vendor\\Name.lnk",
       "C:\\Progs\\Vendor\\"},
      // Without a name the whole field 2, arguments included, names the link.
      {"C:\\Desk", "", "", "app.exe -x", "C:\\Desk\\app.exe -x.lnk", "C:\\Desk\\"},
      // Quotes cannot be in a file name.
      {"C:\\Desk", "", "", "\"My App.exe\"", "C:\\Desk\\My App.exe.lnk", "C:\\Desk\\"},
  };
  for (const Case& c : cases) {
    char path[kMaxPath];
    char folder[kMaxPath];
    ASSERT_TRUE(ShortcutLinkPath(c.Folder, c.Subfolder, c.Name, c.Target, path, folder))
        << c.Name << c.Target;
    EXPECT_STREQ(path, c.Path);
    EXPECT_STREQ(folder, c.LinkFolder);
  }
  // A path that does not fit makes no link rather than a cut one.
  std::string longName(kMaxPath - 12, 'n');
  char path[kMaxPath];
  char folder[kMaxPath];
  EXPECT_FALSE(ShortcutLinkPath("C:\\Desk", "", longName.c_str(), "", path, folder));
  EXPECT_TRUE(ShortcutLinkPath("C:\\Desk", "", longName.substr(0, kMaxPath - 13).c_str(), "", path,
                               folder));
  // A subfolder too long to fit refuses the link the same way a long name does.
  EXPECT_FALSE(ShortcutLinkPath("C:\\Desk", longName.c_str(), "a", "", path, folder));
}

TEST(CreateShortcutTest, DesktopLinkToAnExtractedProgram) {
  RecordingMaker maker;
  maker.Existing = {"setup.exe"};
  const char* fields[kShortcutFieldCount] = {"D", "setup.exe", "", "", "", ""};
  // The link path goes to MakeFolders, and the target is passed through FullPathName; the empty
  // description, arguments and icon reach CreateShellLink as null.
  CreateShortcutWith(maker, fields);
  EXPECT_EQ(maker.Kinds, std::vector<int>{16});
  EXPECT_EQ(maker.Log, (std::vector<std::string>{
                           "mkdir C:\\Users\\u\\Desktop\\setup.exe.lnk",
                           "link C:\\dest\\setup.exe -> C:\\Users\\u\\Desktop\\setup.exe.lnk - - -",
                           "notify C:\\Users\\u\\Desktop\\"}));
}

TEST(CreateShortcutTest, AllFieldsGiven) {
  RecordingMaker maker;
  maker.Folder = "C:\\Menu\\Programs";
  maker.Existing = {"bin\\app.exe"};
  // Fields in order: folder kind, target with arguments, subfolder, description, name and icon;
  // "/x" is split off because "bin\app.exe" exists.
  const char* fields[kShortcutFieldCount] = {"p",   "bin\\app.exe /x", "Vendor\\App", "An app",
                                             "App", "bin\\app.ico"};
  CreateShortcutWith(maker, fields);
  EXPECT_EQ(maker.Kinds, std::vector<int>{2});
  // The icon file is passed as written, without the C:\dest prefix that the target gets.
  EXPECT_EQ(maker.Log,
            (std::vector<std::string>{
                "mkdir C:\\Menu\\Programs\\Vendor\\App\\App.lnk",
                "link C:\\dest\\bin\\app.exe -> C:\\Menu\\Programs\\Vendor\\App\\App.lnk "
                "[An app] [/x] [bin\\app.ico]",
                "notify C:\\Menu\\Programs\\Vendor\\App\\"}));
}

TEST(CreateShortcutTest, UnknownSpecialFolderMakesNothing) {
  RecordingMaker maker;
  maker.Folder = "";
  const char* fields[kShortcutFieldCount] = {"S", "a.exe", "", "", "", ""};
  // The kind is still asked for, but an unknown folder stops the command before any folder, link
  // or notice.
  CreateShortcutWith(maker, fields);
  EXPECT_EQ(maker.Kinds, std::vector<int>{11});
  EXPECT_TRUE(maker.Log.empty());
}

}  // namespace
