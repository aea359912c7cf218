// Fuzz target "move_echoes": the real pointer's reports of the moves SetCursorPos makes
// (cursor::MoveEchoes), among the trader's own moves, as the windowing system orders them.
// Input: one byte a step, its top three bits the step and its low five an argument n:
//   0 the program moves the pointer to its point n;
//   1 it moves it n + 1 times, to its points n, n + 1, ... (a key held down);
//   2 the system carries out the oldest move the program made and has not carried out: the
//     pointer goes there, reported unless it was there already;
//   3 the system carries out every such move;
//   4 the trader moves the pointer, reported unless it was there: for n below 16 to the
//     trader's point n, which is none of the program's; from 16 on to the program's point n,
//     where the program's own moves may go too;
//   5 the program is handed the oldest report waiting;
//   6 it is handed every report waiting;
//   7 the system leaves out the oldest report waiting when another follows it (moves coalesce).
// At the end every move is carried out and every report handed over. The pointer starts at the
// program's point 0.
// Property: no report of a move the program made is taken for the trader's, but for the one
// ambiguity: a trader's move to the point of a move still awaited is taken for that move's
// report (the two cannot be told apart). The moves before that one are then no longer awaited,
// and one report to its point may come after and be delivered in the trader's move's stead.
// While the program has made no more moves than MoveEchoes lists one by one, every move of the
// trader's to the trader's own points is the trader's. Beyond them MoveEchoes keeps the oldest
// only as marks, which it clears, and forgets those leaving the list taken or passed over: once
// a trader's move has been taken for a report, their late reports go unchecked.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "platform/windows/internal/Cursor.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace {

using zuvo::platform::cursor::MoveEchoes;

constexpr std::size_t kMaxSteps = 1 << 14;
// The arguments from which the trader's move goes to the program's point.
constexpr unsigned kTraderOnProgramPoints = 16;

POINT ProgramPoint(unsigned n) { return POINT{static_cast<LONG>(100 + 8 * (n % 32)), 200}; }
POINT TraderPoint(unsigned n) { return POINT{static_cast<LONG>(100 + 8 * n), 203}; }
bool SamePoint(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
bool IsTraderPoint(POINT at) { return at.y == TraderPoint(0).y; }

// The move of a report of the trader's own move.
constexpr std::size_t kTradersMove = static_cast<std::size_t>(-1);

struct Report {
  POINT at;
  std::size_t move;   // the program's move it reports, or kTradersMove
};

// The windowing system: the moves asked of it, the pointer, and the reports on their way, all
// in order.
struct System {
  std::deque<std::size_t> asked;
  POINT pointer = ProgramPoint(0);
  std::deque<Report> reports;

  void MoveTo(POINT at, std::size_t move) {
    if (SamePoint(at, pointer)) return;
    pointer = at;
    reports.push_back(Report{at, move});
  }
};

// What only the system knows: which move a report is of, and so what the one ambiguity lets the
// program deliver as the trader's move.
class Truth {
 public:
  void Made(POINT at) {
    notStoodFor_[Key(at)].push_back(made_);
    ++made_;
  }
  std::size_t MovesMade() const { return made_; }
  void Handed(std::size_t move) { handedUpTo_ = move + 1; }

  // The trader's move to `at` was taken for a report: for the earliest move there still awaited
  // (its report not handed, nor a later move's) that no trader's move stood for yet. False when
  // there is none.
  bool StandsIn(POINT at) {
    std::deque<std::size_t>& moves = notStoodFor_[Key(at)];
    while (!moves.empty() && moves.front() < handedUpTo_) moves.pop_front();
    if (moves.empty()) return false;
    excusedBefore_ = std::max(excusedBefore_, moves.front());
    moves.pop_front();
    ++insteadOfTraders_[Key(at)];
    traderTakenForReport_ = true;
    return true;
  }

  // Whether the report of the program's move to `at` may be delivered as the trader's move.
  bool MayBeDelivered(std::size_t move, POINT at) {
    if (move < excusedBefore_) return true;
    std::size_t& instead = insteadOfTraders_[Key(at)];
    if (instead > 0) {
      --instead;
      return true;
    }
    return traderTakenForReport_ && made_ > MoveEchoes::kListed;
  }

 private:
  static std::pair<LONG, LONG> Key(POINT at) { return {at.x, at.y}; }

  std::size_t made_ = 0;
  std::size_t handedUpTo_ = 0;   // the moves before it are no longer awaited
  // By point, the moves no trader's move stood for, oldest first.
  std::map<std::pair<LONG, LONG>, std::deque<std::size_t>> notStoodFor_;
  // The moves before the latest one a trader's move stood for: no longer awaited.
  std::size_t excusedBefore_ = 0;
  // By point, the reports that may be delivered in the stead of a trader's move taken for one.
  std::map<std::pair<LONG, LONG>, std::size_t> insteadOfTraders_;
  bool traderTakenForReport_ = false;
};

}  // namespace

int FuzzMoveEchoes(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxSteps) size = kMaxSteps;
  MoveEchoes echoes;
  System system;
  Truth truth;
  std::vector<POINT> moves;
  const auto make = [&](POINT at) {
    echoes.Made(at);
    truth.Made(at);
    system.asked.push_back(moves.size());
    moves.push_back(at);
  };
  const auto carryOut = [&]() {
    if (system.asked.empty()) return;
    const std::size_t move = system.asked.front();
    system.asked.pop_front();
    system.MoveTo(moves[move], move);
  };
  const auto hand = [&]() {
    if (system.reports.empty()) return;
    const Report report = system.reports.front();
    system.reports.pop_front();
    const bool taken = echoes.Take(report.at);
    if (report.move != kTradersMove) {
      truth.Handed(report.move);
      FUZZ_CHECK(taken || truth.MayBeDelivered(report.move, report.at),
                 "the report of a move the program made is taken for it");
    } else if (taken && !truth.StandsIn(report.at) && IsTraderPoint(report.at)) {
      FUZZ_CHECK(truth.MovesMade() > MoveEchoes::kListed, "the trader's move is the trader's");
    }
  };
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned n = data[i] & 31u;
    switch (data[i] >> 5) {
      case 0:
        make(ProgramPoint(n));
        break;
      case 1:
        for (unsigned k = 0; k <= n; ++k) make(ProgramPoint(n + k));
        break;
      case 2:
        carryOut();
        break;
      case 3:
        while (!system.asked.empty()) carryOut();
        break;
      case 4:
        system.MoveTo(n < kTraderOnProgramPoints ? TraderPoint(n) : ProgramPoint(n), kTradersMove);
        break;
      case 5:
        hand();
        break;
      case 6:
        while (!system.reports.empty()) hand();
        break;
      default:
        if (system.reports.size() >= 2) system.reports.pop_front();
        break;
    }
  }
  while (!system.asked.empty()) carryOut();
  while (!system.reports.empty()) hand();
  return 0;
}
