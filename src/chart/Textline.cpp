#include "chart/Textline.h"

#include "chart/Drawline.h"
#include "data/ThemeEntries.h"
#include "data/UtilData.h"
#include "platform/forms/CommonDialog.h"
#include "platform/drawing/Gdi.h"
#include "platform/text/Text.h"
#include "widgets/Xpbutton.h"
#include "widgets/Xpedit.h"

#include <cstdlib>
#include <cstring>
#include <string>

using zuvo::widgets::TXPButton;

namespace {

constexpr int kLightBackground = 127999;           // brightness above this is a light background
constexpr int kMaxTextBytes = kLineTextSize - 1;   // 255
constexpr int kMaxFaceBytes = kLineFaceSize - 1;   // 31
constexpr char kDefaultFace[] = "Tahoma";

int Brightness(COLORREF c) {
  return 299 * static_cast<int>(c & 0xFF) + 587 * static_cast<int>((c >> 8) & 0xFF) +
         114 * static_cast<int>((c >> 16) & 0xFF);
}

// Copies at most maxBytes bytes of `source` into `target`, never ending inside a double-byte
// character, and terminates it (target holds maxBytes + 1 bytes).
void CopyCut(char* target, const std::string& source, int maxBytes) {
  const std::size_t length = zuvo::platform::gbk::CutLength(source, static_cast<std::size_t>(maxBytes));
  std::memcpy(target, source.data(), length);
  target[length] = '\0';
}

std::string NoteFieldText(const char* field, int size) {
  const void* end = std::memchr(field, '\0', static_cast<std::size_t>(size));
  return std::string(field, end == nullptr ? static_cast<std::size_t>(size)
                                           : static_cast<std::size_t>(static_cast<const char*>(end) - field));
}

std::uint32_t StyleBits(TFontStyles styles) {
  std::uint32_t bits = 0;
  if (styles & FontStyleBit(fsBold)) bits |= kFontBold;
  if (styles & FontStyleBit(fsItalic)) bits |= kFontItalic;
  if (styles & FontStyleBit(fsUnderline)) bits |= kFontUnderline;
  if (styles & FontStyleBit(fsStrikeOut)) bits |= kFontStrikeout;
  return bits;
}

TFontStyles FontStyles(std::uint32_t bits) {
  TFontStyles styles = 0;
  if (bits & kFontBold) styles |= FontStyleBit(fsBold);
  if (bits & kFontItalic) styles |= FontStyleBit(fsItalic);
  if (bits & kFontUnderline) styles |= FontStyleBit(fsUnderline);
  if (bits & kFontStrikeout) styles |= FontStyleBit(fsStrikeOut);
  return styles;
}

TXPButton* MakeButton(TForm* form, const char* name, const char* caption, int left) {
  return PlaceCaptioned<TXPButton>(form, name, caption, left, 48, 75, 25);
}

}  // namespace

SIZE MeasureLineText(const char* text, std::int32_t height, std::uint32_t style, const char* face) {
  SIZE extent{0, 0};
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return extent;
  HFONT font = CreateFontA(height, 0, 0, 0, (style & kFontBold) != 0 ? FW_BOLD : FW_NORMAL, (style & kFontItalic) != 0,
                           (style & kFontUnderline) != 0, (style & kFontStrikeout) != 0, DEFAULT_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, face);
  HGDIOBJ previous = SelectObject(dc, font);
  if (!GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &extent)) extent = SIZE{0, 0};
  // An italic text leans past its advance width.
  if ((style & kFontItalic) != 0) extent.cx += std::abs(height) / 2;
  SelectObject(dc, previous);
  DeleteObject(font);
  DeleteDC(dc);
  return extent;
}

TTextLineDlg::TTextLineDlg(TComponent* owner, char* text, char* face, COLORREF* colour, std::uint32_t* style,
                           std::int32_t* height, SIZE* textSize)
    : TForm(owner), text_(text), face_(face), colour_(colour), style_(style), height_(height), textSize_(textSize) {
  Build();
}

TTextLineDlg::TTextLineDlg(TComponent* owner, TLine& line)
    : TTextLineDlg(owner, line.text, line.fontFace, &line.color, &line.fontStyle, &line.fontHeight, &line.textSize) {}

void TTextLineDlg::Build() {
  SetName("TextLineDlg");
  SetCaption("请输入文字");
  SetBorderStyle(bsDialog);
  SetPosition(poDesktopCenter);
  Font()->SetName("宋体");
  Font()->SetHeight(-12);
  SetClientWidth(293);
  SetClientHeight(82);

  Edit1 = PlaceControl<TXPEdit>(this, this, "Edit1", 8, 14, 277, 21);
  Edit1->SetMaxLength(kMaxTextBytes);
  Button3 = MakeButton(this, "Button3", "字体(&F)", 8);
  Button3->OnClick = Handler(this, &TTextLineDlg::Button3Click);
  Button1 = MakeButton(this, "Button1", "确定", 129);
  Button1->SetDefault(true);
  Button1->SetModalResult(mrOk);
  Button1->OnClick = Handler(this, &TTextLineDlg::Button1Click);
  Button2 = MakeButton(this, "Button2", "取消", 210);
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);
  FontDialog = new TFontDialog(this);
  SetActiveControl(Edit1);

  *height_ = kDefaultLineFontHeight;
  *style_ = 0;
  CopyCut(face_, kDefaultFace, kMaxFaceBytes);
  *colour_ = Brightness(ColorTable[kColor01]) > kLightBackground ? 0x000000 : 0xFFFFFF;
}

void TTextLineDlg::Button3Click(TObject*) {
  // Preset to the figure's whole font, so confirming without a change keeps it.
  TFont* font = FontDialog->Font();
  font->SetName(NoteFieldText(face_, kLineFaceSize));
  font->SetHeight(*height_);
  font->SetStyle(FontStyles(*style_));
  font->SetColor(static_cast<TColor>(*colour_ & 0xFFFFFF));
  if (!FontDialog->Execute()) return;
  *height_ = font->Height();
  *style_ = StyleBits(font->Style());
  *colour_ = ColorToRGB(font->Color()) & 0xFFFFFF;
  CopyCut(face_, font->Name(), kMaxFaceBytes);
}

void TTextLineDlg::Button1Click(TObject*) {
  CopyCut(text_, Edit1->Text(), kMaxTextBytes);
  if (text_[0] == '\0') {
    SetModalResult(mrCancel);
    return;
  }
  *textSize_ = MeasureLineText(text_, *height_, *style_, face_);
}

bool RunTextLineDialog(TLine* line, void* owner) {
  if (line == nullptr) return false;
  auto* dialog = new TTextLineDlg(static_cast<TComponent*>(owner), *line);
  const bool confirmed = dialog->ShowModal() == mrOk;
  TComponent::Free(dialog);
  return confirmed && line->text[0] != '\0';
}

void InstallTextLineDialog() { SetTextLineDialog(&RunTextLineDialog, nullptr); }
