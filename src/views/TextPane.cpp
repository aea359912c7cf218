#include "views/TextPane.h"

#include "core/PackedTime.h"
#include "data/Messages.h"
#include "platform/forms/Canvas.h"
#include "platform/forms/CommonDialog.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Kernel.h"
#include "platform/forms/Printer.h"
#include "platform/desktop/Shell.h"
#include "platform/text/Text.h"
#include "shell/Cell.h"
#include "shell/MainFrame.h"
#include "shell/PageWindow.h"
#include "views/ViewsShared.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace zuvo::views {
namespace {

namespace gbk = zuvo::platform::gbk;

using zuvo::views::kErrorCaption;
constexpr char kLinkTooLong[] = "链接地址太长。  ";
constexpr char kBrowserFailed[] = "无法启动浏览器。  ";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The address the browser is given, or empty when it may not be opened: http, https and ftp
// only; a "www." link (which the pane detects as one) is an http address.
std::string BrowserAddress(const std::string& link) {
  for (unsigned char c : link) {
    if (c < 0x20 || c >= 0x7F) return {};   // links hold printable ASCII only
  }
  if (StartsWithNoCase(link, "http://") || StartsWithNoCase(link, "https://") ||
      StartsWithNoCase(link, "ftp://")) {
    return link;
  }
  if (StartsWithNoCase(link, "www.") && link.size() > 4) return "http://" + link;
  return {};
}

void ShowLinkError(HWND owner, const char* text, UINT icon) {
  MessageBoxA(owner, text, kErrorCaption, MB_OK | icon | MB_TOPMOST);
}

// Splits a line into pieces that fit `width` on the canvas, never inside a GBK character; a
// piece holds at least one character even when that alone is wider. An empty line is one piece.
// Characters are measured one by one (each distinct one once), so a line of a megabyte without
// a break costs one pass.
class LineWrapper {
 public:
  LineWrapper(TCanvas& canvas, int width) : canvas_(canvas), width_(width) {}

  std::vector<std::string> Wrap(const std::string& line) {
    std::vector<std::string> pieces;
    if (line.empty() || width_ <= 0) {
      pieces.push_back(line);
      return pieces;
    }
    std::size_t start = 0;
    int used = 0;
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t length = std::min(gbk::CharLength(line, at), line.size() - at);
      const int advance = WidthOf(line.substr(at, length));
      if (used + advance > width_ && at > start) {
        pieces.push_back(line.substr(start, at - start));
        start = at;
        used = 0;
      }
      used += advance;
      at += length;
    }
    pieces.push_back(line.substr(start));
    return pieces;
  }

 private:
  int WidthOf(const std::string& character) {
    const auto found = widths_.find(character);
    if (found != widths_.end()) return found->second;
    const int width = canvas_.TextWidth(character);
    widths_.emplace(character, width);
    return width;
  }

  TCanvas& canvas_;
  int width_;
  std::unordered_map<std::string, int> widths_;
};

}  // namespace

// ---- TTextPane ------------------------------------------------------------------------------

TTextPane::TTextPane(TRichEdit* edit) : edit_(edit) {}

void TTextPane::SetUpReadOnly(bool wantTabs, bool wantReturns) {
  if (!edit_) return;
  edit_->SetReadOnly(true);
  edit_->SetBorderStyle(bsNone);
  edit_->SetScrollBars(ssVertical);
  edit_->SetWantTabs(wantTabs);
  edit_->SetWantReturns(wantReturns);
  edit_->SetHideSelection(false);
}

void TTextPane::EnableLinks() {
  if (!edit_) return;
  const HWND window = edit_->Handle();
  SendMessageA(window, EM_AUTOURLDETECT, AURL_ENABLEURL, 0);
  const LRESULT mask = SendMessageA(window, EM_GETEVENTMASK, 0, 0);
  SendMessageA(window, EM_SETEVENTMASK, 0, static_cast<LPARAM>(static_cast<DWORD>(mask) | ENM_LINK));
}

void TTextPane::Clear() {
  if (edit_) edit_->Clear();
}

void TTextPane::ShowRefusal(std::string_view serverText) {
  LoadText(serverText.empty() ? std::string_view(kNoSuchItemText) : serverText);
}

