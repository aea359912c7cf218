#include "views/F10form.h"

#include "data/CacheFiles.h"
#include "data/MarketData.h"
#include "data/ThemeEntries.h"
#include "data/UtilData.h"
#include "net/ServerRefusals.h"
#include "platform/forms/Canvas.h"
#include "platform/drawing/Gdi.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "shell/NavList.h"
#include "shell/ShellHost.h"
#include "shell/SmallWindows.h"
#include "shell/ViewHelpers.h"
#include "views/InfoRequests.h"
#include "views/ViewsShared.h"

#include <algorithm>
#include <cstring>

namespace zuvo::views {
namespace {

// Header geometry.
constexpr int kBoxLeft = 10;
constexpr int kBoxRight = 85;
constexpr int kTabLeft = 95;
constexpr int kTabPitch = 75;
constexpr int kTabTextWidth = 75;   // text and hit width; the frame is one pixel wider
constexpr int kTabFrameWidth = 76;
constexpr int kNeighbourLeft = 105;
constexpr int kNeighbourRight = 190;
constexpr int kRowTop = 2;
constexpr int kRowHeight = 24;
constexpr int kCellBottom = 26;      // bottom of the top row's cells
constexpr int kSecondRowTop = 25;    // the second row's frame overlaps the first by a pixel
constexpr int kSecondRowBottom = 50;
constexpr int kColumnsWidthBase = 210;
constexpr int kMaxColumns = 8;
constexpr int kHeaderHeight = 64;
constexpr int kHintHeight = 24;
constexpr int kLineY = 56;
constexpr int kHintTop = 50;
constexpr int kHintBottom = 74;
constexpr int kHintMargin = 10;

// Colour entries (COLORnn is entry nn - 1).

constexpr char kHint[] = "请放大窗口查看完整内容。";
constexpr char kHeaderFace[] = "宋体";
constexpr int kHeaderFontHeight = 14;

// The index is asked only for market numbers up to this; the section texts of any market.
constexpr int kLastIndexMarket = 3;

const InfoMineRecord kNoRecord{};

using zuvo::views::HasRight;

using zuvo::views::Field;

void DrawCentred(HDC dc, const std::string& text, int left, int top, int right, int bottom) {
  RECT box{left, top, right, bottom};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

}  // namespace

int F10TabColumns(int width) { return std::max(0, std::min(kMaxColumns, (width - kColumnsWidthBase) / kTabPitch)); }

int F10PaneHeight(int width, int height) {
  return std::max(0, height - kHeaderHeight - (width < kF10FullWidth ? kHintHeight : 0));
}

int F10HeaderLineY(int width) { return width < kF10FullWidth ? kLineY + kHintHeight : kLineY; }

F10Hit F10HitTest(int width, int x, int y) {
  const int columns = F10TabColumns(width);
  for (int i = 0; i < 2; ++i) {
    if (y < kRowTop + kRowHeight * i || y >= kCellBottom + kRowHeight * i) continue;
    for (int j = 0; j < columns; ++j) {
      if (x >= kTabLeft + kTabPitch * j && x < kTabLeft + kTabTextWidth + kTabPitch * j)
        return {F10Hit::kTab, j + columns * i};
    }
  }
  const int left = kNeighbourLeft + kTabPitch * columns;
  if (x >= left && x < kNeighbourRight + kTabPitch * columns) {
    if (y >= kRowTop && y < kCellBottom) return {F10Hit::kPrevious, -1};
    if (y >= kCellBottom && y < kSecondRowBottom) return {F10Hit::kNext, -1};
  }
  return {};
}

std::string F10TabTitle(const InfoMineRecord& record) {
  const std::string title = InfoMineTitle(record);
  return title.substr(0, zuvo::platform::gbk::CutLength(title, kF10TabTitleBytes));
}

int StepListPosition(int position, int count, bool next) {
  if (count < 1) return 0;
  position = std::clamp(position, 0, count - 1);
  return next ? (position + 1) % count : (position + count - 1) % count;
}

TChildView* MakeF10View(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                        EArray<VIEW_ATTR_12>* history, PageNode* node) {
  return new TF10View(owner, source, data, history, node);
}

}  // namespace zuvo::views

using namespace zuvo::views;

TF10View::TF10View(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                   EArray<VIEW_ATTR_12>* history, PageNode* node)
    : TTextForm(owner, source, data, history, node) {
  AdoptViewAttr(source, VIEW_F10, &attr);
  if (source != nullptr) {
    // The page window added the reference this view now holds; an id whose list is gone
    // resolves to nothing and is not held.
    const std::uint32_t id = source->NavListId();
    navListId = navlist::Resolve(id) != nullptr ? id : 0;
    navPosition = navListId != 0 ? source->NavPosition() : 0;
  }
  // The view keeps the list in its own fields: a copy of its record must not look like a
  // second holder.
  attr.SetNavListId(0);
  attr.SetNavPosition(0);

  BuildForm();
  ViewApplyColors();
  section_ = 0;
  image_.fill(InfoMineRecord{});
  recordCount_ = 0;
  ViewUpdateHotKeys();
}

TF10View::~TF10View() { DropNavList(); }

void TF10View::BuildForm() {
  RichEdit1 = new TRichEdit(this);
  RichEdit1->SetName("RichEdit1");
  RichEdit1->SetParent(this);
  RichEdit1->SetAlign(alBottom);
  pane_ = std::make_unique<TTextPane>(RichEdit1);
  pane_->SetUpReadOnly(true, true);
  RichEdit1->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { RichEdit1KeyDown(sender, key, shift); };
  RichEdit1->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    RichEdit1MouseDown(sender, button, shift, x, y);
  };

