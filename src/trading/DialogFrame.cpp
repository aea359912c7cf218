#include "trading/DialogFrame.h"

#include "platform/forms/Form.h"

namespace zuvo::trading {

void SetUpDialogFrame(TForm& form) {
  form.SetBorderStyle(bsDialog);
  form.SetPosition(poScreenCenter);
  form.Font()->SetName("Tahoma");
  form.Font()->SetHeight(-12);
}

}  // namespace zuvo::trading
