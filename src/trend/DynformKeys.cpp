// The trend view's keys, its view menu additions and its properties dialog.
//
// Keys act by mode: the minute trend and the flash chart share Enter, Esc, PgUp/PgDn and
// Home/End; the arrows walk the crosshair over minutes or trades; Up/Down step the recalled days
// or zoom the flash chart. On a page (trade detail, distribution) only Esc acts, returning to the
// chart the page was opened from. Keys the view does not act on are left to the focused control:
// while the side list is paused, PgUp/PgDn and Home/End, and Up/Down too when the list is shown.
#include "trend/Dynform.h"

#include "data/MarketData.h"
#include "data/Messages.h"
#include "dialogs/Quoteoption.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Panel.h"
#include "platform/windows/WinUser.h"
#include "shell/ModalDialog.h"
#include "shell/NavList.h"
#include "shell/PageWindow.h"
#include "shell/ShellHost.h"
#include "shell/SmallWindows.h"
#include "shell/ViewHelpers.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpchecklistbox.h"
#include "widgets/Xplistbox.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>

namespace zuvo::trend {

namespace {

// The page flags and flag 1, which an Esc on a page clears.
constexpr std::uint32_t kPageFlags = 1u | kChartModeTradeList | kChartModePriceSpread;
constexpr std::uint32_t kPropertyBottomUp = TQuoteOptionDlg::kDetailBottomUp;
constexpr std::uint32_t kPropertyPanelLeft = TQuoteOptionDlg::kInfoLeft;
constexpr std::uint32_t kPropertyNotCentred = TQuoteOptionDlg::kTrendNotCentred;
static_assert(kPropertyEnterTogglesCrosshair == TQuoteOptionDlg::kEnterNoCycle);


// PgUp or PgDn was pressed in a trend view and its release has not come yet.
bool pagingFlag = false;

std::uint32_t WithBit(std::uint32_t flags, std::uint32_t bit, bool on) { return on ? (flags | bit) : (flags & ~bit); }

// A stored browse-list position brought into the list, then stepped with wrap-around.
int StepPosition(int position, int count, bool next) {
  position = std::clamp(position, 0, count - 1);
  return next ? (position + 1) % count : (position + count - 1) % count;
}

bool IsKeyDown(int virtualKey) { return GetKeyState(virtualKey) < 0; }

}  // namespace

bool TDynForm::PagingHeld() { return pagingFlag && (IsKeyDown(VK_PRIOR) || IsKeyDown(VK_NEXT)); }

// ---- Set-up -----------------------------------------------------------------------------------

void TDynForm::BindKeysAndMenus() {
  SetKeyPreview(true);
  PopupMenu1->OnPopup = [this](TObject* sender) { PopupMenu1Popup(sender); };
  Tickfm->SetTag(0);
  Minfm->SetTag(1);
  for (TMenuItem* item : {Tickfm, Minfm}) item->OnClick = [this](TObject* sender) { N16Click(sender); };
  N7->SetTag(1);
  N8->SetTag(2);
  for (TMenuItem* item : {N7, N8}) item->OnClick = [this](TObject* sender) { N7Click(sender); };
  NProperty->OnClick = [this](TObject* sender) { NPropertyClick(sender); };
  for (TMenuItem* item : {N9, N10, Nanaly}) item->SetVisible(false);
  prt->SetVisible(true);
  DrawGrid1->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    DrawGrid1MouseDown(sender, button, shift, x, y);
  };
  DrawGrid2->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    DrawGrid2MouseDown(sender, button, shift, x, y);
  };
}

// ---- Keys -------------------------------------------------------------------------------------

