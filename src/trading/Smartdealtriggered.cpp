#include "trading/Smartdealtriggered.h"

#include "shell/stubs/FrameStandIns.h"

namespace zuvo::trading {

::TSmartDealTriggeredDlg* NewTriggeredOrderDialog(TComponent* owner) { return new StandInTriggeredOrderDialog(owner); }

}  // namespace zuvo::trading
