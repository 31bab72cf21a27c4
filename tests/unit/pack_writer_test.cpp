// The archive writer: its bytes against hand-built headers, and round trips
// through the reader (names in every form, times with fractions, attributes,
// sizes, comments and service sub-blocks).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "archive/archive_comment.hpp"
#include "archive/archive_reader.hpp"
#include "archive/packed_unicode_name.hpp"
#include "archive/service_data.hpp"
#include "archive_test_support.hpp"
#include "crypt/crc32.hpp"
#include "pack/archive_output.hpp"
#include "pack/archive_writer.hpp"
#include "pack/entry_decoder.hpp"
#include "pack/lz_entry_encoder.hpp"
#include "sfx_scripted_host.hpp"
#include "test_values.hpp"

namespace {

// Compares field by field so that a failure names the field and the time (through what). A wanted
// year of 0 marks a time the writer left unset, so only the year is compared then, and the rest of
// got may hold anything.
void ExpectSameTime(const TimeStamp& got, const TimeStamp& want, const char* what) {
  EXPECT_EQ(got.Year, want.Year) << what;
  if (want.Year == 0) return;
  EXPECT_EQ(got.Month, want.Month) << what;
  EXPECT_EQ(got.Day, want.Day) << what;
  EXPECT_EQ(got.Hour, want.Hour) << what;
  EXPECT_EQ(got.Minute, want.Minute) << what;
  EXPECT_EQ(got.Second, want.Second) << what;
  EXPECT_EQ(got.Fraction, want.Fraction) << what;
}

// Runs body between Begin and End on an in-memory output and returns every byte written, so each
// test gets a complete archive. An empty body still yields the signature, the main header and the
// end header, and options reach the writer unchanged.
Bytes Write(const std::function<void(ArchiveWriter&)>& body, ArchiveOptions options = {}) {
  MemoryArchiveOutput output;
  ArchiveWriter writer(output, options);
  writer.Begin();
  body(writer);
  writer.End();
  return output.Bytes;
}

class PackWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { ErrorReporter::Reset(); }
  // Puts the bytes into a temporary file and keeps it in file_ while the reader uses it, then
  // opens and checks the archive. An ASSERT inside a void helper only returns from Open, so a
  // caller carries on after a failure until its own ASSERT on ReadBlock stops it.
  void Open(const Bytes& bytes) {
    file_.reset(new TempArchive(bytes));
    ASSERT_TRUE(reader.Open(file_->path.c_str(), nullptr));
    ASSERT_TRUE(reader.CheckArchive(false));
  }
  // Reads the next block, skipping over it afterwards.
  int Next() {
    // A size of zero or less means no further block could be read, and then there is nothing to
    // skip.
    int size = reader.ReadBlock();
    if (size > 0) reader.SkipBlock();
    return size;
  }

  ScriptedHost host;
  ArchiveReader reader;
  std::unique_ptr<TempArchive> file_;
};

TEST_F(PackWriterTest, BytesMatchHandBuiltHeaders) {
  EntryInfo info;
  info.Name = "dir/a.txt";
  info.Times.Modification = MakeTimeStamp(2025, 3, 14, 11, 17, 30, 0);
  // No encoder is given, so the three bytes are stored unchanged. The '/' in the name must come
  // out as '\\' in the stored header, as StoredFile is built.
  Bytes written = Write([&](ArchiveWriter& w) { w.AddFile(info, Bytes{'x', 'y', 'z'}); });
  Bytes expected =
      Concat({Signature(), MainHeaderBytes(), StoredFile("dir\\a.txt", "xyz"), EndHeaderBytes()});
  EXPECT_EQ(written, expected);
  // The same input gives the same bytes.
  EXPECT_EQ(Write([&](ArchiveWriter& w) { w.AddFile(info, Bytes{'x', 'y', 'z'}); }), written);
  // Main header flags for later archive kinds.
  ArchiveOptions options;
  // The chained assignment sets all three flags to true.
  options.Solid = options.Volume = options.NumberedVolumes = true;
  Bytes flagged = Write([](ArchiveWriter&) {}, options);
  // In an archive with no entries, byte 10 is where the test expects the main header's flags. Each
  // of the three options must set exactly its own bit, and no other bit may be set.
  EXPECT_EQ(flagged[10], MainIsVolume | MainSolid | MainNumberedVolumes);
}

