#include "trading/DealPlacement.h"

#include "core/LittleEndian.h"
#include "core/PackedTime.h"
#include "data/MarketData.h"
#include "data/UtilData.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Kernel.h"
#include "platform/windows/WinUser.h"
#include "shell/ModalDialog.h"
#include "trading/Alarm.h"
#include "trading/Consign.h"
#include "trading/DialogFrame.h"

#include <cstdio>
#include <cstring>

using namespace zuvo::platform;

namespace zuvo::trading {

namespace {

constexpr const char* kInvalidDealText = "此条件单无效，无法下单。";
constexpr const char* kNotPlacedText = "条件单无法保存，未下单。";
constexpr const char* kDealedNotWrittenText = "已下单，但下单记录无法写入Dealed.dat。";
// Beyond this the record file is not read whole (and so not appended to): far more orders than
// anyone places, and a bound against a file grown by something else.
constexpr std::size_t kDealedFileLimit = kDealedHeaderSize + kDealSaveRecordSize * 1000000;

DealHandOff handOff = nullptr;
PlacementProbe probe = nullptr;
bool running = false;

void Say(const char* text) { MessageBoxA(nullptr, text, kPromptCaption, MB_OK | MB_ICONWARNING | MB_TOPMOST); }

void Probe(const char* point) {
  if (probe != nullptr) probe(point);
}

OrderHandOff HandOff(STKPTR instrument, int direction, int openClose, int lots, double price, bool confirm) {
  if (handOff != nullptr) return handOff(instrument, direction, openClose, lots, price, confirm);
  return ::SendSmartOrder(instrument, direction, openClose, lots, price, confirm ? 1 : 0);
}

// Marks a placing as running for its whole length, nested message loops included.
class RunningScope {
 public:
  RunningScope() { running = true; }
  ~RunningScope() { running = false; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;
};

void Codes(const STKPTR& stk, char* market, char* code) {
  std::memset(market, 0, 9);
  std::memset(code, 0, 7);
  const InstrumentRecord* record = GetInstrumentRecord(stk);
  const TMarketData* table = GetMarketTable(stk.market);
  if (record == nullptr || table == nullptr) return;
  std::snprintf(market, 9, "%.*s", static_cast<int>(strnlen(table->record.code, sizeof table->record.code)),
                table->record.code);
  std::snprintf(code, 7, "%.*s", static_cast<int>(strnlen(record->code, sizeof record->code)), record->code);
}

using zuvo::core::Get32;

DealData* EntryOf(std::uint32_t id) {
  if (Alarm == nullptr) return nullptr;
  const int index = Alarm->FindDeal(id);
  return index < 0 ? nullptr : &Alarm->deals[index];
}

// The lots of one leg, and the leg's fields.
struct PlacedLeg {
  int number;
  STKPTR stk;
  int direction;
  int openClose;
  int lots;
};
PlacedLeg PlacedLegOf(const DealData& deal, int leg) {
  if (leg == 1) return {1, deal.stk1, deal.direction1, deal.openClose1, deal.lots1};
  return {2, deal.stk2, deal.over.leg2.direction2, deal.over.leg2.openClose2, deal.lots2};
}

// Writes the entry back after a step that sent nothing (state 1) and saves.
void BackToTriggered(std::uint32_t id) {
  if (DealData* entry = EntryOf(id)) {
    entry->state = kDealTriggered;
    Alarm->SaveDeals();
  }
}

// Records a delivered hand-off of `lots` on `leg` (the entry as it stood before the step).
void RecordDelivery(const DealData& before, int leg, int lots) {
  DealData record = before;
  record.state = kDealTriggered;
  if (record.kind == 1 || leg == 1) {
    record.lots1 = static_cast<std::uint16_t>(lots);
    if (record.kind != 1) record.lots2 = 0;
  } else {
    record.lots1 = 0;
    record.lots2 = static_cast<std::uint16_t>(lots);
  }
  if (!AppendDealedRecord(DealedFilePath(), record)) Say(kDealedNotWrittenText);
}

// One step of an entry found in a placeable state (steps 2-4 of the file's top comment): the
// whole entry, or the next batch of a batched price order.
PlaceResult Step(std::uint32_t id) {
  DealData* entry = EntryOf(id);
  if (entry == nullptr) return PlaceResult::kRefused;
  const std::int16_t stateBefore = entry->state;

  if (entry->kind == 3) {
    // A ratio order is never sent: it is recorded as placed, both legs as they stand, and removed.
    DealData record = *entry;
    record.state = kDealTriggered;
    if (!AppendDealedRecord(DealedFilePath(), record)) Say(kDealedNotWrittenText);
    const int index = Alarm->FindDeal(id);
    if (index >= 0) Alarm->RemoveEntry(index, 1);
    Probe("final-saved");
    return PlaceResult::kRecorded;
  }

  const int legs = entry->kind == 2 ? 2 : 1;
  entry->state = kDealHandingOff;
  // Saving may show a message box, whose loop may let the engine insert entries: from here on
  // the entry is found again by its id after every call that can run one.
  if (!Alarm->SaveDeals()) {
    if (DealData* again = EntryOf(id)) again->state = stateBefore;
    Say(kNotPlacedText);
    return PlaceResult::kSaveFailed;
  }
  Probe("state3-saved");

  bool deliveredAny = false;
  for (int legNumber = 1; legNumber <= legs; ++legNumber) {
    DealData* current = EntryOf(id);
    if (current == nullptr) return deliveredAny ? PlaceResult::kDelivered : PlaceResult::kRefused;
    const DealData before = *current;
    const PlacedLeg leg = PlacedLegOf(before, legNumber);
    if (before.kind == 2 && leg.lots == 0) continue;
    const int lots = before.kind == 1 ? StepLots(before) : leg.lots;
    if (lots < 1) {
      Say(kNoLotsText);
      BackToTriggered(id);
      return PlaceResult::kNotSent;
    }
    const double price = LegOrderPrice(before, legNumber);
    if (!(price > 0)) {
      Say(kNoPriceText);
      BackToTriggered(id);
      return PlaceResult::kNotSent;
    }
    const OrderHandOff outcome = HandOff(leg.stk, leg.direction, leg.openClose, lots, price, before.confirm != 0);
    const std::uint32_t now = GetTickCount();
    if (outcome == OrderHandOff::kNotSent) {
      BackToTriggered(id);
      Probe("final-saved");
      return PlaceResult::kNotSent;
    }
    if (outcome == OrderHandOff::kUnknown) return PlaceResult::kUnknown;

    deliveredAny = true;
    Probe("delivered");
    RecordDelivery(before, legNumber, lots);
    DealData* after = EntryOf(id);
    if (after == nullptr) continue;
    if (before.kind == 1) {
      const int left = after->lots1 - lots;
      if (left > 0) {
        after->lots1 = static_cast<std::uint16_t>(left);
        after->state = kDealBatching;
        after->over.lastBatchTick = now;
        Alarm->SaveDeals();
        Probe("final-saved");
        return PlaceResult::kBatching;
      }
      after->lots1 = 0;
    } else if (legNumber == 1) {
      after->lots1 = 0;
      if (after->lots2 > 0) {
        // The delivered leg is off the books before the next one goes.
        Alarm->SaveDeals();
        continue;
      }
    } else {
      after->lots2 = 0;
    }
  }
  const int index = Alarm->FindDeal(id);
  if (index >= 0) Alarm->RemoveEntry(index, 1);
  Probe("final-saved");
  return PlaceResult::kDelivered;
}

}  // namespace

// ---- Dealed.dat -------------------------------------------------------------------------------

std::string DealedFilePath() { return UserListFile(kDealedFileName); }

DealedFile ParseDealedFile(const std::uint8_t* bytes, std::size_t size) {
  DealedFile file;
  file.present = true;
  if (bytes == nullptr || size < kDealedHeaderSize ||
      static_cast<std::int32_t>(Get32(bytes)) != kDealedFileVersion) {
    file.damaged = true;
    return file;
  }
  const std::size_t count = (size - kDealedHeaderSize) / kDealSaveRecordSize;   // a torn tail is cut
  file.records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    DealData_Save record = DecodeDealSave(bytes + kDealedHeaderSize + i * kDealSaveRecordSize);
    // The codes are read as texts: each ends inside its field.
    record.marketCode1[8] = record.instrumentCode1[6] = record.marketCode2[8] = record.instrumentCode2[6] = '\0';
    file.records.push_back(record);
  }
  return file;
}

DealedFile ReadDealedFile(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadListFile(path, kDealedFileLimit, bytes)) return {};
  return ParseDealedFile(bytes.data(), bytes.size());
}

