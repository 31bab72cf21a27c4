// Asks for a password on the terminal without showing what is typed.
#pragma once
#include <cstddef>

// Writes prompt to stderr and reads one line from the terminal on stdin with
// echo off into buffer (capacity size, always terminated; a longer line is
// cut). False when stdin is not a terminal or nothing could be read.
bool ReadPasswordFromTerminal(const char* prompt, char* buffer, size_t size);
// Whether stdin is a terminal (a password can be asked for).
bool CanAskPassword();
