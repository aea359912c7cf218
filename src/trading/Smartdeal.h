// The conditional-order wizard "下单精灵": price and spread triggers, the list of waiting
// orders with modify and delete, and the list of placed orders (Dealed.dat).
//
// - Adding: "确定" checks the page's fields and appends the order through Alarm->AddDeal (which
//   saves), at most TAlarm::kMaxDeals orders. Every refusal says why in a box (caption "提示",
//   warning icon, top-most) naming the field, and leaves the form as it was: no instrument, the
//   same instrument on both legs, lots that are not a whole number in 0..1000 or are 0, a price
//   that is not a plain decimal number in range (or is 0 or less where a price is meant), that
//   the instrument's quotes cannot reach (a price order's trigger and price) or that the stored
//   float cannot hold at the instrument's decimals, a batch interval below 5 s. A spread
//   threshold may be 0 or negative. The price fields keep what was
//   typed (a minus sign too: "-100" is refused, never read as 100). Prices are rounded to the
//   instrument's decimals when entered (a spread's to its finer leg's), half away from zero as
//   the engine compares them and the hand-off sends them, so the lists show the value stored and
//   sent (DecimalText) and the trigger can be met by a quoted price.
// - Modifying: "修改" edits a held copy. The order stays listed and saved, marked `held` so the
//   engine leaves it alone; "确定" replaces it in place (same position and id) after the same
//   checks. A page change, the next "修改" and closing ask "正在修改智能下单参数，是否保存？  ":
//   Yes applies the edited fields through the same checks (a failed check keeps the original),
//   No keeps the original; either way the mark is cleared. Ratio orders (kind 3, only from a
//   file) are listed and can be deleted, not modified.
// - Rows act on orders by their id (kept per row), never by a row index that may have gone
//   stale. Every change of the list posts MsgResubscribe.
// - A damaged Dealed.dat is moved aside to "Dealed.dat.bad" and the user told; "清空" asks first.
// UI thread only; text is GBK.
#pragma once

#include "platform/forms/Form.h"
#include "shell/Alarms.h"

#include <cstdint>
#include <string>
#include <vector>

class TButton;
class TComboBox;
class TEdit;
class TLabel;
class TMemo;
class TPageControl;
class TStringGrid;
class TTabSheet;
class TUpDown;
class TWinControl;
namespace zuvo::widgets {
class TXPCheckBox;
}  // namespace zuvo::widgets

namespace zuvo::trading {

// A number typed into one of the wizard's price fields, as the user's text: plain decimal
// notation (an optional sign, digits, at most one point; blanks around it allowed). True with
// *value set (an empty text is 0); false, *value untouched, for any other text: an exponent
// ("1e3"), hexadecimal, "inf" or "nan", a second point, other characters. How large a number
// a field takes is the field's range, checked after reading with its own message.
bool ReadOrderNumber(const std::string& text, double* value);

// The highest price the instrument's quotes can carry (32-bit counts of 1 / its price divisor),
// at its decimals: a trigger or threshold above it is never reached by a quote. 0xFFFFFFFF
// without a record.
double HighestQuotedPrice(STKPTR instrument);
// The refusal of a value above `maximum` in the field named `field`, the maximum shown at
// `decimals` places.
std::string BeyondQuotesText(const std::string& field, double maximum, int decimals);
// The refusal of a price finer than an instrument quoting to `decimals` places can carry, in the
// field named `field`: the message names the field and the instrument's tick ("0.01").
std::string FinerThanTickText(const std::string& field, int decimals);
// The refusal of a number above the largest value every one up to which a single-precision
// float keeps at `decimals` places (core::FloatHeldLimit), in the field named `field`: the
// message names that largest, as the quotes' limit is named, and nothing above it is taken.
// With `price` it is kept at the instrument's decimals, else as a whole count.
std::string BeyondPrecisionText(const std::string& field, int decimals, bool price = true);

class TDealForm : public TForm {
 public:
  // Builds the form on the price page with empty fields, nothing held and the lower panel
  // closed; the disclaimer page shows "..\cfg\txt\mztk.txt" when it can be read.
  explicit TDealForm(TComponent* owner);
  ~TDealForm() override;
  const char* ClassName() const override { return "TDealForm"; }

  // A held order is settled (the save question), then the page shown is reset.
  void PageControl1Change(TObject* sender);
  // 使用说明 / 触发列表 / 已下单列表: open or close the lower panel with the help text, the
  // waiting orders or the placed orders.
  void Button1Click(TObject* sender);
  void Button2Click(TObject* sender);
  void Button14Click(TObject* sender);
  // 确定: adds the page's order (or replaces the held one), then opens the waiting list.
  void Button3Click(TObject* sender);
  // 删除 (asks, then removes the selected waiting order) or 清空 (asks, then deletes Dealed.dat).
  void Button5Click(TObject* sender);
  // 修改: holds the selected waiting order and fills its page from it.
  void Button6Click(TObject* sender);
  // 已触发队列: the triggered-order dialog refilled and shown, the wizard closed.
  void Button13Click(TObject* sender);
  // The instrument picker for the price page or leg 1 / for leg 2.
  void StockBtn1Click(TObject* sender);
  void StockBtn2Click(TObject* sender);
  void ComboBox6Change(TObject* sender);
  void ComboBox14Change(TObject* sender);
  void CheckBox3Click(TObject* sender);
  // A held order is settled (the save question).
  void FormClose(TObject* sender, TCloseAction& action);

  // The id of the order held for modifying (0 none).
  std::uint32_t HeldId() const { return heldId_; }
  // The order id of grid row `row` (0 for none, and for every row of the placed-orders list).
  std::uint32_t RowId(int row) const;