void TDynForm::FormKeyDown(TObject*, WORD& key, TShiftState shift) {
  const WORD pressed = key;
  // Keys a modal dialog let through (posted ones, the page window's calls) must not act behind it.
  if (ModalDialogOpen()) return;
  if (PageShown()) {
    if (pressed == VK_ESCAPE) {
      key = 0;
      LeavePage();
    }
    return;
  }
  // While the side list is paused its trades are being read: the instrument stays (PgUp/PgDn)
  // and the crosshair does not jump to the ends (Home/End), whether the list is shown or not.
  // Up and Down move the paused list's selection, so they are its own only while it is shown.
  const bool paused = SideListPaused();
  const bool pausedInSight = paused && SidePanelShown();
  switch (pressed) {
    case VK_RETURN:
      key = 0;
      EnterKey();
      return;
    case VK_ESCAPE:
      key = 0;
      EscapeKey();
      return;
    case VK_PRIOR:
    case VK_NEXT:
      if (paused) return;
      key = 0;
      // A held key's steps only change the instrument; its release subscribes once.
      pagingFlag = true;
      StepInstrument(pressed == VK_NEXT);
      // The key was typed into the chart: the keys are the chart's.
      if (CanFocus()) SetFocus();
      return;
    case VK_HOME:
    case VK_END:
      if (paused) return;
      key = 0;
      HomeEndKey(pressed == VK_HOME);
      return;
    case VK_LEFT:
    case VK_RIGHT:
      key = 0;
      if (FlashShown())
        FlashArrow(pressed == VK_LEFT, shift);
      else
        MinuteArrow(pressed == VK_LEFT);
      return;
    case VK_UP:
    case VK_DOWN:
      if (pausedInSight) return;
      key = 0;
      if (FlashShown())
        FlashZoom(pressed == VK_UP);
      else
        HistoryKey(pressed == VK_UP);
      return;
    default:
      return;
  }
}

void TDynForm::FormKeyUp(TObject*, WORD& key, TShiftState) {
  if (key != VK_PRIOR && key != VK_NEXT) return;
  if (!pagingFlag) return;
  // The steps of a held key only changed the instrument: the live subscription follows once.
  pagingFlag = false;
  if (IShellHost* host = ShellHost()) host->PostResubscribe();
}

// ---- Enter and Esc ----------------------------------------------------------------------------

void TDynForm::EnterKey() {
  if ((attr.propertyFlags & kPropertyEnterTogglesCrosshair) == 0) {
    KeckfmClick(nullptr);
    return;
  }
  if (crosshairOn) {
    CrosshairOffByKey();
    return;
  }
  CrosshairOnByKey();
  CrosshairAtPointer();
}

void TDynForm::EscapeKey() {
  if (crosshairOn) {
    CrosshairOffByKey();
    return;
  }
  if (page != nullptr && page->HandleAllocated())
    ::PostMessageA(page->Handle(), MsgCellBack, 0, reinterpret_cast<LPARAM>(static_cast<TMultiViewChild*>(this)));
}

void TDynForm::LeavePage() {
  // Back to the chart the page was opened from: the flash chart keeps its flag under the page.
  const bool fromFlash = (attr.modeFlags & kChartModeFlash) != 0;
  attr.modeFlags &= ~(fromFlash ? kPageFlags : kPageFlags | kChartModeFlash);
  if (fromFlash) flash.SetFirstVisible(-1);
  Panel2->SetVisible(false);
  Panel3->SetVisible(false);
  RepaintView(true);
  if (cmdBox != nullptr && cmdBox->handle != nullptr) ::ShowWindow(cmdBox->handle, SW_SHOW);
  // The page's grid had the focus; the chart takes the keys again.
  if (CanFocus()) SetFocus();
}

// ---- PgUp / PgDn ------------------------------------------------------------------------------

void TDynForm::StepInstrument(bool next) {
  flash.SetFirstVisible(-1);
  const STKPTR current = attr.instrument;
  STKPTR target = current;
  const SharedInstrumentList* list = navlist::Resolve(navListId);
  // An empty list is no list; a position read from a page file may lie outside it.
  const int count = list != nullptr ? static_cast<int>(std::min<std::size_t>(list->items.size(), INT_MAX)) : 0;
  if (count > 0) {
    navPosition = StepPosition(navPosition, count, next);
    target = list->items[static_cast<std::size_t>(navPosition)];
    browsing = true;
  } else {
    const auto block = static_cast<std::uint16_t>(attr.currentBlock);
    const STKPTR inBlock = next ? NextInBlock(block, current) : PrevInBlock(block, current);
    target = inBlock != current ? inBlock : (next ? NextInstrument(current) : PrevInstrument(current));
  }
  ViewNotify(VN_SHOWINSTRUMENT, target, static_cast<int>(attr.currentBlock), 0);
  // The flag only carries the list through this change.
  browsing = false;
}

// ---- The crosshair by keys --------------------------------------------------------------------

POINT TDynForm::PointerInClient() {
  POINT at{0, 0};
  ::GetCursorPos(&at);
  if (HandleAllocated()) ::ScreenToClient(Handle(), &at);
  return at;
}

void TDynForm::MovePointerTo(int x, int y) {
  if (!HandleAllocated()) return;
  POINT screen{x, y};
  ::ClientToScreen(Handle(), &screen);
  // The move reaches the window under the new position at once; when that is another window
  // the flag must not swallow the user's next move over this one.
  ignoreNextMove = true;
  ::SetCursorPos(screen.x, screen.y);
  ignoreNextMove = false;
}

