#include "views/Infolink.h"

#include "data/CacheFiles.h"
#include "data/MarketData.h"
#include "data/ThemeEntries.h"
#include "data/UtilData.h"
#include "net/ServerRefusals.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/WinUser.h"
#include "views/InfoRequests.h"
#include "views/ViewsShared.h"

#include <cstdio>

namespace {

using zuvo::views::InfoMineCharacters;
using zuvo::views::InfoMineTitle;

constexpr char kCaption[] = "信息地雷";
constexpr int kClientWidth = 592;
constexpr int kClientHeight = 416;
// The kind whose records are dated (the K-line chart's marks); other kinds show the time.
constexpr int kDatedKind = 2;

// Colour entries (COLORnn is entry nn - 1) and the view font.

std::string FaceOf(const FontRecord& font) {
  std::size_t length = 0;
  while (length < sizeof font.face && font.face[length] != '\0') ++length;
  return std::string(font.face, length);
}

// The list's row height: the text height of "啊" in the form's font, times 1.6, truncated.
int RowHeightFor(TForm* form) {
  TControlCanvas canvas(form);   // measures on the form's window, in the form's font
  canvas.Font()->Assign(*form->Font());
  return static_cast<int>(canvas.TextHeight("啊") * 1.6);
}

using zuvo::views::HasRight;

}  // namespace

TInfoLinkDlg::TInfoLinkDlg(int kind, TComponent* owner, int position, STKPTR instrument)
    : TInfoLinkSurface(owner) {
  SetCaption(kCaption);
  SetFormStyle(fsStayOnTop);
  SetPosition(poDesktopCenter);
  SetBorderIcons(static_cast<TBorderIcons>((1u << biSystemMenu) | (1u << biMaximize)));
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);

  ListBox1 = new TListBox(this);
  ListBox1->SetName("ListBox1");
  ListBox1->SetParent(this);
  ListBox1->SetAlign(alClient);
  ListBox1->OnDblClick = [this](TObject* sender) { ListBox1DblClick(sender); };
  ListBox1->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { ListBox1KeyDown(sender, key, shift); };

  RichEdit1 = new TRichEdit(this);
  RichEdit1->SetName("RichEdit1");
  RichEdit1->SetParent(this);
  RichEdit1->SetAlign(alClient);
  RichEdit1->SetVisible(false);
  pane_ = std::make_unique<zuvo::views::TTextPane>(RichEdit1);
  pane_->SetUpReadOnly(false, false);
  RichEdit1->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { RichEdit1KeyDown(sender, key, shift); };
  RichEdit1->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    RichEdit1MouseDown(sender, button, shift, x, y);
  };

  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
  FormCreate(this);

  this->instrument = instrument;
  this->kind = static_cast<std::uint8_t>(kind);
  InfoLinkDlg = this;
  ApplyColors();
  LoadItemList();
  SelectPosition(position);
}

TInfoLinkDlg::~TInfoLinkDlg() {
  if (InfoLinkDlg == this) InfoLinkDlg = nullptr;
}

void TInfoLinkDlg::FormCreate(TObject*) { pane_->EnableLinks(); }

void TInfoLinkDlg::FormClose(TObject*, TCloseAction& action) { action = caHide; }

void TInfoLinkDlg::SelectPosition(int position) {
  const unsigned held = static_cast<unsigned>(records_.size());
  if (static_cast<unsigned>(position) < held) ListBox1->SetItemIndex(static_cast<int>(held - 1 - position));
}

void TInfoLinkDlg::ShowInstrument(int kind, int position, STKPTR instrument) {
  const std::int32_t newKind = static_cast<std::uint8_t>(kind);
  if (!(instrument == this->instrument) || newKind != this->kind) {
    this->instrument = instrument;
    this->kind = newKind;
    LoadItemList();
  }
  SelectPosition(position);
  ShowList();
}

