// The news view (view kind 8195): the headlines of the news index in a cell, newest first, with
// one tab per chosen news type, one tab per branch of the shown type (a branch lists the titles
// holding one of its keywords) and a search box; opening a headline shows its text in the
// read-only text pane that replaces the list until the user goes back.
//
// The rows come from BuildNewsRows (NewsList.h); the types and branches from the process-wide
// type list (Selnews.h), which the view keeps by type id and branch number and resolves at each
// use, so a reload of the list can never leave it reading a freed branch: the view listens for
// reloads and rebuilds its branch tabs (a branch that is gone falls back to no branch).
//
// UI thread only.
#pragma once

#include "platform/forms/ComboBox.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/ListBox.h"
#include "platform/forms/Menu.h"
#include "platform/forms/Panel.h"
#include "platform/forms/RichEdit.h"
#include "shell/ModalDialog.h"
#include "shell/ViewSurfaces.h"
#include "views/NewsList.h"
#include "views/Selnews.h"
#include "views/TextPane.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TPrinter;
class TZVPageTab;
class TXPComboBox;
namespace zuvo::widgets {
class TXPButton;
}  // namespace zuvo::widgets

namespace zuvo::views {

// Makes the news view of a cell (the view factory's maker for kind 8195).
TChildView* MakeNewsView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                         EArray<VIEW_ATTR_12>* history, PageNode* node);

// Type tabs: tab 0 (all types) and up to 128 types, of which the strip shows 128.
constexpr int kNewsTypeTabs = 129;
// Search strings kept (most recent first).
constexpr int kNewsMruCount = 5;
// Height of the panel over the list.
constexpr int kNewsTopPanelHeight = 49;
constexpr int kNewsSearchPanelWidth = 160;

// The file a news item's text is kept in, relative to the data root: "%08u.txt".
std::string NewsTextName(std::uint32_t id);
// Where the view reads a remembered text name: "..\data\info\<name>".
std::string NewsTextPath(const std::string& name);

// The search strings after a search for `text`: an equal one moves to the front, otherwise the
// text goes in front and the last falls out. `text` is cut to kNewsMruBytes first.
std::array<std::string, kNewsMruCount> PushSearchMru(const std::array<std::string, kNewsMruCount>& mru,
                                                     std::string_view text);

}  // namespace zuvo::views

class TMsgFormView final : public TMsgForm {
 public:
  // Copies the source's attributes (the kind always 8195) or takes the kind's defaults, takes
  // the record buffer, builds the form and the type tabs, applies the colours, loads the search
  // strings and the hot-key captions. The list stays empty until InitView.
  TMsgFormView(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
               EArray<VIEW_ATTR_12>* history, PageNode* node);
  ~TMsgFormView() override;
  const char* ClassName() const override { return "TMsgForm"; }

  // ---- Form (built by the constructor) ----
  TPanel* Panel1 = nullptr;                 // the top panel, 49 high
  TZVPageTab* SearchPageTab = nullptr;      // type tabs
  TZVPageTab* BranchPageTab = nullptr;      // branch tabs
  TPanel* Panel2 = nullptr;                 // right of the tabs: the search box and its button
  TXPComboBox* ComboBox1 = nullptr;
  zuvo::widgets::TXPButton* XPButton1 = nullptr;   // "查找"
  TListBox* NewsList = nullptr;
  TRichEdit* RichEdit1 = nullptr;           // hidden at first
  TPopupMenu* PopupMenu1 = nullptr;         // the form's and the list's
  TMenuItem* NMSGS2 = nullptr;              // 联动(&S), invisible
  TMenuItem* B1 = nullptr;                  // 后退        ESC
  TMenuItem* N1 = nullptr;                  // separator
  TMenuItem* P1 = nullptr;                  // 打印(&P)
  TPopupMenu* PopupMenu2 = nullptr;         // the text pane's
  TMenuItem* N8 = nullptr;                  // 后退        ESC
  TMenuItem* N10 = nullptr;
  TMenuItem* N3 = nullptr;                  // 复制(&C)
  TMenuItem* N4 = nullptr;                  // 另存为(&A)
  TMenuItem* N9 = nullptr;
  TMenuItem* N7 = nullptr;                  // 打印(&P)
  TMenuItem* NMSGS1 = nullptr;              // 联动(&S), invisible
  TPopupMenu* PopupMenu3 = nullptr;         // the type tabs'
  TMenuItem* NSelTypes = nullptr;           // 新闻类型(&T)
  TSaveDialog* SaveDialog1 = nullptr;
  TPrintDialog* PrintDialog1 = nullptr;

