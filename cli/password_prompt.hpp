// Asks for a password on the terminal without showing what is typed.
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
