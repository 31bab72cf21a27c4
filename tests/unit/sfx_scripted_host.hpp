// A scripted substitute of the window operations for native tests: records
// lines, message boxes and environment variables, answers message boxes from a
// queue, and takes its clock from the test. EndProcess writes "exit <code>" to
// stderr before it exits, so death tests can match on what happened.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/host.hpp"

class ScriptedHost : public Host {
 public:
  struct Line {
    std::string Text;
    bool IsError;
  };

  ScriptedHost() { previous_ = SetHost(this); }
  ~ScriptedHost() override { SetHost(previous_); }

  void AppendLine(const char* text, bool isError) override {
    SetSystemLastError(0x5A5A);  // the caller must keep its own value
    Lines.push_back({text, isError});
  }
  void PumpOneMessage() override { Pumps++; }
  MessageBoxAnswer ShowMessageBox(const char* text, const char* caption,
                                  MessageBoxKind kind) override {
    SetSystemLastError(0x5A5A);
    Boxes.push_back(std::string(caption) + "|" + text);
    LastBoxKind = kind;
    if (Answers.empty()) return MessageBoxAnswer::Cancel;
    MessageBoxAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  void FinalWait() override { FinalWaits++; }
  [[noreturn]] void EndProcess(int code) override {
    for (const auto& entry : Environment) {
      std::fprintf(stderr, "env %s=%s\n", entry.first.c_str(), entry.second.c_str());
    }
    for (const Line& line : Lines) {
      std::fprintf(stderr, "%s %s\n", line.IsError ? "error" : "info", line.Text.c_str());
    }
    std::fprintf(stderr, "final waits %d, waited for %ld\nexit %d\n", FinalWaits,
                 static_cast<long>(WaitedFor), code);
    std::fflush(stderr);
    std::exit(code);
  }
  void SetEnvironment(const char* name, const char* value) override { Environment[name] = value; }
  uint32_t TickCount() override { return Now; }
  void WaitForProcess(ProcessHandle process) override { WaitedFor = process; }

  std::vector<Line> Lines;
  std::vector<std::string> Boxes;
  std::deque<MessageBoxAnswer> Answers;
  MessageBoxKind LastBoxKind = MessageBoxKind::Ok;
  std::map<std::string, std::string> Environment;
  int Pumps = 0;
  int FinalWaits = 0;
  ProcessHandle WaitedFor = 0;
  uint32_t Now = 0;

 private:
  Host* previous_ = nullptr;
};
