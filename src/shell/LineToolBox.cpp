#include "shell/LineToolBox.h"

#include "platform/forms/Button.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/WinUser.h"
#include "shell/MainFrame.h"
#include "shell/ViewSurfaces.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <initializer_list>
#include <vector>

namespace {

constexpr int kToolBoxClientWidth = 115;
constexpr int kToolBoxClientHeight = 259;
constexpr int kColumnStep = 26;

struct ButtonPlace {
  int tag;
  int column;
  int row;
  const char* hint;
};

// Three columns 26 pixels apart, ten rows; B19 closes the last row twice as wide.
constexpr ButtonPlace kLayout[] = {
    {1, 0, 0, "两点直线"},    {2, 1, 0, "两点线段"},      {3, 2, 0, "平行线"},
    {24, 0, 1, "水平线"},     {25, 1, 1, "垂直线"},       {8, 2, 1, "矩形"},
    {26, 0, 2, "上45度"},     {27, 1, 2, "下45度"},       {4, 2, 2, "正弦线"},
    {7, 0, 3, "圆弧"},        {12, 1, 3, "速阻线"},       {9, 2, 3, "甘氏线"},
    {5, 0, 4, "黄金分割线"},  {6, 1, 4, "百分比线"},      {29, 2, 4, "复杂百分比"},
    {11, 0, 5, "周期线"},     {10, 1, 5, "费波拉契周期"}, {13, 2, 5, "线形回归带"},
    {14, 0, 6, "回归通道"},   {15, 1, 6, "文字"},         {28, 2, 6, "螺历"},
    {16, 0, 7, "上箭头"},     {22, 1, 7, "右上箭头"},     {23, 2, 7, "左上箭头"},
    {17, 0, 8, "下箭头"},     {20, 1, 8, "右下箭头"},     {21, 2, 8, "左下箭头"},
    {18, 0, 9, "删除画线"},   {19, 1, 9, "全部删除"},
};
static_assert(std::size(kLayout) == TLineToolBox::kLastTool);

// ---- Glyphs ---------------------------------------------------------------------------------
// Each glyph is drawn on a 16 x 16 grid inside an 18 x 18 picture whose border stays in the
// transparent colour (the speed button takes the bottom-left pixel's colour as transparent).
constexpr int kGlyphSize = 18;
constexpr COLORREF kTransparent = 0x00FF00FF;
constexpr COLORREF kStrokeInk = 0x00800000;        // dark blue strokes
constexpr COLORREF kUpInk = 0x000000D0;      // rising arrows red
constexpr COLORREF kDownInk = 0x00008000;    // falling arrows green
constexpr COLORREF kEraseInk = 0x000000C0;

using Points = std::vector<POINT>;

class GlyphPainter {
 public:
  explicit GlyphPainter(HDC dc) : dc_(dc) {}

