#include "views/Adjtt.h"

#include "core/TypedNumber.h"
#include "platform/windows/WinUser.h"

#include <algorithm>
#include <cstdlib>

namespace zuvo::views {
namespace {

constexpr int kNewColumnWidth = 8;
constexpr UINT kPlainBeep = 0xFFFFFFFF;
// 市盈率 needs earnings per share, which no file or reply of the markets carries: the column could
// only ever show "---", so it is not offered. A scheme saved with it keeps it until removed.
constexpr int kPriceEarningsColumn = 23;

bool Offered(int id) { return id != kPriceEarningsColumn; }


}  // namespace

AdjTitleModel::AdjTitleModel() {
  const ColumnSchemeTable& t = TableDefs();
  for (int s = 0; s < kSchemeCount; ++s) {
    WorkingScheme& w = schemes_[s];
    w.name = ReadSchemeName(s);
    w.count = std::clamp(t.Count[s], 0, kSchemeColumns);
    w.fixed = t.FixedCol[s];
    std::fill(std::begin(w.ids), std::end(w.ids), -1);
    std::fill(std::begin(w.widths), std::end(w.widths), -1);
    std::copy(t.Id[s], t.Id[s] + w.count, w.ids);
    std::copy(t.ColWidth[s], t.ColWidth[s] + w.count, w.widths);
  }
  ShowScheme(0);
}

void AdjTitleModel::ShowScheme(int index) {
  current_ = std::clamp(index, 0, kSchemeCount - 1);
  const WorkingScheme& w = schemes_[current_];
  available_.clear();
  for (int id = 0; id < kColumnIds; ++id)
    if (Offered(id) && std::find(w.ids, w.ids + w.count, id) == w.ids + w.count) available_.push_back(id);
}

bool AdjTitleModel::AddColumns(std::vector<int> selectedAvailable) {
  WorkingScheme& w = schemes_[current_];
  std::sort(selectedAvailable.begin(), selectedAvailable.end());
  selectedAvailable.erase(std::unique(selectedAvailable.begin(), selectedAvailable.end()), selectedAvailable.end());
  std::vector<int> taken;
  bool refused = false;
  for (int place : selectedAvailable) {
    if (place < 0 || place >= static_cast<int>(available_.size())) continue;
    if (w.count >= kSchemeColumns) {
      MessageBeep(kPlainBeep);
      refused = true;
      break;
    }
    w.ids[w.count] = available_[static_cast<std::size_t>(place)];
    w.widths[w.count] = kNewColumnWidth;
    ++w.count;
    taken.push_back(place);
  }
  for (auto it = taken.rbegin(); it != taken.rend(); ++it) available_.erase(available_.begin() + *it);
  return !refused;
}

bool AdjTitleModel::RemoveColumns(std::vector<int> selectedColumns) {
  WorkingScheme& w = schemes_[current_];
  std::sort(selectedColumns.begin(), selectedColumns.end());
  selectedColumns.erase(std::unique(selectedColumns.begin(), selectedColumns.end()), selectedColumns.end());
  selectedColumns.erase(std::remove_if(selectedColumns.begin(), selectedColumns.end(),
                                       [&](int c) { return c < 0 || c >= w.count; }),
                        selectedColumns.end());
  if (selectedColumns.empty()) return true;
  if (static_cast<int>(selectedColumns.size()) >= w.count) {
    MessageBeep(kPlainBeep);
    return false;
  }
  for (int c : selectedColumns)
    if (Offered(w.ids[c])) available_.push_back(w.ids[c]);
  for (auto it = selectedColumns.rbegin(); it != selectedColumns.rend(); ++it) {
    const int c = *it;
    std::copy(w.ids + c + 1, w.ids + w.count, w.ids + c);
    std::copy(w.widths + c + 1, w.widths + w.count, w.widths + c);
    --w.count;
    w.ids[w.count] = -1;
    w.widths[w.count] = -1;
  }
  w.fixed = std::clamp(w.fixed, 0, std::max(0, std::min(kMaxFixedColumns, w.count - 1)));
  return true;
}

void AdjTitleModel::MoveUp(std::vector<bool>& selected) {
  WorkingScheme& w = schemes_[current_];
  selected.resize(static_cast<std::size_t>(w.count), false);
  for (int i = 1; i < w.count; ++i) {
    if (!selected[static_cast<std::size_t>(i)] || selected[static_cast<std::size_t>(i - 1)]) continue;
    std::swap(w.ids[i], w.ids[i - 1]);
    std::swap(w.widths[i], w.widths[i - 1]);
    selected[static_cast<std::size_t>(i)] = false;
    selected[static_cast<std::size_t>(i - 1)] = true;
  }
}

void AdjTitleModel::MoveDown(std::vector<bool>& selected) {
  WorkingScheme& w = schemes_[current_];
  selected.resize(static_cast<std::size_t>(w.count), false);
  for (int i = w.count - 2; i >= 0; --i) {
    if (!selected[static_cast<std::size_t>(i)] || selected[static_cast<std::size_t>(i + 1)]) continue;
    std::swap(w.ids[i], w.ids[i + 1]);
    std::swap(w.widths[i], w.widths[i + 1]);
    selected[static_cast<std::size_t>(i)] = false;
    selected[static_cast<std::size_t>(i + 1)] = true;
  }
}

bool AdjTitleModel::SetWidth(int column, const std::string& text) {
  WorkingScheme& w = schemes_[current_];
  int width = 0;
  if (!ReadWidth(text, &width)) return false;
  if (column >= 0 && column < w.count) w.widths[column] = width;
  return true;
}

bool AdjTitleModel::ReadWidth(const std::string& text, int* width) {
  int read = 0;
  if (!core::ReadTypedCount(text, kMaxColumnWidth, &read) || read < kMinColumnWidth) return false;
  *width = read;
  return true;
}

int AdjTitleModel::MostFixed() const {
  return std::max(0, std::min(kMaxFixedColumns, schemes_[current_].count - 1));
}

bool AdjTitleModel::ReadFixed(const std::string& text, int* fixed) const {
  return core::ReadTypedCount(text, MostFixed(), fixed);
}

bool AdjTitleModel::SetFixed(const std::string& text) {
  WorkingScheme& w = schemes_[current_];
  int fixed = 0;
  if (!ReadFixed(text, &fixed)) return false;
  w.fixed = fixed;
  return true;
}

void AdjTitleModel::SetName(const std::string& text) { schemes_[current_].name = CutGbk(text, kSchemeNameBytes); }

void AdjTitleModel::Commit() const {
  ColumnSchemeTable& t = TableDefs();
  for (int s = 0; s < kSchemeCount; ++s) {
    const WorkingScheme& w = schemes_[s];
    WriteSchemeName(s, w.name);
    t.Count[s] = w.count;
    t.FixedCol[s] = w.fixed;
    std::copy(std::begin(w.ids), std::end(w.ids), t.Id[s]);
    std::copy(std::begin(w.widths), std::end(w.widths), t.ColWidth[s]);
  }
}

}  // namespace zuvo::views
