// What several of the chart folder's sources share: theme entries the views draw with, the
// fonts' weights, sizes and tools of the technical view, and small helpers of its units.
#pragma once

#include "formula/IndexModel.h"
#include "platform/forms/Control.h"
#include "platform/text/Text.h"
#include "platform/windows/WinUser.h"
#include "shell/ShellHost.h"

#include <cstring>
#include <string>

namespace zuvo::chart {

// Theme colour entries (COLORnn is entry nn - 1).
constexpr int kSlotBackground = 0;    // COLOR01
constexpr int kSlotDown = 18;         // COLOR19
constexpr int kSlotLevel = 19;        // COLOR20
constexpr int kSlotUp = 20;           // COLOR21
constexpr int kSlotVolume = 32;       // COLOR33
constexpr int kSlotHeaderBack = 33;   // COLOR34
// Theme font entries (FONTnn is entry nn - 1).
constexpr int kLabelFont = 1;   // FONT04
constexpr int kDigitFont = 2;   // FONT05

// The data window beside the price axis is this wide; the band is one pixel more.
constexpr int kDataWindowWidth = 60;
// The line tool that erases drawn lines.
constexpr int kEraserTool = 18;
// Information kind of the chart's marks in the information-link dialog.
constexpr int kInfoMineKind = 2;

// A fixed-size text field up to its first NUL.
inline std::string Bounded(const char* text, std::size_t size) { return std::string(text, strnlen(text, size)); }

inline bool IsGbkLead(unsigned char c) { return zuvo::platform::gbk::IsLeadByte(c); }

// The first selected indicator of a chain, or null.
inline const CZvIndex* FirstSelected(const CZvIndex* chain) {
  for (const CZvIndex* index = chain; index != nullptr; index = index->next)
    if (index->selected != 0) return index;
  return nullptr;
}

// Whether an indicator slot holds an indicator.
inline bool Uses(const CZvIndex* index) { return index != nullptr && index->name[0] != 0; }

// Asks the shell to subscribe the views' instruments anew.
inline void PostResubscribe() {
  if (IShellHost* host = ShellHost()) host->PostResubscribe();
}

// A control's window repainted without erasing, and painted now; nothing for a control that has
// none (or none at all).
inline void InvalidateWithoutErasing(TWinControl* control) {
  if (control != nullptr && control->HandleAllocated()) InvalidateRect(control->Handle(), nullptr, FALSE);
}
inline void UpdateControlWindow(TWinControl* control) {
  if (control != nullptr && control->HandleAllocated()) UpdateWindow(control->Handle());
}

}  // namespace zuvo::chart
