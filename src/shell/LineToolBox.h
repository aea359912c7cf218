// The drawing-line tool box: a small window of check buttons, one per line-tool tag (1 to 29),
// that the main window shows beside the K-line charts. The main window keeps its place and the
// pressed state of its buttons; what the buttons look like is the chart unit's matter.
// UI thread only.
#pragma once

#include "platform/Form.h"

#include <array>

class TLineToolBox : public TForm {
 public:
  static constexpr int kFirstTool = 1;
  static constexpr int kLastTool = 29;
  static constexpr int kWidth = 83;

  explicit TLineToolBox(TComponent* owner);
  const char* ClassName() const override { return "TLineToolBox"; }

  // The pressed state of the button of a tag; tags outside 1..29 are never pressed.
  bool ButtonDown(int tag) const;
  void SetButtonDown(int tag, bool down);
  // Raises the button of the current drawing tool (-1 none).
  void ReleaseToolButton(int currentTool);

 private:
  std::array<bool, kLastTool + 1> down_{};
};
