// The main window as the hub of the program: the network clients, the views, the dialogs, the
// alarm engine and the two outside programs post or send their private messages here, and the
// window procedure turns each into calls on the page's cells, the market tables, the data
// series, the alarm engine and the status bar. Also the quote events, the broadcast of view
// notifications, the forwarding of activation to the active cell and the hint display.
//
// Cells are visited from the last to the first of the page's cell list; without a page window
// the steps that visit cells are skipped. UI thread only.
#include "shell/MainFrame.h"

#include "core/PackedTime.h"
#include "data/BlockGroup.h"
#include "data/DataAgent.h"
#include "data/MarketData.h"
#include "data/Messages.h"
#include "data/NewsIndex.h"
#include "data/StkPtr.h"
#include "data/TimeZones.h"
#include "data/TradableShares.h"
#include "data/UtilData.h"
#include "net/PushRecords.h"
#include "platform/desktop/MessageChannel.h"
#include "platform/kernel/Profile.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "shell/Alarms.h"
#include "shell/Cell.h"
#include "shell/ChildView.h"
#include "shell/Commands.h"
#include "shell/ConnectionNotice.h"
#include "shell/InfoLinkSurface.h"
#include "shell/MessageWindows.h"
#include "shell/ModalDialog.h"
#include "shell/OpenViewRequest.h"
#include "shell/ShellClients.h"
#include "shell/ShellHost.h"
#include "shell/SmallWindows.h"
#include "shell/ViewSurfaces.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

// The bar limit changed (an outside settings program).
constexpr WPARAM kQuoteEventBarLimit = 4099;
constexpr WPARAM kQuoteEventOpenView = 0;
// The login block the messenger receives: the user name at 0, the password at 64.
constexpr int kMessengerBlockBytes = 128;
constexpr int kMessengerPasswordAt = 64;


bool IsChartCell(const TMultiViewChild* cell) {
  return cell->attr.kind == VIEW_TREND || cell->attr.kind == VIEW_KLINE;
}

// The cell shows the instrument of the reference (market and index).
bool Matches(const TMultiViewChild* cell, STKPTR reference) {
  return cell->attr.instrument.market == reference.market && cell->attr.instrument.index == reference.index;
}

STKPTR ReferenceOf(LPARAM value) { return StkPtrFromWord(static_cast<std::uint32_t>(value)); }

// The quote of the reference's instrument, null when its market or record is missing.
const QuoteRecord* QuoteOf(STKPTR instrument) {
  TMarketData* table = GetMarketTable(instrument.market);
  if (table == nullptr || table->quotes == nullptr || instrument.index >= table->count) return nullptr;
  return &table->quotes[instrument.index];
}

// The file part of a path (after the last '\' or '/').
std::string_view FileNamePart(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The private messages other programs may send the main window: the settings tool's options
// and bar limit, the messenger's hello, the trading program's order window. Every other private
// message carries, or may carry, an address in this process.
void PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
  if (IShellHost* host = ShellHost()) PostMessageA(host->MainWindowHandle(), message, wParam, lParam);
}

// The main window's messages that bring up a window on its own: the alarm engine's, the request
// client's (the server's text, a lost connection's question), the server's information codes
// 203 (system message) and 204 (online notice), and the push client's news flash.
const bool kPopUpsRegistered = [] {
  AddPopUpSource({"预警系统", [] { PostToMainWindow(MsgAlarmTriggered, 0, 0); }});
  AddPopUpSource({"服务器消息", [] { PostToMainWindow(MsgServerText, 0, 0); }});
  AddPopUpSource({"重新连接", [] { PostToMainWindow(MsgConnectionLost, 1, 0); }});
  AddPopUpSource({"系统消息", [] { PostToMainWindow(MsgServerData, static_cast<WPARAM>(203) << 16, 0); }});
  AddPopUpSource({"在线通知", [] { PostToMainWindow(MsgServerData, static_cast<WPARAM>(204) << 16, 0); }});
  // A news flash as the push client posts it (into the ticker and the news lists, no window).
  AddPopUpSource({"新闻快讯", [] {
                    static NewsRecord flash = [] {
                      NewsRecord record{};
                      std::snprintf(record.title, sizeof record.title, "%s", "快讯");
                      return record;
                    }();
                    PostToMainWindow(MsgOnlineNotice, 0, reinterpret_cast<LPARAM>(&flash));
                  }});
  return true;
}();

