#include "support/DialogLayout.h"

#include "platform/drawing/Gdi.h"
#include "platform/forms/Button.h"
#include "platform/forms/Form.h"
#include "platform/forms/Panel.h"
#include "platform/windows/Message.h"
#include "platform/windows/WinUser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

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

// Marks a line never begins with (they close what precedes them) and marks it never ends with
// (they open what follows them), GBK and ASCII.
constexpr const char* kClosingMarks[] = {"，", "。", "、", "；", "：", "）", "」", "』", "】", "》", "！", "？", "〕",
                                         "〉", "］", "｝", "”", "’", "…", "·", "～", "％", "．", ",", ".", ";",
                                         ":", ")", "]", "}", "!", "?", "%"};
constexpr const char* kOpeningMarks[] = {"（", "「", "『", "【", "《", "〔", "〈", "［", "｛", "“", "‘", "(", "[", "{"};

// The GBK character that starts at `at` (two bytes for a lead byte, else one).
std::string CharacterAt(const std::string& text, std::size_t at) {
  const bool lead = static_cast<unsigned char>(text[at]) >= 0x81 && at + 1 < text.size();
  return text.substr(at, lead ? 2 : 1);
}

// The GBK character that ends the text.
std::string LastCharacter(const std::string& text) {
  std::string last;
  for (std::size_t i = 0; i < text.size(); i += last.size()) last = CharacterAt(text, i);
  return last;
}

template <std::size_t N>
bool OneOf(const std::string& character, const char* const (&marks)[N]) {
  for (const char* mark : marks)
    if (character == mark) return true;
  return false;
}

// A caption that wraps, line by line as its control draws it: no line begins with a closing mark
// or ends with an opening one, and no line holds a run of spaces between its words (a run of
// spaces in a caption marks where the caption means its line to break).
constexpr std::size_t kSpacesThatMarkABreak = 3;

void CheckLines(TControl& control, const CaptionRoom& room, std::vector<std::string>& faults) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, control.Font()->Handle());
  const UINT flags = DT_EXPANDTABS | DT_WORDBREAK | (room.prefix ? 0 : DT_NOPREFIX);
  const std::string caption = control.Caption();
  const std::vector<std::string> lines = zuvo::platform::DrawTextLines(dc, caption.c_str(), room.box.right - room.box.left, flags);
  SelectObject(dc, old);
  DeleteDC(dc);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    std::string problem;
    if (i > 0 && OneOf(CharacterAt(line, 0), kClosingMarks)) problem = "begins with a closing mark";
    if (i + 1 < lines.size() && OneOf(LastCharacter(line), kOpeningMarks)) problem = "ends with an opening mark";
    const std::size_t text = line.find_first_not_of(' ');
    const std::size_t gap = line.find(std::string(kSpacesThatMarkABreak, ' '), text == std::string::npos ? 0 : text);
    if (gap != std::string::npos && line.find_first_not_of(' ', gap) != std::string::npos)
      problem = "runs on past the spaces that mark its break";
    if (!problem.empty()) {
      faults.push_back(Named(control) + " \"" + caption + "\": line " + std::to_string(i + 1) + " \"" + line + "\" " +
                       problem);
    }
  }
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
  // A static text draws its caption wrapped at its width, whatever its height.
  if (room.wraps || dynamic_cast<TStaticText*>(&control) != nullptr) CheckLines(control, room, faults);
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

// A picture covering the parent's whole client area: the background the other controls lie on.
bool Background(const TControl& control, const TRect& client) {
  const bool picture = dynamic_cast<const TImage*>(&control) != nullptr || dynamic_cast<const TPaintBox*>(&control) != nullptr;
  return picture && control.Left() <= client.left &&
         control.Top() <= client.top && control.Left() + control.Width() >= client.right &&
         control.Top() + control.Height() >= client.bottom;
}

