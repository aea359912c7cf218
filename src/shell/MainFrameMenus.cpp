// The view, chart, line and tool menus, colour schemes, time zones, quote and page cycling, order programs.
#include "shell/MainFrame.h"

// The menu unit switches the colour scheme of the item's tag.
void TMFrame::ColorClick(TObject*) {}

// The menu unit switches the reference time zone of the item's tag.
void TMFrame::ReferZoneClick(TObject*) {}

// 循环报价: the quote-cycling dialog.
void TMFrame::N55Click(TObject*) {}

// 页面循环: the next (Shift: previous) page.
void TMFrame::ToolButton23Click(TObject*) {}

// 数据刷新: the active chart reloads its data.
void TMFrame::N22Click(TObject*) {}

// 信息窗口: the active chart's side panel.
void TMFrame::ToolButton22Click(TObject*) {}

// The menu unit's actions that commands 48, 58, 59, 61/75, 62, 66 and 81 run.
// 交易 without an item: the first configured order program, else the trading settings.
void TMFrame::MenuItem142Click(TObject*) {}
