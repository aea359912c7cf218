// The message windows and the online notice.
#include "shell/MainFrame.h"

// The online-notice unit makes its window anew ("在线通知") and brings it to the front.
void TMFrame::ShowOnlineNoticeWindow() {}
