// The information, display and help menus, the tool bar's drawing and the outside programs.
#include "shell/MainFrame.h"

// The tool-bar unit opens the web entry of the item's tag.
void TMFrame::WebClick(TObject*) {}

// The news menus' unit shows the system message (系统消息).
void TMFrame::N52Click(TObject*) {}