TEST_F(PackWriterTest, EntriesRoundTrip) {
  struct Item {
    std::string name;
    NameForm form;
    bool directory;
    uint32_t attributes;
    uint8_t host;
    std::u16string wide;  // expected WideName ("" = none)
    std::string oem;      // expected Name
  } items[] = {
      {"docs", NameForm::Auto, true, 0x10, kHostWin32, u"", "docs"},
      {"docs/read me.txt", NameForm::Auto, false, 0x21, kHostWin32, u"", "docs\\read me.txt"},
      {"docs/\xC3\xBC"
       "ber/\xC3\xA7"
       "a.txt",
       NameForm::Auto, false, 0x20, kHostWin32, u"docs\\\u00FCber\\\u00E7a.txt",
       "docs\\_ber\\_a.txt"},
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", NameForm::Utf8, false, 0x20, kHostWin32, u"\u65E5\u672C.txt",
       ""},  // no ANSI form of these characters in the OEM page
      {"\xF0\x9F\x98\x80/x", NameForm::Auto, false, 0x20, kHostWin32, u"\U0001F600\\x", "__\\x"},
      {"unix.sh", NameForm::Auto, false, 0x81ED, kHostUnix, u"", "unix.sh"},
  };
  // All four times are set, each with a different fraction from 1 up to 9999999. A field the
  // writer drops, swaps with another or cuts short then shows up in ExpectSameTime.
  EntryTimes times;
  times.Modification = MakeTimeStamp(2024, 2, 29, 23, 59, 59, 9999999);
  times.Creation = MakeTimeStamp(2001, 1, 2, 3, 4, 6, 0x120000);
  times.Access = MakeTimeStamp(2030, 12, 31, 0, 0, 1, 1);
  times.Archiving = MakeTimeStamp(1999, 6, 7, 8, 9, 10, 0x3400);
  // Each file's data is the bytes of its own name, so the size, CRC and content checks on the
  // reader side need no second table. Directories are added without data.
  Bytes archive = Write([&](ArchiveWriter& w) {
    for (const Item& item : items) {
      EntryInfo info;
      info.Name = item.name;
      info.Form = item.form;
      info.Attributes = item.attributes;
      info.HostSystem = item.host;
      info.Times = times;
      if (item.directory) {
        w.AddDirectory(info);
      } else {
        w.AddFile(info, Bytes(item.name.begin(), item.name.end()));
      }
    }
  });
  Open(archive);
  for (const Item& item : items) {
    ASSERT_GT(reader.ReadBlock(), 0) << item.name;
    const FileHeader& f = reader.File;
    EXPECT_EQ(std::u16string(f.WideName), item.wide) << item.name;
    // An empty oem skips the check of the narrow name; it is used for names whose characters have
    // no form in the OEM page.
    if (!item.oem.empty()) {
      EXPECT_STREQ(f.Name, item.oem.c_str()) << item.name;
    }
    EXPECT_EQ(reader.IsDirectory(), item.directory) << item.name;
    EXPECT_EQ(f.Attributes, item.attributes) << item.name;
    EXPECT_EQ(f.HostSystem, item.host);
    // No encoder is passed, so every entry is stored and its packed size must equal its unpacked
    // size. For a directory both sizes are zero.
    EXPECT_EQ(f.FullUnpackedSize, item.directory ? 0u : item.name.size());
    EXPECT_EQ(f.FullPackedSize, f.FullUnpackedSize);
    if (!item.directory) {
      EXPECT_EQ(f.DataCrc, Crc32(item.name.data(), item.name.size()));
    }
    EXPECT_FALSE(reader.BrokenHeader) << item.name;
    ExpectSameTime(f.ModTime, times.Modification, "modification");
    ExpectSameTime(f.CreateTime, times.Creation, "creation");
    ExpectSameTime(f.AccessTime, times.Access, "access");
    ExpectSameTime(f.ArchiveTime, times.Archiving, "archiving");
    // The stored data follows the header.
    std::string data(static_cast<size_t>(f.FullPackedSize), 0);
    EXPECT_EQ(reader.Read(&data[0], static_cast<int>(data.size())), static_cast<int>(data.size()));
    if (!item.directory) {
      EXPECT_EQ(data, item.name);
    }
    reader.SkipBlock();
  }
  // After the last item the next block must be the end header, and no error code may have been
  // stored along the way.
  EXPECT_GT(reader.ReadBlock(), 0);
  EXPECT_EQ(reader.CurrentType, kEndHeaderType);
  EXPECT_EQ(ErrorReporter::StoredCode, ExitCode::Success);
}

