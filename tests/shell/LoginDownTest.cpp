// The main window while the quote server is down: the server closes every connection and refuses
// new ones for a while (its `down` command, timed on its driven ticker). Each simulated second
// moves the server's ticker and runs the window's one-second timer, and a quiet reconnect it
// starts is awaited before the next second. A short outage is bridged by the countdown without
// a word to the user; a long one ends the countdown with the question to reconnect.
#include "LoginFrameFixture.h"
#include "net/RealDataClnt.h"
#include "shell/TimerRules.h"
#include "shell/ConnectionNotice.h"
#include "shell/EMenuBar.h"
#include "shell/ModalDialog.h"

#include "platform/forms/Edit.h"
#include "platform/forms/Panel.h"
#include "platform/windows/Input.h"
#include "platform/windows/Message.h"

#include "platform/drawing/Gdi.h"
#include "support/install/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using zuvo::shell::ReconnectOutcome;

constexpr const char* kAskText = "网络故障，与服务器的连接已断开。是否重新连接？  ";

class LoginDownTest : public shelltest::LoginFlowTest {
 protected:
  // Logged in, then the server goes down for `seconds`; both clients are gone once their
  // closed sockets were seen.
  void GoDown(int seconds) {
    zuvo::shell::ProcessTimerState() = zuvo::shell::TimerState{};
    MakeFrame(true);
    ASSERT_EQ(GetConnectionState(), 3) << ::testing::PrintToString(BoxTexts());
    ASSERT_EQ(frame_->ReconnectCountdown, 12);
    ASSERT_EQ(server_->Command("down " + std::to_string(seconds)), "down for " + std::to_string(seconds) + " s");
    ASSERT_TRUE(Pump([] { return GetConnectionState() == 0; })) << "both lost connections seen";
    ASSERT_TRUE(outcomes_.empty());
  }

  // One second: the server's ticker, then the window's timer; a reconnect it started comes back.
  void Second() {
    ticks_ += 1000;
    server_->Tick();
    ++seconds_;
    const std::size_t before = outcomes_.size();
    frame_->Timer1Timer(nullptr);
    if (zuvo::shell::ReconnectRunning()) {
      ASSERT_TRUE(Pump([&] { return outcomes_.size() > before; })) << "second " << seconds_;
    }
  }

  // Down for 120 s: the seconds until the countdown has run out, with the server still down.
  void RunOutTheCountdown() {
    GoDown(120);
    if (HasFatalFailure()) return;
    CountDownToTheEnd();
  }
  // The seconds of an outage that outlasts the countdown, until it has run out.
  void CountDownToTheEnd() {
    while (frame_->ReconnectCountdown != -1 && seconds_ < 120) {
      Second();
      if (HasFatalFailure()) return;
    }
    ASSERT_EQ(frame_->ReconnectCountdown, -1) << "the countdown ran out after " << seconds_ << " s";
    EXPECT_LT(seconds_, 120) << "while the server is still down";
    EXPECT_EQ(outcomes_.size(), 12u) << "at once, then every 5 s until the countdown is 0";
    for (const ReconnectOutcome& outcome : outcomes_) EXPECT_FALSE(outcome.adopted);
    EXPECT_EQ(GetConnectionState(), 0);
    EXPECT_EQ(boxes_->Count(), 0u) << "nothing asked before the countdown ran out";
  }

  // The question to reconnect, shown once the notice the timer posted is handled.
  void AwaitTheQuestion() {
    ASSERT_TRUE(Pump([&] { return boxes_->Count() > 0; })) << "the question";
    ASSERT_GE(boxes_->Count(), 1u);
    EXPECT_EQ(boxes_->Shown()[0].text, kAskText);
    EXPECT_EQ(boxes_->Shown()[0].caption, "错误");
  }

  int seconds_ = 0;
};

