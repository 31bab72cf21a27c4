// Definitions of PpmModelCore. Included by the two translation units that
// instantiate it (the decoder and the encoder), so the hot paths inline.
#pragma once
#include "unpack/ppm_model_core.hpp"

// Allocates the arena, keeping the block when the size matches, starts at mask stamp 1 and builds
// the order-0 model. The estimator used by the 256-state root context starts with shift 7.
template <class Coder>
void PpmModelCore<Coder>::StartModel(uint32_t memMiB, int order) {
  Arena.Start(memMiB);
  B = Arena.At(0);
  MaskStamp = 1;
  ModelOrder = order;
  RestartCount = 0;
  Restart();
  DummyEstimator = SeeContext{0, 7, 0};
}

template <class Coder>
void PpmModelCore<Coder>::Restart() {
  ClearMask();
  Arena.Init();
  // For order 6 the hit run starts at -7; every order above 12 starts at -13.
  HitRunInit = -(ModelOrder < 12 ? ModelOrder : 12) - 1;

  Current = Longest = Arena.TakeContextUnit();
  SetShorter(Current, 0);
  SetNumStats(Current, 256);
  SetTotal(Current, 257);
  // 256 states of 6 bytes fill exactly 128 units, and the total of 257 is their summed frequencies
  // plus one.
  uint32_t states = Arena.TakeUnits(128);
  SetStates(Current, states);
  for (int i = 0; i < 256; i++) {
    uint32_t s = states + 6 * i;
    Sym(s) = static_cast<uint8_t>(i);
    Freq(s) = 1;
    SetChild(s, 0);
  }
  Found = states;
  OrderDrop = ModelOrder;
  HitRun = HitRunInit;
  LastHit = 0;

  for (int i = 0; i < 128; i++) {
    for (int k = 0; k < 8; k++) {
      // Each of the 8 initial values is repeated in columns k, k + 8, ..., k + 56 of row i.
      uint16_t p = static_cast<uint16_t>(ppm::kBinScale - ppm::kInitBinEsc[k] / (i + 2));
      for (int m = 0; m < 64; m += 8) BinaryProb[i][k + m] = p;
    }
  }
  for (int i = 0; i < 25; i++) {
    for (int k = 0; k < 16; k++) {
      // Sum >> Shift is the first escape weight: 10 for row 0, and 5i + 10 for row i.
      EscapeEstimators[i][k] = SeeContext{static_cast<uint16_t>((5 * i + 10) << 3), 3, 4};
    }
  }
}

template <class Coder>
int PpmModelCore<Coder>::CodeSymbol(int target) {
  if (!ValidRef(Current)) return -1;
  if (NumStats(Current) == 1) {
    BinaryContext(target);
  } else {
    if (!ValidRef(States(Current))) return -1;
    if (!FullContext(target)) return -1;
  }
  Rc.Consume(LowCount, HighCount);
  // Each escape moves to shorter contexts and skips any whose state count equals MaskedCount,
  // since MaskedContext would find d = 0 there and fail.
  while (Found == 0) {
    Rc.Normalize();
    do {
      OrderDrop++;
      Current = Shorter(Current);
      // Escaping past the order-0 context reaches reference 0, which ValidRef rejects, so data
      // that keeps escaping ends in -1.
      if (!ValidRef(Current)) return -1;
    } while (NumStats(Current) == static_cast<uint32_t>(MaskedCount));
    if (!MaskedContext(target)) return -1;
    Rc.Consume(LowCount, HighCount);
  }
  int c = Sym(Found);
  uint32_t child = Child(Found);
  // The next context is usually the found state's child: start loading it.
  Prefetch(child);
  // At full order, a child above the text area is a context that already exists, so the model
  // moves into it without an update.
  if (OrderDrop == 0 && child > Arena.TextPos) {
    Current = Longest = child;
  } else {
    Update();
    // MaskStamp is 0 after a restart, or after it wraps past 255 at a masked hit. Clearing the
    // mask then keeps old stamps from matching.
    if (MaskStamp == 0) {
      ClearMask();
      MaskStamp = 1;
    }
  }
  Rc.Normalize();
  return c;
}