TEST_F(PackWriterTest, SizesLargeUnknownAndShortSource) {
  EntryInfo large;
  large.Name = "large";
  // The LargeSizes flag must survive even though three bytes would fit without it.
  large.LargeSizes = true;
  EntryInfo unknown;
  unknown.Name = "unknown";
  unknown.UnknownSize = true;
  bool shortOk = true;
  Bytes archive = Write([&](ArchiveWriter& w) {
    w.AddFile(large, Bytes{1, 2, 3});
    w.AddFile(unknown, Bytes{4, 5});
    EntryInfo cut;
    cut.Name = "cut";
    // The source delivers 1 byte of the 5 announced: reported, header corrected.
    int calls = 0;
    // This form of AddFile takes an announced size and a callback that fills the buffer and
    // returns a count. The callback gives 1 byte on its first call and 0 on every later call, so
    // the source ends 4 bytes short of the 5 announced.
    shortOk = w.AddFile(cut, 5, [&](uint8_t* b, size_t) -> int64_t {
      if (calls++ > 0) return 0;
      b[0] = 9;
      return 1;
    });
  });
  // AddFile reports the short source by returning false, yet End still finishes an archive that
  // the reader can open.
  EXPECT_FALSE(shortOk);
  Open(archive);
  ASSERT_GT(reader.ReadBlock(), 0);
  EXPECT_TRUE(reader.File.HasFlag(FileLargeSizes));
  EXPECT_EQ(reader.File.FullUnpackedSize, 3u);
  reader.SkipBlock();
  ASSERT_GT(reader.ReadBlock(), 0);
  // With UnknownSize the stored unpacked size is the value the test expects here,
  // 0x7FFFFFFF00000000. The packed size is the 2 bytes actually written.
  EXPECT_EQ(reader.File.FullUnpackedSize, 0x7FFFFFFF00000000u);
  EXPECT_EQ(reader.File.FullPackedSize, 2u);
  reader.SkipBlock();
  ASSERT_GT(reader.ReadBlock(), 0);
  // The cut entry's header was rewritten with the 1 byte actually received, in both sizes, and the
  // reader finds the header consistent.
  EXPECT_EQ(reader.File.FullUnpackedSize, 1u);
  EXPECT_EQ(reader.File.FullPackedSize, 1u);
  EXPECT_FALSE(reader.BrokenHeader);
}

