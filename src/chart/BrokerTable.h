// The broker table of the side list's broker queue: "..\cfg\Brokerlist.dbf", a dBase table of
// broker number ranges ordered by the numeric field IDS (the first number of each range) with
// the broker's name in BROKERNAME. One table serves the whole process: loaded on first use and
// kept. The installation supplies the file; a missing or damaged one leaves the table unloaded,
// so that the next use tries again. User-interface thread only.
#pragma once

namespace zuvo::chart {

inline constexpr char kBrokerListPath[] = "..\\cfg\\Brokerlist.dbf";

enum class BrokerTableLoad {
  kLoaded,    // loaded now or before
  kMissing,   // no file
  kDamaged,   // the file is no dBase table, or lacks IDS or BROKERNAME
};

// Loads the table unless it is loaded. The file is read whole and closed again.
BrokerTableLoad LoadBrokerTable();
bool BrokerTableLoaded();

// The name of the broker whose range holds `number` (the last record whose IDS is not above it),
// trailing blanks cut, at most size - 1 bytes (cut on a character boundary), into `buffer`.
// Empty when the table is not loaded or no range starts at or below the number. Returns whether
// a name was found. Nothing is written for a null buffer or a size below 1.
bool BrokerName(int number, char* buffer, int size);

// Forgets the table (tests, which change the file between cases).
void UnloadBrokerTable();

}  // namespace zuvo::chart