// Down for 30 s: the countdown's reconnects fail quietly while the server refuses, and the
// first one after it is up again restores both clients; nobody is asked anything.
TEST_F(LoginDownTest, AShortOutageIsBridgedByTheQuietReconnect) {
  GoDown(30);
  if (HasFatalFailure()) return;
  while (GetConnectionState() != 3 && seconds_ < 70) {
    Second();
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(GetConnectionState(), 3) << "after " << seconds_ << " s";
  EXPECT_GE(seconds_, 30) << "not before the server is up";
  EXPECT_LE(seconds_, 35) << "at the first countdown step after it";
  ASSERT_FALSE(outcomes_.empty());
  for (std::size_t i = 0; i + 1 < outcomes_.size(); ++i) EXPECT_FALSE(outcomes_[i].adopted) << "attempt " << i;
  EXPECT_TRUE(outcomes_.back().adopted);
  EXPECT_EQ(outcomes_.size(), 1u + static_cast<std::size_t>(seconds_ / 5)) << "at once, then every 5 s";
  EXPECT_EQ(frame_->ReconnectCountdown, 12) << "armed again by the refresh";
  EXPECT_EQ(NormalClnt->async, 1);
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());

  // A minute on, the restored clients stay and nothing more is tried or asked.
  const std::size_t attempts = outcomes_.size();
  for (int i = 0; i < 60; ++i) Second();
  ASSERT_TRUE(Pump([] { return true; }, 1));
  EXPECT_EQ(GetConnectionState(), 3);
  EXPECT_EQ(outcomes_.size(), attempts);
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

// Down for 120 s, answered No: the program goes on without clients, and even with the server
// back nothing reconnects and nobody is asked again.
TEST_F(LoginDownTest, ALongOutageAsksAndNoLeavesTheProgramWithoutClients) {
  RunOutTheCountdown();
  if (HasFatalFailure()) return;
  boxes_->Answer(IDNO);
  AwaitTheQuestion();
  if (HasFatalFailure()) return;
  EXPECT_EQ(boxes_->Count(), 1u) << ::testing::PrintToString(BoxTexts());
  const std::size_t attempts = outcomes_.size();
  while (seconds_ < 180) {
    Second();
    if (HasFatalFailure()) return;
  }
  ASSERT_TRUE(Pump([] { return true; }, 1));
  EXPECT_EQ(GetConnectionState(), 0);
  EXPECT_EQ(outcomes_.size(), attempts);
  EXPECT_EQ(frame_->ReconnectCountdown, -1);
  EXPECT_EQ(boxes_->Count(), 1u) << ::testing::PrintToString(BoxTexts());
}

// Down for 120 s while the trader types into a dialog: when the countdown runs out, the note
// that the reconnects have stopped comes up at once beside the dialog, without its keyboard (the
// keys typed on still go into the dialog's field); the question waits until the dialog is
// closed, and takes the note's place.
TEST_F(LoginDownTest, ALongOutageRunningOutUnderADialogIsSaidAtOnceWithoutTheDialogsKeys) {
  GoDown(120);
  if (HasFatalFailure()) return;
  TForm* dialog = NewForm<TForm>(frame_);
  dialog->SetCaption("typed into");
  dialog->SetBounds(300, 200, 300, 200);
  auto* field = new TEdit(dialog);
  field->SetParent(dialog);
  field->SetBounds(10, 10, 100, 20);
  TConnectionNotice* notice = nullptr;
  bool ranOut = false;
  runner_->Add("typed into", [&](TForm& form) {
    field->SetFocus();
    zuvo::platform::ProcessPendingMessages();
    ASSERT_TRUE(ModalRunOpen());
    CountDownToTheEnd();
    ranOut = !HasFatalFailure();
    if (!ranOut) return form.SetModalResult(mrCancel);
    ASSERT_TRUE(Pump([&] {
      notice = dynamic_cast<TConnectionNotice*>(frame_->FindComponent(TConnectionNotice::kName));
      return notice != nullptr && notice->Visible();
    })) << "the note came up";
    EXPECT_EQ(notice->Caption(), "网络故障");
    EXPECT_EQ(notice->Label1->Caption(), "与服务器的连接已断开，自动重新连接已停止。\n离开对话框或输入框后将询问是否重新连接。");
    EXPECT_TRUE(IsWindowVisible(notice->Handle()));
    EXPECT_GE(notice->Label1->Width(), notice->ClientWidth() / 2) << "the text wraps across the note";
    EXPECT_TRUE(BoxTexts().empty()) << "nothing asked over the dialog: " << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(GetActiveWindow(), form.Handle()) << "the note took the keyboard";
    EXPECT_EQ(GetFocus(), field->Handle());
    RECT noticeRect{};
    RECT dialogRect{};
    RECT common{};
    GetWindowRect(notice->Handle(), &noticeRect);
    GetWindowRect(form.Handle(), &dialogRect);
    EXPECT_FALSE(IntersectRect(&common, &noticeRect, &dialogRect)) << "the note covers the dialog";
    // Placed as the other notes that come up on their own: centred on the screen, then moved
    // just beside the dialog; whole on the screen, and not in its corner over the menu bar.
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    EXPECT_TRUE(noticeRect.left >= work.left && noticeRect.top >= work.top && noticeRect.right <= work.right &&
                noticeRect.bottom <= work.bottom)
        << "the note lies off the screen";
    const bool besideAcross = (noticeRect.right == dialogRect.left || noticeRect.left == dialogRect.right) &&
                              noticeRect.top < dialogRect.bottom && noticeRect.bottom > dialogRect.top;
    const bool besideDown = (noticeRect.bottom == dialogRect.top || noticeRect.top == dialogRect.bottom) &&
                            noticeRect.left < dialogRect.right && noticeRect.right > dialogRect.left;
    EXPECT_TRUE(besideAcross || besideDown) << "the note is not beside the dialog: it lies at " << noticeRect.left << ","
                                            << noticeRect.top << " " << noticeRect.right << "," << noticeRect.bottom;
    ASSERT_NE(frame_->MenuBar, nullptr);
    RECT menuBar{};
    GetWindowRect(frame_->MenuBar->handle, &menuBar);
    EXPECT_FALSE(IntersectRect(&common, &noticeRect, &menuBar)) << "the note lies over the menu bar";
    // The trader types on: the keys go into the dialog's field.
    for (const char c : std::string("600")) {
      const char text[2] = {c, 0};
      zuvo::platform::SimulateKey(form.Handle(), c, true, 0, text);
      zuvo::platform::SimulateKey(form.Handle(), c, false, 0);
    }
    zuvo::platform::ProcessPendingMessages();
    EXPECT_EQ(field->Text(), "600");
    EXPECT_TRUE(notice->Visible());
    EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
    form.SetModalResult(mrCancel);
  });
  dialog->ShowModal();
  TComponent::Free(dialog);
  ASSERT_TRUE(ranOut);
  boxes_->Answer(IDNO);
  AwaitTheQuestion();
  if (HasFatalFailure()) return;
  EXPECT_EQ(boxes_->Count(), 1u) << ::testing::PrintToString(BoxTexts());
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->Visible()) << "the question took the note's place";
}