// Packing never makes an entry larger: noise and tiny files are stored (also
// encrypted), data that packs well is packed; a solid archive keeps the
// packed form of an entry smaller than the window.
TEST_F(PackWriterTest, IncompressibleEntriesAreStored) {
  // 128 KiB (131072 bytes) of pseudo-random bytes from a linear congruential generator, taking the
  // top byte of each 32-bit state. The fixed seed makes the data the same on every run.
  Bytes noise(128 << 10);
  uint32_t x = 12345;
  for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  Bytes text;
  // 4000 lines that repeat one phrase with a number from 0 to 96. Such text packs well, so the
  // writer must keep its packed form.
  for (int i = 0; i < 4000; ++i) {
    for (char c : "the quick brown fox " + std::to_string(i % 97) + "\n") text.push_back(c);
  }
  struct Case {
    const char* name;
    const Bytes* data;
    bool solid;
    const char* password;
    bool stored;
  };
  const Bytes tiny = {'a', 'b', 'c'};
  // The stored column is the expected outcome. Noise and tiny data are stored, also when
  // encrypted. Text is packed, and the same noise in a solid archive is packed too.
  const Case cases[] = {
      {"noise", &noise, false, nullptr, true},
      {"tiny", &tiny, false, nullptr, true},
      {"text", &text, false, nullptr, false},
      {"noise, encrypted", &noise, false, "pw", true},
      {"noise, solid", &noise, true, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveOptions options;
    options.Solid = c.solid;
    options.Password = c.password;
    // Each case builds a fresh level-3 encoder with the case's solid setting, so no encoder state
    // carries over from one case to the next.
    LzEntryEncoder encoder(3, c.solid);
    EntryInfo info;
    info.Name = "entry";
    bool ok = false;
    Bytes archive =
        Write([&](ArchiveWriter& w) { ok = w.AddFile(info, *c.data, &encoder); }, options);
    EXPECT_TRUE(ok);
    Open(archive);
    ASSERT_GT(reader.ReadBlock(), 0);
    EXPECT_EQ(reader.File.FullUnpackedSize, c.data->size());
    EXPECT_EQ(reader.File.Method == kMethodStored, c.stored);
    EXPECT_EQ(reader.File.HasFlag(FileEncrypted), c.password != nullptr);
    // Encryption may add up to 16 bytes of padding to stored data, so the bound for stored entries
    // allows for it.
    const uint64_t cipherPadding = c.password != nullptr ? 16 : 0;
    if (c.stored) {
      EXPECT_LE(reader.File.FullPackedSize, c.data->size() + cipherPadding);
    } else if (!c.solid) {
      EXPECT_LT(reader.File.FullPackedSize, c.data->size());
    }
    // The header holds the complement of a running CRC update started from 0xFFFFFFFF. The check
    // runs for every case, the encrypted one included, so the CRC must describe the plain data.
    EXPECT_EQ(~reader.File.DataCrc, Crc32Update(0xFFFFFFFFu, c.data->data(), c.data->size()));
  }
}

// In a solid archive an incompressible entry of at least the window's size is
// stored, and the stream starts afresh behind it; every entry decodes.
TEST_F(PackWriterTest, SolidArchivesStoreLargeNoise) {
  // The noise is 1000 bytes longer than kSolidStoreMinimum, so it lies past the size at which a
  // solid archive is expected to store incompressible data.
  Bytes noise(static_cast<size_t>(ArchiveWriter::kSolidStoreMinimum) + 1000);
  uint32_t x = 777;
  for (uint8_t& b : noise) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  Bytes text;
  for (int i = 0; i < 3000; ++i) {
    for (char c : "solid text " + std::to_string(i % 41) + "\n") text.push_back(c);
  }
  // One text entry before the noise and two after it show whether the solid stream starts afresh
  // behind the stored entry.
  const Bytes* entries[] = {&text, &noise, &text, &text};
  ArchiveOptions options;
  options.Solid = true;
  LzEntryEncoder encoder(1, true);
  Bytes archive = Write(
      [&](ArchiveWriter& w) {
        for (size_t i = 0; i < 4; ++i) {
          EntryInfo info;
          info.Name = "e" + std::to_string(i);
          EXPECT_TRUE(w.AddFile(info, *entries[i], &encoder));
        }
      },
      options);
  // The archive holds the noise and three copies of the text, yet it must be smaller than the
  // noise plus three quarters of a single copy. So the texts must pack well and the stored noise
  // may grow little beyond its own size.
  EXPECT_LT(archive.size(), noise.size() + 3 * text.size() / 4);
  Open(archive);
  // One decoder handles all four entries in order. Each entry is decoded into a fresh spool file,
  // which is deleted again after the check.
  EntryDecoder decoder(nullptr);
  const std::string spoolName = file_->path + ".out";
  // Only the noise is stored, and only the last text carries the solid flag. The first text has
  // nothing before it, and the third follows the stored noise, where the stream starts afresh.
  const bool stored[] = {false, true, false, false};
  const bool solid[] = {false, false, false, true};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    ASSERT_GT(reader.ReadBlock(), 0);
    EXPECT_EQ(reader.File.Method == kMethodStored, stored[i]);
    EXPECT_EQ(reader.File.HasFlag(FileSolid), solid[i]);
    FileHandle out;
    ASSERT_TRUE(out.Create(spoolName.c_str(), nullptr));
    EXPECT_TRUE(decoder.Decode(reader, &out));
    // Produced must equal the entry's original size, for the stored entry as for the packed ones.
    EXPECT_EQ(decoder.Produced(), static_cast<int64_t>(entries[i]->size()));
    out.Close();
    std::remove(spoolName.c_str());
    reader.SkipBlock();
  }
  ASSERT_GT(reader.ReadBlock(), 0);
  EXPECT_EQ(reader.CurrentType, kEndHeaderType);
}