bool FromOutsideProgram(const TMessage& message) {
  switch (message.Msg) {
    case MsgQuoteEvent: return message.WParam == kQuoteEventBarLimit;
    case MsgOptionsChanged:
    case MsgMessengerHello:
    case MsgTradeWindowOpened:
    case MsgTradeWindowClosed: return true;
    default: return message.Msg < kWmUser || message.Msg >= 0xC000;
  }
}

}  // namespace

// ---- Window procedure --------------------------------------------------------------------------

void TMFrame::WndProc(TMessage& message) {
  // Another program (over the message channel) reaches only what outside programs send: its
  // numbers could otherwise pass as addresses of records in this process.
  if (zuvo::platform::CurrentMessageSenderProcessId() != 0 && !FromOutsideProgram(message)) {
    TMFrameForm::WndProc(message);
    return;
  }
  switch (message.Msg) {
    case WM_GETMINMAXINFO: HubGetMinMaxInfo(message); return;
    case MsgQuoteEvent: QuoteEvent(message); return;
    case MsgReattachIndicator:
      HubRelayToKLines(message);
      // A posted name comes as the poster's own copy (second parameter 1), freed once relayed.
      if (message.LParam == 1) delete[] reinterpret_cast<char*>(message.WParam);
      return;
    case MsgIndicatorParamsChanged: HubRelayToKLines(message); return;
    case MsgOptionsChanged: HubOptionsChanged(message.LParam); return;
    case MsgRequestSystemMessage:
      if (ShellClients().HasRequestClient()) ShellClients().RequestSystemMessage();
      return;
    case MsgConnectionLost: HubConnectionLost(message.WParam, message.LParam); return;
    case MsgAlarmTriggered: HubAlarmTriggered(); return;
    case MsgShowMessenger: HubShowMessenger(); return;
    case MsgServerText: HubServerText(); return;
    case MsgOnlineNotice: HubOnlineNotice(message.LParam); return;
    case MsgLinkInstrument: HubLinkInstrument(message.LParam); return;
    case MsgMessengerHello: HubMessengerHello(message.WParam, message.LParam); return;
    case MsgServerData: HubServerData(message.WParam, message.LParam); return;
    case MsgResubscribe: UpdateSubscription(this, 1); return;
    case MsgBlockDeleted: HubBlockDeleted(message.WParam); return;
    case MsgRefreshKLineViews:
      ForEachCellBackwards(PageWindow(), [](TMultiViewChild* cell) {
        if (auto* kline = dynamic_cast<TTechForm*>(cell)) kline->RefreshBars();
      });
      return;
    // These three go on to the default processing after their handling.
    case MsgQuickDeal: HubQuickDeal(message.WParam, message.LParam); break;
    case MsgTradeWindowOpened: TradeOrderWindow = reinterpret_cast<HWND>(message.WParam); break;
    case MsgTradeWindowClosed: TradeOrderWindow = nullptr; break;
    default: break;
  }
  TMFrameForm::WndProc(message);
  if (message.Msg == WM_SYSCOMMAND && (message.WParam & 0xFFF0) == SC_RESTORE) RestoredOnce = true;
}

void TMFrame::Dispatch(TMessage& message) {
  if (message.Msg == WM_ACTIVATE || message.Msg == WM_NCMOUSEMOVE) {
    HubForwardActivation(message);
    return;
  }
  TMFrameForm::Dispatch(message);
}

void TMFrame::HubGetMinMaxInfo(TMessage& message) {
  message.Result = 0;
  auto* info = reinterpret_cast<MINMAXINFO*>(message.LParam);
  RECT area{};
  if (info == nullptr || !SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) return;
  info->ptMaxSize = POINT{area.right - area.left, area.bottom - area.top};
  info->ptMaxPosition = POINT{area.left, area.top};
  // Until the user has once restored the window through the window menu it may not be made
  // smaller than 640 x 480. The sizes are the whole window's; the platform's window rectangle
  // leaves out the frame the form adds.
  const POINT minimum = RestoredOnce ? POINT{250, 275} : POINT{640, 480};
  info->ptMinTrackSize = POINT{std::max(0, minimum.x - FrameWidth()), std::max(0, minimum.y - FrameHeight())};
}

