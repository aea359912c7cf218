// The line tool palette "画线": 29 flat speed buttons, one per tool code (1 to 29), that pick
// what a press on a K-line chart does. The tool codes are the drawn figures' kinds (1 to 17, 20
// to 27, 29), 18 the eraser, 19 delete-all and 28 the cycle date table's switch.
//
// The main window owns it: it makes the palette once (TMFrame::LineBtnClick), as its child
// window, shows it while its line tool button is down and keeps the current tool (TMFrame::
// LineTool, -1 none). The palette's buttons set that tool; the chart raises the tool's button
// (ReleaseToolButton) when a figure is complete or abandoned.
//
// Buttons: every tool but 19 and 28 is one radio group that may be all up (pressing the down
// button raises it and leaves no tool); 28 is a toggle of its own; 19 is a plain button, twice
// as wide, that never stays down. The palette never becomes the active window: a click on it
// leaves the focus where it was. UI thread only.
#pragma once

#include "platform/forms/Form.h"

#include <array>

class TMFrame;
class TSpeedButton;
class TTechForm;

class TLineToolBox : public TForm {
 public:
  static constexpr int kFirstTool = 1;
  static constexpr int kLastTool = 29;
  static constexpr int kWidth = 83;
  static constexpr int kEraserTool = 18;
  static constexpr int kDeleteAllTool = 19;
  static constexpr int kCycleTableTool = 28;
  static constexpr int kButtonSize = 25;
  static constexpr int kToolGroup = 7;        // the radio group of the drawing tools and eraser
  static constexpr int kCycleTableGroup = 1;  // 28 alone

  // Builds the form (client 115 x 259, the main window then narrows it to kWidth) and its 29
  // buttons. `owner` is the main window; another owner gives a palette whose buttons only
  // change their own state.
  explicit TLineToolBox(TComponent* owner);
  const char* ClassName() const override { return "TLineToolBox"; }

  // The pressed state of the button of a tag; tags outside 1..29 are never pressed.
  bool ButtonDown(int tag) const;
  // Presses or raises a tag's button without clicking it (the menu's tools and the main window
  // keep the palette in step this way). Pressing a drawing tool raises the other one; 19 never
  // stays down; tags outside 1..29 are ignored.
  void SetButtonDown(int tag, bool down);
  // Raises the button of the current drawing tool; nothing for -1 or a tag outside 1..29.
  void ReleaseToolButton(int currentTool);
  // The button of a tag, null outside 1..29.
  TSpeedButton* Button(int tag) const;

  // Handlers. BClick: every button but 28: the main window's current tool becomes the button's
  // tag when it is now down, else -1; 19 also raises the tool's button and deletes all figures
  // of the active K-line chart after asking (DeleteAllLinesAfterAsking). B28Click: the active
  // K-line chart's cycle date table follows B28. FormClose: hides, raises the tool button (no
  // tool left chosen), raises the main window's line tool button and clears the 画线工具 check
  // of every K-line chart of the page.
  void BClick(TObject* sender);
  void B28Click(TObject* sender);
  void FormClose(TObject* sender, TCloseAction& action);

  // WM_ACTIVATE with activation gives the activation to the main window (result 0);
  // WM_MOUSEACTIVATE answers MA_NOACTIVATE; the rest is the form's.
  void WndProc(TMessage& message) override;

  std::array<TSpeedButton*, kLastTool + 1> Buttons{};   // by tool code; [0] unused

 private:
  TMFrame* frame_ = nullptr;
};

// The active view of the main window's page when it is a K-line chart (kind 4098), else null.
TTechForm* ActiveKLineChart(const TMFrame& frame);

// 全部删除, from the palette's B19 and the line menu's tool 19: on a K-line chart asks
// "删除所有的自画线吗？  " (确认, Yes/No, question, topmost) and on Yes deletes every drawn figure
// of the chart that is active then. True when deleted; false without a K-line chart (nothing
// asked) or on No.
bool DeleteAllLinesAfterAsking(TMFrame& frame);

// 螺历: shows or hides the chart's cycle date table and repaints the chart.
void ShowCycleDateTable(TTechForm& chart, bool shown);
