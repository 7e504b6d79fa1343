// Where a slot control of the document window stands.
#pragma once

#include "config-tool/core/model.h"

namespace vexaui {

// A slot of the layout: board row, line and slot, all 0-based.
struct TSlotRef {
  int Board = 0;
  int Line = 0;
  int Slot = 0;

  bool Valid() const { return vexacfg::ValidSlot(Board, Line, Slot); }
};

}  // namespace vexaui