void TInfoLinkDlg::LoadRecords() {
  records_.clear();
  std::string indexPath;
  if (!zuvo::views::InfoMinePaths(instrument, static_cast<unsigned>(kind), &indexPath, nullptr)) return;
  records_ = zuvo::views::ReadInfoMineWindow(indexPath).records;
}

std::string TInfoLinkDlg::RowText(int record) const {
  if (record < 0 || record >= RecordCount()) return {};
  const InfoMineRecord& item = records_[static_cast<std::size_t>(record)];
  const std::string title = InfoMineTitle(item);
  const int characters = InfoMineCharacters(item);
  const unsigned stamp = kind == kDatedKind ? item.date : item.time;
  char text[160];
  if (kind == kDatedKind) {
    std::snprintf(text, sizeof text, "%u.%02u.%02u %s (%i字)", stamp / 10000, (stamp / 100) % 100, stamp % 100,
                  title.c_str(), characters);
  } else {
    std::snprintf(text, sizeof text, "%02u:%02u:%02u %s (%i字)", stamp / 10000, (stamp / 100) % 100, stamp % 100,
                  title.c_str(), characters);
  }
  return text;
}

void TInfoLinkDlg::LoadItemList() {
  indexAwaited_ = false;
  TStrings* items = ListBox1->Items();
  items->BeginUpdate();
  items->Clear();
  ShowList();
  LoadRecords();
  for (int row = 0; row < RecordCount(); ++row) items->Add(RowText(RecordCount() - 1 - row));
  items->EndUpdate();
  ShowEmptyListReason();
}

void TInfoLinkDlg::ShowEmptyListReason() {
  if (RecordCount() > 0) return;
  // A row past the records: opening it opens nothing.
  std::string reason = indexAwaited_ ? kAwaitingText : kNoItemsText;
  if (!indexAwaited_) {
    if (const InstrumentRecord* named = GetInstrumentRecord(instrument)) {
      const std::string code = InstrumentCode(named);
      if (std::optional<std::string> refusal =
              zuvo::net::FindRefusal(zuvo::net::InfoIndexKey(instrument.market, code.c_str(), kind)))
        reason = *refusal;
    }
  }
  ListBox1->Items()->Clear();
  ListBox1->Items()->Add(reason);
}

bool TInfoLinkDlg::AskForIndex() {
  if (!zuvo::views::RequestChartInfoIndex(instrument, kind, 0)) return false;
  indexAwaited_ = true;
  ShowEmptyListReason();
  return true;
}

void TInfoLinkDlg::ListBox1DblClick(TObject* sender) {
  const int row = ListBox1->ItemIndex();
  if (row < 0 || row >= RecordCount()) return;
  pane_->Clear();
  ShowText();
  OpenItem(RecordCount() - 1 - row, sender != nullptr);
  if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
}

void TInfoLinkDlg::OpenItem(int record, bool ask) {
  pane_->Clear();
  if (record < 0 || record >= RecordCount()) return;
  if (GetInstrumentRecord(instrument) == nullptr) return;
  std::string textPath;
  zuvo::views::InfoMinePaths(instrument, static_cast<unsigned>(kind), nullptr, &textPath);
  const zuvo::views::InfoMineSection section =
      zuvo::views::ReadInfoMineSection(textPath, records_[static_cast<std::size_t>(record)]);
  if (section.empty) {
    if (ask) {
      RequestItemText(record);
    } else if (const std::optional<std::string> refusal = ItemRefusal(record)) {
      // The server refused the text: the pane says why it stays empty.
      pane_->ShowRefusal(*refusal);
    }
  } else {
    pane_->LoadText(section.text);
  }
  if (RichEdit1->CanFocus()) RichEdit1->SetFocus();
}

std::optional<std::string> TInfoLinkDlg::ItemRefusal(int record) const {
  const InstrumentRecord* named = GetInstrumentRecord(instrument);
  if (named == nullptr || record < 0 || record >= RecordCount()) return std::nullopt;
  const std::string code = InstrumentCode(named);
  const InfoMineRecord& item = records_[static_cast<std::size_t>(record)];
  return zuvo::net::FindRefusal(
      zuvo::net::InfoTextKey(instrument.market, code.c_str(), kind, static_cast<std::uint32_t>(item.offset)));
}

