#include "trading/Smartdeal.h"

#include "trading/DialogFrame.h"

#include "chart/Selstock.h"
#include "core/CoreUtil.h"
#include "core/TypedNumber.h"
#include "data/MarketData.h"
#include "platform/forms/Button.h"
#include "platform/forms/ComboBox.h"
#include "platform/forms/Edit.h"
#include "platform/kernel/Files.h"
#include "platform/forms/Grid.h"
#include "platform/windows/MessageBox.h"
#include "platform/forms/Panel.h"
#include "platform/forms/ScrollBar.h"
#include "platform/forms/TabControl.h"
#include "shell/OrderLots.h"
#include "shell/ShellHost.h"
#include "trading/AlarmFiles.h"
#include "trading/DealPlacement.h"
#include "trading/DealTexts.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpcheckbox.h"
#include "widgets/Xpcombobox.h"
#include "widgets/Xpedit.h"
#include "widgets/Xpmemo.h"
#include "widgets/Xppagecontrol.h"
#include "widgets/Xpstringgrid.h"
#include "widgets/Xpupdown.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

using zuvo::widgets::TXPButton;
using zuvo::widgets::TXPCheckBox;

namespace zuvo::trading {

namespace {

constexpr const char* kDisclaimerFile = "..\\cfg\\txt\\mztk.txt";
constexpr const char* kPriceHelpFile = "..\\cfg\\txt\\jgcf.txt";
constexpr const char* kSpreadHelpFile = "..\\cfg\\txt\\jccf.txt";
constexpr std::size_t kTextFileLimit = 64 * 1024;

constexpr int kMaxLots = kMaxOrderLots;
constexpr int kMaxInterval = 32767;
constexpr int kMinSplitInterval = 5;

constexpr const char* kSaveQuestion = "正在修改智能下单参数，是否保存？  ";

// Lower panel states, by the toggle that opened it.
constexpr int kPanelHelp = 1;
constexpr int kPanelWaiting = 2;
constexpr int kPanelPlaced = 3;

constexpr int kFormWidth = 700;
// Tall enough for the spread page's last row (the confirm check box) inside its tab sheet.
constexpr int kPageHeight = 272;
constexpr int kButtonTop = kPageHeight + 15;
constexpr int kPanelTop = kButtonTop + kButtonHeight + 8;
constexpr int kDealGridHeight = 180;
constexpr int kLowerButtonTop = kPanelTop + kDealGridHeight + 6;

TDealForm* g_openForm = nullptr;

std::string TrimmedCopy(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A whole number within 0..max (an empty text is 0).
bool ParseCount(const std::string& raw, int max, int& out) {
  const std::string text = TrimmedCopy(raw);
  if (text.empty()) {
    out = 0;
    return true;
  }
  // The whole text as any typed count is read: "0000012" is 12, "12.5" or "1e3" no count.
  return core::ReadTypedCount(text, max, &out);
}

std::string InstrumentName(STKPTR stk) {
  const InstrumentRecord* record = GetInstrumentRecord(stk);
  if (record == nullptr) return {};
  return std::string(record->name, strnlen(record->name, sizeof record->name));
}

std::string LoadText(const char* path) {
  std::vector<std::uint8_t> bytes;
  if (!ReadListFile(path, kTextFileLimit, bytes)) return {};
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 16);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = static_cast<char>(bytes[i]);
    if (c == '\0') break;
    // Line ends as the memo wants them, whatever the file has.
    if (c == '\n' && (i == 0 || bytes[i - 1] != '\r')) text += '\r';
    text += c;
  }
  return text;
}

void FillCombo(TComboBox* box, std::initializer_list<const char*> items) {
  box->SetStyle(csDropDownList);
  for (const char* item : items) box->Items()->Add(item);
  box->SetItemIndex(0);
}

std::int16_t Index16(TComboBox* box) { return static_cast<std::int16_t>(box->ItemIndex() < 0 ? 0 : box->ItemIndex()); }

// Prices are quoted in steps of the instrument's last decimal: a trigger typed finer than that
// could never be met exactly, and the lists show it at that precision. Kept within the decimals
// the order lists print (a wild byte of a market file must not scale by 10^255).
int ClampedPriceDecimals(STKPTR stk) {
  const InstrumentRecord* record = GetInstrumentRecord(stk);
  return record != nullptr ? std::clamp(static_cast<int>(record->decimals), 0, 10) : 0;
}

bool CodeResolves(const char* market, std::size_t marketSize, const char* code, std::size_t codeSize, STKPTR& out) {
  const std::string marketCode(market, strnlen(market, marketSize));
  const std::string instrumentCode(code, strnlen(code, codeSize));
  if (marketCode.empty() || instrumentCode.empty()) return false;
  TMarketData* table = FindMarketByCode(marketCode.c_str());
  if (table == nullptr) return false;
  const InstrumentRecord* record = FindInstrumentInTable(instrumentCode.c_str(), table);
  if (record == nullptr) return false;
  out = InstrumentRefOf(record);
  return true;
}

}  // namespace

bool ReadOrderNumber(const std::string& text, double* value) {
  if (core::IsBlankText(text)) {
    *value = 0;
    return true;
  }
  double number = 0;
  // Plain decimal notation only, the whole text: an exponent ("1e3" as 1000), hexadecimal,
  // "infinity" or "1,000" read as 1 would be another price than the one meant.
  if (!core::ReadTypedNumber(text, &number)) return false;
  *value = number;
  return true;
}