// Down for 120 s, answered Yes with the server back at that moment: the reconnecting login
// (联机) restores both clients and arms the countdown again.
TEST_F(LoginDownTest, ALongOutageAsksAndYesRunsTheReconnectingLogin) {
  RunOutTheCountdown();
  if (HasFatalFailure()) return;
  ASSERT_EQ(server_->Command("down 0"), "down and up again");
  boxes_->Answer(IDYES);
  AnswerLoginConnect();
  AwaitTheQuestion();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Pump([] { return GetConnectionState() == 3; })) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(frame_->ReconnectCountdown, 12);
  EXPECT_EQ(boxes_->Count(), 1u) << ::testing::PrintToString(BoxTexts());
  EXPECT_EQ(NormalClnt->async, 1);
}

// The title box of the status bar with the titles the install ships: while both connections
// stand, each second of the timer moves the red letter on; while the server is down the letters
// stand still, which is how the trader sees that the connection has dropped.
TEST_F(LoginDownTest, TheShippedTitleLettersCycleWhileConnectedAndStandStillWhileDown) {
  std::filesystem::copy_file(testsupport::SourceTop() / "dist" / "cfg" / "SETTING.INI", install_.cfg() / "SETTING.INI",
                             std::filesystem::copy_options::overwrite_existing);
  zuvo::platform::profile::ClearCache();
  zuvo::shell::ProcessTimerState() = zuvo::shell::TimerState{};
  MakeFrame(true);
  ASSERT_EQ(GetConnectionState(), 3) << ::testing::PrintToString(BoxTexts());
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(frame_->TitleLetters[i].empty()) << "title letter " << i;
  frame_->Show();
  auto box = [&] {
    TPaintBox* title = frame_->StatusBox4;
    HWND panel = title->Parent()->Handle();
    HDC dc = GetDC(panel);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < title->Height(); ++y)
      for (int x = 0; x < title->Width(); ++x) pixels.push_back(GetPixel(dc, title->Left() + x, title->Top() + y));
    ReleaseDC(panel, dc);
    return pixels;
  };
  frame_->Timer1Timer(nullptr);
  const std::vector<COLORREF> first = box();
  frame_->Timer1Timer(nullptr);
  EXPECT_NE(box(), first) << "connected, the highlighted letter moves on";

  ASSERT_EQ(server_->Command("down 20"), "down for 20 s");
  ASSERT_TRUE(Pump([] { return GetConnectionState() == 0; }, 60)) << "both lost connections seen";
  Second();
  const std::vector<COLORREF> down = box();
  Second();
  Second();
  EXPECT_EQ(box(), down) << "down, the letters stand still";
}

