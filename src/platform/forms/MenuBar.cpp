// The bar a form draws for its main menu: the top items' places, painting, the mouse, Alt with
// a mnemonic and the keyboard mode of Alt alone.
#include "platform/forms/Menu.h"

#include "platform/drawing/Gdi.h"
#include "platform/forms/Form.h"
#include "platform/forms/internal/Control.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Room left and right of an item's caption.
constexpr int kMenuItemPadding = 7;

bool Offered(const TMenuItem* item) { return item->Visible() && !item->IsLine(); }

void FillMenuBarRect(HDC dc, const RECT& rect, TColor color) {
  HBRUSH brush = CreateSolidBrush(ColorToRGB(color));
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

}  // namespace

TMenuBar::TMenuBar(TComponent* owner) : TCustomControl(owner) {
  SetTabStop(false);
  SetHeight(BarHeight());
}

TMenuBar::~TMenuBar() {
  if (menu_ != nullptr) menu_->RemoveFreeNotification(this);
}

int TMenuBar::BarHeight() { return GetSystemMetrics(SM_CYMENU) + 1; }

void TMenuBar::SetMenu(TMainMenu* menu) {
  if (menu == menu_) return;
  if (menu_ != nullptr) menu_->RemoveFreeNotification(this);
  menu_ = menu;
  if (menu_ != nullptr) menu_->FreeNotification(this);
  hot_ = nullptr;
  if (tracking_) EndTracking(true);
  Invalidate();
}

void TMenuBar::Notification(TComponent* component, bool inserted) {
  TCustomControl::Notification(component, inserted);
  if (inserted || component != menu_) return;
  menu_ = nullptr;
  hot_ = nullptr;
  if (tracking_) EndTracking(true);
  Invalidate();
}

std::vector<TMenuBar::Place> TMenuBar::Places() {
  std::vector<Place> places;
  if (menu_ == nullptr) return places;
  TMenuItem* root = menu_->Items();
  HDC dc = Canvas()->Handle();
  int x = 0;
  for (int i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (!Offered(item)) continue;
    RECT measured{0, 0, 0, 0};
    if (dc != nullptr) DrawTextA(dc, item->Caption().c_str(), -1, &measured, DT_SINGLELINE | DT_CALCRECT);
    const int width = measured.right - measured.left + 2 * kMenuItemPadding;
    places.push_back(Place{item, TRect(x, 0, x + width, Height())});
    x += width;
  }
  return places;
}

void TMenuBar::Paint() {
  HDC dc = Canvas()->Handle();
  if (dc == nullptr) return;
  const RECT whole{0, 0, Width(), Height()};
  FillMenuBarRect(dc, whole, clBtnFace);
  for (const Place& place : Places()) {
    RECT rect{place.rect.left, place.rect.top, place.rect.right, place.rect.bottom};
    const bool hot = place.item == hot_ && place.item->Enabled();
    if (hot) FillMenuBarRect(dc, rect, clHighlight);
    TColor ink = clMenuText;
    if (!place.item->Enabled()) ink = clGrayText;
    else if (hot) ink = clHighlightText;
    SetTextColor(dc, ColorToRGB(ink));
    // The canvas may have left an opaque background: the caption's cell takes the item's fill.
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, ColorToRGB(hot ? clHighlight : clBtnFace));
    DrawTextA(dc, place.item->Caption().c_str(), -1, &rect, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
}

void TMenuBar::SetHot(TMenuItem* item) {
  if (item == hot_) return;
  hot_ = item;
  Invalidate();
}

void TMenuBar::OpenItem(TMenuItem* item) {
  if (item == nullptr || !Offered(item) || !item->Enabled()) return;
  ComponentBusy busy(this);
  if (tracking_) EndTracking(true);
  if (item->Count() == 0) {
    // A top item without a sub-menu is a command of its own.
    if (PlaceOf(item)) item->Click();
    return;
  }
  // Left and Right in an open menu move to the neighbouring item's menu, wrapping at the ends;
  // items that are commands of their own are passed over.
  while (item != nullptr) {
    const std::optional<TRect> place = PlaceOf(item);
    if (!place) break;
    // The item stays highlighted while its menu is up, however it was opened: the pointer
    // moving over the bar or leaving it meanwhile (it may be anywhere after Alt and a letter)
    // does not take the highlight away.
    SetHot(item);
    Repaint();
    const TPoint corner = ClientToScreen(TPoint(place->left, place->bottom));
    int step = 0;
    menuUp_ = true;
    zuvo::platform::PopupBarItemMenu(item, corner.x, corner.y, &step);
    // The command chosen may have freed the bar with its form.
    if (zuvo::platform::forms::Gone(this)) return;
    menuUp_ = false;
    if (step == 0) break;
    item = NeighbourWithMenu(item, step > 0);
  }
  SetHot(nullptr);
}

std::optional<TRect> TMenuBar::PlaceOf(TMenuItem* item) {
  for (const Place& place : Places()) {
    if (place.item == item) return place.rect;
  }
  return std::nullopt;
}

TMenuItem* TMenuBar::NeighbourWithMenu(TMenuItem* from, bool forward) {
  const std::size_t count = Places().size();
  TMenuItem* next = from;
  for (std::size_t tried = 0; tried < count; ++tried) {
    next = NextItem(next, forward);
    if (next == nullptr || next == from) return next;
    if (next->Count() > 0) return next;
  }
  return nullptr;
}

// ---- The mouse -----------------------------------------------------------------------------------

void TMenuBar::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || zuvo::platform::forms::Gone(this)) return;
  // The press opens the menu: no click follows its release.
  mouseCaptured_ = false;
  for (const Place& place : Places()) {
    if (x >= place.rect.left && x < place.rect.right && y >= place.rect.top && y < place.rect.bottom) {
      OpenItem(place.item);
      return;
    }
  }
}

