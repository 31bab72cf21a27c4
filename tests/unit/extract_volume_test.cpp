// Multi-volume sets: the packer's split, the names of the volumes and the
// extraction that follows a set across its volumes.
#include <gtest/gtest.h>

#include <memory>

#include "archive/archive_reader.hpp"
#include "archive/format.hpp"
#include "crypt/crc32.hpp"
#include "pack/archive_writer.hpp"
#include "pack/lz_entry_encoder.hpp"
#include "pack/volume_files.hpp"
#include "pack/volume_output.hpp"
#include "platform/code_pages.hpp"
#include "platform/encoding.hpp"
#include "tests/unit/extract_test_support.hpp"

namespace {

using ByteVector = std::vector<uint8_t>;

// Answers the next-volume question from a list of names (none: cancel) and
// records the volumes started.
class VolumeUser : public ScriptedCallbacks {
 public:
  // Logs the name the reader proposes before touching it, then answers from the queue: an empty
  // queue returns false, which the reader sees as a cancel, while a queued name overwrites the
  // buffer (cut to size) and is consumed, so each queued answer serves exactly one request.
  bool AskNextVolume(char* name, size_t size) override {
    AskedVolumes.push_back(name);
    if (NextNames.empty()) return false;
    CopyBounded(name, NextNames.front().c_str(), size);
    NextNames.pop_front();
    return true;
  }
  // Paths are kept in the order they are reported, so tests can compare them one to one with the
  // names Store returned.
  void OnVolumeStart(const char* path) override { VolumesStarted.push_back(path); }

  std::deque<std::string> NextNames;
  std::vector<std::string> AskedVolumes;
  std::vector<std::string> VolumesStarted;
};

// A linear congruential generator, so the same size and seed always rebuild the same bytes. Each
// byte is 'a' plus 0..6 from the generator plus 0..2 from the 64-byte block index, so values stay
// within 'a'..'i'.
ByteVector Pattern(size_t size, uint32_t seed) {
  ByteVector data(size);
  uint32_t x = seed;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    // Runs of text-like bytes: compressible but not trivially.
    data[i] = static_cast<uint8_t>('a' + ((x >> 16) % 7) + (i / 64) % 3);
  }
  return data;
}

// One entry to pack. Level 0 stores the data; any positive level routes it through the LZ encoder
// that WriteArchive shares among entries.
struct Content {
  std::string Name;
  ByteVector Data;
  int Level = 0;  // 0 stored, else LZ
};

struct SetSettings {
  bool Solid = false;
  const char* Password = nullptr;
};

// Always adds the directory "dir" before the files, which gives "dir/a.txt" its parent and puts
// one block ahead of every file in the parts that Walk returns. A single LzEntryEncoder built with
// the solid setting serves every compressed entry. A failed AddFile is recorded but does not stop
// the write. Returns the unsplit archive.
ByteVector WriteArchive(const std::vector<Content>& files, const SetSettings& settings = {}) {
  MemoryArchiveOutput output;
  ArchiveOptions options;
  options.Solid = settings.Solid;
  options.Password = settings.Password;
  ArchiveWriter writer(output, options);
  writer.Begin();
  LzEntryEncoder lz(3, settings.Solid);
  writer.AddDirectory([] {
    EntryInfo info;
    info.Name = "dir";
    return info;
  }());
  for (const Content& file : files) {
    EntryInfo info;
    info.Name = file.Name;
    EXPECT_TRUE(writer.AddFile(info, file.Data, file.Level > 0 ? &lz : nullptr));
  }
  writer.End();
  return output.Bytes;
}

// One part of a split block as found in a volume.
struct Part {
  // Index into the volume list that was walked, not a number read from the headers.
  size_t Volume;
  uint16_t Flags;
  // Packed data bytes of this part inside its own volume; Walk skips header size plus this to
  // reach the next block.
  uint32_t PackedSize;
  bool EndsVolume;  // the end header follows it directly
};

