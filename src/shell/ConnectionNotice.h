// The note that the quiet reconnects after a lost connection have run out, for the trader who is
// busy in a dialog or typing into a field then. The question whether to reconnect waits until no
// modal run is left and the keys have left the field (PostAfterModalRuns: a modal message box
// would take their keys), so this small
// window says it at once instead: it comes up on its own (ShowPopUpWindow: on top, beside the
// dialog, without the keyboard), and goes when the question is asked, or by its 关闭.
// UI thread only; the text is GBK.
#pragma once

#include "platform/forms/Form.h"

class TButton;
class TLabel;

class TConnectionNotice : public TForm {
 public:
  static constexpr const char* kName = "ConnectionNotice";
  static constexpr const char* kCaption = "网络故障";
  static constexpr const char* kText =
      "与服务器的连接已断开，自动重新连接已停止。\n离开对话框或输入框后将询问是否重新连接。";

  // Named kName, so that its owner finds it again (FindComponent).
  explicit TConnectionNotice(TComponent* owner);
  ~TConnectionNotice() override;
  const char* ClassName() const override { return "TConnectionNotice"; }

  TLabel* Label1 = nullptr;    // kText
  TButton* Button1 = nullptr;  // "关闭" (hides the note)
};

// Brings the note of `owner` up on its own (made the first time, owned by `owner`); its window.
TConnectionNotice* ShowConnectionNotice(TForm* owner);
// Hides the note of `owner` when it is shown.
void HideConnectionNotice(TForm* owner);
