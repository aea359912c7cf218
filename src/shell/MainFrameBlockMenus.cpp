// The block, trading and alarm menus, the view tool buttons and full screen.
#include "shell/MainFrame.h"

// The trading-menu unit rebuilds 交易 from the trading settings.
void TMFrame::BuildTradingMenu() {}

// The block-menu unit rebuilds 自选板块 under 板块.
void TMFrame::BuildUserBlockMenu() {}

// The block-menu unit shows the tag's block in a quote list.
void TMFrame::NClick(TObject*) {}

// 全屏显示: toggles full screen.
void TMFrame::MenuItem95Click(TObject*) {}

// 预警设置: the alarm list form.
void TMFrame::S1Click(TObject*) {}

// The alarm unit closes and destroys TAlartfm and TAlarmWin when they exist.
void TMFrame::CloseAlarmWindows() {}