// Walks the file headers of every volume (prefix: bytes before the archive in
// the first one) and checks the framing each volume must have.
std::vector<Part> Walk(const std::vector<ByteVector>& volumes, bool numbered, size_t prefix = 0) {
  std::vector<Part> parts;
  for (size_t v = 0; v < volumes.size(); ++v) {
    const ByteVector& bytes = volumes[v];
    // Only the first volume can carry the prefix; later volumes start with the signature at offset
    // 0.
    size_t pos = v == 0 ? prefix : 0;
    EXPECT_EQ(0, std::memcmp(bytes.data() + pos, kSignature, kSignatureSize));
    pos += kSignatureSize;
    // In the main header, the flags sit at offset 3 and the header size at offset 5. Every volume
    // must be marked as a volume, and its numbered-names flag must match the scheme used for the
    // split.
    uint16_t mainFlags = LoadLe16(&bytes[pos + 3]);
    EXPECT_NE(mainFlags & MainIsVolume, 0);
    EXPECT_EQ((mainFlags & MainNumberedVolumes) != 0, numbered);
    pos += LoadLe16(&bytes[pos + 5]);
    for (;;) {
      uint8_t type = bytes[pos + 2];
      uint16_t flags = LoadLe16(&bytes[pos + 3]);
      uint16_t headerSize = LoadLe16(&bytes[pos + 5]);
      // An end header must point to a next volume on every volume except the last, and it must end
      // its volume exactly, with no trailing bytes.
      if (type == kEndHeaderType) {
        EXPECT_EQ((flags & EndNextVolume) != 0, v + 1 < volumes.size());
        EXPECT_EQ(pos + headerSize, bytes.size());
        // Set only when this volume holds at least one part, so a volume holding just framing does
        // not mark a part from an earlier volume.
        if (!parts.empty() && parts.back().Volume == v) parts.back().EndsVolume = true;
        break;
      }
      uint32_t packed = LoadLe32(&bytes[pos + 7]);
      // Only file headers may be split. A part that goes on in the next volume stores, at offset
      // 16, the CRC of its own packed bytes, and that CRC is checked here.
      if ((flags & (FileContinuedFromPrev | FileContinuesInNext)) != 0) {
        EXPECT_EQ(type, kFileHeaderType);
        if ((flags & FileContinuesInNext) != 0) {
          EXPECT_EQ(LoadLe32(&bytes[pos + 16]), Crc32(&bytes[pos + headerSize], packed));
        }
      }
      parts.push_back({v, flags, packed, false});
      pos += headerSize + packed;
    }
  }
  return parts;
}

class VolumeTest : public ExtractTest {
 protected:
  // Writes the volumes under the names of the set; returns the names.
  std::vector<std::string> Store(const std::vector<ByteVector>& volumes, const std::string& first,
                                 bool numbered) {
    // VolumeFileNames derives every name from the first one under root_, and volume i is written
    // to names[i].
    std::vector<std::string> names =
        VolumeFileNames((root_ / first).string(), volumes.size(), numbered);
    for (size_t i = 0; i < volumes.size(); ++i) WriteBytes(names[i], volumes[i]);
    return names;
  }
  // The result comes from the static ErrorReporter::StoredCode, so a test that runs more than once
  // must call ErrorReporter::Reset in between. The destination gets a trailing backslash so that
  // it reads as a folder prefix.
  ExitCode RunSet(const std::string& path, char command = 'X', const char* password = nullptr) {
    ExtractOptions options;
    SetRunOptions(options, path.c_str());
    options.CommandLetter = command;
    if (password != nullptr) CopyBounded(options.Password, password, kPasswordBufferSize);
    std::string prefix = dest_.string() + "\\";
    CopyBounded(options.DestPath, prefix.c_str(), kMaxPath);
    RunExtraction(options);
    return ErrorReporter::StoredCode;
  }
  // Each volume is checked against the limit, with the prefix counted in the first. For example,
  // size 1400 with a 1000-byte prefix leaves 400 bytes for the archive part of volume 0.
  std::vector<ByteVector> Split(const ByteVector& archive, uint64_t size, bool numbered,
                                uint64_t prefix = 0) {
    VolumeLayout layout;
    layout.VolumeSize = size;
    layout.NumberedNames = numbered;
    layout.FirstVolumePrefix = prefix;
    std::vector<ByteVector> volumes;
    std::string error;
    EXPECT_TRUE(SplitIntoVolumes(archive, layout, volumes, error)) << error;
    for (size_t i = 0; i < volumes.size(); ++i) {
      EXPECT_LE(volumes[i].size() + (i == 0 ? prefix : 0), size) << "volume " << i;
    }
    return volumes;
  }
  // Returns the index of the first line equal to text, or SIZE_MAX, so callers can compare the
  // order of two messages.
  size_t LoggedIndex(const std::string& text) {
    for (size_t i = 0; i < host_.Lines.size(); ++i) {
      if (host_.Lines[i].Text == text) return i;
    }
    return SIZE_MAX;
  }
  void ClearDest() {
    fs::remove_all(dest_);
    fs::create_directories(dest_);
  }
};

