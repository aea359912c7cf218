// What the readers of the cache files share (bars, ticks, trend history): a cache file opened
// for reading while a writer or a cleaner may hold it, and the test of an instrument's place
// in the table, and the size of a bar record in a bar file.
#pragma once

#include "data/CacheFiles.h"
#include "data/Records.h"
#include "platform/kernel/Files.h"

#include <cstdint>
#include <string>

namespace zuvo::data {

// Others may read, write and delete a cache file while it is open here.
inline constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

inline constexpr std::uint32_t kBarBytes = sizeof(ChartBar);

inline HANDLE OpenForReading(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

inline bool IsInTable(const TMarketData* table, int position) {
  return table && table->names && position >= 0 && position < table->count;
}

}  // namespace zuvo::data