  void Line(std::initializer_list<POINT> points, COLORREF colour = kStrokeInk) {
    Points shifted = Shift(points);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc_, pen);
    Polyline(dc_, shifted.data(), static_cast<int>(shifted.size()));
    // Polyline leaves out its last point.
    SetPixel(dc_, shifted.back().x, shifted.back().y, colour);
    SelectObject(dc_, old);
    DeleteObject(pen);
  }
  void Fill(const Points& points, COLORREF colour) {
    Points shifted = Shift(points);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ oldPen = SelectObject(dc_, pen);
    HGDIOBJ oldBrush = SelectObject(dc_, brush);
    Polygon(dc_, shifted.data(), static_cast<int>(shifted.size()));
    SelectObject(dc_, oldBrush);
    SelectObject(dc_, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
  }
  void Arc(int left, int top, int right, int bottom) {
    HPEN pen = CreatePen(PS_SOLID, 1, kStrokeInk);
    HGDIOBJ old = SelectObject(dc_, pen);
    ::Arc(dc_, left + 1, top + 1, right + 1, bottom + 1, right + 1, (top + bottom) / 2 + 1, left + 1,
          (top + bottom) / 2 + 1);
    SelectObject(dc_, old);
    DeleteObject(pen);
  }

 private:
  static Points Shift(std::initializer_list<POINT> points) { return Shift(Points(points)); }
  static Points Shift(Points points) {
    for (POINT& p : points) {
      ++p.x;
      ++p.y;
    }
    return points;
  }
  HDC dc_;
};

// The arrow pointing up and right; the other diagonal arrows are its mirror images.
const Points kUpRightArrow = {{14, 1}, {14, 9}, {11, 6}, {4, 13}, {2, 11}, {9, 4}, {6, 1}};
const Points kUpArrow = {{7, 0}, {14, 7}, {10, 7}, {10, 15}, {5, 15}, {5, 7}, {0, 7}};

Points Mirrored(Points points, bool horizontally, bool vertically) {
  for (POINT& p : points) {
    if (horizontally) p.x = 15 - p.x;
    if (vertically) p.y = 15 - p.y;
  }
  return points;
}

void PaintGlyph(HDC dc, int tag) {
  GlyphPainter g(dc);
  switch (tag) {
    case 1:   // straight line through two marked points
      g.Line({{0, 15}, {15, 0}});
      g.Line({{3, 10}, {5, 10}, {5, 12}, {3, 12}, {3, 10}});
      g.Line({{10, 3}, {12, 3}, {12, 5}, {10, 5}, {10, 3}});
      break;
    case 2:   // segment between two marked ends
      g.Line({{3, 12}, {12, 3}});
      g.Line({{1, 12}, {3, 12}, {3, 14}, {1, 14}, {1, 12}});
      g.Line({{12, 1}, {14, 1}, {14, 3}, {12, 3}, {12, 1}});
      break;
    case 3:
      g.Line({{0, 10}, {10, 0}});
      g.Line({{5, 15}, {15, 5}});
      break;
    case 4:
      g.Line({{0, 8}, {1, 5}, {2, 3}, {4, 2}, {6, 4}, {7, 7}, {8, 10}, {10, 13}, {12, 13}, {14, 10}, {15, 7}});
      break;
    case 5:   // golden section: uneven levels
      g.Line({{0, 1}, {15, 1}});
      g.Line({{0, 6}, {15, 6}});
      g.Line({{0, 9}, {15, 9}});
      g.Line({{0, 14}, {15, 14}});
      g.Line({{2, 14}, {13, 1}});
      break;
    case 6:   // percentage: even levels
      g.Line({{0, 1}, {15, 1}});
      g.Line({{0, 5}, {15, 5}});
      g.Line({{0, 10}, {15, 10}});
      g.Line({{0, 14}, {15, 14}});
      break;
    case 7:
      g.Arc(0, 3, 16, 25);
      g.Line({{0, 14}, {15, 14}});
      break;
    case 8:
      g.Line({{2, 3}, {13, 3}, {13, 12}, {2, 12}, {2, 3}});
      break;
    case 9:   // Gann fan
      g.Line({{0, 15}, {15, 0}});
      g.Line({{0, 15}, {15, 5}});
      g.Line({{0, 15}, {15, 10}});
      g.Line({{0, 15}, {5, 0}});
      g.Line({{0, 15}, {10, 0}});
      break;
    case 10:  // Fibonacci cycle: gaps of 2, 3, 5
      for (int x : {0, 2, 5, 10, 15}) g.Line({{x, 1}, {x, 14}});
      break;
    case 11:
      for (int x : {1, 5, 9, 13}) g.Line({{x, 1}, {x, 14}});
      break;
    case 12:  // speed resistance
      g.Line({{0, 15}, {15, 1}});
      g.Line({{0, 15}, {15, 6}});
      g.Line({{0, 15}, {15, 10}});
      break;
    case 13:  // regression zone: a line and its band
      g.Line({{0, 8}, {15, 2}});
      g.Line({{0, 13}, {15, 7}});
      g.Line({{0, 3}, {3, 2}});
      g.Line({{6, 1}, {9, 0}});
      break;
    case 14:  // regression channel
      g.Line({{0, 5}, {15, 0}});
      g.Line({{0, 10}, {15, 5}});
      g.Line({{0, 15}, {15, 10}});
      break;
    case 15:  // a letter A
      g.Line({{2, 15}, {7, 1}, {8, 1}, {13, 15}});
      g.Line({{5, 9}, {10, 9}});
      break;
    case 16: g.Fill(kUpArrow, kUpInk); break;
    case 17: g.Fill(Mirrored(kUpArrow, false, true), kDownInk); break;
    case 18:  // eraser: a cross
      g.Line({{2, 2}, {13, 13}}, kEraseInk);
      g.Line({{2, 13}, {13, 2}}, kEraseInk);
      g.Line({{3, 2}, {14, 13}}, kEraseInk);
      g.Line({{3, 13}, {14, 2}}, kEraseInk);
      break;
    case 19:  // delete all: crossed-out lines
      g.Line({{0, 12}, {12, 0}});
      g.Line({{3, 15}, {15, 3}});
      g.Line({{1, 1}, {14, 14}}, kEraseInk);
      g.Line({{1, 14}, {14, 1}}, kEraseInk);
      break;
    case 20: g.Fill(Mirrored(kUpRightArrow, false, true), kDownInk); break;
    case 21: g.Fill(Mirrored(kUpRightArrow, true, true), kDownInk); break;
    case 22: g.Fill(kUpRightArrow, kUpInk); break;
    case 23: g.Fill(Mirrored(kUpRightArrow, true, false), kUpInk); break;
    case 24: g.Line({{0, 8}, {15, 8}}); break;
    case 25: g.Line({{8, 0}, {8, 15}}); break;
    case 26:
      g.Line({{0, 15}, {15, 0}});
      g.Line({{0, 15}, {15, 15}});
      break;
    case 27:
      g.Line({{0, 0}, {15, 15}});
      g.Line({{0, 0}, {15, 0}});
      break;
    case 28:  // a small calendar
      g.Line({{1, 2}, {14, 2}, {14, 14}, {1, 14}, {1, 2}});
      g.Line({{1, 5}, {14, 5}});
      g.Line({{1, 9}, {14, 9}});
      g.Line({{5, 5}, {5, 14}});
      g.Line({{10, 5}, {10, 14}});
      break;
    case 29:  // complex percentage: eighths and thirds
      for (int y : {0, 2, 4, 6, 8, 10, 12, 15}) g.Line({{0, y}, {15, y}});
      g.Line({{0, 5}, {15, 5}}, kUpInk);
      g.Line({{0, 11}, {15, 11}}, kUpInk);
      break;
    default:
      break;
  }
}

// A new picture of the tag's glyph (the caller deletes it), or null.
HBITMAP MakeGlyph(int tag) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return nullptr;
  HBITMAP bitmap = CreateCompatibleBitmap(dc, kGlyphSize, kGlyphSize);
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH background = CreateSolidBrush(kTransparent);
    const RECT all{0, 0, kGlyphSize, kGlyphSize};
    FillRect(dc, &all, background);
    DeleteObject(background);
    PaintGlyph(dc, tag);
    SelectObject(dc, old);
  }
  DeleteDC(dc);
  return bitmap;
}

}  // namespace