// Entries are stored, LZ level 3, empty and stored. The empty entry gives a header with no data,
// so a cut can fall right before or after it.
std::vector<Content> MixedFiles() {
  return {{"dir/a.txt", Pattern(301, 1), 0},
          {"b.bin", Pattern(2500, 2), 3},
          {"empty", {}, 0},
          {"c.txt", Pattern(97, 3), 0}};
}

// Every volume size from the smallest workable one up: the cuts fall one byte
// into a part, exactly at a part's end, inside headers' data areas, and large
// entries span three volumes or more. Each set extracts to the original files.
TEST_F(VolumeTest, EveryVolumeSizeRoundTrips) {
  struct Case {
    const char* Label;
    SetSettings Settings;
    bool Numbered;
  };
  const Case cases[] = {
      {"plain", {}, true},
      {"solid", {true, nullptr}, false},
      {"encrypted", {false, "volume secret"}, true},
  };
  std::vector<Content> files = MixedFiles();
  for (const Case& c : cases) {
    ByteVector archive = WriteArchive(files, c.Settings);
    bool sawOneByteStart = false, sawOneByteEnd = false, sawExactEnd = false, sawThree = false;
    // The step is 1 below 200 and 37 from there, so the sizes tried are 90 through 199 and then
    // 200, 237 and so on up to 681.
    for (uint64_t size = 90; size <= 700; size += (size < 200 ? 1 : 37)) {
      SCOPED_TRACE(std::string(c.Label) + " volume size " + std::to_string(size));
      std::vector<ByteVector> volumes = Split(archive, size, c.Numbered);
      std::vector<Part> parts = Walk(volumes, c.Numbered);
      size_t run = 0;
      for (const Part& p : parts) {
        // The run counts how many consecutive parts one entry has, restarting at each part that
        // does not continue an earlier one; a run of 3 means an entry spans at least three
        // volumes.
        bool first = (p.Flags & FileContinuedFromPrev) == 0;
        bool continues = (p.Flags & FileContinuesInNext) != 0;
        // A one-byte first part means the cut fell one byte into the data. A one-byte last part
        // means the data ran one byte past the cut.
        if (continues && p.PackedSize == 1) sawOneByteStart = true;
        if (!first && !continues && p.PackedSize == 1) sawOneByteEnd = true;
        // A last part that is followed at once by the end header means the cut fell exactly at the
        // end of that part's data.
        if (!first && !continues && p.EndsVolume && p.PackedSize > 0) sawExactEnd = true;
        run = first ? 1 : run + 1;
        if (run >= 3) sawThree = true;
      }
      ClearDest();
      ErrorReporter::Reset();
      std::vector<std::string> names =
          Store(volumes, c.Numbered ? "set.part1.zof" : "set.zof", c.Numbered);
      // An ASSERT here ends the whole test at the first size that fails, and the trace names that
      // size.
      ASSERT_EQ(RunSet(names[0], 'X', c.Settings.Password), ExitCode::Success);
      for (const Content& file : files) {
        std::string got = Read(file.Name);
        ASSERT_EQ(ByteVector(got.begin(), got.end()), file.Data) << file.Name;
      }
      // Deleting the set means the folder holds only the next size's volumes, whose count may
      // differ.
      for (auto& name : names) fs::remove(name);
    }
    // Each case must hit all four cut positions somewhere in the sweep, or the range of sizes no
    // longer covers them.
    EXPECT_TRUE(sawOneByteStart && sawOneByteEnd && sawExactEnd && sawThree) << c.Label;
  }
}

