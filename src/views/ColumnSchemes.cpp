#include "views/ColumnSchemes.h"

#include "data/MarketData.h"
#include "data/UtilData.h"
#include "platform/kernel/Profile.h"
#include "platform/text/Text.h"
#include "shell/ViewTypes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace zuvo::views {
namespace {

constexpr int kDefaultCount = 16;
constexpr int kDefaultWidth = 8;
constexpr int kListBuffer = 256;   // the Id and ColWidth lists are read into this many bytes
constexpr const char* kDefaultIds = "0,9,1,3,6,10,11,7,24,8,4,5,12,13,21,2";
constexpr const char* kDefaultWidths = "8,8,8,8,8,8,8,8,8,8,8,8,8,8,8,8";
constexpr const char* kDefaultName = "未命名";

const char kHeaderTitles[kColumnIds][16] = {
    "序",     "名称",     "昨收",     "开盘",     "最高",     "最低",     "最新",     "成交量",
    "成交金额", "代码",     "涨跌",     "幅度%",    "振幅%",    "量比",     "强弱度",   "多空平衡",
    "多头获利", "多头停损", "空头回补", "空头停损", "委比",     "快速涨跌%", "换手率%",  "市盈率",
    "现手",     "买价",     "卖价",     "结算价",   "买量",     "卖量",     "仓差",     "时间",
    "买价/卖价", "买量/卖量", "前成一",  "前成二",   "前成三",   "前成四",   "前成五"};
const char kEditorTitles[kColumnIds][16] = {
    "次序",     "名称",     "昨收/昨结算", "开盘",   "最高",     "最低",     "最新",     "成交量",
    "金额/持仓", "代码",    "涨跌",     "幅度%",    "振幅%",    "量比",     "强弱度",   "多空平衡",
    "多头获利", "多头停损", "空头回补", "空头停损", "委比",     "快速涨跌%", "换手率%",  "市盈率",
    "现手",     "买入价",   "卖出价",   "结算价",   "买入量",   "卖出量",   "持仓差",   "时间",
    "买价/卖价", "买量/卖量", "前成一",  "前成二",   "前成三",   "前成四",   "前成五"};

// Title variants of columns 2 and 8.
enum class Variant { kPlain, kMixed, kFutures, kKind7 };

const char* VariantTitle(int id, Variant variant) {
  if (id == 2) {
    if (variant == Variant::kMixed) return "昨收/昨结";
    if (variant == Variant::kFutures) return "昨结算";
    return "昨收";
  }
  if (id == 8) {
    if (variant == Variant::kMixed) return "额/仓";
    if (variant == Variant::kFutures || variant == Variant::kKind7) return "持仓量";
    return "成交金额";
  }
  return id >= 0 && id < kColumnIds ? kHeaderTitles[id] : "";
}

ColumnSchemeTable& Table() {
  static ColumnSchemeTable table = [] {
    ColumnSchemeTable t;
    std::memset(&t, 0xFF, sizeof t);
    return t;
  }();
  return table;
}
bool loaded = false;

std::string SettingsPath() { return std::string(UserDir) + "SETTING.INI"; }
std::string Section(int scheme) { return "TableDef" + std::to_string(scheme + 1); }

// Up to 64 comma-separated decimal numbers into slots 0..; a field without digits reads 0;
// slots without a field keep what they hold.
void ParseList(const char* text, std::int32_t* slots) {
  const char* p = text;
  for (int k = 0; k < kSchemeColumns && *p != '\0'; ++k) {
    const char* comma = std::strchr(p, ',');
    slots[k] = static_cast<std::int32_t>(std::strtol(p, nullptr, 10));
    if (comma == nullptr) break;
    p = comma + 1;
  }
}

std::string FormatList(const std::int32_t* slots, int count) {
  std::string text;
  for (int k = 0; k < count; ++k) {
    if (k > 0) text += ',';
    text += std::to_string(slots[k]);
  }
  return text;
}

// Keeps a scheme drawable whatever the file held.
void ClampScheme(ColumnSchemeTable& t, int s) {
  t.Count[s] = std::clamp(t.Count[s], 0, kSchemeColumns);
  t.FixedCol[s] = std::clamp(t.FixedCol[s], 0, std::max(0, std::min(kMaxFixedColumns, t.Count[s] - 1)));
  for (int i = 0; i < t.Count[s]; ++i)
    t.ColWidth[s][i] = std::clamp(t.ColWidth[s][i], kMinColumnWidth, kMaxColumnWidth);
  t.SortCol[s] = 0;
}

void LoadDefaultScheme(ColumnSchemeTable& t, int s) {
  t.Count[s] = kDefaultCount;
  t.FixedCol[s] = 0;
  ParseList(kDefaultIds, t.Id[s]);
  ParseList(kDefaultWidths, t.ColWidth[s]);
}

}  // namespace

ColumnSchemeTable& TableDefs() { return Table(); }
bool TableDefsLoaded() { return loaded; }
void ResetTableDefsForTest() {
  std::memset(&Table(), 0xFF, sizeof(ColumnSchemeTable));
  loaded = false;
}

