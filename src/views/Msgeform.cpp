#include "views/Msgeform.h"
#include "data/ThemeEntries.h"
#include "views/TextPaneView.h"

#include "core/GuardedAlloc.h"
#include "data/IRequestClient.h"
#include "data/Messages.h"
#include "data/NewsIndex.h"
#include "data/TimeZones.h"
#include "data/UtilData.h"
#include "net/ServerRefusals.h"
#include "net/ServerRights.h"
#include "platform/forms/Canvas.h"
#include "platform/kernel/Files.h"
#include "platform/forms/Printer.h"
#include "platform/kernel/Profile.h"
#include "platform/forms/StringList.h"
#include "platform/windows/WinUser.h"
#include "shell/Cell.h"
#include "shell/SmallWindows.h"
#include "shell/ViewHelpers.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcombobox.h"
#include "widgets/Zvpagetab.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace zuvo::views {
namespace {

// Colour entries (COLORnn is entry nn - 1).

constexpr int kTypeStripHeight = 16;
constexpr int kSearchButtonWidth = 40;
// The search row: the type strip spans the top panel above it, so the search panel holds the
// rest of the panel's height; the box and 查找 are centred in it, 查找 tall enough for its face's
// 4-pixel margins around the caption.
constexpr int kSearchRowHeight = 22;
constexpr int kSearchRowTop = (kNewsTopPanelHeight - kTypeStripHeight - kSearchRowHeight) / 2;

constexpr char kAllTypes[] = "所有类型";
constexpr char kAllBranches[] = " 全部 ";
constexpr char kMruSection[] = "MRU";

// The server's refusal of the text of "%08u.txt", when it refused it.
std::optional<std::string> NewsTextRefusal(const std::string& name) {
  if (name.size() < 8 || !std::all_of(name.begin(), name.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const auto id = static_cast<std::uint32_t>(std::stoul(name.substr(0, 8)));
  return zuvo::net::FindRefusal(zuvo::net::NewsTextKey(id));
}

// One stored first press shared by every news view.
DoublePress& NewsDoublePress() {
  static DoublePress press;
  return press;
}

std::string SettingFile() { return std::string(UserDir) + "SETTING.INI"; }

bool CatchingUp() { return NewsIndex.NewsCatchUpFlag != 0; }

bool RightOf(int category) { return zuvo::net::HasNewsRight(category); }

// A colour nearer white than black (the components summed against half their range).
bool IsLightColour(COLORREF colour) { return GetRValue(colour) + GetGValue(colour) + GetBValue(colour) >= 3 * 0x80; }

std::string FontFace(const FontRecord& font) { return std::string(font.face, strnlen(font.face, sizeof font.face)); }

}  // namespace

std::string NewsTextName(std::uint32_t id) {
  char name[32];
  std::snprintf(name, sizeof name, "%08u.txt", static_cast<unsigned>(id));
  return name;
}

std::string NewsTextPath(const std::string& name) { return "..\\data\\info\\" + name; }

std::array<std::string, kNewsMruCount> PushSearchMru(const std::array<std::string, kNewsMruCount>& mru,
                                                     std::string_view text) {
  const std::string entry = CutGbk(text, kNewsMruBytes);
  std::array<std::string, kNewsMruCount> out;
  out[0] = entry;
  std::size_t next = 1;
  for (const std::string& kept : mru) {
    if (kept == entry) continue;
    if (next == out.size()) break;
    out[next++] = kept;
  }
  return out;
}

TChildView* MakeNewsView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                         EArray<VIEW_ATTR_12>* history, PageNode* node) {
  return new TMsgFormView(owner, source, data, history, node);
}

}  // namespace zuvo::views

using namespace zuvo::views;

TMsgFormView::TMsgFormView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                           EArray<VIEW_ATTR_12>* history, PageNode* node)
    : TMsgForm(owner, source, data, history, node) {
  AdoptViewAttr(source, VIEW_NEWS, &attr);
  // The type list is read once per process, by the first news view, unless it was read before.
  if (NewsTypesGeneration() == 0) InitNewsTypes();
  buffer_ = static_cast<NewsRecord*>(GuardedAlloc(static_cast<std::uint32_t>(sizeof(NewsRecord) * kNewsListRecords)));
  BuildForm();
  BuildTypeTabs();
  BuildBranchTabs();
  ViewApplyColors();
  LoadSearchMRU();
  ViewUpdateHotKeys();
  typesReload_ = NewsTypesSubscription([this] { TypesReloaded(); });
}