double HighestQuotedPrice(STKPTR instrument) {
  const InstrumentRecord* record = GetInstrumentRecord(instrument);
  const std::uint32_t divisor = record != nullptr && record->priceDivisor != 0 ? record->priceDivisor : 1;
  // Shown (and compared) at the instrument's decimals: the last tick at or below the top.
  const double scale = std::pow(10.0, ClampedPriceDecimals(instrument));
  return std::floor(4294967295.0 / divisor * scale) / scale;
}

std::string BeyondQuotesText(const std::string& field, double maximum, int decimals) {
  return field + "超出了该商品行情所能达到的范围（最大 " + core::DecimalText(maximum, decimals) + "）。  ";
}

std::string BeyondPrecisionText(const std::string& field, int decimals, bool price) {
  return field + (price ? "数值过大，无法按商品的小数位数保存（最大 " : "数值过大，无法精确保存（最大 ") +
         core::DecimalText(core::FloatHeldLimit(decimals), decimals) + "）。  ";
}

std::string FinerThanTickText(const std::string& field, int decimals) {
  return field + "的小数位数超出了该商品的报价精度（最小变动 " + core::TickText(decimals) + "）。  ";
}

// ---- Building --------------------------------------------------------------------------------

TDealForm::TDealForm(TComponent* owner) : TForm(owner) {
  SetName("DealForm");
  SetCaption("下单精灵");
  SetUpDialogFrame(*this);
  SetClientWidth(kFormWidth);
  BuildControls();
  OnClose = Handler(this, &TDealForm::FormClose);

  const std::string disclaimer = LoadText(kDisclaimerFile);
  if (!disclaimer.empty()) Memo2->SetText(disclaimer);
  for (int c = 0; c < kDealGridColumns; ++c) StringGrid1->SetCells(c, 0, kDealGridHeaders[static_cast<std::size_t>(c)]);
  LayOutDealGrid(StringGrid1);
  rowIds_.assign(2, 0);
  PageControl1->SetActivePage(TabSheet1);
  ClosePanel();
  PageControl1Change(PageControl1);
}

TDealForm::~TDealForm() {
  if (g_openForm == this) g_openForm = nullptr;
  // A form freed while it holds an order must not leave the engine skipping it.
  ReleaseHeld();
}