bool AppendDealedRecord(const std::string& path, const DealData& deal) {
  std::vector<std::uint8_t> bytes;
  if (ReadListFile(path, kDealedFileLimit + 1, bytes)) {
    if (bytes.size() > kDealedFileLimit) return false;
    const DealedFile old = ParseDealedFile(bytes.data(), bytes.size());
    if (old.damaged) {
      // Kept aside rather than written over: the old records stay for whoever looks.
      if (!MoveDealedAside(path)) return false;
      bytes.clear();
    } else {
      bytes.resize(kDealedHeaderSize + old.records.size() * kDealSaveRecordSize);
    }
  } else {
    bytes.clear();
  }
  if (bytes.empty()) {
    bytes.resize(kDealedHeaderSize);
    const auto version = static_cast<std::uint32_t>(kDealedFileVersion);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(version >> (8 * i));
  }
  DealData_Save record{};
  record.deal = deal;
  record.deal.entryId = 0;
  record.deal.held = 0;
  Codes(deal.stk1, record.marketCode1, record.instrumentCode1);
  if (deal.kind != 1) Codes(deal.stk2, record.marketCode2, record.instrumentCode2);
  const std::size_t at = bytes.size();
  bytes.resize(at + kDealSaveRecordSize);
  EncodeDealSave(record, bytes.data() + at);
  return files::AtomicReplace(path, bytes.data(), bytes.size());
}

