// A check of a form's layout as the user sees it: every visible control inside its parent's
// client area, no two visible sibling controls overlapping, and every caption fitting its
// control in the control's font, measured with the platform's text metrics where the control
// paints it (a check box's caption right of its box, a button's inside its face's margins).
// A caption that wraps is read line by line as the control draws it: no line begins with a
// closing mark (，。、；：）」》！？…) or ends with an opening one (（「《“), and no line runs on
// past a run of spaces in the caption (the spaces mark where the caption means to break).
// UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TForm;
class TLabel;
class TWinControl;

namespace testsupport {

// The faults of the form's shown controls, one line each naming the controls and their bounds;
// empty when the layout is whole. The form's window is made first so that its client area is
// the one shown. Containers that stack pages (only one page visible at a time) are judged by
// what is visible, so a check is run once per page or state the dialog can show.
//
// A picture (an image or a paint box) that fills its parent's whole client area is the parent's background: controls lie
// on it without overlapping it. The controls named in `clippedOnPurpose` are shown in part by
// design (a picture that slides into a progress strip): they are not held inside their parent.
std::vector<std::string> DialogLayoutFaults(TForm& form, const std::vector<std::string>& clippedOnPurpose = {});

// A view's title line against the windows over it (the cell's buttons, a side panel: the shown
// child windows of the view that reach into its title band, client rows 0 to bandHeight - 1):
// the texts `paint` draws in the band (read through the platform's text observer, which this
// sets and clears) and the view's own pixels there. One fault for each text drawn in part or
// whole under such a window, for each of `firstFields` (a piece of text the title shows first,
// e.g. "最新:") not drawn whole clear of them, and for each window with ink of the title just
// left of it or under it (read back from the view's window).
std::vector<std::string> TitleFaults(TWinControl& view, int bandHeight, const std::function<void()>& paint,
                                     const std::vector<std::string>& firstFields);

// A text a paint drew through TextOutA / ExtTextOutA: its logical position in the context it was
// drawn to, its extent in that context's font, the width of its ink (the text without its
// trailing spaces, which are a field's gap to the next one), and its bytes.
struct DrawnText {
  int x;
  int y;
  int width;
  int height;
  int inkedWidth;
  std::string text;
};

// The texts `paint` draws, in order (read through the platform's text observer, which this sets
// and clears).
std::vector<DrawnText> DrawnTexts(const std::function<void()>& paint);

// The lines a label draws its caption in at its width, in its font (the lines the check reads).
std::vector<std::string> LabelLines(TLabel& label);

// A label's ink as its parent shows it, read back from the parent's window: one string per pixel
// row of the label's bounds, '#' where the pixel differs from the label's background (the colour
// most of its pixels have), '.' elsewhere. The form is shown and painted first.
std::vector<std::string> LabelInk(TLabel& label);

// The ink of `lines` drawn one under another from the label's top left, in its font, in the
// label's bounds: what LabelInk reads when the label draws exactly these lines.
std::vector<std::string> TextInk(TLabel& label, const std::vector<std::string>& lines);

// The width in pixels of a caption as the control paints it (prefix "&" hidden where the control
// hides it), in the control's font: the measure the check uses.
int CaptionWidth(TWinControl& control, const std::string& caption);

}  // namespace testsupport
