#include "shell/ScrollState.h"

#include <memory>

bool ScrollInProgress = false;

namespace {

constexpr int kNodesPerBlock = 10;

const void*& ScrollOwner() {
  static const void* owner = nullptr;
  return owner;
}

std::unique_ptr<EMap<HWND, ScrollBarHook>>& TheMap() {
  static std::unique_ptr<EMap<HWND, ScrollBarHook>> map;
  return map;
}

}  // namespace

void BeginScrollInProgress(const void* owner) {
  ScrollInProgress = true;
  ScrollOwner() = owner;
}

bool EndScrollInProgress() {
  const bool wasSet = ScrollInProgress;
  ScrollInProgress = false;
  ScrollOwner() = nullptr;
  return wasSet;
}

bool EndScrollInProgressOf(const void* owner) {
  if (!ScrollInProgress || ScrollOwner() != owner) return false;
  return EndScrollInProgress();
}

EMap<HWND, ScrollBarHook>* ScrollBarProcMap() { return TheMap().get(); }

void CreateScrollBarProcMap() {
  if (TheMap() == nullptr) TheMap() = std::make_unique<EMap<HWND, ScrollBarHook>>(kNodesPerBlock);
}

void DestroyScrollBarProcMap() { TheMap().reset(); }
