// Placement and numbering: how a dropped unit spreads over further link IDs and what blocks
// it, how units are numbered per family, how ID lists are rebuilt, and how a multi-function
// unit is laid out from up to four modules. All work on model.Layout with the line settings
// of model.DocBoards. Call order after every change: the change, RenumberUnits,
// RebuildIdLists for the changed line.
#pragma once

#include <array>
#include <string>

#include "config-tool/core/model.h"

namespace vexacfg {

// What the operations tell the user; the windows show message boxes, tests record.
class UserNotifier {
 public:
  enum class Icon { Error, Warning, Information };
  virtual ~UserNotifier() = default;
  // A message box with an OK button.
  virtual void Message(Icon icon, const std::string& text) = 0;
  virtual void Beep() = 0;
  // Why a placement was refused, said just before its beep (the windows' status line).
  virtual void Refused(const std::string& why) { (void)why; }
};

inline constexpr const char* kMsgRangeExceeded = "IDの設定が範囲を超えてしまいます!!";
inline constexpr const char* kMsgIdOverlap = "IDが重複してしまいます!!";

// First entry of the record's ChannelChoices as a number; 0 when empty or not a number.
int DefaultChannelCount(const TStlRec& rec);

// The new record is already on slot (b, l, s); `previous` is what was there. Checks the new
// unit's span, clears the previous unit's further IDs and spreads the new unit. false (after a
// beep) when refused; the layout is then unchanged except slot s, which the caller restores.
bool PlaceUnit(ConfigModel& model, int b, int l, const TStlRec& previous, int s, UserNotifier* notify);

// Numbers every unit of the layout per family (DIO/DIO4/DIO8 share one counter, ENC/ENCA one)
// in board, line, slot order; empty slots get UnitNo 0 and an empty IdList.
void RenumberUnits(ConfigModel& model);

// Rewrites the IdList of every unit on line (b, l).
void RebuildIdLists(ConfigModel& model, int b, int l);

// One ID position of a multi-function unit.
struct ModulePosition {
  std::string TypeName;  // empty: no module here
  int ModuleIndex = 0;   // 1..4, the combo the module was chosen in
  std::string Model;     // the module's model, or "KSMQ52* + KSMQ06*" on a shared position
};

inline constexpr int kMaxModulePositions = 16;

struct ModuleAllocation {
  int Count = 0;            // positions used (0 when no module is chosen)
  bool RangeError = false;  // the modules need more than 16 positions (message shown)
  std::array<ModulePosition, kMaxModulePositions> Positions;
};

// Lays the chosen modules (combo order; the first empty name or the module list's entry 0
// ends the choice) out on ID positions. On a range error beeps and shows kMsgRangeExceeded.
ModuleAllocation AllocateModules(const ConfigModel& model, const std::array<std::string, 4>& chosen,
                                 UserNotifier* notify);

// Whether the chosen modules fit from slot (b, l, s). Fills `allocation` with the new layout.
// Refusals beep and show kMsgRangeExceeded, or kMsgIdOverlap with the ID that is taken or past the line.
bool CheckModuleSpan(const ConfigModel& model, int b, int l, int s, const std::array<std::string, 4>& chosen,
                     ModuleAllocation& allocation, UserNotifier* notify);

// Writes the multi-function unit on slot (b, l, s): module names into UnitModules, the
// `oldCount` positions of the previous choice cleared, the new positions filled.
void ApplyModules(ConfigModel& model, int b, int l, int s, const std::array<std::string, 4>& chosen, int oldCount,
                  const ModuleAllocation& allocation);

}  // namespace vexacfg
