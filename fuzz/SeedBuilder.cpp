#include "SeedBuilder.h"

#include "FuzzSupport.h"
#include "chart/LineFiles.h"
#include "chart/Weights.h"
#include "core/PackedTime.h"
#include "data/CacheRecords.h"
#include "data/HotKeys.h"
#include "data/NewsIndex.h"
#include "data/Records.h"
#include "formula/Cipher.h"
#include "platform/desktop/ChannelFrame.h"
#include "trading/AlarmFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool ok = true;

void Put(const fs::path& out, const char* target, const std::string& name, const std::string& bytes) {
  std::error_code ignored;
  fs::create_directories(out / target, ignored);
  std::ofstream file(out / target / name, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) ok = false;
}

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

template <typename T>
std::string Bytes(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
std::string Bytes(const std::vector<T>& values) {
  return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text.append(line).append("\r\n");
  return text;
}

std::string Fields(std::initializer_list<const char*> fields) {
  std::string text;
  for (const char* field : fields) text.append(field).push_back('\0');
  return text;
}

// ---- Built-in seeds --------------------------------------------------------------------------

void IniSeeds(const fs::path& out) {
  const std::string file = Lines({"; 设置", "[Parameter]", "LastTheme=1", "MaxDataRecords = 15000 ", "Title=\"上海 期货\"",
                                  "Empty=", "NoEquals", "[parameter]", "LastTheme=9", "", "[字体]", "Font01=0,19,黑体", "[x]y]",
                                  "k=v"});
  Put(out, "ini", "settings", file);
  Put(out, "ini", "writes",
      fuzz::JoinParts({file, Fields({"Parameter", "LastTheme", "宋体", "Parameter", "New", " '7' ", "名\xA7", "k", "v",
                                     "字体", "\x01", "\x01", "Parameter", "MaxDataRecords", "\x01", "New Section", "K=",
                                     "1", "Parameter", " ;k", "1", "Parameter", "k", "a\r\nb=c"})}));
}

void BlockSeeds(const fs::path& out) {
  const std::string current = Lines({"[FileInfo]", "Version=1", "", "[自选股]", "I1=SH 600000", "I2=sz 000002",
                                     "I5=QH CU2409", "I3=\"SH 000001\"", "I4=HK 00011", "", "[期货]", "I1=QH IF2409",
                                     "I2=QH IF2409", "[自选股]", "I1=SZ 000001", "[空]"});
  Put(out, "blocks", "current", current);
  const std::string legacy = Lines({"[旧板块]", "SH 600001", "01  000001", "00  600000", "02  CU2409", "9", "I1=SH 000001",
                                    "XX 123456", "[ 名字 ]", "SZ\t000002"});
  Put(out, "blocks", "legacy", legacy);
  Put(out, "blocks", "legacy-preset-dropped", fuzz::JoinParts({legacy, current, "\x01"}));
  Put(out, "blocks", "empty", "");
}

// A broker list: IDS (numeric, 6) and BROKERNAME (text, 20), records sorted by IDS.
std::string BrokerList() {
  const char* rows[][2] = {{"     1", "国泰君安"}, {"   100", "申银万国"}, {"  1000", "华泰证券"}, {"  5000", "中信证券"}};
  std::string file(32, '\0');
  file[0] = 0x03;
  const std::uint32_t records = 4;
  const std::uint16_t headerLength = 32 + 2 * 32 + 1;
  const std::uint16_t recordLength = 1 + 6 + 20;
  std::memcpy(&file[4], &records, 4);
  std::memcpy(&file[8], &headerLength, 2);
  std::memcpy(&file[10], &recordLength, 2);
  for (const auto& [name, type, length] : {std::tuple{"IDS", 'N', 6}, std::tuple{"BROKERNAME", 'C', 20}}) {
    std::string descriptor(32, '\0');
    std::memcpy(&descriptor[0], name, std::strlen(name));
    descriptor[11] = type;
    descriptor[16] = static_cast<char>(length);
    file += descriptor;
  }
  file.push_back('\x0D');
  for (const auto& row : rows) {
    std::string record = " ";
    record += row[0];
    std::string name = row[1];
    name.resize(20, ' ');
    record += name;
    file += record;
  }
  file.push_back('\x1A');
  return file;
}

void DbfSeeds(const fs::path& out) {
  const std::string table = BrokerList();
  Put(out, "dbf", "brokers", table);
  std::string values;
  for (std::uint32_t v : {0u, 1u, 99u, 100u, 4999u, 5000u, 0x7FFFFFFFu, 0x80000000u}) fuzz::PutU32(values, v);
  Put(out, "dbf", "brokers-search", fuzz::JoinParts({table, values}));
  std::string cut = table.substr(0, 80);
  Put(out, "dbf", "cut", cut);
}

NewsRecord Headline(std::uint32_t id, std::uint32_t category, const char* title) {
  NewsRecord record{};
  record.categoryAndRead = category << 1;
  record.stamp = 240628u | (1530u << 20);
  record.id = id;
  std::snprintf(record.title, sizeof record.title, "%s", title);
  return record;
}

void NewsSeeds(const fs::path& out) {
  std::string file(kNewsFileMagic, sizeof kNewsFileMagic);
  file += Bytes(Headline(300, 1, "央行公开市场操作"));
  file += Bytes(Headline(100, 2, "铜价上涨"));
  file += Bytes(Headline(200, 1, "Steel output rises"));
  file += Bytes(Headline(200, 3, "same id twice"));
  Put(out, "news", "unsorted", file);
  std::string operations;
  for (const auto& [kind, record] : {std::pair{0, Headline(150, 1, "new")}, std::pair{1, Headline(300, 2, "replaced")},
                                     std::pair{2, Headline(100, 0, "")}, std::pair{2, Headline(999, 0, "")}}) {
    operations.push_back(static_cast<char>(kind));
    operations += Bytes(record);
  }
  Put(out, "news", "operations", fuzz::JoinParts({file, operations}));
  Put(out, "news", "short", file.substr(0, 50));
}

MarketRecord Market(const char* code, int kind, int capacity) {
  MarketRecord record{};
  record.kind = static_cast<std::uint8_t>(kind);
  std::snprintf(record.name, sizeof record.name, "%s", "上海");
  std::snprintf(record.code, sizeof record.code, "%s", code);
  std::snprintf(record.fileExt, sizeof record.fileExt, "%s", code);
  record.hourOffset = 8;
  record.capacity = static_cast<std::uint16_t>(capacity);
  record.categoryCount = 2;
  for (int c = 0; c < 2; ++c) {
    CategoryRecord& category = record.categories[c];
    std::snprintf(category.name, sizeof category.name, "%s", c == 0 ? "A股" : "指数");
    category.sessionCount = 2;
    category.openMinute[0] = 570;
    category.closeMinute[0] = 690;
    category.openMinute[1] = 780;
    category.closeMinute[1] = 900;
    category.dayChangeMinute = 540;
  }
  return record;
}

InstrumentRecord Instrument(const char* code, const char* name, int category) {
  InstrumentRecord record{};
  std::memcpy(record.code, code, std::min<std::size_t>(std::strlen(code), sizeof record.code));
  std::memcpy(record.name, name, std::min<std::size_t>(std::strlen(name), sizeof record.name));
  record.category = static_cast<std::uint8_t>(category);
  record.priceDivisor = 100;
  record.volumeDivisor = 100;
  record.decimals = 2;
  return record;
}

void MarketSeeds(const fs::path& out) {
  const std::string mkinfo = Bytes(Market("SH", 1, 8)) + Bytes(Market("sz", 1, 2));
  std::string systime(4 + 4 + kMaxMarkets, '\0');
  systime[0] = 2;
  systime[8] = 8;
  const std::string names = Bytes(std::vector<InstrumentRecord>{Instrument("600000", "浦发银行", 0),
                                                                 Instrument("000001", "上证指数", 1),
                                                                 Instrument("600000 ", "duplicate", 9)});
  QuoteRecord quote{};
  quote.prevClose = 1000;
  quote.last = 1010;
  const std::string quotes = Bytes(quote) + Bytes(quote);
  Put(out, "market", "two-markets", fuzz::JoinParts({mkinfo, systime, names, quotes, "", names, "", ""}));
  Put(out, "market", "missing-names", fuzz::JoinParts({mkinfo, systime, names, quotes, ""}));
}

TradeRecord Trade(int minute, std::uint32_t price) {
  TradeRecord trade{};
  trade.time = MakePackedTime(2024, 6, 28, 9, minute);
  trade.price = price;
  trade.volume = 100;
  trade.openInterest = 5000;
  trade.direction = static_cast<std::uint8_t>(minute % 3);
  return trade;
}

void TickSeeds(const fs::path& out) {
  const std::string ticks = Bytes(std::vector<TradeRecord>{Trade(30, 1000), Trade(31, 1001), Trade(32, 999)});
  TradeDetailsHeader head{1000, 900, 1000, 12345};
  TodayMinuteRecord minute{1000, 100, 100000, 100000, 1000, 1001, 999};
  const std::string details = Bytes(head) + Bytes(minute) + Bytes(minute);
  // Market clock 2024-06-28 15:00, files written then: current files on a Friday.
  std::string control;
  fuzz::PutU8(control, 0);
  fuzz::PutU8(control, 1);
  fuzz::PutU8(control, 8);
  fuzz::PutU16(control, 530);
  for (int v : {24, 5, 27, 15, 0, 0}) fuzz::PutU8(control, static_cast<std::uint8_t>(v));
  for (int i = 0; i < 3; ++i) fuzz::PutU16(control, 0);
  for (int i = 0; i < 3; ++i) fuzz::PutU16(control, 0xFFFF);
  for (int i = 0; i < 3; ++i) fuzz::PutU16(control, 2);
  Put(out, "tickcache", "current", fuzz::JoinParts({control, ticks, ticks.substr(0, 45), details}));
  std::string stale = control;
  stale[stale.size() - 18] = static_cast<char>(0x30);   // written two days before
  stale[stale.size() - 17] = static_cast<char>(0xF4);
  Put(out, "tickcache", "stale", fuzz::JoinParts({stale, ticks, ticks, details.substr(0, 16)}));
  Put(out, "tickcache", "ticks-only", ticks);
}

// A history of `minutes` trading minutes a day holding the given days.
std::string History(std::uint32_t minutes, const std::vector<std::uint32_t>& dates) {
  const std::uint32_t slots = minutes + 1;
  std::string file = Bytes(slots);
  for (std::uint32_t date : dates) {
    file += Bytes(date);
    for (std::uint32_t i = 0; i < slots; ++i) {
      TrendDayMinute minute{1000 + i + (date & 0xFF), static_cast<float>(i * 10), static_cast<float>(i * 10000)};
      file += Bytes(minute);
    }
  }
  return file;
}

void TrendSeeds(const fs::path& out) {
  const std::uint32_t d1 = MakePackedTime(2024, 6, 26), d2 = MakePackedTime(2024, 6, 27), d3 = MakePackedTime(2024, 6, 28);
  std::string download;
  for (std::uint32_t price : {2000u, 0u, 2002u, 0u}) download += Bytes(TrendDayMinute{price, 5, 500});
  auto control = [](int dateMode, int dateIndex, std::uint32_t rawDate) {
    std::string bytes;
    fuzz::PutU8(bytes, 1);
    fuzz::PutU16(bytes, 10);
    fuzz::PutU8(bytes, 1);
    fuzz::PutU8(bytes, static_cast<std::uint8_t>(dateMode));
    fuzz::PutU8(bytes, static_cast<std::uint8_t>(dateIndex));
    fuzz::PutU32(bytes, rawDate);
    return bytes;
  };
  Put(out, "trend", "replace-day", fuzz::JoinParts({control(0, 1, 0), History(10, {d1, d2, d3}), download}));
  Put(out, "trend", "new-last-day", fuzz::JoinParts({control(2, 0, 0), History(10, {d1, d2}), download}));
  Put(out, "trend", "new-first-day", fuzz::JoinParts({control(3, 0, 0), History(10, {d2, d3}), download}));
  Put(out, "trend", "damaged", fuzz::JoinParts({control(1, 0, d3), History(10, {d1, 0x12345678u, d3}), download}));
  Put(out, "trend", "history-only", History(10, {d1, d3}));
}

// Control of the trend engines' target: market kind, two sessions, divisor and decimals, the
// quote, the clock, a 800 x 450 chart with the view's margins, share, recalled days, a half
// grid count, a lone day's scale, pixels per trade, the first visible trade and a live trade.
std::string TrendEngineControl(int kind, std::uint8_t share, int days, std::uint32_t pixelBits,
                               std::uint32_t previousClose, std::uint32_t livePrice) {
  std::string c;
  fuzz::PutU8(c, static_cast<std::uint8_t>(kind));
  fuzz::PutU8(c, 2);
  for (std::uint16_t minute : {570, 690, 780, 900}) fuzz::PutU16(c, minute);
  fuzz::PutU32(c, 100);
  fuzz::PutU8(c, 2);
  for (std::uint32_t value : {previousClose, 1003u, 1020u, 980u}) fuzz::PutU32(c, value);
  fuzz::PutU32(c, MakePackedTime(2024, 3, 13, 10, 0));
  fuzz::PutU32(c, MakePackedTime(2024, 3, 13));
  for (std::uint16_t edge : {0, 0, 800, 450}) fuzz::PutU16(c, edge);
  for (std::uint8_t margin : {60, 50, 18, 30, 16}) fuzz::PutU8(c, margin);
  fuzz::PutU8(c, share);
  fuzz::PutU8(c, 0);
  fuzz::PutU8(c, static_cast<std::uint8_t>(days));
  fuzz::PutU8(c, 40);
  for (std::uint32_t value : {1020u, 980u, 1000u, 1u, 0x43480000u, pixelBits, 0xFFFFFFFFu, livePrice}) fuzz::PutU32(c, value);
  fuzz::PutU8(c, 3);
  return c;
}

void TrendEngineSeeds(const fs::path& out) {
  std::vector<TodayMinuteRecord> records;
  std::string stored;
  std::string trades;
  float volume = 0;
  for (std::uint32_t i = 0; i < 241; ++i) {
    volume += 100;
    const std::uint32_t price = 990 + (i * 7) % 31;
    records.push_back(TodayMinuteRecord{price, volume, volume * 10, volume * 1000, price, price, price});
    stored += Bytes(TrendDayMinute{price + 5, 100, i % 7 == 0 ? 0.0f : 5000.0f + static_cast<float>(i)});
  }
  records.back().cumVolume -= 60;   // the last minute has only begun, so a live trade fits it
  const std::string minutes = Bytes(records);
  for (std::uint32_t i = 0; i < 400; ++i) {
    TradeRecord trade{};
    trade.time = MakePackedTime(2024, 3, 13, 9 + static_cast<int>(i / 200), static_cast<int>(30 + i / 10 % 30));
    trade.price = 995 + i % 11;
    trade.volume = static_cast<float>(1 + i % 9);
    trade.openInterest = i % 4 == 0 ? 0.0f : 5000.0f + static_cast<float>(i);
    trades += Bytes(trade);
  }
  Put(out, "trend_engines", "shares",
      fuzz::JoinParts({TrendEngineControl(1, 140, 0, 0x40800000u, 1000, 1004), minutes, stored, trades}));
  Put(out, "trend_engines", "futures-recall",
      fuzz::JoinParts({TrendEngineControl(2, 140, 4, 0x3C800000u, 1000, 1002), minutes, stored, trades}));
  Put(out, "trend_engines", "one-pane-zero-zoom",
      fuzz::JoinParts({TrendEngineControl(2, 200, 1, 0, 0, 0), minutes.substr(0, 28 * 30), stored, trades.substr(0, 20 * 3)}));
  Put(out, "trend_engines", "nothing", fuzz::JoinParts({TrendEngineControl(6, 20, 0, 0x40800000u, 1, 0), "", "", ""}));
}

ChartBar Bar(PackedTime time, std::uint32_t price) {
  ChartBar bar{};
  bar.time = time;
  bar.open = price;
  bar.close = price + 5;
  bar.high = price + 9;
  bar.low = price - 3;
  bar.volume = 1000;
  bar.amount = 100000;
  bar.settlement = price;
  return bar;
}

void BarSeeds(const fs::path& out) {
  std::vector<ChartBar> days;
  PackedTime day = MakePackedTime(2024, 5, 1);
  for (int i = 0; i < 40; ++i, NextWeekday(&day)) days.push_back(Bar(day, 1000 + static_cast<std::uint32_t>(i)));
  std::vector<ChartBar> minutes;
  for (int d = 0; d < 2; ++d) {
    for (int m = 0; m < 48; ++m) minutes.push_back(Bar(MakePackedTime(2024, 6, 27 + d, 9 + (30 + m * 5) / 60, (30 + m * 5) % 60), 2000));
  }
  auto control = [](int fileKindIndex, int limitMode, std::uint32_t limit, int cycle, int n, std::uint32_t cycleLimit) {
    std::string bytes;
    fuzz::PutU8(bytes, static_cast<std::uint8_t>(fileKindIndex));
    fuzz::PutU8(bytes, static_cast<std::uint8_t>(limitMode));
    fuzz::PutU32(bytes, limit);
    fuzz::PutU16(bytes, 0);
    fuzz::PutU8(bytes, static_cast<std::uint8_t>(cycle));
    fuzz::PutU16(bytes, static_cast<std::uint16_t>(n));
    fuzz::PutU32(bytes, cycleLimit);
    return bytes;
  };
  const std::string dayFile = Bytes(days);
  const std::string minuteFile = Bytes(minutes);
  Put(out, "bars", "days-week", fuzz::JoinParts({control(3, 0, 0, 9, 1, 2256), dayFile}));
  Put(out, "bars", "days-month", fuzz::JoinParts({control(3, 1, 300, 10, 1, 2256), dayFile}));
  Put(out, "bars", "days-n", fuzz::JoinParts({control(3, 0, 0, 12, 3, 2256), dayFile}));
  Put(out, "bars", "minutes-15", fuzz::JoinParts({control(1, 0, 0, 5, 1, 2256), minuteFile}));
  Put(out, "bars", "minutes-n", fuzz::JoinParts({control(1, 0, 0, 3, 10, 2256), minuteFile}));
  Put(out, "bars", "unsorted", fuzz::JoinParts({control(3, 0, 0, 8, 1, 2256), minuteFile.substr(0, 320) + dayFile.substr(0, 330)}));
  Put(out, "bars", "days-only", dayFile);
}

void HotKeySeeds(const fs::path& out) {
  const std::string texts = "CTRL+S\nshift + ctrl + s\n61+ENTER\nALT+F12\nF10\nCTRL+ENTER\n1234567890ACTRLZ+ENTER\n"
                            "ALT+SHIFT+ENTER\n漲+ENTER\n-\n/\nESC\nCTRL+ALT+SHIFT+ENTER\n0123456789ABCDEFGH+ENTER\n";
  Put(out, "hotkeys", "texts", texts);
  const std::string ini = Lines({"[HotKey]", "h1=CTRL+1", "h22 = 99+ENTER", "h81=\"CTRL+Q\"", "h01=kept", "note",
                                 "h99=kept too", "h3=", "[Other]", "h1=F1"});
  Put(out, "hotkeys", "file", fuzz::JoinParts({texts, ini}));
}

void CycleOrderSeeds(const fs::path& out) {
  Put(out, "cycleorder", "default", "0T,11,13,15,115,130,160,1120,1240,0Y,1D,1W,1M,1S,0X");
  Put(out, "cycleorder", "odd", "1D,,0D,1QQQ,015,x,1240,11,1W");
}

void GbkSeeds(const fs::path& out) {
  Put(out, "gbk", "mixed", "ASCII 上海期货 \x81\x30\x81\x30 \x80\xFF \xC3 \x81\x7F 淺\\ end\xB0");
  Put(out, "gbk", "utf8", "\xE4\xB8\x8A\xEF\x9E\x80 \xF0\x9F\x98\x80 \xC0\x80 \xED\xA0\x80 \xEF\xBF\xBD");
}

void PathSeeds(const fs::path& out) {
  Put(out, "paths", "gbk", fuzz::JoinParts({"上海期货.day", "上海期货.DAY", "..\\data\\sh\\..\\SH\\day"}));
  Put(out, "paths", "stray", fuzz::JoinParts({"C\xC3", "C\xC4", "..\\x\\..\\Data\\SH"}));
  Put(out, "paths", "trail-backslash", fuzz::JoinParts({"淺", "淺x", "淺\\..\\cfg"}));
  Put(out, "paths", "drive", fuzz::JoinParts({"a.b", "A.B", "C:\\x\\..\\..\\y"}));
}

// ---- Seeds from the sample market --------------------------------------------------------------

std::vector<fs::path> FilesUnder(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == extension) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::string Tail(const std::string& bytes, std::size_t records, std::size_t recordSize) {
  const std::size_t whole = bytes.size() / recordSize * recordSize;
  const std::size_t keep = std::min(whole, records * recordSize);
  return bytes.substr(whole - keep, keep);
}

void SampleMarketSeeds(const fs::path& out, const fs::path& root) {
  const std::string mkinfo = Slurp(root / "cfg" / "mkinfo.cfg");
  if (mkinfo.size() < sizeof(MarketRecord)) return;
  std::vector<std::string> parts{mkinfo, Slurp(root / "cfg" / "systime.dat")};
  for (std::size_t at = 0; at + sizeof(MarketRecord) <= mkinfo.size() && at < 4 * sizeof(MarketRecord); at += sizeof(MarketRecord)) {
    MarketRecord record;
    std::memcpy(&record, mkinfo.data() + at, sizeof record);
    const fs::path folder = root / "data" / std::string(record.code, strnlen(record.code, sizeof record.code));
    const std::string ext(record.fileExt, strnlen(record.fileExt, sizeof record.fileExt));
    for (const char* base : {"nametbl.", "real.", "nametble."}) parts.push_back(Slurp(folder / (base + ext)));
  }
  Put(out, "market", "sample", fuzz::JoinParts(parts));
  Put(out, "market", "sample-first", fuzz::JoinParts({mkinfo.substr(0, sizeof(MarketRecord)), parts[1], parts[2], parts[3]}));
}

void SampleHistorySeeds(const fs::path& out, const fs::path& root) {
  int n = 0;
  for (const fs::path& trend : FilesUnder(root / "data", ".trn")) {
    if (n++ % 5 == 0) Put(out, "trend", "sample-" + std::to_string(n), Slurp(trend));
  }
  n = 0;
  for (const fs::path& ticks : FilesUnder(root / "data", ".tik")) {
    if (n++ % 5 != 0) continue;
    // The instrument's own market and code, the sample's newest day (Friday 2024-06-28 15:00).
    std::string control;
    fuzz::PutU8(control, 3);
    std::string market = ticks.parent_path().parent_path().filename().string();
    std::string code = ticks.stem().string();
    market.resize(9, '\0');
    code.resize(7, '\0');
    control += market + code;
    fuzz::PutU8(control, 1);
    fuzz::PutU8(control, 8);
    fuzz::PutU16(control, 530);
    for (int v : {24, 5, 27, 15, 0, 0}) fuzz::PutU8(control, static_cast<std::uint8_t>(v));
    Put(out, "tickcache", "sample-" + std::to_string(n), fuzz::JoinParts({control, Tail(Slurp(ticks), 200, sizeof(TradeRecord))}));
  }
  struct CycleCase {
    const char* extension;
    int fileKindIndex;
    int cycle;
    int n;
  };
  static constexpr CycleCase kCases[] = {{".day", 3, 8, 1},  {".day", 3, 9, 1},  {".day", 3, 11, 1}, {".day", 3, 12, 5},
                                         {".min", 1, 6, 1},  {".min", 1, 3, 25}, {".hr", 2, 13, 1},  {".m1", 0, 2, 1},
                                         {".m1", 0, 3, 7}};
  for (const CycleCase& c : kCases) {
    const std::vector<fs::path> files = FilesUnder(root / "data", c.extension);
    if (files.empty()) continue;
    std::string control;
    fuzz::PutU8(control, static_cast<std::uint8_t>(c.fileKindIndex));
    fuzz::PutU8(control, 0);
    fuzz::PutU32(control, 0);
    fuzz::PutU16(control, 0);
    fuzz::PutU8(control, static_cast<std::uint8_t>(c.cycle));
    fuzz::PutU16(control, static_cast<std::uint16_t>(c.n));
    fuzz::PutU32(control, 2256);
    const std::string bars = Tail(Slurp(files.front()), 300, sizeof(ChartBar));
    Put(out, "bars", std::string("sample") + c.extension + "-" + std::to_string(c.cycle), fuzz::JoinParts({control, bars}));
  }
  for (const fs::path& table : FilesUnder(root / "cfg", ".dbf")) Put(out, "dbf", "sample-" + table.filename().string(), Slurp(table));
  n = 0;
  for (const char* extension : {".day", ".trn", ".tik", ".sh", ".sz"}) {
    for (const fs::path& file : FilesUnder(root / "data", extension)) {
      if (n++ % 7 != 0) continue;
      const std::string relative = fs::relative(file, root).string();
      std::string windows = "..\\" + relative;
      std::replace(windows.begin(), windows.end(), '/', '\\');
      Put(out, "paths", "sample-" + std::to_string(n), fuzz::JoinParts({file.filename().string(), file.stem().string(), windows}));
    }
  }
}

void ShippedSeeds(const fs::path& out, const fs::path& repository) {
  for (const fs::path& ini : FilesUnder(repository / "dist" / "cfg", ".ini")) {
    Put(out, "ini", "dist-" + ini.filename().string(), Slurp(ini));
    if (ini.filename() == "blocks.ini") Put(out, "blocks", "dist-blocks.ini", Slurp(ini));
  }
  std::string texts;
  for (int id = 1; id <= kHotKeyCount; ++id) texts += std::string(DefaultHotKeyText(id)) + "\n";
  Put(out, "hotkeys", "defaults", texts);
}

}  // namespace