  PopupMenu1 = new TPopupMenu(this);
  const auto item = [this](const char* name, const char* caption, void (TF10View::*handler)(TObject*)) {
    return AddPopupItem(this, PopupMenu1, name, caption, handler);
  };
  NTXTS1 = item("NTXTS1", "联动(&S)", &TF10View::NTXTS1Click);
  NTXTS1->SetVisible(false);
  B1 = item("B1", "后退        ESC", &TF10View::B1Click);
  NMVCS11 = item("NMVCS11", "-", nullptr);
  N1 = item("N1", "复制(&C)", &TF10View::N1Click);
  N2 = item("N2", "另存为(&A)", &TF10View::N2Click);
  N6 = item("N6", "-", nullptr);
  N5 = item("N5", "打印(&P)", &TF10View::N5Click);
  PopupMenu1->OnPopup = [this](TObject* sender) { PopupMenu1Popup(sender); };
  RichEdit1->SetPopupMenu(PopupMenu1);

  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetOptions(TOpenOptions{ofOverwritePrompt, ofPathMustExist, ofNoReadOnlyReturn, ofNoChangeDir,
                                       ofHideReadOnly, ofEnableSizing});
  PrintDialog1 = new TPrintDialog(this);

  OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    FormMouseDown(sender, button, shift, x, y);
  };
  OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { FormKeyDown(sender, key, shift); };
  OnResize = [this](TObject* sender) { FormResize(sender); };
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
  FormResize(this);
}

const InfoMineRecord& TF10View::SectionRecord(int k) const {
  return k >= 0 && k < kInfoViewRecords ? image_[static_cast<std::size_t>(k)] : kNoRecord;
}

// ---- The view interface ----------------------------------------------------------------------

int TF10View::ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra) {
  switch (code) {
    case VN_SHOWINSTRUMENT: {
      // The sender added a reference for this view to the list it hands over; the list held
      // before is given back after the new one is taken, so the same list handed again stays.
      const std::uint32_t previous = navListId;
      navListId = 0;
      navPosition = 0;
      if (extra != 0) {
        const auto* record = reinterpret_cast<const VIEW_ATTR_12*>(extra);
        const std::uint32_t id = record->NavListId();
        if (navlist::Resolve(id) != nullptr) {
          navListId = id;
          navPosition = record->NavPosition();
        }
      }
      navlist::Release(previous);
      attr.instrument = instrument;
      attr.currentBlock = static_cast<std::uint32_t>(arg);
      Reload();
      break;
    }
    case VN_INFOLINKS:
      if (instrument != attr.instrument) break;
      if (arg == 0) {
        // The index arrived (or was refused): it is read as it is, never asked for again.
        ReloadArrived();
      } else {
        // An arriving text never asks again, even when the server's text is empty.
        ShowSection(0);
      }
      break;
    case VN_TIMER:
      // A page-cycle step scrolls the text a page, and moves no keys.
      if (arg == 0 && RichEdit1->HandleAllocated()) SendMessageA(RichEdit1->Handle(), EM_SCROLL, SB_PAGEDOWN, 0);
      break;
    case VN_FONTSTEP: {
      const int change = StepTextSize(textStep, arg);
      if (change != 0) {
        RichEdit1->Font()->SetSize(RichEdit1->Font()->Size() + change);
        RichEdit1->Font()->SetCharset(DEFAULT_CHARSET);
      }
      break;
    }
    default:
      break;
  }
  return 1;
}