void LoadTableDefs(const MVCDATA_12* viewData) {
  if (loaded) return;
  loaded = true;
  ColumnSchemeTable& t = Table();
  const std::string path = SettingsPath();
  for (int s = 0; s < kSchemeCount; ++s) {
    const std::string section = Section(s);
    const int count = static_cast<int>(GetPrivateProfileIntA(section.c_str(), "Count", kDefaultCount, path.c_str()));
    if (count <= 0) {
      // The columns the list was saved with, counted only as far as the record holds them.
      const int fromView = viewData != nullptr ? static_cast<int>(std::min<std::uint32_t>(viewData->columnCount, kSchemeColumns)) : 0;
      if (fromView == 0) {
        LoadDefaultScheme(t, s);
      } else {
        t.Count[s] = fromView;
        for (int i = 0; i < fromView; ++i) {
          t.Id[s][i] = viewData->columnIds[i];
          t.ColWidth[s][i] = kDefaultWidth;
        }
        t.FixedCol[s] = viewData->fixedColumns;
      }
    } else {
      t.Count[s] = std::min(count, kSchemeColumns);
      t.FixedCol[s] = static_cast<std::int32_t>(GetPrivateProfileIntA(section.c_str(), "FixedCol", 0, path.c_str()));
      char buffer[kListBuffer];
      GetPrivateProfileStringA(section.c_str(), "Id", kDefaultIds, buffer, sizeof buffer, path.c_str());
      ParseList(buffer, t.Id[s]);
      GetPrivateProfileStringA(section.c_str(), "ColWidth", kDefaultWidths, buffer, sizeof buffer, path.c_str());
      ParseList(buffer, t.ColWidth[s]);
    }
    ClampScheme(t, s);
  }
}

void SaveTableDefs() {
  if (!loaded) return;
  ColumnSchemeTable& t = Table();
  const std::string path = SettingsPath();
  for (int s = 0; s < kSchemeCount; ++s) {
    ClampScheme(t, s);
    const std::string section = Section(s);
    // The four keys in one replace of the file: a crash leaves each scheme old or new, never its
    // count from one and its ids from the other. Every other line (the name, lines the reader
    // cannot make sense of) stays as it stands.
    platform::profile::WriteKeys(section.c_str(),
                                 {{"Count", std::to_string(t.Count[s])},
                                  {"FixedCol", std::to_string(t.FixedCol[s])},
                                  {"Id", FormatList(t.Id[s], t.Count[s])},
                                  {"ColWidth", FormatList(t.ColWidth[s], t.Count[s])}},
                                 path.c_str());
  }
}

std::string CutGbk(const std::string& text, std::size_t bytes) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t next = at + platform::gbk::CharLength(text, at);
    if (next > bytes) break;
    at = next;
  }
  return text.substr(0, at);
}

std::string ReadSchemeName(int scheme) {
  char buffer[64] = {};
  GetPrivateProfileStringA(Section(scheme).c_str(), "Name", kDefaultName, buffer, sizeof buffer,
                           SettingsPath().c_str());
  return CutGbk(buffer, kSchemeNameBytes);
}

void WriteSchemeName(int scheme, const std::string& name) {
  WritePrivateProfileStringA(Section(scheme).c_str(), "Name",
                             platform::profile::QuoteValue(CutGbk(name, kSchemeNameBytes)).c_str(),
                             SettingsPath().c_str());
}

int SchemeForBlock(const BlockRecord* block) {
  if (block == nullptr || block->kind == kBlockPreset || block->kind == kBlockUser) return kUserScheme;
  const TMarketData* market = GetMarketTable(block->market);
  switch (market != nullptr ? market->record.kind : 0) {
    case 2: return 0;
    case 1: return 1;
    case 3: return 2;
    case 4: return 3;
    case 6: return 4;
    case 7: return 5;
    default: return kUserScheme;
  }
}

const char* EditorTitle(int id) { return id >= 0 && id < kColumnIds ? kEditorTitles[id] : ""; }

const char* SchemeHeaderTitle(int id, int scheme) {
  const Variant variant = scheme == kUserScheme ? Variant::kMixed
                          : scheme == 0         ? Variant::kFutures
                          : scheme == 5         ? Variant::kKind7
                                                : Variant::kPlain;
  return VariantTitle(id, variant);
}

const char* BlockHeaderTitle(int id, const BlockRecord* block) {
  Variant variant = Variant::kPlain;
  if (block != nullptr && (block->kind == kBlockPreset || block->kind == kBlockUser)) {
    variant = Variant::kMixed;
  } else if (block != nullptr) {
    const TMarketData* market = GetMarketTable(block->market);
    const int kind = market != nullptr ? market->record.kind : 0;
    variant = kind == 2 ? Variant::kFutures : kind == 7 ? Variant::kKind7 : Variant::kPlain;
  }
  return VariantTitle(id, variant);
}

int ColumnPixelWidth(int scheme, int id, int width, const ColumnMetrics& metrics) {
  const int data = id == 1 ? ((width + 1) / 2) * metrics.nameWidth : width * metrics.digitWidth;
  const int titleBytes = static_cast<int>(std::strlen(SchemeHeaderTitle(id, scheme)));
  const int title = ((titleBytes + 3) / 2) * metrics.headerWidth;
  return std::max(data, title) + 6;
}

int SchemeRowHeight(const ColumnMetrics& metrics) {
  return std::max({metrics.nameHeight, metrics.headerHeight, metrics.digitHeight}) + 6;
}

bool MoveSchemeColumn(int scheme, int from, int to) {
  if (scheme < 0 || scheme >= kSchemeCount) return false;
  ColumnSchemeTable& t = Table();
  const int count = std::clamp(t.Count[scheme], 0, kSchemeColumns);
  if (from < 0 || from >= count || to < 0 || to >= count) return false;
  auto move = [&](std::int32_t* slots) {
    const std::int32_t moved = slots[from];
    if (from < to) std::memmove(slots + from, slots + from + 1, sizeof *slots * (to - from));
    else std::memmove(slots + to + 1, slots + to, sizeof *slots * (from - to));
    slots[to] = moved;
  };
  move(t.Id[scheme]);
  move(t.ColWidth[scheme]);
  return true;
}

}  // namespace zuvo::views