TEST_F(VolumeTest, TestAndListFollowTheSetAndLogEachVolume) {
  std::vector<Content> files = MixedFiles();
  std::vector<ByteVector> volumes = Split(WriteArchive(files), 400, true);
  ASSERT_GE(volumes.size(), 4u);
  std::vector<std::string> names = Store(volumes, "t.part1.zof", true);
  VolumeUser user;
  // 'T' tests the set without writing, which the absent "b.bin" confirms. Every later volume is
  // found on disk, so none is asked for, and one start is reported per volume after the first.
  EXPECT_EQ(RunSet(names[0], 'T'), ExitCode::Success);
  EXPECT_FALSE(Exists("b.bin"));
  ASSERT_EQ(user.VolumesStarted.size(), volumes.size() - 1);
  for (size_t i = 1; i < names.size(); ++i) EXPECT_EQ(user.VolumesStarted[i - 1], names[i]);
  EXPECT_TRUE(user.AskedVolumes.empty());
}

TEST_F(VolumeTest, NamesOfBothSchemesPastNine) {
  // In the extension scheme the second volume gets .z00, so index 10 is .z09 and index 11 rolls
  // over to .z10.
  std::vector<std::string> ext = VolumeFileNames("x.zof", 12, false);
  EXPECT_EQ(ext[1], "x.z00");
  EXPECT_EQ(ext[10], "x.z09");
  EXPECT_EQ(ext[11], "x.z10");
  std::vector<std::string> parts = VolumeFileNames(FirstVolumeName("vol.zof", true), 11, true);
  EXPECT_EQ(parts[0], "vol.part1.zof");
  EXPECT_EQ(parts[8], "vol.part9.zof");
  EXPECT_EQ(parts[9], "vol.part10.zof");
  // The number in the name carries over a digit boundary, 9 becoming 10, and a first name of .exe
  // still gives later volumes the archive extension.
  EXPECT_EQ(VolumeFileNames("vol9.zof", 2, true)[1], "vol10.zof");
  EXPECT_EQ(VolumeFileNames("setup.exe", 3, false)[2], "setup.z01");
  EXPECT_EQ(VolumeFileNames(FirstVolumeName("setup.exe", true), 2, true)[1], "setup.part2.zof");

  // Sets long enough to pass both rollovers extract.
  std::vector<Content> files = {{"big", Pattern(2000, 9), 0}};
  ByteVector archive = WriteArchive(files);
  for (bool numbered : {false, true}) {
    SCOPED_TRACE(numbered);
    // 2000 stored bytes in 150-byte volumes need at least twelve volumes, enough to pass the .z09
    // to .z10 and the 9 to 10 rollovers.
    std::vector<ByteVector> volumes = Split(archive, 150, numbered);
    ASSERT_GE(volumes.size(), 12u);
    std::vector<std::string> names = Store(volumes, numbered ? "vol9.zof" : "x.zof", numbered);
    EXPECT_EQ(fs::path(names[numbered ? 1 : 11]).filename(), numbered ? "vol10.zof" : "x.z10");
    ClearDest();
    ErrorReporter::Reset();
    EXPECT_EQ(RunSet(names[0]), ExitCode::Success);
    std::string got = Read("big");
    EXPECT_EQ(ByteVector(got.begin(), got.end()), files[0].Data);
  }
}

TEST_F(VolumeTest, AlternativeExtensionNameIsTakenWithoutAsking) {
  std::vector<Content> files = {{"f", Pattern(600, 4), 0}};
  std::vector<ByteVector> volumes = Split(WriteArchive(files), 400, true);
  ASSERT_EQ(volumes.size(), 2u);
  std::string first = (root_ / "name.part1.zof").string();
  WriteBytes(first, volumes[0]);
  // The second volume exists only under the alternative .z00 form of the numbered name, and the
  // reader opens it without calling AskNextVolume.
  WriteBytes((root_ / "name.part1.z00").string(), volumes[1]);
  VolumeUser user;
  EXPECT_EQ(RunSet(first), ExitCode::Success);
  EXPECT_TRUE(user.AskedVolumes.empty());
  EXPECT_EQ(Read("f").size(), 600u);
}

