// The update of archives: entries of an archive that is not solid copied byte
// for byte, solid archives packed anew, new entries merged in archive order
// (replacing those of the same names), deletions, comments, sub-blocks that
// travel with their entry, and encrypted archives with and without the right
// password.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_comment.hpp"
#include "archive/archive_reader.hpp"
#include "archive_test_support.hpp"
#include "pack/archive_index.hpp"
#include "pack/archive_update.hpp"
#include "pack/entry_decoder.hpp"
#include "pack/lz_entry_encoder.hpp"
#include "platform/strings.hpp"
#include "sfx_scripted_host.hpp"
#include "test_values.hpp"

namespace {

// A name ending in '/' is a folder; "+ACL" after a name adds a sub-block.
struct Item {
  // Folder separators are written as '/'. Update turns them into '\\' so the names compare with
  // the index names.
  std::string name;
  std::string data;
};

// The line numbers repeat with a period of 13, so the text compresses well. The seed makes each
// entry's text differ.
std::string Text(int seed, size_t lines) {
  std::string text;
  for (size_t i = 0; i < lines; ++i) {
    text += "line " + std::to_string(i * 7 % 13) + " of entry " + std::to_string(seed) + "\n";
  }
  return text;
}

// The items are built once. "c/" is a folder, and g.bin is a file with no data, written as an
// empty file.
const std::vector<Item>& OldItems() {
  static const std::vector<Item> items = {
      {"a.txt", Text(1, 300)}, {"c/", ""},    {"c/d.txt", Text(2, 200)}, {"c/e.txt", "tiny"},
      {"f.txt", Text(3, 50)},  {"g.bin", ""},
  };
  return items;
}

// Brace initialisation fills the fields in this order: solid, password, then headers. For example,
// {false, "pw", true} encrypts headers without being solid.
struct Flavour {
  bool solid = false;
  const char* password = nullptr;
  bool headers = false;
};

// A folder is added under its name without the trailing '/' and gets no sub-block.
void AddItem(ArchiveWriter& writer, const Item& item, EntryEncoder* encoder) {
  EntryInfo info;
  info.Times.Modification = MakeTimeStamp(2024, 5, 6, 7, 8, 10, 0);
  if (item.name.back() == '/') {
    info.Name = item.name.substr(0, item.name.size() - 1);
    writer.AddDirectory(info);
    return;
  }
  info.Name = item.name;
  writer.AddFile(info, Bytes(item.data.begin(), item.data.end()), encoder);
  // Every file of the old archive carries a sub-block of its own.
  ServiceBlock block;
  block.Name = kStreamBlockName;
  // The sub-block holds the file's own name, so the sub-block of each file differs from the
  // others.
  block.Data = Bytes(item.name.begin(), item.name.end());
  writer.AddServiceBlock(block);
}

ArchiveOptions OptionsOf(const Flavour& flavour) {
  ArchiveOptions options;
  options.Solid = flavour.solid;
  options.Password = flavour.password;
  options.EncryptHeaders = flavour.headers;
  // Every archive here uses the same ServiceLevel of 3. Only solidity, password and header
  // encryption vary.
  options.ServiceLevel = 3;
  return options;
}

// One encoder serves every entry, and it gets the same solid flag as the options. The comment
// comes first, then the items in OldItems order.
Bytes PackOld(const Flavour& flavour) {
  MemoryArchiveOutput output;
  ArchiveWriter writer(output, OptionsOf(flavour));
  LzEntryEncoder encoder(3, flavour.solid);
  writer.Begin();
  writer.AddComment("Title=old\n");
  for (const Item& item : OldItems()) AddItem(writer, item, &encoder);
  writer.End();
  return output.Bytes;
}

// Gives an empty vector when the file cannot be opened.
Bytes ReadBytes(const std::string& path) {
  Bytes bytes;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return bytes;
  int c;
  while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  std::fclose(file);
  return bytes;
}

// The result of reading an archive. decoded turns false once any entry fails to decode.
struct Read {
  std::vector<std::string> names;           // in archive order
  std::map<std::string, std::string> data;  // of the files
  std::map<std::string, Bytes> raw;         // each entry's bytes with its sub-blocks
  std::map<std::string, uint16_t> flags;    // each entry's header flags
  std::map<std::string, int> subBlocks;     // behind each entry
  uint16_t mainFlags = 0;
  std::string comment;
  bool decoded = true;
};

// Everything an archive holds, every entry decoded.
Read ReadArchive(const std::string& path, const char* password) {
  Read result;
  // The zeroed buffer leaves an empty password when none is given. CopyBounded never writes past
  // the buffer.
  char buffer[kPasswordBufferSize] = {};
  if (password != nullptr) CopyBounded(buffer, password, sizeof(buffer));
  ArchiveReader reader(buffer);
  EXPECT_TRUE(reader.OpenArchive(path.c_str(), nullptr));
  ByteArray comment;
  if (ReadComment(reader, comment)) {
    result.comment.assign(reinterpret_cast<const char*>(comment.Data()), comment.Size());
  }
  ArchiveIndex index;
  EXPECT_EQ(ReadArchiveIndex(reader, index), IndexProblem::None);
  result.mainFlags = index.MainFlags;
  // The file is read once. Each entry's Start..End slice covers its header, its data and its
  // sub-blocks.
  const Bytes whole = ReadBytes(path);
  EntryDecoder decoder(buffer);
  const std::string spoolName = path + ".spool";
  for (const IndexedEntry& entry : index.Entries) {
    const std::string name = Utf16ToUtf8(entry.Name.c_str());
    result.names.push_back(name);
    result.raw[name] = Bytes(whole.begin() + entry.Start, whole.begin() + entry.End);
    // Reading the entry's header sets File.BlockFlags. NextBlockStart then points past the header
    // and its data.
    reader.Seek(entry.Start, SeekOrigin::Begin);
    EXPECT_GT(reader.ReadBlock(), 0);
    result.flags[name] = reader.File.BlockFlags;
    int subBlocks = 0;
    // Every block that starts before entry.End counts as one sub-block. ReadBlock moves
    // NextBlockStart on each time.
    for (int64_t at = reader.NextBlockStart; at < entry.End;) {
      reader.Seek(at, SeekOrigin::Begin);
      EXPECT_GT(reader.ReadBlock(), 0);
      at = reader.NextBlockStart;
      ++subBlocks;
    }
    result.subBlocks[name] = subBlocks;
    // Reads the entry's header again, so the decoder starts at the entry rather than at its last
    // sub-block.
    reader.Seek(entry.Start, SeekOrigin::Begin);
    reader.ReadBlock();
    if (entry.Directory) continue;
    // Each file is decoded into a spool file beside the archive, read back, and then removed.
    // Every entry reuses the same name.
    FileHandle spool;
    EXPECT_TRUE(spool.Create(spoolName.c_str(), nullptr));
    if (!decoder.Decode(reader, &spool)) result.decoded = false;
    spool.Close();
    const Bytes data = ReadBytes(spoolName);
    result.data[name] = std::string(data.begin(), data.end());
    std::remove(spoolName.c_str());
  }
  return result;
}

struct UpdateRun {
  Bytes bytes;
  // The outcome stays Done, with no bytes, when the archive cannot be opened.
  UpdateOutcome outcome = UpdateOutcome::Done;
};

// Updates the archive in path: the old entries named in deleted go, the new
// items come in.
UpdateRun Update(const std::string& path, const Flavour& flavour,
                 const std::vector<std::string>& deleted, const std::vector<Item>& added,
                 const char* password, const std::string* comment = nullptr) {
  char buffer[kPasswordBufferSize] = {};
  if (password != nullptr) CopyBounded(buffer, password, sizeof(buffer));
  ArchiveReader reader(buffer);
  UpdateRun run;
  if (!reader.OpenArchive(path.c_str(), nullptr)) return run;
  ArchiveIndex index;
  EXPECT_EQ(ReadArchiveIndex(reader, index), IndexProblem::None);
  UpdatePlan plan;
  for (const IndexedEntry& entry : index.Entries) {
    const std::string name = Utf16ToUtf8(entry.Name.c_str());
    bool keep = true;
    // keep stays true only when no deleted name equals the entry's name exactly, with case
    // counted.
    for (const std::string& gone : deleted) keep = keep && gone != name;
    // plan.Keep holds one flag per index entry, in index order.
    plan.Keep.push_back(keep);
  }
  MemoryArchiveOutput output;
  Flavour written = flavour;
  // The archive is written with the password passed to Update, not with the flavour's password. So
  // a wrong password is used for both reading and writing.
  written.password = password;
  ArchiveWriter writer(output, OptionsOf(written));
  LzEntryEncoder encoder(3, flavour.solid);
  for (const Item& item : added) {
    std::string name = item.name;
    if (name.back() == '/') name.pop_back();
    // The new names are turned into index form, with the trailing '/' dropped and '/' changed to
    // '\\', so they can be compared with and merged among the old names.
    for (char& c : name) c = c == '/' ? '\\' : c;
    plan.NewNames.push_back(name);
  }
  // AddNew gets the item's position in added, and it writes under the item's name as given.
  // Returning false leaves the old entry of that name in place, as the "cannot be read" cases
  // expect.
  plan.AddNew = [&](size_t i) {
    // An item without data stands for a file that cannot be read.
    if (added[i].data.empty()) return false;
    EntryInfo info;
    info.Name = added[i].name;
    info.Times.Modification = MakeTimeStamp(2025, 1, 2, 3, 4, 6, 0);
    writer.AddFile(info, Bytes(added[i].data.begin(), added[i].data.end()), &encoder);
    return true;
  };
  if (comment != nullptr) {
    plan.ReplaceComment = true;
    plan.Comment = *comment;
  }
  plan.Encoder = &encoder;
  plan.Password = buffer;
  plan.SpoolName = path;
  run.outcome = WriteUpdatedArchive(reader, index, plan, writer, output, flavour.solid);
  run.bytes = output.Bytes;
  return run;
}

class PackUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override { ErrorReporter::Reset(); }
  ScriptedHost host;
};