void TMFrame::HubForwardActivation(TMessage& message) {
  TMultiViewChild* cell = ActiveView();
  if (message.Msg == WM_NCMOUSEMOVE) {
    // A chart in the active cell takes away its mouse-following display.
    if (cell != nullptr && cell->HandleAllocated()) PostMessageA(cell->Handle(), WM_NCMOUSEMOVE, 0, 0);
    return;
  }
  const bool deactivated = LOWORD(static_cast<DWORD>(message.WParam)) == WA_INACTIVE;
  const bool cellShown = cell != nullptr && cell->HandleAllocated();
  if (deactivated) {
    if (cellShown) PostMessageA(cell->Handle(), CM_DEACTIVATE, 0, 0);
    Deactivate();
    message.Result = 1;
    return;
  }
  // Activated again after a dialog or another window of ours closed, the window has the keys
  // back where they were. In a control outside the active cell's view (the quick-order bar's
  // lots field) they stay; otherwise that view runs its activation step, which keeps them in
  // its own control or puts them there.
  const HWND focus = GetFocus();
  const bool inThisWindow = focus != nullptr && HandleAllocated() && GetAncestor(focus, GA_ROOT) == Handle();
  const bool elsewhere = inThisWindow && cellShown && focus != Handle() && focus != cell->Handle() &&
                         !IsChild(cell->Handle(), focus) && !IsChild(focus, cell->Handle());
  if (cellShown && !elsewhere) PostMessageA(cell->Handle(), CM_ACTIVATE, 0, 0);
  DoActivate();
  if (cell != nullptr && HandleAllocated() && !inThisWindow && cell->CanFocus()) cell->SetFocus();
  message.Result = 1;
}

void TMFrame::HubRelayToKLines(TMessage& message) {
  ForEachCellBackwards(PageWindow(), [&](TMultiViewChild* cell) {
    if (cell->attr.kind == VIEW_KLINE && cell->HandleAllocated())
      SendMessageA(cell->Handle(), message.Msg, message.WParam, message.LParam);
  });
}

void TMFrame::HubOptionsChanged(LPARAM what) {
  TMultiViewMain* page = PageWindow();
  if (what == 0 || what == 1) {
    LoadThemeColors(LastTheme);
    LoadThemeFonts(LastTheme);
    RebuildSharedViewFonts();
    ForEachCellBackwards(page, [](TMultiViewChild* cell) { cell->ViewApplyColors(); });
    if (InfoLinkDlg != nullptr) InfoLinkDlg->ApplyColors();
    if (StatusBox6 != nullptr) {
      StatusBox6->Font()->SetColor(ColorTable[52]);
      StatusBox6->Invalidate();
    }
    if (StatusBox2 != nullptr) StatusBox2->Invalidate();
    if (page != nullptr) page->Invalidate();
    ApplyQuoteStripColors();
    RebuildQuoteStrip();
    UpdateSubscription(this, 1);
    if (Panel1 != nullptr) Panel1->Invalidate();
    return;
  }
  if (what == 3) {
    const std::string file = UserFilePath("SETTING.INI");
    const int level = static_cast<int>(GetPrivateProfileIntA("PARAMETER", "ZoomLevel", 16, file.c_str()));
    ForEachCellBackwards(page, [level](TMultiViewChild* cell) {
      if (auto* kline = dynamic_cast<TTechForm*>(cell)) kline->SetZoomLevel(level);
    });
    return;
  }
  ForEachCellBackwards(page, [](TMultiViewChild* cell) {
    if (cell->attr.kind == VIEW_KLINE) cell->ViewApplyColors();
  });
}

void TMFrame::HubConnectionLost(WPARAM ask, LPARAM which) {
  IShellClients& clients = ShellClients();
  if (ask == 1) {
    HWND owner = HandleAllocated() ? Handle() : nullptr;
    // Not asked behind the keyboard wizard or a dialog, nor while the trader types into a field:
    // the keys typed would answer, or be lost. The note says at once that the reconnects have
    // stopped, without taking the keys.
    if (TraderHoldsTheKeys() && owner != nullptr) {
      ShowConnectionNotice(this);
      PostAfterModalRuns(owner, MsgConnectionLost, ask, which);
      return;
    }
    HideConnectionNotice(this);
    if (MessageBoxA(owner, "网络故障，与服务器的连接已断开。是否重新连接？  ", "错误",
                    MB_YESNO | MB_ICONERROR | MB_TOPMOST) == IDYES)
      C1Click(nullptr);
    return;
  }
  if (ask != 0) return;
  // Only a client whose socket has really closed goes; a late notice of an old connection
  // leaves the new one alone.
  if (which == 0 && clients.HasRequestClient() && clients.RequestSocket() == INVALID_SOCKET) {
    clients.DestroyRequestClient();
  } else if (which == 1 && clients.HasPushClient() && clients.PushSocket() == INVALID_SOCKET) {
    clients.DestroyPushClient();
  }
}