TLineToolBox::TLineToolBox(TComponent* owner) : TForm(owner), frame_(dynamic_cast<TMFrame*>(owner)) {
  SetName("LineToolBox");
  SetCaption("画线");
  SetBorderStyle(bsToolWindow);
  Font()->SetName("Tahoma");
  SetClientWidth(kToolBoxClientWidth);
  SetClientHeight(kToolBoxClientHeight);
  for (const ButtonPlace& place : kLayout) {
    std::string name = "B";
    name += std::to_string(place.tag);
    const bool wide = place.tag == kDeleteAllTool;
    auto* button = PlaceControl<TSpeedButton>(this, this, name.c_str(), place.column * kColumnStep,
                                              place.row * kColumnStep, wide ? 2 * kButtonSize + 1 : kButtonSize,
                                              kButtonSize);
    button->SetTag(place.tag);
    button->SetFlat(true);
    button->SetHint(place.hint);
    button->SetShowHint(true);
    if (HBITMAP glyph = MakeGlyph(place.tag)) {
      button->SetGlyph(glyph);
      DeleteObject(glyph);
    }
    if (place.tag == kCycleTableTool) {
      button->SetGroupIndex(kCycleTableGroup);
      button->SetAllowAllUp(true);
      button->OnClick = Handler(this, &TLineToolBox::B28Click);
    } else {
      if (place.tag != kDeleteAllTool) {
        button->SetGroupIndex(kToolGroup);
        button->SetAllowAllUp(true);
      }
      button->OnClick = Handler(this, &TLineToolBox::BClick);
    }
    Buttons[static_cast<std::size_t>(place.tag)] = button;
  }
  OnClose = Handler(this, &TLineToolBox::FormClose);
}

