#include "shell/ViewFactory.h"

#include <map>

namespace {

std::map<ViewKind, ViewMaker>& Makers() {
  // Made on first use, so registrations made during static start-up find it there.
  static std::map<ViewKind, ViewMaker> makers;
  return makers;
}

}  // namespace

TChildView* CreateView(ViewKind kind, TMultiViewMain* owner, const VIEW_ATTR_12* source,
                       MVCDATA_12* data, EArray<VIEW_ATTR_12>* history, PageNode* node) {
  auto& makers = Makers();
  auto found = makers.find(kind);
  if (found == makers.end() || found->second == nullptr) return nullptr;
  return found->second(owner, source, data, history, node);
}

ViewMaker RegisterViewFactory(ViewKind kind, ViewMaker maker) {
  auto& makers = Makers();
  ViewMaker previous = nullptr;
  auto found = makers.find(kind);
  if (found != makers.end()) previous = found->second;
  if (maker == nullptr)
    makers.erase(kind);
  else
    makers[kind] = maker;
  return previous;
}