TEST_F(VolumeTest, MissingVolumeIsAskedForThenReportedAbsent) {
  std::vector<Content> files = {{"f", Pattern(900, 5), 0}, {"g", Pattern(50, 6), 0}};
  std::vector<ByteVector> volumes = Split(WriteArchive(files), 400, true);
  ASSERT_GE(volumes.size(), 3u);
  std::vector<std::string> names = Store(volumes, "m.part1.zof", true);
  // The rest of the set lies in another folder.
  fs::create_directories(root_ / "moved");
  // Every volume but the first is moved, so the expected name of the second is not found at its
  // derived path.
  for (size_t i = 1; i < names.size(); ++i) {
    fs::rename(names[i], root_ / "moved" / fs::path(names[i]).filename());
  }
  std::string moved = (root_ / "moved" / fs::path(names[1]).filename()).string();

  {  // The user points at the moved file: the run goes on there.
    VolumeUser user;
    user.NextNames.push_back(moved);
    EXPECT_EQ(RunSet(names[0]), ExitCode::Success);
    ASSERT_EQ(user.AskedVolumes.size(), 1u);
    // The reader asks for the path it derived in the original folder, not for the moved one.
    EXPECT_EQ(user.AskedVolumes[0], names[1]);
    EXPECT_EQ(Read("f").size(), 900u);
    EXPECT_EQ(Read("g").size(), 50u);
  }
  {  // Cancelled: the volume is absent and the interrupted file is not kept.
    ClearDest();
    ErrorReporter::Reset();
    VolumeUser user;
    // With no answer queued the switch is cancelled, giving Warning. The partly written "f" is
    // removed rather than kept, and its CRC is not reported. "g", which lies after it, is never
    // reached.
    EXPECT_EQ(RunSet(names[0]), ExitCode::Warning);
    EXPECT_EQ(user.AskedVolumes.size(), 1u);
    EXPECT_TRUE(Logged("The required volume is absent"));
    EXPECT_FALSE(Logged("CRC failed in f"));
    EXPECT_FALSE(Exists("f"));
    EXPECT_FALSE(Exists("g"));
  }
}

TEST_F(VolumeTest, MissingVolumeAtAnEndHeaderIsAWarning) {
  // Two stored files, the volume size cutting between them.
  std::vector<Content> files = {{"f", Pattern(200, 7), 0}, {"g", Pattern(200, 8), 0}};
  ByteVector archive = WriteArchive(files);
  std::vector<ByteVector> volumes;
  for (uint64_t size = 250; size < 400; ++size) {
    volumes = Split(archive, size, false);
    std::vector<Part> parts = Walk(volumes, false);
    // parts[0] is "dir". The search looks for a size where "f" lies whole in volume 0 and "g" lies
    // whole and unsplit in volume 1, so that the missing volume is met at the end header and not
    // inside an entry.
    if (volumes.size() == 2 && parts[1].Flags == 0 && parts[2].Volume == 1 && parts[2].Flags == 0) {
      break;
    }
    // Clearing the list means that if no size fits, the ASSERT below fails instead of using the
    // last split.
    volumes.clear();
  }
  ASSERT_EQ(volumes.size(), 2u);
  std::vector<std::string> names = Store(volumes, "w.zof", false);
  fs::remove(names[1]);
  VolumeUser user;
  EXPECT_EQ(RunSet(names[0]), ExitCode::Warning);
  EXPECT_TRUE(Logged("The required volume is absent"));
  EXPECT_EQ(Read("f").size(), 200u);
  EXPECT_FALSE(Exists("g"));
}

TEST_F(VolumeTest, CancelledSwitchLeavesTheReaderWhereItWas) {
  std::vector<ByteVector> volumes = Split(WriteArchive({{"f", Pattern(900, 5), 0}}), 400, false);
  std::vector<std::string> names = Store(volumes, "c.zof", false);
  fs::remove(names[1]);
  VolumeUser user;
  ArchiveReader reader;
  ASSERT_TRUE(reader.OpenArchive(names[0].c_str(), nullptr));
  while (reader.ReadBlock() != 0 && reader.CurrentType != kEndHeaderType) reader.SkipBlock();
  ASSERT_EQ(reader.CurrentType, kEndHeaderType);
  int64_t position = reader.Tell();
  DataPipe pipe;
  pipe.AttachFiles(&reader, nullptr);
  // The second volume was deleted and no name is queued, so the switch fails. The reader must
  // still be open on the first volume, at the same offset and under the same name.
  EXPECT_FALSE(NextVolume(reader, &pipe, 'X'));
  EXPECT_TRUE(reader.IsOpen());
  EXPECT_EQ(reader.Tell(), position);
  EXPECT_EQ(std::string(reader.FileName), names[0]);
}

