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

// The settings reader's blanks: a name or value is read with these taken off both ends.
bool IsIniBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view TrimIni(std::string_view text) {
  while (!text.empty() && IsIniBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsIniBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsSchemeKey(std::string_view key) {
  for (const char* name : {"Count", "FixedCol", "Id", "ColWidth"}) {
    if (platform::gbk::EqualsNoCase(key, name)) return true;
  }
  return false;
}

// Whether the reader finds `value` under `key` now (read as a C string, as every caller reads it).
bool ReadsAs(const std::string& section, const std::string& key, std::string_view value, const std::string& path) {
  std::vector<char> buffer(value.size() + 2);
  const char* missing = value.empty() ? "-" : "";   // a default that cannot pass for the value
  GetPrivateProfileStringA(section.c_str(), key.c_str(), missing, buffer.data(), static_cast<DWORD>(buffer.size()),
                           path.c_str());
  return std::string_view(buffer.data()) == value;
}

// The section's lines other than the four scheme keys, each with its terminator, as they are to
// be written back before the scheme's keys. The reader trims a key before it compares it, so a
// line "ColWidth =3" is a scheme key too: kept, it would come first and shadow the value written.
// The section arrives as a zero-separated list, in which a line holding a NUL byte falls apart;
// a part that would not read back as it reads now is not kept: one that would open a section
// (and take the scheme keys written after it) or be a comment, and a key whose value the reader
// does not find under it (unless an earlier line of the same key already shadows it).
std::string KeptSectionLines(const std::string& section, const std::string& path) {
  std::vector<char> buffer(4096);
  DWORD got = 0;
  for (;;) {
    got = GetPrivateProfileSectionA(section.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()), path.c_str());
    if (got + 2 < buffer.size() || buffer.size() >= (1u << 24)) break;   // not truncated
    buffer.resize(buffer.size() * 2);
  }
  std::string kept;
  std::vector<std::string> keptKeys;
  // By the length: a line that starts with a NUL byte gives an empty item, which does not end
  // the list.
  for (std::size_t at = 0; at < got;) {
    const std::string line(buffer.data() + at);
    at += line.size() + 1;
    const std::string_view text = TrimIni(line);
    if (text.empty() || text.front() == '[' || text.front() == ';') continue;
    const std::size_t equals = text.find('=');
    if (equals != std::string_view::npos) {
      const std::string key(TrimIni(text.substr(0, equals)));
      if (IsSchemeKey(key)) continue;
      std::string_view value = TrimIni(text.substr(equals + 1));
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      const bool shadowed = std::any_of(keptKeys.begin(), keptKeys.end(),
                                        [&](const std::string& earlier) { return platform::gbk::EqualsNoCase(earlier, key); });
      if (!key.empty() && !shadowed) {
        if (!ReadsAs(section, key, value, path)) continue;
        keptKeys.push_back(key);
      }
    }
    kept += text;
    kept += '\0';
  }
  return kept;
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
    // One section written whole: a crash leaves each scheme old or new, never its count from one
    // and its ids from the other. Other keys of the section (the name) are kept.
    std::string lines = KeptSectionLines(section, path);
    lines += "Count=" + std::to_string(t.Count[s]) + '\0';
    lines += "FixedCol=" + std::to_string(t.FixedCol[s]) + '\0';
    lines += "Id=" + FormatList(t.Id[s], t.Count[s]) + '\0';
    lines += "ColWidth=" + FormatList(t.ColWidth[s], t.Count[s]) + '\0';
    lines += '\0';
    WritePrivateProfileSectionA(section.c_str(), lines.data(), path.c_str());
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
  WritePrivateProfileStringA(Section(scheme).c_str(), "Name", CutGbk(name, kSchemeNameBytes).c_str(),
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
