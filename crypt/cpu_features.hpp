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
  bool bmi2 = false;    // shifts without flags (64-bit builds only: the LZ loop)
};

// Detected on first call.
const CpuFeatures& GetCpuFeatures();

// Turns off the extensions not set in allowed (it can never turn one on that
// the processor lacks), so that tests and benchmarks can run the portable
// code on any machine. LimitCpuFeatures(CpuFeatures()) means portable only;
// RestoreCpuFeatures() goes back to what was detected.
void LimitCpuFeatures(const CpuFeatures& allowed);
void RestoreCpuFeatures();
