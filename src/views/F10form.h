// The F10 view (view kind 8196): the company information texts of one instrument in a cell. A
// header strip shows the instrument, up to 16 section tabs (two rows of at most 8 columns, as
// many as the width allows) and the neighbouring instruments; the read-only text pane below
// shows the chosen section. The sections come from the instrument's kind-1 information files
// (InfoMineFile.h), which the request client fills on demand (InfoRequests.h); the view only
// reads them.
//
// The header's geometry is a set of plain functions below, so that painting, clicks and tests
// share one arithmetic. UI thread only.
#pragma once

#include "platform/forms/CommonDialog.h"
#include "platform/forms/Menu.h"
#include "platform/forms/RichEdit.h"
#include "shell/ViewSurfaces.h"
#include "views/InfoMineFile.h"
#include "views/TextPane.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zuvo::views {

// Makes the F10 view of a cell (the view factory's maker for kind 8196).
TChildView* MakeF10View(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
                        EArray<VIEW_ATTR_12>* history, PageNode* node);

// ---- The header strip's geometry (view pixels) ------------------------------------------------

// The information kind of the F10 texts.
constexpr unsigned kF10InfoKind = 1;
// Below this width not all 8 tab columns fit: the hint line shows and the pane moves 24 lower.
constexpr int kF10FullWidth = 810;
// Bytes of a title shown on a tab.
constexpr std::size_t kF10TabTitleBytes = 8;

// Tab columns that fit a view `width` wide: max(0, min(8, (width - 210) / 75)); 0 columns leave
// the instrument box and the neighbour box only.
int F10TabColumns(int width);
// The text pane's height: max(0, height - 64, less 24 more when the width is below 810).
int F10PaneHeight(int width, int height);
// y of the line under the header: 56, or 80 with the hint line.
int F10HeaderLineY(int width);

// What a left press at (x, y) of a view `width` wide hits. Tab cells are [95 + 75j, 170 + 75j) x
// [2 + 24i, 26 + 24i) for column j < columns and row i < 2, showing section j + columns * i;
// the neighbour cells are [105 + 75N, 190 + 75N) x [2, 26) (previous) and [26, 50) (next).
struct F10Hit {
  enum Kind { kNone, kTab, kPrevious, kNext };
  Kind kind = kNone;
  int section = -1;   // kTab only
};
F10Hit F10HitTest(int width, int x, int y);

// A title as its tab shows it: its first 8 bytes, cut so that no GBK character is split.
std::string F10TabTitle(const InfoMineRecord& record);

// The position after a step through a navigation list of `count` instruments (count >= 1): the
// position is first held into the list, then moved by one, wrapping at both ends.
int StepListPosition(int position, int count, bool next);

}  // namespace zuvo::views

class TF10View final : public TTextForm {
 public:
  // Takes over the source's navigation list and position (the page window added the reference
  // this view now holds) and copies its attributes, the kind always 8196; without a source the
  // kind's defaults and no list. Applies the colours, section 0, an empty index image. Loads
  // nothing: the cell's one-time InitView does.
  TF10View(TMultiViewMain* owner, const VIEW_ATTR_12* source, MVCDATA_12* data,
           EArray<VIEW_ATTR_12>* history, PageNode* node);
  // Gives the navigation list's reference back.
  ~TF10View() override;
  const char* ClassName() const override { return "TTextForm"; }

  // ---- Form (built by the constructor) ----
  TRichEdit* RichEdit1 = nullptr;       // aligned to the bottom, read-only
  TPopupMenu* PopupMenu1 = nullptr;
  TMenuItem* NTXTS1 = nullptr;          // 联动(&S), invisible
  TMenuItem* B1 = nullptr;              // 后退        ESC
  TMenuItem* NMVCS11 = nullptr;         // separator
  TMenuItem* N1 = nullptr;              // 复制(&C)
  TMenuItem* N2 = nullptr;              // 另存为(&A)
  TMenuItem* N6 = nullptr;              // separator
  TMenuItem* N5 = nullptr;              // 打印(&P)
  TSaveDialog* SaveDialog1 = nullptr;
  TPrintDialog* PrintDialog1 = nullptr;