void TDealForm::BuildControls() {
  PageControl1 = PlaceControl<TXPPageControl>(this, this, "PageControl1", 8, 8, kFormWidth - 16, kPageHeight);
  auto sheet = [this](const char* name, const char* caption) {
    auto* page = new TTabSheet(this);
    page->SetName(name);
    page->SetCaption(caption);
    page->SetPageControl(PageControl1);
    return page;
  };
  TabSheet1 = sheet("TabSheet1", "价格触发");
  TabSheet2 = sheet("TabSheet2", "价差触发");
  TabSheet3 = sheet("TabSheet3", "免责条款");
  PageControl1->OnChange = Handler(this, &TDealForm::PageControl1Change);

  auto label = [this](TWinControl* parent, const char* caption, int left, int top) {
    auto* l = PlaceControl<TLabel>(parent, this, "", left, top, 60, 17);
    l->SetCaption(caption);
    return l;
  };
  auto combo = [this](TWinControl* parent, const char* name, int left, int top, int width,
                      std::initializer_list<const char*> items) {
    auto* box = PlaceControl<TXPComboBox>(parent, this, name, left, top, width, 21);
    FillCombo(box, items);
    return box;
  };
  auto countEdit = [this](TWinControl* parent, const char* name, const char* upDownName, int left, int top, int max,
                          TUpDown*& upDown) {
    auto* edit = PlaceControl<TXPEdit>(parent, this, name, left, top, 60, 21);
    upDown = new TXPUpDown(this);
    upDown->SetName(upDownName);
    upDown->SetParent(parent);
    upDown->SetMin(0);
    upDown->SetMax(max);
    upDown->SetAssociate(edit);
    return edit;
  };
  auto pickButton = [this](TWinControl* parent, const char* name, int left, int top,
                           void (TDealForm::*click)(TObject*)) {
    // 22 high: the caption's line and the face's 4-pixel margins above and below it.
    auto* b = PlaceControl<TXPButton>(parent, this, name, left, top, 24, 22);
    b->SetCaption("...");
    b->OnClick = Handler(this, click);
    return b;
  };

  // Price page.
  TWinControl* p = TabSheet1;
  label(p, "品种", 12, 14);
  Edit12 = PlaceControl<TXPEdit>(p, this, "Edit12", 60, 10, 140, 21);
  Edit12->SetReadOnly(true);
  StockBtn1 = pickButton(p, "StockBtn1", 204, 10, &TDealForm::StockBtn1Click);
  label(p, "买卖", 12, 44);
  ComboBox2 = combo(p, "ComboBox2", 60, 40, 80, {"买入", "卖出"});
  label(p, "开平", 150, 44);
  ComboBox3 = combo(p, "ComboBox3", 190, 40, 80, {"开仓", "平仓", "平今"});
  label(p, "手数", 290, 44);
  Edit13 = countEdit(p, "Edit13", "UpDown7", 330, 40, kMaxLots, UpDown7);
  label(p, "当行情", 12, 74);
  ComboBox4 = combo(p, "ComboBox4", 60, 70, 80, {"最新价", "买入价", "卖出价"});
  ComboBox5 = combo(p, "ComboBox5", 150, 70, 90, {"大于等于", "小于等于"});
  // Plain edits: a price field keeps exactly what was typed (a minus sign too), so that 确定
  // refuses what is no price instead of reading a different number.
  Edit14 = PlaceControl<TXPEdit>(p, this, "Edit14", 250, 70, 80, 21);
  label(p, "时", 336, 74);
  label(p, "以", 12, 104);
  ComboBox6 = combo(p, "ComboBox6", 60, 100, 80, {"最新价", "买卖价", "指定价"});
  ComboBox6->OnChange = Handler(this, &TDealForm::ComboBox6Change);
  Edit15 = PlaceControl<TXPEdit>(p, this, "Edit15", 150, 100, 80, 21);
  label(p, "触发委托", 240, 104);
  CheckBox2 = PlaceControl<TXPCheckBox>(p, this, "CheckBox2", 12, 132, 260, 17);
  CheckBox2->SetCaption("触发委托时需在交易软件中确认");
  CheckBox2->SetEnabled(false);
  auto* group = PlaceControl<TPanel>(p, this, "GroupBox1", 8, 156, kFormWidth - 40, 60);
  group->SetCaption("");
  label(group, "辅助委托分批设置", 6, 2);
  CheckBox3 = PlaceControl<TXPCheckBox>(group, this, "CheckBox3", 6, 30, 80, 17);
  CheckBox3->SetCaption("分批发送");
  CheckBox3->OnClick = Handler(this, &TDealForm::CheckBox3Click);
  label(group, "每批手数", 100, 32);
  Edit16 = countEdit(group, "Edit16", "UpDown10", 160, 28, kMaxLots, UpDown10);
  label(group, "批次时间间隔", 250, 32);
  Edit17 = countEdit(group, "Edit17", "UpDown11", 330, 28, kMaxInterval, UpDown11);
  label(group, "秒", 410, 32);

  // Spread page.
  p = TabSheet2;
  label(p, "品种1", 12, 14);
  Edit10 = PlaceControl<TXPEdit>(p, this, "Edit10", 60, 10, 140, 21);
  Edit10->SetReadOnly(true);
  StockBtn3 = pickButton(p, "StockBtn3", 204, 10, &TDealForm::StockBtn1Click);
  label(p, "买卖", 12, 44);
  ComboBox8 = combo(p, "ComboBox8", 60, 40, 80, {"买入", "卖出"});
  label(p, "开平", 150, 44);
  ComboBox9 = combo(p, "ComboBox9", 190, 40, 80, {"开仓", "平仓", "平今"});
  label(p, "手数", 290, 44);
  Edit18 = countEdit(p, "Edit18", "UpDown12", 330, 40, kMaxLots, UpDown12);
  label(p, "品种2", 12, 84);
  Edit11 = PlaceControl<TXPEdit>(p, this, "Edit11", 60, 80, 140, 21);
  Edit11->SetReadOnly(true);
  StockBtn2 = pickButton(p, "StockBtn2", 204, 80, &TDealForm::StockBtn2Click);
  label(p, "买卖", 12, 114);
  ComboBox11 = combo(p, "ComboBox11", 60, 110, 80, {"买入", "卖出"});
  label(p, "开平", 150, 114);
  ComboBox12 = combo(p, "ComboBox12", 190, 110, 80, {"开仓", "平仓", "平今"});
  label(p, "手数", 290, 114);
  Edit19 = countEdit(p, "Edit19", "UpDown13", 330, 110, kMaxLots, UpDown13);
  label(p, "当两个品种最新价差", 12, 154);
  ComboBox13 = combo(p, "ComboBox13", 130, 150, 90, {"大于等于", "小于等于"});
  // A threshold or an adjustment may be negative: plain edits, not price edits.
  Edit20 = PlaceControl<TXPEdit>(p, this, "Edit20", 230, 150, 80, 21);
  label(p, "时", 316, 154);
  label(p, "以", 12, 184);
  ComboBox14 = combo(p, "ComboBox14", 60, 180, 80, {"最新价", "买卖价"});
  ComboBox14->OnChange = Handler(this, &TDealForm::ComboBox14Change);
  label(p, "调整", 150, 184);
  Edit21 = PlaceControl<TXPEdit>(p, this, "Edit21", 190, 180, 80, 21);
  label(p, "元发出委托", 276, 184);
  CheckBox4 = PlaceControl<TXPCheckBox>(p, this, "CheckBox4", 12, 212, 260, 17);
  CheckBox4->SetCaption("触发委托时需在交易软件中确认");
  CheckBox4->SetEnabled(false);

  // Disclaimer page.
  Memo2 = PlaceControl<TXPMemo>(TabSheet3, this, "Memo2", 4, 4, kFormWidth - 32, kPageHeight - 40);
  Memo2->SetReadOnly(true);

  auto button = [this](const char* name, const char* caption, int left, int top, void (TDealForm::*click)(TObject*),
                       int width = 84) {
    auto* b = PlaceControl<TXPButton>(this, this, name, left, top, width, kButtonHeight);
    b->SetCaption(caption);
    if (click != nullptr) b->OnClick = Handler(this, click);
    return b;
  };
  Button1 = button("Button1", "使用说明>>", 8, kButtonTop, &TDealForm::Button1Click, 96);
  Button2 = button("Button2", "触发列表>>", 108, kButtonTop, &TDealForm::Button2Click, 96);
  Button14 = button("Button14", "已下单列表>>", 208, kButtonTop, &TDealForm::Button14Click, 108);
  Button3 = button("Button3", "确定", kFormWidth - 184, kButtonTop, &TDealForm::Button3Click);
  Button3->SetDefault(true);
  Button4 = button("Button4", "关闭", kFormWidth - 92, kButtonTop, nullptr);
  Button4->SetCancel(true);
  Button4->SetModalResult(mrCancel);
  Label1 = PlaceControl<TLabel>(this, this, "Label1", 326, kButtonTop + 5, 186, 14);
  Label1->SetCaption("提示: 下单程序必须预先启动。");
  Label1->Font()->SetColor(clRed);

  Memo1 = PlaceControl<TXPMemo>(this, this, "Memo1", 8, kPanelTop, kFormWidth - 16, kDealGridHeight);
  Memo1->SetReadOnly(true);
  Memo1->SetVisible(false);
  StringGrid1 = PlaceControl<TXPStringGrid>(this, this, "StringGrid1", 8, kPanelTop, kFormWidth - 16, kDealGridHeight);
  StringGrid1->SetColCount(kDealGridColumns);
  StringGrid1->SetRowCount(2);
  StringGrid1->SetFixedCols(0);
  StringGrid1->SetFixedRows(1);
  StringGrid1->SetOptions(StringGrid1->Options() | goRowSelect);
  StringGrid1->SetVisible(false);
  Button13 = button("Button13", "已触发队列", 8, kLowerButtonTop, &TDealForm::Button13Click);
  Button6 = button("Button6", "修改", kFormWidth - 184, kLowerButtonTop, &TDealForm::Button6Click);
  Button5 = button("Button5", "删除", kFormWidth - 92, kLowerButtonTop, &TDealForm::Button5Click);
}