TEST_F(PackWriterTest, CommentAndServiceBlocks) {
  // The comment is written once in narrow form and once as UTF-16. Both times it must read back as
  // the same UTF-8 bytes.
  for (bool utf16 : {false, true}) {
    Bytes archive = Write([&](ArchiveWriter& w) {
      w.AddComment("Title=Setup \xC3\xA4", utf16);
      EntryInfo info;
      info.Name = "f";
      w.AddFile(info, Bytes{'d'});
      // Both service blocks follow the file "f". The security block has only data, while the
      // stream block also carries its own three bytes of service data ending in a zero.
      ServiceBlock acl;
      acl.Name = kSecurityBlockName;
      acl.Data = {1, 0, 4, 0x80};
      w.AddServiceBlock(acl);
      ServiceBlock stream;
      stream.Name = kStreamBlockName;
      stream.ServiceData = {':', 's', 0};
      stream.Data = {'s', 't', 'r'};
      w.AddServiceBlock(stream);
    });
    Open(archive);
    EXPECT_TRUE(reader.HasComment);
    ByteArray text;
    ASSERT_TRUE(ReadComment(reader, text));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.Data()), text.Size()),
              "Title=Setup \xC3\xA4");
    // FindServiceBlock must return a positive size for each name. The two searches run in the
    // order in which the blocks were written, with SkipBlock between them.
    ASSERT_GT(reader.FindServiceBlock(kSecurityBlockName), 0);
    ByteArray data;
    ASSERT_TRUE(ReadServiceData(reader, &data, nullptr));
    EXPECT_EQ(Bytes(data.Data(), data.Data() + data.Size()), (Bytes{1, 0, 4, 0x80}));
    reader.SkipBlock();
    ASSERT_GT(reader.FindServiceBlock(kStreamBlockName), 0);
    EXPECT_EQ(Bytes(reader.Service.ServiceData.Data(),
                    reader.Service.ServiceData.Data() + reader.Service.ServiceData.Size()),
              (Bytes{':', 's', 0}));
    ASSERT_TRUE(ReadServiceData(reader, &data, nullptr));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.Data()), data.Size()), "str");
    // The reader is closed so that the next pass can open a new temporary archive.
    reader.Close();
  }
}