  TPageControl* PageControl1 = nullptr;
  TTabSheet* TabSheet1 = nullptr;   // 价格触发
  TTabSheet* TabSheet2 = nullptr;   // 价差触发
  TTabSheet* TabSheet3 = nullptr;   // 免责条款
  TMemo* Memo2 = nullptr;           // the disclaimer
  // Price page.
  TEdit* Edit12 = nullptr;          // the instrument's name (read-only)
  TButton* StockBtn1 = nullptr;
  TComboBox* ComboBox2 = nullptr;   // 买入 / 卖出
  TComboBox* ComboBox3 = nullptr;   // 开仓 / 平仓 / 平今
  TEdit* Edit13 = nullptr;          // 手数
  TUpDown* UpDown7 = nullptr;
  TComboBox* ComboBox4 = nullptr;   // 最新价 / 买入价 / 卖出价
  TComboBox* ComboBox5 = nullptr;   // 大于等于 / 小于等于
  TEdit* Edit14 = nullptr;          // the trigger price
  TComboBox* ComboBox6 = nullptr;   // 最新价 / 买卖价 / 指定价
  TEdit* Edit15 = nullptr;          // the specified price
  zuvo::widgets::TXPCheckBox* CheckBox2 = nullptr;   // confirm in the trading program
  zuvo::widgets::TXPCheckBox* CheckBox3 = nullptr;   // 分批发送
  TEdit* Edit16 = nullptr;          // 每批手数
  TUpDown* UpDown10 = nullptr;
  TEdit* Edit17 = nullptr;          // 批次时间间隔
  TUpDown* UpDown11 = nullptr;
  // Spread page.
  TEdit* Edit10 = nullptr;          // leg 1's name
  TButton* StockBtn3 = nullptr;     // leg 1's pick button (StockBtn1Click)
  TComboBox* ComboBox8 = nullptr;
  TComboBox* ComboBox9 = nullptr;
  TEdit* Edit18 = nullptr;
  TUpDown* UpDown12 = nullptr;
  TEdit* Edit11 = nullptr;          // leg 2's name
  TButton* StockBtn2 = nullptr;
  TComboBox* ComboBox11 = nullptr;
  TComboBox* ComboBox12 = nullptr;
  TEdit* Edit19 = nullptr;
  TUpDown* UpDown13 = nullptr;
  TComboBox* ComboBox13 = nullptr;  // 大于等于 / 小于等于
  TEdit* Edit20 = nullptr;          // the spread threshold
  TComboBox* ComboBox14 = nullptr;  // 最新价 / 买卖价
  TEdit* Edit21 = nullptr;          // the adjustment
  zuvo::widgets::TXPCheckBox* CheckBox4 = nullptr;
  // Buttons and the lower panel.
  TButton* Button1 = nullptr;       // 使用说明>>
  TButton* Button2 = nullptr;       // 触发列表>>
  TButton* Button14 = nullptr;      // 已下单列表>>
  TButton* Button3 = nullptr;       // 确定 (default)
  TButton* Button4 = nullptr;       // 关闭 (cancel)
  TLabel* Label1 = nullptr;         // "提示: 下单程序必须预先启动。"
  TMemo* Memo1 = nullptr;           // the help text
  TStringGrid* StringGrid1 = nullptr;
  TButton* Button13 = nullptr;      // 已触发队列
  TButton* Button6 = nullptr;       // 修改
  TButton* Button5 = nullptr;       // 删除 / 清空

  // The instruments chosen (none at first).
  STKPTR priceStock;
  STKPTR spreadStock1;
  STKPTR spreadStock2;

 private:
  friend void FillDealGrid(TDealForm* form, int mode);
  void BuildControls();
  void ResetPricePage();
  void ResetSpreadPage();
  void ResetActivePage();
  // Reads and checks the fields of page `kind` (1 price, 2 spread) into `out`; false after
  // showing why.
  bool ReadPage(int kind, DealData& out);
  // Fills page `kind` from an order.
  void FillPage(const DealData& deal);
  // The held order settled: the save question; Yes applies the fields of its page.
  void SettleHeld();
  // Writes `edited` over the order with the held id (same position and id); false when it is gone.
  bool ReplaceHeld(const DealData& edited);
  void ReleaseHeld();
  void ListChanged();
  void OpenPanel(int which);
  void ClosePanel();
  void TogglePanel(TButton* toggle, const char* closedCaption, int panel);
  void LoadHelpText();
  int SelectedRow() const;
  void Warn(const char* text);

  std::uint32_t heldId_ = 0;
  int heldKind_ = 0;
  std::vector<std::uint32_t> rowIds_;   // per grid row (row 0 the header)
};

// Refills the wizard's grid: mode 0 the waiting orders, mode 1 the placed orders of Dealed.dat
// (rows numbered 1, 2, 3 ...; records whose instruments no longer resolve are skipped; a
// damaged file moved aside and the user told). One empty row when nothing is listed.
void FillDealGrid(TDealForm* form, int mode);

// Opens the wizard modally (the main window's 条件单 command); the caller counts it as a modal
// dialog. While it runs it is the open wizard RefillOpenDealForm reaches.
void RunOrderWizard(TWinControl* owner);
// Refills the open wizard's list of waiting orders when it shows them (the engine calls it when
// an order fires); nothing when no wizard is open.
void RefillOpenDealForm();
// The wizard RunOrderWizard shows (null when none).
TDealForm* OpenDealForm();

}  // namespace zuvo::trading