TEST_F(PackUpdateTest, AddReplaceAndDeleteInEveryKindOfArchive) {
  const Flavour plain, solid{true}, encrypted{false, "pw"}, headers{false, "pw", true},
      solidEncrypted{true, "pw"};
  struct Case {
    const char* what;
    Flavour flavour;
    std::vector<std::string> deleted;
    std::vector<Item> added;
    std::vector<std::string> expected;  // the names in order
  };
  const std::vector<Item> added = {{"b.txt", Text(9, 40)}, {"c/d.txt", "replaced"}, {"z", "last"}};
  // b.txt falls between a.txt and c, and c\d.txt keeps its place with the new data. z comes last.
  const std::vector<std::string> afterAdding = {"a.txt",    "b.txt", "c",     "c\\d.txt",
                                                "c\\e.txt", "f.txt", "g.bin", "z"};
  const std::vector<std::string> afterDeleting = {"a.txt", "c", "c\\e.txt", "g.bin"};
  const std::vector<std::string> deleted = {"c\\d.txt", "f.txt"};
  const std::vector<std::string> unchanged = {"a.txt",    "c",     "c\\d.txt",
                                              "c\\e.txt", "f.txt", "g.bin"};
  // Names differ in case on POSIX: a new entry, not a replacement.
  const std::vector<std::string> otherCase = {"A.TXT",    "a.txt", "c",    "c\\d.txt",
                                              "c\\e.txt", "f.txt", "g.bin"};
  const Case cases[] = {
      {"plain, add", plain, {}, added, afterAdding},
      {"plain, delete", plain, deleted, {}, afterDeleting},
      {"plain, a name in other case", plain, {}, {{"A.TXT", "upper"}}, otherCase},
      {"plain, a replacement that cannot be read", plain, {}, {{"f.txt", ""}}, unchanged},
      {"solid, a replacement that cannot be read", solid, {}, {{"f.txt", ""}}, unchanged},
      {"solid, add", solid, {}, added, afterAdding},
      {"solid, delete", solid, deleted, {}, afterDeleting},
      {"encrypted, add", encrypted, {}, added, afterAdding},
      {"encrypted headers, add", headers, {}, added, afterAdding},
      {"encrypted headers, delete", headers, deleted, {}, afterDeleting},
      {"solid encrypted, add", solidEncrypted, {}, added, afterAdding},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a freshly packed archive.
    TempArchive old(PackOld(c.flavour));
    const Read before = ReadArchive(old.path, c.flavour.password);
    UpdateRun run = Update(old.path, c.flavour, c.deleted, c.added, c.flavour.password);
    ASSERT_EQ(run.outcome, UpdateOutcome::Done);
    TempArchive updated(run.bytes);
    const Read after = ReadArchive(updated.path, c.flavour.password);
    EXPECT_TRUE(after.decoded);
    EXPECT_EQ(after.names, c.expected);
    EXPECT_EQ(after.comment, "Title=old\n");
    EXPECT_EQ(after.mainFlags, before.mainFlags);
    // The expected data is the old data, minus the deleted files, plus every added item that has
    // data. An added item replaces an old one of the same name.
    std::map<std::string, std::string> expected = before.data;
    for (const std::string& gone : c.deleted) expected.erase(gone);
    for (const Item& item : c.added) {
      if (item.data.empty()) continue;
      std::string name = item.name;
      for (char& ch : name) ch = ch == '/' ? '\\' : ch;
      expected[name] = item.data;
    }
    EXPECT_EQ(after.data, expected);
    for (const std::string& name : after.names) {
      // c\d.txt is replaced in the add cases, so its bytes and sub-blocks are not compared.
      const bool isNew = before.raw.count(name) == 0 || name == "c\\d.txt";
      if (isNew) continue;
      // The old entries keep their sub-blocks; where the archive is not solid
      // every byte of them stays as it was.
      EXPECT_EQ(after.subBlocks.at(name), before.subBlocks.at(name)) << name;
      if (!c.flavour.solid) {
        EXPECT_EQ(after.raw.at(name), before.raw.at(name)) << name;
      }
      EXPECT_EQ(after.flags.at(name) & FileEncrypted, before.flags.at(name) & FileEncrypted);
    }
    if (c.flavour.solid) {
      // One stream again: every packed entry after the first continues it.
      int solidEntries = 0;
      // Folder c must not carry FileSolid. After adding there are 7 files and 6 of them are solid,
      // the first one starting the stream.
      for (const auto& entry : after.flags) solidEntries += (entry.second & FileSolid) != 0;
      EXPECT_EQ(solidEntries, static_cast<int>(after.data.size()) - 1);
    }
  }
}

