// The answer of a server-side sort: a file of fixed-size little-endian records, one per
// instrument of the request, each naming its instrument (market byte, 16-bit index) and holding
// one to three 32-bit float values. This unit knows the record size of each sort kind, reads a
// file in one buffered read, and turns the records into one sort key per row, matching records
// to rows by instrument (market and index), never by place. The quote list and the ranking view
// both read answers through it. UI thread only (it reads the market tables).
//
// The bytes are untrusted: a short file leaves rows without a record (placeholder key), a
// partial tail and extra records are ignored, records naming no loaded instrument are skipped.
#pragma once

#include "data/Records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zuvo::views {

// One record of an answer file.
struct SortRecord {
  std::uint8_t market = 0;
  std::uint16_t index = 0;
  float a = 0, b = 0, c = 0;
};

// Whether an answer of this sort kind is read at all (false for 0, 1, 9, 22, 23, 30..33).
bool SortKindUsesFile(int kind);
// Record size in bytes: 15 for 12, 11 for 10, 11, 13, 14, 20, 21, 8 for the others; 0 for the
// kinds whose answer is not read.
int SortRecordSize(int kind);
// The key of a row without a usable record: 1e15 when the rows go smallest first (flag 0), 0.0
// when largest first (flag 1).
double SortPlaceholder(int directionFlag);

// The records of an answer held in memory: a kind-14 answer's leading record is skipped; a
// partial last record is ignored.
std::vector<SortRecord> ParseSortRecords(int kind, const std::uint8_t* bytes, std::size_t size);
// The same from a file in one read; false (records empty) when it cannot be opened or read.
bool ReadServerSortFile(const std::string& path, int kind, std::vector<SortRecord>& records);

// The key of one record (shown units) or, for a missing record (null), the kind's default. Also
// NaN results and divisions by a zero base take the default. `strengthBase` is the market
// change of the first row's market for kind 14 (NaN when it cannot be computed).
double SortKeyForRecord(int kind, const SortRecord* record, double strengthBase, int directionFlag);
// For kind 14: the change in percent of instrument 0 of the market (0 when its last price is 0);
// NaN when the market has no instrument 0 or its previous close is 0.
double MarketStrengthBase(int market);

// One key per row: row i takes the first record naming its instrument. For kind 21 each record
// of an instrument in range also stores its key in that instrument's fast-change field.
void ComputeSortKeys(int kind, const std::vector<SortRecord>& records, const STKPTR* rows, int rowCount,
                     int directionFlag, double* keys);

}  // namespace zuvo::views