void CheckChildren(TWinControl& parent, const TForm& form, const std::vector<std::string>& clipped,
                   std::vector<std::string>& faults) {
  std::vector<TControl*> shown;
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* child = parent.Controls(i);
    if (Placed(*child, form)) shown.push_back(child);
  }
  const TRect client = parent.ClientRect();
  for (TControl* child : shown) {
    const RECT r = RectOf(*child);
    const bool clippedOnPurpose = std::find(clipped.begin(), clipped.end(), child->Name()) != clipped.end();
    if (!clippedOnPurpose &&
        (r.left < client.left || r.top < client.top || r.right > client.right || r.bottom > client.bottom)) {
      faults.push_back(Named(*child) + ": outside " + Named(parent) + "'s client area " +
                       std::to_string(client.right) + "x" + std::to_string(client.bottom));
    }
    CheckCaption(*child, faults);
  }
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      if (Background(*shown[i], client) || Background(*shown[j], client)) continue;
      const RECT a = RectOf(*shown[i]);
      const RECT b = RectOf(*shown[j]);
      if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) faults.push_back(Named(*shown[i]) + " overlaps " + Named(*shown[j]));
    }
  }
  for (TControl* child : shown) {
    if (auto* windowed = dynamic_cast<TWinControl*>(child)) CheckChildren(*windowed, form, clipped, faults);
  }
}

}  // namespace

namespace {

// The columns left of a window over a title that stay clear: a field cut by the window inks them.
constexpr int kClearColumnsBeforeWindow = 3;

void RecordText(void* context, HDC dc, int x, int y, const char* text, int count) {
  SIZE size{};
  GetTextExtentPoint32A(dc, text, count, &size);
  int inked = count;
  while (inked > 0 && text[inked - 1] == ' ') --inked;
  SIZE ink{};
  if (inked > 0) GetTextExtentPoint32A(dc, text, inked, &ink);
  static_cast<std::vector<DrawnText>*>(context)->push_back(DrawnText{x, y, static_cast<int>(size.cx), static_cast<int>(size.cy),
                                                                     static_cast<int>(ink.cx),
                                                                     std::string(text, static_cast<std::size_t>(count))});
}

// The shown child windows of `view` that reach into its rows [0, bandHeight), in client pixels.
std::vector<RECT> WindowsOverBand(HWND view, int bandHeight) {
  std::vector<RECT> over;
  for (HWND child = GetWindow(view, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT bounds{};
    GetWindowRect(child, &bounds);
    POINT topLeft{bounds.left, bounds.top};
    POINT bottomRight{bounds.right, bounds.bottom};
    ScreenToClient(view, &topLeft);
    ScreenToClient(view, &bottomRight);
    if (topLeft.y < bandHeight && bottomRight.y > 0 && bottomRight.x > topLeft.x)
      over.push_back(RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y});
  }
  return over;
}

}  // namespace

std::vector<DrawnText> DrawnTexts(const std::function<void()>& paint) {
  std::vector<DrawnText> drawn;
  zuvo::platform::SetTextOutObserverForTest(&RecordText, &drawn);
  paint();
  zuvo::platform::SetTextOutObserverForTest(nullptr, nullptr);
  return drawn;
}

std::vector<std::string> TitleFaults(TWinControl& view, int bandHeight, const std::function<void()>& paint,
                                     const std::vector<std::string>& firstFields) {
  std::vector<std::string> faults;
  std::vector<DrawnText> drawn = DrawnTexts(paint);
  zuvo::platform::ProcessPendingMessages();
  drawn.erase(std::remove_if(drawn.begin(), drawn.end(), [&](const DrawnText& t) { return t.y < 0 || t.y >= bandHeight; }),
              drawn.end());

  const std::vector<RECT> over = WindowsOverBand(view.Handle(), bandHeight);
  auto covered = [&](const DrawnText& t) {
    for (const RECT& r : over)
      if (t.x < r.right && t.x + t.width > r.left) return true;
    return false;
  };
  for (const DrawnText& t : drawn) {
    if (covered(t))
      faults.push_back("\"" + t.text + "\" at x " + std::to_string(t.x) + ".." + std::to_string(t.x + t.width) + " lies under a window over the title");
  }
  for (const std::string& field : firstFields) {
    const bool shown = std::any_of(drawn.begin(), drawn.end(), [&](const DrawnText& t) {
      return t.text.find(field) != std::string::npos && !covered(t);
    });
    if (!shown) faults.push_back("the title shows no \"" + field + "\" whole (" + std::to_string(view.ClientWidth()) + " wide)");
  }

  // Read back: the view's own pixels in the band from a few columns left of each window to its
  // right edge show the band's background only (the colour most of the band has).
  HDC dc = GetDC(view.Handle());
  std::map<COLORREF, int> counts;
  for (int y = 0; y < bandHeight; ++y)
    for (int x = 0; x < view.ClientWidth(); ++x) ++counts[GetPixel(dc, x, y)];
  COLORREF background = 0;
  int most = -1;
  for (const auto& [colour, count] : counts) {
    if (count > most) {
      most = count;
      background = colour;
    }
  }
  for (const RECT& r : over) {
    int inked = 0;
    for (int y = std::max<int>(r.top, 0); y < std::min<int>(r.bottom, bandHeight); ++y)
      for (int x = std::max<int>(r.left - kClearColumnsBeforeWindow, 0); x < r.right; ++x) inked += GetPixel(dc, x, y) != background ? 1 : 0;
    if (inked > 0) {
      faults.push_back("the title inks " + std::to_string(inked) + " pixels at or just left of the window at " + std::to_string(r.left) +
                       "," + std::to_string(r.top) + ".." + std::to_string(r.right) + "," + std::to_string(r.bottom));
    }
  }
  ReleaseDC(view.Handle(), dc);
  return faults;
}