TEST_F(PackUpdateTest, DeletingEverythingLeavesAnEmptyArchiveWithItsComment) {
  TempArchive old(PackOld(Flavour()));
  std::vector<std::string> all;
  for (const Item& item : OldItems()) {
    std::string name = item.name;
    // Turns each old name into its index form, the same way Update does.
    if (name.back() == '/') name.pop_back();
    for (char& c : name) c = c == '/' ? '\\' : c;
    all.push_back(name);
  }
  UpdateRun run = Update(old.path, Flavour(), all, {}, nullptr);
  TempArchive updated(run.bytes);
  const Read after = ReadArchive(updated.path, nullptr);
  EXPECT_TRUE(after.names.empty());
  EXPECT_EQ(after.comment, "Title=old\n");
  // A new comment takes the old one's place.
  const std::string comment = "Title=new\n";
  // Updates the original archive again, this time with a new comment and no other change.
  run = Update(old.path, Flavour(), {}, {}, nullptr, &comment);
  TempArchive commented(run.bytes);
  EXPECT_EQ(ReadArchive(commented.path, nullptr).comment, comment);
}

TEST_F(PackUpdateTest, WrongPasswordsAreFound) {
  TempArchive plain(PackOld(Flavour{false, "pw"}));
  TempArchive solid(PackOld(Flavour{true, "pw"}));
  for (const char* password : {"pw", "wrong"}) {
    SCOPED_TRACE(password);
    const bool right = std::string(password) == "pw";
    char buffer[kPasswordBufferSize] = {};
    CopyBounded(buffer, password, sizeof(buffer));
    ArchiveReader reader(buffer);
    ASSERT_TRUE(reader.OpenArchive(plain.path.c_str(), nullptr));
    ArchiveIndex index;
    ASSERT_EQ(ReadArchiveIndex(reader, index), IndexProblem::None);
    EXPECT_TRUE(index.AnyEncrypted());
    // PasswordOpensArchive tells a wrong password from the index alone, without rewriting the
    // archive.
    EXPECT_EQ(PasswordOpensArchive(reader, index, buffer), right);
    // A solid archive finds out while it is rebuilt; nothing is finished then.
    UpdateRun run = Update(solid.path, Flavour{true}, {}, {{"n", "new"}}, password);
    EXPECT_EQ(run.outcome, right ? UpdateOutcome::Done : UpdateOutcome::WrongPassword);
  }
}

