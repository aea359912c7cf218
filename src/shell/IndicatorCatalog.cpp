// The registered indicator catalog. The pointer is atomic: the indicator-file save worker
// takes the catalog's lock from its own thread.
#include "shell/IndicatorCatalog.h"

#include "platform/Text.h"
#include "shell/stubs/IndicatorStandIn.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<IIndicatorCatalog*> registered{nullptr};
}  // namespace

IIndicatorCatalog& IndicatorCatalog() {
  IIndicatorCatalog* catalog = registered.load(std::memory_order_acquire);
  return catalog != nullptr ? *catalog : IndicatorStandIn();
}

IIndicatorCatalog* SetIndicatorCatalog(IIndicatorCatalog* catalog) {
  return registered.exchange(catalog, std::memory_order_acq_rel);
}

std::string IndicatorMenuCaption(const IndicatorDef& def) {
  std::string caption(def.name, strnlen(def.name, sizeof def.name));
  if (caption.size() < static_cast<std::size_t>(kIndicatorMenuNameWidth)) caption.resize(kIndicatorMenuNameWidth, ' ');
  const std::size_t cut = zuvo::platform::gbk::CutLength(def.description, kIndicatorMenuDescriptionBytes);
  caption.append(def.description, 0, cut);
  return caption;
}
