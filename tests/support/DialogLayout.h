// A check of a form's layout as the user sees it: every visible control inside its parent's
// client area, no two visible sibling controls overlapping, and every caption fitting its
// control in the control's font, measured with the platform's text metrics where the control
// paints it (a check box's caption right of its box, a button's inside its face's margins).
// UI thread only.
#pragma once

#include <string>
#include <vector>

class TForm;
class TWinControl;

namespace testsupport {

// The faults of the form's shown controls, one line each naming the controls and their bounds;
// empty when the layout is whole. The form's window is made first so that its client area is
// the one shown. Containers that stack pages (only one page visible at a time) are judged by
// what is visible, so a check is run once per page or state the dialog can show.
std::vector<std::string> DialogLayoutFaults(TForm& form);

// The width in pixels of a caption as the control paints it (prefix "&" hidden where the control
// hides it), in the control's font: the measure the check uses.
int CaptionWidth(TWinControl& control, const std::string& caption);

}  // namespace testsupport