void TMenuBar::MouseMove(TShiftState shift, int x, int y) {
  TCustomControl::MouseMove(shift, x, y);
  if (tracking_ || menuUp_ || zuvo::platform::forms::Gone(this)) return;
  TMenuItem* under = nullptr;
  for (const Place& place : Places()) {
    if (x >= place.rect.left && x < place.rect.right && y >= place.rect.top && y < place.rect.bottom) under = place.item;
  }
  SetHot(under);
}

// ---- The keyboard ----------------------------------------------------------------------------------

TMenuItem* TMenuBar::ItemOfMnemonic(WORD key) {
  for (const Place& place : Places()) {
    if (place.item->Enabled() && IsAccel(key, place.item->Caption())) return place.item;
  }
  return nullptr;
}

TMenuItem* TMenuBar::NextItem(TMenuItem* from, bool forward) {
  std::vector<TMenuItem*> items;
  for (const Place& place : Places()) {
    if (place.item->Enabled()) items.push_back(place.item);
  }
  if (items.empty()) return nullptr;
  auto at = std::find(items.begin(), items.end(), from);
  if (at == items.end()) return forward ? items.front() : items.back();
  const auto count = static_cast<std::ptrdiff_t>(items.size());
  const std::ptrdiff_t index = at - items.begin();
  return items[static_cast<std::size_t>((index + (forward ? 1 : count - 1)) % count)];
}

void TMenuBar::BeginTracking() {
  TMenuItem* first = NextItem(nullptr, true);
  if (first == nullptr || !CanFocus()) return;
  focusBefore_ = GetFocus();
  tracking_ = true;
  SetHot(first);
  SetFocus();
}

void TMenuBar::EndTracking(bool restoreFocus) {
  if (!tracking_) return;
  tracking_ = false;
  SetHot(nullptr);
  const HWND before = focusBefore_;
  focusBefore_ = nullptr;
  if (restoreFocus && HandleAllocated() && GetFocus() == Handle() && before != nullptr && IsWindow(before)) {
    ::SetFocus(before);
  }
}

bool TMenuBar::SystemKey(UINT message, WORD key) {
  if (menu_ == nullptr || !Showing()) return false;
  if (message == WM_SYSKEYDOWN) {
    altAlone_ = key == VK_MENU;
    return false;
  }
  // Alt's own release comes as a plain key-up, Alt being no longer held.
  if ((message != WM_SYSKEYUP && message != WM_KEYUP) || key != VK_MENU || !altAlone_) return false;
  altAlone_ = false;
  if (tracking_) {
    EndTracking(true);
  } else {
    BeginTracking();
  }
  return true;
}

void TMenuBar::KeyDown(WORD& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (!tracking_ || key == 0 || zuvo::platform::forms::Gone(this)) return;
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
      SetHot(NextItem(hot_, key == VK_RIGHT));
      key = 0;
      return;
    case VK_DOWN:
    case VK_UP:
    case VK_RETURN:
      key = 0;
      OpenItem(hot_);
      return;
    case VK_ESCAPE:
      key = 0;
      EndTracking(true);
      return;
    default:
      return;
  }
}

void TMenuBar::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (!tracking_ || key == 0 || zuvo::platform::forms::Gone(this)) return;
  // A letter opens the item it marks; any other character is swallowed while the bar has the keyboard.
  TMenuItem* marked = ItemOfMnemonic(static_cast<unsigned char>(key));
  key = 0;
  if (marked != nullptr) OpenItem(marked);
}

void TMenuBar::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CM_DIALOGCHAR:
      // Alt with an item's mnemonic, from any control of the form.
      if (TMenuItem* marked = Showing() ? ItemOfMnemonic(static_cast<WORD>(message.WParam)) : nullptr) {
        message.Result = 1;
        OpenItem(marked);
        return;
      }
      message.Result = 0;
      return;
    case WM_GETDLGCODE:
      message.Result = tracking_ ? DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS : 0;
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(message);
      if (!zuvo::platform::forms::Gone(this)) EndTracking(false);
      return;
    case CM_MOUSELEAVE:
      TCustomControl::Dispatch(message);
      if (!tracking_ && !menuUp_ && !zuvo::platform::forms::Gone(this)) SetHot(nullptr);
      return;
    default:
      TCustomControl::Dispatch(message);
      return;
  }
}
