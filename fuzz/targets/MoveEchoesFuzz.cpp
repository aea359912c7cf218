// Fuzz target "move_echoes": the real pointer's reports of the moves SetCursorPos makes
// (cursor::MoveEchoes), among the trader's own moves, as the windowing system orders them.
// Input: one byte a step, its top three bits the step and its low five an argument n:
//   0 the program moves the pointer to its point n;
//   1 it moves it n + 1 times, to its points n, n + 1, ... (a key held down);
//   2 the system carries out the oldest move the program made and has not carried out: the
//     pointer goes there, reported unless it was there already;
//   3 the system carries out every such move;
//   4 the trader moves the pointer to the trader's point n, reported unless it was there;
//   5 the program is handed the oldest report waiting;
//   6 it is handed every report waiting;
//   7 the system leaves out the oldest report waiting when another follows it (moves coalesce).
// At the end every move is carried out and every report handed over. The pointer starts at the
// program's point 0; the trader's points are none of the program's.
// Property: no report of a move the program made is taken for the trader's; while the program
// has made no more moves than MoveEchoes lists one by one, every report of the trader's is.
#include "FuzzSupport.h"
#include "FuzzTargets.h"

#include "platform/windows/internal/Cursor.h"

#include <deque>

namespace {

using zuvo::platform::cursor::MoveEchoes;

constexpr std::size_t kMaxSteps = 1 << 14;

POINT ProgramPoint(unsigned n) { return POINT{static_cast<LONG>(100 + 8 * (n % 32)), 200}; }
POINT TraderPoint(unsigned n) { return POINT{static_cast<LONG>(100 + 8 * n), 203}; }

struct Report {
  POINT at;
  bool program;   // the report of a move the program made
};

// The windowing system: the moves asked of it, the pointer, and the reports on their way, all
// in order.
struct System {
  std::deque<POINT> asked;
  POINT pointer = ProgramPoint(0);
  std::deque<Report> reports;

  void MoveTo(POINT at, bool program) {
    if (at.x == pointer.x && at.y == pointer.y) return;
    pointer = at;
    reports.push_back(Report{at, program});
  }
  void CarryOut() {
    if (asked.empty()) return;
    MoveTo(asked.front(), true);
    asked.pop_front();
  }
};

}  // namespace

int FuzzMoveEchoes(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxSteps) size = kMaxSteps;
  MoveEchoes echoes;
  System system;
  std::size_t made = 0;
  const auto make = [&](POINT at) {
    echoes.Made(at);
    system.asked.push_back(at);
    ++made;
  };
  const auto hand = [&]() {
    if (system.reports.empty()) return;
    const Report report = system.reports.front();
    system.reports.pop_front();
    const bool taken = echoes.Take(report.at);
    if (report.program) {
      FUZZ_CHECK(taken, "the report of a move the program made is taken for it");
    } else if (made <= MoveEchoes::kListed) {
      FUZZ_CHECK(!taken, "the trader's move is the trader's");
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
        system.CarryOut();
        break;
      case 3:
        while (!system.asked.empty()) system.CarryOut();
        break;
      case 4:
        system.MoveTo(TraderPoint(n), false);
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
  while (!system.asked.empty()) system.CarryOut();
  while (!system.reports.empty()) hand();
  return 0;
}
