// Scrolling state the views share on the UI thread. `ScrollInProgress` is set while a scroll key
// is held in a list or the left button holds a list's vertical scroll bar: the visible rows
// change at every step then, and a new real-time subscription is asked for only once, when the
// key or the thumb is released. `ScrollBarProcMap` keeps the previous window procedure of every
// subclassed vertical scroll bar. UI thread only.
#pragma once

#include "core/EMap.h"
#include "platform/windows/WinUser.h"

extern bool ScrollInProgress;

// Sets the flag and remembers who set it (a view), so that a view which loses the focus or
// closes before the matching release can clear what it left set.
void BeginScrollInProgress(const void* owner);
// Clears the flag. True when it was set (the caller then asks for one new subscription).
bool EndScrollInProgress();
// Clears the flag only when `owner` set it last; true when it did.
bool EndScrollInProgressOf(const void* owner);

// One subclassed scroll bar: its previous window procedure and the view it belongs to.
struct ScrollBarHook {
  WNDPROC previous;
  const void* owner;
};
// The map of subclassed bars by window handle, 10 nodes a block; null before
// CreateScrollBarProcMap and after DestroyScrollBarProcMap.
EMap<HWND, ScrollBarHook>* ScrollBarProcMap();
void CreateScrollBarProcMap();    // once; later calls keep the map
void DestroyScrollBarProcMap();   // frees the map and every entry
