// Fuzz target "dealed": the record of placed orders Dealed.dat, read by the order wizard's list
// of placed orders and appended to by every delivered placing.
// Input: the bytes of Dealed.dat. The market tables hold "SHF" (CU01, AL01).
// Property: any bytes parse; the file is damaged exactly when it is shorter than its header or
// the header is not 2, and otherwise every whole record is read (a torn tail is cut) with its
// codes ending inside their fields. Appending a record keeps every whole record byte for byte
// and adds one; a damaged file is first kept aside as "Dealed.dat.bad" with the input's bytes.
#include "FuzzSupport.h"
#include "FuzzTargets.h"
#include "trading/AlarmFiles.h"
#include "trading/DealPlacement.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

namespace trading = zuvo::trading;

constexpr const char* kDealedFile = "user/Dealed.dat";

bool Terminated(const char* text, std::size_t size) { return std::memchr(text, 0, size) != nullptr; }

}  // namespace

int FuzzDealedFile(const std::uint8_t* data, std::size_t size) {
  fuzz::AddSmallMarket(0, "SHF", {"CU01", "AL01"});
  const trading::DealedFile parsed = trading::ParseDealedFile(data, size);
  std::int32_t header = 0;
  if (size >= 4) header = static_cast<std::int32_t>(data[0] | (data[1] << 8) | (data[2] << 16) | (std::uint32_t{data[3]} << 24));
  const bool damaged = size < trading::kDealedHeaderSize || header != trading::kDealedFileVersion;
  FUZZ_CHECK(parsed.present, "parsed bytes are a present file");
  FUZZ_CHECK(parsed.damaged == damaged, "damaged exactly for a short file or another header");
  const std::size_t whole = damaged ? 0 : (size - trading::kDealedHeaderSize) / trading::kDealSaveRecordSize;
  FUZZ_CHECK(parsed.records.size() == whole, "every whole record is read");
  for (const trading::DealData_Save& record : parsed.records) {
    FUZZ_CHECK(Terminated(record.marketCode1, sizeof record.marketCode1) &&
                   Terminated(record.instrumentCode1, sizeof record.instrumentCode1) &&
                   Terminated(record.marketCode2, sizeof record.marketCode2) &&
                   Terminated(record.instrumentCode2, sizeof record.instrumentCode2),
               "codes end inside their fields");
  }

  const std::string input(reinterpret_cast<const char*>(data), size);
  fuzz::Sandbox::Write(kDealedFile, input);
  DealData deal;
  deal.kind = 1;
  deal.stk1 = STKPTR(0, 0, 1);
  deal.lots1 = 7;
  deal.state = kDealTriggered;
  FUZZ_CHECK(trading::AppendDealedRecord(trading::DealedFilePath(), deal), "an append into a writable folder works");
  const std::string after = fuzz::Sandbox::Read(kDealedFile);
  const std::size_t kept = damaged ? 0 : trading::kDealedHeaderSize + whole * trading::kDealSaveRecordSize;
  if (damaged) {
    FUZZ_CHECK(fuzz::Sandbox::Read("user/Dealed.dat.bad") == input, "a damaged file is kept aside");
  } else {
    FUZZ_CHECK(after.compare(0, kept, input, 0, kept) == 0, "whole records stay byte for byte");
  }
  FUZZ_CHECK(after.size() == (damaged ? trading::kDealedHeaderSize : kept) + trading::kDealSaveRecordSize,
             "one record is added after the whole ones");
  const trading::DealedFile reread = trading::ReadDealedFile(trading::DealedFilePath());
  FUZZ_CHECK(!reread.damaged && reread.records.size() == whole + 1, "the new file reads whole");
  FUZZ_CHECK(reread.records.back().deal.lots1 == 7 && std::strcmp(reread.records.back().instrumentCode1, "AL01") == 0,
             "the appended record reads back");
  return 0;
}