std::uint32_t TDealForm::RowId(int row) const {
  return row >= 0 && row < static_cast<int>(rowIds_.size()) ? rowIds_[static_cast<std::size_t>(row)] : 0;
}

void TDealForm::Warn(const char* text) { MessageBoxA(Handle(), text, kPromptCaption, MB_OK | MB_ICONWARNING | MB_TOPMOST); }

// ---- Pages -----------------------------------------------------------------------------------

void TDealForm::ResetPricePage() {
  Edit12->SetText("");
  for (TComboBox* box : {ComboBox2, ComboBox3, ComboBox4, ComboBox5, ComboBox6}) box->SetItemIndex(0);
  UpDown7->SetPosition(0);
  Edit13->SetText("0");
  Edit14->SetText("0");
  Edit15->SetText("0");
  Edit15->SetVisible(false);
  CheckBox2->SetChecked(true);
  CheckBox3->SetChecked(false);
  CheckBox3Click(CheckBox3);
}

void TDealForm::ResetSpreadPage() {
  Edit10->SetText("");
  Edit11->SetText("");
  for (TComboBox* box : {ComboBox8, ComboBox9, ComboBox11, ComboBox12, ComboBox13, ComboBox14}) box->SetItemIndex(0);
  UpDown12->SetPosition(0);
  UpDown13->SetPosition(0);
  Edit18->SetText("0");
  Edit19->SetText("0");
  Edit20->SetText("0");
  Edit21->SetText("0");
  Edit21->SetEnabled(false);
  CheckBox4->SetChecked(true);
}

void TDealForm::ResetActivePage() {
  if (PageControl1->ActivePage() == TabSheet1) ResetPricePage();
  if (PageControl1->ActivePage() == TabSheet2) ResetSpreadPage();
}

void TDealForm::PageControl1Change(TObject*) {
  SettleHeld();
  ResetActivePage();
  if (Button1->Caption() == "使用说明<<") LoadHelpText();
}

void TDealForm::ComboBox6Change(TObject*) {
  const bool specified = ComboBox6->ItemIndex() == 2;
  Edit15->SetVisible(specified);
  if (!specified) Edit15->SetText("0");
}

void TDealForm::ComboBox14Change(TObject*) {
  const bool bidAsk = ComboBox14->ItemIndex() == 1;
  Edit21->SetEnabled(bidAsk);
  if (!bidAsk) Edit21->SetText("0");
}

void TDealForm::CheckBox3Click(TObject*) {
  const bool split = CheckBox3->Checked();
  for (TControl* control : std::initializer_list<TControl*>{Edit16, UpDown10, Edit17, UpDown11}) control->SetEnabled(split);
  if (!split) {
    UpDown10->SetPosition(0);
    UpDown11->SetPosition(0);
    Edit16->SetText("0");
    Edit17->SetText("0");
  }
}

// ---- Instruments -----------------------------------------------------------------------------

void TDealForm::StockBtn1Click(TObject*) {
  const bool spread = PageControl1->ActivePage() == TabSheet2;
  STKPTR chosen;
  if (RunInstrumentPicker(this, 0, 3, chosen) != mrOk) return;
  (spread ? spreadStock1 : priceStock) = chosen;
  (spread ? Edit10 : Edit12)->SetText(InstrumentName(chosen));
}

void TDealForm::StockBtn2Click(TObject*) {
  STKPTR chosen;
  if (RunInstrumentPicker(this, 0, 3, chosen) != mrOk) return;
  spreadStock2 = chosen;
  Edit11->SetText(InstrumentName(chosen));
}

// ---- Reading a page --------------------------------------------------------------------------

