#include "shell/OpenViewRequest.h"

#include "data/Messages.h"
#include "shell/NavList.h"

#include <algorithm>
#include <vector>

namespace {

constexpr WPARAM kOpenView = 0;

std::vector<std::unique_ptr<VIEW_ATTR_12>>& Pending() {
  static std::vector<std::unique_ptr<VIEW_ATTR_12>> pending;
  return pending;
}

}  // namespace

void FinishOpenViewRequest(const VIEW_ATTR_12& attr) {
  const std::uint32_t list = attr.NavListId();
  if (const SharedInstrumentList* left = navlist::Resolve(list); left != nullptr && left->refCount == 0)
    navlist::Release(list);
}

bool PostOpenViewRequest(HWND mainWindow, const VIEW_ATTR_12& attr) {
  auto request = std::make_unique<VIEW_ATTR_12>(attr);
  const auto lParam = reinterpret_cast<LPARAM>(request.get());
  Pending().push_back(std::move(request));
  if (mainWindow != nullptr && PostMessageA(mainWindow, MsgQuoteEvent, kOpenView, lParam)) return true;
  if (std::unique_ptr<VIEW_ATTR_12> failed = TakeOpenViewRequest(lParam)) FinishOpenViewRequest(*failed);
  return false;
}

std::unique_ptr<VIEW_ATTR_12> TakeOpenViewRequest(LPARAM lParam) {
  auto& pending = Pending();
  const auto it = std::find_if(pending.begin(), pending.end(),
                               [lParam](const auto& request) { return reinterpret_cast<LPARAM>(request.get()) == lParam; });
  if (it == pending.end()) return nullptr;
  std::unique_ptr<VIEW_ATTR_12> request = std::move(*it);
  pending.erase(it);
  return request;
}

int PendingOpenViewRequests() { return static_cast<int>(Pending().size()); }
