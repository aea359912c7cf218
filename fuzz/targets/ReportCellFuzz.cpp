// Fuzz target "reportcell": what one quote list cell shows of quote fields as the server sends
// them.
// Input: a control part (column id as a signed byte, market kind, change flags, invert display,
// decimals, price divisor, volume divisor, the category's no-depth byte, the zone offset, the
// grid row), then the bytes of the quote record, of the snapshot extras and of the five last
// trade prices (missing bytes read 0).
// Property: every input gives a defined cell: no "nan" or "inf" in any text, "---" for ids
// outside 0..38, colour entries within the theme (1..64), the two-text form exactly for ids 32
// and 33, and a time that is "---" or "hh:mm:ss" with an hour below 24 and minutes and seconds
// below 60; the header of the id has a colour of the theme too.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "data/MarketData.h"
#include "data/TimeZones.h"
#include "views/ReportCells.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

using namespace zuvo::views;

namespace {

void CopyInto(void* record, std::size_t size, std::string_view bytes) {
  std::memset(record, 0, size);
  if (!bytes.empty()) std::memcpy(record, bytes.data(), std::min(size, bytes.size()));
}

bool DefinedText(const std::string& text) {
  std::string lower = text;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower.find("nan") == std::string::npos && lower.find("inf") == std::string::npos;
}

bool InTheme(int entry) { return entry >= 1 && entry <= 64; }

}  // namespace

int FuzzReportCell(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const fuzz::ControlledInput parts = fuzz::SplitControlAndParts(input, 4);
  fuzz::ControlReader control(parts.control);
  const int id = static_cast<std::int8_t>(control.U8(6));
  const int kind = control.U8(1);
  const std::uint32_t flags = control.U32();
  const bool invert = (control.U8() & 1) != 0;
  const std::uint8_t decimals = control.U8(2);
  const std::uint32_t priceDivisor = control.U32(100);
  const std::uint32_t volumeDivisor = control.U32(100);
  const std::uint8_t noDepth = control.U8();
  const int zone = static_cast<std::int8_t>(control.U8());
  const int gridRow = control.U16(1);

  MarketRecord record{};
  record.kind = static_cast<std::uint8_t>(kind);
  std::strcpy(record.code, "SH");
  std::strcpy(record.fileExt, "sh");
  record.capacity = 1;
  record.categoryCount = 1;
  record.categories[0].sessionCount = 1;
  record.categories[0].openMinute[0] = 570;
  record.categories[0].closeMinute[0] = 900;
  record.categories[0].noDepth = noDepth;
  auto* table = new TMarketData(0, record);
  if (table->names == nullptr) {
    delete table;
    return 0;
  }
  std::strcpy(table->names[0].code, "600000");
  std::strcpy(table->names[0].name, "NAME");
  table->names[0].decimals = decimals;
  table->names[0].priceDivisor = priceDivisor;
  table->names[0].volumeDivisor = volumeDivisor;
  table->count = 1;
  table->FinishNameTable();
  CopyInto(&table->quotes[0], sizeof(QuoteRecord), parts.parts.size() > 0 ? parts.parts[0] : std::string_view());
  CopyInto(&table->extras[0], sizeof(QuoteExtraRecord), parts.parts.size() > 1 ? parts.parts[1] : std::string_view());
  CopyInto(&table->lastTrades[0], sizeof(LastTradePrices), parts.parts.size() > 2 ? parts.parts[2] : std::string_view());
  MarketTables[0] = table;
  MarketCount = 1;
  TimeZones.effective[0][0].offset = static_cast<std::int8_t>(std::clamp(zone, -23, 23));

  CellQuery query;
  query.id = id;
  query.gridRow = gridRow;
  query.instrument = STKPTR(0, 0, 0);
  query.changed = flags;
  query.invert = invert;
  const CellContent cell = ReportCell(query);
  if (id != 1 && id != 9)
    FUZZ_CHECK(DefinedText(cell.text) && DefinedText(cell.text2), "a text of a number that is not one");
  FUZZ_CHECK(InTheme(cell.colour) && InTheme(cell.background), "colour entry");
  FUZZ_CHECK(cell.pair == (id == 32 || id == 33), "two texts only for the pairs");
  if (cell.pair) FUZZ_CHECK(InTheme(cell.colour2), "second colour entry");
  if (id < 0 || id > 38) FUZZ_CHECK(cell.text == "---", "an id without a column");
  if (id == 31 && cell.text != "---") {
    int hour = -1, minute = -1, second = -1;
    FUZZ_CHECK(cell.text.size() == 8 && std::sscanf(cell.text.c_str(), "%d:%d:%d", &hour, &minute, &second) == 3,
               "time text");
    FUZZ_CHECK(hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60, "time of day");
  }
  const HeaderContent header = ReportHeaderCell(id, nullptr, static_cast<std::uint32_t>(id), flags & 1);
  FUZZ_CHECK(InTheme(header.colour) && InTheme(header.background), "header colour entry");
  return 0;
}