void TTextPane::LoadText(std::string_view bytes) {
  if (!edit_) return;
  std::string text(bytes);
  // A NUL would end the text for the edit; 0xFF is no GBK byte, so it shows as a replacement
  // mark in its place.
  std::replace(text.begin(), text.end(), '\0', '\xFF');
  // The text goes in as the bytes have it (as a file load does): no line break is added.
  SendMessageA(edit_->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  edit_->SetSelStart(0);
}

bool TTextPane::LoadFile(const std::string& path) {
  if (!edit_) return false;
  std::string bytes;
  bool ok = false;
  {
    zuvo::platform::files::ScopedHandle file(
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (file.ok()) {
      ok = true;
      char chunk[64 * 1024];
      for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr)) {
          ok = false;
          break;
        }
        if (read == 0) break;
        bytes.append(chunk, read);
      }
    }
  }
  if (!ok) {
    Clear();
    return false;
  }
  LoadText(bytes);
  return true;
}

std::vector<std::string> TTextPane::TextLines() const {
  std::vector<std::string> lines;
  if (!edit_) return lines;
  TStrings* strings = edit_->Lines();
  strings->BeginUpdate();   // takes the lines out of the window once
  const int count = strings->Count();
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) lines.push_back(strings->Get(i));
  strings->EndUpdate();
  return lines;
}

bool TTextPane::HandleLinkNotify(TMessage& message, HWND owner) {
  if (!edit_ || message.Msg != WM_NOTIFY || message.LParam == 0) return false;
  const auto* header = reinterpret_cast<const NMHDR*>(message.LParam);
  if (header->code != EN_LINK || !edit_->HandleAllocated() || header->hwndFrom != edit_->Handle()) return false;
  const auto* link = reinterpret_cast<const ENLINK*>(message.LParam);
  message.Result = 1;   // the edit never sees a mouse message over a link
  if (link->msg == WM_LBUTTONDOWN) OpenLinkRange(link->chrg.cpMin, link->chrg.cpMax, owner);
  return true;
}

LinkOutcome TTextPane::OpenLinkRange(int start, int end, HWND owner) {
  if (end - start > kMaxLinkLength) {
    ShowLinkError(owner, kLinkTooLong, MB_ICONWARNING);
    return LinkOutcome::TooLong;
  }
  const std::string link = edit_ && start < end ? edit_->TextRange(start, end) : std::string();
  return OpenLink(link.substr(0, kMaxLinkLength), owner);
}

LinkOutcome TTextPane::OpenLink(const std::string& address, HWND owner) {
  const std::string target = BrowserAddress(address);
  if (!target.empty()) {
    // A browser that starts and then cannot open the address says so afterwards.
    const HINSTANCE result = zuvo::platform::ShellExecuteReportingA(
        owner, "open", "iexplore.exe", target.c_str(), nullptr, SW_SHOWDEFAULT,
        [owner] { ShowLinkError(owner, kBrowserFailed, MB_ICONERROR); });
    if (reinterpret_cast<INT_PTR>(result) > 32) return LinkOutcome::Opened;
  }
  ShowLinkError(owner, kBrowserFailed, MB_ICONERROR);
  return LinkOutcome::Refused;
}

void TTextPane::CopyToClipboard() {
  if (!edit_) return;
  if (edit_->SelLength() == 0) {
    edit_->SelectAll();
    edit_->CopyToClipboard();
    edit_->SetSelStart(0);
  } else {
    edit_->CopyToClipboard();
  }
}

void TTextPane::CopyToClipboardInBlack() {
  if (!edit_) return;
  TFont* font = edit_->Font();
  const TColor colour = font->Color();
  font->SetColor(clBlack);
  CopyToClipboard();
  font->SetColor(colour);
}

std::string TTextPane::SaveAsFileName(const std::string& chosen) {
  bool dot = false;
  for (std::size_t i = 0; i < chosen.size();) {
    const std::size_t length = gbk::CharLength(chosen, i);
    if (length == 1) {
      if (chosen[i] == '\\' || chosen[i] == '/') {
        dot = false;
      } else if (chosen[i] == '.') {
        dot = true;
      }
    }
    i += length;
  }
  return dot ? chosen : chosen + ".txt";
}

bool TTextPane::SaveAs(TSaveDialog* dialog) {
  if (!edit_ || !dialog || !dialog->Execute()) return false;
  const std::string path = SaveAsFileName(dialog->FileName());
  return SaveLinesTo(path, TextLines());
}