TEST_F(PackUpdateTest, IndexRefusesVolumesAndDamage) {
  Bytes archive = PackOld(Flavour());
  // With the last 30 bytes removed, the index must report damage.
  Bytes cut(archive.begin(), archive.end() - 30);
  ArchiveOptions volume;
  volume.Volume = true;
  MemoryArchiveOutput output;
  // A one-byte file with a default EntryInfo is written into an archive marked as a volume.
  ArchiveWriter writer(output, volume);
  writer.Begin();
  writer.AddFile(EntryInfo(), Bytes{'x'});
  writer.End();
  struct Case {
    const char* what;
    Bytes bytes;
    IndexProblem problem;
  };
  const Case cases[] = {
      {"whole", archive, IndexProblem::None},
      {"cut short", cut, IndexProblem::Damaged},
      {"volume", output.Bytes, IndexProblem::Volume},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempArchive file(c.bytes);
    // These archives have no password, so the reader gets none.
    ArchiveReader reader;
    ASSERT_TRUE(reader.OpenArchive(file.path.c_str(), nullptr));
    ArchiveIndex index;
    EXPECT_EQ(ReadArchiveIndex(reader, index), c.problem);
  }
}

TEST(ArchiveNameOrder, FoldersComeBeforeTheirNeighbours) {
  // '\\' (0x5C) is above '.' (0x2E), yet a\z sorts before a.txt. A folder's contents come ahead of
  // its neighbours, and a comes before a\b.
  EXPECT_TRUE(ArchiveNameLess(std::string("a\\z"), std::string("a.txt")));
  EXPECT_TRUE(ArchiveNameLess(std::u16string(u"a\\z"), std::u16string(u"a.txt")));
  EXPECT_TRUE(ArchiveNameLess(std::string("a"), std::string("a\\b")));
  EXPECT_FALSE(ArchiveNameLess(std::string("b"), std::string("a\\b")));
}

}  // namespace