TMsgFormView::~TMsgFormView() {
  // The controls outlive this part of the view: focus changes while they go must not reach it.
  ComboBox1->OnEnter = nullptr;
  ComboBox1->OnExit = nullptr;
  ComboBox1->OnClick = nullptr;
  SearchPageTab->OnTitleChange = nullptr;
  BranchPageTab->OnTitleChange = nullptr;
  OnActivate = nullptr;
  searchHold_.reset();
  GuardedFree(buffer_);
  buffer_ = nullptr;
}

void TMsgFormView::BuildForm() {
  SetBorderStyle(bsNone);

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetHeight(kNewsTopPanelHeight);
  Panel1->SetAlign(alTop);

  Panel2 = new TPanel(this);
  Panel2->SetName("Panel2");
  Panel2->SetParent(Panel1);
  Panel2->SetBevelOuter(bvNone);
  Panel2->SetWidth(kNewsSearchPanelWidth);
  Panel2->SetAlign(alRight);

  ComboBox1 = new TXPComboBox(this);
  ComboBox1->SetName("ComboBox1");
  ComboBox1->SetParent(Panel2);
  ComboBox1->SetBounds(2, kSearchRowTop, kNewsSearchPanelWidth - kSearchButtonWidth - 6, kSearchRowHeight);
  ComboBox1->SetDropDownCount(5);
  ComboBox1->OnClick = [this](TObject* sender) { ComboBox1Click(sender); };
  ComboBox1->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { ComboBox1KeyDown(sender, key, shift); };
  ComboBox1->OnEnter = [this](TObject* sender) { ComboBox1Enter(sender); };
  ComboBox1->OnExit = [this](TObject* sender) { ComboBox1Exit(sender); };

  XPButton1 = new zuvo::widgets::TXPButton(this);
  XPButton1->SetName("XPButton1");
  XPButton1->SetParent(Panel2);
  XPButton1->SetCaption("查找");
  XPButton1->SetBounds(kNewsSearchPanelWidth - kSearchButtonWidth - 2, kSearchRowTop, kSearchButtonWidth, kSearchRowHeight);
  XPButton1->OnClick = [this](TObject* sender) { XPButton1Click(sender); };

  SearchPageTab = new TZVPageTab(this);
  SearchPageTab->SetName("SearchPageTab");
  SearchPageTab->SetParent(Panel1);
  SearchPageTab->SetHeight(kTypeStripHeight);
  SearchPageTab->SetAlign(alTop);
  SearchPageTab->OnTitleChange = [this](TObject* sender, int tab) { SearchPageTabChange(sender, tab); };

  BranchPageTab = new TZVPageTab(this);
  BranchPageTab->SetName("BranchPageTab");
  BranchPageTab->SetParent(Panel1);
  BranchPageTab->SetAlign(alClient);
  BranchPageTab->OnTitleChange = [this](TObject* sender, int tab) { BranchPageTabTitleChange(sender, tab); };

  NewsList = new TListBox(this);
  NewsList->SetName("NewsList");
  NewsList->SetParent(this);
  NewsList->SetAlign(alClient);
  NewsList->OnDblClick = [this](TObject* sender) { NewsListDblClick(sender); };
  NewsList->OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) { NewsListKeyDown(sender, key, shift); };
  NewsList->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    NewsListMouseDown(sender, button, shift, x, y);
  };

  pane_ = BuildTextPane(this);
  RichEdit1->SetVisible(false);

  const auto item = [this](TPopupMenu* menu, const char* name, const char* caption,
                           void (TMsgFormView::*handler)(TObject*)) {
    return AddPopupItem(this, menu, name, caption, handler);
  };
  PopupMenu1 = new TPopupMenu(this);
  NMSGS2 = item(PopupMenu1, "NMSGS2", "联动(&S)", &TMsgFormView::NMSGS2Click);
  NMSGS2->SetVisible(false);
  B1 = item(PopupMenu1, "B1", "后退        ESC", &TMsgFormView::B1Click);
  N1 = item(PopupMenu1, "N1", "-", nullptr);
  P1 = item(PopupMenu1, "P1", "打印(&P)", &TMsgFormView::P1Click);
  PopupMenu1->OnPopup = [this](TObject* sender) { PopupMenu1Popup(sender); };

  BuildTextPaneMenuAndDialogs(this);

  PopupMenu3 = new TPopupMenu(this);
  NSelTypes = item(PopupMenu3, "NSelTypes", "新闻类型(&T)", &TMsgFormView::NSelTypesClick);

  SetPopupMenu(PopupMenu1);
  NewsList->SetPopupMenu(PopupMenu1);
  SearchPageTab->SetPopupMenu(PopupMenu3);

  OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    FormMouseDown(sender, button, shift, x, y);
  };
  OnActivate = [this](TObject* sender) { FormActivate(sender); };
  OnClose = [this](TObject* sender, TCloseAction& action) { FormClose(sender, action); };
}

