// The message windows and the online notice.
#include "shell/MainFrame.h"
#include "shell/MessageWindows.h"

// The online notice ("在线通知") made anew at the bottom right of this window and brought to the
// front.
void TMFrame::ShowOnlineNoticeWindow() { ShowOnlineNotice(this); }