void TF10View::ViewPrint() { pane_->Print(PrintDialog1); }

void TF10View::InitView() {
  pane_->EnableLinks();
  // A queued request answers later as code 14 with value 0.
  if (RequestIndex()) return;
  LoadIndex();
  ShowSection(1);
}

void TF10View::ViewApplyColors() {
  const COLORREF background = ColorTable[kColor27];
  RichEdit1->SetColor(static_cast<TColor>(background));
  const FontRecord& font = FontTable[kFont02];
  RichEdit1->Font()->SetName(Field(font.face, sizeof font.face));
  RichEdit1->Font()->SetSize(font.height + textStep - 1);
  RichEdit1->Font()->SetCharset(DEFAULT_CHARSET);
  RichEdit1->Font()->SetColor(static_cast<TColor>(ColorTable[kColor46]));
  SetColor(static_cast<TColor>(background));
  if (cmdBox != nullptr) {
    cmdBox->background = background;
    cmdBox->Redraw();
  }
  Invalidate();
}

// ---- The texts -------------------------------------------------------------------------------

bool TF10View::RequestIndex() {
  const STKPTR instrument = attr.instrument;
  IInfoRequests& requests = InfoRequests();
  if (!requests.Connected() || instrument.market > kLastIndexMarket || GetInstrumentRecord(instrument) == nullptr ||
      !HasRight(instrument)) {
    return false;
  }
  return requests.RequestInfoMineIndex(instrument.market, instrument.index, static_cast<int>(kF10InfoKind),
                                       static_cast<std::uint32_t>(requesterId));
}

void TF10View::LoadIndex() {
  section_ = 0;
  image_.fill(InfoMineRecord{});
  recordCount_ = 0;
  std::string indexPath;
  if (InfoMinePaths(attr.instrument, kF10InfoKind, &indexPath, nullptr)) {
    const std::vector<InfoMineRecord> records = ReadInfoMineIndexHead(indexPath, kInfoViewRecords);
    recordCount_ = static_cast<int>(std::min<std::size_t>(records.size(), image_.size()));
    std::copy_n(records.begin(), recordCount_, image_.begin());
  }
  Invalidate();
}

void TF10View::ShowSection(int request) {
  pane_->Clear();
  const InfoMineRecord& record = SectionRecord(section_);
  if (!InfoMineHasSection(record)) return;
  std::string textPath;
  InfoMineSection section;
  if (InfoMinePaths(attr.instrument, kF10InfoKind, nullptr, &textPath)) section = ReadInfoMineSection(textPath, record);
  if (section.textFileOpened && !section.empty) {
    pane_->LoadText(section.text);
    return;
  }
  if (request != 0) {
    RequestSection();
  } else if (const std::optional<std::string> refusal = FindRefusal(RefusalKey(false))) {
    pane_->ShowRefusal(*refusal);
  }
}

std::string TF10View::RefusalKey(bool index) const {
  const InstrumentRecord* record = GetInstrumentRecord(attr.instrument);
  if (record == nullptr) return {};
  const std::string code = InstrumentCode(record);
  const int market = attr.instrument.market;
  if (index) return zuvo::net::InfoIndexKey(market, code.c_str(), static_cast<int>(kF10InfoKind));
  return zuvo::net::InfoTextKey(market, code.c_str(), static_cast<int>(kF10InfoKind),
                                static_cast<std::uint32_t>(SectionRecord(section_).offset));
}

std::optional<std::string> TF10View::FindRefusal(const std::string& key) const {
  if (key.empty()) return std::nullopt;
  return zuvo::net::FindRefusal(key);
}

void TF10View::RequestSection() {
  const InfoMineRecord& record = SectionRecord(section_);
  const STKPTR instrument = attr.instrument;
  IInfoRequests& requests = InfoRequests();
  if (!InfoMineHasSection(record) || !requests.Connected() || GetInstrumentRecord(instrument) == nullptr ||
      !HasRight(instrument)) {
    return;
  }
  const std::string key = InfoMineKey(record);
  requests.RequestInfoMineText(instrument.market, instrument.index, static_cast<int>(kF10InfoKind), key.c_str(),
                               static_cast<std::uint32_t>(record.offset), record.length,
                               static_cast<std::uint32_t>(requesterId));
}