bool TTextPane::SaveLinesTo(const std::string& path, const std::vector<std::string>& lines) {
  if (path.empty()) return false;
  std::size_t total = 0;
  for (const std::string& line : lines) total += line.size() + 2;
  std::string bytes;
  bytes.reserve(total);
  for (const std::string& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return zuvo::platform::files::AtomicReplace(path, bytes.data(), bytes.size());
}

bool TTextPane::Print(TPrintDialog* dialog) {
  if (!edit_) return false;
  if (dialog && !dialog->Execute()) return false;
  TPrinter* printer = Printer();
  if (!printer) return false;
  const std::vector<std::string> lines = TextLines();
  try {
    PrintLines(*printer, lines);
  } catch (const EPrinter&) {
    return false;   // the printer ended the job
  }
  return true;
}

namespace {

// Begins the document in the information views' print font: 宋体 9 points, black, no fill.
TCanvas* BeginPrintDocument(TPrinter& printer) {
  TCanvas* canvas = printer.Canvas();
  printer.BeginDoc();
  canvas->Font()->SetName("宋体");
  canvas->Font()->SetSize(9);
  canvas->Font()->SetColor(clBlack);
  canvas->Brush()->SetStyle(bsClear);
  return canvas;
}

}  // namespace

void TTextPane::PrintListPage(TPrinter& printer, const std::vector<std::string>& rows) {
  TCanvas* canvas = BeginPrintDocument(printer);
  const int bottom = printer.PageHeight() - kPrintMargin;
  double y = kPrintMargin;
  for (const std::string& row : rows) {
    // One line of the pane's print: its height and a fifth of it below.
    const int height = std::max(1, canvas->TextHeight(row.empty() ? std::string(" ") : row));
    const double step = 1.2 * height;
    if (y + step > bottom) break;
    canvas->TextOut(kPrintMargin, static_cast<int>(y), row);
    y = std::floor(y + step);
  }
  printer.EndDoc();
}

void TTextPane::PrintLines(TPrinter& printer, const std::vector<std::string>& lines) {
  TCanvas* canvas = BeginPrintDocument(printer);

  const int pageWidth = printer.PageWidth();
  const int pageHeight = printer.PageHeight();
  const int bottom = pageHeight - kPrintMargin;
  const int width = std::max(1, pageWidth - 2 * kPrintMargin);
  double y = kPrintMargin;
  bool pageEmpty = true;

  LineWrapper wrapper(*canvas, width);
  for (const std::string& line : lines) {
    const std::vector<std::string> pieces = wrapper.Wrap(line);
    const int pieceHeight = std::max(1, canvas->TextHeight(line.empty() ? std::string(" ") : line));
    const double blockHeight = (static_cast<double>(pieces.size()) + 0.2) * pieceHeight;
    if (y + blockHeight > bottom && !pageEmpty) {
      printer.NewPage();
      y = kPrintMargin;
      pageEmpty = true;
    }
    const bool tallerThanPage = y + blockHeight > bottom;
    // A line taller than a whole page gets that page to itself, cut at the bottom margin.
    double pieceY = y;
    for (const std::string& piece : pieces) {
      if (tallerThanPage && pieceY + pieceHeight > bottom) break;
      canvas->TextOut(kPrintMargin, static_cast<int>(pieceY), piece);
      pieceY += pieceHeight;
    }
    pageEmpty = false;
    if (tallerThanPage) {
      y = bottom;   // the next line starts a new page
    } else {
      y = std::floor(y + blockHeight);
    }
  }
  printer.EndDoc();
}

// ---- Shared pieces ----------------------------------------------------------------------------

void PostCellBack(TMultiViewChild* cell) {
  if (cell == nullptr || cell->page == nullptr) return;
  PostMessageA(cell->page->Handle(), MsgCellBack, 0, reinterpret_cast<LPARAM>(cell));
}

void ToggleCellLinkFlag(TMultiViewChild* cell) {
  if (cell == nullptr) return;
  const bool wasSet = cell->linkFlag;
  cell->linkFlag = !wasSet;
  if (wasSet && MFrame != nullptr && MFrame->N11 != nullptr) MFrame->N11->SetChecked(false);
}

int StepTextSize(int& step, int value) {
  if (value >= 1 && step <= 9) {
    ++step;
    return 1;
  }
  if (value < 0 && step >= 1) {
    --step;
    return -1;
  }
  return 0;
}

DoublePress::DoublePress(TickSource ticks) : ticks_(std::move(ticks)) {}

bool DoublePress::Press() {
  const std::uint32_t now = ticks_ ? ticks_() : static_cast<std::uint32_t>(GetTickCount());
  if (first_ != 0 && !IntervalElapsed(first_, now, kDoublePressMs)) {
    first_ = 0;
    return true;
  }
  first_ = now == 0 ? 1 : now;
  return false;
}

}  // namespace zuvo::views