  // ---- The view interface ----
  // Codes 1 (show an instrument: the list handed over, reload), 14 (information data of this
  // instrument: value 0 the index, reload; other values a section text, shown without asking
  // again), 8 with value 0 (the pane scrolls a page), 15 (font-size step). Returns 1.
  int ViewNotify(int code, STKPTR instrument, int arg, std::intptr_t extra) override;
  void ViewPrint() override;
  // Asks for the index; when nothing was asked, loads the local one and shows section 0 (asking
  // for it when it is missing).
  void InitView() override;
  // Pane COLOR27 with FONT02's face at FONT02's size + step - 1 in COLOR46; the form and the
  // command strip COLOR27.
  void ViewApplyColors() override;
  void ViewUpdateHotKeys() override { TTextForm::ViewUpdateHotKeys(); }

  // ---- The texts ----
  // Shows the current section from the local text file; with `request`, asks the server for it
  // when the file, the range or its first chunk is missing or its first byte is 0. Without
  // `request` (a text arrived), a missing text the server refused shows the refusal instead.
  void ShowSection(int request) override;
  // Index request: nothing without a request client, for markets above 3, without the market
  // right or an instrument record. True only when a request was queued.
  bool RequestIndex();
  // Section 0, the image zeroed, the first 16 records of the local index read, repainted.
  void LoadIndex();
  // Section request: only with a title, a request client, an instrument record and the market
  // right (no market-number limit).
  void RequestSection();
  // Section 0, empty image and pane, repaint, then InitView again (instrument change).
  void Reload();
  // The index arrived: the local index is loaded and section 0 shown (its text asked for when
  // missing), but the index itself is never asked for again: a reply must not lead to a request
  // for the same thing. When the server refused the index, the pane says so.
  void ReloadArrived();

  // ---- Form events ----
  void FormPaint(TObject* sender);
  void FormMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  // PageUp / PageDown: the previous / next instrument (the list's, else the block's, else the
  // market's), then reload; Esc goes back as in the text, and Up, Down, Home and End scroll the
  // text. Every key's code is cleared.
  void FormKeyDown(TObject* sender, WORD& key, TShiftState shift);
  void FormResize(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);
  void RichEdit1KeyDown(TObject* sender, WORD& key, TShiftState shift);
  void RichEdit1MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void PopupMenu1Popup(TObject* sender);
  void N1Click(TObject* sender);       // copy
  void N2Click(TObject* sender);       // save as
  void N5Click(TObject* sender);       // print
  void B1Click(TObject* sender);       // back
  void NTXTS1Click(TObject* sender);   // link flag
  // Link notifications of the pane are handled here; everything else goes to the cell.
  void WndProc(TMessage& message) override;

  // ---- State (read by tests and the header) ----
  int CurrentSection() const { return section_; }
  const InfoMineRecord& SectionRecord(int k) const;   // an all-zero record outside 0..15
  int SectionCount() const { return recordCount_; }
  zuvo::views::TTextPane& Pane() { return *pane_; }
  // The instrument PageUp (next false) or PageDown (next true) goes to; `position` receives the
  // list position it would take (unchanged without a list).
  STKPTR Neighbour(bool next, std::int32_t* position) const;

 protected:
  void Paint() override;

 private:
  void BuildForm();
  // The key of the refusal of the kind-1 index (index true) or of the current section's text.
  std::string RefusalKey(bool index) const;
  std::optional<std::string> FindRefusal(const std::string& key) const;
  void MoveToInstrument(bool next);
  void DropNavList();

  std::unique_ptr<zuvo::views::TTextPane> pane_;   // over RichEdit1
  std::array<InfoMineRecord, zuvo::views::kInfoViewRecords> image_{};
  int recordCount_ = 0;
  int section_ = 0;
};
