#include "shell/ConnectionNotice.h"

#include "platform/forms/Button.h"
#include "platform/forms/Panel.h"
#include "shell/ModalDialog.h"

namespace {

constexpr int kClientWidth = 300;
constexpr int kClientHeight = 92;

TConnectionNotice* NoticeOf(TForm* owner) {
  return owner == nullptr ? nullptr : dynamic_cast<TConnectionNotice*>(owner->FindComponent(TConnectionNotice::kName));
}

}  // namespace

TConnectionNotice::TConnectionNotice(TComponent* owner) : TForm(owner) {
  SetName(kName);
  SetCaption(kCaption);
  SetBorderStyle(bsDialog);
  // Like the program's other notes that come up on their own (系统消息, 预警系统, the fired
  // orders): above the main window, centred on the screen when first shown, then kept clear of
  // the dialog the trader works in (ShowPopUpWindow).
  SetFormStyle(fsStayOnTop);
  SetPosition(poDesktopCenter);
  SetClientWidth(kClientWidth);
  SetClientHeight(kClientHeight);
  Label1 = PlaceControl<TLabel>(this, this, "Label1", 12, 12, kClientWidth - 24, 36);
  // Its size kept: the two lines wrap across the note.
  Label1->SetAutoSize(false);
  Label1->SetWordWrap(true);
  Label1->SetCaption(kText);
  Button1 = PlaceControl<TButton>(this, this, "Button1", kClientWidth - 87, kClientHeight - 33, 75, 25);
  Button1->SetCaption("关闭");
  Button1->SetCancel(true);
  Button1->OnClick = [this](TObject*) { Close(); };
}

TConnectionNotice::~TConnectionNotice() = default;

TConnectionNotice* ShowConnectionNotice(TForm* owner) {
  if (owner == nullptr) return nullptr;
  TConnectionNotice* notice = NoticeOf(owner);
  if (notice == nullptr) notice = new TConnectionNotice(owner);
  ShowPopUpWindow(notice);
  return notice;
}

void HideConnectionNotice(TForm* owner) {
  TConnectionNotice* notice = NoticeOf(owner);
  if (notice != nullptr && notice->Visible()) notice->Hide();
}