void TF10View::ReloadArrived() {
  pane_->Clear();
  LoadIndex();
  if (InfoMineHasSection(SectionRecord(section_))) {
    ShowSection(1);
  } else if (const std::optional<std::string> refusal = FindRefusal(RefusalKey(true))) {
    pane_->ShowRefusal(*refusal);
  }
}

void TF10View::Reload() {
  section_ = 0;
  image_.fill(InfoMineRecord{});
  recordCount_ = 0;
  // The text of the instrument left must not stay under the new one's header while its index
  // is being asked for.
  pane_->Clear();
  Invalidate();
  InitView();
}

// ---- Navigation --------------------------------------------------------------------------------

STKPTR TF10View::Neighbour(bool next, std::int32_t* position) const {
  const STKPTR current = attr.instrument;
  const SharedInstrumentList* list = navlist::Resolve(navListId);
  // A list of no instruments is no list.
  if (list != nullptr && !list->items.empty()) {
    const int count = static_cast<int>(std::min<std::size_t>(list->items.size(), 0x7FFFFFFF));
    const int at = StepListPosition(navPosition, count, next);
    if (position != nullptr) *position = at;
    return list->items[static_cast<std::size_t>(at)];
  }
  if (position != nullptr) *position = navPosition;
  const auto block = static_cast<std::uint16_t>(attr.currentBlock);
  const STKPTR inBlock = next ? NextInBlock(block, current) : PrevInBlock(block, current);
  if (inBlock != current) return inBlock;
  return next ? NextInstrument(current) : PrevInstrument(current);
}

void TF10View::MoveToInstrument(bool next) {
  std::int32_t position = navPosition;
  const STKPTR target = Neighbour(next, &position);
  navPosition = position;
  attr.instrument = target;
  Reload();
}

void TF10View::DropNavList() {
  navlist::Release(navListId);
  navListId = 0;
  navPosition = 0;
}

// ---- Form events -------------------------------------------------------------------------------

void TF10View::Paint() {
  FormPaint(this);
  TTextForm::Paint();
}