TEST_F(VolumeTest, DamagedMiddleVolumeReportsPackedCrcThenTheEntry) {
  std::vector<Content> files = {{"f", Pattern(1200, 10), 0}};
  std::vector<ByteVector> volumes = Split(WriteArchive(files), 400, true);
  ASSERT_GE(volumes.size(), 4u);
  // Flipping one byte inside the middle part's data should fail that part's packed CRC first, and
  // then the CRC of the whole entry.
  volumes[1][volumes[1].size() - 20] ^= 0x55;  // inside the middle part's data
  std::vector<std::string> names = Store(volumes, "d.part1.zof", true);
  VolumeUser user;
  EXPECT_EQ(RunSet(names[0]), ExitCode::CrcError);
  size_t packed = LoggedIndex("Packed data CRC failed in f");
  size_t entry = LoggedIndex("CRC failed in f");
  EXPECT_NE(packed, SIZE_MAX);
  EXPECT_NE(entry, SIZE_MAX);
  EXPECT_LT(packed, entry);
  EXPECT_FALSE(Exists("f"));
}

TEST_F(VolumeTest, WrongContinuationFailsTheEntryCrc) {
  // The second volume of another set has a continuation at its start: it is
  // taken, and the entry's CRC check fails.
  std::vector<ByteVector> one = Split(WriteArchive({{"f", Pattern(700, 11), 0}}), 500, false);
  std::vector<ByteVector> other = Split(WriteArchive({{"f", Pattern(700, 12), 0}}), 500, false);
  ASSERT_EQ(one.size(), 2u);
  // The first volume of one set is paired with the second volume of another. Its continuation is
  // accepted without a cross-check, so only the entry CRC catches the mismatch.
  std::vector<std::string> names = Store({one[0], other[1]}, "o.zof", false);
  EXPECT_EQ(RunSet(names[0]), ExitCode::CrcError);
  EXPECT_TRUE(Logged("CRC failed in f"));
}

TEST_F(VolumeTest, UnicodeVolumeNameFollowsTheNarrowTail) {
  std::vector<Content> files = {{"f", Pattern(700, 13), 0}};
  std::vector<ByteVector> volumes = Split(WriteArchive(files), 500, true);
  ASSERT_EQ(volumes.size(), 2u);
  // UTF-8 on disk: the names only the UTF-16 forms reach.
  WriteBytes((root_ / "\xD0\xB4\xD0\xB0.part1.zof").string(), volumes[0]);
  WriteBytes((root_ / "\xD0\xB4\xD0\xB0.part2.zof").string(), volumes[1]);
  std::u16string wide = (root_.u16string() + u"/\u0434\u0430.part1.zof");
  // The narrow name cannot reach the file, and only the UTF-16 form names it. Following the set
  // therefore needs the wide name, which is derived to part2.
  std::string narrow = (root_ / "??.part1.zof").string();
  VolumeUser user;
  ArchiveReader reader;
  ASSERT_TRUE(reader.OpenArchive(narrow.c_str(), reinterpret_cast<const WideChar*>(wide.c_str())));
  do {
    ASSERT_GT(reader.FindBlock(kFileHeaderType), 0);
    reader.SkipBlock();
  } while (!reader.File.HasFlag(FileContinuesInNext));
  // Seeks back to the start of the packed data of the part that continues, so that CopyStored
  // reads it and then crosses into the next volume.
  reader.Seek(reader.NextBlockStart - static_cast<int64_t>(reader.File.FullPackedSize),
              SeekOrigin::Begin);
  DataPipe pipe;
  pipe.AttachFiles(&reader, nullptr);
  pipe.TestMode = true;
  pipe.PackedLeft = static_cast<int64_t>(reader.File.FullPackedSize);
  pipe.ContinuesInNextVolume = true;
  // Copies all 700 bytes across the switch in test mode. No question is asked, because the
  // wide-derived name of volume 2 exists.
  pipe.CopyStored(700);
  EXPECT_FALSE(pipe.NextVolumeFailed);
  EXPECT_TRUE(user.AskedVolumes.empty());
  EXPECT_EQ(pipe.UnpackedWritten, 700);
  // The running CRC is kept inverted, so its complement is compared with the plain CRC of the
  // data.
  EXPECT_EQ(~pipe.UnpackedCrc, Crc32(files[0].Data.data(), 700));
}