// ---- The connection box and the clock while a connection is missing -----------------------------

// The status bar as the trader sees it: the shipped title, the window shown, the timer's second
// moving the platform's clock with the server's (a quiet reconnect it starts is awaited only
// when `awaitReconnect`), the server pushing at every second.
class ConnectionBoxTest : public LoginDownTest {
 protected:
  void SetUp() override {
    LoginDownTest::SetUp();
    std::filesystem::copy_file(testsupport::SourceTop() / "dist" / "cfg" / "SETTING.INI",
                               install_.cfg() / "SETTING.INI", std::filesystem::copy_options::overwrite_existing);
    zuvo::platform::profile::ClearCache();
    zuvo::shell::ProcessTimerState() = zuvo::shell::TimerState{};
  }

  void Online() {
    MakeFrame(true);
    ASSERT_EQ(GetConnectionState(), 3) << ::testing::PrintToString(BoxTexts());
    frame_->Show();
    LiveSecond();
    LiveSecond();
  }

  // One second: the server's clock and ticker, a push step, then the platform's clock, whose
  // move runs the window's one-second timer once.
  void LiveSecond(bool awaitReconnect = true) {
    ticks_ += 1000;
    now_ += 1;
    const std::uint64_t pushed = FramesWritten(zuvo::quoteserver::PortRole::kPush);
    server_->PushStep();
    server_->Tick();
    main_.Pump();
    // What the server pushed in this second is heard in it, however busy the machine: the
    // silence is counted from it.
    if (FramesWritten(zuvo::quoteserver::PortRole::kPush) > pushed) {
      ASSERT_TRUE(Pump([] { return RealDataClnt == nullptr || RealDataClnt->lastHeard == GetTickCount(); }))
          << "second " << seconds_ << ": the push heard";
    }
    ++seconds_;
    const std::size_t before = outcomes_.size();
    const std::uint32_t timerTicks = zuvo::shell::ProcessTimerState().ticks;
    clock_.FastForward(1000);
    ASSERT_EQ(zuvo::shell::ProcessTimerState().ticks, timerTicks + 1) << "one tick of the one-second timer";
    if (awaitReconnect && zuvo::shell::ReconnectRunning()) {
      ASSERT_TRUE(Pump([&] { return outcomes_.size() > before; })) << "second " << seconds_;
    }
    ASSERT_TRUE(Pump([] { return true; }, 1));
  }

