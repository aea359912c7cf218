// Asking the main window to open a view by a posted MsgQuoteEvent (wParam 0, lParam the
// attribute record). Each posted request is its own copy, held here until the main window takes
// it: two requests posted before the main window runs stay apart, and the navigation list of a
// request that no view took is freed after handling. A record sent by SendMessage (its sender
// keeps it) is not a posted request and is left to its sender. UI thread only.
#pragma once

#include "platform/windows/WinUser.h"
#include "shell/ViewTypes.h"

#include <memory>

// Posts a copy of `attr` to `mainWindow`. False when the post failed (null or dead window): the
// copy is freed and, when its list has no holder, the list too.
bool PostOpenViewRequest(HWND mainWindow, const VIEW_ATTR_12& attr);
// The receiver's side: the posted request named by `lParam`, now owned by the caller, or null
// when `lParam` names none (a sent record, or a request already taken).
std::unique_ptr<VIEW_ATTR_12> TakeOpenViewRequest(LPARAM lParam);
// After handling a taken request: frees its navigation list when no view holds it.
void FinishOpenViewRequest(const VIEW_ATTR_12& attr);
// Requests posted and not yet taken (tests).
int PendingOpenViewRequests();