bool TDealForm::ReadPage(int kind, DealData& out) {
  DealData deal;
  auto count = [this](TEdit* edit, int max, const char* field, int& value) {
    if (ParseCount(edit->Text(), max, value)) return true;
    const std::string text = std::string(field) + "必须是0到" + std::to_string(max) + "之间的整数。  ";
    Warn(text.c_str());
    return false;
  };
  auto number = [this](TEdit* edit, const char* field, bool negativeAllowed, double& value) {
    if (ReadOrderNumber(edit->Text(), &value) && (negativeAllowed || value >= 0)) return true;
    const std::string text = std::string(field) + (negativeAllowed ? "不是有效的数值。  " : "不是有效的价格。  ");
    Warn(text.c_str());
    return false;
  };
  // Prices are quoted in steps of the instrument's last decimal: a price typed finer could never
  // be met exactly, and rounding it would list and act on another number than the one typed.
  auto onTick = [this](TEdit* edit, int decimals, const char* field) {
    if (core::IsBlankText(edit->Text()) || core::FitsDecimals(edit->Text(), decimals)) return true;
    Warn(FinerThanTickText(field, decimals).c_str());
    return false;
  };
  // The orders keep prices as single-precision floats, about seven significant digits: a value
  // they might hold as another number at the instrument's decimals (99999999 as 100000000.00)
  // is refused, not listed and triggered as that other number. The bound is the one the
  // refusal names: every value up to it is kept, none above it is taken.
  auto storable = [this](double value, int decimals, const char* field) {
    if (core::WithinFloatHeldLimit(value, decimals)) return true;
    Warn(BeyondPrecisionText(field, decimals).c_str());
    return false;
  };
  // A price that no quote of the instrument can carry would never be met (or always be); a
  // spread or an adjustment no larger than the higher of its legs' prices.
  auto quotable = [this](double value, double highest, int decimals, const char* field) {
    if (std::fabs(value) <= highest) return true;
    Warn(BeyondQuotesText(field, highest, decimals).c_str());
    return false;
  };

  if (kind == 1) {
    if (TrimmedCopy(Edit12->Text()).empty() || GetInstrumentRecord(priceStock) == nullptr) {
      Warn("请指定商品。  ");
      return false;
    }
    const bool split = CheckBox3->Checked();
    int interval = 0;
    int lotsPerBatch = 0;
    if (split) {
      if (!count(Edit17, kMaxInterval, "批次时间间隔", interval)) return false;
      if (interval < kMinSplitInterval) {
        Warn("分批发送时时间间隔必须大于等于5秒，以留出时间确认交易。  ");
        return false;
      }
    }
    int lots = 0;
    double trigger = 0;
    double price = 0;
    if (!count(Edit13, kMaxLots, "手数", lots)) return false;
    if (!number(Edit14, "触发价格", false, trigger)) return false;
    const std::int16_t priceKind = Index16(ComboBox6);
    if (priceKind == 2 && !number(Edit15, "委托价格", false, price)) return false;
    const int decimals = ClampedPriceDecimals(priceStock);
    const double highest = HighestQuotedPrice(priceStock);
    if (!onTick(Edit14, decimals, "触发价格")) return false;
    if (!quotable(trigger, highest, decimals, "触发价格")) return false;
    if (!storable(trigger, decimals, "触发价格")) return false;
    if (priceKind == 2 && !onTick(Edit15, decimals, "委托价格")) return false;
    if (priceKind == 2 && !quotable(price, highest, decimals, "委托价格")) return false;
    if (priceKind == 2 && !storable(price, decimals, "委托价格")) return false;
    if (split && !count(Edit16, kMaxLots, "每批手数", lotsPerBatch)) return false;
    if (lots == 0) {
      Warn("请指定手数。  ");
      return false;
    }
    if (trigger <= 0) {
      Warn("请指定触发价格。  ");
      return false;
    }
    if (priceKind == 2 && price <= 0) {
      Warn("请指定委托价格。  ");
      Edit15->SetFocus();
      return false;
    }
    if (split && lotsPerBatch == 0) {
      Warn("分批发送的条件设置有误。  ");
      return false;
    }
    deal.kind = 1;
    deal.stk1 = priceStock;
    deal.direction1 = Index16(ComboBox2);
    deal.openClose1 = Index16(ComboBox3);
    deal.lots1 = static_cast<std::uint16_t>(lots);
    deal.watchPrice = Index16(ComboBox4);
    deal.compare = Index16(ComboBox5);
    deal.trigger = static_cast<float>(trigger);
    deal.priceKind = priceKind;
    deal.price = static_cast<float>(price);
    deal.confirm = CheckBox2->Checked() ? 1 : 0;
    deal.split = split ? 1 : 0;
    deal.lotsPerBatch = static_cast<std::uint16_t>(lotsPerBatch);
    deal.interval = static_cast<std::uint16_t>(interval);
    out = deal;
    return true;
  }

  if (TrimmedCopy(Edit10->Text()).empty() || TrimmedCopy(Edit11->Text()).empty() || GetInstrumentRecord(spreadStock1) == nullptr ||
      GetInstrumentRecord(spreadStock2) == nullptr) {
    Warn("请指定商品。  ");
    return false;
  }
  if (spreadStock1 == spreadStock2) {
    Warn("品种1和品种2不能相同。  ");
    return false;
  }
  int lots1 = 0;
  int lots2 = 0;
  double trigger = 0;
  double adjustment = 0;
  if (!count(Edit18, kMaxLots, "品种1手数", lots1)) return false;
  if (!count(Edit19, kMaxLots, "品种2手数", lots2)) return false;
  if (!number(Edit20, "价差", true, trigger)) return false;
  const std::int16_t priceKind = Index16(ComboBox14);
  if (priceKind == 1 && !number(Edit21, "调整价格", true, adjustment)) return false;
  // The spread is listed at the finer leg's decimals.
  const int decimals = std::max(ClampedPriceDecimals(spreadStock1), ClampedPriceDecimals(spreadStock2));
  const double highest = std::max(HighestQuotedPrice(spreadStock1), HighestQuotedPrice(spreadStock2));
  if (!onTick(Edit20, decimals, "价差")) return false;
  if (!quotable(trigger, highest, decimals, "价差")) return false;
  if (!storable(trigger, decimals, "价差")) return false;
  if (priceKind == 1 && !onTick(Edit21, decimals, "调整价格")) return false;
  if (priceKind == 1 && !quotable(adjustment, highest, decimals, "调整价格")) return false;
  if (priceKind == 1 && !storable(adjustment, decimals, "调整价格")) return false;
  if (lots1 == 0 && lots2 == 0) {
    Warn("请指定手数。  ");
    return false;
  }
  deal.kind = 2;
  deal.stk1 = spreadStock1;
  deal.direction1 = Index16(ComboBox8);
  deal.openClose1 = Index16(ComboBox9);
  deal.lots1 = static_cast<std::uint16_t>(lots1);
  deal.stk2 = spreadStock2;
  deal.over.leg2.direction2 = Index16(ComboBox11);
  deal.over.leg2.openClose2 = Index16(ComboBox12);
  deal.lots2 = static_cast<std::uint16_t>(lots2);
  deal.compare = Index16(ComboBox13);
  deal.trigger = static_cast<float>(trigger);
  deal.priceKind = priceKind;
  deal.price = static_cast<float>(adjustment);
  deal.confirm = CheckBox4->Checked() ? 1 : 0;
  out = deal;
  return true;
}