// Packing on worker threads writes the bytes of a one-thread run, at every
// level, with filters and PPM blocks, between folders and stored entries
// (folders wait in line behind the entries in flight), while more entries
// are in flight than the writer keeps ahead, and with runs of tiny entries
// (handed to the workers in batches) before and after a large one.
TEST(ArchiveWriterThreads, SameBytesAsOneThread) {
  std::vector<Bytes> files;
  uint32_t x = 777;
  auto noise = [&](size_t size) {
    Bytes bytes(size);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    return bytes;
  };
  // 150 text entries whose line counts run 3, 23, 43 … 123 as n % 7 goes from 0 to 6. The line
  // contents vary with n, so the entries differ in size and content.
  for (int n = 0; n < 150; ++n) {
    Bytes text;
    for (int i = 0; i < 20 * (n % 7) + 3; ++i) {
      for (char c : "entry " + std::to_string(n) + " line " + std::to_string(i * n % 13) + "\n")
        text.push_back(static_cast<uint8_t>(c));
    }
    files.push_back(text);
  }
  // After the texts come noise, zeros, code and samples at indices 150 to 153: one entry that does
  // not pack, one that packs to almost nothing, and the two filter inputs.
  files.push_back(noise(70000));
  files.push_back(Bytes(100000, 0));
  Bytes code = noise(60000);  // call instructions for the x86 filter
  // Every seventh byte becomes 0xE8, and the loop stops 5 bytes before the end.
  for (size_t i = 0; i + 5 < code.size(); i += 7) code[i] = 0xE8;
  files.push_back(code);
  Bytes samples;  // a smooth 16-bit signal for the audio and delta filters
  for (int i = 0; i < 20000; ++i) {
    // An amplitude of 8000 with a period of about 251 samples (2π·40). Each sample is stored low
    // byte first.
    const int v = static_cast<int>(8000 * std::sin(i / 40.0));
    samples.push_back(static_cast<uint8_t>(v));
    samples.push_back(static_cast<uint8_t>(v >> 8));
  }
  files.push_back(samples);
  // 300 tiny entries, with a 300000-byte noise entry added just before the one for n == 100, so
  // that runs of tiny entries lie before and after a large one.
  for (int n = 0; n < 300; ++n) {
    if (n == 100) files.push_back(noise(300000));
    const std::string text = "tiny " + std::to_string(n % 9 == 0 ? n : n * n);
    files.push_back(Bytes(text.begin(), text.begin() + static_cast<long>(n % 11)));
  }

  // Builds one archive. Both runs of a comparison use the same level, solid setting and encoder
  // options, so only the thread count differs.
  auto pack = [&](int level, bool solid, int threads) {
    ArchiveOptions options;
    options.Solid = solid;
    options.Threads = threads;
    PpmUse ppm;
    // Only level 5 enables PPM, in the mode that uses it when the result is smaller.
    if (level == 5) ppm.When = PpmUse::Mode::Smaller;
    LzEntryEncoder encoder(level, solid, true, ppm);
    return Write(
        [&](ArchiveWriter& w) {
          for (size_t i = 0; i < files.size(); ++i) {
            EntryInfo info;
            info.Name = "f" + std::to_string(i);
            // Every index that is a multiple of 40 becomes a directory, and its data is not
            // written. Every other multiple of 25 is stored without the encoder. Indices such as 0
            // and 200 are directories.
            if (i % 40 == 0) {
              info.Name = "d" + std::to_string(i);
              w.AddDirectory(info);
              continue;
            }
            w.AddFile(info, files[i], i % 25 == 0 ? nullptr : &encoder);
          }
          EntryInfo last;  // a folder behind entries still packing
          last.Name = "last";
          w.AddDirectory(last);
        },
        options);
  };
  // Ten comparisons: levels 1 to 5, each solid and not, with three threads against one.
  for (int level = 1; level <= 5; ++level) {
    for (bool solid : {false, true}) {
      EXPECT_EQ(pack(level, solid, 3), pack(level, solid, 1))
          << "-m" << level << (solid ? " solid" : "");
    }
  }
}

