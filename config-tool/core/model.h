// The configuration tool's in-memory model: the built-in board-kind and unit-type tables, the
// board and line settings, the slot grid of every line and the lists built from the unit model
// table. All text is UTF-8; conversion to the files' code page happens only in the INI image.
//
// Addressing everywhere: board index 0..3, line index 0..3, slot 0..62 (slot s is link ID s+1).
// 1-based board and line numbers appear only in texts and files.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace vexacfg {

constexpr int kBoardSlots = 4;
constexpr int kLinesPerBoard = 4;
constexpr int kSlotsPerLine = 63;
constexpr int kBoardKindCount = 18;
constexpr int kUnitTypeCount = 14;
constexpr int kModulesPerUnit = 4;  // UnitModules entries 0..3 are used; entry 4 is kept empty

// One row of the built-in board-kind table; the row index is the board kind (`Kind`).
struct TBoardRec {
  const char* LibName;  // board library file name without extension; also its INI's base name
  const char* Caption;  // text of the board selection lists
  int HasBaudrate;      // 1: line speed configurable, the library has its own INI
  int HasLongFrame;     // 1: long frame configurable
  int HasRetryCnt;      // 1: retry count configurable
  int LineCount;        // 1 or 2; 0 for row 0 ("未使用")
};
extern const std::array<TBoardRec, kBoardKindCount> BoardKinds;

// One row of the built-in unit-type table; the row index is the unit type index (`TypeIdx`).
struct TStlInfoRec {
  std::string TypeName;        // "NEW", "DIO", ... also the `Type` of the unit model table
  std::string ChannelChoices;  // comma list of allowed channel counts, first = default
  int IdsPerChannel = 0;       // link IDs one channel occupies
  bool operator==(const TStlInfoRec&) const = default;
};
const std::array<TStlInfoRec, kUnitTypeCount>& UnitTypes();

// Unit type indexes, in table order.
enum UnitTypeIdx : int {
  kNew = 0,
  kDio,
  kDio4,
  kDio8,
  kAda,
  kAxsa,
  kEnc,
  kEnca,
  kAdac,
  kAdad,
  kDioe,
  kItg,
  kSio,
  kSub
};

// Index of the unit type named exactly `name`, or -1.
int FindUnitType(const std::string& name);

// Family counter index of a type (DIO4/DIO8 count as DIO, ENCA as ENC): TypeIdx-1, mapped.
int FamilyCounterIndex(int typeIdx);
// Section name prefix of a type in Vexa.ini: "DIO" for DIO/DIO4/DIO8, "ENC" for ENC/ENCA,
// the TypeName otherwise.
const std::string& FamilyName(int typeIdx);

// One concrete unit model (one section of ModelTbl.ini).
struct TUnitTypeInfoRec {
  std::string Model;   // model name, the lookup key; written as `Model` into Vexa.ini
  std::string Name;    // product name
  std::string Type;    // unit type name; "NON" in a placeholder entry
  int Code = 0;        // model code; `Type` in Vexa.ini and the codes of VexaConfig.dat
  int Id = 0;          // with `Board`: code repetition in VexaConfig.dat; Id x Ch = module IDs
  int Ch = 0;          // channel count of the model
  int Board = 0;       // code repetition count in VexaConfig.dat
  std::string Series;  // "KSM" = multi-function module; "KRV"/"KRVH" = ADAD normal/high speed
  bool operator==(const TUnitTypeInfoRec&) const = default;
};

// The entry a type without any model gets: "--", "--", "NON", zeros, empty series.
TUnitTypeInfoRec PlaceholderModel();

// One module a multi-function unit can be assembled from. Entry 0 of the list is always
// "NEW" / "未使用" / 0.
struct TModuleRec {
  std::string TypeName;
  std::string Model;
  int IdCount = 0;  // link IDs of one module = model Id x Ch
  bool operator==(const TModuleRec&) const = default;
};

// Settings of one line. IdAdd is also the distance between the IDs of one unit on the line.
struct TLineConfig {
  int IdAdd = 0;      // 1 half duplex, 2 full duplex
  int StlMax = 0;     // IDs 1..StlMax usable (1..63)
  int Baudrate = 0;   // 3, 6 or 12 Mbit/s; 0 none chosen; -1 read back where the kind has none
  int LongFrame = 0;  // 0..7 (-1 read back where the kind has none)
  int RetryCnt = 0;   // 0..7
  bool operator==(const TLineConfig&) const = default;
};