void TF10View::FormPaint(TObject*) {
  TCanvas* canvas = Canvas();
  const int width = ClientWidth();
  const int columns = F10TabColumns(width);
  const COLORREF ink = ColorTable[kColor59];

  // The strip above the pane in the form's colour (the pane paints itself).
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(static_cast<TColor>(ColorTable[kColor27]));
  canvas->FillRect(TRect(0, 0, width, std::max(0, ClientHeight() - F10PaneHeight(width, ClientHeight()))));

  canvas->Font()->SetName(kHeaderFace);
  canvas->Font()->SetHeight(kHeaderFontHeight);
  canvas->Font()->SetStyle(TFontStyles());
  canvas->Font()->SetCharset(DEFAULT_CHARSET);
  canvas->Font()->SetColor(static_cast<TColor>(ink));
  HDC dc = canvas->Handle();
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ink);

  // A solid brush makes the canvas draw text on an opaque background of its colour: after each
  // frame the brush is cleared again so that the texts stay on the form's colour.
  auto frame = [&](int left, int top, int right, int bottom) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(static_cast<TColor>(ink));
    canvas->FrameRect(TRect(left, top, right, bottom));
    canvas->Brush()->SetStyle(bsClear);
    SetBkMode(dc, TRANSPARENT);
  };

  // Instrument box: an instrument without a record leaves its cells empty.
  frame(kBoxLeft, kRowTop, kBoxRight, kCellBottom);
  frame(kBoxLeft, kSecondRowTop, kBoxRight, kSecondRowBottom);
  if (const InstrumentRecord* record = GetInstrumentRecord(attr.instrument)) {
    DrawCentred(dc, Field(record->name, sizeof record->name), kBoxLeft, kRowTop, kBoxRight, kCellBottom);
    DrawCentred(dc, Field(record->code, sizeof record->code), kBoxLeft, kCellBottom, kBoxRight, kSecondRowBottom);
  }

  // Section tabs, drawn whether or not a section exists.
  for (int j = 0; j < columns; ++j) {
    const int left = kTabLeft + kTabPitch * j;
    frame(left, kRowTop, left + kTabFrameWidth, kCellBottom);
    frame(left, kSecondRowTop, left + kTabFrameWidth, kSecondRowBottom);
    for (int i = 0; i < 2; ++i) {
      const int k = j + columns * i;
      const InfoMineRecord& record = SectionRecord(k);
      if (!InfoMineHasSection(record)) continue;
      SetTextColor(dc, k == section_ ? ColorTable[kColor60] : ink);
      DrawCentred(dc, F10TabTitle(record), left, kRowTop + kRowHeight * i, left + kTabTextWidth,
                  kCellBottom + kRowHeight * i);
    }
  }
  SetTextColor(dc, ink);

  // Neighbour box.
  const int left = kNeighbourLeft + kTabPitch * columns;
  const int right = kNeighbourRight + kTabPitch * columns;
  frame(left, kRowTop, right, kCellBottom);
  frame(left, kSecondRowTop, right, kSecondRowBottom);
  auto name = [](STKPTR instrument) {
    const InstrumentRecord* record = GetInstrumentRecord(instrument);
    return record != nullptr ? Field(record->name, sizeof record->name) : std::string();
  };
  DrawCentred(dc, name(Neighbour(false, nullptr)) + "▲", left, kRowTop, right, kCellBottom);
  DrawCentred(dc, name(Neighbour(true, nullptr)) + "▼", left, kCellBottom, right, kSecondRowBottom);

  // The line under the header, and the hint when not every column fits.
  const int lineY = F10HeaderLineY(width);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(static_cast<TColor>(ColorTable[kColor46]));
  canvas->FillRect(TRect(0, lineY, width, lineY + 1));
  canvas->Brush()->SetStyle(bsClear);
  SetBkMode(dc, TRANSPARENT);
  if (width < kF10FullWidth) {
    RECT box{kHintMargin, kHintTop, width - kHintMargin, kHintBottom};
    DrawTextA(dc, kHint, -1, &box, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void TF10View::FormMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  if (button != mbLeft) return;
  const F10Hit hit = F10HitTest(ClientWidth(), x, y);
  switch (hit.kind) {
    case F10Hit::kTab:
      if (InfoMineHasSection(SectionRecord(hit.section)) && hit.section != section_) {
        section_ = hit.section;
        ShowSection(1);
        Invalidate();
      }
      break;
    case F10Hit::kPrevious:
    case F10Hit::kNext: {
      // The neighbour cells act as the keys do.
      const WPARAM key = hit.kind == F10Hit::kPrevious ? VK_PRIOR : VK_NEXT;
      if (HandleAllocated()) {
        PostMessageA(Handle(), WM_KEYDOWN, key, 0);
        PostMessageA(Handle(), WM_KEYUP, key, 0);
      }
      pane_->Clear();
      break;
    }
    case F10Hit::kNone:
      break;
  }
}

void TF10View::FormKeyDown(TObject*, WORD& key, TShiftState) {
  if (key == VK_PRIOR || key == VK_NEXT) {
    MoveToInstrument(key == VK_NEXT);
  } else if (key == VK_ESCAPE) {
    // Back, as from the text: the keyboard stays on the view after a click on its header.
    B1Click(this);
  } else if ((key == VK_UP || key == VK_DOWN || key == VK_HOME || key == VK_END) && RichEdit1 != nullptr &&
             RichEdit1->HandleAllocated()) {
    // The text scrolls by these keys wherever in the view they are typed.
    PostMessageA(RichEdit1->Handle(), WM_KEYDOWN, key, 0);
  }
  key = 0;
}

void TF10View::FormResize(TObject*) {
  RichEdit1->SetHeight(F10PaneHeight(ClientWidth(), ClientHeight()));
  Invalidate();
}

void TF10View::FormClose(TObject* sender, TCloseAction& action) {
  TTextForm::FormClose(sender, action);
  DropNavList();
}

void TF10View::RichEdit1KeyDown(TObject*, WORD& key, TShiftState) {
  if (key == VK_ESCAPE) {
    B1Click(this);
    key = 0;
  }
}

void TF10View::RichEdit1MouseDown(TObject*, TMouseButton, TShiftState, int, int) { Activate(); }

void TF10View::PopupMenu1Popup(TObject*) { NTXTS1->SetChecked(linkFlag); }

void TF10View::N1Click(TObject*) { pane_->CopyToClipboard(); }
void TF10View::N2Click(TObject*) { pane_->SaveAs(SaveDialog1); }
void TF10View::N5Click(TObject*) { ViewPrint(); }
void TF10View::B1Click(TObject*) { PostCellBack(this); }
void TF10View::NTXTS1Click(TObject*) { ToggleCellLinkFlag(this); }

void TF10View::WndProc(TMessage& message) {
  if (pane_ != nullptr && pane_->HandleLinkNotify(message, HandleAllocated() ? Handle() : nullptr)) return;
  TTextForm::WndProc(message);
}