// The buffered file output against the memory output: the writer's pattern
// (a header, data, the header rewritten, on to the end; the entry written
// anew shorter and the rest truncated) with data of every
// size around the buffer's, so that rewrites land in the buffer, in bytes
// already written and across both.
TEST(FileArchiveOutput, SameBytesAsMemoryOutput) {
  const size_t buffer = FileArchiveOutput::kBufferSize;
  // Data sizes from 0 to more than three buffers, including just below, at and just above one
  // buffer. The last size, 100, follows the large ones.
  const size_t sizes[] = {0, 1, 40, 4096, buffer - 30, buffer, buffer + 7, 3 * buffer + 5, 100};
  TempArchive temp(Bytes{});
  MemoryArchiveOutput memory;
  {
    FileArchiveOutput file(temp.path);
    ASSERT_TRUE(file.Ok());
    uint32_t seed = 12345;
    // The same generator as the writer tests. Its seed carries over between calls, so each round's
    // header, data and rewrite bytes differ.
    auto bytesOf = [&](size_t size) {
      Bytes bytes(size);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
      return bytes;
    };
    // Applies a step to the file output and then to the memory output, and requires equal
    // positions. A mismatch therefore stops the test at the step that caused it.
    auto both = [&](const std::function<void(ArchiveOutput&)>& step) {
      step(file);
      step(memory);
      ASSERT_EQ(file.Tell(), memory.Tell());
    };
    both([&](ArchiveOutput& out) { out.Write("head", 4); });
    for (size_t size : sizes) {
      // header is where this round's 60-byte header starts: 4 for the first round, and later the
      // end left by the previous round's Truncate.
      const uint64_t header = memory.Tell();
      const Bytes first = bytesOf(60), data = bytesOf(size), final = bytesOf(60);
      both([&](ArchiveOutput& out) { out.Write(first.data(), first.size()); });
      both([&](ArchiveOutput& out) { out.Write(data.data(), data.size()); });
      const uint64_t end = memory.Tell();
      // Rewritten once in place, once straddling the header and the data.
      both([&](ArchiveOutput& out) {
        out.Seek(header);
        out.Write(final.data(), final.size());
        // The second rewrite covers the last 30 bytes of the header and the first 30 bytes of the
        // data. With data shorter than 30 bytes it runs past the old end and lengthens the output.
        out.Seek(header + 30);
        out.Write(final.data(), final.size());
        out.Seek(end);
      });
      // Written anew shorter (stored after all), the rest dropped.
      both([&](ArchiveOutput& out) {
        out.Seek(header);
        out.Write(final.data(), final.size());
        // After the header, only half of the data is written again. For 4096 bytes that leaves 60
        // + 2048 bytes of the round, and Truncate drops everything behind that position, including
        // the tail of the earlier rewrite.
        out.Write(data.data(), data.size() / 2);
        out.Truncate();
      });
    }
    // Commit must succeed before the bytes on disk are compared; the closing brace then destroys
    // the file output.
    ASSERT_TRUE(file.Commit());
  }
  // The file is read back byte by byte and must equal the memory output in full.
  Bytes written;
  std::FILE* f = std::fopen(temp.path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  int c;
  while ((c = std::fgetc(f)) != EOF) written.push_back(static_cast<uint8_t>(c));
  std::fclose(f);
  EXPECT_EQ(written, memory.Bytes);
}

TEST(PackedUnicodeNameEncoder, RoundTrips) {
  const std::u16string names[] = {
      u"a",
      u"\u00E4",
      std::u16string(300, u'x') + u"\u0410",  // runs longer than one op can copy
      u"\u0410\u0411\u0412abc\u4E00\u00E9/\\",
      u"\U0001F600\U0001F601",
  };
  for (const std::u16string& name : names) {
    // The packed form is encoded against the OEM fallback name, and decoding needs that same
    // fallback, so both go to DecodePackedUnicodeName.
    std::vector<uint8_t> oem = OemFallbackName(name);
    std::vector<uint8_t> packed = EncodePackedUnicodeName(oem, name);
    WideChar out[kMaxPath];
    // out holds kMaxPath wide characters. The test expects a terminated string that equals the
    // original name.
    DecodePackedUnicodeName(oem.data(), oem.size(), packed.data(), packed.size(), out, kMaxPath);
    EXPECT_EQ(std::u16string(out), name);
  }
}

}  // namespace
