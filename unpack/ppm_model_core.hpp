// The PPM model: order-n contexts with escapes to shorter contexts, binary
// contexts, secondary escape estimation, inherited frequencies for new
// contexts and a full restart when the arena runs out. One model serves both
// directions: Coder is the range decoder (the model picks the symbol from the
// coded count) or the range encoder (the caller names the symbol). Both run
// the same updates, so the two sides stay in lock step, restarts included.
//
// Model objects live in the arena as raw bytes, addressed by 32-bit offsets:
//   state (6 bytes):   Symbol u8 | Freq u8 | Child u32
//   context (12 bytes): StateCount u16 | FreqTotal u16 | States u32 | Shorter u32
// A context with one state keeps that state in place of FreqTotal and States.
#pragma once
#include <cstdint>
#include <cstring>

#include "unpack/ppm_arena.hpp"
#include "unpack/ppm_state_scan.hpp"
#include "unpack/ppm_tables.hpp"

struct SeeContext {
  uint16_t Sum;
  uint8_t Shift;
  uint8_t Count;
};

#if defined(__GNUC__)
#define ZOF_PPM_STEP __attribute__((always_inline)) inline
#else
#define ZOF_PPM_STEP inline
#endif

// What the model carries from symbol to symbol besides its arena and its
// coder (references into the arena are offsets, so a copy stays valid).
struct PpmModelState {
  uint8_t MaskStamp = 0;
  int ModelOrder = 0;
  int RestartCount = 0;
  uint32_t Current = 0;
  uint32_t Longest = 0;
  uint32_t Found = 0;
  int OrderDrop = 0;
  int HitRun = 0;
  int HitRunInit = 0;
  int LastHit = 0;
  uint8_t EscInit = 0;
  int MaskedCount = 0;
  int HighSymbolFlag = 0;
  uint32_t LowCount = 0;
  uint32_t HighCount = 0;
  uint8_t Mask[256] = {};
  uint16_t BinaryProb[128][64] = {};
  SeeContext EscapeEstimators[25][16] = {};
  SeeContext DummyEstimator = {};
#if ZOF_PPM_FAST
  // The masked scans take 8 states at a time (tests turn it off to check the
  // other form).
  bool UseAvx2 = ppm::HasAvx2();
#endif
};

template <class Coder>
class PpmModelCore : private PpmModelState {
 public:
  // Arena of mem MiB and a fresh model of order (2..64).
  void StartModel(uint32_t memMiB, int order);
  bool HasModel() const { return Current != 0; }
  // Frees the arena; no model until the next StartModel.
  void StopModel() {
    Arena.Stop();
    B = nullptr;
    Current = Longest = Found = 0;
  }
  // Makes this model an exact copy of other (arena contents included), so
  // that coding goes on from the same state.
  void CopyFrom(const PpmModelCore& other) {
    Arena.CopyFrom(other.Arena);
    B = Arena.HasMemory() ? Arena.At(0) : nullptr;
    Rc = other.Rc;
    static_cast<PpmModelState&>(*this) = other;
  }
  // Codes one symbol. Decoding returns it (target ignored), or -1 on damaged
  // data; encoding codes target and returns it.
  int CodeSymbol(int target);

  PpmArena Arena;
  Coder Rc;

  // Exposed for tests.
  using PpmModelState::MaskStamp;
  using PpmModelState::ModelOrder;
  using PpmModelState::RestartCount;

 private:
  static uint16_t L16(const uint8_t* p) {
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
  }
  static uint32_t L32(const uint8_t* p) {
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
  }
  static void S16(uint8_t* p, uint32_t v) {
    uint16_t w = static_cast<uint16_t>(v);
    memcpy(p, &w, 2);
  }
  static void S32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

  // State fields.
  uint8_t& Sym(uint32_t s) { return B[s]; }
  uint8_t& Freq(uint32_t s) { return B[s + 1]; }
  uint32_t Child(uint32_t s) const { return L32(B + s + 2); }
  void SetChild(uint32_t s, uint32_t v) { S32(B + s + 2, v); }
  // Context fields.
  uint32_t NumStats(uint32_t c) const { return L16(B + c); }
  void SetNumStats(uint32_t c, uint32_t v) { S16(B + c, v); }
  uint32_t Total(uint32_t c) const { return L16(B + c + 2); }
  void SetTotal(uint32_t c, uint32_t v) { S16(B + c + 2, v); }
  uint32_t States(uint32_t c) const { return L32(B + c + 4); }
  void SetStates(uint32_t c, uint32_t v) { S32(B + c + 4, v); }
  uint32_t Shorter(uint32_t c) const { return L32(B + c + 8); }
  void SetShorter(uint32_t c, uint32_t v) { S32(B + c + 8, v); }
  static uint32_t OneState(uint32_t c) { return c + 2; }

  void SwapStates(uint32_t a, uint32_t b) {
    uint8_t t[6];
    memcpy(t, B + a, 6);
    memcpy(B + a, B + b, 6);
    memcpy(B + b, t, 6);
  }
  // The first of count states (from the state at first on) whose symbol is
  // symbol, or 0 when none is.
  uint32_t FindState(uint32_t first, uint32_t count, uint8_t symbol) const {
    uint32_t i = 0;
#if ZOF_PPM_FAST
    i = ppm::FindSymbolInEights(B + first, count, symbol);
    if (i < (count & ~7u)) return first + 6 * i;
#endif
    for (; i < count; i++) {
      if (B[first + 6 * i] == symbol) return first + 6 * i;
    }
    return 0;
  }
  void Prefetch(uint32_t ref) const {
    if (ref <= Arena.End) __builtin_prefetch(B + ref);
  }
  bool ValidRef(uint32_t ref) const {
    return ref > Arena.TextPos && ref <= Arena.End;
  }
  void ClearMask() {
    memset(Mask, 0, sizeof(Mask));
  }

  void Restart();
  // The steps of one symbol, inlined into CodeSymbol: the model is
  // instantiated explicitly (once per coder), and without the hint the
  // compiler keeps them as calls, which costs the decoder about a sixth of
  // its speed.
  ZOF_PPM_STEP void BinaryContext(int target);
  ZOF_PPM_STEP bool FullContext(int target);
  ZOF_PPM_STEP bool MaskedContext(int target);
  void Rescale();
  ZOF_PPM_STEP void Update();
  uint32_t CreateSuccessors(bool skip, uint32_t p1);

  uint8_t* B = nullptr;  // arena base

 public:
#if ZOF_PPM_FAST
  using PpmModelState::UseAvx2;  // exposed for tests
#endif
};
