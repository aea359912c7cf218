// The indicator manager as the shell sees it: the list of indicator definitions in group order,
// lookup by name, and the manager's lock. The program's start-up registers the formula engine's
// manager (IndexManagerCatalog.h); while nothing is registered the catalog is empty (no
// indicator is known, so no indicator name is taken), with a lock of its own.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

class TMenuItem;
class TObject;

struct IndicatorDef {
  char name[16];             // GBK, at most 15 characters
  std::string description;
  unsigned flags = 0;        // low two bits: placement (0 sub-chart, 1 over the main chart, 2 main chart)
  int Placement() const { return static_cast<int>(flags & 3u); }
};

class IIndicatorCatalog {
 public:
  virtual ~IIndicatorCatalog() = default;
  // The n-th definition counting through all groups in list order; null past the end.
  virtual const IndicatorDef* GetIndexAt(int n) = 0;
  // The definition of that name, compared without regard to ASCII case, or null.
  virtual const IndicatorDef* FindIndex(const char* name) = 0;
  // The manager's lock (held while the indicator manager dialog is open).
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // The groups of the list in order (选择指标): their names and how many definitions each holds;
  // group g's definitions follow those of the groups before it in GetIndexAt. None by default.
  virtual int GroupCount() { return 0; }
  virtual std::string GroupName(int group) { return {}; }
  virtual int GroupSize(int group) { return 0; }
};

// The registered catalog (the empty one when none is registered).
IIndicatorCatalog& IndicatorCatalog();
// Registers a catalog (not owned; null: none); returns the previous one.
IIndicatorCatalog* SetIndicatorCatalog(IIndicatorCatalog* catalog);

// The caption of a definition in the indicator menus (the main window's 选择指标 and the chart's
// 技术分析): its name padded with spaces to 16 bytes, then at most 111 bytes of its description,
// never ending inside a GBK double-byte character. The clicked item's handler reads the name
// back from the first 15 bytes.
constexpr int kIndicatorMenuNameWidth = 16;
constexpr std::size_t kIndicatorMenuDescriptionBytes = 111;
std::string IndicatorMenuCaption(const IndicatorDef& def);

// Fills an indicator menu (the main window's 选择指标, the chart's 技术分析): adds to parent one
// item per group of the catalog and, under each, one item per definition of that group captioned
// by IndicatorMenuCaption, whose click runs onClick with the clicked item; an item whose
// definition `shown` says the chart shows already is checked. Each item is owned by the item
// above it, so removing the parent's items frees them. Definitions the catalog cannot give
// (null) are left out.
void AddIndicatorMenuItems(TMenuItem* parent, IIndicatorCatalog& catalog,
                           const std::function<void(TObject*)>& onClick,
                           const std::function<bool(const IndicatorDef&)>& shown = {});
