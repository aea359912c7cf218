// The ranking view's fixture: market 0 "SH" with six trading categories (25 shares in category
// 1, three in category 2, none in 5) and market 1 "SZ" with eight (four shares in category 1),
// their automatic blocks, a user block, a temporary folder for sort answers, a recording request
// client, a main window with market rights and the 走势图优先 option that receives open-view
// requests, distinct pane colours and a bare page to make views in.
#pragma once

#include "ReportFixture.h"
#include "data/BlockGroup.h"
#include "data/MarketData.h"
#include "data/MarketTestUtil.h"
#include "data/Messages.h"
#include "data/UtilData.h"
#include "net/DispatchInfo.h"
#include "platform/windows/Message.h"
#include "platform/kernel/Profile.h"
#include "shell/FakeShellClients.h"
#include "shell/FakeShellHost.h"
#include "shell/OpenViewRequest.h"
#include "shell/PageWindow.h"
#include "shell/TestPage.h"
#include "support/TempInstall.h"
#include "views/Integsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace intesorttest {

using viewstest::RecordingSortClient;
using viewstest::Record;

class RankingHost final : public shelltest::FakeShellHost {
 public:
  HWND MainWindowHandle() override { return mainWindow; }
  bool HasMarketRight(int market, int category) override {
    asked.emplace_back(market, category);
    return granted.count(market) != 0;
  }
  bool TrendFirst() override { return trendFirst; }

  HWND mainWindow = nullptr;
  std::set<int> granted{0, 1};
  bool trendFirst = false;
  std::vector<std::pair<int, int>> asked;
};

// The main window's side of an open-view request.
class RequestReceiver : public TForm {
 public:
  using TForm::TForm;
  std::vector<VIEW_ATTR_12> received;
  void WndProc(TMessage& message) override {
    if (message.Msg == MsgQuoteEvent && message.WParam == 0) {
      if (std::unique_ptr<VIEW_ATTR_12> request = TakeOpenViewRequest(message.LParam)) {
        received.push_back(*request);
        FinishOpenViewRequest(*request);
      }
      return;
    }
    TForm::WndProc(message);
  }
};

class InteSortFixture : public ::testing::Test {
 protected:
  static constexpr COLORREF kBackground = RGB(0, 0, 40);     // COLOR17
  static constexpr COLORREF kUp = RGB(250, 0, 0);            // COLOR21
  static constexpr COLORREF kDown = RGB(0, 250, 0);          // COLOR19
  static constexpr COLORREF kFlat = RGB(250, 250, 250);      // COLOR20
  static constexpr COLORREF kSelection = RGB(0, 120, 250);   // COLOR26
  static constexpr COLORREF kNames = RGB(250, 250, 0);       // COLOR47
  static constexpr COLORREF kNone = RGB(128, 0, 128);        // COLOR48
  static constexpr COLORREF kViewBackground = RGB(5, 5, 5);  // COLOR01