void TDynForm::CrosshairOnByKey() {
  if (!crosshairOn) {
    // Only tags were drawn while it was off: forget them, and let the window take the bitmap
    // again to lose them.
    const bool tagsShown = tagLast.x != 0 || tagLast.y != 0;
    tagLast = {0, 0};
    if (tagsShown) Invalidate();
  }
  crosshairOn = true;
}

void TDynForm::CrosshairAtPointer() {
  const POINT at = PointerInClient();
  crosshairX = at.x;
  crosshairY = at.y;
  if (FlashShown()) {
    int x = at.x;
    const TradeRecord* trade = FlashTradeAtPointer(&x);
    crosshairX = x;
    FlashCrosshair(x, at.y, trade, false);
  } else {
    const TrendPlotPoint* point = multiTrend.PointAt(at.x);
    multiTrend.SetCursorAt(at.x);
    MinuteCrosshair(at.x, at.y, point);
  }
}

void TDynForm::CrosshairOffByKey() {
  RequestErase();
  if (WatchPage != nullptr) WatchPage->SetVisible(false);
  crosshairOn = false;
}

const TradeRecord* TDynForm::PlaceFlashCursor(int index, int* x, int* y) {
  const TrendPlotPoint* path = flash.PricePath();
  const int visible = flash.VisibleCount();
  if (path == nullptr || visible <= 0) return nullptr;
  const int first = flash.EndVisible() - visible;
  const int k = std::clamp(index - first, 0, visible - 1);
  const TradeRecord* trade = flash.SetCursorAt(path[k].x);
  // Trades less than a pixel apart share an x: the cursor lands on the first of them.
  while (trade != nullptr && flash.CursorIndex() < first + k) trade = flash.NextTrade(nullptr, nullptr);
  if (x != nullptr) *x = path[k].x;
  if (y != nullptr) *y = path[k].y;
  return trade;
}

const TradeRecord* TDynForm::FlashTradeAtPointer(int* x) {
  const TradeRecord* trade = flash.SetCursorAt(*x);
  const TrendPlotPoint* path = flash.PricePath();
  const int visible = flash.VisibleCount();
  if (crosshairOn && trade == nullptr && path != nullptr && visible > 0 && *x > path[visible - 1].x)
    trade = PlaceFlashCursor(flash.EndVisible() - 1, x, nullptr);
  return trade;
}

void TDynForm::HomeEndKey(bool home) {
  if (FlashShown()) {
    const int visible = flash.VisibleCount();
    if (visible <= 0 || flash.PricePath() == nullptr) return;
    const int first = flash.EndVisible() - visible;
    CrosshairOnByKey();
    int x = 0;
    int y = 0;
    // On the trade's price, as the arrows place it.
    const TradeRecord* trade = PlaceFlashCursor(home ? first : first + visible - 1, &x, &y);
    flash.SetCursorY(y);
    MovePointerTo(x, y);
    crosshairX = x;
    crosshairY = y;
    FlashCrosshair(x, y, trade, true);
    return;
  }
  const int dayIndex = multiTrend.CursorDay();
  const _TickData* day = multiTrend.Day(dayIndex);
  if (day == nullptr || day->PathCount() <= 0 || day->PricePath() == nullptr) return;
  const int k = home ? 0 : day->PathCount() - 1;
  const TrendPlotPoint* point = &day->PricePath()[k];
  multiTrend.SetCursor(dayIndex, k, point->x);
  CrosshairOnByKey();
  MovePointerTo(point->x, point->y);
  keyPlacedAt = POINT{point->x, point->y};
  crosshairX = point->x;
  crosshairY = point->y;
  MinuteCrosshair(point->x, point->y, point);
}

void TDynForm::MinuteArrow(bool left) {
  if (multiTrend.DayCount() == 0) return;
  const POINT at = PointerInClient();
  auto step = [&] {
    int x = 0;
    return left ? multiTrend.PrevPoint(&x) : multiTrend.NextPoint(&x);
  };
  const TrendPlotPoint* point = step();
  // Minutes that share the pointer's x are passed over, as far as there are further ones.
  while (point != nullptr && point->x == at.x) {
    const int day = multiTrend.CursorDay();
    const int index = multiTrend.CursorPoint();
    const TrendPlotPoint* further = step();
    if (further == nullptr || (multiTrend.CursorDay() == day && multiTrend.CursorPoint() == index)) break;
    point = further;
  }
  if (point == nullptr) return;
  // The crosshair placed by a key or the cell's arrow buttons sits on the minute's price: its
  // horizontal line and price tag read the minute, not the pointer's height.
  CrosshairOnByKey();
  MovePointerTo(point->x, point->y);
  keyPlacedAt = POINT{point->x, point->y};
  crosshairX = point->x;
  crosshairY = point->y;
  MinuteCrosshair(point->x, point->y, point);
}