// Reply frames of the dispatch target: type, index, count, 16-bit length, body.
std::string ReplyFrame(std::uint8_t type, int index, int count, const std::string& body) {
  std::string frame;
  fuzz::PutU8(frame, type);
  fuzz::PutU8(frame, static_cast<std::uint8_t>(index));
  fuzz::PutU8(frame, static_cast<std::uint8_t>(count));
  fuzz::PutU16(frame, static_cast<std::uint16_t>(body.size()));
  return frame + body;
}

void DispatchSeeds(const fs::path& out) {
  const auto field = [](const std::string& text, std::size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, '\0');
    return f;
  };
  const std::string code12 = std::string(1, '\x08') + std::string(1, '\0') + field("600000", 12);
  std::vector<ChartBar> bars;
  PackedTime day = MakePackedTime(2024, 6, 3);
  for (int i = 0; i < 6; ++i, NextWeekday(&day)) bars.push_back(Bar(day, 1000));
  const std::string barBytes = Bytes(bars);
  Put(out, "dispatch", "bars", ReplyFrame(12, 0, 2, code12 + barBytes.substr(0, 96)) + ReplyFrame(12, 1, 2, code12 + barBytes.substr(96)));
  TradeRecord trade{};
  trade.time = MakePackedTime(2024, 6, 28, 9, 31);
  trade.price = 1000;
  trade.volume = 5;
  const std::string ticks = std::string(1, '\0') + code12.substr(1) + Bytes(trade) + Bytes(trade);
  Put(out, "dispatch", "ticks-details", ReplyFrame(20, 0, 1, ticks) + ReplyFrame(10, 0, 1, ticks.substr(0, 14) + std::string(16 + 56, '\x01')));
  std::string note(108, '\0');
  std::memcpy(note.data() + 6, "title", 5);
  std::memcpy(note.data() + 90, "N1.TXT", 6);
  std::string control;
  fuzz::PutU8(control, 7);   // a notes list in flight
  Put(out, "dispatch", "notes", fuzz::JoinParts({control, ReplyFrame(16, 0, 1, std::string("\0\x02", 2) + note + note)}));
  std::string infoControl;
  fuzz::PutU8(infoControl, 4);   // an information text in flight at offset 300
  fuzz::PutU32(infoControl, 300);
  const std::string infoHead = std::string(1, '\0') + field("600000", 8) + "\x01" + std::string(80, '\0') +
                               std::string("\x2C\x01\0\0", 4) + std::string(4, '\0');
  Put(out, "dispatch", "info-text", fuzz::JoinParts({infoControl, ReplyFrame(41, 0, 2, infoHead + "text") + ReplyFrame(41, 1, 2, infoHead + "more")}));
  std::string sortControl;
  fuzz::PutU8(sortControl, 2);   // a server sort in flight
  fuzz::PutU32(sortControl, 0);
  fuzz::PutU32(sortControl, 0);
  fuzz::PutU8(sortControl, 1);    // purpose 1: fast change
  fuzz::PutU8(sortControl, 21);   // the fast-change column
  fuzz::PutU8(sortControl, 1);    // requester 1
  std::string sorted = std::string(1, '\0') + std::string(3, '\0') + std::string("\0\0\xC8\x42\0\0\xC0\x42", 8);
  Put(out, "dispatch", "fast-change", fuzz::JoinParts({sortControl, ReplyFrame(101, 0, 1, sorted)}));
  BrokerQueueRecord queue{};
  queue.buyCount = 90;
  Put(out, "dispatch", "broker-error", ReplyFrame(102, 0, 1, std::string(1, '\x01') + field("00700", 8) + Bytes(queue)) +
                                         ReplyFrame(2, 0, 1, std::string("\0\0\x14", 3) + "server text") + ReplyFrame(7, 0, 1, "x"));
}