void TInfoLinkDlg::RequestItemText(int record) {
  if (record < 0 || record >= RecordCount()) return;
  zuvo::views::IInfoRequests& requests = zuvo::views::InfoRequests();
  if (!requests.Connected() || GetInstrumentRecord(instrument) == nullptr || !HasRight(instrument)) return;
  const InfoMineRecord& item = records_[static_cast<std::size_t>(record)];
  const std::string key = zuvo::views::InfoMineKey(item);
  requests.RequestInfoMineText(instrument.market, instrument.index, kind, key.c_str(),
                               static_cast<std::uint32_t>(item.offset), item.length, 0);
}

void TInfoLinkDlg::RefreshItemText(int kind, STKPTR instrument) {
  if (!(instrument == this->instrument) || kind != this->kind || !RichEdit1->Visible()) return;
  ListBox1DblClick(nullptr);
}

void TInfoLinkDlg::ApplyColors() {
  const TColor background = static_cast<TColor>(ColorTable[kColor27]);
  const TColor ink = static_cast<TColor>(ColorTable[kColor46]);
  const FontRecord& font = FontTable[kFont02];
  // The list and the text pane lie on the scheme's ground too, as the news view's do: they
  // would otherwise keep the system's white under the scheme's ink.
  SetColor(background);
  ListBox1->SetColor(background);
  RichEdit1->SetColor(background);
  for (TFont* target : {Font(), RichEdit1->Font()}) {
    target->SetCharset(DEFAULT_CHARSET);
    target->SetName(FaceOf(font));
    target->SetSize(font.height);
    target->SetColor(ink);
  }
  ListBox1->SetItemHeight(RowHeightFor(this));
}

void TInfoLinkDlg::ListBox1KeyDown(TObject*, WORD& key, TShiftState) {
  if (key == VK_RETURN) {
    key = 0;
    ListBox1DblClick(ListBox1);
  } else if (key == VK_ESCAPE) {
    key = 0;
    Hide();
  }
}

void TInfoLinkDlg::RichEdit1KeyDown(TObject*, WORD& key, TShiftState) {
  if (key == VK_ESCAPE || key == VK_RETURN) {
    key = 0;
    ShowList();
  }
}

void TInfoLinkDlg::RichEdit1MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  if (button != mbLeft) return;
  if (TextDoublePress().Press()) ShowList();
}

zuvo::views::DoublePress& TInfoLinkDlg::TextDoublePress() {
  static zuvo::views::DoublePress press;
  return press;
}

void TInfoLinkDlg::ShowList() {
  RichEdit1->SetVisible(false);
  ListBox1->SetVisible(true);
  if (ListBox1->CanFocus()) ListBox1->SetFocus();
}

void TInfoLinkDlg::ShowText() {
  RichEdit1->SetVisible(true);
  ListBox1->SetVisible(false);
}

void TInfoLinkDlg::FocusShownControl() {
  TWinControl* shown = RichEdit1->Visible() ? static_cast<TWinControl*>(RichEdit1) : ListBox1;
  SetActiveControl(shown);
  if (shown->CanFocus()) shown->SetFocus();
}

void TInfoLinkDlg::DoShow() {
  TInfoLinkSurface::DoShow();
  // Made and filled before it showed, the control could not take the focus then.
  FocusShownControl();
}

void TInfoLinkDlg::WndProc(TMessage& message) {
  if (pane_ && pane_->HandleLinkNotify(message, HandleAllocated() ? Handle() : nullptr)) return;
  TInfoLinkSurface::WndProc(message);
  // The openers focus the form itself, which has no use for keys: they go to its list or text.
  if (message.Msg == WM_SETFOCUS && HandleAllocated() && GetFocus() == Handle()) FocusShownControl();
}