void TMFrame::HubAlarmTriggered() {
  if (AlarmWin != nullptr) {
    AlarmWin->FillTriggeredGrid();
  } else {
    AlarmWin = MakeTriggeredAlarmWindow(nullptr);
  }
  // It pops up on its own: a run the trader types into keeps the keyboard.
  if (AlarmWin != nullptr) ShowPopUpWindow(AlarmWin);
  if (Alartfm != nullptr) Alartfm->FillAlarmGrid();
}

void TMFrame::HubShowMessenger() {
  HWND window = MessengerWindow;
  if (window == nullptr || !IsWindow(window)) return;
  if (!IsWindowVisible(window)) {
    ShowWindow(window, SW_SHOW);
  } else if (IsIconic(window)) {
    ShowWindow(window, SW_RESTORE);
  } else {
    SetForegroundWindow(window);
  }
}

void TMFrame::HubServerText() {
  IShellClients& clients = ShellClients();
  if (!clients.HasRequestClient()) return;
  if (TraderHoldsTheKeys() && HandleAllocated()) {
    PostAfterModalRuns(Handle(), MsgServerText, 0, 0);
    return;
  }
  const std::string text = clients.RequestServerText();
  MessageBoxA(HandleAllocated() ? Handle() : nullptr, text.c_str(), "提示", MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
}

void TMFrame::HubOnlineNotice(LPARAM value) {
  const auto* record = reinterpret_cast<const NewsRecord*>(value);
  if (record == nullptr) return;
  // The title need not be terminated within its record.
  const std::string text(record->title, strnlen(record->title, sizeof record->title));
  AddTickerNotice(record->title, sizeof record->title);

  const std::uint32_t newsType = record->categoryAndRead >> 1;
  // Shifted to the display zone in the record's own year (20YY), as the news lists show it.
  const StampTime shown = ShiftStampTime(SplitStamp(record->stamp), ZoneOffset(&TimeZones, 0, 0));
  ForEachCellBackwards(PageWindow(), [&](TMultiViewChild* cell) {
    auto* news = dynamic_cast<TMsgForm*>(cell);
    if (news == nullptr || (news->newsType != 0 && news->newsType != newsType)) return;
    char line[160];
    std::snprintf(line, sizeof line, "  %2d/%02d %2d:%02d %s", shown.month, shown.day, shown.hour, shown.minute,
                  text.c_str());
    news->InsertNewsLine(line, record->id);
  });
}

void TMFrame::HubLinkInstrument(LPARAM value) {
  TMultiViewMain* page = PageWindow();
  if (page == nullptr) return;
  // Only a cell of this page is followed (the sender's view may have gone meanwhile).
  TMultiViewChild* source = page->KnownCell(reinterpret_cast<const void*>(value));
  if (source == nullptr || !source->linkFlag) return;
  const STKPTR instrument = source->attr.instrument;
  const int block = static_cast<int>(source->attr.currentBlock);
  ForEachCellBackwards(page, [&](TMultiViewChild* cell) {
    if (cell != source && cell->linkFlag && IsChartCell(cell)) cell->ViewNotify(VN_SHOWINSTRUMENT, instrument, block, 0);
  });
}

void TMFrame::HubMessengerHello(WPARAM what, LPARAM value) {
  if (what != 0) return;
  HWND window = reinterpret_cast<HWND>(value);
  if (window == nullptr || !IsWindow(window)) return;
  // The login name and password go only to the messenger this program started: the window must
  // belong to that process, and the hello must come from it (or from this program, which says
  // hello again for it after a reconnect). Any other sender gets nothing.
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  const DWORD sender = zuvo::platform::CurrentMessageSenderProcessId();
  if (MessengerProcessId == 0 || owner != MessengerProcessId || (sender != 0 && sender != MessengerProcessId)) return;
  MessengerWindow = window;

  // The program takes the focus back from the messenger's window, to the window the trader
  // types into: a dialog keeps it (the hello also comes after a reconnect, while the trader types).
  if (HandleAllocated()) SetForegroundWindow(WindowTypedInto(Handle()));

  std::uint8_t block[kMessengerBlockBytes] = {};
  if (GetConnectionState() != 0) {
    std::memcpy(block, UserName, sizeof UserName);
    std::memcpy(block + kMessengerPasswordAt, Password, sizeof Password);
  }
  COPYDATASTRUCT data{0, kMessengerBlockBytes, block};
  SendMessageA(window, WM_COPYDATA, reinterpret_cast<WPARAM>(HandleAllocated() ? Handle() : nullptr),
               reinterpret_cast<LPARAM>(&data));
  std::memset(block, 0, sizeof block);
}

void TMFrame::HubQuickDeal(WPARAM button, LPARAM lots) {
  if (button > 5) return;
  // Nothing to price without an active cell showing an instrument with a quote.
  TMultiViewChild* cell = ActiveView();
  if (cell == nullptr) return;
  const STKPTR instrument = cell->attr.instrument;
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  const QuoteRecord* quote = QuoteOf(instrument);
  if (record == nullptr || quote == nullptr) return;
  const double divisor = record->priceDivisor != 0 ? static_cast<double>(record->priceDivisor) : 1.0;
  const int direction = static_cast<int>(button % 2);
  const std::uint32_t price = direction == 0 ? quote->asks[0].price : quote->bids[0].price;
  static constexpr int kKinds[3] = {0, 2, 1};
  // A refusal was explained by the hand-off; an order that may have gone is for the user to check.
  if (SendSmartOrder(instrument, direction, kKinds[button / 2], static_cast<int>(lots), price / divisor, 1) ==
      OrderHandOff::kUnknown) {
    MessageBoxA(HandleAllocated() ? Handle() : nullptr, "下单结果未知，请在交易程序中核对。  ", "提示",
                MB_OK | MB_ICONWARNING | MB_TOPMOST);
  }
}

void TMFrame::HubServerData(WPARAM codes, LPARAM value) {
  const int code = static_cast<int>((codes >> 16) & 0xFFFF);
  const int subCode = static_cast<int>(codes & 0xFFFF);
  TMultiViewMain* page = PageWindow();
  const STKPTR reference = ReferenceOf(value);
  switch (code) {
    case 6: HubNameTableReplaced(value); break;
    case 9:
      ForEachCellBackwards(page, [](TMultiViewChild* cell) {
        if (cell->attr.kind == VIEW_REPORT) {
          cell->Repaint();
        } else if (IsChartCell(cell)) {
          cell->ViewNotify(VN_LISTDATA, cell->attr.instrument, 0, 0);
        }
      });
      break;
    case 10: NotifyAgentsDataArrived(reference, 3, 0, subCode); break;
    case 11: NotifyAgentsDataArrived(reference, 2, 0, subCode); break;
    case 20: NotifyAgentsDataArrived(reference, 1, 0, subCode); break;
    case 12: {
      int kind = 7;
      std::uint32_t period = 1;
      switch (subCode & 0xFF) {
        case 1: kind = 6; period = 1; break;
        case 4: kind = 6; period = 5; break;
        case 7: kind = 6; period = 60; break;
        default: break;
      }
      NotifyAgentsDataArrived(reference, kind, period, (subCode >> 8) & 0xFF);
      break;
    }
    case 15:
      if (page == nullptr || page->cells.GetSize() == 0) break;
      if (subCode == 0) {
        ForEachCellBackwards(page, [](TMultiViewChild* cell) {
          if (auto* news = dynamic_cast<TMsgForm*>(cell)) news->RefreshNewsList();
        });
      } else if (subCode == 2) {
        char name[32];
        std::snprintf(name, sizeof name, "%08u.txt", static_cast<unsigned>(value));
        ForEachCellBackwards(page, [&](TMultiViewChild* cell) {
          auto* news = dynamic_cast<TMsgForm*>(cell);
          if (news != nullptr && news->textPaneVisible &&
              zuvo::platform::gbk::EqualsNoCase(FileNamePart(news->textFileName), name))
            news->ShowNewsText();
        });
      }
      break;
    case 16:
      if (subCode != 0) break;
      ForEachCellBackwards(page, [&](TMultiViewChild* cell) {
        auto* note = dynamic_cast<TZQNote*>(cell);
        if (note != nullptr && note->category == static_cast<std::int32_t>(value)) note->LoadNoteList(note->category);
      });
      break;
    case 18:
      // A new ex-rights file: the quote list's 换手率% reads its tradable shares again.
      ForgetTradableShares(reference);
      ForEachCellBackwards(page, [&](TMultiViewChild* cell) {
        if (cell->attr.kind == VIEW_KLINE || cell->attr.kind == VIEW_REPORT)
          cell->ViewNotify(VN_WEIGHTS, reference, 0, 0);
      });
      break;
    case 21:
      ForEachCellBackwards(page, [&](TMultiViewChild* cell) {
        auto* text = dynamic_cast<TTextForm*>(cell);
        if (text != nullptr && Matches(cell, reference)) text->ShowSection(1);
      });
      break;
    case 31: {
      // Sent: the parameter points to the instrument word and the day, valid during the call.
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(value);
      if (bytes == nullptr) break;
      std::uint32_t word = 0;
      std::uint32_t day = 0;
      std::memcpy(&word, bytes, 4);
      std::memcpy(&day, bytes + 4, 4);
      const STKPTR instrument = StkPtrFromWord(word);
      ForEachCellBackwards(page, [&](TMultiViewChild* cell) {
        if (cell->attr.kind == VIEW_TREND) cell->ViewNotify(VN_TICKS, instrument, static_cast<int>(day), 0);
      });
      break;
    }
    case 33:
      ForEachCellBackwards(page, [&](TMultiViewChild* cell) {
        if (cell->attr.kind == VIEW_KLINE) cell->ViewNotify(VN_ADVICE, reference, 0, 0);
      });
      break;
    case 40: {
      const ViewKind kind = subCode == 1 ? VIEW_F10 : subCode == 2 ? VIEW_KLINE : VIEW_TREND;
      ForEachCellBackwards(page, [&](TMultiViewChild* cell) {
        if (cell->attr.kind == kind && Matches(cell, reference)) cell->ViewNotify(VN_INFOLINKS, reference, 0, 0);
      });
      if (subCode != 1 && InfoLinkDlg != nullptr && InfoLinkDlg->Visible() && InfoLinkDlg->instrument == reference &&
          InfoLinkDlg->kind == subCode) {
        InfoLinkDlg->LoadItemList();
      }
      break;
    }
    case 41:
      if (subCode != 1) {
        if (InfoLinkDlg != nullptr && InfoLinkDlg->Visible()) InfoLinkDlg->RefreshItemText(subCode, reference);
        break;
      }
      ForEachCellBackwards(page, [&](TMultiViewChild* cell) {
        if (cell->attr.kind == VIEW_F10 && Matches(cell, reference)) cell->ViewNotify(VN_INFOLINKS, reference, 1, 0);
      });
      break;
    case 102:
      ForEachCellBackwards(page, [&](TMultiViewChild* cell) {
        auto* chart = dynamic_cast<TDrawView*>(cell);
        if (chart != nullptr && Matches(cell, reference)) chart->RepaintSideTradeGrid();
      });
      break;
    case 203: ShowSystemMessageWindow(this, 'a', PopUp::kOnItsOwn); break;
    case 204: ShowOnlineNoticeWindow(); break;
    default: break;
  }
}

void TMFrame::HubNameTableReplaced(LPARAM market) {
  if (market != 1) return;
  const std::string settings = UserFilePath("SETTING.INI");
  const bool stripShown = Panel1 != nullptr && Panel1->Visible();
  if (stripShown) {
    const BlockRecord* block = QuoteBlockId >= 0 ? FindBlockById(static_cast<std::uint16_t>(QuoteBlockId)) : nullptr;
    WritePrivateProfileStringA("Parameter", "QuoteBlock",
                               zuvo::platform::profile::QuoteValue(block != nullptr ? block->name : "").c_str(),
                               settings.c_str());
  }
  if (Alarm != nullptr) Alarm->SaveFiles();
  for (int m = 0; m < 2; ++m) {
    TMarketData* table = GetMarketTable(m);
    if (table == nullptr) continue;
    for (int c = 0; c < table->record.categoryCount; ++c) {
      table->ClearCategoryQuotes(c);
      table->ClearCategoryExtras(c);
    }
  }
  RebuildBlocks();
  // An open picker's group entries point into the block table just rebuilt.
  if (SelStockDlg != nullptr) SelStockDlg->FillGroupList(-1);
  LookUpIndexSlots();
  ReloadMarketAgents(255, 255);
  const STKPTR none(0, 0, 0);
  ForEachCellBackwards(PageWindow(), [&](TMultiViewChild* cell) {
    if (cell->attr.kind == VIEW_REPORT) {
      cell->ViewNotify(VN_BLOCKCHANGED, none, static_cast<int>(cell->attr.currentBlock), 0);
    } else if (auto* chart = dynamic_cast<TDrawView*>(cell); chart != nullptr && cell->attr.instrument.market == 1) {
      chart->RefreshView();
    }
  });
  if (stripShown) {
    char name[64] = {};
    GetPrivateProfileStringA("Parameter", "QuoteBlock", "", name, sizeof name, settings.c_str());
    const BlockRecord* block = FindBlockByName(name);
    QuoteBlockId = block != nullptr ? block->id : -1;
    RebuildQuoteStrip();
    Panel1->Invalidate();
  }
  if (Alarm != nullptr) Alarm->LoadFiles();
  UpdateSubscription(this, 0);
}

void TMFrame::HubBlockDeleted(WPARAM value) {
  const int block = static_cast<int>(value & 0xFFFF);
  if (Panel1 != nullptr && Panel1->Visible() && QuoteBlockId == block) {
    QuoteBlockId = -1;
    RebuildQuoteStrip();
    UpdateSubscription(this, 1);
    Panel1->Invalidate();
  }
  ForEachCellBackwards(PageWindow(), [block](TMultiViewChild* cell) {
    if (auto* report = dynamic_cast<TReport*>(cell)) report->RemoveBlockTab(block);
  });
}

// ---- Quote events ------------------------------------------------------------------------------

void TMFrame::OpenViewFromRecord(TMultiViewMain* page, const VIEW_ATTR_12* attr) {
  if (page == nullptr || attr == nullptr) return;
  if (page->ShowInLinkedViews(attr, page->zoomedCell != nullptr)) return;
  TMultiViewChild* active = page->activeCell;
  if (active == nullptr || active->node == nullptr) return;
  TMultiViewChild* view = page->ChangeCellView(active->node, attr, 1);
  // The trend view opens in the mode 闪电图优先 asks for.
  if (auto* trend = dynamic_cast<TRendForm*>(view)) {
    const bool flashFirst = T1 != nullptr && T1->Checked();
    if (flashFirst != IsFlashChart(*trend)) trend->N16Click(nullptr);
  }
}

void TMFrame::QuoteEvent(TMessage& message) {
  TMultiViewMain* page = PageWindow();
  switch (message.WParam) {
    case kQuoteEventBarLimit:
      LoadMaxDataRecords();
      ForEachCellBackwards(page, [](TMultiViewChild* cell) { cell->Repaint(); });
      NotifyViews(VN_TIMER, STKPTR(0, 0, 0), 2, 0);
      return;
    case kQuoteEventOpenView: {
      // A posted request is this window's to free, with its list when no view took it; a sent
      // record stays its sender's.
      const std::unique_ptr<VIEW_ATTR_12> posted = TakeOpenViewRequest(message.LParam);
      const auto* attr = posted != nullptr ? posted.get() : reinterpret_cast<const VIEW_ATTR_12*>(message.LParam);
      OpenViewFromRecord(page, attr);
      if (posted != nullptr) FinishOpenViewRequest(*posted);
      return;
    }
    case kQuoteEventClock: {
      const int clock = static_cast<int>(message.LParam);
      ServerClock = clock;
      if (StatusBox5 != nullptr) StatusBox5->Invalidate();
      // The clock is UTC minutes of the day; its date is the clock word's. A new day in China
      // lets every alarm fire again.
      constexpr int kDayMinutes = 24 * 60;
      const int minutes = ((clock % kDayMinutes) + kDayMinutes) % kDayMinutes;
      const PackedTime utc = PackedDate(SystemNow) | (static_cast<PackedTime>(minutes / 60) << 6) |
                             static_cast<PackedTime>(minutes % 60);
      const PackedTime chinaDate = AlarmDayOf(utc);
      if (LastRearmDate == 0) {
        LastRearmDate = chinaDate;
        // The lists were read with the marks they were saved with: an alarm fired on another day
        // is armed again, as it would have been had the program run on.
        if (Alarm != nullptr && Alarm->ArmAlarmsFiredOnOtherDays(chinaDate) > 0) UpdateSubscription(this, 1);
      } else if (chinaDate != LastRearmDate) {
        LastRearmDate = chinaDate;
        if (Alarm != nullptr) {
          for (int i = 0; i < Alarm->alarms.GetSize(); ++i) {
            AlarmData& alarm = Alarm->alarms[i];
            alarm.reasons = 0;
            std::memset(alarm.triggerTime, 0, sizeof alarm.triggerTime);
          }
        }
        UpdateSubscription(this, 1);
      }
      PreviousServerClock = clock;
      return;
    }
    case kQuoteEventServerTrading: {
      // The series and charts were read as of a day without trading (cache files taken as they
      // stood, no bar for today): they are read again as on a weekday, in every market.
      ReloadMarketAgents(255, 255);
      ForEachCellBackwards(page, [](TMultiViewChild* cell) {
        if (auto* chart = dynamic_cast<TDrawView*>(cell)) chart->RefreshView();
      });
      return;
    }
    case kQuoteEventUpdate: {
      const auto* slot = reinterpret_cast<const _zvapp_pkg_*>(message.LParam);
      if (slot == nullptr) return;
      const STKPTR instrument(slot->instrument);
      const std::uint32_t flags = slot->flags;
      NotifyViews(VN_QUOTE, instrument, 0, static_cast<std::intptr_t>(flags));
      const QuoteRecord* quote = QuoteOf(instrument);
      if (O1 != nullptr && O1->Checked() && Alarm != nullptr && quote != nullptr) Alarm->CheckQuote(instrument, quote);
      UpdateAgentsFromQuote(instrument, quote, flags);
      if (quote != nullptr && instrument.market < 2) {
        IndexSlot& slotOfIndex = IndexSlots[instrument.market];
        if (slotOfIndex.index >= 0 && slotOfIndex.index == instrument.index) {
          slotOfIndex.previousClose = quote->prevClose;
          slotOfIndex.last = quote->last;
          slotOfIndex.amount = quote->amount;
          if (StatusBox1 != nullptr) StatusBox1->Invalidate();
        }
      }
      if (Panel1 != nullptr && Panel1->Visible()) UpdateQuoteCell(instrument);
      return;
    }
    default: return;
  }
}

void TMFrame::NotifyViews(int code, STKPTR instrument, int arg, std::intptr_t extra) {
  if (code == VN_BLOCKCHANGED && Panel1 != nullptr && Panel1->Visible() && QuoteBlockId == arg) {
    RebuildQuoteStrip();
    UpdateSubscription(this, 1);
    Panel1->Invalidate();
  }
  ForEachCellBackwards(PageWindow(), [&](TMultiViewChild* cell) {
    if (cell->initialised && cell->attr.kind != VIEW_NONE) cell->ViewNotify(code, STKPTR(instrument), arg, extra);
  });
}

// ---- Hint --------------------------------------------------------------------------------------

void TMFrame::AppHint(TObject*) {
  if (!HandleAllocated() || Application == nullptr) return;
  HWND self = Handle();
  if (ToolTip == nullptr) ToolTip = new EToolTip(self);

  POINT point{};
  GetCursorPos(&point);
  point.y += 21;

  const std::string& hint = Application->Hint();
  char text[64] = {};
  const std::size_t length = zuvo::platform::gbk::CutLength(hint, sizeof text - 1);
  std::memcpy(text, hint.data(), length);
  const SIZE size = ToolTip->SetText(text);

  RECT frame{};
  GetWindowRect(self, &frame);
  if (point.y + size.cy > frame.bottom) point.y = std::max<LONG>(0, point.y - size.cy - 22);
  if (point.x + size.cx > frame.right) point.x = std::max<LONG>(0, frame.right - size.cx);
  ::ScreenToClient(self, &point);
  ToolTip->ShowAt(point, text, self);
}