// ---- The shell's surface -----------------------------------------------------------------------

std::uint32_t TMsgFormView::NewsLineValue(int line) const {
  if (line < 0 || line >= NewsLineCount()) return 0;
  return static_cast<std::uint32_t>(rows_[static_cast<std::size_t>(line)].tag);
}

int TMsgFormView::SelectedNewsLine() const {
  const int row = NewsList->ItemIndex();
  return row >= 0 && row < NewsLineCount() ? row : -1;
}

void TMsgFormView::RefreshNewsList() {
  // Called for every news view when news arrive: the page's active cell and the keyboard focus
  // stay where the user left them.
  const int selected = NewsList->ItemIndex();
  FillList();
  if (selected > 0 && selected < NewsLineCount()) NewsList->SetItemIndex(selected);
  if (active) FocusList();
}

void TMsgFormView::ShowNewsText() {
  pane_->Clear();
  ShowPane();
  // A missing or unreadable file leaves the pane empty while the text may still be on its way;
  // a text the server refused says so.
  if (!textFileName.empty() && !pane_->LoadFile(NewsTextPath(textFileName))) {
    if (const std::optional<std::string> refusal = NewsTextRefusal(textFileName)) pane_->ShowRefusal(*refusal);
  }
  RichEdit1->SetFocus();
}

void TMsgFormView::N8Click(TObject*) {
  ShowList();
  FocusList();
}

void TMsgFormView::MsgShowNewsItem(std::uint32_t category, std::uint32_t newsId) {
  if (CatchingUp()) return;
  int tab = 0;
  const int shown = std::min(typeTabCount_, TZVPageTab::kMaxTitles);
  for (int t = 1; t < shown; ++t) {
    if (typeTabs_[static_cast<std::size_t>(t)] == static_cast<int>(category)) {
      tab = t;
      break;
    }
  }
  SearchPageTabChange(this, tab);
  SetTabSilently(SearchPageTab, tab);
  for (int row = 0; row < NewsLineCount(); ++row) {
    const NewsRow& r = rows_[static_cast<std::size_t>(row)];
    if (r.kind == NewsRowKind::kItem && static_cast<std::uint32_t>(r.tag) == newsId) {
      NewsList->SetItemIndex(row);
      OpenRow(row);
      return;
    }
  }
}

void TMsgFormView::InsertNewsLine(const std::string& line, std::uint32_t item) {
  rows_.insert(rows_.begin(), NewsRow{line, static_cast<std::int32_t>(item), NewsRowKind::kItem});
  const int selected = NewsList->ItemIndex();
  NewsList->Items()->Insert(0, line);
  if (selected >= 0) NewsList->SetItemIndex(selected + 1);
}

// ---- The view interface ----------------------------------------------------------------------

