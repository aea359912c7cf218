// The F10 view's fixture: a temporary install with market 0 "SH" of five shares (named), three
// small markets after it and market 4 "HK" (above the index limit), a block of three SH shares,
// a main window whose rights are a set of markets, a recording request double, the header's
// colours set to distinct values, and a bare page to make views in. Index and text files are
// written where the view reads them.
#pragma once

#include "data/MarketData.h"
#include "shell/TestPage.h"
#include "data/UtilData.h"
#include "platform/windows/Message.h"
#include "shell/FakeShellHost.h"
#include "shell/NavList.h"
#include "shell/PageWindow.h"
#include "shell/ShellSettingsFixture.h"
#include "support/TempInstall.h"
#include "views/F10form.h"
#include "views/InfoMineFile.h"
#include "views/InfoRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace f10test {

using RightsHost = shelltest::MarketRightsHost;

struct InfoRequest {
  bool text = false;   // false: the index
  int market = 0;
  int index = 0;
  int kind = 0;
  std::string key;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  std::uint32_t requester = 0;
};

class RecordingInfoRequests final : public zuvo::views::IInfoRequests {
 public:
  bool connected = true;
  bool indexQueued = false;   // what RequestInfoMineIndex answers
  std::vector<InfoRequest> calls;

  bool Connected() override { return connected; }
  bool RequestInfoMineIndex(int market, int index, int kind, std::uint32_t requester) override {
    calls.push_back({false, market, index, kind, {}, 0, 0, requester});
    return indexQueued;
  }
  void RequestInfoMineText(int market, int index, int kind, const char* key, std::uint32_t offset,
                           std::uint32_t length, std::uint32_t requester) override {
    calls.push_back({true, market, index, kind, key, offset, length, requester});
  }
  int Count(bool text) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const InfoRequest& r) { return r.text == text; }));
  }
};

// A record with a title, key, offset and length (fields copied without a terminator when full).
inline InfoMineRecord Rec(const std::string& title, const std::string& key = "", std::int32_t offset = 0,
                          std::uint32_t length = 0) {
  InfoMineRecord record{};
  std::memcpy(record.title, title.data(), std::min(title.size(), sizeof record.title));
  std::memcpy(record.key, key.data(), std::min(key.size(), sizeof record.key));
  record.offset = offset;
  record.length = length;
  return record;
}

inline std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i != 0 ? "\n" : "") + lines[i];
  return text;
}

class F10Fixture : public ::testing::Test {
 protected:
  static constexpr COLORREF kBackground = RGB(0, 0, 60);      // COLOR27
  static constexpr COLORREF kLine = RGB(0, 200, 0);           // COLOR46
  static constexpr COLORREF kInk = RGB(220, 220, 220);        // COLOR59
  static constexpr COLORREF kCurrent = RGB(255, 255, 0);      // COLOR60

  void SetUp() override {
    std::copy(std::begin(ColorTable), std::end(ColorTable), savedColors);
    ColorTable[26] = kBackground;
    ColorTable[45] = kLine;
    ColorTable[58] = kInk;
    ColorTable[59] = kCurrent;
    const char* names[] = {"浦发银行", "白云机场", "东风汽车", "中国国贸", "首创股份"};
    for (int i = 0; i < 5; ++i) {
      InstrumentRecord* record = GetInstrumentRecord(Sh(i));
      ASSERT_NE(record, nullptr);
      std::snprintf(record->name, sizeof record->name, "%s", names[i]);
    }
    settings.AddBlock("自选", {"SH 600002", "SH 600000", "SH 600001"});
    settings.BuildBlocks();
    previousHost = SetShellHost(&host);
    host.granted = {sh, hk};
    page = new TMultiViewMain(nullptr);
    page->SetBounds(0, 0, 1000, 700);
    page->Show();
    liveLists = navlist::LiveCount();
  }
  void TearDown() override {
    FreeTestPage(page);
    zuvo::platform::ProcessPendingMessages();
    EXPECT_EQ(navlist::LiveCount(), liveLists) << "a view kept or lost a list reference";
    SetShellHost(previousHost);
    std::copy(std::begin(savedColors), std::end(savedColors), ColorTable);
  }

  STKPTR Sh(int index) const { return STKPTR(static_cast<unsigned char>(sh), 0, static_cast<unsigned short>(index)); }
  STKPTR Hk(int index) const { return STKPTR(static_cast<unsigned char>(hk), 0, static_cast<unsigned short>(index)); }

  // A view of the instrument, `width` x `height`, not yet loaded.
  TF10View* Make(STKPTR instrument, int width = 900, int height = 400, const VIEW_ATTR_12* given = nullptr) {
    VIEW_ATTR_12 source;
    if (given != nullptr) {
      source = *given;
    } else {
      DefaultViewAttr(VIEW_F10, &source);
      source.instrument = instrument;
      source.currentBlock = settings.Block("自选")->id;
    }
    auto* view = static_cast<TF10View*>(zuvo::views::MakeF10View(page, &source, nullptr, nullptr, nullptr));
    view->SetBounds(0, 0, width, height);
    return view;
  }

  // Frees a view made here with what its cell made for it.
  static void Free(TF10View* view) {
    EArray<VIEW_ATTR_12>* history = view->history;
    MVCDATA_12* data = view->viewData;
    TComponent::Free(view);
    delete history;
    delete data;
  }

  // Where the view reads the instrument's kind-1 files.
  std::filesystem::path FileOf(STKPTR instrument, bool index) const {
    std::string indexPath, textPath;
    EXPECT_TRUE(zuvo::views::InfoMinePaths(instrument, 1, &indexPath, &textPath));
    std::string path = index ? indexPath : textPath;
    std::replace(path.begin(), path.end(), '\\', '/');
    return settings.install().bin() / path;
  }
  void WriteIndex(STKPTR instrument, const std::vector<InfoMineRecord>& records) {
    std::string bytes(records.size() * sizeof(InfoMineRecord), '\0');
    if (!records.empty()) std::memcpy(bytes.data(), records.data(), bytes.size());
    testsupport::WriteBytes(FileOf(instrument, true), bytes);
  }
  void WriteText(STKPTR instrument, const std::string& bytes) { testsupport::WriteBytes(FileOf(instrument, false), bytes); }
  void RemoveText(STKPTR instrument) { std::filesystem::remove(FileOf(instrument, false)); }

  static std::string PaneText(TF10View* view) { return Join(view->Pane().TextLines()); }

  shelltest::ShellSettings settings;
  const int sh = settings.AddMarket("SH", "上海", {"600000", "600001", "600002", "600003", "600004"});
  const int m1 = settings.AddMarket("SZ", "深圳", {"000001"});
  const int m2 = settings.AddMarket("DL", "大连", {"A01"});
  const int m3 = settings.AddMarket("ZZ", "郑州", {"C01"});
  const int hk = settings.AddMarket("HK", "香港", {"00001", "00002"});
  RightsHost host;
  IShellHost* previousHost = nullptr;
  RecordingInfoRequests requests;
  zuvo::views::ScopedInfoRequests installRequests{&requests};
  COLORREF savedColors[kColorCount] = {};
  TMultiViewMain* page = nullptr;
  int liveLists = 0;
};

}  // namespace f10test