void TDynForm::FlashArrow(bool left, TShiftState shift) {
  const int count = flash.TradeCount();
  const int visible = flash.VisibleCount();
  if (count <= 0 || visible <= 0) return;
  const int first = flash.EndVisible() - visible;
  const bool ctrl = shift.Contains(ssCtrl);
  if (ctrl || shift.Contains(ssShift)) {
    const int perPage = flash.TradesPerPage();
    const int step = ctrl ? perPage : perPage / 2;
    if (step <= 0) return;
    const int wanted = left ? std::max(first - step, 0) : std::min(first + std::min(step, count), count - 1);
    flash.SetFirstVisible(wanted);
    RepaintView(false);
    return;
  }

  const int cursor = flash.CursorIndex();
  if (left && cursor == first && first > 0) {
    flash.SetFirstVisible(first - 1);
    RepaintView(false);
    // The engine takes a window within a trade of the followed one as the followed one: a step
    // back that it swallowed goes one trade further.
    if (flash.EndVisible() - flash.VisibleCount() >= first && first > 1) {
      flash.SetFirstVisible(first - 2);
      RepaintView(false);
    }
  } else if (!left && cursor == flash.EndVisible() - 1) {
    flash.SetFirstVisible(flash.EndVisible() >= count ? -1 : first + 1);
    RepaintView(false);
  }
  // The repaint ran the pointer's move over the new picture: the crosshair's trade is the key's.
  PlaceFlashCursor(cursor, nullptr, nullptr);
  int x = 0;
  int y = 0;
  const TradeRecord* trade = left ? flash.PrevTrade(&x, &y) : flash.NextTrade(&x, &y);
  if (trade == nullptr) return;
  CrosshairOnByKey();
  MovePointerTo(x, y);
  crosshairX = x;
  crosshairY = y;
  FlashCrosshair(x, y, trade, true);
}

void TDynForm::FlashZoom(bool in) {
  const float pixels = flash.PixelsPerTrade();
  if (in) {
    if (pixels >= kMaxPixelsPerTrade) return;
    flash.SetPixelsPerTrade(pixels < 1 ? std::min(pixels * 2, 1.0f) : pixels + 1);
    flash.SetFirstVisible(-1);
  } else if (pixels > 1) {
    flash.SetPixelsPerTrade(pixels - 1);
  } else {
    const bool allFit = flash.EndVisible() - flash.VisibleCount() == 0 && flash.EndVisible() >= flash.TradeCount();
    if (allFit || pixels <= kMinPixelsPerTrade) return;
    flash.SetPixelsPerTrade(std::max(pixels / 2, kMinPixelsPerTrade));
  }
  RepaintView(true);
}

// ---- View menu --------------------------------------------------------------------------------

void TDynForm::PopupMenu1Popup(TObject* sender) {
  ChartViewBase::PopupMenu1Popup(sender);
  if (H1 != nullptr) H1->SetVisible(MinuteShown());
  // On a page both charts are offered; otherwise the other one only.
  if (PageShown()) {
    Minfm->SetVisible(true);
  } else if (FlashShown()) {
    Tickfm->SetVisible(false);
  } else {
    Minfm->SetVisible(false);
  }
}

void TDynForm::N7Click(TObject* sender) {
  auto* item = dynamic_cast<TMenuItem*>(sender);
  if (item == nullptr || (item->Tag() != 1 && item->Tag() != 2)) return;
  item->SetChecked(true);
  (item == N7 ? N8 : N7)->SetChecked(false);
  const bool onePane = item->Tag() == 1;
  attr.paneCount = onePane ? 1 : 2;
  const float share = onePane ? 1.0f : kTwoPaneShare;
  multiTrend.SetPriceShare(share);
  flash.SetPriceShare(share);
  RepaintView(false);
}

