// The working memory of the built-in functions that carry a window or a recurrence from one bar
// to the next: three block pools, the cache nodes taken from them (one per call site) and the
// per-function lists the nodes hang on, with the protocol every caching evaluator follows.
//
// A node belongs to one call site (its key is the call's first argument) within one run (one
// pass number, see TakePassNumber) and holds the state after its last bar, so the next bar costs
// one step. A node is only an acceleration: a function computes the same value without one (up
// to the rounding of a running sum), so an exhausted pool (or pools that were never made) costs
// speed and nothing else, and nothing here ever reports a failure. The node layouts are public so that a whole-range kernel can
// leave a call site's state where the bar-by-bar step expects it.
//
// Pools and lists are process-wide and unlocked: user-interface thread only.
#pragma once

#include "core/EBufferPool.h"

#include <cstdint>

class CZvIndexExpression;

// ---- Pools ----------------------------------------------------------------------------------

// Ring nodes (LLV, HHV, SUM, COUNT, MA), wide ring nodes (AVEDEV, DEVSQ, VAR, VARP and through
// them STD, STDP) and the small nodes (SMA, DMA, EMA, BARSLAST, BARSSINCE and the
// path-dependent functions). Null outside CreateFormulaPools .. DestroyFormulaPools.
extern EBufferPool* RingCachePool;
extern EBufferPool* WideRingCachePool;
extern EBufferPool* SmallCachePool;

// Makes the three pools, one lane each (a second call does nothing). A pool whose first chunk
// cannot be had still exists and gives no blocks.
void CreateFormulaPools();
// Forgets every cache node and releases the pools. Safe to call without pools.
void DestroyFormulaPools();
bool FormulaPoolsExist();

// The block of the small pool: the largest small node of the engine.
constexpr std::uint32_t kFormulaWorkBlockSize = 48;

constexpr std::uint32_t kRingCacheLength = 1024;
constexpr std::uint32_t kWideRingCacheLength = 8192;

// ---- Nodes ----------------------------------------------------------------------------------
// Every node starts with the link to the next node of its list, its key and the bar whose value
// it holds. The pass number is kept once per list (every node of a list belongs to one run),
// which is what lets a ring and its header fill exactly one block.

// LLV, HHV, SUM, COUNT, MA. window 0 is the running mode (the window starts at bar 0; `running`
// is the minimum, maximum, sum or count and the ring is unused); window 1..1024 holds the last
// min(lastBar + 1, window) values at slots head, head + 1, ... (mod 1024), oldest first, and
// `running` is their sum (for COUNT the ring holds 1 or 0 per bar, not X).
struct RingCacheNode {
  RingCacheNode* next;
  const CZvIndexExpression* key;
  std::uint32_t lastBar;
  std::uint16_t head;
  std::uint16_t window;
  double running;
  double ring[kRingCacheLength];
};

// AVEDEV, DEVSQ, VAR, VARP. window is the N the call was made with (0: from bar 0, the window
// then being lastBar + 1 long); the held values are at head, head + 1, ... (mod 8192).
struct WideRingCacheNode {
  WideRingCacheNode* next;
  const CZvIndexExpression* key;
  std::uint32_t lastBar;
  std::uint16_t head;
  std::uint16_t window;
  double ring[kWideRingCacheLength];
};

// SMA, DMA, EMA: the recurrence's value after lastBar.
struct RecurrenceCacheNode {
  RecurrenceCacheNode* next;
  const CZvIndexExpression* key;
  std::uint32_t lastBar;
  std::uint32_t spare;
  double value;
};

// BARSLAST, BARSSINCE: the bar they found before lastBar (the last or the first on which X
// held), when found is set. They rescan nothing while a run walks forward.
struct ScanCacheNode {
  ScanCacheNode* next;
  const CZvIndexExpression* key;
  std::uint32_t lastBar;
  std::uint32_t found;
  std::uint32_t foundBar;
};

// SAR, SAR_ZUVO: the trend after lastBar: state 2 rising, -2 falling, 1 or -1 when a rise or a
// fall begins at the next bar, 0 none; SAR's extreme point, the acceleration factor and the stop.
struct SarCacheNode {
  SarCacheNode* next;
  const CZvIndexExpression* key;
  std::uint32_t lastBar;
  std::int32_t state;
  double extreme;
  double factor;
  double stop;
};

struct ZigPoint;

// ZIG: the turning points of the whole run, made at the run's first call (guarded allocator,
// released with the node; null when they could not be had: the run then gives 0).
struct ZigCacheNode {
  ZigCacheNode* next;
  const CZvIndexExpression* key;
  std::uint32_t lastBar;
  std::uint32_t pointCount;
  ZigPoint* points;
};

// BACKSET, FILTER: one bit per bar of the run (guarded allocator, released with the node; null
// when it could not be had).
struct SignalCacheNode {
  SignalCacheNode* next;
  const CZvIndexExpression* key;
  std::uint32_t lastBar;
  std::uint32_t spare;
  std::uint8_t* bits;
};

