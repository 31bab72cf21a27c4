// Function attributes for the instruction-set paths. The files of this folder
// are compiled without -m flags, so the module still runs on processors
// without the extensions; only functions marked with ZOF_TARGET use them, and
// they are called only after GetCpuFeatures() said yes.
//
// On 32-bit Windows the stack is only 4-byte aligned when a function is entered,
// so the entry points realign it before SSE registers are spilled.
#pragma once

#if defined(__i386__)
#define ZOF_TARGET(features) __attribute__((target(features), force_align_arg_pointer))
#else
#define ZOF_TARGET(features) __attribute__((target(features)))
#endif
