// The LZ encoder's match finder: buckets of recent positions for the fast
// levels (little memory traffic per search), hash chains for the thorough
// ones (deep searches over the whole window). One of the two is made; every
// call goes to it.
#pragma once
#include <cstdint>
#include <memory>

#include "pack/match_finder_bucket.hpp"
#include "pack/match_finder_hash_chain.hpp"

struct LzMatchFinderSetup {
  bool Buckets;  // buckets (Depth positions each) instead of chains
  int HashBits;
  int HashBytes;  // chains only; buckets hash 4 bytes
  int Depth;
  uint32_t NiceLength;
  uint32_t GoodLength;
};

class LzMatchFinder {
 public:
  explicit LzMatchFinder(const LzMatchFinderSetup& s) {
    if (s.Buckets) {
      bucket_.reset(new BucketMatchFinder(s.HashBits, s.Depth, s.NiceLength, s.GoodLength));
    } else {
      chain_.reset(
          new HashChainMatchFinder(s.HashBits, s.HashBytes, s.Depth, s.NiceLength, s.GoodLength));
    }
  }
  void SetBuffer(const uint8_t* buffer, uint32_t bufferBase) {
    if (bucket_) {
      bucket_->SetBuffer(buffer, bufferBase);
    } else {
      chain_->SetBuffer(buffer, bufferBase);
    }
  }
  void Insert(uint32_t pos, uint32_t available) {
    if (bucket_) {
      bucket_->Insert(pos, available);
    } else {
      chain_->Insert(pos, available);
    }
  }
  int Find(uint32_t pos, uint32_t maxLength, uint32_t available, uint32_t minPos, LzMatch* out) {
    return bucket_ ? bucket_->Find(pos, maxLength, available, minPos, out)
                   : chain_->Find(pos, maxLength, available, minPos, out);
  }
  void Rebase(uint32_t delta) {
    if (bucket_) {
      bucket_->Rebase(delta);
    } else {
      chain_->Rebase(delta);
    }
  }

 private:
  std::unique_ptr<BucketMatchFinder> bucket_;
  std::unique_ptr<HashChainMatchFinder> chain_;
};
