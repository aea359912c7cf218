// Placing triggered conditional orders with the outside trading program, and the record of
// placed orders "<UserDir>Dealed.dat".
//
// An order is never sent twice or lost. Placing an entry, and each batch of a batched price
// order, runs these steps on the UI thread:
//  1. The entry is found by its id (never by a grid row) and must be triggered (state 1), or
//     batching (state 2) with a batch due, or - when the user asks to place it again - in state 3.
//  2. It is set to state 3 ("handing off") and the order list is saved. When that save fails
//     nothing is sent and the entry stays as it was.
//  3. The hand-off (SendSmartOrder) says delivered, not sent or unknown.
//  4. Delivered: a Dealed.dat record of what was delivered is appended (the whole file replaced
//     atomically); then the entry is removed, or, when lots remain for later batches, they are
//     taken off and the entry goes back to batching (state 2, lastBatchTick now) and is saved.
//     Not sent: the entry goes back to state 1 (a failed batch too, so it is not retried every
//     interval) and is saved. Unknown: the entry stays in state 3.
//  5. An entry in state 3 is never sent by itself: the user places it again or deletes it.
// So lots delivered + lots listed + lots in state 3 always add up to the order's lots.
// A spread entry with lots on both legs hands its legs off one after the other; a delivered leg
// is taken off before the next goes, so a failure keeps only what was not delivered.
// Ratio orders (kind 3) are recorded and removed; nothing is sent.
// Nothing is sent without saying why, and the entry then stays (state 1): an entry that fails
// DealIsValid ("此条件单无效，无法下单。", placing refused), no lots (kNoLotsText of
// trading/Consign.h), an order price of 0 or less (kNoPriceText), a failed state-3 save
// ("条件单无法保存，未下单。", beside the engine's own save message). A delivered order whose
// Dealed.dat record cannot be written is not sent again: "已下单，但下单记录无法写入Dealed.dat。".
// A failed later save leaves the entry in state 3 on disk, so a restart never sends it again.
// A batch that is not sent or ends unknown puts the entry back in the triggered-order dialog,
// which is refilled and shown.
//
// The hand-off runs message boxes and waits with nested message loops: while a placing runs,
// PlacementRunning() is true, and placing or sending batches again does nothing.
//
// Dealed.dat: a 32-bit 2, then one 104-byte DealData_Save (trading/AlarmFiles.h) per delivered
// hand-off: the entry as it stood, state 1, with the lots actually delivered on each leg.
// Reading cuts a torn tail (a partial last record) without calling the file damaged; a file
// shorter than its header or with another header value is damaged.
// UI thread only.
#pragma once

#include "shell/Alarms.h"
#include "trading/AlarmFiles.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zuvo::trading {

constexpr const char* kDealedFileName = "Dealed.dat";
constexpr std::int32_t kDealedFileVersion = 2;
constexpr std::size_t kDealedHeaderSize = 4;

struct DealedFile {
  bool present = false;   // the file exists and was read
  bool damaged = false;   // shorter than its header, or another header value
  std::vector<DealData_Save> records;
};
// "<UserDir>Dealed.dat".
std::string DealedFilePath();
DealedFile ParseDealedFile(const std::uint8_t* bytes, std::size_t size);
DealedFile ReadDealedFile(const std::string& path);
// Appends the record of `deal` (codes from the current market tables) by replacing the whole
// file atomically (a new file starts with its header; a torn tail is cut; a damaged file is
// first moved aside, and a new one started); false when it could not be written or moved.
bool AppendDealedRecord(const std::string& path, const DealData& deal);
// Moves a damaged file aside to "<path>.bad" (replacing an older one); false when it could not.
bool MoveDealedAside(const std::string& path);

// The order price of leg 1 or 2 at this moment, in shown units (prices of the quote divided by
// the leg's price divisor): by kind and priceKind, see the triggered-order table. 0 when the
// quote has no such price.
double LegOrderPrice(const DealData& deal, int leg);
// The lots the next step hands off: a batch for a batched price order, else the whole entry
// (both legs of a spread added up).
int StepLots(const DealData& deal);

// The hand-off placing uses: SendSmartOrder of shell/Alarms.h unless replaced (tests, the crash
// tool). Returns the previous one; null restores the default.
using DealHandOff = OrderHandOff (*)(STKPTR instrument, int direction, int openClose, int lots, double price,
                                     bool confirm);
DealHandOff SetDealHandOff(DealHandOff handOff);

enum class PlaceResult {
  kRefused,      // no such entry, not in a placeable state, or a placing is running
  kSaveFailed,   // the state-3 save failed: nothing sent
  kDelivered,    // handed off; the entry removed
  kBatching,     // a batch handed off; the entry batches on
  kNotSent,      // back to state 1
  kUnknown,      // left in state 3
  kRecorded,     // a ratio order: recorded and removed, nothing sent
};
// Places the entry with this id (state 1, or 3 when the user places it again).
PlaceResult PlaceDeal(std::uint32_t id);
// Sends every batch due at `now` (a tick count in ms; the triggered-order dialog's one-second
// timer passes GetTickCount): batching entries whose interval has passed since lastBatchTick.
// Returns the number of batches tried (whatever their outcome; not those whose save failed).
int SendDueBatches(std::uint32_t now);
// Removes the entry with this id (state 1 or 3) and saves; false when there is none or a
// placing is running.
bool DeleteDeal(std::uint32_t id);
bool PlacementRunning();

// Named points of a placing, for the crash test: "state3-saved", "delivered", "final-saved".
using PlacementProbe = void (*)(const char* point);
PlacementProbe SetPlacementProbe(PlacementProbe probe);

}  // namespace zuvo::trading