void TDealForm::FillPage(const DealData& deal) {
  auto index = [](TComboBox* box, int value) {
    box->SetItemIndex(value >= 0 && value < box->Items()->Count() ? value : 0);
  };
  if (deal.kind == 1) {
    priceStock = deal.stk1;
    Edit12->SetText(InstrumentName(deal.stk1));
    index(ComboBox2, deal.direction1);
    index(ComboBox3, deal.openClose1);
    index(ComboBox4, deal.watchPrice);
    index(ComboBox5, deal.compare);
    index(ComboBox6, deal.priceKind);
    UpDown7->SetPosition(deal.lots1);
    Edit13->SetText(std::to_string(deal.lots1));
    // The prices as the lists show them, at the instrument's decimals: what was typed, and read
    // back as the same price when the order is saved unchanged.
    const int decimals = ClampedPriceDecimals(deal.stk1);
    Edit14->SetText(core::DecimalText(deal.trigger, decimals));
    CheckBox3->SetChecked(deal.split != 0);
    CheckBox3Click(CheckBox3);
    Edit16->SetText(std::to_string(deal.lotsPerBatch));
    Edit17->SetText(std::to_string(deal.interval));
    CheckBox2->SetChecked(deal.confirm != 0);
    const bool specified = deal.priceKind == 2;
    Edit15->SetVisible(specified);
    Edit15->SetText(specified ? core::DecimalText(deal.price, decimals) : "0");
    return;
  }
  spreadStock1 = deal.stk1;
  spreadStock2 = deal.stk2;
  Edit10->SetText(InstrumentName(deal.stk1));
  Edit11->SetText(InstrumentName(deal.stk2));
  index(ComboBox8, deal.direction1);
  index(ComboBox9, deal.openClose1);
  index(ComboBox11, deal.over.leg2.direction2);
  index(ComboBox12, deal.over.leg2.openClose2);
  index(ComboBox13, deal.compare);
  index(ComboBox14, deal.priceKind);
  Edit18->SetText(std::to_string(deal.lots1));
  Edit19->SetText(std::to_string(deal.lots2));
  const int decimals = std::max(ClampedPriceDecimals(deal.stk1), ClampedPriceDecimals(deal.stk2));
  Edit20->SetText(core::DecimalText(deal.trigger, decimals));
  const bool bidAsk = deal.priceKind == 1;
  Edit21->SetEnabled(bidAsk);
  Edit21->SetText(bidAsk ? core::DecimalText(deal.price, decimals) : "0");
  CheckBox4->SetChecked(deal.confirm != 0);
}

// ---- The held order --------------------------------------------------------------------------

void TDealForm::ReleaseHeld() {
  if (heldId_ != 0 && Alarm != nullptr) {
    const int index = Alarm->FindDeal(heldId_);
    if (index >= 0) Alarm->deals[index].held = 0;
  }
  heldId_ = 0;
  heldKind_ = 0;
}

bool TDealForm::ReplaceHeld(const DealData& edited) {
  if (Alarm == nullptr) return false;
  const int index = Alarm->FindDeal(heldId_);
  if (index < 0) return false;
  DealData entry = edited;
  entry.entryId = heldId_;
  entry.held = 0;
  entry.state = Alarm->deals[index].state;
  Alarm->deals[index] = entry;
  Alarm->SaveDeals();
  heldId_ = 0;
  heldKind_ = 0;
  return true;
}

