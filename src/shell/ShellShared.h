// What several of the shell's sources share: the files they read, the styles of their message
// boxes, the codes of a cell's strip icons, the ticker's spacing and small drawing helpers.
#pragma once

#include "data/UtilData.h"
#include "platform/drawing/Gdi.h"
#include "platform/windows/MessageBox.h"
#include "platform/windows/WinUser.h"

#include <cstddef>
#include <string>

namespace zuvo::shell {

// The program's settings and the default skin.
inline constexpr char kProgramSettings[] = "..\\CFG\\SETTING.INI";
inline constexpr char kSkinFile[] = ".\\skin\\default\\skin.ini";

// The user's view defaults.
inline std::string DefUiPath() { return UserFilePath("defui.ini"); }

// Message boxes of the login and the password change.
constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_TOPMOST;
constexpr UINT kInfoBox = MB_OK | MB_ICONINFORMATION | MB_TOPMOST;

// Bytes of an indicator's name; a 16th holds the terminator.
constexpr std::size_t kIndicatorNameMax = 15;
// The cycle of a view without one: day bars.
constexpr int kDefaultCycle = 8;
// Page files are numbered zvpage0.ppg .. zvpage63.ppg in each folder.
constexpr int kPageFileNumbers = 64;

// The icons of a cell's strip: zoom the cell to the page, restore the page.
constexpr int kZoomIconCode = 1;
constexpr int kRestoreIconCode = 2;

// The next notice of the ticker starts this far behind the end of the one before.
constexpr int kTickerGap = 30;

// The style bit of a bold font entry.
constexpr int kBoldStyle = 1;

inline void FillSolid(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

}  // namespace zuvo::shell