  // The pixels of a paint box as its panel shows them.
  static std::vector<COLORREF> Pixels(TPaintBox* box) {
    HWND panel = box->Parent()->Handle();
    HDC dc = GetDC(panel);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < box->Height(); ++y)
      for (int x = 0; x < box->Width(); ++x) pixels.push_back(GetPixel(dc, box->Left() + x, box->Top() + y));
    ReleaseDC(panel, dc);
    return pixels;
  }

  // What the connection box shows when not connected, drawn apart at the box's size: the skin's
  // box with "未连接" in red, in the index bar's font.
  std::vector<COLORREF> NotConnectedPicture() {
    TPaintBox* title = frame_->StatusBox4;
    const int width = title->Width();
    const int height = title->Height();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    const RECT rect{0, 0, width, height};
    HBRUSH fill = CreateSolidBrush(frame_->SkinBackground);
    FillRect(dc, &rect, fill);
    DeleteObject(fill);
    HBRUSH border = CreateSolidBrush(frame_->SkinBorder);
    FrameRect(dc, &rect, border);
    DeleteObject(border);
    HFONT font = CreateFontA(15, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, 0x0000FF);
    const std::string text = "未连接";
    TextOutA(dc, 2, -1, text.data(), static_cast<int>(text.size()));
    std::vector<COLORREF> pixels;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
  }

  // The clock box's time as it is painted: UTC minutes of the day.
  int Clock() const { return frame_->ServerClock; }

  // The ids of the server's connections as they stand.
  std::set<int> ConnectionIds() {
    std::set<int> ids;
    for (const auto& connection : server_->Connections()) ids.insert(connection.id);
    return ids;
  }

  // Runs the server silent, second by second, until the terminal drops it (at most 200 s):
  // the seconds of silence it took.
  int SilentSecondsUntilLost() {
    On("silent");
    int silentSeconds = 0;
    while (GetConnectionState() == 3 && silentSeconds < 200) {
      LiveSecond(false);
      if (HasFatalFailure()) break;
      ++silentSeconds;
    }
    return silentSeconds;
  }

  // The request connections opened since `known` that have sent the server a frame: the
  // reconnect's logins.
  int LoginsReceivedSince(const std::set<int>& known) {
    int logins = 0;
    for (const auto& connection : server_->Connections()) {
      if (known.count(connection.id) != 0 || connection.role == zuvo::quoteserver::PortRole::kPush) continue;
      for (std::uint64_t frames : connection.received) {
        if (frames != 0) {
          ++logins;
          break;
        }
      }
    }
    return logins;
  }
};