namespace {

// The control part of the freshness target.
struct FreshnessControl {
  std::uint8_t flags = 0;   // 1 older bars, 2 the smallest bar limit
  int year = 2024, month = 6, day = 26, hour = 10, minute = 0;
  int tradingDateMode = 0;
  int hourOffset = 8;
  int dayChangeMinute = 530;
  std::int32_t written[6] = {-1440, -30, -30, -30, -30, -30};   // bar, tick, details, index, ex-rights, notes
  int loginOffset = -120;
  int cycle = 9;
  int n = 1;
  int indexNumber = 3;
  std::uint32_t quoteVolume = 0;
  std::uint32_t quoteLast = 0;
  int notesList = 0;

  std::string Bytes() const {
    std::string c;
    fuzz::PutU8(c, flags);
    for (int v : {year - 2000, month - 1, day - 1, hour, minute, tradingDateMode, hourOffset}) {
      fuzz::PutU8(c, static_cast<std::uint8_t>(v));
    }
    fuzz::PutU16(c, static_cast<std::uint16_t>(dayChangeMinute));
    for (std::int32_t w : written) fuzz::PutU32(c, static_cast<std::uint32_t>(w));
    fuzz::PutU16(c, static_cast<std::uint16_t>(loginOffset));
    fuzz::PutU8(c, static_cast<std::uint8_t>(cycle));
    fuzz::PutU16(c, static_cast<std::uint16_t>(n));
    fuzz::PutU8(c, static_cast<std::uint8_t>(indexNumber));
    fuzz::PutU32(c, quoteVolume);
    fuzz::PutU32(c, quoteLast);
    fuzz::PutU8(c, static_cast<std::uint8_t>(notesList));
    return c;
  }
};

void FreshnessSeeds(const fs::path& out) {
  std::vector<ChartBar> days;
  PackedTime day = MakePackedTime(2024, 6, 10);
  for (int i = 0; i < 11; ++i, NextWeekday(&day)) days.push_back(Bar(day, 1000 + static_cast<std::uint32_t>(i)));
  std::vector<ChartBar> minutes;
  for (int d = 0; d < 2; ++d) {
    for (int m = 0; m < 12; ++m) minutes.push_back(Bar(MakePackedTime(2024, 6, 24 + d, 9 + (30 + m * 5) / 60, (30 + m * 5) % 60), 2000));
  }
  std::vector<TradeRecord> trades{Trade(30, 1000), Trade(31, 1001), Trade(32, 999)};
  for (TradeRecord& trade : trades) trade.time = MakePackedTime(2024, 6, 26, PackedHour(trade.time), PackedMinute(trade.time));
  const std::string ticks = Bytes(trades);
  TradeDetailsHeader head{1000, 900, 1000, 12345};
  TodayMinuteRecord minute{1000, 100, 100000, 100000, 1000, 1001, 999};
  const std::string details = Bytes(head) + Bytes(minute) + Bytes(minute);
  const std::string index(2560, 'i');

  // Wednesday: a day file from yesterday, the trade files and the index of this morning.
  FreshnessControl wednesday;
  Put(out, "freshness", "day-file", fuzz::JoinParts({wednesday.Bytes(), Bytes(days), ticks, details, index}));
  // Older five-minute bars under the smallest bar limit; index 1, current; a quote that has
  // seen less volume than the files.
  FreshnessControl older = wednesday;
  older.flags = 3;
  older.cycle = 5;
  older.indexNumber = 1;
  older.quoteVolume = 10;
  Put(out, "freshness", "older-minutes", fuzz::JoinParts({older.Bytes(), Bytes(minutes), ticks, details, index}));
  // Files written before the day changed, before the login, or days ago.
  FreshnessControl stale = wednesday;
  stale.cycle = 3;
  stale.n = 10;
  stale.written[0] = -2 * 1440;
  stale.written[1] = -80;
  stale.written[2] = -3 * 1440;
  stale.written[3] = -200;
  stale.written[4] = -1440;
  stale.written[5] = -80;
  Put(out, "freshness", "stale", fuzz::JoinParts({stale.Bytes(), Bytes(minutes), ticks, details.substr(0, 20), index}));
  // A Saturday: Friday's files still count; the trading date is the day before.
  FreshnessControl saturday = wednesday;
  saturday.day = 29;
  saturday.hour = 7;
  saturday.tradingDateMode = 1;
  saturday.cycle = 13;
  saturday.indexNumber = 2;
  saturday.written[1] = saturday.written[2] = -1440;
  saturday.written[4] = saturday.written[5] = -20 * 60;
  Put(out, "freshness", "saturday", fuzz::JoinParts({saturday.Bytes(), Bytes(minutes), ticks, details, index.substr(0, 300)}));
  Put(out, "freshness", "bars-only", Bytes(days));
}

// BMP files: the file header and an info header of `headerSize` bytes, a colour table of
// `colours` entries and rows of patterned bytes; a negative height stores rows top-down.
std::string BmpFile(int width, int height, int bits, int colours, int headerSize = 40) {
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  const std::size_t rows = static_cast<std::size_t>(height < 0 ? -height : height);
  const std::size_t pixelOffset = 14 + static_cast<std::size_t>(headerSize) + 4 * static_cast<std::size_t>(colours);
  std::string bytes(pixelOffset + stride * rows, '\0');
  auto put = [&](std::size_t at, std::uint32_t value, int length) {
    for (int i = 0; i < length; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, static_cast<std::uint32_t>(bytes.size()), 4);
  put(10, static_cast<std::uint32_t>(pixelOffset), 4);
  put(14, static_cast<std::uint32_t>(headerSize), 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, static_cast<std::uint32_t>(bits), 2);
  put(34, static_cast<std::uint32_t>(stride * rows), 4);
  put(46, static_cast<std::uint32_t>(colours), 4);
  for (std::size_t i = 14 + static_cast<std::size_t>(headerSize); i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>((i * 37) & 0xFF);
  }
  return bytes;
}

// Channel streams: a piece-size byte, then frames as a stand-in program writes them (a post
// with its window flagged, a sent WM_COPYDATA, an answer) and one frame too long to be any.
void ChannelSeeds(const fs::path& out) {
  namespace channel = zuvo::platform::channel;
  channel::Frame post;
  post.kind = channel::FrameKind::kPost;
  post.flags = channel::kWParamIsWindow;
  post.senderProcessId = 1234;
  post.target = 0x10000;
  post.message = 4025;
  post.wParam = 0x1000;
  channel::Frame copy;
  copy.kind = channel::FrameKind::kSend;
  copy.flags = channel::kWParamIsWindow;
  copy.senderProcessId = 1234;
  copy.sequence = 1;
  copy.target = 0x10000;
  copy.message = 0x004A;
  copy.wParam = 0x1000;
  copy.copyData = std::string(128, '\0');
  copy.copyData.replace(0, 4, "user");
  channel::Frame answer;
  answer.kind = channel::FrameKind::kAnswer;
  answer.sequence = 7;
  answer.lParam = 1;
  const std::string frames = channel::EncodeFrame(post) + channel::EncodeFrame(copy) + channel::EncodeFrame(answer);
  Put(out, "channel", "frames-whole", std::string(1, '\xFF') + frames);
  Put(out, "channel", "frames-in-bytes", std::string(1, '\0') + frames);
  std::string overlong = std::string(1, '\x07') + std::string("\xFF\xFF\x01\x00", 4) + std::string(300, 'j');
  Put(out, "channel", "overlong-then-frame", overlong + channel::EncodeFrame(post));
}

void BmpSeeds(const fs::path& out) {
  Put(out, "bmp", "1bit", BmpFile(13, 5, 1, 2));
  Put(out, "bmp", "4bit-top-down", BmpFile(7, -4, 4, 16));
  Put(out, "bmp", "8bit-short-table", BmpFile(6, 3, 8, 5));
  Put(out, "bmp", "24bit", BmpFile(5, 3, 24, 0));
  Put(out, "bmp", "32bit-v5-header", BmpFile(3, -2, 32, 0, 124));
  std::string unsized = BmpFile(9, 4, 8, 256);
  std::fill(unsized.begin() + 2, unsized.begin() + 6, '\0');
  Put(out, "bmp", "8bit-no-file-size", unsized);
  Put(out, "bmp", "cut-short", BmpFile(5, 3, 24, 0).substr(0, 60));
}

// WAV files: a RIFF chunk holding a "fmt " chunk (`formatTag`, PCM or extensible) and a data
// chunk of `frames` patterned frames, with `extra` chunks between them.
std::string WavLittleEndian(std::uint32_t value, int length) {
  std::string bytes;
  for (int i = 0; i < length; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

std::string WavChunk(const char* id, const std::string& body) {
  std::string chunk = std::string(id, 4) + WavLittleEndian(static_cast<std::uint32_t>(body.size()), 4) + body;
  if (body.size() & 1) chunk += '\0';
  return chunk;
}

std::string WavFile(int channels, std::uint32_t rate, int bits, std::size_t frames, bool extensible = false,
                    const std::string& extra = {}) {
  const std::uint32_t align = static_cast<std::uint32_t>(channels * bits / 8);
  std::string format = WavLittleEndian(extensible ? 0xFFFE : 1, 2) + WavLittleEndian(channels, 2) +
                       WavLittleEndian(rate, 4) + WavLittleEndian(rate * align, 4) + WavLittleEndian(align, 2) +
                       WavLittleEndian(bits, 2);
  if (extensible) {
    format += WavLittleEndian(22, 2) + WavLittleEndian(bits, 2) + WavLittleEndian(3, 4) +
              std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 16);
  }
  std::string samples(frames * align, '\0');
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>((i * 29) & 0xFF);
  const std::string chunks = WavChunk("fmt ", format) + extra + WavChunk("data", samples);
  return "RIFF" + WavLittleEndian(static_cast<std::uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

void WavSeeds(const fs::path& out) {
  Put(out, "wav", "8bit-mono-8k", WavFile(1, 8000, 8, 40));
  Put(out, "wav", "16bit-stereo-48k", WavFile(2, 48000, 16, 24));
  Put(out, "wav", "16bit-mono-extensible", WavFile(1, 22050, 16, 16, true));
  Put(out, "wav", "list-chunk-odd", WavFile(2, 11025, 8, 9, false, WavChunk("LIST", "INFOabc")));
  Put(out, "wav", "cut-short", WavFile(1, 16000, 16, 30).substr(0, 70));
}

}  // namespace

void FormulaSeeds(const fs::path& out) {
  // Typical indicators: a moving-average overlay, MACD, KDJ with parameters, drawing calls and
  // cross-instrument references; the control byte 0x0E declares every parameter and checks codes.
  Put(out, "formula_compile", "ma", "MA1:MA(CLOSE,5);MA2:MA(CLOSE,10);MA3:MA(CLOSE,20),COLORRED;MA4:MA(CLOSE,60),LINETHICK2;");
  Put(out, "formula_compile", "macd",
      fuzz::JoinParts({"\x0F", "DIF:EMA(CLOSE,N)-EMA(CLOSE,M);DEA:EMA(DIF,P1);MACD:(DIF-DEA)*2,COLORSTICK;"}));
  Put(out, "formula_compile", "kdj",
      "RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;K:SMA(RSV,M,1);D:SMA(K,P1,1);J:3*K-2*D;REFLINE:20,80;");
  Put(out, "formula_compile", "draw",
      "{买卖} DRAWTEXT(CROSS(C,MA(C,5)),L*0.98,'买'),ALIGN1,VALIGN2,COLORYELLOW;DRAWICON(C>O,H,3);"
      "STICKLINE(C>O,C,O,4,0),COLOR00FF00;DRAWKLINE(H,O,L,C);DRAWGBK(C>O,COLORRGB(255,0,0),0,1);DRAWBKBMP(1,'BG');");
  Put(out, "formula_compile", "cross",
      "X:\"600000$CLOSE\"/\"SZ399001$C\"*100,PRECIS2;Y:MA(\"IF2406$VOL\",5),COLORSYSCOLOR7;Z:X>-0.5 OR Y<>-X;");
  Put(out, "formula_compile", "gbk", "漲:MAX(C,O,H,L);漄:漲*2,CIRCLEDOT;A:=BARSLAST(C>REF(C,1));B:ZIG(3,5),POINTDOT;");

  // Calculated formulas: the control gives the bar count and the declared parameters (N = 12,
  // M = 26, P1 = 9 as floats); the styles with records, drawing calls, own-variable reads, a
  // future function, and references.
  std::string control;
  fuzz::PutU8(control, 40);
  fuzz::PutU8(control, 3);
  for (const float value : {12.0f, 26.0f, 9.0f}) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    fuzz::PutU32(control, bits);
  }
  Put(out, "formula_eval", "macd",
      fuzz::JoinParts({control, "DIF:EMA(CLOSE,N)-EMA(CLOSE,M);DEA:EMA(DIF,P1);MACD:(DIF-DEA)*2,COLORSTICK;"}));
  Put(out, "formula_eval", "kdj",
      fuzz::JoinParts({control, "RSV:=(C-LLV(L,9))/(HHV(H,9)-LLV(L,9))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);J:3*K-2*D;"}));
  Put(out, "formula_eval", "styles",
      fuzz::JoinParts({control, "K:C,KSTICK;T:C,TOWERSTICK;P:C,POINTFIGURE;X:X+1;Y:REF(Y,1)+1;"
                                "DRAWTEXT(C>O,L,'A');STICKLINE(C>O,C,O,4,0);DRAWKLINE(H,O,L,C);"}));
  Put(out, "formula_eval", "mixed",
      fuzz::JoinParts({control, "A:IF(C>O,DMA(C,V/100000),0)+REF(EMA(C,5),1);B:CROSS(MA(C,5),MA(C,10));"
                                "Z:BARSLAST(C>REF(HHV(H,20),1))+STD(C,10)+\"SH600000$CLOSE\"+1/0;"}));
  Put(out, "formula_eval", "future", fuzz::JoinParts({control, "X:ZIG(C,5)+BACKSET(C>O,2);"}));
  Put(out, "formula_eval", "wildbars",
      fuzz::JoinParts({control, "X:MA(C,5)/(H-L)+SUM(V,0);Y:VAR(C,3)*EMA(O,2);",
                       std::string(2 * sizeof(ChartBar), '\xFF')}));
}

namespace {

// Enciphered indicator files: whole ones in triple and single mode (empty, one block, past a
// chunk), a foreign key, version 2 and one cut inside its padding.
std::string EncipheredFile(const char* key, const std::string& plain) {
  CDesEnc cipher(key);
  std::string bytes(CDesEnc::kHeaderSize + (plain.size() + 7) / 8 * 8, '\0');
  const std::uint32_t version = 1;
  const auto size = static_cast<std::uint32_t>(plain.size());
  std::memcpy(bytes.data(), &version, 4);
  std::memcpy(bytes.data() + 4, &size, 4);
  char keyField[16] = {};
  std::memcpy(keyField, key, std::strlen(key));
  cipher.EncryptBuffer(bytes.data() + 8, keyField, 16);
  std::memcpy(bytes.data() + CDesEnc::kHeaderSize, plain.data(), plain.size());
  cipher.EncryptBuffer(bytes.data() + CDesEnc::kHeaderSize, bytes.data() + CDesEnc::kHeaderSize,
                       bytes.size() - CDesEnc::kHeaderSize);
  return bytes;
}

void CipherSeeds(const fs::path& out) {
  const std::string formula = "MA1:MA(CLOSE,5);MA2:MA(CLOSE,10);\r\n";
  Put(out, "cipher", "triple", EncipheredFile("QW3RTZ8KLM2NBV5X", formula));
  Put(out, "cipher", "empty", EncipheredFile("QW3RTZ8KLM2NBV5X", ""));
  Put(out, "cipher", "past-a-chunk", EncipheredFile("QW3RTZ8KLM2NBV5X", std::string(10241, 'x')));
  Put(out, "cipher", "single-key", fuzz::JoinParts({"H4JD9SXC", EncipheredFile("H4JD9SXC", formula)}));
  Put(out, "cipher", "other-key", fuzz::JoinParts({"H4JD9SXC2VFG7BNP", EncipheredFile("QW3RTZ8KLM2NBV5X", formula)}));
  std::string version2 = EncipheredFile("QW3RTZ8KLM2NBV5X", formula);
  version2[0] = 2;
  Put(out, "cipher", "version2", version2);
  const std::string whole = EncipheredFile("QW3RTZ8KLM2NBV5X", formula);
  Put(out, "cipher", "cut-in-padding", whole.substr(0, whole.size() - 3));
}

// Settings files of column schemes, with and without changes made before the save.
void ColumnSchemeSeeds(const fs::path& out) {
  const std::string file = Lines({"[TableDef1]", "Name=期货", "Count=5", "FixedCol=2", "Id=0,9,1,6,7",
                                  "ColWidth=4,8,10,8,8", "[TableDef3]", "ColWidth=5", "ColWidth =3", "Count=3",
                                  "Id=1,2,3", "[tabledef7]", "; comment", "Extra = \"x\"", "NoEquals", "Count\v=9",
                                  "[Other]", "Count=1"});
  Put(out, "columnschemes", "settings", file);
  std::string control;
  fuzz::PutU8(control, 4);
  for (std::uint8_t change : {0, 5, 9, 14, 21}) {
    fuzz::PutU8(control, change);
    fuzz::PutU32(control, 0x01020304u + change);
  }
  Put(out, "columnschemes", "changed", fuzz::JoinParts({control, file}));
  static const char withNul[] = "[TableDef2]\r\nName=a\0[Other]\r\nZ=0\0Extra=2\r\nExtra=1\r\nCo\0unt=4\r\n";
  Put(out, "columnschemes", "nul-in-line", std::string(withNul, sizeof withNul - 1));
  Put(out, "columnschemes", "empty", "");
}

// TRADING.INI with programs in some slots and other sections, and the program each seed writes.
void OrderProgramSeeds(const fs::path& out) {
  const std::string file = Lines({"[CONSIGN]", "Company=3", "Name0=期货交易", "Exe0=C:\\Trade\\ft.exe", "Name2=\" 股票 \"",
                                  "Exe2=D:\\s.exe", "Config=K7", "", "[Other]", "x=1"});
  std::string control;
  fuzz::PutU8(control, 1);
  for (const char* text : {" 新的 ", "\"C:\\new.exe\""}) {
    fuzz::PutU8(control, static_cast<std::uint8_t>(std::strlen(text)));
    control += text;
  }
  Put(out, "orderprograms", "new-program", fuzz::JoinParts({control, file}));
  Put(out, "orderprograms", "cleared", file);
  Put(out, "orderprograms", "empty", "");
}

// Both copies of SERVER.INI: the user's settings with texts that need quotes, and a list.
void ServerIniSeeds(const fs::path& out) {
  const std::string user = Lines({"[Server]", "Version=1", "UserName=alice", "Password=\" pw \"", "SavePass=1",
                                  "[ProxyServer]", "Version=1", "UseProxy=1", "Address=10.0.0.1", "Port=1080",
                                  "CertUser=1", "UserName='pu'", "Password=x ", "GreenWay=0"});
  const std::string program =
      Lines({"[RIGHT]", "lastindex=1", "svraddr0=127.0.0.1", "company0=本地", "Network0=1", "svrport0=13130",
             "svraddr1=10.0.0.2", "company1=\" 远程 \"", "Network1=2", "svrport1=13131", "login1=v.example",
             "loginport1=7000", "GC1=relay", "GCPort1=80", "[Server]", "Version=1", "UserName=old", "Password='p'"});
  Put(out, "serverini", "both-copies", fuzz::JoinParts({user, program}));
  Put(out, "serverini", "one-file", user + program);
  Put(out, "serverini", "empty", "");
}

// The program copy of SERVER.INI the start points at the server's ports: the shipped list, a
// user's list with a remote server and this machine's, LF line ends, and port settings.
void StartPortsSeeds(const fs::path& out) {
  const std::string shipped =
      Lines({"[RIGHT]", "lastindex=0", "svraddr0=127.0.0.1", "company0=本地行情服务器", "Network0=1", "svrport0=13130",
             "login0=", "loginport0=0", "GC0=", "GCPort0=0", "", "[Server]", "NOJH=0", "Address=127.0.0.1",
             "Port=13130", "Network=1", "Port1=13152", "Port2=13153"});
  const std::string users = Lines({"[RIGHT]", "lastindex=0", "svraddr0=quotes.example.net", "company0=远程",
                                   "svrport0=7709", "svraddr1=\"LocalHost\"", "company1=本地", "", "[Server]",
                                   "Address=quotes.example.net", "Port=7709", "Port1=13152", "", "[Other]", "Port1=1"});
  Put(out, "startports", "shipped", shipped);
  Put(out, "startports", "users-list", users);
  Put(out, "startports", "lf-no-server", "[right]\nsvraddr0 = 127.0.0.2\ncompany0=x\n");
  Put(out, "startports", "ports", fuzz::JoinParts({shipped, std::string("13140\0", 6) + std::string("13141\0", 6) + "13142"}));
  Put(out, "startports", "empty", "");
}

// Drawn-line and reference-line files of a daily CU01 chart with panes K, VOL and MACD: sound
// files of every kind, and the damaged ones (wrong magic, counts beyond the file, a cut record,
// more than 128 figures, non-finite prices, unknown kinds, duplicate and full reference records).
std::string LineRecord(const char* pane, std::int32_t period, const char* market, const char* code, int kind,
                       float price0, float price1, const char* text = "") {
  LKEEPER record{};
  std::snprintf(record.paneName, sizeof record.paneName, "%s", pane);
  record.period = period;
  std::snprintf(record.marketCode, sizeof record.marketCode, "%s", market);
  std::snprintf(record.instrumentCode, sizeof record.instrumentCode, "%s", code);
  record.kind = static_cast<std::uint16_t>(kind);
  record.times[0] = MakePackedTime(2024, 1, 3);
  record.times[1] = MakePackedTime(2024, 1, 12);
  record.prices[0] = price0;
  record.prices[1] = price1;
  std::snprintf(record.text, sizeof record.text, "%s", text);
  record.fontHeight = 15;
  record.color = 0x0000FF;
  std::snprintf(record.fontFace, sizeof record.fontFace, "%s", "Tahoma");
  std::string bytes(kLineRecordSize, '\0');
  EncodeLineRecord(record, reinterpret_cast<std::uint8_t*>(bytes.data()));
  return bytes;
}

std::string RefRecord(const char* market, const char* code, std::initializer_list<double> values) {
  RefLineRecord record{};
  std::snprintf(record.marketCode, sizeof record.marketCode, "%s", market);
  std::snprintf(record.instrumentCode, sizeof record.instrumentCode, "%s", code);
  int i = 0;
  for (double value : values) {
    record.decimals[i] = static_cast<std::uint8_t>(i % 3);
    record.values[i++] = value;
  }
  if (i < kMaxFileRefLines) std::memset(&record.values[i], 0xFF, sizeof(double));
  std::string bytes(kRefLineRecordSize, '\0');
  EncodeRefLineRecord(record, reinterpret_cast<std::uint8_t*>(bytes.data()));
  return bytes;
}

std::string RecordFile(const char* magic, std::uint32_t count, const std::string& records) {
  return std::string(magic, 4) + Bytes(count) + records;
}

void LineFileSeeds(const fs::path& out) {
  std::string control;
  fuzz::PutU8(control, 0);             // SHF CU01
  fuzz::PutU8(control, kCycleDay);
  for (std::uint8_t pane : {0, 1, 2}) fuzz::PutU8(control, pane);
  std::string kinds;
  for (int kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 22, 23, 24, 25, 26, 27, 29}) {
    kinds += LineRecord(kind % 3 == 0 ? "K" : kind % 3 == 1 ? "VOL" : "MACD", kCycleDay, "SHF", "CU01", kind,
                        95.0f + kind, 120.0f - kind, kind == 15 ? "支撑位" : "");
  }
  const std::string others = LineRecord("K", kCycleDay, "SHF", "AL01", 2, 10.0f, 11.0f) +
                             LineRecord("K", kCycle5Min, "shf", "cu01", 5, 12.0f, 13.0f);
  const std::string refs = RecordFile("PSR1", 2, RefRecord("SHF", "CU01", {20.0, 80.0}) + RefRecord("SHF", "AL01", {1.5}));
  const std::string lines = RecordFile("PSL6", 28, others + kinds);
  Put(out, "linefiles", "every-kind", fuzz::JoinParts({control, lines, refs}));
  Put(out, "linefiles", "wrong-magic", fuzz::JoinParts({control, "PSL5" + lines.substr(4), "PSRX" + refs.substr(4)}));
  Put(out, "linefiles", "count-beyond-file", fuzz::JoinParts({control, RecordFile("PSL6", 0xFFFFFFF0u, others + kinds.substr(0, 1000)),
                                                              RecordFile("PSR1", 9, RefRecord("SHF", "CU01", {5.0}))}));
  std::string many;
  for (int i = 0; i < 131; ++i) many += LineRecord("K", kCycleDay, "SHF", "CU01", 2, 90.0f + i, 91.0f + i);
  Put(out, "linefiles", "past-128", fuzz::JoinParts({control, RecordFile("PSL6", 132, many + others.substr(0, kLineRecordSize)), ""}));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::string odd = LineRecord("K", kCycleDay, "SHF", "CU01", 2, nan, 1.0f) +
                          LineRecord("K", kCycleDay, "SHF", "CU01", 2, 1.0f, -inf) +
                          LineRecord("K", kCycleDay, "SHF", "CU01", 2, 1e30f, 1.0f) +
                          LineRecord("K", kCycleDay, "SHF", "CU01", 18, 1.0f, 1.0f) +
                          LineRecord("K", kCycleDay, "SHF", "CU01", 0xFFFF, 1.0f, 1.0f) +
                          std::string(kLineRecordSize, 'x');
  std::string sixteen = RefRecord("SHF", "CU01", {});
  for (int i = 0; i < kMaxFileRefLines; ++i) {
    const double value = 10.0 * (i + 1);
    std::memcpy(sixteen.data() + 32 + 8 * i, &value, 8);
  }
  Put(out, "linefiles", "odd-records",
      fuzz::JoinParts({control, RecordFile("PSL6", 6, odd) + "cut",
                       RecordFile("PSR1", 3, RefRecord("SHF", "CU01", {1.0}) + sixteen +
                                                 RefRecord("SHF", "CU01", {std::numeric_limits<double>::infinity(), 3.0}))}));
  Put(out, "linefiles", "header-only", fuzz::JoinParts({control, "PSL", "PSR1"}));
}


std::string WeightControl(int bars, std::uint32_t firstBar, std::uint32_t price, std::uint32_t from, std::uint32_t to,
                          std::uint8_t firstChanged) {
  std::string control;
  fuzz::PutU8(control, static_cast<std::uint8_t>(bars));
  fuzz::PutU32(control, firstBar);
  fuzz::PutU32(control, 1u << 11);  // one day
  for (int i = 0; i < bars; ++i) {
    for (std::uint32_t offset : {0u, 10u, 0u, 5u}) fuzz::PutU32(control, price + offset + 3 * i);
  }
  fuzz::PutU32(control, from);
  fuzz::PutU32(control, to);
  fuzz::PutU8(control, firstChanged);
  return control;
}

std::string WeightEvent(std::uint32_t date, std::uint32_t bonus, std::uint32_t rights, std::uint32_t rightsPrice,
                        std::uint32_t dividend, std::uint32_t conversion) {
  WeightRecord record{};
  record.date = date;
  record.bonusShares = bonus;
  record.rightsShares = rights;
  record.rightsPrice = rightsPrice;
  record.dividend = dividend;
  record.conversionShares = conversion;
  record.totalShares = 120000;
  record.tradableShares = 80000;
  return Bytes(record);
}

void WeightSeeds(const fs::path& out) {
  const std::uint32_t firstBar = MakePackedTime(2024, 3, 1, 15);
  const std::string bonus = WeightEvent(MakePackedTime(2024, 3, 6), 30000, 0, 0, 0, 0);
  const std::string dividend = WeightEvent(MakePackedTime(2024, 3, 12), 0, 0, 0, 25, 0);
  const std::string rights = WeightEvent(MakePackedTime(2024, 3, 18), 0, 20000, 800, 10, 5000);
  const std::string control = WeightControl(24, firstBar, 1000, MakePackedTime(2024, 3, 6), MakePackedTime(2024, 3, 7), 20);
  Put(out, "weights", "three-events", fuzz::JoinParts({control, bonus + dividend + rights}));
  Put(out, "weights", "unsorted", fuzz::JoinParts({control, rights + bonus + dividend + bonus.substr(0, 4) + rights.substr(4)}));
  Put(out, "weights", "cut-tail", fuzz::JoinParts({control, (bonus + dividend + rights).substr(0, 100)}));
  // A dividend beyond ten times the price and rights priced at the top of the word.
  const std::string extreme = WeightEvent(MakePackedTime(2024, 3, 8), 100000, 100000, 0xFFFFFFFFu, 0xFFFFFFFFu, 0) +
                              WeightEvent(MakePackedTime(2024, 3, 10), 0xFFFFFFFFu, 0, 0, 0, 0xFFFFFFFFu);
  Put(out, "weights", "extreme", fuzz::JoinParts({WeightControl(12, firstBar, 0xFFFFFFF0u, 0, 0xFFFFFFFFu, 0), extreme}));
  Put(out, "weights", "no-file", WeightControl(5, firstBar, 1000, 0, 0, 2) + std::string(fuzz::kPartSeparator));
  Put(out, "weights", "file-only", bonus + dividend);
}

// ---- Alarm and order lists ------------------------------------------------------------------
std::string AlarmSeedRecord(const char* market, const char* code, float upper, float volume, const char* sound,
                            std::size_t size) {
  std::string bytes(size, '\0');
  std::memcpy(bytes.data(), market, std::strlen(market));
  std::memcpy(bytes.data() + 9, code, std::strlen(code));
  const float unset = std::numeric_limits<float>::quiet_NaN();
  const float values[5] = {upper, unset, unset, volume, unset};
  std::memcpy(bytes.data() + 16, values, sizeof values);
  if (size > 36) std::memcpy(bytes.data() + 36, sound, std::strlen(sound));
  return bytes;
}

std::string DealSeedRecord(std::int16_t kind, int state, float trigger, const char* m1, const char* c1, const char* m2,
                           const char* c2) {
  DealData deal;
  deal.kind = kind;
  deal.lots1 = 2;
  deal.lots2 = kind == 1 ? 0 : 3;
  deal.trigger = trigger;
  deal.state = static_cast<std::int16_t>(state);
  if (state == 2) {
    deal.split = 1;
    deal.lotsPerBatch = 1;
    deal.interval = 10;
  }
  std::string bytes(zuvo::trading::kDealSaveRecordSize, '\0');
  zuvo::trading::EncodeDealData(deal, reinterpret_cast<std::uint8_t*>(bytes.data()));
  std::memcpy(bytes.data() + 72, m1, std::strlen(m1));
  std::memcpy(bytes.data() + 81, c1, std::strlen(c1));
  std::memcpy(bytes.data() + 88, m2, std::strlen(m2));
  std::memcpy(bytes.data() + 97, c2, std::strlen(c2));
  return bytes;
}

void AlarmFileSeeds(const fs::path& out) {
  const std::string alarms = std::string("ZVAS04") + Bytes(std::uint32_t{3}) +
                             AlarmSeedRecord("SHF", "CU01", 10.1f, 500, "", 296) +
                             AlarmSeedRecord("sh", "600000", 7.5f, 0, ".\\gone.wav", 296) +
                             AlarmSeedRecord("GONE", "X1", 1, 1, "", 296);
  const std::string deals = std::string("ZVDL03") + DealSeedRecord(1, 0, 10.5f, "SHF", "CU01", "", "") +
                            DealSeedRecord(2, 1, 0.5f, "SHF", "CU01", "SHF", "AL01") +
                            DealSeedRecord(3, 0, 1.2f, "SH", "600000", "SHF", "GONE") +
                            DealSeedRecord(1, 2, 9.0f, "SHF", "AL01", "", "");
  Put(out, "alarmfiles", "two-lists", fuzz::JoinParts({alarms, deals}));
  const std::string old = std::string("ZVAS03") + Bytes(std::uint32_t{2}) +
                          AlarmSeedRecord("SHF", "AL01", 9.5f, 0, "", 36) + AlarmSeedRecord("SH", "600000", 3, 0, "", 36);
  Put(out, "alarmfiles", "older-layout", fuzz::JoinParts({old, ""}));
  Put(out, "alarmfiles", "cut-records", fuzz::JoinParts({alarms.substr(0, 400), deals.substr(0, 250)}));
  std::string unterminated = alarms;
  std::memset(unterminated.data() + 10, 'A', 16);
  Put(out, "alarmfiles", "names-without-nul", fuzz::JoinParts({unterminated, "ZVDL03" + std::string(104, 'B')}));
  Put(out, "alarmfiles", "wrong-magic", fuzz::JoinParts({"ZVAS99" + alarms.substr(6), "ZVDL02" + deals.substr(6)}));
  // The current layout: an alarm fired (price upper, Friday 2024-06-28 09:41, alarm day that
  // Friday), one armed, one whose mark no firing makes.
  auto mark = [](std::uint32_t reasons, std::vector<std::uint16_t> time, std::uint32_t day) {
    time.resize(8);
    return Bytes(reasons) + Bytes(time) + Bytes(day);
  };
  const std::string fired = std::string("ZVAS05") + Bytes(std::uint32_t{3}) +
                            AlarmSeedRecord("SHF", "CU01", 10.1f, 0, "", 296) +
                            mark(1, {2024, 6, 5, 28, 9, 41}, MakePackedTime(2024, 6, 28)) +
                            AlarmSeedRecord("SH", "600000", 7.5f, 0, "", 296) + mark(0, {}, 0) +
                            AlarmSeedRecord("SHF", "AL01", 2, 0, "", 296) + mark(0x80, {2024, 13, 9, 40}, 5);
  Put(out, "alarmfiles", "fired-marks", fuzz::JoinParts({fired, ""}));
}

void DealedFileSeeds(const fs::path& out) {
  const std::string placed = Bytes(std::int32_t{2}) + DealSeedRecord(1, 0, 10.5f, "SHF", "CU01", "", "") +
                             DealSeedRecord(2, 1, 0.5f, "SHF", "CU01", "SHF", "AL01");
  Put(out, "dealed", "two-records", placed);
  Put(out, "dealed", "torn-tail", placed.substr(0, placed.size() - 30));
  Put(out, "dealed", "short-header", placed.substr(0, 3));
  Put(out, "dealed", "other-header", Bytes(std::int32_t{3}) + placed.substr(4));
  Put(out, "dealed", "header-only", placed.substr(0, 4));
  Put(out, "dealed", "codes-without-nul", Bytes(std::int32_t{2}) + std::string(104, 'B'));
}

}  // namespace

bool WriteBuiltinSeeds(const fs::path& out) {
  ok = true;
  IniSeeds(out);
  BlockSeeds(out);
  DbfSeeds(out);
  NewsSeeds(out);
  MarketSeeds(out);
  TickSeeds(out);
  TrendSeeds(out);
  BarSeeds(out);
  HotKeySeeds(out);
  CycleOrderSeeds(out);
  GbkSeeds(out);
  PathSeeds(out);
  DispatchSeeds(out);
  FreshnessSeeds(out);
  BmpSeeds(out);
  ChannelSeeds(out);
  WavSeeds(out);
  FormulaSeeds(out);
  CipherSeeds(out);
  ColumnSchemeSeeds(out);
  TrendEngineSeeds(out);
  LineFileSeeds(out);
  WeightSeeds(out);
  AlarmFileSeeds(out);
  DealedFileSeeds(out);
  OrderProgramSeeds(out);
  ServerIniSeeds(out);
  StartPortsSeeds(out);
  return ok;
}

bool WriteSampleSeeds(const fs::path& out, const fs::path& sampleRoot, const fs::path& repositoryRoot) {
  ok = true;
  SampleMarketSeeds(out, sampleRoot);
  SampleHistorySeeds(out, sampleRoot);
  ShippedSeeds(out, repositoryRoot);
  return ok;
}
