// The text dialog "请输入文字" of a text figure (kind 15): asks for the text and its font when the
// figure's anchor is placed. It works on the figure's own fields through pointers: text (256
// bytes), face (32 bytes), colour, font style bits, font height and the measured text size.
//
// Building the dialog resets the figure's font (height 15, no style, "Tahoma") and colour
// (black on a light chart background, white on a dark one). 确定 with an empty text is a cancel,
// so no empty text figure is ever made; otherwise the text is stored (cut at 255 bytes on a
// character boundary) and measured in the chosen font. A face is cut at 31 bytes the same way.
// UI thread only; all text is GBK.
#pragma once

#include "platform/forms/Form.h"
#include "platform/kernel/WinBase.h"

#include <cstdint>

class TEdit;
class TFontDialog;
class TLine;
class TXPEdit;
namespace zuvo::widgets {
class TXPButton;
}  // namespace zuvo::widgets

class TTextLineDlg : public TForm {
 public:
  // The pointers must outlive the dialog; none may be null.
  TTextLineDlg(TComponent* owner, char* text, char* face, COLORREF* colour, std::uint32_t* style,
               std::int32_t* height, SIZE* textSize);
  // The same on a figure's fields.
  TTextLineDlg(TComponent* owner, TLine& line);
  const char* ClassName() const override { return "TTextLineDlg"; }

  // 字体(&F): the font dialog preset to the figure's font and colour; when confirmed its height,
  // style (bold 1, italic 2, underline 4, strikeout 8), colour and face go into the figure.
  void Button3Click(TObject* sender);
  // 确定: the text into the figure and its measured size (wider by |height| / 2 when italic);
  // an empty text turns the result into cancel.
  void Button1Click(TObject* sender);

  TXPEdit* Edit1 = nullptr;
  zuvo::widgets::TXPButton* Button3 = nullptr;   // "字体(&F)"
  zuvo::widgets::TXPButton* Button1 = nullptr;   // "确定" (default, mrOk)
  zuvo::widgets::TXPButton* Button2 = nullptr;   // "取消" (cancel)
  TFontDialog* FontDialog = nullptr;

 private:
  void Build();
  char* text_;
  char* face_;
  COLORREF* colour_;
  std::uint32_t* style_;
  std::int32_t* height_;
  SIZE* textSize_;
};

// The pixel size of `text` in the figure font of that height, style bits and face, as the text
// dialog stores it: measured in a memory device context, |height| / 2 wider when italic. {0, 0}
// when no device context can be made.
SIZE MeasureLineText(const char* text, std::int32_t height, std::uint32_t style, const char* face);

// The text figure's dialog as the figures call it (Drawline.h's TextLineDialogProc): runs
// TTextLineDlg modally on the figure, owned by `owner` (a TComponent*, may be null); true when
// the user confirmed a non-empty text. The caller holds the modal-dialog flag. Installed for
// the K-line chart by InstallTextLineDialog.
bool RunTextLineDialog(TLine* line, void* owner);
// SetTextLineDialog(&RunTextLineDialog, nullptr).
void InstallTextLineDialog();
