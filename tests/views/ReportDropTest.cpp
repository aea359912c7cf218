// A drop taken into a quote list: moves and inserts in the shown user block placed by the
// member shown under the point whatever the sort, the refusals of system and full blocks with
// their messages, what is saved and told, the row made current; and a whole drag from one list
// to another through the drag loop on posted input, with Escape cancelling it.
#include "ReportFixture.h"
#include "shell/TestPage.h"
#include "../shell/FakeShellHost.h"
#include "data/Messages.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/Message.h"
#include "platform/kernel/Paths.h"
#include "platform/windows/WinUser.h"
#include "shell/DropSource.h"
#include "shell/PageWindow.h"
#include "shell/ViewHelpers.h"
#include "views/ReportDragDrop.h"
#include "views/Reptform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zuvo::views;
using zuvo::platform::ProcessPendingMessages;
namespace fs = std::filesystem;

// The main window: block notifications reach the page's lists at once, as the real one does.
class DropHost final : public shelltest::FakeShellHost {
 public:
  void NotifyViews(int code, STKPTR instrument, int arg, std::intptr_t extra) override {
    notified.emplace_back(code, arg);
    for (TReportView* view : views) view->ViewNotify(code, instrument, arg, extra);
  }
  std::vector<TReportView*> views;
  std::vector<std::pair<int, int>> notified;
};

enum class At { Row, Header, BelowRows };

class ReportDrop : public viewstest::ReportFixture {
 protected:
  void SetUp() override {
    ReportFixture::SetUp();
    SetInstrumentDropFolderForTest({});
    previousHost_ = SetShellHost(&host);
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, 800, 400);
    page->Show();
  }
  void TearDown() override {
    host.views.clear();
    FreeTestPage(page);
    ProcessPendingMessages();
    // Every list released its target, whether closed first or only freed.
    EXPECT_EQ(CReportViewDropTarget::LiveCount(), 0);
    SetShellHost(previousHost_);
    ReportFixture::TearDown();
  }

  TReportView* Make(const BlockRecord* block, STKPTR instrument, int left = 0) {
    VIEW_ATTR_12 attr = Attr({block->id}, block->id, instrument);
    auto* view = new TReportView(page, &attr, nullptr, nullptr, nullptr, &client);
    view->SetBounds(left, 0, 400, 300);
    view->InitView();
    view->initialised = true;
    host.views.push_back(view);
    ProcessPendingMessages();
    return view;
  }

  // The screen point of a grid row's second cell, of the header, or below every row.
  static POINT ScreenPoint(TReportView* view, At at, int gridRow = 1) {
    TMsgDrawGrid* grid = view->DrawGrid1;
    TPoint client;
    if (at == At::BelowRows) {
      client = TPoint(20, grid->GridHeight() - 2);
    } else {
      const TRect cell = grid->CellRect(1, at == At::Header ? 0 : gridRow);
      client = TPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    }
    POINT point{client.x, client.y};
    ClientToScreen(grid->Handle(), &point);
    return point;
  }

  // A drop of `instrument` as the list's target hands it over: a file and the message.
  LRESULT Drop(TReportView* view, STKPTR instrument, At at, int gridRow = 1) {
    const std::string text = InstrumentDragText(instrument);
    const std::size_t comma = text.find(',');
    std::uint32_t number = 0;
    EXPECT_TRUE(WriteInstrumentDropFile(DroppedCodes{text.substr(0, comma), text.substr(comma + 1)}, &number));
    const POINT point = ScreenPoint(view, at, gridRow);
    const LRESULT result =
        SendMessageA(view->Handle(), MsgDropInstrument, number, DropPointParam(POINTL{point.x, point.y}));
    EXPECT_FALSE(fs::exists(DropFolder() / (std::to_string(number) + ".txt")));
    return result;
  }

  fs::path DropFolder() const { return install.user() / "drop"; }
  bool NoDropFiles() const {
    std::error_code ignored;
    return fs::directory_iterator(DropFolder(), ignored) == fs::directory_iterator();
  }
  std::vector<std::string> MemberCodes(const BlockRecord* block) const {
    std::vector<std::string> codes;
    for (int m = 0; m < block->memberCount; ++m) {
      const InstrumentRecord* record =
          GetInstrumentRecord(STKPTR(block->members[m].market, 0, block->members[m].index));
      codes.push_back(record != nullptr ? record->code : "?");
    }
    return codes;
  }
  std::string SavedUserBlocks() const { return testsupport::ReadBytes(install.user() / "blocks.ini"); }
  static std::string CurrentCode(TReportView* view) {
    const InstrumentRecord* record = GetInstrumentRecord(view->attr.instrument);
    return record != nullptr ? record->code : "?";
  }

  DropHost host;
  TMultiViewMain* page = nullptr;

 private:
  IShellHost* previousHost_ = nullptr;
};