template <class Coder>
void PpmModelCore<Coder>::BinaryContext(int target) {
  const ppm::ModelTables& t = ppm::kModelTables;
  uint32_t s = OneState(Current);
  HighSymbolFlag = t.HighFlag[Sym(Found)];
  uint32_t shorterCount = NumStats(Shorter(Current));
  // The row is the state's frequency less one (0..127). The column adds the last hit, the class of
  // the shorter context's state count, the high flags of the previous and of this symbol, and 32
  // while the hit run is negative.
  uint16_t& p = BinaryProb[(Freq(s) - 1) & 127][LastHit + t.BinaryClass[(shorterCount - 1) & 0xFF] +
                                                HighSymbolFlag + 2 * t.HighFlag[Sym(s)] +
                                                (HitRun < 0 ? 32 : 0)];
  Rc.SplitShift(ppm::kBinScaleBits);
  bool hit;
  if constexpr (Coder::kDecoding) {
    hit = Rc.Below(p);
  } else {
    hit = Sym(s) == target;
  }
  if (hit) {
    Found = s;
    if (Freq(s) < 128) Freq(s)++;
    LowCount = 0;
    HighCount = p;
    // A hit codes [0, p) and raises p, so 1000 becomes 1000 - 8 + 128 = 1120. A miss codes [p,
    // kBinScale) and lowers 1000 to 992.
    p = static_cast<uint16_t>(p - ((p + 32) >> 7) + 128);
    LastHit = 1;
    HitRun++;
  } else {
    LowCount = p;
    p = static_cast<uint16_t>(p - ((p + 32) >> 7));
    HighCount = ppm::kBinScale;
    // The adapted probability picks EscInit, which Update adds to the total when it turns a
    // one-state context into an array.
    EscInit = ppm::kEscInit[p >> 10];
    MaskedCount = 1;
    Mask[Sym(s)] = MaskStamp;
    LastHit = 0;
    Found = 0;
  }
}

template <class Coder>
bool PpmModelCore<Coder>::FullContext(int target) {
  uint32_t s = States(Current);
  uint32_t n = NumStats(Current);
  uint32_t scale = Total(Current);
  if (!Rc.Split(scale)) return false;
  if constexpr (Coder::kDecoding) {
    // When decoding, a coded count at or above the total means the data is damaged.
    if (!Rc.Below(scale)) return false;
  }
  uint32_t hi = Freq(s);
  bool hit;
  if constexpr (Coder::kDecoding) {
    hit = Rc.Below(hi);
  } else {
    hit = Sym(s) == target;
  }
  if (hit) {
    HighCount = hi;
    LastHit = 2 * hi > scale ? 1 : 0;
    HitRun += LastHit;
    Found = s;
    Freq(s) += 4;
    SetTotal(Current, Total(Current) + 4);
    if (Freq(s) > ppm::kMaxFreq) Rescale();
    LowCount = 0;
    return true;
  }
  if (Found == 0) return false;
  LastHit = 0;
  for (uint32_t i = 1; i < n; i++) {
    s += 6;
    hi += Freq(s);
    if constexpr (Coder::kDecoding) {
      hit = Rc.Below(hi);
    } else {
      hit = Sym(s) == target;
    }
    if (hit) {
      LowCount = hi - Freq(s);
      HighCount = hi;
      Found = s;
      Freq(s) += 4;
      SetTotal(Current, Total(Current) + 4);
      // A state whose frequency passes its predecessor's swaps one place forward.
      if (Freq(s) > Freq(s - 6)) {
        SwapStates(s, s - 6);
        Found = s - 6;
        if (Freq(Found) > ppm::kMaxFreq) Rescale();
      }
      return true;
    }
  }
  HighSymbolFlag = ppm::kModelTables.HighFlag[Sym(Found)];
  // The escape is coded as [sum of all frequencies, total), and every symbol of this context is
  // masked for the shorter ones.
  LowCount = hi;
  HighCount = scale;
  s = States(Current);
  for (uint32_t i = 0; i < n; i++) Mask[Sym(s + 6 * i)] = MaskStamp;
  MaskedCount = static_cast<int>(n);
  Found = 0;
  return true;
}

