// The built-in functions' pools, the registry of their cache lists and the session rule.
#include "formula/FormulaPools.h"

EBufferPool* RingCachePool = nullptr;
EBufferPool* WideRingCachePool = nullptr;
EBufferPool* SmallCachePool = nullptr;

namespace {

FunctionCacheListBase* registeredLists = nullptr;
// Caching calls under way (a call's arguments nest further calls) and the pass number of the
// outermost one.
int openSessions = 0;
std::uint32_t outerPassNumber = 0;

}  // namespace

void CreateFormulaPools() {
  if (FormulaPoolsExist()) return;
  RingCachePool = new EBufferPool(kFormulaSmallBlockSize, kFormulaSmallBlocksPerChunk, 1, false);
  WideRingCachePool = new EBufferPool(kFormulaLargeBlockSize, kFormulaLargeBlocksPerChunk, 1, false);
  SmallCachePool = new EBufferPool(kFormulaWorkBlockSize, kFormulaWorkBlocksPerChunk, 1, false);
}

void DestroyFormulaPools() {
  // The nodes die with their chunks: the lists only have to forget them.
  for (FunctionCacheListBase* list = registeredLists; list; list = list->nextList_) list->Forget();
  delete RingCachePool;
  delete WideRingCachePool;
  delete SmallCachePool;
  RingCachePool = nullptr;
  WideRingCachePool = nullptr;
  SmallCachePool = nullptr;
}

bool FormulaPoolsExist() { return RingCachePool != nullptr; }

void FreeAllFunctionCaches() {
  for (FunctionCacheListBase* list = registeredLists; list; list = list->nextList_) list->FreeAll();
}

FunctionCacheListBase::FunctionCacheListBase() : nextList_(registeredLists) { registeredLists = this; }

FunctionCacheListBase::~FunctionCacheListBase() {
  for (FunctionCacheListBase** link = &registeredLists; *link; link = &(*link)->nextList_) {
    if (*link == this) {
      *link = nextList_;
      return;
    }
  }
}

FunctionCacheSession::FunctionCacheSession(FunctionCacheListBase& list, std::uint32_t passNumber) {
  if (openSessions == 0) outerPassNumber = passNumber;
  if (passNumber != outerPassNumber) {
    // A run nested inside another run's caching call: leave the lists to the outer run.
    bypass_ = true;
  } else if (list.passNumber_ != passNumber) {
    // Nodes of an earlier run never serve this one.
    if (!list.IsEmpty()) list.FreeAll();
    list.passNumber_ = passNumber;
  }
  ++openSessions;
}

FunctionCacheSession::~FunctionCacheSession() { --openSessions; }
