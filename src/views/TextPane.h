// The read-only text pane of the information views: the F10 view, the news and notes views and
// the information-link dialog show server texts in a rich edit of their form (RichEdit1) and
// share its commands through this unit: plain-text load from bytes, the link click, copy, save
// as text, print, back, the link flag, the font-size step and the 300 ms double press.
//
// The pane is a plain object over the form's rich edit; it owns nothing and the edit must
// outlive it. Texts are always plain GBK: nothing is read as rich text or HTML, bytes GBK has no
// character for show as replacement marks, and nothing is ever written back to where the text
// came from. A refused link or a failed save leaves the pane as it was.
//
// UI thread only.
#pragma once

#include "platform/forms/RichEdit.h"
#include "platform/windows/WinUser.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TMultiViewChild;
class TPrinter;
class TPrintDialog;
class TSaveDialog;
class TStrings;

namespace zuvo::views {

// A link longer than this (in characters, which for links are GBK bytes) is not opened.
constexpr int kMaxLinkLength = 511;
// Two presses in the text closer than this go back to the list.
constexpr std::uint32_t kDoublePressMs = 300;
// The printed page's margin in printer units, on all four sides.
constexpr int kPrintMargin = 200;

// What a link click came to; the two failures each showed their message box.
enum class LinkOutcome {
  Opened,    // handed to the desktop's opener
  TooLong,   // "链接地址太长。  " shown
  Refused,   // not an http, https or ftp address, or the opener failed: "无法启动浏览器。  " shown
};

// What a pane shows for an item that does not exist or that the server refused without a word.
inline constexpr char kNoSuchItemText[] = "无此项资料";

class TTextPane {
 public:
  // Over the form's rich edit (not owned, must outlive the pane).
  explicit TTextPane(TRichEdit* edit);
  TTextPane(const TTextPane&) = delete;
  TTextPane& operator=(const TTextPane&) = delete;

  TRichEdit* Edit() const { return edit_; }

  // Makes the edit the read-only pane the forms want: read-only, no border, vertical scroll bar,
  // the selection kept visible without the focus; `wantTabs` and `wantReturns` as the form says
  // (the F10 view wants tabs; the dialog's Enter goes back to the list, so it wants no returns).
  // Some of these make the edit's window again: call it before EnableLinks.
  void SetUpReadOnly(bool wantTabs, bool wantReturns);
  // Turns on link detection (EM_AUTOURLDETECT) and adds link notifications (ENM_LINK) to the
  // edit's event mask. The forms call it when they load (InitView, FormCreate).
  void EnableLinks();

  // ---- Text ---------------------------------------------------------------------------------
  void Clear();
  // Replaces the text by `bytes`: plain GBK text, lines broken at CR LF, LF or CR; bytes GBK
  // cannot map become U+FFFD; a NUL byte shows as a replacement mark too rather than ending the
  // text. Never guessed as rich text or HTML. The caret goes to the top, nothing selected.
  void LoadText(std::string_view bytes);
  // Loads a whole file (news and notes texts) as LoadText does; false (the pane empty) when the
  // file cannot be read.
  bool LoadFile(const std::string& path);
  // The server refused the text the pane waits for: shows the server's own words, or
  // "无此项资料" when it gave none, so that the pane never stays blank without a reason.
  void ShowRefusal(std::string_view serverText);
  // The lines of the pane as it shows them (GBK, without line breaks).
  std::vector<std::string> TextLines() const;

  // ---- The link click ---------------------------------------------------------------------
  // For the form's window procedure. True when `message` is the edit's WM_NOTIFY EN_LINK: then
  // the form must not pass it on. A left press (WM_LBUTTONDOWN) opens the link (OpenLinkRange);
  // every link notification is answered non-zero, so the edit never sees the mouse message over
  // a link. False for every other message. `owner` owns the message boxes.
  bool HandleLinkNotify(TMessage& message, HWND owner);
  // Opens the link at character range [start, end) of the pane's text: longer than 511
  // characters -> "链接地址太长。  " (caption "错误", warning icon, topmost); otherwise OpenLink.
  LinkOutcome OpenLinkRange(int start, int end, HWND owner);
  // Hands an address to the browser: ShellExecuteA verb "open" on "iexplore.exe" with the
  // address as the parameter (the platform's opener runs it without a shell). Only http, https
  // and ftp addresses go; a "www." address is taken as http. Anything else, and an opener result
  // of 32 or less, shows "无法启动浏览器。  " (caption "错误", error icon, topmost).
  static LinkOutcome OpenLink(const std::string& address, HWND owner);