template <class Coder>
bool PpmModelCore<Coder>::MaskedContext(int target) {
  int n = static_cast<int>(NumStats(Current));
  int d = n - MaskedCount;
  if (d <= 0 || n == 1 || !ValidRef(States(Current))) return false;
  SeeContext* e;
  uint32_t scale;
  if (n == 256) {
    e = &DummyEstimator;
    scale = 1;
  } else {
    uint32_t shorter = Shorter(Current);
    int shorterCount = shorter != 0 ? static_cast<int>(NumStats(shorter)) : 0;
    // The column has four parts: fewer unmasked states than the shorter context's extra states, a
    // total below 11 per state, more masked than unmasked states, and the high flag.
    int column = (d < shorterCount - n ? 1 : 0) +
                 (Total(Current) < 11u * static_cast<uint32_t>(n) ? 2 : 0) +
                 (MaskedCount > d ? 4 : 0) + HighSymbolFlag;
    e = &EscapeEstimators[ppm::kModelTables.DiffClass[d - 1]][column];
    // For a fresh row-0 estimator, 80 >> 3 = 10 and 70 is kept. The escape weight is never less
    // than 1.
    scale = e->Sum >> e->Shift;
    e->Sum = static_cast<uint16_t>(e->Sum - scale);
    if (scale == 0) scale = 1;
  }

  const uint8_t* const mask = Mask;
  const uint8_t stamp = MaskStamp;
  uint8_t* const first = B + States(Current);
  uint8_t* list[256];
  uint32_t hi = 0;
  uint8_t* picked = nullptr;
  uint32_t h = 0;
#if ZOF_PPM_FAST
  // With AVX2 only the sums of 8 states at a time are taken first, and the
  // coded state is looked up in its run of 8 afterwards. Should more than d
  // states be unmasked (only the first d take part then), the list below
  // does it.
  uint32_t blockSums[32];
  bool listed = true;
  if (UseAvx2) {
    listed = ppm::SumUnmaskedAvx2(first, static_cast<uint32_t>(n), mask, stamp, blockSums, &hi) >
             static_cast<uint32_t>(d);
  }
  // The unmasked states in order with the running sum of their frequencies.
  uint32_t sums[256];
  int k = 0;
  if (listed) {
    const size_t kept = ppm::ListUnmasked(first, first + 6 * n, mask, stamp, list, sums);
    hi = kept != 0 ? sums[kept - 1] : 0;
    k = static_cast<int>(kept);
    if (k > d) {
      k = d;
      hi = sums[d - 1];
    }
  }
#else
  // The unmasked states in order, without a branch per state: every state is
  // written to the list, and only an unmasked one advances it.
  uint8_t** out = list;
  uint8_t** const full = list + d;
  uint8_t* p = first;
  uint8_t* const end = p + 6 * n;
  do {
    const uint32_t keep = mask[p[0]] != stamp ? 1u : 0u;
    *out = p;
    out += keep;
    hi += p[1] & (0u - keep);
    p += 6;
  } while (out != full && p != end);
  const int k = static_cast<int>(out - list);
#endif
  scale += hi;
  if (!Rc.Split(scale)) return false;
  if constexpr (Coder::kDecoding) {
    if (!Rc.Below(scale)) return false;
    if (Rc.Below(hi)) {
#if ZOF_PPM_FAST
      if (!listed) {
        uint8_t* q = first;
        // Whole runs of 8 states (48 bytes) are skipped by their sums, then the run that holds the
        // count is walked state by state.
        for (const uint32_t* b = blockSums; !Rc.Below(h + *b); b++, q += 48) h += *b;
        for (;; q += 6) {
          if (mask[q[0]] != stamp) {
            h += q[1];
            if (Rc.Below(h)) break;
          }
        }
        picked = q;
      } else {
        int pick = 0;
        while (!Rc.Below(sums[pick])) pick++;
        picked = list[pick];
        h = sums[pick];
      }
#else
      int pick = 0;
      for (;; pick++) {
        h += list[pick][1];
        if (Rc.Below(h)) break;
      }
      picked = list[pick];
#endif
    }
  } else {
#if ZOF_PPM_FAST
    if (!listed) {
      const uint32_t t =
          FindState(States(Current), static_cast<uint32_t>(n), static_cast<uint8_t>(target));
      if (t != 0 && mask[target] != stamp) {
        const uint32_t index = (t - States(Current)) / 6;
        for (uint32_t j = 0; j < index / 8; j++) h += blockSums[j];
        for (uint8_t* q = first + 48 * (index / 8); q != B + t; q += 6) {
          if (mask[q[0]] != stamp) h += q[1];
        }
        h += Freq(t);
        picked = B + t;
      }
    }
#endif
    for (int j = 0; j < k; j++) {
      h += list[j][1];
      if (list[j][0] == target) {
        picked = list[j];
        break;
      }
    }
  }

  if (picked != nullptr) {
    uint32_t s = static_cast<uint32_t>(picked - B);
    LowCount = h - Freq(s);
    HighCount = h;
    // Each hit counts the estimator down. At zero, while Shift is below kPeriodBits, Sum doubles
    // and Shift grows, which keeps Sum >> Shift the same, and Count restarts at 3 << old Shift.
    if (e->Shift < ppm::kPeriodBits && --e->Count == 0) {
      e->Sum = static_cast<uint16_t>(e->Sum * 2);
      e->Count = static_cast<uint8_t>(3 << e->Shift);
      e->Shift++;
    }
    Found = s;
    Freq(s) += 4;
    SetTotal(Current, Total(Current) + 4);
    if (Freq(s) > ppm::kMaxFreq) Rescale();
    // A new stamp unmasks every symbol at once. When it wraps to 0, CodeSymbol clears the mask.
    MaskStamp++;
    HitRun = HitRunInit;
    return true;
  }
  LowCount = hi;
  HighCount = scale;
#if ZOF_PPM_FAST
  // Every unmasked state took part: masking all of them is the same.
  if (!listed) {
    for (int j = 0; j < n; j++) Mask[first[6 * j]] = MaskStamp;
  }
#endif
  for (int j = 0; j < k; j++) Mask[list[j][0]] = MaskStamp;
  // An escape adds the whole total, escape weight plus unmasked frequencies, back to the
  // estimator's sum.
  e->Sum = static_cast<uint16_t>(e->Sum + scale);
  MaskedCount = n;
  return true;
}

