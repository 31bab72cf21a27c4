// Shared pieces of the extraction tests: a scripted user, a scratch folder,
// and running the extraction over an archive into it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "archive/extract_callbacks.hpp"
#include "extract/extract_job.hpp"
#include "extract/extract_options.hpp"
#include "platform/error_reporter.hpp"
#include "platform/strings.hpp"
#include "tests/unit/extract_archive_bytes.hpp"
#include "tests/unit/sfx_scripted_host.hpp"

namespace fs = std::filesystem;

// Writes bytes as the whole file at path.
inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// Answers the questions from a script and records what was asked.
class ScriptedCallbacks : public ExtractCallbacks {
 public:
  struct Answer {
    char Letter;
    std::string NewName;  // for 'R'
  };

  ScriptedCallbacks() { previous_ = SetCallbacks(this); }
  ~ScriptedCallbacks() override { SetCallbacks(previous_); }

  bool OnFileStart(const char* name, bool skipped) override {
    Started.push_back(std::string(skipped ? "skip " : "") + name);
    return true;
  }
  char AskOverwrite(char* name, size_t nameSize, uint32_t, int64_t) override {
    Asked.push_back(name);
    if (Answers.empty()) return 'N';
    Answer answer = Answers.front();
    Answers.pop_front();
    if (answer.Letter == 'R') CopyBounded(name, answer.NewName.c_str(), nameSize);
    return answer.Letter;
  }
  bool AskPassword(int, const char* name, char* buffer, size_t size) override {
    PasswordAsked.push_back(name);
    if (size > 0) buffer[0] = 0;
    return false;
  }

  std::deque<Answer> Answers;
  std::vector<std::string> Asked;
  std::vector<std::string> Started;
  std::vector<std::string> PasswordAsked;

 private:
  ExtractCallbacks* previous_;
};

// A scratch folder with the archive beside the destination folder, so that a
// test can see whether anything was written next to the destination.
class ExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh folder under the temporary folder (no two tests share one).
    static unsigned counter = 0;
    for (;;) {
      root_ = fs::temp_directory_path() / ("zof_extract_" + std::to_string(std::random_device{}()) +
                                           "_" + std::to_string(++counter));
      std::error_code error;
      if (fs::create_directory(root_, error)) break;
      ASSERT_FALSE(error && error != std::errc::file_exists) << error.message();
    }
    dest_ = root_ / "dest";
    fs::create_directories(dest_);
    RunState = RunStateValue::Running;
    ErrorReporter::Reset();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto& entry : fs::recursive_directory_iterator(root_, ignored)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
  }

  // Extracts (or tests, 'T') the archive into dest with the given masks.
  ExitCode Run(TestArchive& archive, char command = 'X', std::vector<std::string> masks = {}) {
    return RunBytes(archive.Bytes(), command, masks);
  }
  ExitCode RunBytes(const std::vector<uint8_t>& bytes, char command = 'X',
                    std::vector<std::string> masks = {}) {
    std::string path = (root_ / "test.zof").string();
    WriteBytes(path, bytes);
    return RunPath(path, command, masks);
  }
  ExitCode RunPath(const std::string& path, char command = 'X',
                   std::vector<std::string> masks = {}) {
    ExtractOptions options;
    SetRunOptions(options, path.c_str());
    options.CommandLetter = command;
    options.RestoreUnixMetadata = unixMetadata_;
    options.RestoreSetIdBits = setIdBits_;
    if (!masks.empty()) {
      options.FileMasks.Clear();
      for (const std::string& mask : masks) options.FileMasks.Add(mask.c_str());
    }
    std::string prefix = dest_.string() + "\\";
    CopyBounded(options.DestPath, prefix.c_str(), kMaxPath);
    RunExtraction(options);
    return ErrorReporter::StoredCode;
  }

  std::string Read(const std::string& relative) {
    std::ifstream in(dest_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& relative) { return fs::exists(dest_ / relative); }
  // Every path under the scratch root except the archive, relative to it.
  std::vector<std::string> Tree() {
    std::vector<std::string> names;
    for (auto& entry : fs::recursive_directory_iterator(root_)) {
      std::string name = fs::relative(entry.path(), root_).generic_string();
      if (name != "test.zof") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  bool Logged(const std::string& text) {
    for (const auto& line : host_.Lines) {
      if (line.Text == text) return true;
    }
    return false;
  }

  fs::path root_;
  fs::path dest_;
  bool unixMetadata_ = false;  // the run restores Unix modes and links (zof x on POSIX)
  bool setIdBits_ = false;
  ScriptedHost host_;
  ScriptedCallbacks user_;
};

inline TestEntry FileEntry(const std::string& name, const std::string& data) {
  TestEntry e;
  e.Name = name;
  e.Data = Bytes(data);
  return e;
}

inline TestEntry DirEntry(const std::string& name) {
  TestEntry e;
  e.Name = name;
  e.Flags = FileDirectoryMask;
  e.Attributes = kAttrDirectory;
  return e;
}
