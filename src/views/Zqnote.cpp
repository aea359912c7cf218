#include "views/Zqnote.h"
#include "data/ThemeEntries.h"
#include "views/TextPaneView.h"

#include "data/IRequestClient.h"
#include "data/UtilData.h"
#include "net/ServerRefusals.h"
#include "platform/forms/Canvas.h"
#include "platform/drawing/Gdi.h"
#include "platform/forms/Printer.h"
#include "platform/windows/WinUser.h"
#include "shell/SmallWindows.h"
#include "shell/ViewHelpers.h"
#include "views/NoteList.h"
#include "views/ViewsShared.h"
#include "widgets/Xpradiobutton.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace zuvo::views {
namespace {

// Colour entries (COLORnn is entry nn - 1).
// The command strip's colours in this view.
constexpr COLORREF kStripNormal = RGB(0, 0, 132);
constexpr COLORREF kStripHot = RGB(255, 130, 0);
// Added to a row's text height.
constexpr int kRowPadding = 8;

using zuvo::views::Field;

}  // namespace

TChildView* MakeNotesView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                          EArray<VIEW_ATTR_12>* history, PageNode* node) {
  return new TZQNoteView(owner, source, data, history, node);
}

}  // namespace zuvo::views

using namespace zuvo::views;

TZQNoteView::TZQNoteView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                         EArray<VIEW_ATTR_12>* history, PageNode* node)
    : TZQNote(owner, source, data, history, node) {
  hasRememberedNote = false;
  rememberedNote = NoteRecord{};
  records_.reserve(kMaxNoteRecords);
  shownPath_.clear();
  AdoptViewAttr(source, VIEW_NOTE, &attr);
  // The view holds no navigation list: a copied record must not look like a holder.
  attr.SetNavListId(0);
  attr.SetNavPosition(0);
  category = static_cast<std::int32_t>(attr.currentBlock);

  BuildForm();
  SelectRadio(category);
  if (cmdBox != nullptr) {
    cmdBox->background = GetSysColor(COLOR_BTNFACE);
    cmdBox->normalColor = kStripNormal;
    cmdBox->hotColor = kStripHot;
    cmdBox->Redraw();
  }
  ViewApplyColors();
  ViewUpdateHotKeys();
}

TZQNoteView::~TZQNoteView() = default;

void TZQNoteView::BuildForm() {
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(alTop);
  Panel1->SetHeight(kNotesStripHeight);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetCaption("");

  auto radio = [this](const char* name, const char* caption, int tag, int left) {
    auto* button = new zuvo::widgets::TXPRadioButton(this);
    button->SetName(name);
    button->SetParent(Panel1);
    button->SetCaption(caption);
    button->SetTag(tag);
    button->SetBounds(left, 3, 90, 17);
    // Clicks reach RadioClick only once the view is built; SelectRadio holds them back.
    button->OnClick = [this](TObject* sender) {
      if (!selectingRadio_) RadioClick(sender);
    };
    return button;
  };
  RadioButton1 = radio("RadioButton1", "上海信息", kShanghaiNotes, 8);
  RadioButton2 = radio("RadioButton2", "深圳信息", kShenzhenNotes, 108);

  NoteList = new TListBox(this);
  NoteList->SetName("NoteList");
  NoteList->SetParent(this);
  NoteList->SetAlign(alClient);
  NoteList->OnDblClick = [this](TObject* sender) { NoteListDblClick(sender); };
  NoteList->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { NoteListKeyDown(sender, key, shift); };
  NoteList->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    NoteListMouseDown(sender, button, shift, x, y);
  };

  pane_ = BuildTextPane(this);
  RichEdit1->SetVisible(false);
  textPaneVisible = false;

  using Handler = void (TZQNoteView::*)(TObject*);
  const auto item = [this](TPopupMenu* menu, const char* name, const char* caption, Handler handler) {
    return AddPopupItem(this, menu, name, caption, handler);
  };
  PopupMenu1 = new TPopupMenu(this);
  NMSGS2 = item(PopupMenu1, "NMSGS2", "联动(&S)", &TZQNoteView::NMSGS2Click);
  NMSGS2->SetVisible(false);
  B1 = item(PopupMenu1, "B1", "后退(&B)", &TZQNoteView::B1Click);
  N1 = item(PopupMenu1, "N1", "-", nullptr);
  P1 = item(PopupMenu1, "P1", "打印(&P)", &TZQNoteView::P1Click);
  PopupMenu1->OnPopup = [this](TObject* sender) { PopupMenu1Popup(sender); };

  BuildTextPaneMenuAndDialogs(this);

  SetPopupMenu(PopupMenu1);
  NoteList->SetPopupMenu(PopupMenu1);

  OnActivate = [this](TObject* sender) { FormActivate(sender); };
  OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    FormMouseDown(sender, button, shift, x, y);
  };
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

