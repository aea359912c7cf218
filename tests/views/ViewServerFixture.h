// The real views in a real main window against the local quote server over loopback: the
// markets stored by a login, the main window started on them, the request client logged in
// again and installed, the views of this folder registered, so that a view's request goes to the
// server, the reply through the dispatch into the cache and the main window's hub back to the
// view. The server counts every request frame it reads: a test takes one user action and checks
// that each thing was asked for once, however the replies travel.
#pragma once

#include "shell/FrameServerFixture.h"

#include "shell/PageWindow.h"

#include <cstdint>

namespace viewservertest {

class ViewServerTest : public shelltest::FrameServerTest {
 protected:
  void SetUp() override;

  // Starts the server at `utc`, stores the markets, starts the main window offline on them and
  // connects the request client; the page is one empty cell. With `clockBehind` minutes the
  // clock word and the market clocks then go back that far, as the push client leaves them when
  // the server's clock is behind the system clock the login time was taken from.
  void StartFrame(std::int64_t utc = nettest::kFridayMorning, int clockBehind = 0);
  // Brings up a view of attr's kind in the active cell as the commands do, and lets the cell
  // initialise it. The view, or null.
  TMultiViewChild* Show(VIEW_ATTR_12 attr);
  // Pumps until the replies have been handled and nothing waits or is in flight any more (or a
  // request storm has sent more than `most` frames of `type` past `before`, or 20 s passed).
  void Settle(std::uint8_t type, std::uint64_t before, std::uint64_t most = 8);
  // The server's count of request frames of a type.
  std::uint64_t Asked(std::uint8_t type) { return Received(type); }

};

}  // namespace viewservertest
