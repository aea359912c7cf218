// The registered indicator catalog. The pointer is atomic: the indicator-file save worker
// takes the catalog's lock from its own thread.
#include "shell/IndicatorCatalog.h"

#include "platform/forms/Menu.h"
#include "platform/text/Text.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace {
std::atomic<IIndicatorCatalog*> registeredCatalog{nullptr};

// What serves while no manager is registered: no definitions, no groups, and a real lock, since
// callers hold it around their reads whichever catalog serves.
class EmptyCatalog final : public IIndicatorCatalog {
 public:
  const IndicatorDef* GetIndexAt(int) override { return nullptr; }
  const IndicatorDef* FindIndex(const char*) override { return nullptr; }
  void Lock() override { lock_.lock(); }
  void Unlock() override { lock_.unlock(); }

 private:
  std::mutex lock_;
};

}  // namespace

IIndicatorCatalog& IndicatorCatalog() {
  IIndicatorCatalog* catalog = registeredCatalog.load(std::memory_order_acquire);
  if (catalog != nullptr) return *catalog;
  static EmptyCatalog empty;
  return empty;
}

IIndicatorCatalog* SetIndicatorCatalog(IIndicatorCatalog* catalog) {
  return registeredCatalog.exchange(catalog, std::memory_order_acq_rel);
}

std::string IndicatorMenuCaption(const IndicatorDef& def) {
  std::string caption(def.name, strnlen(def.name, sizeof def.name));
  if (caption.size() < static_cast<std::size_t>(kIndicatorMenuNameWidth)) caption.resize(kIndicatorMenuNameWidth, ' ');
  const std::size_t cut = zuvo::platform::gbk::CutLength(def.description, kIndicatorMenuDescriptionBytes);
  caption.append(def.description, 0, cut);
  return caption;
}

void AddIndicatorMenuItems(TMenuItem* parent, IIndicatorCatalog& catalog,
                           const std::function<void(TObject*)>& onClick,
                           const std::function<bool(const IndicatorDef&)>& shown) {
  const int groups = catalog.GroupCount();
  int n = 0;
  for (int g = 0; g < groups; ++g) {
    auto* group = new TMenuItem(parent);
    group->SetCaption(catalog.GroupName(g));
    parent->Add(group);
    const int size = catalog.GroupSize(g);
    for (int i = 0; i < size; ++i, ++n) {
      const IndicatorDef* def = catalog.GetIndexAt(n);
      if (def == nullptr) continue;
      auto* entry = new TMenuItem(group);
      entry->SetCaption(IndicatorMenuCaption(*def));
      entry->OnClick = onClick;
      if (shown && shown(*def)) entry->SetChecked(true);
      group->Add(entry);
    }
  }
}
