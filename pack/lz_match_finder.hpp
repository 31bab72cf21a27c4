// The LZ encoder's match finder: buckets of recent positions for the fast
// levels (little memory traffic per search), hash chains for the lazy parse
// of -m4 (deep searches over the whole window), binary trees for the
// cost-based parse (the matches of every position). One of them is made;
// every call goes to it.
#pragma once
#include <cstdint>
#include <memory>

#include "pack/match_finder_binary_tree.hpp"
#include "pack/match_finder_bucket.hpp"
#include "pack/match_finder_hash_chain.hpp"

enum class LzMatchFinderKind { Buckets, Chains, Tree };

struct LzMatchFinderSetup {
  LzMatchFinderKind Kind;
  int HashBits;
  int HashBytes;  // chains only: buckets hash 4 bytes, trees 3
  int Depth;
  uint32_t NiceLength;
  uint32_t GoodLength;
};

class LzMatchFinder {
 public:
  explicit LzMatchFinder(const LzMatchFinderSetup& s) {
    if (s.Kind == LzMatchFinderKind::Buckets) {
      bucket_.reset(new BucketMatchFinder(s.HashBits, s.Depth, s.NiceLength, s.GoodLength));
    } else if (s.Kind == LzMatchFinderKind::Tree) {
      tree_.reset(new BinaryTreeMatchFinder(s.HashBits, s.Depth, s.NiceLength));
    } else {
      chain_.reset(
          new HashChainMatchFinder(s.HashBits, s.HashBytes, s.Depth, s.NiceLength, s.GoodLength));
    }
  }
  void SetBuffer(const uint8_t* buffer, uint32_t bufferBase) {
    if (bucket_) {
      bucket_->SetBuffer(buffer, bufferBase);
    } else if (tree_) {
      tree_->SetBuffer(buffer, bufferBase);
    } else {
      chain_->SetBuffer(buffer, bufferBase);
    }
  }
  void Insert(uint32_t pos, uint32_t available) {
    if (bucket_) {
      bucket_->Insert(pos, available);
    } else if (tree_) {
      tree_->Insert(pos, available);
    } else {
      chain_->Insert(pos, available);
    }
  }
  // Inserts the positions from..end-1 that have 2 bytes of data before
  // dataEnd.
  void InsertRange(uint32_t from, uint32_t end, uint32_t dataEnd) {
    if (bucket_) return bucket_->InsertRange(from, end, dataEnd);
    for (uint32_t p = from; p < end; ++p) {
      if (dataEnd - p >= 2) Insert(p, dataEnd - p);
    }
  }
  int Find(uint32_t pos, uint32_t maxLength, uint32_t available, uint32_t minPos, LzMatch* out) {
    if (bucket_) return bucket_->Find(pos, maxLength, available, minPos, out);
    if (tree_) return tree_->Find(pos, maxLength, available, minPos, out);
    return chain_->Find(pos, maxLength, available, minPos, out);
  }
  void Rebase(uint32_t delta) {
    if (bucket_) {
      bucket_->Rebase(delta);
    } else if (tree_) {
      tree_->Rebase(delta);
    } else {
      chain_->Rebase(delta);
    }
  }

 private:
  std::unique_ptr<BucketMatchFinder> bucket_;
  std::unique_ptr<HashChainMatchFinder> chain_;
  std::unique_ptr<BinaryTreeMatchFinder> tree_;
};