int TMsgFormView::ViewNotify(int code, STKPTR, int arg, std::intptr_t) {
  switch (code) {
    case VN_TIMER:
      // A page-cycle step scrolls the open text a page, and moves no keys.
      if (arg == 0 && RichEdit1->Visible() && RichEdit1->HandleAllocated())
        SendMessageA(RichEdit1->Handle(), EM_SCROLL, SB_PAGEDOWN, 0);
      break;
    case VN_FONTSTEP: {
      const int change = StepTextSize(textStep, arg);
      if (change != 0) {
        RichEdit1->Font()->SetSize(RichEdit1->Font()->Size() + change);
        RichEdit1->Font()->SetCharset(DEFAULT_CHARSET);
        NewsList->Font()->SetSize(NewsList->Font()->Size() + change);
        TCanvas* canvas = NewsList->Canvas();
        canvas->Font()->Assign(*NewsList->Font());
        NewsList->SetItemHeight(canvas->TextHeight("证") + 12);
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

void TMsgFormView::ViewPrint() {
  if (RichEdit1->Visible()) {
    pane_->Print(PrintDialog1);
    return;
  }
  if (!PrintDialog1->Execute()) return;
  TPrinter* printer = Printer();
  if (printer == nullptr) return;
  std::vector<std::string> lines;
  for (int row = std::max(0, NewsList->TopIndex()); row < NewsLineCount(); ++row)
    lines.push_back(rows_[static_cast<std::size_t>(row)].text);
  try {
    TTextPane::PrintListPage(*printer, lines);
  } catch (const EPrinter&) {
    // The printer ended the job; nothing more to do.
  }
}

void TMsgFormView::InitView() {
  pane_->EnableLinks();
  FocusList();
  SearchPageTabChange(this, 0);
}

void TMsgFormView::ViewApplyColors() {
  const auto colour = [](int entry) { return static_cast<TColor>(ColorTable[entry]); };
  const FontRecord& font = FontTable[kFont02];
  const std::string face = FontFace(font);
  const int size = font.height + textStep - 1;

  RichEdit1->SetColor(colour(kColor27));
  RichEdit1->Font()->SetName(face);
  RichEdit1->Font()->SetSize(size);
  RichEdit1->Font()->SetCharset(DEFAULT_CHARSET);
  RichEdit1->Font()->SetColor(colour(kColor46));

  NewsList->SetColor(colour(kColor27));
  NewsList->Font()->SetName(face);
  NewsList->Font()->SetSize(size);
  NewsList->Font()->SetColor(colour(kColor28));
  TCanvas* canvas = NewsList->Canvas();
  canvas->Font()->Assign(*NewsList->Font());
  NewsList->SetItemHeight(std::max(1, static_cast<int>(canvas->TextHeight("啊") * 1.8)));

  Panel1->SetColor(colour(kColor27));
  Panel2->SetColor(colour(kColor27));

  SearchPageTab->SetColor(colour(kColor27));
  // The chosen type stands out as a light tab: on a dark ground the light COLOR57 with COLOR58's
  // ink, on a light ground (明亮白底, whose COLOR57 is dark) the ground itself with COLOR57's ink,
  // beside the light grey of the others, so the strip stays light with its scheme.
  if (IsLightColour(ColorTable[kColor27])) {
    SearchPageTab->SetActiveButtonColor(colour(kColor27));
    SearchPageTab->SetActiveFontColor(colour(kColor57));
  } else {
    SearchPageTab->SetActiveButtonColor(colour(kColor57));
    SearchPageTab->SetActiveFontColor(colour(kColor58));
  }
  SearchPageTab->SetArrowColor(colour(kColor57));
  SearchPageTab->SetButtonColor(colour(kColor58));
  SearchPageTab->SetFontColor(colour(kColor57));

  BranchPageTab->SetColor(colour(kColor27));
  BranchPageTab->SetActiveButtonColor(colour(kColor27));
  BranchPageTab->SetActiveFontColor(colour(kColor59));
  BranchPageTab->SetArrowColor(colour(kColor60));
  BranchPageTab->SetBorderColor(colour(kColor27));
  BranchPageTab->SetButtonColor(colour(kColor27));
  BranchPageTab->SetFontColor(colour(kColor60));

  SetColor(colour(kColor27));
  if (cmdBox != nullptr) {
    cmdBox->background = ColorTable[kColor27];
    cmdBox->Redraw();
  }
  Invalidate();
}

// ---- Lists -------------------------------------------------------------------------------------

int TMsgFormView::TypeTabId(int tab) const {
  return tab >= 0 && tab < typeTabCount_ ? typeTabs_[static_cast<std::size_t>(tab)] : 0;
}

void TMsgFormView::BuildTypeTabs() {
  typeTabCount_ = 0;
  SearchPageTab->ClearTitle();
  SearchPageTab->AddTitle(kAllTypes);
  typeTabs_[0] = 0;
  typeTabCount_ = 1;
  // The strip keeps its first 128 titles; the table holds one more.
  for (const NewsTypeName& type : ReadNewsTypeNames(NewsTypeFileReader(), true)) {
    if (typeTabCount_ >= kNewsTypeTabs) break;
    typeTabs_[static_cast<std::size_t>(typeTabCount_++)] = type.id;
    SearchPageTab->AddTitle(type.name.c_str());
  }
}

void TMsgFormView::BuildBranchTabs() {
  TStringList titles;
  titles.Add(kAllBranches);
  if (const cls_msg_search* type = FindNewsType(static_cast<int>(newsType))) {
    for (const cls_msg_branch& branch : type->branches) {
      if (titles.Count() >= TZVPageTab::kMaxTitles) break;
      titles.Add(branch.name);
    }
  }
  branchTabCount_ = titles.Count();
  BranchPageTab->SetTitles(&titles);
}

NewsListQuery TMsgFormView::BaseQuery() const {
  NewsListQuery query;
  query.catchingUp = CatchingUp();
  // Offline every item passes: the rights are the server's answer to a login.
  query.hasRight = RequestClient() != nullptr ? &RightOf : nullptr;
  query.zoneOffset = ZoneOffset(&TimeZones, 0, 0);
  return query;
}

void TMsgFormView::BuildNewsList() {
  Activate();
  FillList();
  FocusList();
}

void TMsgFormView::FillList() {
  ShowList();
  NewsListQuery query = BaseQuery();
  if (branch_ > 0) {
    if (const cls_msg_branch* branch = FindNewsBranch(static_cast<int>(newsType), branch_)) {
      query.keywords = branch->keywords;
    } else {
      branch_ = 0;
      SetTabSilently(BranchPageTab, 0);
    }
  }
  const int count = query.catchingUp ? 0 : NewsIndex.GetLatest(newsType, buffer_, kNewsListRecords);
  BuildNewsRows(buffer_, count, query, &rows_);
  ShowRows(0);
}

void TMsgFormView::SearchNews(const std::string& text) {
  NewsListQuery query = BaseQuery();
  query.searching = true;
  query.search = CutGbk(text, kNewsSearchBytes);
  const int count = query.catchingUp ? 0 : NewsIndex.GetLatest(newsType, buffer_, kNewsListRecords);
  BuildNewsRows(buffer_, count, query, &rows_);
  ShowRows(0);
  FocusList();
  ReleaseSearchHold();
}

void TMsgFormView::SaveSearchMRU() {
  const std::string file = SettingFile();
  for (int n = 0; n < kNewsMruCount; ++n) {
    char key[32];
    std::snprintf(key, sizeof key, "NewsSearch%d", n + 1);
    WritePrivateProfileStringA(kMruSection, key,
                               zuvo::platform::profile::QuoteValue(mru_[static_cast<std::size_t>(n)]).c_str(),
                               file.c_str());
  }
}

void TMsgFormView::LoadSearchMRU() {
  ComboBox1->Items()->Clear();
  const std::string file = SettingFile();
  for (int n = 0; n < kNewsMruCount; ++n) {
    char key[32];
    std::snprintf(key, sizeof key, "NewsSearch%d", n + 1);
    std::string& entry = mru_[static_cast<std::size_t>(n)];
    entry = zuvo::platform::profile::ReadText(kMruSection, key, "", file.c_str(), kNewsMruBytes);
    if (!entry.empty()) ComboBox1->Items()->Add(entry);
  }
  if (ComboBox1->Items()->Count() > 0) ComboBox1->SetItemIndex(0);
}

void TMsgFormView::ShowRows(int selected) {
  TStrings* items = NewsList->Items();
  items->BeginUpdate();
  items->Clear();
  for (const NewsRow& row : rows_) items->Add(row.text);
  items->EndUpdate();
  if (!rows_.empty()) NewsList->SetItemIndex(std::clamp(selected, 0, NewsLineCount() - 1));
}

void TMsgFormView::ShowList() {
  RichEdit1->SetVisible(false);
  NewsList->SetVisible(true);
  textPaneVisible = false;
}

void TMsgFormView::ShowPane() {
  NewsList->SetVisible(false);
  RichEdit1->SetVisible(true);
  textPaneVisible = true;
}

void TMsgFormView::FocusList() {
  if (NewsList->Visible()) NewsList->SetFocus();
}

void TMsgFormView::SetTabSilently(TZVPageTab* strip, int tab) {
  const bool was = silent_;
  silent_ = true;
  strip->SetActiveTabItem(tab);
  silent_ = was;
}

void TMsgFormView::TypesReloaded() {
  // The branch is kept by its tab title: a reload may renumber the branches.
  std::string title;
  if (branch_ > 0 && branch_ < branchTabCount_) title = BranchPageTab->Titles()->Get(branch_);
  BuildBranchTabs();
  int kept = 0;
  if (!title.empty()) {
    for (int tab = 1; tab < branchTabCount_; ++tab) {
      if (BranchPageTab->Titles()->Get(tab) == title) {
        kept = tab;
        break;
      }
    }
  }
  const bool fellBack = branch_ != 0 && kept == 0;
  branch_ = kept;
  SetTabSilently(BranchPageTab, kept);
  // A list filtered by a branch that is gone shows what the tab now says.
  if (fellBack && !RichEdit1->Visible()) FillList();
}

void TMsgFormView::ReleaseSearchHold() { searchHold_.reset(); }

// ---- Opening a row -------------------------------------------------------------------------------

void TMsgFormView::OpenRow(int row) {
  if (CatchingUp() || row < 0 || row >= NewsLineCount()) return;
  NewsRow& r = rows_[static_cast<std::size_t>(row)];
  switch (r.kind) {
    case NewsRowKind::kSeparator:
      return;
    case NewsRowKind::kMore:
      if (NewsIndex.count < kMaxStoredNews) {
        if (IRequestClient* client = RequestClient()) client->RequestNews(true, static_cast<int>(newsType));
      }
      return;
    case NewsRowKind::kItem:
      break;
  }
  if (r.text.compare(0, 2, kNewsReadMark) != 0) {
    r.text.replace(0, std::min<std::size_t>(2, r.text.size()), kNewsReadMark);
    NewsList->Items()->Put(row, r.text);
  }
  const auto id = static_cast<std::uint32_t>(r.tag);
  NewsRecord record{};
  if (!NewsIndex.MarkRead(id, &record)) {
    textFileName.clear();
    pane_->Clear();
    ShowPane();
    pane_->LoadText(kNoSuchItemText);
    RichEdit1->SetFocus();
    return;
  }
  const std::string name = NewsTextName(id);
  if (GetFileAttributesA(NewsTextPath(name).c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (IRequestClient* client = RequestClient()) client->RequestNewsText(record);
  }
  textFileName = name;
  ShowNewsText();
}

// ---- Form events -------------------------------------------------------------------------------

void TMsgFormView::SearchPageTabChange(TObject*, int tab) {
  if (silent_) return;
  Activate();
  NewsList->Items()->Clear();
  rows_.clear();
  ShowList();
  FocusList();
  newsType = static_cast<std::uint32_t>(TypeTabId(tab));
  branch_ = 0;
  BuildBranchTabs();
  BranchPageTabTitleChange(this, 0);
}

void TMsgFormView::BranchPageTabTitleChange(TObject*, int tab) {
  if (silent_) return;
  branch_ = tab > 0 && tab < branchTabCount_ ? tab : 0;
  BuildNewsList();
}

void TMsgFormView::NewsListDblClick(TObject*) { OpenRow(NewsList->ItemIndex()); }

void TMsgFormView::NewsListKeyDown(TObject* sender, WORD& key, TShiftState) {
  if (key == VK_RETURN) {
    NewsListDblClick(sender);
    key = 0;
  } else if (key == VK_ESCAPE) {
    B1Click(sender);
    key = 0;
  }
}

void TMsgFormView::NewsListMouseDown(TObject*, TMouseButton, TShiftState, int, int) { Activate(); }

void TMsgFormView::RichEdit1KeyDown(TObject* sender, WORD& key, TShiftState) {
  if (key == VK_ESCAPE || key == VK_RETURN) {
    N8Click(sender);
    key = 0;
  }
}

void TMsgFormView::RichEdit1MouseDown(TObject* sender, TMouseButton button, TShiftState, int, int) {
  Activate();
  if (button == mbLeft && NewsDoublePress().Press()) N8Click(sender);
}

void TMsgFormView::FormActivate(TObject*) {
  if (NewsList->Visible()) {
    NewsList->SetFocus();
  } else {
    RichEdit1->SetFocus();
  }
}

void TMsgFormView::FormMouseDown(TObject*, TMouseButton, TShiftState, int, int) { Activate(); }

void TMsgFormView::FormClose(TObject* sender, TCloseAction& action) {
  searchHold_.reset();
  TMsgForm::FormClose(sender, action);
  GuardedFree(buffer_);
  buffer_ = nullptr;
}

void TMsgFormView::XPButton1Click(TObject*) {
  Activate();
  ShowList();
  const std::string text = ComboBox1->Caption();
  if (text.empty()) return;
  mru_ = PushSearchMru(mru_, text);
  SaveSearchMRU();
  ComboBox1->Items()->Clear();
  for (const std::string& entry : mru_)
    if (!entry.empty()) ComboBox1->Items()->Add(entry);
  if (ComboBox1->Items()->Count() > 0) ComboBox1->SetItemIndex(0);
  branch_ = 0;
  SetTabSilently(BranchPageTab, 0);
  SearchNews(text);
}

void TMsgFormView::ComboBox1Click(TObject*) {
  Activate();
  if (!searchHold_) searchHold_.emplace();
}

void TMsgFormView::ComboBox1KeyDown(TObject* sender, WORD& key, TShiftState) {
  if (key == VK_RETURN) {
    XPButton1Click(sender);
    key = 0;
  }
}

void TMsgFormView::ComboBox1Enter(TObject*) {
  if (!searchHold_) searchHold_.emplace();
}

void TMsgFormView::ComboBox1Exit(TObject*) { ReleaseSearchHold(); }

void TMsgFormView::N3Click(TObject*) { pane_->CopyToClipboardInBlack(); }

void TMsgFormView::N4Click(TObject*) { pane_->SaveAs(SaveDialog1); }
void TMsgFormView::N7Click(TObject*) { ViewPrint(); }
void TMsgFormView::P1Click(TObject*) { ViewPrint(); }
void TMsgFormView::B1Click(TObject*) { PostCellBack(this); }
void TMsgFormView::NMSGS1Click(TObject*) { ToggleCellLinkFlag(this); }
void TMsgFormView::NMSGS2Click(TObject*) { ToggleCellLinkFlag(this); }
void TMsgFormView::PopupMenu1Popup(TObject*) { NMSGS2->SetChecked(linkFlag); }
void TMsgFormView::PopupMenu2Popup(TObject*) { NMSGS1->SetChecked(linkFlag); }

void TMsgFormView::NSelTypesClick(TObject*) {
  if (!RunNewsTypePicker(this)) return;
  BuildTypeTabs();
  // The tab of the shown type, when it still has one; otherwise the view goes to all types.
  const int shown = std::min(typeTabCount_, TZVPageTab::kMaxTitles);
  for (int tab = 0; tab < shown; ++tab) {
    if (typeTabs_[static_cast<std::size_t>(tab)] == static_cast<int>(newsType)) {
      SetTabSilently(SearchPageTab, tab);
      return;
    }
  }
  SearchPageTabChange(this, 0);
}

void TMsgFormView::WndProc(TMessage& message) {
  if (message.Msg == ::MsgShowNewsItem) {
    MsgShowNewsItem(static_cast<std::uint32_t>(message.WParam), static_cast<std::uint32_t>(message.LParam));
    return;
  }
  if (pane_ != nullptr && pane_->HandleLinkNotify(message, HandleAllocated() ? Handle() : nullptr)) return;
  TMsgForm::WndProc(message);
}