template <class Coder>
void PpmModelCore<Coder>::Rescale() {
  uint32_t st = States(Current);
  int oldCount = static_cast<int>(NumStats(Current));
  for (uint32_t p = Found; p != st; p -= 6) SwapStates(p, p - 6);
  Freq(st) += 4;
  SetTotal(Current, Total(Current) + 4);
  // esc ends up as the total minus every frequency, which is the share left for the escape.
  int esc = static_cast<int>(Total(Current)) - Freq(st);
  int add = OrderDrop != 0 ? 1 : 0;
  // Frequencies are halved, rounding up when OrderDrop is not 0, so 9 becomes 5 in that case and 4
  // otherwise.
  Freq(st) = static_cast<uint8_t>((Freq(st) + add) >> 1);
  uint32_t total = Freq(st);
  for (int i = 1; i < oldCount; i++) {
    uint32_t s = st + 6 * i;
    esc -= Freq(s);
    Freq(s) = static_cast<uint8_t>((Freq(s) + add) >> 1);
    total += Freq(s);
    if (Freq(s) > Freq(s - 6)) {
      uint8_t tmp[6];
      memcpy(tmp, B + s, 6);
      uint32_t j = s;
      do {
        memcpy(B + j, B + j - 6, 6);
        j -= 6;
      } while (j != st && tmp[1] > Freq(j - 6));
      memcpy(B + j, tmp, 6);
    }
  }
  int count = oldCount;
  // States halved to 0 are dropped from the end, and each adds 1 to the escape share. A single
  // survivor moves back inline, and its array of (oldCount + 1) / 2 units (two states per unit) is
  // freed.
  if (Freq(st + 6 * (count - 1)) == 0) {
    int z = 0;
    while (count > 0 && Freq(st + 6 * (count - 1)) == 0) {
      z++;
      count--;
    }
    esc += z;
    SetNumStats(Current, count);
    if (count == 1) {
      uint8_t tmp[6];
      memcpy(tmp, B + st, 6);
      do {
        tmp[1] = static_cast<uint8_t>(tmp[1] - (tmp[1] >> 1));
        esc >>= 1;
      } while (esc > 1);
      Arena.FreeUnits(st, (oldCount + 1) >> 1);
      memcpy(B + OneState(Current), tmp, 6);
      Found = OneState(Current);
      return;
    }
  }
  // Half of the escape share, rounded up, stays in the total, so a share of 5 adds 3.
  total += esc - (esc >> 1);
  SetTotal(Current, total);
  int oldUnits = (oldCount + 1) >> 1, newUnits = (count + 1) >> 1;
  if (oldUnits != newUnits) SetStates(Current, Arena.Shrink(st, oldUnits, newUnits));
  Found = States(Current);
}