const STKPTR k600000(0, 0, 0), k600001(0, 0, 1), k600002(0, 0, 2), k600003(0, 0, 3), k600005(0, 0, 5), kCU01(1, 0, 0);

TEST_F(ReportDrop, MovesAMemberOfTheShownUserBlockToThePlaceUnderThePoint) {
  struct Case {
    const char* what;
    STKPTR dragged;
    At at;
    int gridRow;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"down", k600003, At::Row, 3, {"600001", "600005", "600003", "CU01"}},
      {"up", kCU01, At::Row, 1, {"CU01", "600003", "600001", "600005"}},
      {"onto the header: to the end", k600003, At::Header, 0, {"600001", "600005", "CU01", "600003"}},
      {"below the rows: to the end", k600001, At::BelowRows, 0, {"600003", "600005", "CU01", "600001"}},
  };
  const std::vector<BlockMember> original(user->members, user->members + user->memberCount);
  TReportView* view = Make(user, k600003);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::copy(original.begin(), original.end(), user->members);
    view->ViewNotify(VN_BLOCKCHANGED, STKPTR(), user->id, 0);
    host.notified.clear();

    EXPECT_EQ(Drop(view, c.dragged, c.at, c.gridRow), 0);
    EXPECT_EQ(MemberCodes(user), c.order);
    for (int m = 0; m < user->memberCount; ++m) EXPECT_EQ(user->members[m].position, m);
    EXPECT_EQ(host.notified, (std::vector<std::pair<int, int>>{{VN_BLOCKCHANGED, user->id}}));
    // Saved in the new order, and the list shows it with the dragged row current.
    const std::string saved = SavedUserBlocks();
    EXPECT_LT(saved.find(c.order[0]), saved.find(c.order[1]));
    EXPECT_LT(saved.find(c.order[2]), saved.find(c.order[3]));
    EXPECT_EQ(RowCodes(view->Model()), c.order);
    EXPECT_EQ(view->attr.instrument, c.dragged);
    EXPECT_EQ(view->DrawGrid1->Row(), view->Model().FindRowOf(c.dragged) + 1);
  }
}

TEST_F(ReportDrop, DroppingAMemberOntoItsOwnRowOnlySelectsIt) {
  TReportView* view = Make(user, k600003);
  const std::string before = SavedUserBlocks();
  EXPECT_EQ(Drop(view, k600005, At::Row, 3), 0);
  EXPECT_EQ(MemberCodes(user), (std::vector<std::string>{"600003", "600001", "600005", "CU01"}));
  EXPECT_TRUE(host.notified.empty());
  EXPECT_EQ(SavedUserBlocks(), before);
  EXPECT_EQ(view->DrawGrid1->Row(), 3);
  EXPECT_EQ(CurrentCode(view), "600005");
  // The last member dropped off the rows is at its own place too.
  EXPECT_EQ(Drop(view, kCU01, At::Header), 0);
  EXPECT_TRUE(host.notified.empty());
  EXPECT_EQ(view->DrawGrid1->Row(), 4);
}