void TDealForm::SettleHeld() {
  if (heldId_ == 0) return;
  const int answer = MessageBoxA(Handle(), kSaveQuestion, "确认", MB_YESNO | MB_ICONQUESTION | MB_TOPMOST);
  bool changed = false;
  if (answer == IDYES) {
    DealData edited;
    if (ReadPage(heldKind_, edited)) changed = ReplaceHeld(edited);
  }
  ReleaseHeld();
  if (changed) ListChanged();
  else if (Button2->Caption() == "触发列表<<") FillDealGrid(this, 0);
}

void TDealForm::ListChanged() {
  if (Button2->Caption() == "触发列表<<") FillDealGrid(this, 0);
  if (IShellHost* host = ShellHost()) host->PostResubscribe();
}

// ---- Buttons ---------------------------------------------------------------------------------

void TDealForm::Button3Click(TObject*) {
  if (Alarm == nullptr) return;
  TTabSheet* page = PageControl1->ActivePage();
  const int kind = page == TabSheet1 ? 1 : page == TabSheet2 ? 2 : 0;
  if (kind != 0) {
    if (heldId_ != 0 && heldKind_ == kind) {
      DealData edited;
      if (!ReadPage(kind, edited)) return;
      if (!ReplaceHeld(edited)) {
        // The order went away under the edit (deleted, or the list reloaded): the edit is kept
        // as a new order.
        ReleaseHeld();
        if (Alarm->deals.GetSize() >= TAlarm::kMaxDeals) {
          Warn("条件触发交易数目已满，不能再添加新的项目。  ");
          return;
        }
        if (Alarm->AddDeal(edited) < 0) return;
      }
    } else {
      if (Alarm->deals.GetSize() >= TAlarm::kMaxDeals) {
        Warn("条件触发交易数目已满，不能再添加新的项目。  ");
        return;
      }
      DealData deal;
      if (!ReadPage(kind, deal)) return;
      if (Alarm->AddDeal(deal) < 0) return;
    }
    ListChanged();
    ResetActivePage();
  }
  if (Button2->Caption() == "触发列表>>") Button2Click(Button2);
}

int TDealForm::SelectedRow() const {
  const int row = StringGrid1->Row();
  if (row < 1 || row >= StringGrid1->RowCount()) return -1;
  if (StringGrid1->Cells(0, row).empty()) return -1;
  return row;
}

void TDealForm::Button5Click(TObject*) {
  if (Button5->Caption() == "清空") {
    if (MessageBoxA(Handle(), "清空已下单列表？  ", kPromptCaption, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) return;
    const std::string path = DealedFilePath();
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES && !DeleteFileA(path.c_str()))
      Warn("无法删除已下单列表文件。  ");
    FillDealGrid(this, 1);
    return;
  }
  const int row = SelectedRow();
  if (row < 0 || Alarm == nullptr) return;
  const std::uint32_t id = RowId(row);
  if (MessageBoxA(Handle(), "删除选中的指令？  ", kPromptCaption, MB_YESNO | MB_ICONQUESTION | MB_TOPMOST) != IDYES) return;
  if (Alarm == nullptr) return;
  const int index = Alarm->FindDeal(id);
  if (index < 0 || Alarm->deals[index].state != kDealWaiting) {
    // Gone or fired since the list was filled: show the list as it is now.
    FillDealGrid(this, 0);
    return;
  }
  if (!Alarm->RemoveEntry(index, 1)) return;
  if (id == heldId_) {
    heldId_ = 0;
    heldKind_ = 0;
  }
  ListChanged();
}

void TDealForm::Button6Click(TObject*) {
  const int row = SelectedRow();
  if (row < 0 || Alarm == nullptr) return;
  const std::uint32_t id = RowId(row);
  if (id == 0 || heldId_ == id) return;   // no order, or the one being edited
  SettleHeld();
  if (Alarm == nullptr) return;
  const int index = Alarm->FindDeal(id);
  if (index < 0 || Alarm->deals[index].state != kDealWaiting) {
    FillDealGrid(this, 0);
    return;
  }
  const DealData deal = Alarm->deals[index];
  if (deal.kind != 1 && deal.kind != 2) {
    Warn("价比触发指令不能在此修改，可以删除后重新设置。  ");
    return;
  }
  TTabSheet* page = deal.kind == 1 ? TabSheet1 : TabSheet2;
  if (PageControl1->ActivePage() != page) {
    PageControl1->SetActivePage(page);
    PageControl1Change(PageControl1);
  }
  ResetActivePage();
  FillPage(deal);
  Alarm->deals[index].held = 1;
  heldId_ = id;
  heldKind_ = deal.kind;
}

void TDealForm::Button13Click(TObject*) {
  if (SmartDealTriggeredDlg != nullptr) {
    SmartDealTriggeredDlg->FillTriggeredGrid();
    SmartDealTriggeredDlg->Show();
  }
  SetModalResult(mrCancel);
}

void TDealForm::FormClose(TObject*, TCloseAction&) { SettleHeld(); }

// ---- The lower panel -------------------------------------------------------------------------

void TDealForm::ClosePanel() {
  Memo1->SetVisible(false);
  StringGrid1->SetVisible(false);
  Button5->SetVisible(false);
  Button6->SetVisible(false);
  Button13->SetVisible(false);
  SetHeight(Button3->Top() + Button3->Height() + 40);
}

