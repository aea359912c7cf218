// The skinned menu bar's repaint on a 1280-pixel bar with the shipped skin, eleven top-level
// items and a caption: from its cached background (an ordinary repaint) and right after a
// resize, which redraws the background with its per-pixel gradient. Both must fit a 16 ms
// frame; the cached one should cost at most a fifth of the resized one.
#include "BenchOffscreenMain.h"
#include "platform/forms/Form.h"
#include "platform/forms/Menu.h"
#include "platform/windows/Message.h"
#include "platform/forms/Panel.h"
#include "platform/windows/WinUser.h"
#include "shell/EMenuBar.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 25;

class Bar {
 public:
  Bar() {
    form_ = NewForm<TForm>(nullptr);
    form_->SetBounds(0, 0, kWidth, 300);
    panel_ = new TPanel(form_);
    panel_->SetBounds(0, 0, kWidth, kHeight);
    panel_->SetParent(form_);
    menu_ = new TMainMenu(form_);
    const char* captions[] = {"系统(&S)", "功能(&F)", "报价(&Q)", "分析(&A)", "板块(&B)", "资讯(&I)",
                              "交易(&T)", "工具(&O)", "显示(&D)", "窗口(&W)", "帮助(&H)"};
    for (const char* caption : captions) {
      auto* item = new TMenuItem(form_);
      item->SetCaption(caption);
      menu_->Items()->Add(item);
    }
    form_->Show();
    zuvo::platform::ProcessPendingMessages();
    bar_ = new EMenuBar(menu_, ZUVO_SKIN_DIR);
    bar_->Create(0, WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, panel_->Handle());
    bar_->Layout();
    bar_->Resize(kWidth, kHeight);
    bar_->SetCaption("期货行情", "分析终端");
    Repaint();
  }
  ~Bar() {
    delete bar_;
    TComponent::Free(form_);
    zuvo::platform::ProcessPendingMessages();
  }
  void Repaint() { RedrawWindow(bar_->handle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }
  void SetWidth(int width) {
    SetWindowPos(bar_->handle, nullptr, 0, 0, width, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  }

 private:
  TForm* form_ = nullptr;
  TPanel* panel_ = nullptr;
  TMainMenu* menu_ = nullptr;
  EMenuBar* bar_ = nullptr;
};

void BM_MenuBarRepaintFromCache(benchmark::State& state) {
  Bar bar;
  const int draws = EMenuBar::BackgroundDrawCount();
  for (auto _ : state) bar.Repaint();
  if (EMenuBar::BackgroundDrawCount() != draws) state.SkipWithError("the background was drawn again");
}
BENCHMARK(BM_MenuBarRepaintFromCache)->Unit(benchmark::kMicrosecond);

void BM_MenuBarRepaintAfterResize(benchmark::State& state) {
  Bar bar;
  int width = kWidth;
  for (auto _ : state) {
    width = width == kWidth ? kWidth - 1 : kWidth;
    bar.SetWidth(width);
    bar.Repaint();
  }
}
BENCHMARK(BM_MenuBarRepaintAfterResize)->Unit(benchmark::kMicrosecond);

}  // namespace

ZUVO_OFFSCREEN_BENCHMARK_MAIN();
