// The lots one order may carry, as every field that takes lots reads them: the order wizard's
// lots fields and the quick-order bar's take a whole number from 0 to kMaxOrderLots, so that a
// number typed is an order in both or in neither. The spinners and up-downs beside them step
// within it too.
#pragma once

constexpr int kMaxOrderLots = 1000;