void TDealForm::OpenPanel(int which) {
  Button1->SetCaption(which == kPanelHelp ? "使用说明<<" : "使用说明>>");
  Button2->SetCaption(which == kPanelWaiting ? "触发列表<<" : "触发列表>>");
  Button14->SetCaption(which == kPanelPlaced ? "已下单列表<<" : "已下单列表>>");
  SetHeight(Button5->Top() + Button5->Height() + 40);
  const bool list = which != kPanelHelp;
  Memo1->SetVisible(!list);
  StringGrid1->SetVisible(list);
  Button5->SetVisible(list);
  Button5->SetCaption(which == kPanelPlaced ? "清空" : "删除");
  Button6->SetVisible(which == kPanelWaiting);
  Button13->SetVisible(which == kPanelWaiting);
  if (which == kPanelHelp) LoadHelpText();
  if (which == kPanelWaiting) FillDealGrid(this, 0);
  if (which == kPanelPlaced) FillDealGrid(this, 1);
}

void TDealForm::LoadHelpText() {
  Memo1->SetText("");
  TTabSheet* page = PageControl1->ActivePage();
  const char* file = page == TabSheet1 ? kPriceHelpFile : page == TabSheet2 ? kSpreadHelpFile : nullptr;
  if (file != nullptr) Memo1->SetText(LoadText(file));
}

// A toggle opens its panel while its caption reads closed (">>"), else closes it again.
void TDealForm::TogglePanel(TButton* toggle, const char* closedCaption, int panel) {
  if (toggle->Caption() == closedCaption) {
    OpenPanel(panel);
  } else {
    toggle->SetCaption(closedCaption);
    ClosePanel();
  }
}

void TDealForm::Button1Click(TObject*) { TogglePanel(Button1, "使用说明>>", kPanelHelp); }
void TDealForm::Button2Click(TObject*) { TogglePanel(Button2, "触发列表>>", kPanelWaiting); }
void TDealForm::Button14Click(TObject*) { TogglePanel(Button14, "已下单列表>>", kPanelPlaced); }

// ---- The grid --------------------------------------------------------------------------------

void FillDealGrid(TDealForm* form, int mode) {
  if (form == nullptr) return;
  TStringGrid* grid = form->StringGrid1;
  std::vector<std::array<std::string, kDealGridColumns>> rows;
  std::vector<DealData> deals;
  std::vector<std::uint32_t> ids;
  if (mode == 0) {
    if (Alarm != nullptr) {
      for (int i = 0; i < Alarm->deals.GetSize(); ++i) {
        const DealData& deal = Alarm->deals[i];
        if (deal.state != kDealWaiting) continue;
        auto texts = DealRowTexts(deal);
        texts[0] = std::to_string(i + 1);
        rows.push_back(texts);
        deals.push_back(deal);
        ids.push_back(deal.entryId);
      }
    }
  } else {
    const std::string path = DealedFilePath();
    DealedFile file = ReadDealedFile(path);
    if (file.damaged) {
      file.records.clear();
      if (MoveDealedAside(path)) {
        MessageBoxA(form->Handle(), "已下单列表文件已损坏，已改名为 Dealed.dat.bad。  ", kPromptCaption,
                    MB_OK | MB_ICONWARNING | MB_TOPMOST);
      } else {
        MessageBoxA(form->Handle(), "已下单列表文件已损坏，且无法改名。  ", kPromptCaption, MB_OK | MB_ICONWARNING | MB_TOPMOST);
      }
    }
    for (const DealData_Save& record : file.records) {
      DealData deal = record.deal;
      if (!CodeResolves(record.marketCode1, sizeof record.marketCode1, record.instrumentCode1,
                        sizeof record.instrumentCode1, deal.stk1))
        continue;
      if (deal.kind == 2 && !CodeResolves(record.marketCode2, sizeof record.marketCode2, record.instrumentCode2,
                                          sizeof record.instrumentCode2, deal.stk2))
        continue;
      auto texts = DealRowTexts(deal);
      texts[0] = std::to_string(rows.size() + 1);
      rows.push_back(texts);
      deals.push_back(deal);
      ids.push_back(0);
    }
  }
  const int count = static_cast<int>(rows.size());
  grid->SetRowCount(1 + (count > 0 ? count : 1));
  for (int c = 0; c < kDealGridColumns; ++c) {
    grid->SetCells(c, 0, kDealGridHeaders[static_cast<std::size_t>(c)]);
    grid->SetCells(c, 1, "");
  }
  for (int r = 0; r < count; ++r) SetDealGridRow(grid, r + 1, deals[static_cast<std::size_t>(r)], rows[static_cast<std::size_t>(r)]);
  grid->SetFixedRows(1);
  form->rowIds_.assign(static_cast<std::size_t>(1 + (count > 0 ? count : 1)), 0);
  for (int r = 0; r < count; ++r) form->rowIds_[static_cast<std::size_t>(r + 1)] = ids[static_cast<std::size_t>(r)];
  // The blank row of an empty list is no entry: it is not shown as selected.
  if (auto* drawn = dynamic_cast<TXPStringGrid*>(grid)) drawn->SetCurrentShown(count > 0);
  grid->Invalidate();
}

// ---- Running -----------------------------------------------------------------------------------

void RunOrderWizard(TWinControl* owner) {
  if (g_openForm != nullptr) return;
  auto* form = new TDealForm(owner);
  g_openForm = form;
  form->ShowModal();
  g_openForm = nullptr;
  TComponent::Free(form);
}

void RefillOpenDealForm() {
  if (g_openForm != nullptr && g_openForm->Button2->Caption() == "触发列表<<") FillDealGrid(g_openForm, 0);
}

TDealForm* OpenDealForm() { return g_openForm; }

}  // namespace zuvo::trading