TEST_F(ReportDrop, InsertsANewInstrumentAtThePlaceUnderThePointOrAtTheEnd) {
  struct Case {
    const char* what;
    const BlockRecord* block;
    At at;
    int gridRow;
    std::vector<std::string> order;
  };
  const Case cases[] = {
      {"onto row 2", user, At::Row, 2, {"600003", "600000", "600001", "600005", "CU01"}},
      {"onto the header", user, At::Header, 0, {"600003", "600001", "600005", "CU01", "600000"}},
      {"into an empty block", empty, At::Row, 1, {"600000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockRecord* block = FindBlockById(c.block->id);
    const std::vector<BlockMember> original(block->members, block->members + block->memberCount);
    const int count = block->memberCount;
    TReportView* view =
        Make(block, block->memberCount > 0 ? STKPTR(block->members[0].market, 0, block->members[0].index) : STKPTR());
    host.notified.clear();
    EXPECT_EQ(Drop(view, k600000, c.at, c.gridRow), 0);
    EXPECT_EQ(MemberCodes(block), c.order);
    for (int m = 0; m < block->memberCount; ++m) {
      EXPECT_EQ(block->members[m].position, m);
      EXPECT_EQ(block->members[m].changeTick, 0);
      EXPECT_EQ(block->members[m].changeFlags, 0u);
    }
    EXPECT_EQ(host.notified, (std::vector<std::pair<int, int>>{{VN_BLOCKCHANGED, block->id}}));
    EXPECT_NE(SavedUserBlocks().find("SH 600000"), std::string::npos);
    EXPECT_EQ(CurrentCode(view), "600000");
    EXPECT_EQ(view->DrawGrid1->Row(), view->Model().FindRowOf(k600000) + 1);
    // Back as it was for the next case.
    std::copy(original.begin(), original.end(), block->members);
    block->memberCount = static_cast<std::uint16_t>(count);
    SaveUserBlocks();
  }
}

// The user's file cannot be written (a folder stands in its place): the drop is still taken in
// memory, and the user is told that it was not saved.
TEST_F(ReportDrop, AFailedSaveIsToldAndTheDropStaysInMemory) {
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  TReportView* view = Make(user, k600003);
  fs::remove(install.user() / "blocks.ini");
  fs::create_directory(install.user() / "blocks.ini");
  EXPECT_EQ(Drop(view, k600000, At::BelowRows), 0);
  EXPECT_EQ(MemberCodes(user).back(), "600000");
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, kUserBlocksSaveFailedText);
  EXPECT_EQ(boxes->Shown()[0].caption, "错误");
  fs::remove(install.user() / "blocks.ini");
}

// Sorted by 最新, the display row is not the block place: the place is the member's shown there.
TEST_F(ReportDrop, ASortedListPlacesByTheMemberShownInTheRow) {
  TReportView* view = Make(user, k600003);
  view->Model().SortByColumn(6);
  ASSERT_FALSE(client.requests.empty());
  WriteAnswer(4, viewstest::Record(8, 0, 3, {3}) + viewstest::Record(8, 0, 1, {9}) + viewstest::Record(8, 0, 5, {1}) +
                     viewstest::Record(8, 1, 0, {5}));
  view->Model().ServerSortReady(4, client.requests.back().sequence);
  view->AfterModelChange();
  ASSERT_EQ(RowCodes(view->Model()), (std::vector<std::string>{"600001", "CU01", "600003", "600005"}));

  // Row 3 shows 600003, the block's first member: the new instrument goes before it.
  EXPECT_EQ(Drop(view, k600000, At::Row, 3), 0);
  EXPECT_EQ(MemberCodes(user), (std::vector<std::string>{"600000", "600003", "600001", "600005", "CU01"}));
  EXPECT_EQ(CurrentCode(view), "600000");
  EXPECT_EQ(view->DrawGrid1->Row(), view->Model().FindRowOf(k600000) + 1);

  // Sorted again (the reload went back to the scheme's order); 600005 dropped on the row of
  // 600001 takes 600001's place.
  view->Model().SortByColumn(6);
  WriteAnswer(5, viewstest::Record(8, 0, 3, {3}) + viewstest::Record(8, 0, 1, {9}) + viewstest::Record(8, 0, 5, {1}) +
                     viewstest::Record(8, 1, 0, {5}) + viewstest::Record(8, 0, 0, {0}));
  view->Model().ServerSortReady(5, client.requests.back().sequence);
  view->AfterModelChange();
  ASSERT_EQ(RowCodes(view->Model()), (std::vector<std::string>{"600001", "CU01", "600003", "600005", "600000"}));
  EXPECT_EQ(Drop(view, k600005, At::Row, 1), 0);
  EXPECT_EQ(MemberCodes(user), (std::vector<std::string>{"600000", "600003", "600005", "600001", "CU01"}));
  EXPECT_EQ(CurrentCode(view), "600005");
}

TEST_F(ReportDrop, SystemAndFullBlocksRefuseWithTheirMessagesAndKeepEverything) {
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  TReportView* presetList = Make(preset, STKPTR(1, 0, 1));
  const std::vector<std::string> presetBefore = MemberCodes(preset);

  // A member of a system block: refused without a word.
  EXPECT_EQ(Drop(presetList, k600002, At::Row, 1), -1);
  EXPECT_EQ(boxes->Count(), 0u);
  // Not a member: refused with the message.
  EXPECT_EQ(Drop(presetList, k600000, At::Row, 1), -1);
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_EQ(boxes->Shown()[0].text, "不能向系统板块中添加品种。  ");
  EXPECT_EQ(boxes->Shown()[0].caption, "错误");
  EXPECT_EQ(boxes->Shown()[0].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(boxes->Shown()[0].topMost);
  EXPECT_EQ(MemberCodes(preset), presetBefore);

  // A user block of 7168 members.
  for (int m = user->memberCount; m < kMaxBlockMembers; ++m) user->members[m] = user->members[m % 4];
  user->memberCount = kMaxBlockMembers;
  TReportView* full = Make(user, k600003, 400);
  const std::string saved = SavedUserBlocks();
  EXPECT_EQ(Drop(full, k600000, At::Row, 2), -1);
  ASSERT_EQ(boxes->Count(), 2u);
  EXPECT_EQ(boxes->Shown()[1].text, "自选品种数量太多，请加至其它自选板块。  ");
  EXPECT_EQ(boxes->Shown()[1].caption, "错误");
  EXPECT_EQ(user->memberCount, kMaxBlockMembers);
  EXPECT_EQ(SavedUserBlocks(), saved);
  EXPECT_TRUE(host.notified.empty());
}

TEST_F(ReportDrop, UnknownInstrumentsAndDamagedFilesAreRefusedAndDeleted) {
  zuvo::platform::ScopedScriptedMessageBoxes boxes;
  TReportView* view = Make(user, k600003);
  std::uint32_t number = 0;
  ASSERT_TRUE(WriteInstrumentDropFile(DroppedCodes{"SZ", "000001"}, &number));
  EXPECT_EQ(SendMessageA(view->Handle(), MsgDropInstrument, number, 0), -1);
  EXPECT_FALSE(fs::exists(DropFolder() / (std::to_string(number) + ".txt")));
  testsupport::WriteBytes(DropFolder() / "77.txt", "SH,600000");
  zuvo::platform::paths::InvalidateCache();
  EXPECT_EQ(view->DropIntoReport(77, 0, 0), -1);
  EXPECT_TRUE(NoDropFiles());
  EXPECT_EQ(view->DropIntoReport(78, 0, 0), -1);   // no such file
  EXPECT_EQ(MemberCodes(user), (std::vector<std::string>{"600003", "600001", "600005", "CU01"}));
  EXPECT_EQ(boxes->Count(), 0u);
  EXPECT_TRUE(host.notified.empty());
}

// ---- A whole drag --------------------------------------------------------------------------------

class ReportDrag : public ReportDrop {
 protected:
  void SetUp() override {
    ReportDrop::SetUp();
    ReportViewDropSource = new CReportViewDropSource;
  }
  void TearDown() override {
    ReportViewDropSource->Release();
    ReportViewDropSource = nullptr;
    ReportDrop::TearDown();
  }
  static void Post(TReportView* view, UINT message, POINT screen, WPARAM keys) {
    ScreenToClient(view->DrawGrid1->Handle(), &screen);
    ASSERT_TRUE(PostMessageA(view->DrawGrid1->Handle(), message, keys,
                             MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y))));
  }
};