std::vector<std::string> LabelLines(TLabel& label) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, label.Font()->Handle());
  const UINT flags = DT_EXPANDTABS | (label.WordWrap() ? DT_WORDBREAK : 0) | (label.ShowAccelChar() ? 0 : DT_NOPREFIX);
  const std::string caption = label.Caption();
  std::vector<std::string> lines = zuvo::platform::DrawTextLines(dc, caption.c_str(), label.Width(), flags);
  SelectObject(dc, old);
  DeleteDC(dc);
  return lines;
}

std::vector<std::string> LabelInk(TLabel& label) {
  TWinControl* parent = label.Parent();
  if (parent == nullptr) return {};
  TWinControl* top = parent;
  while (top->Parent() != nullptr) top = top->Parent();
  if (auto* form = dynamic_cast<TForm*>(top)) form->Show();
  parent->Repaint();
  zuvo::platform::ProcessPendingMessages();
  HDC dc = GetDC(parent->Handle());
  std::vector<std::vector<COLORREF>> pixels(static_cast<std::size_t>(label.Height()));
  std::map<COLORREF, int> counts;
  for (int y = 0; y < label.Height(); ++y) {
    for (int x = 0; x < label.Width(); ++x) {
      const COLORREF colour = GetPixel(dc, label.Left() + x, label.Top() + y);
      pixels[static_cast<std::size_t>(y)].push_back(colour);
      ++counts[colour];
    }
  }
  ReleaseDC(parent->Handle(), dc);
  COLORREF background = 0;
  int most = -1;
  for (const auto& [colour, count] : counts) {
    if (count > most) {
      most = count;
      background = colour;
    }
  }
  std::vector<std::string> rows;
  for (const std::vector<COLORREF>& row : pixels) {
    std::string ink;
    for (COLORREF colour : row) ink += colour == background ? '.' : '#';
    rows.push_back(ink);
  }
  return rows;
}

std::vector<std::string> TextInk(TLabel& label, const std::vector<std::string>& lines) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, std::max(1, label.Width()), std::max(1, label.Height()));
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  RECT all{0, 0, label.Width(), label.Height()};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HGDIOBJ oldFont = SelectObject(dc, label.Font()->Handle());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    RECT box{0, static_cast<LONG>(i) * metrics.tmHeight, label.Width(), label.Height()};
    DrawTextA(dc, lines[i].c_str(), -1, &box, DT_SINGLELINE | DT_NOPREFIX);
  }
  std::vector<std::string> rows;
  for (int y = 0; y < label.Height(); ++y) {
    std::string ink;
    for (int x = 0; x < label.Width(); ++x) ink += GetPixel(dc, x, y) == RGB(255, 255, 255) ? '.' : '#';
    rows.push_back(ink);
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return rows;
}

int CaptionWidth(TWinControl& control, const std::string& caption) {
  return static_cast<int>(Measure(control, caption, true, 0).cx);
}

std::vector<std::string> DialogLayoutFaults(TForm& form, const std::vector<std::string>& clippedOnPurpose) {
  std::vector<std::string> faults;
  form.HandleNeeded();
  CheckChildren(form, form, clippedOnPurpose, faults);
  return faults;
}

}  // namespace testsupport
