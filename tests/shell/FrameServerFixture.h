// The real main window against the local quote server over loopback: a login stores the
// markets in the install tree, the main window starts offline on them, then the request client
// logs in again and stays. The shell's and the views' end-to-end tests stand on it.
#pragma once

#include "net/RequestServerFixture.h"
#include "shell/LoginScript.h"

#include "net/NetHooks.h"
#include "net/PushRecords.h"
#include "net/RealDataClnt.h"
#include "net/ServerRights.h"
#include "platform/Form.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/Profile.h"
#include "platform/Shell.h"
#include "shell/MainFrame.h"
#include "shell/stubs/FrameStandIns.h"

#include <cstdint>
#include <memory>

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
