// Fuzz target "sortanswer": a server-side sort answer as the quote list reads it, and a hidden-
// code list of HideCode.ini.
// Input: a control part (sort kind byte, direction flag byte, row count byte), the answer's
// bytes, and a hidden-code list (the last two parts may be missing).
// Property: the answer gives floor((size - leading record) / record size) records; every row
// gets a key that is not NaN: the key of the first record naming its instrument, or the kind's
// default when none does; the rows are matched whatever order the records come in. Every
// non-empty entry of the hidden list is hidden, and no text holding a comma is.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "views/HiddenCodes.h"
#include "views/ServerSortFile.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

using namespace zuvo::views;

int FuzzSortAnswer(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const fuzz::ControlledInput parts = fuzz::SplitControlAndParts(input, 3);
  fuzz::ControlReader control(parts.control);
  const int kind = control.U8() % 40;
  const int flag = control.U8() & 1;
  const int rowCount = control.U8() % 65;
  const std::string_view answer = parts.parts.size() > 0 ? parts.parts[0] : std::string_view();
  const std::string_view hidden = parts.parts.size() > 1 ? parts.parts[1] : std::string_view();

  const auto records = ParseSortRecords(kind, reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size());
  const std::size_t recordSize = static_cast<std::size_t>(SortRecordSize(kind));
  std::size_t expected = 0;
  if (recordSize > 0) {
    const std::size_t lead = kind == 14 ? recordSize : 0;
    expected = answer.size() > lead ? (answer.size() - lead) / recordSize : 0;
  }
  FUZZ_CHECK(records.size() == expected, "record count");

  std::vector<STKPTR> rows;
  for (int r = 0; r < rowCount; ++r) rows.push_back(STKPTR(static_cast<unsigned char>(r % 3), 0, static_cast<unsigned short>(r)));
  std::vector<double> keys(rows.size(), -7.0);
  ComputeSortKeys(kind, records, rows.data(), rowCount, flag, keys.data());
  for (int r = 0; r < rowCount; ++r) {
    const SortRecord* first = nullptr;
    for (const SortRecord& record : records)
      if (record.market == rows[r].market && record.index == rows[r].index) {
        first = &record;
        break;
      }
    const double want = SortKeyForRecord(kind, first, kind == 14 ? MarketStrengthBase(rows[0].market) : 0.0, flag);
    FUZZ_CHECK(!std::isnan(keys[r]), "NaN key");
    FUZZ_CHECK(keys[r] == want || (std::isinf(want) && keys[r] == want), "row matched by instrument");
  }

  const HiddenCodeSet set(hidden);
  std::size_t start = 0;
  while (start <= hidden.size()) {
    std::size_t comma = hidden.find(',', start);
    if (comma == std::string_view::npos) comma = hidden.size();
    if (comma > start) FUZZ_CHECK(set.Contains(hidden.substr(start, comma - start)), "whole entry hidden");
    start = comma + 1;
  }
  if (!hidden.empty()) FUZZ_CHECK(!set.Contains(std::string(hidden) + ","), "text with a comma");
  return 0;
}