static_assert(sizeof(RingCacheNode) <= kFormulaSmallBlockSize, "a ring node must fit the ring pool's block");
static_assert(sizeof(WideRingCacheNode) <= kFormulaLargeBlockSize, "a wide node must fit the wide pool's block");
static_assert(sizeof(RecurrenceCacheNode) <= kFormulaWorkBlockSize, "a recurrence node must fit the small block");
static_assert(sizeof(ScanCacheNode) <= kFormulaWorkBlockSize, "a scan node must fit the small block");
static_assert(sizeof(SarCacheNode) <= kFormulaWorkBlockSize, "a SAR node must fit the small block");
static_assert(sizeof(ZigCacheNode) <= kFormulaWorkBlockSize, "a zigzag node must fit the small block");
static_assert(sizeof(SignalCacheNode) <= kFormulaWorkBlockSize, "a signal node must fit the small block");

// ---- Lists and the protocol -----------------------------------------------------------------

// One function's list of nodes. Lists are static objects that register themselves, so that
// DestroyFormulaPools can forget them all.
class FunctionCacheListBase {
 public:
  FunctionCacheListBase();
  virtual ~FunctionCacheListBase();
  FunctionCacheListBase(const FunctionCacheListBase&) = delete;
  FunctionCacheListBase& operator=(const FunctionCacheListBase&) = delete;

  // Returns every node to the pool and empties the list.
  virtual void FreeAll() = 0;
  // Empties the list without touching the pool (the pool is going away).
  virtual void Forget() = 0;
  virtual bool IsEmpty() const = 0;

 private:
  friend class FunctionCacheSession;
  friend void FreeAllFunctionCaches();
  friend void DestroyFormulaPools();

  std::uint32_t passNumber_ = 0;
  FunctionCacheListBase* nextList_ = nullptr;
};

template <typename Node>
class FunctionCacheList final : public FunctionCacheListBase {
 public:
  // release, when given, frees what a node holds outside its block (before the block goes back,
  // and when the lists are forgotten).
  explicit FunctionCacheList(EBufferPool** pool, void (*release)(Node*) = nullptr) : pool_(pool), release_(release) {}
  ~FunctionCacheList() override = default;

  Node* Find(const CZvIndexExpression* key) const {
    for (Node* node = head_; node; node = node->next) {
      if (node->key == key) return node;
    }
    return nullptr;
  }
  // A new node for key and bar at the end of the list (its other fields undefined), or null
  // when the pool has no block.
  Node* Make(const CZvIndexExpression* key, std::uint32_t bar) {
    EBufferPool* pool = *pool_;
    void* block = pool ? pool->Alloc() : nullptr;
    if (!block) return nullptr;
    Node* node = static_cast<Node*>(block);
    node->next = nullptr;
    node->key = key;
    node->lastBar = bar;
    Node** end = &head_;
    while (*end) end = &(*end)->next;
    *end = node;
    return node;
  }
  // Unlinks the node (searched again: a nested call may have changed the list since it was
  // found) and returns it to the pool. Null is ignored.
  void Free(Node* node) {
    if (!node) return;
    for (Node** link = &head_; *link; link = &(*link)->next) {
      if (*link == node) {
        *link = node->next;
        if (release_) release_(node);
        if (*pool_) (*pool_)->Free(node);
        return;
      }
    }
  }
  void FreeAll() override {
    while (head_) {
      Node* node = head_;
      head_ = node->next;
      if (release_) release_(node);
      if (*pool_) (*pool_)->Free(node);
    }
  }
  void Forget() override {
    if (release_) {
      for (Node* node = head_; node; node = node->next) release_(node);
    }
    head_ = nullptr;
  }
  bool IsEmpty() const override { return head_ == nullptr; }
  int NodeCount() const {
    int count = 0;
    for (const Node* node = head_; node; node = node->next) ++count;
    return count;
  }

 private:
  EBufferPool** pool_;
  void (*release_)(Node*) = nullptr;
  Node* head_ = nullptr;
};

// One call of a caching function, held while the call runs (its arguments may call other
// caching functions, which nest sessions). Opening it applies the stale-list rule: a list left
// by another run is emptied. A call made in a run nested inside another caching call's argument
// with a different pass number does not touch the lists at all (Find and Make give null), so no
// node an outer call still holds is ever freed under it.
class FunctionCacheSession {
 public:
  // Also starts the list's run: a list holding another run's nodes is emptied first.
  FunctionCacheSession(FunctionCacheListBase& list, std::uint32_t passNumber);
  ~FunctionCacheSession();
  FunctionCacheSession(const FunctionCacheSession&) = delete;
  FunctionCacheSession& operator=(const FunctionCacheSession&) = delete;

  template <typename Node>
  Node* Find(FunctionCacheList<Node>& list, const CZvIndexExpression* key) const {
    return bypass_ ? nullptr : list.Find(key);
  }
  template <typename Node>
  Node* Make(FunctionCacheList<Node>& list, const CZvIndexExpression* key, std::uint32_t bar) const {
    return bypass_ ? nullptr : list.Make(key, bar);
  }
  // True in a run nested inside another run's caching call, where Find and Make give null
  // whatever the pool holds (a caller can tell this from an exhausted pool).
  bool Bypassed() const { return bypass_; }

 private:
  bool bypass_ = false;
};

// Returns every node of every list to its pool (tests, and callers that want a cold start).
void FreeAllFunctionCaches();