void TZQNoteView::SelectRadio(int listCategory) {
  // A selection made by the view is no user's click: it must not switch the pane to the list.
  for (auto* button : {RadioButton1, RadioButton2}) {
    selectingRadio_ = true;
    button->SetChecked(button->Tag() == listCategory);
    selectingRadio_ = false;
  }
}

void TZQNoteView::SetPaneVisible(bool visible) {
  RichEdit1->SetVisible(visible);
  NoteList->SetVisible(!visible);
  textPaneVisible = visible;
}

const NoteRecord* TZQNoteView::RowRecord(int row) const {
  const int count = RecordCount();
  if (row < 0 || row >= count) return nullptr;
  return &records_[static_cast<std::size_t>(count - 1 - row)];
}

zuvo::views::DoublePress& TZQNoteView::PanePresses() {
  static zuvo::views::DoublePress presses;
  return presses;
}

// ---- The view interface ----------------------------------------------------------------------

int TZQNoteView::ViewNotify(int code, STKPTR, int arg, std::intptr_t) {
  switch (code) {
    case VN_SHOWINSTRUMENT:
      // The main window's 上证信息 and 深证信息.
      if (arg == kShanghaiNotes || arg == kShenzhenNotes) {
        category = arg;
        SelectRadio(arg);
        LoadNoteList(arg);
      }
      break;
    case VN_TIMER:
      // A page-cycle step scrolls the open text a page, and moves no keys.
      if (arg == 0 && textPaneVisible && RichEdit1->HandleAllocated())
        SendMessageA(RichEdit1->Handle(), EM_SCROLL, SB_PAGEDOWN, 0);
      break;
    case VN_FONTSTEP: {
      const int change = StepTextSize(textStep, arg);
      if (change != 0) {
        RichEdit1->Font()->SetSize(RichEdit1->Font()->Size() + change);
        NoteList->Font()->SetSize(NoteList->Font()->Size() + change);
        TCanvas* canvas = NoteList->Canvas();
        canvas->Font()->SetSize(canvas->Font()->Size() + change);
        NoteList->SetItemHeight(canvas->TextHeight("证") + kRowPadding);
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

void TZQNoteView::ViewPrint() { PrintView(); }

void TZQNoteView::PrintView() {
  if (textPaneVisible) {
    pane_->Print(nullptr);
    return;
  }
  std::vector<std::string> rows;
  TStrings* items = NoteList->Items();
  for (int i = std::max(0, NoteList->TopIndex()); i < items->Count(); ++i) rows.push_back(items->Get(i));
  try {
    TTextPane::PrintListPage(*Printer(), rows);
  } catch (const EPrinter&) {
    // The printer ended the job; nothing else to do.
  }
}

void TZQNoteView::InitView() {
  pane_->EnableLinks();
  LoadNoteList(category);
}

void TZQNoteView::ViewApplyColors() {
  const auto background = static_cast<TColor>(ColorTable[kColor27]);
  const auto ink = static_cast<TColor>(ColorTable[kColor28]);
  const FontRecord& font = FontTable[kFont02];
  const std::string face = Field(font.face, sizeof font.face);
  const int size = font.height + textStep - 1;

  RichEdit1->SetColor(background);
  RichEdit1->Font()->SetName(face);
  RichEdit1->Font()->SetSize(size);
  RichEdit1->Font()->SetCharset(DEFAULT_CHARSET);
  RichEdit1->Font()->SetColor(ink);

  NoteList->SetColor(background);
  for (TFont* listFont : {NoteList->Font(), NoteList->Canvas()->Font()}) {
    listFont->SetName(face);
    listFont->SetSize(size);
    listFont->SetCharset(DEFAULT_CHARSET);
    listFont->SetColor(ink);
  }
  NoteList->SetItemHeight(NoteList->Canvas()->TextHeight("啊") + kRowPadding);
  Invalidate();
}

// ---- The list and the notes --------------------------------------------------------------------

void TZQNoteView::LoadNoteList(int listCategory) {
  if (listCategory < 0 || listCategory >= kNoteListCount) return;
  category = listCategory;
  TStrings* items = NoteList->Items();
  items->BeginUpdate();
  items->Clear();
  records_ = ReadNoteList(NotesListPath(listCategory), kMaxNoteRecords);
  for (const std::string& row : NoteRows(records_, NoteZoneOffset())) items->Add(row);
  items->EndUpdate();
  if (IRequestClient* client = RequestClient()) client->RequestNotesList(listCategory);
}

void TZQNoteView::ShowNote(const NoteRecord& note) {
  pane_->Clear();
  shownPath_ = NoteTextPath(note);
  SetPaneVisible(true);
  // A name that could leave the notes folder is neither read nor asked for.
  if (!shownPath_.empty() && !pane_->LoadFile(shownPath_)) {
    if (IRequestClient* client = RequestClient()) {
      rememberedNote = note;
      hasRememberedNote = true;
      client->RequestNote(note.flags, note.fileName, note.field2);
    }
  }
  RichEdit1->SetFocus();
}

void TZQNoteView::OpenNote(const NoteRecord& note) {
  // Only the note the pane shows takes the text: the user may have opened another since.
  const std::string path = NoteTextPath(note);
  if (!textPaneVisible || path.empty() || path != shownPath_) return;
  pane_->Clear();
  if (pane_->LoadFile(path)) return;
  // The server refused the note: the pane says why it stays empty.
  if (const std::optional<std::string> refusal = zuvo::net::FindRefusal(zuvo::net::NoteKey(note.fileName))) {
    pane_->ShowRefusal(*refusal);
  }
}

void TZQNoteView::ShowList() {
  SetPaneVisible(false);
  NoteList->SetFocus();
}

// ---- Form events -------------------------------------------------------------------------------

void TZQNoteView::NoteListDblClick(TObject*) {
  // Rows and records correspond one to one, the newest record on top.
  const NoteRecord* note = RowRecord(NoteList->ItemIndex());
  if (note == nullptr) return;
  // A copy: opening may load the list again under it.
  const NoteRecord copy = *note;
  ShowNote(copy);
}

void TZQNoteView::NoteListKeyDown(TObject* sender, WORD& key, TShiftState) {
  if (key == VK_RETURN) {
    NoteListDblClick(sender);
  } else if (key == VK_ESCAPE) {
    B1Click(sender);
  }
}

void TZQNoteView::NoteListMouseDown(TObject*, TMouseButton, TShiftState, int, int) { Activate(); }

void TZQNoteView::RadioClick(TObject* sender) {
  auto* button = dynamic_cast<TControl*>(sender);
  if (button == nullptr) return;
  if (Visible()) Activate();
  SetPaneVisible(false);
  if (button->Tag() == category) return;
  NoteList->Items()->Clear();
  category = button->Tag();
  NoteList->SetFocus();
  LoadNoteList(category);
}

void TZQNoteView::RichEdit1KeyDown(TObject*, WORD& key, TShiftState) {
  if (key == VK_ESCAPE || key == VK_RETURN) {
    ShowList();
    key = 0;
  }
}

void TZQNoteView::RichEdit1MouseDown(TObject*, TMouseButton button, TShiftState, int, int) {
  Activate();
  if (button == mbLeft && PanePresses().Press()) ShowList();
}

void TZQNoteView::FormActivate(TObject*) {
  if (NoteList->Visible()) {
    NoteList->SetFocus();
  } else {
    RichEdit1->SetFocus();
  }
}

void TZQNoteView::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) { Activate(); }

void TZQNoteView::FormClose(TObject* sender, TCloseAction& action) {
  TZQNote::FormClose(sender, action);
  records_.clear();
  records_.shrink_to_fit();
}

void TZQNoteView::N3Click(TObject*) { pane_->CopyToClipboardInBlack(); }

void TZQNoteView::N4Click(TObject*) { pane_->SaveAs(SaveDialog1); }
void TZQNoteView::N7Click(TObject*) { PrintView(); }
void TZQNoteView::N8Click(TObject*) { ShowList(); }
void TZQNoteView::P1Click(TObject*) { PrintView(); }
void TZQNoteView::B1Click(TObject*) { PostCellBack(this); }
void TZQNoteView::NMSGS1Click(TObject*) { ToggleCellLinkFlag(this); }
void TZQNoteView::NMSGS2Click(TObject*) { ToggleCellLinkFlag(this); }
void TZQNoteView::PopupMenu1Popup(TObject*) { NMSGS2->SetChecked(linkFlag); }
void TZQNoteView::PopupMenu2Popup(TObject*) { NMSGS1->SetChecked(linkFlag); }

void TZQNoteView::WndProc(TMessage& message) {
  if (pane_ != nullptr && pane_->HandleLinkNotify(message, HandleAllocated() ? Handle() : nullptr)) return;
  TZQNote::WndProc(message);
}
