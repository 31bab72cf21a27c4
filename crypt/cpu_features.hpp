// Instruction-set extensions the crypt/ hardware paths can use, detected once
// per process with CPUID. Everything is false on a processor without them (and
// on targets other than x86), so the portable code runs.
#pragma once

struct CpuFeatures {
  bool sse41 = false;
  bool ssse3 = false;
  bool pclmul = false;  // carry-less multiplication (CRC-32 folding)
  bool aes = false;     // AES round instructions
  bool sha = false;     // SHA-1/SHA-256 instructions
};

// Detected on first call; the same object afterwards.
const CpuFeatures& GetCpuFeatures();