// The server is down for 90 s: the connection box says "未连接" as soon as the lost connections
// are seen, the clock keeps the server's time (02:30 UTC, 10:30 in Beijing, while the machine's
// clock reads 01:30 UTC) and runs on with it, and the reconnect brings the title back.
TEST_F(ConnectionBoxTest, WhileTheServerIsDownTheBoxSaysNotConnectedAndTheClockKeepsTheMarketsTime) {
  Online();
  if (HasFatalFailure()) return;
  constexpr int kServerClock = 2 * 60 + 30;
  ASSERT_EQ(Clock(), kServerClock) << "the server's clock record";
  const std::vector<COLORREF> notConnected = NotConnectedPicture();
  EXPECT_NE(Pixels(frame_->StatusBox4), notConnected) << "connected: the title";

  // 45 s into the server's minute, the server goes down for 30 s.
  while (seconds_ < 45) {
    LiveSecond();
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(Clock(), kServerClock);
  ASSERT_EQ(server_->Command("down 30"), "down for 30 s");
  ASSERT_TRUE(Pump([] { return GetConnectionState() == 0; }, 60)) << "both lost connections seen";
  LiveSecond();
  if (HasFatalFailure()) return;
  EXPECT_EQ(Pixels(frame_->StatusBox4), notConnected) << "down: the box says so";
  EXPECT_EQ(Clock(), kServerClock) << "the market's time, not the machine's";
  while (seconds_ < 65) {
    LiveSecond();
    if (HasFatalFailure()) return;
  }
  ASSERT_NE(GetConnectionState(), 3) << "still down";
  EXPECT_EQ(Clock(), kServerClock + 1) << "the server's next minute has come: the clock has run on";
  EXPECT_EQ(Pixels(frame_->StatusBox4), notConnected);

  while (GetConnectionState() != 3 && seconds_ < 130) {
    LiveSecond();
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(GetConnectionState(), 3) << "reconnected after " << seconds_ << " s";
  LiveSecond();
  EXPECT_NE(Pixels(frame_->StatusBox4), notConnected) << "connected again: the title";
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

// The server keeps both sockets open but sends nothing (`fault silent`): past two minutes of
// silence both clients are dropped as lost, the box says so, the clock keeps the market's time
// and the countdown reconnects; a reconnect to the still silent server fails (its login gets no
// answer), and once the server answers again the next one restores both clients.
TEST_F(ConnectionBoxTest, AServerSilentPastTheLimitIsShownAsLostAndReconnected) {
  Online();
  if (HasFatalFailure()) return;
  const std::vector<COLORREF> notConnected = NotConnectedPicture();
  // A serving server keeps the connections however long: it pushes its clock every minute.
  while (seconds_ < 200) {
    LiveSecond();
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(GetConnectionState(), 3);
  const int clockBefore = Clock();

  const std::set<int> known = ConnectionIds();
  const int silentSeconds = SilentSecondsUntilLost();
  if (HasFatalFailure()) return;
  ASSERT_EQ(GetConnectionState(), 0) << "dropped after " << silentSeconds << " s of silence";
  EXPECT_GE(silentSeconds, 61) << "not while the server's last clock is recent";
  EXPECT_LE(silentSeconds, 121);
  EXPECT_EQ(Pixels(frame_->StatusBox4), notConnected) << "the box says so";
  EXPECT_GE(Clock(), clockBefore) << "the market's time runs on";
  EXPECT_LE(Clock(), clockBefore + 3);
  ASSERT_TRUE(zuvo::shell::ReconnectRunning()) << "the countdown reconnects at once";

  // The reconnect's login reaches the still silent server and waits for an answer that does not
  // come; the server then closes the connections: the attempt fails and nothing is adopted.
  ASSERT_TRUE(Pump([&] { return LoginsReceivedSince(known) > 0; })) << "the reconnect's login reached the server";
  Off("silent");
  ASSERT_EQ(server_->Command("kick").rfind("closed ", 0), 0u);
  const std::optional<ReconnectOutcome> failed = AwaitReconnect();
  ASSERT_TRUE(failed.has_value());
  EXPECT_FALSE(failed->adopted);
  EXPECT_EQ(GetConnectionState(), 0);
  EXPECT_EQ(Pixels(frame_->StatusBox4), notConnected);
  const int resumed = seconds_;
  while (GetConnectionState() != 3 && seconds_ < resumed + 20) {
    LiveSecond();
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(GetConnectionState(), 3) << "reconnected once the server answers";
  LiveSecond();
  EXPECT_NE(Pixels(frame_->StatusBox4), notConnected);
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

// The reconnect's login reaches the server while it is still silent and gets no answer: the
// attempt fails within the request's time limit, and once the server answers again the
// countdown's next attempt restores both clients by itself; nobody is asked anything.
TEST_F(ConnectionBoxTest, ALoginUnansweredWhileTheServerIsSilentFailsAndTheNextAttemptReconnects) {
  Online();
  if (HasFatalFailure()) return;
  const std::set<int> known = ConnectionIds();
  const int silentSeconds = SilentSecondsUntilLost();
  if (HasFatalFailure()) return;
  ASSERT_EQ(GetConnectionState(), 0) << "dropped after " << silentSeconds << " s of silence";
  ASSERT_TRUE(zuvo::shell::ReconnectRunning()) << "the countdown reconnects at once";
  const int lost = seconds_;
  ASSERT_TRUE(Pump([&] { return LoginsReceivedSince(known) > 0; })) << "the reconnect's login reached the silent server";

  // The silence ends 5 s after the loss, while that login still waits.
  while (seconds_ < lost + 5) {
    LiveSecond(false);
    if (HasFatalFailure()) return;
  }
  ASSERT_TRUE(outcomes_.empty()) << "the login still waits";
  Off("silent");
  // At the request's time limit the login gives up: its worker is awaited here, so that a busy
  // machine cannot let the driven clock run past the failure before it is taken.
  while (seconds_ < lost + 20) {
    LiveSecond(false);
    if (HasFatalFailure()) return;
  }
  ASSERT_TRUE(Pump([&] { return !outcomes_.empty(); })) << "the unanswered login failed at the request's time limit";
  // The server answers again: each attempt is awaited before the next second, so that a busy
  // machine cannot make the countdown's seconds pass during one attempt.
  while (GetConnectionState() != 3 && seconds_ < lost + 90) {
    LiveSecond();
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(GetConnectionState(), 3) << "reconnected " << seconds_ - lost << " s after the loss";
  EXPECT_LE(seconds_ - lost, 30) << "the unanswered login failed within the request's time limit and the next "
                                    "step of the countdown tried again";
  ASSERT_GE(outcomes_.size(), 2u);
  EXPECT_FALSE(outcomes_.front().adopted) << "the unanswered login failed";
  EXPECT_TRUE(outcomes_.back().adopted);
  EXPECT_GE(frame_->ReconnectCountdown, 0) << "armed again, never run out";
  LiveSecond();
  EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

// The title box fits the shipped title "ZUVO" in its font (and the not-connected text): every
// letter is drawn whole inside the box's border, none cut at its right edge.
TEST_F(ConnectionBoxTest, TheTitleBoxFitsTheShippedTitle) {
  Online();
  if (HasFatalFailure()) return;
  ASSERT_EQ(frame_->TitleLetters[0] + frame_->TitleLetters[1] + frame_->TitleLetters[2] + frame_->TitleLetters[3],
            "ZUVO");
  TPaintBox* title = frame_->StatusBox4;
  // The title as the box draws it, on a canvas wide enough for any title.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, title->Height());
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HFONT font = CreateFontA(16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           DEFAULT_QUALITY, DEFAULT_PITCH, "Tahoma");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, "ZUVO", 4, &size);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  ASSERT_GT(size.cx, 34) << "wider than the old 36-pixel box leaves inside its border";
  EXPECT_GE(title->Width(), 2 + size.cx + 1) << "the letters from x = 2 end inside the right border";
  EXPECT_EQ(frame_->StatusPanel4->Width(), title->Width());

  // Drawn: the blue of the letters reaches no further than the box's border, which stands whole.
  frame_->Timer1Timer(nullptr);
  const std::vector<COLORREF> pixels = Pixels(title);
  const int width = title->Width();
  int rightmostInk = -1;
  for (int y = 0; y < title->Height(); ++y) {
    for (int x = 0; x < width; ++x) {
      const COLORREF pixel = pixels[static_cast<std::size_t>(y * width + x)];
      if (pixel != frame_->SkinBackground && pixel != frame_->SkinBorder) rightmostInk = std::max(rightmostInk, x);
    }
  }
  EXPECT_GE(rightmostInk, 2 + size.cx - 4) << "the last letter is drawn";
  EXPECT_LT(rightmostInk, width - 1) << "and ends before the border";
  for (int y = 0; y < title->Height(); ++y)
    EXPECT_EQ(pixels[static_cast<std::size_t>(y * width + width - 1)], frame_->SkinBorder) << "row " << y;
}

}  // namespace
