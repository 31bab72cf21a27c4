// What an interrupt (Ctrl-C, SIGINT, SIGTERM, SIGHUP; the console's break and
// close events on Windows) does to a program that asks for it: every file it
// was writing is closed and deleted (FileHandle::AbandonAll) and the process
// ends with UserBreak (255). Files that were finished stay; a file written
// under a temporary name and renamed into place when complete therefore never
// leaves a partial result behind. The module keeps the system's default.
#pragma once

void DeleteUnfinishedFilesOnInterrupt();

// While an InterruptHold lives, an interrupt waits and takes effect when the
// hold ends: a file that is being created and entered in the open-file table
// is either not there yet or deleted with the rest, never left behind.
class InterruptHold {
 public:
  InterruptHold();
  ~InterruptHold();
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;
};