  void SetUp() override {
    std::copy(std::begin(ColorTable), std::end(ColorTable), savedColors_);
    ColorTable[0] = kViewBackground;
    ColorTable[16] = kBackground;
    ColorTable[18] = kDown;
    ColorTable[19] = kFlat;
    ColorTable[20] = kUp;
    ColorTable[25] = kSelection;
    ColorTable[46] = kNames;
    ColorTable[47] = kNone;
    std::snprintf(UserDir, sizeof UserDir, "%s", "..\\user\\");
    zuvo::platform::profile::ClearCache();

    std::vector<InstrumentRecord> shares;
    for (int i = 0; i < 25; ++i) {
      char code[8];
      char name[9];
      std::snprintf(code, sizeof code, "6000%02d", i);
      std::snprintf(name, sizeof name, "股%02d", i);
      shares.push_back(markettest::MakeInstrument(code, 1, name));
    }
    shares.push_back(markettest::MakeInstrument("580001", 2, "权一"));
    shares.push_back(markettest::MakeInstrument("580002", 2, "权二"));
    shares.push_back(markettest::MakeInstrument("580003", 2, "权三"));
    shares.push_back(markettest::MakeInstrument("000001", 0, "上证指数"));
    sh = markets.Add(0, Named(markettest::MakeRecord("SH", 1, 64, 6, "sh")), shares);
    sz = markets.Add(1, Named(markettest::MakeRecord("SZ", 1, 16, 8, "sz")),
                     {markettest::MakeInstrument("000002", 1, "深一"), markettest::MakeInstrument("000003", 1, "深二"),
                      markettest::MakeInstrument("000004", 1, "深三"), markettest::MakeInstrument("000005", 1, "深四")});
    for (TMarketData* table : {sh, sz}) {
      for (int i = 0; i < table->count; ++i) {
        table->quotes[i].prevClose = 1000;
        table->quotes[i].last = 1000;
      }
    }
    testsupport::WriteBytes(install.user() / "blocks.ini",
                            "[FileInfo]\r\nVersion=1\r\n\r\n[自选]\r\nI1=SH 600003\r\nI2=SZ 000002\r\n");
    RebuildBlocks();
    shA = FindCategoryBlock(0, 1);
    shWarrants = FindCategoryBlock(0, 2);
    shEmpty = FindCategoryBlock(0, 5);
    szA = FindCategoryBlock(1, 1);
    user = FindBlockByName("自选");
    ASSERT_NE(shA, nullptr);
    ASSERT_NE(shWarrants, nullptr);
    ASSERT_NE(shEmpty, nullptr);
    ASSERT_NE(szA, nullptr);
    ASSERT_NE(user, nullptr);
    tempFolder = install.root() / "tmp";
    std::filesystem::create_directories(tempFolder);
    zuvo::net::SetDispatchTempFolder("..\\tmp\\");

    previousHost_ = SetShellHost(&host);
    receiver = NewForm<RequestReceiver>(nullptr);
    host.mainWindow = receiver->Handle();
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, 1000, 800);
    page->Show();
  }
  void TearDown() override {
    FreeTestPage(page);
    TComponent::Free(receiver);
    zuvo::platform::ProcessPendingMessages();
    EXPECT_EQ(PendingOpenViewRequests(), 0);
    SetShellHost(previousHost_);
    ClearBlocks();
    zuvo::platform::profile::ClearCache();
    std::copy(std::begin(savedColors_), std::end(savedColors_), ColorTable);
  }

  // Category names "<code>类<n>" (the automatic blocks take them).
  static MarketRecord Named(MarketRecord record) {
    for (int c = 0; c < record.categoryCount; ++c) {
      // Cut to the field when long (the return value is looked at, so the cut is deliberate).
      if (std::snprintf(record.categories[c].name, sizeof record.categories[c].name, "%s类%d", record.code, c) < 0) {
        record.categories[c].name[0] = '\0';
      }
    }
    return record;
  }

  STKPTR Sh(int index) const { return STKPTR(0, sh->names[index].category, static_cast<std::uint16_t>(index)); }
  STKPTR Sz(int index) const { return STKPTR(1, sz->names[index].category, static_cast<std::uint16_t>(index)); }

  // A view of the block, `width` x `height`, not yet initialised.
  TInteSortView* Make(std::uint16_t blockId, int width = 900, int height = 700) {
    VIEW_ATTR_12 source;
    DefaultViewAttr(VIEW_INTESORT, &source);
    source.blockTabs[0] = blockId;
    auto* view = static_cast<TInteSortView*>(zuvo::views::MakeInteSortView(page, &source, nullptr, nullptr, nullptr));
    view->SetSortClient(&client);
    view->SetBounds(0, 0, width, height);
    return view;
  }
  // The cell's one-time initialisation, as the page window posts it.
  static void Init(TInteSortView* view) {
    view->initialised = true;
    view->InitView();
  }
  // A view of the block, initialised (its chain asked for answer 1).
  TInteSortView* MakeInit(std::uint16_t blockId, int width = 900, int height = 700) {
    TInteSortView* view = Make(blockId, width, height);
    Init(view);
    return view;
  }

  // Writes answer bytes as file `number` and hands them to the view with `serial`.
  void Deliver(TInteSortView* view, std::uint32_t serial, const std::string& bytes, int number = 77) {
    testsupport::WriteBytes(tempFolder / (std::to_string(number) + ".tmp"), bytes);
    view->ApplySortResult(number, serial);
  }
  // The answer the running chain waits for.
  void Answer(TInteSortView* view, const std::string& bytes, int number = 77) {
    Deliver(view, zuvo::views::RankingSerial(view->ChainSequence(), view->ExpectedResult()), bytes, number);
  }
  bool AnswerExists(int number = 77) const {
    return std::filesystem::exists(tempFolder / (std::to_string(number) + ".tmp"));
  }

  // 11-byte answer-1 records (last, previous close) for SH shares, in the order given.
  static std::string Answer1(const std::vector<std::pair<int, std::pair<float, float>>>& rows, int market = 0) {
    std::string bytes;
    for (const auto& [index, prices] : rows) bytes += Record(11, market, index, {prices.first, prices.second});
    return bytes;
  }

  static std::vector<std::string> Names(const EArray<ISCI>& rows) {
    std::vector<std::string> names;
    for (int i = 0; i < rows.GetSize(); ++i) names.emplace_back(rows[i].name);
    return names;
  }

  testsupport::TempInstall install;
  markettest::ScopedMarkets markets;
  TMarketData* sh = nullptr;
  TMarketData* sz = nullptr;
  BlockRecord* shA = nullptr;
  BlockRecord* shWarrants = nullptr;
  BlockRecord* shEmpty = nullptr;
  BlockRecord* szA = nullptr;
  BlockRecord* user = nullptr;
  std::filesystem::path tempFolder;
  RecordingSortClient client;
  RankingHost host;
  RequestReceiver* receiver = nullptr;
  TMultiViewMain* page = nullptr;

 private:
  IShellHost* previousHost_ = nullptr;
  COLORREF savedColors_[kColorCount] = {};
};

}  // namespace intesorttest