bool MoveDealedAside(const std::string& path) {
  const std::string aside = path + ".bad";
  // The copy replaces the older one atomically; only then is the damaged file removed.
  if (CopyFileA(path.c_str(), aside.c_str(), FALSE) == FALSE) return false;
  return DeleteFileA(path.c_str()) != FALSE;
}

// ---- Prices and lots ----------------------------------------------------------------------------

double LegOrderPrice(const DealData& deal, int leg) {
  if (deal.kind != 1 && deal.kind != 2) return 0;
  if (deal.kind == 1 && leg != 1) return 0;
  if (deal.kind == 1 && deal.priceKind == 2) return deal.price;
  const PlacedLeg fields = PlacedLegOf(deal, leg);
  const InstrumentRecord* record = GetInstrumentRecord(fields.stk);
  const TMarketData* table = GetMarketTable(fields.stk.market);
  if (record == nullptr || table == nullptr || table->quotes == nullptr || fields.stk.index >= table->count) return 0;
  const QuoteRecord& quote = table->quotes[fields.stk.index];
  const double divisor = record->priceDivisor != 0 ? record->priceDivisor : 1;
  if (deal.priceKind == 0) return quote.last / divisor;
  if (deal.priceKind != 1) return 0;   // no price of that kind: nothing is sent
  const bool buying = fields.direction == 0;
  const std::uint32_t side = buying ? quote.asks[0].price : quote.bids[0].price;
  if (side == 0) return 0;   // an empty side of the book is no price
  const double shown = side / divisor;
  if (deal.kind == 1) return shown;
  return buying ? shown + deal.price : shown - deal.price;
}

int StepLots(const DealData& deal) {
  if (deal.kind == 1) {
    if (deal.split == 1 && deal.lotsPerBatch > 0 && deal.lotsPerBatch < deal.lots1) return deal.lotsPerBatch;
    return deal.lots1;
  }
  if (deal.kind == 2) return deal.lots1 + deal.lots2;
  return 0;
}

// ---- Placing ------------------------------------------------------------------------------------

DealHandOff SetDealHandOff(DealHandOff replacement) {
  const DealHandOff previous = handOff;
  handOff = replacement;
  return previous;
}

PlacementProbe SetPlacementProbe(PlacementProbe replacement) {
  const PlacementProbe previous = probe;
  probe = replacement;
  return previous;
}

bool PlacementRunning() { return running; }

PlaceResult PlaceDeal(std::uint32_t id) {
  if (running) return PlaceResult::kRefused;
  DealData* entry = EntryOf(id);
  if (entry == nullptr || entry->held != 0) return PlaceResult::kRefused;
  if (entry->state != kDealTriggered && entry->state != kDealHandingOff) return PlaceResult::kRefused;
  if (!DealIsValid(*entry)) {
    Say(kInvalidDealText);
    return PlaceResult::kRefused;
  }
  RunningScope scope;
  return Step(id);
}

int SendDueBatches(std::uint32_t now) {
  if (running || Alarm == nullptr) return 0;
  RunningScope scope;
  // Ids first: a step removes entries, and the engine may insert others meanwhile.
  std::vector<std::uint32_t> due;
  for (int i = 0; i < Alarm->deals.GetSize(); ++i) {
    const DealData& deal = Alarm->deals[i];
    if (deal.state != kDealBatching || deal.kind != 1 || deal.held != 0 || !DealIsValid(deal)) continue;
    if (IntervalElapsed(deal.over.lastBatchTick, now, static_cast<std::uint32_t>(deal.interval) * 1000u)) {
      due.push_back(deal.entryId);
    }
  }
  int sent = 0;
  bool listed = false;
  for (std::uint32_t id : due) {
    const DealData* entry = EntryOf(id);
    if (entry == nullptr || entry->state != kDealBatching) continue;
    const PlaceResult result = Step(id);
    if (result != PlaceResult::kSaveFailed && result != PlaceResult::kRefused) ++sent;
    if (result == PlaceResult::kNotSent || result == PlaceResult::kUnknown) listed = true;
  }
  // A batch that went back to the list (not sent, or with an unknown outcome) is shown.
  if (listed) ShowTriggeredOrders();
  return sent;
}

bool DeleteDeal(std::uint32_t id) {
  if (running || Alarm == nullptr) return false;
  const int index = Alarm->FindDeal(id);
  if (index < 0) return false;
  const std::int16_t state = Alarm->deals[index].state;
  if (state != kDealTriggered && state != kDealHandingOff) return false;
  return Alarm->RemoveEntry(index, 1);
}

}  // namespace zuvo::trading