void TDynForm::DrawGrid1MouseDown(TObject* sender, TMouseButton button, TShiftState, int x, int y) {
  TMultiViewChild::Activate();
  if (button != mbRight) return;
  auto* control = dynamic_cast<TControl*>(sender);
  const TPoint screen = (control != nullptr ? control : DrawGrid1)->ClientToScreen(TPoint(x, y));
  ShowContextMenu(screen.x, screen.y);
}

void TDynForm::DrawGrid2MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  DrawGrid1MouseDown(sender != nullptr ? sender : DrawGrid2, button, shift, x, y);
}

// ---- Properties -------------------------------------------------------------------------------

void TDynForm::NPropertyClick(TObject*) {
  TQuoteOptionDlg* dialog = NewForm<TQuoteOptionDlg>(this);
  // The view's own settings only: side panel, side list, Enter, the minute chart's centre, the
  // board items.
  PrepareViewProperties(*dialog);
  dialog->GroupBox1->SetVisible(false);

  const std::uint32_t flags = attr.propertyFlags;
  dialog->XPCheckBox2->SetChecked(SidePanelShown());
  dialog->XPCheckBox3->SetChecked(Panel1->Align() == alLeft);
  dialog->XPCheckBox7->SetChecked((flags & kPropertyBottomUp) != 0);
  dialog->XPCheckBox10->SetChecked((flags & kPropertyEnterTogglesCrosshair) == 0);
  dialog->XPCheckBox5->SetChecked((flags & kPropertyNotCentred) == 0);

  TModalResult result = mrCancel;
  {
    ModalDialogScope modal;
    result = dialog->ShowModal();
  }
  if (result == mrOk) {
    PropertyChoice choice;
    choice.sidePanel = dialog->XPCheckBox2->Checked();
    choice.panelLeft = dialog->XPCheckBox3->Checked();
    choice.bottomUp = dialog->XPCheckBox7->Checked();
    choice.centred = dialog->XPCheckBox5->Checked();
    choice.enterCycles = dialog->XPCheckBox10->Checked();
    const int rows = dialog->XPCheckListBox1->Items()->Count();
    for (int row = 0; row < rows; ++row) {
      if (dialog->XPCheckListBox1->Checked(row)) choice.items.push_back(dialog->DetailItemId(row));
    }
    ApplyProperties(choice);
  }
  TComponent::Free(dialog);
}

void TDynForm::ApplyProperties(const PropertyChoice& choice) {
  std::uint32_t& flags = attr.propertyFlags;

  // 1. The side panel: its side, then shown or not (which lays the chart out again itself).
  const bool wasLeft = Panel1->Align() == alLeft;
  Panel1->SetAlign(choice.panelLeft ? alLeft : alRight);
  flags = WithBit(flags, kPropertyPanelLeft, choice.panelLeft);
  if (SidePanelShown() != choice.sidePanel) {
    N5Click(nullptr);
  } else if (choice.panelLeft != wasLeft) {
    viewRect = RECT{0, 0, 0, 0};
    FormResize(this);
  }

  // 2. The minute chart's centre.
  const bool notCentred = !choice.centred;
  if (notCentred != ((flags & kPropertyNotCentred) != 0)) {
    flags = WithBit(flags, kPropertyNotCentred, notCentred);
    RepaintView(false);
  }

  // 3. The board items: what the board reads back is what is written, the rest of the field zero.
  std::uint8_t items[sizeof attr.detailItems] = {};
  bool seen[256] = {};
  int count = 0;
  for (int code : choice.items) {
    if (count >= chart::kQuoteItemsMax) break;
    if (code <= 0 || code > 255 || !chart::IsQuoteItemCode(code) || seen[code]) continue;
    seen[code] = true;
    items[count++] = static_cast<std::uint8_t>(code);
  }
  if (std::memcmp(items, attr.detailItems, sizeof items) != 0) {
    std::memcpy(attr.detailItems, items, sizeof items);
    PaintQuoteBoard();
  }

  // 4. The side list's order.
  if (choice.bottomUp != ((flags & kPropertyBottomUp) != 0)) {
    flags = WithBit(flags, kPropertyBottomUp, choice.bottomUp);
    SetSideListPaused(false);
    UpdateSideList(true);
    if (StringGrid1->HandleAllocated()) {
      ::InvalidateRect(StringGrid1->Handle(), nullptr, FALSE);
      ::UpdateWindow(StringGrid1->Handle());
    }
  }

  // 5. Enter: the crosshair when it no longer switches views.
  flags = WithBit(flags, kPropertyEnterTogglesCrosshair, !choice.enterCycles);
}

}  // namespace zuvo::trend
