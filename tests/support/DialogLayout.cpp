#include "support/DialogLayout.h"

#include "platform/drawing/Gdi.h"
#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/Panel.h"

#include <cstdio>
#include <cstring>

namespace testsupport {

namespace {

// Where each kind of control paints its caption: the caption's box inside the control.
constexpr int kButtonMargin = 4;          // a push button's face keeps 4 pixels on every side
constexpr int kPackageSideCaption = 19;   // the widget package's check and radio boxes
constexpr int kCheckCaption = 17;         // the class library's 13-pixel box and 4-pixel gap
constexpr int kRadioCaption = 16;         // its 12-pixel circle and the gap
constexpr int kGroupCaptionLeft = 8;      // a group box's caption in its top line

std::string Bounds(const TControl& control) {
  char text[64];
  std::snprintf(text, sizeof text, "(%d,%d %dx%d)", control.Left(), control.Top(), control.Width(), control.Height());
  return text;
}

std::string Named(const TControl& control) {
  std::string name = control.Name();
  if (name.empty()) name = control.ClassName();
  return name + " " + Bounds(control);
}

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// The caption as measured: one line, or wrapped at `wrapWidth` when positive.
SIZE Measure(TControl& control, const std::string& caption, bool prefix, int wrapWidth) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, control.Font()->Handle());
  RECT rect{0, 0, wrapWidth > 0 ? wrapWidth : 0, 0};
  const UINT flags = DT_CALCRECT | DT_EXPANDTABS | (prefix ? 0 : DT_NOPREFIX) |
                     (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
  DrawTextA(dc, caption.empty() ? " " : caption.c_str(), -1, &rect, flags);
  SelectObject(dc, old);
  DeleteDC(dc);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// The room a caption has inside its control, and whether it wraps there; false for controls
// whose text is content rather than a caption (edits, lists, grids).
struct CaptionRoom {
  RECT box;
  bool wraps = false;
  bool prefix = true;
};

bool RoomOf(TControl& control, CaptionRoom& room) {
  const int w = control.Width();
  const int h = control.Height();
  const char* kind = control.ClassName();
  if (dynamic_cast<TCheckBox*>(&control) != nullptr || dynamic_cast<TRadioButton*>(&control) != nullptr) {
    int left = dynamic_cast<TCheckBox*>(&control) != nullptr ? kCheckCaption : kRadioCaption;
    if (StartsWith(kind, "TXP")) left = kPackageSideCaption;
    room.box = RECT{left, 0, w, h};
    return true;
  }
  if (dynamic_cast<TButton*>(&control) != nullptr) {
    room.box = RECT{kButtonMargin, kButtonMargin, w - kButtonMargin, h - kButtonMargin};
    return true;
  }
  if (auto* label = dynamic_cast<TLabel*>(&control)) {
    room.box = RECT{0, 0, w, h};
    room.wraps = label->WordWrap();
    room.prefix = label->ShowAccelChar();
    return true;
  }
  if (auto* text = dynamic_cast<TStaticText*>(&control)) {
    room.box = RECT{0, 0, w, h};
    room.prefix = text->ShowAccelChar();
    return true;
  }
  if (dynamic_cast<TGroupBox*>(&control) != nullptr) {
    room.box = RECT{kGroupCaptionLeft, 0, w - kGroupCaptionLeft, h};
    return true;
  }
  if (dynamic_cast<TPanel*>(&control) != nullptr) {
    room.box = RECT{1, 1, w - 1, h - 1};
    return true;
  }
  return false;
}

void CheckCaption(TControl& control, std::vector<std::string>& faults) {
  CaptionRoom room;
  if (!RoomOf(control, room)) return;
  const std::string caption = control.Caption();
  if (caption.empty()) return;
  const int roomWidth = room.box.right - room.box.left;
  const int roomHeight = room.box.bottom - room.box.top;
  const SIZE size = Measure(control, caption, room.prefix, room.wraps ? roomWidth : 0);
  if (size.cx > roomWidth || size.cy > roomHeight) {
    char text[96];
    std::snprintf(text, sizeof text, ": caption needs %dx%d, has %dx%d", static_cast<int>(size.cx),
                  static_cast<int>(size.cy), roomWidth, roomHeight);
    faults.push_back(Named(control) + " \"" + caption + "\"" + text);
  }
}

RECT RectOf(const TControl& control) {
  return RECT{control.Left(), control.Top(), control.Left() + control.Width(), control.Top() + control.Height()};
}

// The controls the dialog placed: those the form owns. A compound control's own parts (a list's
// or a grid's scroll bars, a page control's sheets) are laid out by that control, not by the
// dialog, and a control of no width or height shows nothing.
bool Placed(const TControl& control, const TForm& form) {
  return control.Visible() && control.Owner() == &form && dynamic_cast<const TForm*>(&control) == nullptr &&
         control.Width() > 0 && control.Height() > 0;
}

void CheckChildren(TWinControl& parent, const TForm& form, std::vector<std::string>& faults) {
  std::vector<TControl*> shown;
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* child = parent.Controls(i);
    if (Placed(*child, form)) shown.push_back(child);
  }
  const TRect client = parent.ClientRect();
  for (TControl* child : shown) {
    const RECT r = RectOf(*child);
    if (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom) {
      faults.push_back(Named(*child) + ": outside " + Named(parent) + "'s client area " +
                       std::to_string(client.right) + "x" + std::to_string(client.bottom));
    }
    CheckCaption(*child, faults);
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const RECT a = RectOf(*shown[i]);
      const RECT b = RectOf(*shown[j]);
      if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) faults.push_back(Named(*shown[i]) + " overlaps " + Named(*shown[j]));
    }
  }
  for (TControl* child : shown) {
    if (auto* windowed = dynamic_cast<TWinControl*>(child)) CheckChildren(*windowed, form, faults);
  }
}

}  // namespace

int CaptionWidth(TWinControl& control, const std::string& caption) {
  return static_cast<int>(Measure(control, caption, true, 0).cx);
}

std::vector<std::string> DialogLayoutFaults(TForm& form) {
  std::vector<std::string> faults;
  form.HandleNeeded();
  CheckChildren(form, form, faults);
  return faults;
}

}  // namespace testsupport
