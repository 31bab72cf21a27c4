// The terminal calls of zof: whether a stream is a terminal, binary mode of
// the standard streams, and the password prompt without echo. The only file of
// cli/ that uses the system's terminal interfaces.
#pragma once
#include <cstddef>
#include <cstdio>

// Whether stream is a terminal (progress is shown, questions can be asked).
bool IsTerminal(FILE* stream);
// Switches stream to binary (no line-end translation; Windows).
void SetBinaryMode(FILE* stream);
// Writes prompt to stderr and reads one line from the terminal on stdin with
// echo off into buffer (capacity size, always terminated; a longer line is
// cut). False when stdin is not a terminal or nothing could be read.
bool ReadPasswordFromTerminal(const char* prompt, char* buffer, size_t size);
// Whether stdin is a terminal (a password can be asked for).
bool CanAskPassword();