  // ---- Commands -----------------------------------------------------------------------------
  // Copy: with no selection the whole text goes to the clipboard and nothing stays selected;
  // otherwise the selection (one CR LF per line break).
  void CopyToClipboard();
  // The same copy in black whatever the pane's colour, so that it reads on a white page.
  void CopyToClipboardInBlack();

  // Save as: runs the dialog; on OK takes its file name, appends ".txt" when no '.' follows the
  // name's last '\' or '/', and writes every line whole followed by CR LF (SaveLinesTo). True
  // when the file was written; false when the dialog was cancelled or the write failed (no
  // message, the pane unchanged). The dialog's file name is left as the user chose it.
  bool SaveAs(TSaveDialog* dialog);
  // The name the save takes for a chosen one (".txt" appended when the name has no extension).
  static std::string SaveAsFileName(const std::string& chosen);
  // Writes the lines, each followed by CR LF, as the whole new content of the file at `path`
  // (a longer older file is replaced, never left with its tail). The file is replaced at once
  // (temporary file and rename), so a crash leaves the old or the new file; a new file takes the
  // name's case as given. False when it cannot be written.
  static bool SaveLinesTo(const std::string& path, const std::vector<std::string>& lines);

  // Print: with a dialog, runs it first and prints only on OK (null: straight to the printer).
  // Prints the pane's lines with PrintLines on the process's printer (Printer()). True when a
  // document was printed; false when cancelled or the printer failed (the job is ended).
  bool Print(TPrintDialog* dialog);
  // The printing itself: 宋体 9 points, black, margin kPrintMargin on every side. Each line is
  // wrapped into pieces no wider than the page's width less both margins (at a GBK character
  // boundary, never inside a character); its pieces are printed one below the other and the
  // line takes (pieces + 0.2) piece heights. A line that does not fit below what the page holds
  // starts a new page; a line taller than a whole page is printed on a page of its own, cut at
  // the bottom margin, and printing goes on with the next line on a new page. Begins and ends
  // the document; an empty pane prints one blank page.
  static void PrintLines(TPrinter& printer, const std::vector<std::string>& lines);
  // A list's rows on one page in the same font, margin and line step, without wrapping:
  // printing stops at the first row that does not fit. Begins and ends the document.
  static void PrintListPage(TPrinter& printer, const std::vector<std::string>& rows);

 private:
  TRichEdit* edit_;
};

// ---- Shared pieces of the views' text commands -----------------------------------------------

// Back to the page (the F10 view's 后退 and Esc): posts MsgCellBack with the cell as the second
// parameter to its page window. Nothing without a page window.
void PostCellBack(TMultiViewChild* cell);

// The invisible 联动(&S) item: toggles the cell's link flag; when it was set, the main window's
// menu entry 联动(&S) is unchecked as well (when there is a main window).
void ToggleCellLinkFlag(TMultiViewChild* cell);

// The font-size step of the views (0..10): a value of at least 1 grows the step by 1 while it is
// at most 9; a negative value shrinks it by 1 while it is at least 1. Returns the change (+1,
// -1 or 0) for the caller to apply to the fonts.
int StepTextSize(int& step, int value);

// The double press in a text pane: a left press within 300 ms of the stored first press is the
// second of a double press (the stored time is cleared); otherwise the press's tick (0 taken as
// 1) is stored as the first. The views keep one of these per view class (the dialog one for the
// process). The tick source is GetTickCount unless one is given (tests drive GetTickCount with
// ScopedDrivenClock, or pass their own).
class DoublePress {
 public:
  using TickSource = std::function<std::uint32_t()>;
  explicit DoublePress(TickSource ticks = {});
  // A left press; true when it completes a double press.
  bool Press();
  void Reset() { first_ = 0; }
  std::uint32_t StoredTick() const { return first_; }

 private:
  TickSource ticks_;
  std::uint32_t first_ = 0;   // 0: no first press stored
};

}  // namespace zuvo::views