TEST_F(ReportDrag, ARowDraggedFromOneListToAnotherJoinsTheOtherBlock) {
  TReportView* from = Make(marketBlock, k600000);
  TReportView* to = Make(empty, STKPTR(), 400);
  const POINT row2 = ScreenPoint(from, At::Row, 2);   // 600001
  Post(from, WM_LBUTTONDOWN, row2, MK_LBUTTON);
  Post(from, WM_MOUSEMOVE, POINT{row2.x + 4, row2.y}, MK_LBUTTON);   // the drag starts here
  Post(to, WM_MOUSEMOVE, ScreenPoint(to, At::Row, 1), MK_LBUTTON);
  Post(to, WM_LBUTTONUP, ScreenPoint(to, At::Row, 1), 0);
  ProcessPendingMessages();

  EXPECT_EQ(MemberCodes(empty), std::vector<std::string>{"600001"});
  EXPECT_EQ(RowCodes(to->Model()), std::vector<std::string>{"600001"});
  EXPECT_EQ(CurrentCode(to), "600001");
  EXPECT_EQ(MemberCodes(marketBlock).size(), 6u);
  EXPECT_EQ(from->DrawGrid1->Tag(), 0);
  EXPECT_EQ(CDragDropStringObject::LiveCount(), 0);
  EXPECT_TRUE(NoDropFiles());
}