// Walks shorter contexts while the state for the symbol has the same text-position child as Found,
// collecting those states; the first differing child is the context to extend. It then builds
// one-state contexts from the shortest outward, each coding the text byte at up with child up + 1,
// and links each collected state to its new context. It returns 0 on a missing state, a list
// overflow or exhausted memory.
template <class Coder>
uint32_t PpmModelCore<Coder>::CreateSuccessors(bool skip, uint32_t p1) {
  uint32_t pc = Current;
  uint32_t up = Child(Found);
  uint32_t list[ppm::kMaxOrder + 2];
  int n = 0;
  uint8_t symbol = Sym(Found);
  uint32_t p = 0;
  bool walk = true;
  if (!skip) {
    list[n++] = Found;
    if (Shorter(pc) == 0) walk = false;
  }
  if (walk) {
    bool first = true;
    for (;;) {
      // The caller's state p1 stands for the first shorter context, so no search is needed there.
      if (first && p1 != 0) {
        p = p1;
        pc = Shorter(pc);
      } else {
        pc = Shorter(pc);
        if (NumStats(pc) != 1) {
          p = FindState(States(pc), NumStats(pc), symbol);
          if (p == 0) return 0;
        } else {
          p = OneState(pc);
        }
      }
      first = false;
      if (Child(p) != up) {
        pc = Child(p);
        break;
      }
      if (n == ppm::kMaxOrder + 2) return 0;
      list[n++] = p;
      if (Shorter(pc) == 0) break;
    }
  }
  if (n == 0) return pc;

  uint8_t uSymbol = B[up];
  uint32_t uChild = up + 1;
  uint8_t uFreq;
  if (NumStats(pc) != 1) {
    // A reference at or below the text position points into the text, not at a context.
    if (pc <= Arena.TextPos) return 0;
    uint32_t q = FindState(States(pc), NumStats(pc), uSymbol);
    if (q == 0) return 0;
    int cf = Freq(q) - 1;
    int s0 = static_cast<int>(Total(pc)) - static_cast<int>(NumStats(pc)) - cf;
    int f;
    // The new frequency is inherited from the symbol's share in pc. For example, cf = 3 and s0 =
    // 10 give 2, and cf = 10 and s0 = 4 give 1 + (20 + 12 - 1) / 8 = 4.
    if (2 * cf <= s0) {
      f = 5 * cf > s0 ? 1 : 0;
    } else {
      int div = s0 > 0 ? 2 * s0 : 1;
      f = (2 * cf + 3 * s0 - 1) / div;
    }
    uFreq = static_cast<uint8_t>(1 + f);
  } else {
    uFreq = Freq(OneState(pc));
  }
  for (int j = n - 1; j >= 0; j--) {
    uint32_t c = Arena.TakeContextUnit();
    if (c == 0) return 0;
    SetNumStats(c, 1);
    uint32_t s = OneState(c);
    Sym(s) = uSymbol;
    Freq(s) = uFreq;
    SetChild(s, uChild);
    SetShorter(c, pc);
    SetChild(list[j], c);
    pc = c;
  }
  return pc;
}

