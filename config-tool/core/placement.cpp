/*
 * Places units on model.Layout, where a unit spanning several link IDs holds its head slot plus
 * follow-on slots spaced by the line's IdAdd step. PlaceUnit checks and spreads a unit already
 * written to its head slot. RenumberUnits and RebuildIdLists then derive per-family unit numbers
 * and comma ID lists from the spread layout. Multi-function units go through AllocateModules
 * (packing up to four modules onto at most 16 positions), CheckModuleSpan (testing those positions
 * against the line) and ApplyModules (writing them). The line's StlMax caps the usable slots.
 */
#include "config-tool/core/placement.h"

#include "config-tool/core/textfile.h"

namespace vexacfg {

// Module model names compared against ModuleList entries; the combined name marks a position that
// a KSMQ52 half and a KSMQ06 half share.
static const char* const kKsmq52 = "KSMQ52*";
static const char* const kKsmq06 = "KSMQ06*";
static const char* const kKsmqBoth = "KSMQ52* + KSMQ06*";

int DefaultChannelCount(const TStlRec& rec) {
  StringList parts;
  SplitCsv(rec.Info.ChannelChoices, parts);
  if (parts.empty()) return 0;
  return ToIntDef(parts[0], 0);
}

// Line settings of an existing line, or nullptr.
static const TLineConfig* LineOf(const ConfigModel& m, int b, int l) {
  // Unused boards and lines at or past the board's LineCount also give nullptr, so callers only
  // work on configured lines.
  if (b < 0 || b >= kBoardSlots || l < 0 || l >= kLinesPerBoard) return nullptr;
  const TBoardConfig& board = m.DocBoards[b];
  if (!board.Used() || l >= board.LineCount) return nullptr;
  return &board.Lines[l];
}

// An IdAdd of zero or less counts as 1, so every spread loop advances.
static int StepOf(const TLineConfig& line) { return line.IdAdd >= 1 ? line.IdAdd : 1; }
static int StlMaxOf(const TLineConfig& line) {
  // Clamped to 0..kSlotsPerLine, so a check q >= stlMax also keeps slots[q] inside the array.
  return line.StlMax < 0 ? 0 : (line.StlMax > kSlotsPerLine ? kSlotsPerLine : line.StlMax);
}

// Needs ModelLists[kNew] to be non-empty. UnitNo and IdList are left for RenumberUnits, which
// clears them on TypeIdx 0 slots.
static void ClearToEmpty(const ConfigModel& m, TStlRec& slot) {
  slot.TypeIdx = 0;
  slot.Info = UnitTypes()[kNew];
  slot.UnitType = m.ModelLists[kNew].front();
  slot.ChannelCount = 0;
  slot.Head = true;
  slot.MstFlg = 0;
}

bool PlaceUnit(ConfigModel& m, int b, int l, const TStlRec& previous, int s, UserNotifier* notify) {
  const TLineConfig* line = LineOf(m, b, l);
  if (!line || s < 0 || s >= kSlotsPerLine) {
    if (notify) notify->Beep();
    return false;
  }
  LineSlots& slots = m.Layout[b][l];
  const TStlRec next = slots[s];
  const int stlMax = StlMaxOf(*line);
  // A DIOE takes two adjacent IDs whatever the line's IdAdd.
  const int stepNew = next.TypeIdx == kDioe ? 1 : StepOf(*line);
  const int stepOld = previous.TypeIdx == kDioe ? 1 : StepOf(*line);
  const int spanNew = next.Span();
  const int spanOld = previous.Span();
  const auto refuse = [&](const std::string& why) {
    if (notify) {
      notify->Refused(why);
      notify->Beep();
    }
    return false;
  };
  const std::string name = next.Info.TypeName;
  // With stlMax 8, s 7 is refused because ID 9 is past the line. This check also keeps the slots[s
  // + 1] read below in range.
  if (next.TypeIdx == kDioe && s + 1 >= stlMax)
    return refuse(name + "は連続する2つのIDを使います: ID " + std::to_string(s + 2) + "はスレーブ数(" +
                  std::to_string(stlMax) + ")を超えます");
  if (next.TypeIdx == kDioe && slots[s + 1].TypeIdx != 0)
    return refuse(name + "は連続する2つのIDを使います: ID " + std::to_string(s + 2) + "は" +
                  slots[s + 1].Info.TypeName + "が使用中です");

  // Further IDs sit at s + k*step: span 3, step 2 and s 4 need slots 6 and 8 (IDs 7 and 9). Only a
  // DIOE is blocked by any occupied slot; other units are blocked only by another unit's head.
  for (int k = 1; k < spanNew; ++k) {
    const int q = s + k * stepNew;
    const std::string uses = name + "(" + std::to_string(spanNew) + "ID)のID " + std::to_string(q + 1);
    if (q >= stlMax) return refuse(uses + "がスレーブ数(" + std::to_string(stlMax) + ")を超えます");
    const bool blocked = next.TypeIdx == kDioe ? slots[q].TypeIdx != 0 : slots[q].IsUnitHead();
    if (blocked)
      return refuse(uses + "が" + slots[q].Info.TypeName + "ユニット(ID " + std::to_string(q + 1) + ")と重なります");
  }
  // The old unit's follow-on slots are cleared only after every check has passed, so a refusal
  // leaves them in place.
  for (int k = 1; k < spanOld; ++k) {
    const int q = s + k * stepOld;
    if (q >= kSlotsPerLine) break;
    ClearToEmpty(m, slots[q]);
  }
  if (next.TypeIdx == 0) return true;
  // The DIOE is stored as two one-channel copies of the DIO palette entry, not as the DIOE record
  // itself.
  if (next.TypeIdx == kDioe) {
    TStlRec dio = m.Palette[kDio];
    dio.ChannelCount = 1;
    slots[s] = dio;
    slots[s + 1] = dio;  // s + 1 < stlMax was checked above
    return true;
  }
  // Follow-on slots copy type, model and channel count with Head false; their UnitNo and IdList
  // stay stale until RenumberUnits and RebuildIdLists run.
  for (int k = 1; k < spanNew; ++k) {
    TStlRec& q = slots[s + k * stepNew];
    q.TypeIdx = next.TypeIdx;
    q.Info = next.Info;
    q.UnitType = next.UnitType;
    q.ChannelCount = next.ChannelCount;
    q.Head = false;
  }
  return true;
}

// The counters run across all boards and lines, so numbers are document-wide: DIO units on board 0
// slot 2, board 0 slot 5 and board 1 slot 0 get 1, 2 and 3. Follow-on slots are skipped and
// receive their head's number through the spread loop.
void RenumberUnits(ConfigModel& m) {
  std::array<int, kUnitTypeCount - 1> counters;
  counters.fill(1);
  for (int b = 0; b < kBoardSlots; ++b) {
    const TBoardConfig& board = m.DocBoards[b];
    if (!board.Used()) continue;
    for (int l = 0; l < board.LineCount && l < kLinesPerBoard; ++l) {
      LineSlots& slots = m.Layout[b][l];
      const int step = StepOf(board.Lines[l]);
      for (int s = 0; s < kSlotsPerLine; ++s) {
        TStlRec& slot = slots[s];
        if (slot.TypeIdx == 0) {
          slot.UnitNo = 0;
          slot.IdList.clear();
          continue;
        }
        if (!slot.Head) continue;
        const int family = FamilyCounterIndex(slot.TypeIdx);
        // A unit whose family index is outside the counters keeps its old UnitNo.
        if (family < 0 || family >= static_cast<int>(counters.size())) continue;
        const int c = counters[family]++;
        // A span of 0 still numbers the head slot itself.
        const int span = slot.Span() > 0 ? slot.Span() : 1;
        for (int k = 0; k < span; ++k) {
          const int q = s + k * step;
          if (q >= kSlotsPerLine) break;
          slots[q].UnitNo = c;
        }
      }
    }
  }
}

// IDs are 1-based: a head at s 2 with step 3 and span 3 gets "3,6,9", and all three slots hold
// that text.
void RebuildIdLists(ConfigModel& m, int b, int l) {
  if (b < 0 || b >= kBoardSlots || l < 0 || l >= kLinesPerBoard) return;
  const int step = StepOf(m.DocBoards[b].Lines[l]);
  LineSlots& slots = m.Layout[b][l];
  for (int s = 0; s < kSlotsPerLine; ++s) {
    if (!slots[s].IsUnitHead()) continue;
    const int n = slots[s].Span();
    StringList ids;
    for (int k = 0; k < n && s + k * step < kSlotsPerLine; ++k) ids.push_back(std::to_string(s + 1 + k * step));
    const std::string text = TTextFileClass::JoinText(ids);
    for (int k = 0; k < n && s + k * step < kSlotsPerLine; ++k) slots[s + k * step].IdList = text;
  }
}

static void RangeError(ModuleAllocation& a, UserNotifier* notify) {
  a.RangeError = true;
  if (notify) {
    notify->Beep();
    notify->Message(UserNotifier::Icon::Error, kMsgRangeExceeded);
  }
}

// R is the first position past those in use. P and Q are the next positions for KSMQ52 and KSMQ06
// halves, which can pair on one position. Example: a KSMQ06 with 2 IDs, then a KSMQ52 with 3 IDs,
// gives positions 0 and 1 shared, position 2 KSMQ52 only, and Count 3.
ModuleAllocation AllocateModules(const ConfigModel& m, const std::array<std::string, 4>& chosen, UserNotifier* notify) {
  ModuleAllocation a;
  int R = 0, P = 0, Q = 0;
  // front() is dereferenced, so ModuleList must hold at least one entry.
  const std::string& unused = m.ModuleList.front().Model;
  for (int i = 0; i < 4; ++i) {
    const std::string& name = chosen[i];
    // An empty or unused name ends the whole choice, while an unknown name below only skips that
    // combo.
    if (name.empty() || name == unused) break;
    const TModuleRec* module = nullptr;
    for (const auto& rec : m.ModuleList)
      if (rec.Model == name) {
        module = &rec;
        break;
      }
    if (!module) continue;
    const bool is52 = module->Model == kKsmq52;
    const bool is06 = module->Model == kKsmq06;
    for (int id = 0; id < module->IdCount; ++id) {
      // This refuses only when all positions are taken and no pending half can still pair with an
      // earlier one.
      if (R >= kMaxModulePositions && !(is52 && P < kMaxModulePositions) && !(is06 && Q < kMaxModulePositions)) {
        RangeError(a, notify);
        return a;
      }
      if (is52) {
        // A KSMQ52 half pairs with an earlier KSMQ06 while P < Q; otherwise it starts at R.
        if (P >= Q) P = R;
        // A half that has to start a new position past the last one does not fit either.
        if (P >= kMaxModulePositions) {
          RangeError(a, notify);
          return a;
        }
        a.Positions[P] = {module->TypeName, i + 1, P < Q ? kKsmqBoth : kKsmq52};
        ++P;
        if (P > R) R = P;
      } else if (is06) {
        if (Q >= P) Q = R;
        if (Q >= kMaxModulePositions) {
          RangeError(a, notify);
          return a;
        }
        a.Positions[Q] = {module->TypeName, i + 1, P > Q ? kKsmqBoth : kKsmq06};
        ++Q;
        if (Q > R) R = Q;
      } else {
        a.Positions[R] = {module->TypeName, i + 1, module->Model};
        ++R;
        // Halves that are not waiting for a partner move past the whole module just placed.
        if (P == Q) P = Q = R;
      }
    }
  }
  a.Count = R;
  return a;
}

bool CheckModuleSpan(const ConfigModel& m, int b, int l, int s, const std::array<std::string, 4>& chosen,
                     ModuleAllocation& allocation, UserNotifier* notify) {
  allocation = AllocateModules(m, chosen, notify);
  if (allocation.RangeError) return false;
  const TLineConfig* line = LineOf(m, b, l);
  if (!line || s < 0 || s >= kSlotsPerLine) {
    if (notify) notify->Beep();
    return false;
  }
  const int stlMax = StlMaxOf(*line);
  const int step = StepOf(*line);
  const LineSlots& slots = m.Layout[b][l];
  // Position 0 is slot s itself and is not checked. Follow-on slots (Head false) and module
  // members (MstFlg 1) never block. q >= stlMax is tested first, so slots[q] is read only in
  // range.
  for (int p = 1; p < allocation.Count; ++p) {
    const int q = s + p * step;
    const bool blocked =
        q >= stlMax || slots[q].MstFlg == 2 || (slots[q].Head && slots[q].MstFlg == 0 && slots[q].TypeIdx != 0);
    if (blocked) {
      if (notify) {
        notify->Beep();
        // The message names the ID the module would need and what holds it.
        const std::string why =
            q >= stlMax ? "ID " + std::to_string(q + 1) + " はラインの最大ID " + std::to_string(stlMax) + " を超えます"
                        : "ID " + std::to_string(q + 1) + " は " + slots[q].Info.TypeName + " ユニットが使っています";
        notify->Message(UserNotifier::Icon::Error, std::string(kMsgIdOverlap) + "\n" + why);
      }
      return false;
    }
  }
  return true;
}

void ApplyModules(ConfigModel& m, int b, int l, int s, const std::array<std::string, 4>& chosen, int oldCount,
                  const ModuleAllocation& allocation) {
  if (!ValidSlot(b, l, s)) return;
  const int step = StepOf(m.DocBoards[b].Lines[l]);
  LineSlots& slots = m.Layout[b][l];
  // A name that no model list holds is stored as empty.
  for (int i = 0; i < 4; ++i) m.UnitModules[b][l][s][i] = m.AnyListHasModel(chosen[i]) ? chosen[i] : std::string();
  for (int p = 0; p < oldCount && p < kMaxModulePositions; ++p) {
    const int q = s + p * step;
    if (q >= kSlotsPerLine) break;
    ClearToEmpty(m, slots[q]);
  }
  for (int p = 0; p < kMaxModulePositions; ++p) {
    const ModulePosition& pos = allocation.Positions[p];
    if (pos.TypeName.empty()) continue;
    const int q = s + p * step;
    // Positions already holding a unit are left as they are, as are positions past the line.
    if (q >= kSlotsPerLine || slots[q].TypeIdx != 0) continue;
    const int t = FindUnitType(pos.TypeName);
    if (t < 0) continue;  // a module of no known type is left out
    TStlRec rec = m.Palette[t];
    if (const TUnitTypeInfoRec* model = m.FindModel(t, pos.Model)) rec.UnitType = *model;
    // The channel count comes from FindModel's match, or else from the palette entry's own model.
    rec.ChannelCount = rec.UnitType.Ch;
    rec.MstFlg = p == 0 ? 2 : 1;
    slots[q] = rec;
    // With IdsPerChannel 2 and 2 channels, the slots at q + step, q + 2*step and q + 3*step become
    // non-head members.
    const int members = rec.Info.IdsPerChannel * rec.ChannelCount - 1;
    for (int k = 1; k <= members; ++k) {
      const int r = q + k * step;
      if (r >= kSlotsPerLine) break;
      slots[r] = rec;
      slots[r].Head = false;
      slots[r].MstFlg = 1;
    }
  }
}

}  // namespace vexacfg