TEST_F(ReportDrag, EscapeCancelsTheDragWithoutAFile) {
  TReportView* from = Make(marketBlock, k600000);
  TReportView* to = Make(empty, STKPTR(), 400);
  const POINT row2 = ScreenPoint(from, At::Row, 2);
  Post(from, WM_LBUTTONDOWN, row2, MK_LBUTTON);
  Post(from, WM_MOUSEMOVE, POINT{row2.x + 4, row2.y}, MK_LBUTTON);
  Post(to, WM_MOUSEMOVE, ScreenPoint(to, At::Row, 1), MK_LBUTTON);
  ASSERT_TRUE(PostMessageA(to->DrawGrid1->Handle(), WM_KEYDOWN, VK_ESCAPE, 1));
  Post(to, WM_LBUTTONUP, ScreenPoint(to, At::Row, 1), 0);
  ProcessPendingMessages();

  EXPECT_EQ(empty->memberCount, 0);
  EXPECT_TRUE(host.notified.empty());
  EXPECT_TRUE(NoDropFiles());
  EXPECT_EQ(CDragDropStringObject::LiveCount(), 0);
  EXPECT_EQ(from->DrawGrid1->Tag(), 0);
}

TEST_F(ReportDrag, ClosingAListWithdrawsAndReleasesItsTarget) {
  TReportView* closed = Make(user, k600003);
  TReportView* freed = Make(empty, STKPTR(), 400);
  EXPECT_EQ(CReportViewDropTarget::LiveCount(), 2);
  auto* second = new CReportViewDropTarget(closed->Handle());
  EXPECT_EQ(RegisterDragDrop(closed->Handle(), second), DRAGDROP_E_ALREADYREGISTERED);   // the list's own is there
  second->Release();

  TCloseAction action = caNone;
  closed->FormClose(closed, action);
  EXPECT_EQ(RevokeDragDrop(closed->Handle()), DRAGDROP_E_NOTREGISTERED);
  EXPECT_EQ(CReportViewDropTarget::LiveCount(), 1);
  // The other goes with the page: TearDown finds no target left.
  EXPECT_NE(freed, nullptr);
}

}  // namespace
