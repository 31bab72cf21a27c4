// The one place that asks the processor what it can do.
#include "crypt/cpu_features.hpp"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

CpuFeatures Detect() {
  CpuFeatures f;
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // __get_cpuid checks that CPUID exists (an early i486 lacks it) and that the
  // leaf is supported.
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return f;
  const bool sse2 = (edx & (1u << 26)) != 0;
  if (!sse2) return f;
  f.pclmul = (ecx & (1u << 1)) != 0;
  f.ssse3 = (ecx & (1u << 9)) != 0;
  f.sse41 = (ecx & (1u << 19)) != 0;
  f.aes = (ecx & (1u << 25)) != 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) {
    f.sha = (ebx & (1u << 29)) != 0;
#if defined(__x86_64__)
    f.bmi2 = (ebx & (1u << 3)) != 0 && (ebx & (1u << 8)) != 0;  // BMI1 and BMI2
#endif
  }
  // The SHA path also needs SSSE3 (byte shuffles) and SSE4.1.
  if (!f.ssse3 || !f.sse41) f.sha = false;
#endif
  return f;
}

const CpuFeatures& Detected() {
  static const CpuFeatures features = Detect();
  return features;
}

CpuFeatures& Active() {
  static CpuFeatures features = Detected();
  return features;
}

}  // namespace

const CpuFeatures& GetCpuFeatures() {
  return Active();
}

void LimitCpuFeatures(const CpuFeatures& allowed) {
  const CpuFeatures& d = Detected();
  CpuFeatures& a = Active();
  a.sse41 = d.sse41 && allowed.sse41;
  a.ssse3 = d.ssse3 && allowed.ssse3;
  a.pclmul = d.pclmul && allowed.pclmul;
  a.aes = d.aes && allowed.aes;
  a.sha = d.sha && allowed.sha;
#if defined(__x86_64__)
  a.bmi2 = d.bmi2 && allowed.bmi2;
#endif
}

void RestoreCpuFeatures() {
  Active() = Detected();
}
