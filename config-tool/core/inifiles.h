// The system configuration files the tool writes into OutputFolder and reads back:
// Vexa.ini (boards, lines, units, module names), one <LibName>.ini per board library with line
// settings, and the binary summary VexaConfig.dat.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "config-tool/core/memini.h"
#include "config-tool/core/model.h"

namespace vexacfg {

// One "BOARD_%d" section of Vexa.ini. Baudrate/LongFrame of -1 are not written.
struct TVXIniBoardRec {
  std::string Kind;  // board library name
  int Code = 0;      // board kind (row of BoardKinds)
  int LineMax = 0;
  std::array<int, 4> ID_Add{};
  std::array<int, 4> StlMax{};
  std::array<int, 4> Baudrate{};
  std::array<int, 4> LongFrame{};
  std::array<int, 4> RetryCnt{};  // filled when saving, never in the file; 0 when read
};

// One unit section of Vexa.ini ("DIO_1", "ADA_2", ...).
struct TVXIniStlRec {
  int Board = -1;
  int Line = 0;
  std::string Id;    // comma list of 1-based IDs
  std::string Kind;  // TypeName for DIO/ENC family units, else empty (not written)
  std::string Model;
  int Type = 0;  // model code
};

// One "CTR_%d_%d_%d" section: the slot's MstFlg (3 = empty slot) and its module names.
struct TVXSIniCtrRec {
  int MstFlg = 3;
  std::array<std::string, 4> Unit;
};

// One board entry of a board-library INI, used while saving.
struct TVXDllIniInfo {
  std::string LibName;
  int BoardIdx = 0;  // 0-based among the boards with the same LibName
  int LineMax = 0;
  std::array<int, 4> FullHalf{};
  std::array<int, 4> Baudrate{};
  std::array<int, 4> LongFrame{};
};

// The Vexa.ini image with typed accessors. Board numbers are 1-based in section names.
class TVexaIniClass : public MemIniFile {
 public:
  using MemIniFile::MemIniFile;

  int ReadConfigTool() const;  // "VEXA" ConfigTool, default 0
  void WriteConfigTool(int value);
  int ReadBoardCount() const;  // "VEXA" Board, default 1
  void WriteBoardCount(int value);
  // Reads lines 1..LineMax, but never more than 4 (the caller checks LineMax itself).
  TVXIniBoardRec ReadBoard(int boardNo) const;
  void WriteBoard(int boardNo, const TVXIniBoardRec& rec);
  TVXIniStlRec ReadUnit(std::string_view section) const;
  void WriteUnit(std::string_view section, const TVXIniStlRec& rec);
  TVXSIniCtrRec ReadCtr(int boardNo, int lineNo, int slot) const;
  void WriteCtr(int boardNo, int lineNo, int slot, const TVXSIniCtrRec& rec);
};

// Progress of a save, for the document window's progress bar.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void SetRange(int maximum) = 0;
  virtual void SetPosition(int position) = 0;
};

// What a save did with one file, for a message that names every file not written.
struct TFileSaveResult {
  enum class Status { Saved, Failed, NotWritten };  // NotWritten: the save stopped before it
  enum class Step { None, Read, Encode, Write };    // what failed (Failed only)
  std::string Name;                                 // file name without the folder
  Status State = Status::NotWritten;
  Step FailedStep = Step::None;
  int Code = 0;  // the system's error number of the failed step; 0 when the tool refused
};
using TSaveReport = std::vector<TFileSaveResult>;

// Writes Vexa.ini and the board-library INI files from model.DocBoards, the layout and the
// module names (BoardCount as the board count). The board-library INIs are read first (one
// that cannot be read stops the save before anything is written), then each file is replaced
// atomically, the board-library INIs first and Vexa.ini last. The save stops at the first
// file that cannot be written: false, and `error` names it with the reason and lists the
// files already saved and those left as they were. `report` (optional) gets one entry per
// file in writing order.
bool SaveVexaIni(const ConfigModel& model, ProgressSink* progress = nullptr, std::string* error = nullptr,
                 TSaveReport* report = nullptr);

// Reads Vexa.ini of OutputFolder into model.Boards, BoardCount, the layout and the module
// names (the layout is cleared first). false on: missing or unreadable file, ConfigTool 0,
// Board 0 or less or above 4, LineMax below 0 or above 4, ID_Add other than 1 or 2, StlMax
// outside 1..63; `error` says which. `notes` (optional) collects what the reader skipped or
// overwrote: unit sections it ignores, ID entries out of range, units overlapping, unknown
// model names.
bool LoadVexaIni(ConfigModel& model, std::string* error = nullptr, std::vector<std::string>* notes = nullptr);

// The Vexa.ini image SaveVexaIni writes for the model, built in memory (no file is read or
// written), bound to OutputFolder's Vexa.ini.
TVexaIniClass BuildVexaIni(const ConfigModel& model);

// LoadVexaIni on an image already in memory (its file name names it in the messages).
bool LoadVexaIniImage(ConfigModel& model, const TVexaIniClass& ini, std::string* error = nullptr,
                      std::vector<std::string>* notes = nullptr);

// The VexaConfig.dat bytes for model.DocBoards and the layout.
std::string BuildConfigDat(const ConfigModel& model);
// Replaces VexaConfig.dat in OutputFolder atomically; false with the reason on failure (the
// old file is then left as it was). `report` (optional) gets its entry appended.
bool SaveConfigDat(const ConfigModel& model, std::string* error = nullptr, TSaveReport* report = nullptr);

inline constexpr const char* kVexaIniName = "Vexa.ini";
inline constexpr const char* kConfigDatName = "VexaConfig.dat";

}  // namespace vexacfg
