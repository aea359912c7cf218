// The real main window against the local quote server over loopback: a login stores the
// markets in the install tree, the main window starts offline on them, then the request client
// logs in again and stays. The shell's and the views' end-to-end tests stand on it: a page with
// a view, laid out and initialised; the push client connected and the page's subscription sent.
#pragma once

#include "net/RequestServerFixture.h"
#include "shell/LoginScript.h"

#include "net/NetHooks.h"
#include "net/PushRecords.h"
#include "net/RealDataClnt.h"
#include "net/ServerRights.h"
#include "platform/forms/Form.h"
#include "platform/windows/MessageBox.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Profile.h"
#include "platform/desktop/Shell.h"
#include "shell/Cell.h"
#include "shell/MainFrame.h"
#include "shell/PageWindow.h"
#include "shell/ViewFactory.h"
#include "support/shell/FrameStandIns.h"
#include "support/Waits.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

namespace shelltest {

class FrameServerTest : public nettest::RequestServerTest {
 protected:
  void SetUp() override {
    RequestServerTest::SetUp();
    zuvo::net::ResetPushState();
  }
  void TearDown() override {
    window_.reset();
    if (frame_ != nullptr) TComponent::Free(frame_);
    frame_ = nullptr;
    delete RealDataClnt;
    RealDataClnt = nullptr;
    delete Alarm;
    Alarm = nullptr;
    main_.Pump();
    RequestServerTest::TearDown();
    zuvo::net::ResetPushState();
    zuvo::net::ClearServerRights();
  }

  // The server started at `utc`, the markets stored, the main window started offline on them
  // and the request client connected and installed.
  void StartFrame(std::int64_t utc = nettest::kFridayMorning) {
    Start(utc);
    Connect();
    OpenFrameOnStoredMarkets();
  }
  // The main window started offline on the markets stored before, as a new process starts, and
  // the request client connected and installed.
  void OpenFrameOnStoredMarkets() {
    NormalClnt = nullptr;
    owner_.reset();
    client_ = nullptr;
    main_.Pump();
    zuvo::platform::profile::ClearCache();
    AnswerLoginOffline(*runner_, 1);
    frame_ = NewForm<TMFrame>(nullptr);
    ASSERT_FALSE(frame_->CloseForced) << "the stored markets loaded";
    Connect();
    window_ = std::make_unique<zuvo::net::ScopedMainWindow>(frame_->Handle());
  }

  // A new empty page whose first cell holds a view made from `attr` by the view factory; null
  // when the page or the view was not made. The page is not laid out yet.
  TMultiViewChild* NewPageWithView(const VIEW_ATTR_12& attr) {
    frame_->ReplacePageWindow(PAGE_OPEN_EMPTY);
    TMultiViewMain* page = frame_->PageWindow();
    if (page == nullptr) return nullptr;
    return page->ChangeCellView(page->cells[0]->node, &attr, 0);
  }
  // The page laid out at width x height, then pumped until `view` (one of its cells) is
  // initialised by the page window, as in the program; false when it was not in time.
  bool LayOutPage(TMultiViewChild* view, int width, int height) {
    TMultiViewMain* page = frame_->PageWindow();
    page->SetBounds(0, 0, width, height);
    page->LayoutPage();
    return Pump([&] { return view->initialised; });
  }

  // The push client connected and logged in to the server's push port, which server.ini names
  // as the login leaves it.
  void ConnectPushClient() {
    WritePrivateProfileStringA("Server", "dsAddr", "127.0.0.1", ".\\server.ini");
    WritePrivateProfileStringA("Server", "Port2", std::to_string(pushPort()).c_str(), ".\\server.ini");
    RealDataClnt = new TRealDataClnt();
    ASSERT_EQ(RealDataClnt->ConnectAndLogin(), 1);
  }
  // The main window's full subscription of the page's keys sent, and the server's receipt of
  // its `total`th subscription awaited.
  void SubscribePage(int total = 1) {
    UpdateSubscription(frame_, 0);
    ASSERT_TRUE(server_->AwaitReceived(zuvo::quoteserver::PortRole::kPush, kSubscriptionType, total, testsupport::kSafetyNetMs));
  }
  // Pumps until the push client has handed every frame the server has pushed to it so far to
  // the push handler: after a push step, what it changed is in place and what it did not change
  // stays as it is, however slow the machine. False when the safety net ran out.
  bool AwaitPushesHandled() {
    return Pump([&] {
      return RealDataClnt != nullptr &&
             pushFramesHandled_[RealDataClnt] == FramesWritten(zuvo::quoteserver::PortRole::kPush);
    });
  }
  // The (market, index) keys of the push client's last subscription; none without one.
  static std::set<std::pair<int, int>> SubscribedKeys() {
    std::set<std::pair<int, int>> sent;
    if (RealDataClnt == nullptr || RealDataClnt->subscription == nullptr) return sent;
    for (int i = 0; i < RealDataClnt->subscription->GetSize(); ++i) {
      const STKMS key = (*RealDataClnt->subscription)[i];
      sent.insert({static_cast<int>(key.market), static_cast<int>(key.index)});
    }
    return sent;
  }

  // Pushed frames handed to the records, counted per push client.
  std::map<const TRealDataClnt*, std::uint64_t> pushFramesHandled_;
  zuvo::net::ScopedPushHandler countPushes_{[this](TRealDataClnt* client, const std::uint8_t* body, int length) {
    ++pushFramesHandled_[client];
    TRealDataClnt::DispatchRecords(client, body, length);
  }};
  std::unique_ptr<zuvo::net::ScopedMainWindow> window_;
  TMFrame* frame_ = nullptr;
  zuvo::platform::ScopedScriptedMessageBoxes boxes_;
  zuvo::platform::ScopedScriptedModalRunner runner_;
  zuvo::platform::ScopedRecordingShell shell_;
  zuvo::platform::ScopedProcessLauncher launcher_{[](const zuvo::platform::ProcessLaunch&) {
    return zuvo::platform::LaunchResult{false, ERROR_FILE_NOT_FOUND, 0};
  }};
};

}  // namespace shelltest