// Settings of one board slot.
struct TBoardConfig {
  int BoardNo = 0;    // 1..4; 0 = slot not in use
  int Kind = 0;       // row of BoardKinds
  int LineCount = 0;  // copy of the kind's LineCount (or LineMax when read back)
  std::array<TLineConfig, kLinesPerBoard> Lines{};
  bool Used() const { return BoardNo != 0; }
  bool operator==(const TBoardConfig&) const = default;
};
using BoardSet = std::array<TBoardConfig, kBoardSlots>;

// One slot of a line. A unit spanning several IDs has a head slot (Head true) and member slots
// (Head false) with the same TypeIdx/Info/UnitType/ChannelCount, UnitNo and IdList.
struct TStlRec {
  int TypeIdx = 0;            // 0 = empty slot
  TStlInfoRec Info;           // copy of the type's row
  TUnitTypeInfoRec UnitType;  // copy of the chosen model
  int UnitNo = 0;             // number within the counter family, 1-based; 0 unnumbered
  std::string IdList;         // 1-based IDs ascending, "3,5,7"
  int ChannelCount = 0;
  int MstFlg = 0;    // 0 plain; 2 first module (master); 1 other module slots
  bool Head = true;  // first ID of the unit; also true on an empty slot
  bool IsUnitHead() const { return TypeIdx != 0 && Head; }
  int Span() const { return ChannelCount * Info.IdsPerChannel; }
  bool operator==(const TStlRec&) const = default;
};

using LineSlots = std::array<TStlRec, kSlotsPerLine>;
using LayoutGrid = std::array<std::array<LineSlots, kLinesPerBoard>, kBoardSlots>;
using ModuleNames = std::array<std::string, kModulesPerUnit + 1>;
using UnitModulesGrid = std::array<std::array<std::array<ModuleNames, kSlotsPerLine>, kLinesPerBoard>, kBoardSlots>;

// The record being dragged or edited, with its position.
struct TCurrentUnit {
  TStlRec Rec;
  int Board = 0;
  int Line = 0;
  int Slot = 0;
};

// Everything the tool's windows share, in one object (one per open tool; tests make their own).
// Boards is the global copy that the hardware dialogs and the loader fill; DocBoards is the
// document window's copy, which saving, placement and numbering use (the window copies Boards
// into it when it opens and when the hardware settings are applied: TakeOverBoards()).
class ConfigModel {
 public:
  // Fresh state: placeholder-only model lists, module list with entry 0 only, palette built,
  // layout cleared, no boards.
  ConfigModel();

  BoardSet Boards{};
  BoardSet DocBoards{};

  // Slot grid and module names of multi-function units (4 x 4 x 63).
  LayoutGrid Layout;
  UnitModulesGrid UnitModules;

  // From the unit model table: one ordered model list per unit type (never empty; the first
  // entry is the type's default model) and the modules of multi-function units.
  std::array<std::vector<TUnitTypeInfoRec>, kUnitTypeCount> ModelLists;
  std::vector<TModuleRec> ModuleList;

  // One drop template per unit type; rebuild with BuildPalette() after the model lists change.
  std::array<TStlRec, kUnitTypeCount> Palette;

  std::string OutputFolder;  // always ends in '/' (SetOutputFolder ensures it)
  int BoardCount = 0;        // used board slots; -1 after a failed open in the first-run dialog
  int PageCount = 0;         // line pages of the open document
  int DocMode = 0;           // 0 new document, 1 opened from files
  TCurrentUnit CurrentUnit;

  void SetOutputFolder(const std::string& folder);

  // Every slot to the empty slot, every UnitModules entry to "".
  void ClearLayout();
  // Palette templates from the current model lists.
  void BuildPalette();
  // The empty slot: type NEW, first NEW model, Head true, everything else zero.
  TStlRec EmptySlot() const;
  // Model lists back to placeholders only, module list back to entry 0; palette rebuilt.
  void ResetModelLists();
  // Copies Boards into DocBoards and recomputes PageCount from it.
  void TakeOverBoards();
  // Sum of LineCount over the used boards of DocBoards.
  int CountPages() const;

  // First model of type t's list with exactly this Model name, or nullptr.
  const TUnitTypeInfoRec* FindModel(int typeIdx, const std::string& model) const;
  // Whether any model list holds a model with exactly this name.
  bool AnyListHasModel(const std::string& model) const;
};

// Slot address checks for data that comes from callers.
constexpr bool ValidSlot(int b, int l, int s) {
  return b >= 0 && b < kBoardSlots && l >= 0 && l < kLinesPerBoard && s >= 0 && s < kSlotsPerLine;
}

}  // namespace vexacfg