TEST_F(VolumeTest, InstallerAsFirstVolume) {
  ByteVector module(1000, 0x90);
  module[0] = 'M';
  module[1] = 'Z';
  std::vector<Content> files = MixedFiles();
  ByteVector archive = WriteArchive(files);
  for (bool numbered : {false, true}) {
    SCOPED_TRACE(numbered);
    // Split reserves module.size() bytes in the first volume, and the module is then put in front
    // of volume 0. Walk skips that many bytes before looking for the signature.
    std::vector<ByteVector> volumes = Split(archive, 1400, numbered, module.size());
    ASSERT_GE(volumes.size(), 3u);
    volumes[0].insert(volumes[0].begin(), module.begin(), module.end());
    Walk(volumes, numbered, module.size());
    std::vector<std::string> names =
        Store(volumes, numbered ? "setup.part1.exe" : "setup.exe", numbered);
    // A first name ending in .exe still gives the following volumes the archive's own extension in
    // both schemes.
    EXPECT_EQ(fs::path(names[1]).filename(), numbered ? "setup.part2.zof" : "setup.z00");
    ClearDest();
    ErrorReporter::Reset();
    EXPECT_EQ(RunSet(names[0]), ExitCode::Success);
    for (const Content& file : files) EXPECT_EQ(Read(file.Name).size(), file.Data.size());
  }
}

TEST(VolumeSplit, RejectsWhatCannotBeSplit) {
  ByteVector archive = WriteArchive({{"f", Pattern(100, 1), 0}});
  std::vector<ByteVector> volumes;
  std::string error;
  VolumeLayout layout;
  // A 40-byte volume cannot hold the signature, main header and end header together.
  layout.VolumeSize = 40;  // signature, main and end headers leave no room
  EXPECT_FALSE(SplitIntoVolumes(archive, layout, volumes, error));
  EXPECT_FALSE(error.empty());
  layout.VolumeSize = 1000;
  // A 990-byte prefix leaves only 10 of the 1000 bytes for the archive in the first volume, which
  // is also rejected.
  layout.FirstVolumePrefix = 990;
  EXPECT_FALSE(SplitIntoVolumes(archive, layout, volumes, error));

  MemoryArchiveOutput output;
  ArchiveOptions options;
  options.Password = "p";
  options.EncryptHeaders = true;
  ArchiveWriter writer(output, options);
  writer.Begin();
  writer.End();
  layout.FirstVolumePrefix = 0;
  // An archive written with encrypted headers cannot be split, and an empty one is enough to show
  // it.
  EXPECT_FALSE(SplitIntoVolumes(output.Bytes, layout, volumes, error));
}

TEST(VolumeSplit, ParsesSizes) {
  // The k, M and g suffixes are case-insensitive powers of 1024, and any invalid input gives 0.
  // 17179869184 is 2^34, and 2^34 times 2^30 exceeds 64 bits, so that case must give 0 as well.
  const std::pair<const char*, uint64_t> cases[] = {
      {"1000", 1000},     {"64k", 65536}, {"2M", 2u << 20},
      {"1g", 1ull << 30}, {"", 0},        {"k", 0},
      {"5x", 0},          {"5kb", 0},     {"99999999999999999999", 0},
      {"17179869184g", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseVolumeSize(c.first), c.second) << c.first;
}

// The volume's name in "Extracting from %s" is cut double-byte safe: a trail
// byte 0x5C (a backslash) of a double-byte character does not separate.
TEST(VolumeStartLine, NamePartIsDoubleByteSafe) {
  ScriptedHost host;
  bool saved[257];
  // The global table is saved here and restored after the calls, so the lead-byte marks set for
  // this test do not reach other tests.
  for (int i = 0; i < 257; i++) saved[i] = LeadByteTable[i];
  for (bool& flag : LeadByteTable) flag = false;
  LeadByteTable[0x81] = true;
  LeadByteTable[256] = true;
  // 0x81 is marked as a lead byte, so the backslash right after it is read as its trail byte. The
  // name is then cut at the backslash before 0x81.
  LogVolumeStart("C:\\dir\\\x81\\vol.part2.zof");
  // Forward slashes also separate, so only the last component is kept.
  LogVolumeStart("D:/set/vol.part3.zof");
  for (int i = 0; i < 257; i++) LeadByteTable[i] = saved[i];
  ASSERT_EQ(host.Lines.size(), 2u);
  EXPECT_EQ(host.Lines[0].Text, "Extracting from \x81\\vol.part2.zof");
  EXPECT_EQ(host.Lines[1].Text, "Extracting from vol.part3.zof");
}

}  // namespace
