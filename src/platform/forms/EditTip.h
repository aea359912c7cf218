// The tip an edit shows at itself for a key it refused. A number-only edit (ES_NUMBER) refuses
// typed and pasted text that is not all digits with a beep and, so that the key is not dropped
// without a word, a tip just under the field: "不能接受的字符" over "只能在此处键入数字。". A key
// past the length limit (or, without ES_AUTOHSCROLL, past the field's width), and a paste cut
// to it, get one too: "已达到最大长度" over the room there is. The tip is a
// top-level window of class "EditTip" owned by the edit's top-level window, shown without
// activation (the field keeps the keys); its window text is the tip. It goes when kEditTipMs
// have passed, when the field takes a key or loses the focus, when it is clicked, and with the
// field. UI thread only.
#pragma once

#include "platform/windows/WinUser.h"

namespace zuvo::platform {

// How long the tip stays at its edit (ms, on the replaceable clock).
constexpr UINT kEditTipMs = 5000;

// The tip the edit shows now; null while it shows none, or when `edit` is no edit.
HWND ShownEditTip(HWND edit);

}  // namespace zuvo::platform