  // ---- The shell's surface ----
  // The list rebuilt, the selected row number kept (row 0 when it is gone). Unlike a build by
  // the user it leaves the page's active cell as it is, and focuses the list only in the
  // active cell.
  void RefreshNewsList() override;
  void ShowNewsText() override;
  void N8Click(TObject* sender) override;
  void MsgShowNewsItem(std::uint32_t category, std::uint32_t newsId) override;
  void InsertNewsLine(const std::string& line, std::uint32_t item) override;
  int NewsLineCount() const override { return static_cast<int>(rows_.size()); }
  std::uint32_t NewsLineValue(int line) const override;
  int SelectedNewsLine() const override;

  // ---- The view interface ----
  // Code 8 with value 0 pages the visible text pane down; code 15 steps the font size. 0 always.
  int ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra) override;
  void ViewPrint() override;
  void InitView() override;
  void ViewApplyColors() override;
  void ViewUpdateHotKeys() override { TMsgForm::ViewUpdateHotKeys(); }

  // ---- Lists ----
  void BuildTypeTabs();
  void BuildBranchTabs();
  void BuildNewsList();
  // The current type's headlines holding `text` (no more-news row).
  void SearchNews(const std::string& text);
  void SaveSearchMRU();
  void LoadSearchMRU();

  // ---- Form events ----
  void SearchPageTabChange(TObject* sender, int tab);
  void BranchPageTabTitleChange(TObject* sender, int tab);
  void NewsListDblClick(TObject* sender);
  void NewsListKeyDown(TObject* sender, WORD& key, TShiftState shift);
  void NewsListMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void RichEdit1KeyDown(TObject* sender, WORD& key, TShiftState shift);
  void RichEdit1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void FormActivate(TObject* sender);
  void FormMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void FormClose(TObject* sender, TCloseAction& action);
  void XPButton1Click(TObject* sender);
  void ComboBox1Click(TObject* sender);
  void ComboBox1KeyDown(TObject* sender, WORD& key, TShiftState shift);
  void ComboBox1Enter(TObject* sender);
  void ComboBox1Exit(TObject* sender);
  void N3Click(TObject* sender);   // copy
  void N4Click(TObject* sender);   // save as
  void N7Click(TObject* sender);   // print
  void P1Click(TObject* sender);   // print
  void B1Click(TObject* sender);   // back to the page
  void NMSGS1Click(TObject* sender);
  void NMSGS2Click(TObject* sender);
  void PopupMenu1Popup(TObject* sender);
  void PopupMenu2Popup(TObject* sender);
  void NSelTypesClick(TObject* sender);
  void WndProc(TMessage& message) override;

  // ---- State (tests) ----
  const std::vector<zuvo::views::NewsRow>& Rows() const { return rows_; }
  int TypeTabCount() const { return typeTabCount_; }
  int TypeTabId(int tab) const;   // 0 outside the tabs
  int BranchNumber() const { return branch_; }   // 0: no branch
  int BranchTabCount() const { return branchTabCount_; }
  const std::array<std::string, zuvo::views::kNewsMruCount>& SearchMru() const { return mru_; }
  bool HoldsModalDialog() const { return searchHold_.has_value(); }
  zuvo::views::TTextPane& Pane() { return *pane_; }
  // Opens row `row` as a double click does (nothing outside the list).
  void OpenRow(int row);

 private:
  void BuildForm();
  // The list of the current type and branch (the catch-up row while catching up), the list
  // shown; neither activates the cell nor moves the focus.
  void FillList();
  // Copies rows_ into the list box, selecting `selected` (held to the list).
  void ShowRows(int selected);
  void ShowList();
  void ShowPane();
  void FocusList();
  // The type list was reloaded: the branch tabs again, the branch kept when it still exists.
  void TypesReloaded();
  void SetTabSilently(TZVPageTab* strip, int tab);
  zuvo::views::NewsListQuery BaseQuery() const;
  void ReleaseSearchHold();

  std::unique_ptr<zuvo::views::TTextPane> pane_;
  NewsRecord* buffer_ = nullptr;   // kNewsListRecords records, guarded block
  std::array<int, zuvo::views::kNewsTypeTabs> typeTabs_{};
  int typeTabCount_ = 0;
  int branch_ = 0;
  int branchTabCount_ = 1;
  std::vector<zuvo::views::NewsRow> rows_;
  std::array<std::string, zuvo::views::kNewsMruCount> mru_;
  std::optional<ModalDialogScope> searchHold_;
  zuvo::views::NewsTypesSubscription typesReload_;
  bool silent_ = false;   // tab changes made by the view itself raise no rebuild
};