TSpeedButton* TLineToolBox::Button(int tag) const {
  return tag >= kFirstTool && tag <= kLastTool ? Buttons[static_cast<std::size_t>(tag)] : nullptr;
}

bool TLineToolBox::ButtonDown(int tag) const {
  const TSpeedButton* button = Button(tag);
  return button != nullptr && button->Down();
}

void TLineToolBox::SetButtonDown(int tag, bool down) {
  if (TSpeedButton* button = Button(tag)) button->SetDown(down);
}

void TLineToolBox::ReleaseToolButton(int currentTool) { SetButtonDown(currentTool, false); }

void TLineToolBox::BClick(TObject* sender) {
  auto* button = dynamic_cast<TSpeedButton*>(sender);
  if (button == nullptr || frame_ == nullptr) return;
  const int tag = button->Tag();
  if (tag == kDeleteAllTool) {
    // Delete-all belongs to no group: the chosen tool's button is raised with the tool, so the
    // palette never shows a tool that is no longer chosen.
    ReleaseToolButton(frame_->LineTool);
    frame_->LineTool = -1;
    DeleteAllLinesAfterAsking(*frame_);
    return;
  }
  frame_->LineTool = button->Down() ? tag : -1;
}

void TLineToolBox::B28Click(TObject*) {
  if (frame_ == nullptr) return;
  if (TTechForm* chart = ActiveKLineChart(*frame_)) ShowCycleDateTable(*chart, ButtonDown(kCycleTableTool));
}

void TLineToolBox::FormClose(TObject*, TCloseAction& action) {
  action = caHide;
  if (frame_ == nullptr) return;
  // A hidden palette leaves no tool chosen: the chart would otherwise go on placing figures of
  // a tool the user can no longer see.
  ReleaseToolButton(frame_->LineTool);
  frame_->LineTool = -1;
  if (frame_->LineBtn != nullptr) frame_->LineBtn->SetDown(false);
  ForEachCellBackwards(frame_->PageWindow(), [](TMultiViewChild* cell) {
    auto* chart = dynamic_cast<TTechForm*>(cell);
    if (chart != nullptr && cell->attr.kind == VIEW_KLINE && chart->NLine != nullptr) chart->NLine->SetChecked(false);
  });
}

void TLineToolBox::WndProc(TMessage& message) {
  switch (message.Msg) {
    case WM_ACTIVATE:
      if (message.WParamLo() != WA_INACTIVE) {
        if (frame_ != nullptr && frame_->HandleAllocated()) SetActiveWindow(frame_->Handle());
        message.Result = 0;
        return;
      }
      break;
    case WM_MOUSEACTIVATE:
      message.Result = MA_NOACTIVATE;
      return;
    default:
      break;
  }
  TForm::WndProc(message);
}

// ---- Shared with the main window's line menu --------------------------------------------------

TTechForm* ActiveKLineChart(const TMFrame& frame) {
  TMultiViewChild* active = frame.ActiveView();
  if (active == nullptr || active->attr.kind != VIEW_KLINE) return nullptr;
  return dynamic_cast<TTechForm*>(active);
}

bool DeleteAllLinesAfterAsking(TMFrame& frame) {
  if (ActiveKLineChart(frame) == nullptr) return false;
  HWND owner = frame.HandleAllocated() ? frame.Handle() : nullptr;
  if (MessageBoxA(owner, "删除所有的自画线吗？  ", "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) return false;
  // The chart may have gone, or another become active, while the question was open.
  TTechForm* chart = ActiveKLineChart(frame);
  if (chart == nullptr) return false;
  chart->DeleteAllLines();
  return true;
}

void ShowCycleDateTable(TTechForm& chart, bool shown) {
  chart.spiralShown = shown;
  chart.Invalidate();
}