// First raises the symbol's frequency in the next shorter context. At full order it then builds
// successors; otherwise it appends the symbol to the text and adds it to every context from
// Longest down to Current. Any allocation failure jumps to restart, which discards the whole
// model.
template <class Coder>
void PpmModelCore<Coder>::Update() {
  uint8_t fsSymbol = Sym(Found);
  uint8_t fsFreq = Freq(Found);
  uint32_t fsChild = Child(Found);
  uint32_t p = 0;
  uint32_t pc = Shorter(Current);

  // The shorter context's state is kept in p so that CreateSuccessors can skip its search there.
  if (fsFreq < 31 && pc != 0) {
    if (NumStats(pc) == 1) {
      p = OneState(pc);
      if (Freq(p) < 32) Freq(p)++;
    } else {
      p = States(pc);
      if (Sym(p) != fsSymbol) {
        p = FindState(p + 6, NumStats(pc) - 1, fsSymbol);
        if (p == 0) goto restart;
        if (Freq(p) >= Freq(p - 6)) {
          SwapStates(p, p - 6);
          p -= 6;
        }
      }
      if (Freq(p) < 115) {
        Freq(p) += 2;
        SetTotal(pc, Total(pc) + 2);
      }
    }
  }

  if (OrderDrop == 0) {
    uint32_t c = CreateSuccessors(true, p);
    if (c == 0) goto restart;
    SetChild(Found, c);
    Current = Longest = c;
    return;
  }

  {
    B[Arena.TextPos] = fsSymbol;
    Arena.TextPos++;
    // Until real contexts exist, the new states use this text position as their child.
    uint32_t succ = Arena.TextPos;
    if (Arena.TextPos >= Arena.TextLimit) goto restart;

    if (fsChild != 0) {
      if (fsChild <= Arena.TextPos) {
        fsChild = CreateSuccessors(false, p);
        if (fsChild == 0) goto restart;
      }
      if (--OrderDrop == 0) {
        succ = fsChild;
        if (Longest != Current) Arena.TextPos--;
      }
    } else {
      SetChild(Found, succ);
      fsChild = Current;
    }

    uint32_t ns = NumStats(Current);
    int s0 = static_cast<int>(Total(Current)) - static_cast<int>(ns) - (fsFreq - 1);
    for (pc = Longest; pc != Current; pc = Shorter(pc)) {
      uint32_t ns1 = NumStats(pc);
      if (ns1 != 1) {
        // An even count means the array's units are full (4 states fill 2 units), so the array
        // grows by one unit.
        if ((ns1 & 1) == 0) {
          uint32_t grown = Arena.Expand(States(pc), static_cast<int>(ns1 >> 1));
          if (grown == 0) goto restart;
          SetStates(pc, grown);
        }
        uint32_t total = Total(pc);
        // The total gets +1 when this context has fewer than half of Current's states, and +2 more
        // when it has at most a quarter of them and a total of at most 8 per state.
        total += (2 * ns1 < ns ? 1 : 0) + 2 * ((4 * ns1 <= ns && total <= 8 * ns1) ? 1 : 0);
        SetTotal(pc, total);
      } else {
        uint32_t st = Arena.TakeUnits(1);
        if (st == 0) goto restart;
        memcpy(B + st, B + OneState(pc), 6);
        SetStates(pc, st);
        // The single state becomes the first entry of an array: a frequency below 30 is doubled,
        // and any larger one is set to 120.
        Freq(st) = Freq(st) < 30 ? static_cast<uint8_t>(2 * Freq(st)) : 120;
        SetTotal(pc, Freq(st) + EscInit + (ns > 3 ? 1 : 0));
      }
      int total = static_cast<int>(Total(pc));
      int cf = 2 * fsFreq * (total + 6);
      int sf = s0 + total;
      // The new state's frequency scales fsFreq by this context's total against Current's. With
      // fsFreq 4, total 20 and s0 30, cf is 208, which is below 300, so cf = 1 + 1 + 1 = 3 and the
      // total grows by 3.
      if (cf < 6 * sf) {
        cf = 1 + (cf > sf ? 1 : 0) + (cf >= 4 * sf ? 1 : 0);
        SetTotal(pc, total + 3);
      } else {
        cf = 4 + (cf >= 9 * sf ? 1 : 0) + (cf >= 12 * sf ? 1 : 0) + (cf >= 15 * sf ? 1 : 0);
        SetTotal(pc, total + cf);
      }
      uint32_t s = States(pc) + 6 * ns1;
      Sym(s) = fsSymbol;
      Freq(s) = static_cast<uint8_t>(cf);
      SetChild(s, succ);
      SetNumStats(pc, ns1 + 1);
    }
    Longest = Current = fsChild;
    return;
  }

restart:
  // Setting MaskStamp to 0 makes CodeSymbol clear the mask and restart the stamps at 1.
  RestartCount++;
  Restart();
  MaskStamp = 0;
}
