// The shell's indicator catalog over the formula engine's indicator manager.
#include "shell/IndexManagerCatalog.h"

#include "formula/IndexManager.h"

#include <cstring>
#include <unordered_map>

namespace {

class ManagerCatalog final : public IIndicatorCatalog {
 public:
  const IndicatorDef* GetIndexAt(int n) override {
    const CZvIndexManager* manager = IndexManager();
    return manager ? View(manager->GetIndexAt(n)) : nullptr;
  }

  const IndicatorDef* FindIndex(const char* name) override {
    const CZvIndexManager* manager = IndexManager();
    if (!manager || !name || !name[0]) return nullptr;
    return View(manager->FindIndex(name));
  }

  void Lock() override {
    if (CZvIndexManager* manager = IndexManager()) manager->Lock();
  }
  void Unlock() override {
    if (CZvIndexManager* manager = IndexManager()) manager->Unlock();
  }

  int GroupCount() override {
    int count = 0;
    for (const CZvIndexGroup* group = Groups(); group; group = group->next) ++count;
    return count;
  }
  std::string GroupName(int n) override {
    const CZvIndexGroup* group = GroupAt(n);
    return group ? std::string(group->name, strnlen(group->name, sizeof group->name)) : std::string();
  }
  int GroupSize(int n) override {
    const CZvIndexGroup* group = GroupAt(n);
    int size = 0;
    if (group) {
      for (const CZvIndex* index = group->indexes; index; index = index->next) ++size;
    }
    return size;
  }

 private:
  static const CZvIndexGroup* Groups() {
    const CZvIndexManager* manager = IndexManager();
    return manager ? manager->groups : nullptr;
  }
  static const CZvIndexGroup* GroupAt(int n) {
    if (n < 0) return nullptr;
    const CZvIndexGroup* group = Groups();
    for (; group && n > 0; --n) group = group->next;
    return group;
  }

  // The catalog's record of a definition, refreshed from it. Records are kept per definition
  // (node-based map: their addresses stay while others are added).
  const IndicatorDef* View(const CZvIndex* index) {
    if (!index) return nullptr;
    IndicatorDef& def = views_[index];
    std::memcpy(def.name, index->name, sizeof def.name);
    def.name[sizeof def.name - 1] = 0;
    def.description.assign(index->description, strnlen(index->description, sizeof index->description));
    def.flags = index->flags;
    return &def;
  }

  std::unordered_map<const CZvIndex*, IndicatorDef> views_;
};

}  // namespace

IIndicatorCatalog& IndexManagerCatalog() {
  static ManagerCatalog catalog;
  return catalog;
}
