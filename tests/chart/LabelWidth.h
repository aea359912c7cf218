// The width a label's caption takes in the label's own font, measured as the screen draws it:
// the charts' tests check that every figure shows whole.
#pragma once

#include "platform/drawing/Gdi.h"
#include "platform/forms/Panel.h"

#include <string>

inline int TextWidthIn(TLabel* label) {
  HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, label->Font()->Handle());
  SIZE size{0, 0};
  const std::string text = label->Caption();
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}
