/*
 * Reads and writes a ConfigModel as Vexa.ini, as the INI files of board libraries that take a baud
 * rate, and as the binary VexaConfig.dat. TVexaIniClass maps each record to a section (VEXA,
 * BOARD_n, one per unit, CTR_b_l_s) and fills in defaults for missing keys. A save runs
 * WriteBoards, then UpdateLibraryInis (which reads every library INI before anything is written),
 * then WriteUnits and WriteCtrs; WriteAll then writes the library INIs and Vexa.ini last,
 * recording each file's outcome. A load runs ReadBoards, ReadUnits, CloseNumberGaps and
 * ReadModules in that order, and the notes list what was skipped or changed.
 */
#include "config-tool/core/inifiles.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "config-tool/core/textfile.h"
#include "support/platform/error.h"

namespace vexacfg {

namespace fs = std::filesystem;

// Key("ID_Add_", 2) gives "ID_Add_2". The same helper builds the 1-based keys of BOARD_n and the
// 0-based keys of CTR sections and library INIs.
static std::string Key(const char* base, int n) { return std::string(base) + std::to_string(n); }
static std::string BoardSection(int n) { return Key("BOARD_", n); }
// CtrSection(1, 2, 0) gives "CTR_1_2_0": board and line are 1-based as WriteCtrs passes them, and
// the slot is 0-based.
static std::string CtrSection(int b, int l, int s) {
  return "CTR_" + std::to_string(b) + "_" + std::to_string(l) + "_" + std::to_string(s);
}
// A null `error` or `notes` means the caller does not want that output, so the text is dropped.
static void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}
static void Note(std::vector<std::string>* notes, std::string text) {
  if (notes) notes->push_back(std::move(text));
}

// ---- TVexaIniClass -------------------------------------------------------------------------

int TVexaIniClass::ReadConfigTool() const { return ReadInteger("VEXA", "ConfigTool", 0); }
void TVexaIniClass::WriteConfigTool(int value) { WriteInteger("VEXA", "ConfigTool", value); }
// A missing Board key counts as one board.
int TVexaIniClass::ReadBoardCount() const { return ReadInteger("VEXA", "Board", 1); }
void TVexaIniClass::WriteBoardCount(int value) { WriteInteger("VEXA", "Board", value); }

TVXIniBoardRec TVexaIniClass::ReadBoard(int boardNo) const {
  const std::string sec = BoardSection(boardNo);
  TVXIniBoardRec r;
  r.Kind = ReadString(sec, "Kind", "VXMST01");
  r.Code = ReadInteger(sec, "Code", 0);
  r.LineMax = ReadInteger(sec, "LineMax", 1);
  for (int l = 1; l <= r.LineMax && l <= 4; ++l) {
    r.ID_Add[l - 1] = ReadInteger(sec, Key("ID_Add_", l), 0);
    r.StlMax[l - 1] = ReadInteger(sec, Key("StlMax_", l), 63);
    r.Baudrate[l - 1] = ReadInteger(sec, Key("Baudrate_", l), -1);
    r.LongFrame[l - 1] = ReadInteger(sec, Key("LongFrame_", l), -1);
    r.RetryCnt[l - 1] = 0;
  }
  return r;
}

// A Baudrate or LongFrame of -1 is left out rather than written, so reading the section back
// yields -1 again.
void TVexaIniClass::WriteBoard(int boardNo, const TVXIniBoardRec& r) {
  const std::string sec = BoardSection(boardNo);
  WriteString(sec, "Kind", r.Kind);
  WriteInteger(sec, "Code", r.Code);
  WriteInteger(sec, "LineMax", r.LineMax);
  for (int l = 1; l <= r.LineMax && l <= 4; ++l) {
    WriteInteger(sec, Key("ID_Add_", l), r.ID_Add[l - 1]);
    WriteInteger(sec, Key("StlMax_", l), r.StlMax[l - 1]);
    if (r.Baudrate[l - 1] != -1) WriteInteger(sec, Key("Baudrate_", l), r.Baudrate[l - 1]);
    if (r.LongFrame[l - 1] != -1) WriteInteger(sec, Key("LongFrame_", l), r.LongFrame[l - 1]);
  }
}

// A Board of -1 means the section is missing; ReadUnits stops a family's numbering there.
TVXIniStlRec TVexaIniClass::ReadUnit(std::string_view sec) const {
  TVXIniStlRec r;
  r.Board = ReadInteger(sec, "Board", -1);
  r.Line = ReadInteger(sec, "Line", 0);
  r.Id = ReadString(sec, "Id", "");
  r.Kind = ReadString(sec, "Kind", "");
  r.Model = ReadString(sec, "Model", "");
  r.Type = ReadInteger(sec, "Type", 0);
  return r;
}

// Kind is written only when set; WriteUnits sets it only for DIO and ENC families.
void TVexaIniClass::WriteUnit(std::string_view sec, const TVXIniStlRec& r) {
  if (!r.Kind.empty()) WriteString(sec, "Kind", r.Kind);
  WriteInteger(sec, "Board", r.Board);
  WriteInteger(sec, "Line", r.Line);
  WriteString(sec, "Id", r.Id);
  WriteString(sec, "Model", r.Model);
  WriteInteger(sec, "Type", r.Type);
}

// MstFlg defaults to 3, the value WriteCtrs gives empty slots. ReadModules reads 3 as 0 without a
// note.
TVXSIniCtrRec TVexaIniClass::ReadCtr(int b, int l, int s) const {
  const std::string sec = CtrSection(b, l, s);
  TVXSIniCtrRec r;
  r.MstFlg = ReadInteger(sec, "MstFlg", 3);
  for (int i = 0; i < 4; ++i) r.Unit[i] = ReadString(sec, Key("Unit_", i), "");
  return r;
}

void TVexaIniClass::WriteCtr(int b, int l, int s, const TVXSIniCtrRec& r) {
  const std::string sec = CtrSection(b, l, s);
  WriteInteger(sec, "MstFlg", r.MstFlg);
  for (int i = 0; i < 4; ++i) WriteString(sec, Key("Unit_", i), r.Unit[i]);
}

// ---- saving --------------------------------------------------------------------------------

static int LinesOf(const TBoardConfig& b) { return b.LineCount < 0 ? 0 : (b.LineCount > 4 ? 4 : b.LineCount); }
// A kind outside 0..kBoardKindCount-1 falls back to row 0.
static const TBoardRec& KindRow(int kind) { return BoardKinds[(kind >= 0 && kind < kBoardKindCount) ? kind : 0]; }

// Replaces every file in order; on the first failure the error names that file and lists
// the files already saved and those left as they were.
static std::string BareName(const std::string& path) { return fs::path(path).filename().string(); }

// The report of a save that failed at file `failed` of `names` (written in that order): the
// files before it saved, it failed with `step` and the system's error number, the rest not written.
static void ReportFailure(TSaveReport* report, const std::vector<std::string>& names, size_t failed,
                          TFileSaveResult::Step step, bool earlierSaved) {
  if (!report) return;
  // The error number is read once here because it belongs to the step that just failed.
  const int code = platform::LastErrno();
  for (size_t k = 0; k < names.size(); ++k) {
    TFileSaveResult r;
    r.Name = BareName(names[k]);
    if (k == failed) {
      r.State = TFileSaveResult::Status::Failed;
      r.FailedStep = step;
      // An encode failure has no system error, so its code is 0.
      r.Code = step == TFileSaveResult::Step::Encode ? 0 : code;
    } else if (k < failed && earlierSaved) {
      r.State = TFileSaveResult::Status::Saved;
    }
    report->push_back(std::move(r));
  }
}

// errno is cleared before each UpdateFile, so a failure that leaves it at 0 is counted as an
// Encode step. Example with [X.ini, Vexa.ini] where Vexa.ini fails: the error gains ". Saved:
// X.ini; left as they were: Vexa.ini". The failed file counts among those left.
static bool WriteAll(const std::vector<const MemIniFile*>& files, std::string* error, TSaveReport* report) {
  std::vector<std::string> paths;
  for (const MemIniFile* f : files) paths.push_back(f->FileName());
  for (size_t i = 0; i < files.size(); ++i) {
    platform::SetLastErrno(0);
    if (files[i]->UpdateFile(error)) continue;
    ReportFailure(report, paths, i,
                  platform::LastErrno() == 0 ? TFileSaveResult::Step::Encode : TFileSaveResult::Step::Write, true);
    if (error) {
      const auto names = [&](size_t from, size_t to) {
        std::string out;
        for (size_t k = from; k < to; ++k) {
          if (!out.empty()) out += ", ";
          out += fs::path(files[k]->FileName()).filename().string();
        }
        return out.empty() ? std::string("none") : out;
      };
      *error += ". Saved: " + names(0, i) + "; left as they were: " + names(i, files.size());
    }
    return false;
  }
  // Success marks every file Saved, in the order written.
  if (report)
    for (const auto& p : paths) report->push_back({BareName(p), TFileSaveResult::Status::Saved, {}, 0});
  return true;
}

// Writes the BOARD_n sections; returns the line settings of every board whose library has an
// INI of its own.
static std::vector<TVXDllIniInfo> WriteBoards(TVexaIniClass& ini, const ConfigModel& m) {
  std::vector<TVXDllIniInfo> dlls;
  for (const auto& b : m.DocBoards) {
    // Unused boards get no BOARD_n section.
    if (!b.Used()) continue;
    const TBoardRec& kind = KindRow(b.Kind);
    TVXIniBoardRec rec;
    // Both the library name and the kind index are stored, so ReadBoards can match a board by
    // either one.
    rec.Kind = kind.LibName;
    rec.Code = b.Kind;
    rec.LineMax = b.LineCount;
    for (int l = 0; l < 4; ++l) {
      const TLineConfig& line = b.Lines[l];
      rec.ID_Add[l] = line.IdAdd;
      rec.StlMax[l] = line.StlMax;
      rec.Baudrate[l] = kind.HasBaudrate ? line.Baudrate : -1;
      rec.LongFrame[l] = kind.HasLongFrame ? line.LongFrame : -1;
      rec.RetryCnt[l] = kind.HasRetryCnt ? line.RetryCnt : -1;
    }
    // Only kinds with a baud rate get an entry in their library's INI.
    if (kind.HasBaudrate) {
      TVXDllIniInfo d;
      d.LibName = kind.LibName;
      d.BoardIdx = 0;
      // BoardIdx counts the earlier boards of the same library in DocBoards order. The search runs
      // from the back to find the latest one. Two boards of one library get 0 and 1.
      for (auto it = dlls.rbegin(); it != dlls.rend(); ++it)
        if (it->LibName == d.LibName) {
          d.BoardIdx = it->BoardIdx + 1;
          break;
        }
      d.LineMax = rec.LineMax;
      for (int l = 0; l < 4; ++l) {
        // FullHalf is 1 only when IdAdd is 2.
        d.FullHalf[l] = b.Lines[l].IdAdd == 2 ? 1 : 0;
        d.Baudrate[l] = rec.Baudrate[l];
        d.LongFrame[l] = rec.LongFrame[l];
      }
      dlls.push_back(d);
    }
    // The section number is the board's BoardNo, not its position in DocBoards.
    ini.WriteBoard(b.BoardNo, rec);
  }
  return dlls;
}

// Every board-library INI is read before anything is written, so a file that cannot be read
// stops the save with nothing changed; boards of one library share its image.
static bool UpdateLibraryInis(const ConfigModel& m, const std::vector<TVXDllIniInfo>& dlls,
                              std::vector<MemIniFile>& libs, std::string* error, TSaveReport* report) {
  // This reserve keeps the image pointers and the pointers WriteAll later takes valid. There are
  // never more images than entries in dlls, so emplace_back never reallocates.
  libs.reserve(dlls.size());
  for (const auto& d : dlls) {
    const std::string libPath = m.OutputFolder + d.LibName + ".ini";
    MemIniFile* image = nullptr;
    // Boards that share a library file share one image, so all their sections land in one write.
    for (auto& lib : libs)
      if (lib.FileName() == libPath) image = &lib;
    if (!image) {
      image = &libs.emplace_back(libPath);
      platform::SetLastErrno(0);
      // Any failed read stops the save here, before any file is written.
      if (!image->Load(error)) {
        if (error) *error += ". Nothing was saved";
        // Every file the save would have written, this one first, none of them written.
        std::vector<std::string> names{libPath};
        // The report lists the failing file first, then every other distinct library INI, then
        // Vexa.ini, all marked as not written.
        for (const auto& other : dlls) {
          const std::string p = m.OutputFolder + other.LibName + ".ini";
          if (std::find(names.begin(), names.end(), p) == names.end()) names.push_back(p);
        }
        names.push_back(m.OutputFolder + kVexaIniName);
        ReportFailure(report, names, 0, TFileSaveResult::Step::Read, false);
        return false;
      }
    }
    MemIniFile& lib = *image;
    // Library INIs use BOARD_<BoardIdx> and 0-based line keys (FullHalf_0), unlike the 1-based
    // keys of Vexa.ini.
    const std::string sec = BoardSection(d.BoardIdx);
    for (int k = 0; k < d.LineMax && k < 4; ++k) {
      lib.WriteInteger(sec, Key("FullHalf_", k), d.FullHalf[k]);
      if (d.Baudrate[k] != -1) lib.WriteInteger(sec, Key("Baudrate_", k), d.Baudrate[k]);
      if (d.LongFrame[k] != -1) lib.WriteInteger(sec, Key("LongFrame_", k), d.LongFrame[k]);
    }
  }
  return true;
}

// Writes a section per unit (at its head slot), advancing `progress` slot by slot.
static void WriteUnits(TVexaIniClass& ini, const ConfigModel& m, ProgressSink* progress) {
  // Each slot of each used line advances progress by one step, against the range SaveVexaIni sets.
  int position = 0;
  for (int b = 0; b < kBoardSlots; ++b) {
    const TBoardConfig& board = m.DocBoards[b];
    if (!board.Used()) continue;
    for (int l = 0; l < LinesOf(board); ++l)
      for (int s = 0; s < kSlotsPerLine; ++s) {
        if (progress) progress->SetPosition(++position);
        const TStlRec& slot = m.Layout[b][l][s];
        // Only a unit's head slot writes its section; the other member slots are covered by its
        // IdList.
        if (!slot.IsUnitHead()) continue;
        TVXIniStlRec u;
        // These variants are saved under their family's section name. Kind lets ReadUnits tell
        // them apart again through "DIO4", "DIO8" and "ENCA".
        if (slot.TypeIdx == kDio || slot.TypeIdx == kDio4 || slot.TypeIdx == kDio8 || slot.TypeIdx == kEnc ||
            slot.TypeIdx == kEnca)
          u.Kind = slot.Info.TypeName;
        u.Board = board.BoardNo;
        u.Line = l + 1;
        u.Id = slot.IdList;
        u.Model = slot.UnitType.Model;
        u.Type = slot.UnitType.Code;
        // The section name is the family name, '_', then the unit number, for example <family>_3.
        ini.WriteUnit(FamilyName(slot.TypeIdx) + "_" + std::to_string(slot.UnitNo), u);
      }
  }
}

// Writes a CTR_b_l_s section per slot of every used line.
static void WriteCtrs(TVexaIniClass& ini, const ConfigModel& m) {
  for (int b = 0; b < kBoardSlots; ++b) {
    const TBoardConfig& board = m.DocBoards[b];
    if (!board.Used()) continue;
    for (int l = 0; l < LinesOf(board); ++l)
      for (int s = 0; s < kSlotsPerLine; ++s) {
        const TStlRec& slot = m.Layout[b][l][s];
        TVXSIniCtrRec c;
        // An empty slot is written with 3, which ReadModules reads back as 0 without a note.
        c.MstFlg = slot.TypeIdx == 0 ? 3 : slot.MstFlg;
        for (int i = 0; i < 4; ++i) c.Unit[i] = m.UnitModules[b][l][s][i];
        // Every slot of each used line gets a section, even an empty one.
        ini.WriteCtr(board.BoardNo, l + 1, s, c);
      }
  }
}

// Builds the same Vexa.ini image a save writes, in memory only. It writes no library INIs and
// reports no progress.
TVexaIniClass BuildVexaIni(const ConfigModel& m) {
  TVexaIniClass ini(m.OutputFolder + kVexaIniName);
  ini.WriteConfigTool(1);
  ini.WriteBoardCount(m.BoardCount);
  WriteBoards(ini, m);
  WriteUnits(ini, m, nullptr);
  WriteCtrs(ini, m);
  return ini;
}

bool SaveVexaIni(const ConfigModel& m, ProgressSink* progress, std::string* error, TSaveReport* report) {
  const std::string path = m.OutputFolder + kVexaIniName;
  TVexaIniClass ini(path);
  if (progress) {
    progress->SetRange(m.PageCount * kSlotsPerLine);
    progress->SetPosition(0);
  }
  ini.WriteConfigTool(1);
  ini.WriteBoardCount(m.BoardCount);
  const std::vector<TVXDllIniInfo> dlls = WriteBoards(ini, m);
  std::vector<MemIniFile> libs;
  // If a library INI cannot be read, the save stops here with no file written.
  if (!UpdateLibraryInis(m, dlls, libs, error, report)) return false;
  WriteUnits(ini, m, progress);
  WriteCtrs(ini, m);

  // Progress is reset before writing, since the write steps do not report it.
  if (progress) progress->SetPosition(0);
  // Vexa.ini last: it names the boards whose library INIs the libraries then read.
  std::vector<const MemIniFile*> files;
  for (const auto& lib : libs) files.push_back(&lib);
  files.push_back(&ini);
  return WriteAll(files, error, report);
}

// ---- loading -------------------------------------------------------------------------------

// A unit section that was skipped, or whose IDs all went to later sections, leaves a gap in
// its family's numbers. Saved as it is, the next open would stop at the gap and lose every unit
// after it, so the numbers are closed up in their order and each renamed unit noted.
static void CloseNumberGaps(ConfigModel& m, std::vector<std::string>* notes) {
  // For each family, the distinct unit numbers are collected in ascending order (the std::map) and
  // renumbered 1..N. Example: numbers {1, 3, 4} become 1, 2, 3, and 3 and 4 are each noted.
  for (int family = 0; family < kUnitTypeCount; ++family) {
    std::map<int, int> renumbered;  // number as read -> number without gaps
    std::string name;
    for (const auto& board : m.Layout)
      for (const auto& line : board)
        for (const TStlRec& slot : line)
          if (slot.TypeIdx != 0 && FamilyCounterIndex(slot.TypeIdx) == family) {
            renumbered.emplace(slot.UnitNo, 0);
            // Variants that share a counter index end up with the name of the last matching slot
            // seen.
            name = FamilyName(slot.TypeIdx);
          }
    int next = 1;
    bool gap = false;
    for (auto& [read, now] : renumbered) {
      now = next++;
      if (now != read) {
        gap = true;
        Note(notes, name + "_" + std::to_string(read) + ": numbered " + name + "_" + std::to_string(now) +
                        " (an earlier unit of its family was not loaded)");
      }
    }
    // Without a gap, the layout is left untouched.
    if (!gap) continue;
    for (auto& board : m.Layout)
      for (auto& line : board)
        for (TStlRec& slot : line)
          if (slot.TypeIdx != 0 && FamilyCounterIndex(slot.TypeIdx) == family) slot.UnitNo = renumbered[slot.UnitNo];
  }
}

// Reads the board count and the BOARD_n sections into m.Boards and BoardCount; false with the
// reason on a value the tool cannot take (`path` names the file in the message).
static bool ReadBoards(const TVexaIniClass& ini, const std::string& path, ConfigModel& m, std::string* error,
                       std::vector<std::string>* notes) {
  const int count = ini.ReadBoardCount();
  // A count of 0, a negative count or one above kBoardSlots refuses the whole file.
  if (count <= 0 || count > kBoardSlots) {
    SetError(error, path + ": [VEXA] Board=" + std::to_string(count) + " is not 1..4");
    return false;
  }
  // Resetting the boards leaves those past `count` at their defaults.
  m.Boards = BoardSet{};
  m.BoardCount = count;

  for (int n = 1; n <= count; ++n) {
    const TVXIniBoardRec rec = ini.ReadBoard(n);
    TBoardConfig& b = m.Boards[n - 1];
    b.BoardNo = n;
    if (rec.LineMax < 0 || rec.LineMax > kLinesPerBoard) {
      SetError(error,
               path + ": [BOARD_" + std::to_string(n) + "] LineMax=" + std::to_string(rec.LineMax) + " is not 0..4");
      return false;
    }
    // A Code of 1 or more decides the kind, and an out-of-range Code leaves Kind 0. Otherwise the
    // first kind whose library name and line count both match is taken.
    if (rec.Code >= 1) {
      if (rec.Code < kBoardKindCount) {
        b.Kind = rec.Code;
        b.LineCount = rec.LineMax;
      }
    } else {
      for (int k = 1; k < kBoardKindCount; ++k)
        if (rec.Kind == BoardKinds[k].LibName && BoardKinds[k].LineCount == rec.LineMax) {
          b.Kind = k;
          b.LineCount = rec.LineMax;
          break;
        }
    }
    // An unmatched kind is only noted; its lines are still checked and stored.
    if (b.Kind == 0)
      Note(notes, "BOARD_" + std::to_string(n) + ": no board kind matches Kind=" + rec.Kind +
                      " Code=" + std::to_string(rec.Code) + " LineMax=" + std::to_string(rec.LineMax));
    for (int l = 0; l < rec.LineMax; ++l) {
      const std::string where = "[BOARD_" + std::to_string(n) + "] ";
      // Any bad line value refuses the file, with the key named 1-based.
      if (rec.ID_Add[l] != 1 && rec.ID_Add[l] != 2) {
        SetError(error, path + ": " + where + "ID_Add_" + std::to_string(l + 1) + "=" + std::to_string(rec.ID_Add[l]) +
                            " is neither 1 nor 2");
        return false;
      }
      if (rec.StlMax[l] < 1 || rec.StlMax[l] > kSlotsPerLine) {
        SetError(error, path + ": " + where + "StlMax_" + std::to_string(l + 1) + "=" + std::to_string(rec.StlMax[l]) +
                            " is not 1..63");
        return false;
      }
      b.Lines[l].IdAdd = rec.ID_Add[l];
      b.Lines[l].StlMax = rec.StlMax[l];
      b.Lines[l].Baudrate = rec.Baudrate[l];
      b.Lines[l].LongFrame = rec.LongFrame[l];
      // RetryCnt always starts at 0 after a load.
      b.Lines[l].RetryCnt = 0;
    }
  }
  return true;
}

// A unit whose first ID a later section took is gone (the tool writes a unit from its head
// slot only): its other IDs are left empty, so what is shown after opening is what a save
// writes and what opening that save shows again.
static void FreeHeadlessMembers(
    ConfigModel& m, std::array<std::array<std::array<std::string, kSlotsPerLine>, kLinesPerBoard>, kBoardSlots>& owner,
    const std::map<std::string, std::array<int, 3>>& headOf, std::vector<std::string>* notes) {
  // `noted` makes each unit noted only once, however many of its slots are freed.
  std::set<std::string> noted;
  for (int b = 0; b < kBoardSlots; ++b)
    for (int l = 0; l < kLinesPerBoard; ++l)
      for (int s = 0; s < kSlotsPerLine; ++s) {
        std::string& who = owner[b][l][s];
        if (who.empty()) continue;
        // at() cannot throw here, because ReadUnits records a head for every section it makes an
        // owner.
        const std::array<int, 3>& head = headOf.at(who);
        const std::string& headOwner = owner[head[0]][head[1]][head[2]];
        // The unit still holds its head slot, so it is intact.
        if (headOwner == who) continue;
        if (noted.insert(who).second)
          Note(notes, who + ": its first ID was taken by " + headOwner + ", its other IDs are left empty");
        // Example: A takes IDs 1 and 2, then B takes ID 1. Slot 2 belongs to A, but A's head now
        // belongs to B, so slot 2 is emptied and A is noted.
        m.Layout[b][l][s] = m.EmptySlot();
        who.clear();
      }
}

// Places the unit sections of every family, numbered 1 up to the first missing one, on the
// cleared layout.
static void ReadUnits(const TVexaIniClass& ini, ConfigModel& m, std::vector<std::string>* notes) {
  const int count = m.BoardCount;
  // Units are placed on a cleared layout, so slots no section claims stay empty.
  m.ClearLayout();
  // Which unit section last claimed each slot, to report overlaps, and where each one's head is.
  std::array<std::array<std::array<std::string, kSlotsPerLine>, kLinesPerBoard>, kBoardSlots> owner;
  std::map<std::string, std::array<int, 3>> headOf;

  for (int t = 0; t < kUnitTypeCount; ++t) {
    // Variant types get no pass of their own: their units are found among the base family's
    // sections through Kind.
    if (t == kDio4 || t == kDio8 || t == kEnca) continue;
    // NEW and SUB occupy no IDs: the tool never writes their sections and ignores them.
    if (UnitTypes()[t].IdsPerChannel == 0) continue;
    // Numbers are tried from 1 up to 500, stopping at the first section with no Board key. A
    // missing number therefore hides every later unit of that family.
    for (int n = 1; n <= 500; ++n) {
      const std::string sec = UnitTypes()[t].TypeName + "_" + std::to_string(n);
      const TVXIniStlRec u = ini.ReadUnit(sec);
      if (u.Board == -1) break;
      // An invalid section is skipped but the numbering goes on. The gap this leaves is closed by
      // CloseNumberGaps.
      if (u.Board < 1 || u.Board > count || u.Line < 1 || u.Line > m.Boards[u.Board - 1].LineCount ||
          u.Line > kLinesPerBoard || u.Id.empty()) {
        Note(notes, sec + ": skipped (Board=" + std::to_string(u.Board) + " Line=" + std::to_string(u.Line) +
                        " Id=" + u.Id + ")");
        continue;
      }
      int type = t;
      if (u.Kind == "DIO4")
        type = kDio4;
      else if (u.Kind == "DIO8")
        type = kDio8;
      else if (u.Kind == "ENCA")
        type = kEnca;
      StringList ids;
      TTextFileClass::SplitText(u.Id, ids);
      const int b = u.Board - 1;
      const int l = u.Line - 1;
      const int stlMax = m.Boards[b].Lines[l].StlMax;
      const TUnitTypeInfoRec* model = m.FindModel(type, u.Model);
      if (!model) {
        Note(notes, sec + ": model \"" + u.Model + "\" is not in the " + UnitTypes()[type].TypeName + " model list");
        // An unknown model falls back to the first entry of the kNew model list, which must not be
        // empty.
        model = &m.ModelLists[kNew].front();
      }
      const int per = UnitTypes()[type].IdsPerChannel;
      bool first = true;
      for (const auto& entry : ids) {
        const int e = ToIntDef(entry, 0);
        // An entry that cannot be parsed becomes 0 and is skipped. IDs are 1-based, so ID e is
        // slot e-1.
        if (e < 1 || e > stlMax) {
          Note(notes, sec + ": ID \"" + entry + "\" is not in 1.." + std::to_string(stlMax) + ", skipped");
          continue;
        }
        std::string& who = owner[b][l][e - 1];
        if (who == sec) {  // listed twice: taking it again would clear the unit's head
          Note(notes, sec + ": ID " + std::to_string(e) + " listed twice, skipped");
          continue;
        }
        // A later section takes an overlapping slot; FreeHeadlessMembers then deals with the
        // earlier unit.
        if (!who.empty())
          Note(notes, sec + ": ID " + std::to_string(e) + " of board " + std::to_string(u.Board) + " line " +
                          std::to_string(u.Line) + " already used by " + who);
        who = sec;
        TStlRec& slot = m.Layout[b][l][e - 1];
        // The head is the first ID that is valid and not a repeat.
        if (first) headOf[sec] = {b, l, e - 1};
        slot.Head = first;
        first = false;
        slot.TypeIdx = type;
        slot.Info = UnitTypes()[type];
        slot.UnitType = *model;
        slot.UnitNo = n;
        slot.IdList = u.Id;
        // The count uses every listed entry, skipped ones included, divided with truncation: 5
        // entries at 2 IDs per channel give 2.
        slot.ChannelCount = static_cast<int>(ids.size()) / per;
        // ReadModules sets the real MstFlg afterwards.
        slot.MstFlg = 0;
      }
    }
  }
  FreeHeadlessMembers(m, owner, headOf, notes);
}

// Reads each slot's CTR section: its MstFlg and module names.
static void ReadModules(const TVexaIniClass& ini, ConfigModel& m, std::vector<std::string>* notes) {
  for (int i = 0; i < kBoardSlots; ++i) {
    const TBoardConfig& b = m.Boards[i];
    if (!b.Used()) continue;
    for (int j = 0; j < b.LineCount && j < kLinesPerBoard; ++j)
      for (int s = 0; s < kSlotsPerLine; ++s) {
        // Board and line are passed 1-based and the slot 0-based, matching WriteCtrs.
        const TVXSIniCtrRec c = ini.ReadCtr(i + 1, j + 1, s);
        for (int k = 0; k < 4; ++k) m.UnitModules[i][j][s][k] = c.Unit[k];
        // Values 0..2 are kept. The value 3, written for empty slots and returned for missing
        // keys, becomes 0 without a note; any other value becomes 0 with a note.
        if (c.MstFlg >= 0 && c.MstFlg <= 2) {
          m.Layout[i][j][s].MstFlg = c.MstFlg;
        } else {
          if (c.MstFlg != 3)
            Note(notes, CtrSection(i + 1, j + 1, s) + ": MstFlg=" + std::to_string(c.MstFlg) + " read as 0");
          m.Layout[i][j][s].MstFlg = 0;
        }
      }
  }
}

bool LoadVexaIni(ConfigModel& m, std::string* error, std::vector<std::string>* notes) {
  const std::string path = m.OutputFolder + kVexaIniName;
  std::error_code ec;
  // The error_code overload keeps a failed check from throwing; a missing file gets its own
  // message.
  if (!fs::exists(path, ec)) {
    SetError(error, path + ": no such file");
    return false;
  }
  TVexaIniClass ini(path);
  if (!ini.Load(error)) return false;
  return LoadVexaIniImage(m, ini, error, notes);
}

bool LoadVexaIniImage(ConfigModel& m, const TVexaIniClass& ini, std::string* error, std::vector<std::string>* notes) {
  const std::string& path = ini.FileName();
  // Undecodable bytes only produce a note; the load goes on.
  if (ini.LoadedLossy()) Note(notes, path + ": bytes that are neither UTF-8 nor CP932 were read as U+FFFD");

  // A file without a nonzero ConfigTool is refused.
  if (ini.ReadConfigTool() == 0) {
    SetError(error, path + ": [VEXA] ConfigTool is 0 or missing (not written by the tool)");
    return false;
  }
  // Only ReadBoards can refuse the file from here on; later steps record problems as notes.
  if (!ReadBoards(ini, path, m, error, notes)) return false;
  ReadUnits(ini, m, notes);
  CloseNumberGaps(m, notes);
  // This runs after ReadUnits, so it replaces the MstFlg of 0 that ReadUnits set.
  ReadModules(ini, m, notes);
  return true;
}

// ---- VexaConfig.dat ------------------------------------------------------------------------

static void Put16(std::string& out, size_t at, int v) {
  // Writes the low 16 bits little-endian: 300 becomes bytes 0x2C, 0x01.
  const uint16_t u = static_cast<uint16_t>(v);
  out[at] = static_cast<char>(u & 0xFF);
  out[at + 1] = static_cast<char>(u >> 8);
}

// The layout is a 4-byte header (1, then the board count) followed by a 290-byte record per used
// board. Each record holds the 0-based board number, then up to two 144-byte line blocks starting
// at 2 + 144*j. Each line block holds StlMax, a baud code byte, LongFrame's low byte, FullHalf and
// RetryCnt, then a 16-bit model code per slot from offset 16. Slot 62 ends at offset 142.
std::string BuildConfigDat(const ConfigModel& m) {
  std::string out(4, '\0');
  Put16(out, 0, 1);
  Put16(out, 2, m.BoardCount);
  for (int b = 0; b < kBoardSlots; ++b) {
    const TBoardConfig& board = m.DocBoards[b];
    if (!board.Used()) continue;
    std::string rec(290, '\0');
    Put16(rec, 0, board.BoardNo - 1);
    // Only the first two lines of a board are stored.
    for (int j = 0; j < 2 && j < LinesOf(board); ++j) {
      const size_t base = 2 + 144 * static_cast<size_t>(j);
      const TLineConfig& line = board.Lines[j];
      Put16(rec, base, line.StlMax);
      // A Baudrate of 3, 6 or 12 maps to 1, 2 or 3; any other value maps to 0.
      rec[base + 2] = static_cast<char>(line.Baudrate == 3 ? 1 : line.Baudrate == 6 ? 2 : line.Baudrate == 12 ? 3 : 0);
      rec[base + 3] = static_cast<char>(line.LongFrame & 0xFF);
      Put16(rec, base + 4, line.IdAdd == 2 ? 1 : 0);
      Put16(rec, base + 6, line.RetryCnt);
      for (int s = 0; s < kSlotsPerLine; ++s) {
        const TStlRec& slot = m.Layout[b][j][s];
        if (!slot.IsUnitHead()) continue;
        const TUnitTypeInfoRec& model = slot.UnitType;
        Put16(rec, base + 16 + 2 * static_cast<size_t>(s), model.Code);
        // The code is repeated at s + k*stride for k = 1..Board-1, stopping past the last slot.
        // Example: Board 3, Id 2, IdAdd 2, s 10 gives stride 4, so the code also goes to slots 14
        // and 18.
        if (model.Board > 1) {
          const long long stride = static_cast<long long>(model.Id) * line.IdAdd;
          for (int k = 1; k < model.Board && stride > 0; ++k) {
            const long long q = s + k * stride;
            if (q >= kSlotsPerLine) break;
            Put16(rec, base + 16 + 2 * static_cast<size_t>(q), model.Code);
          }
        }
      }
    }
    // Unused boards have no record, so the file holds as many records as there are used boards.
    out += rec;
  }
  return out;
}

bool SaveConfigDat(const ConfigModel& m, std::string* error, TSaveReport* report) {
  // errno is cleared so that a failure's code comes only from this write. A success is reported as
  // Saved with code 0.
  platform::SetLastErrno(0);
  const bool written = WriteFileBytes(m.OutputFolder + kConfigDatName, BuildConfigDat(m), error);
  if (report) {
    TFileSaveResult r{kConfigDatName, TFileSaveResult::Status::Saved, {}, 0};
    if (!written) {
      r.State = TFileSaveResult::Status::Failed;
      r.FailedStep = TFileSaveResult::Step::Write;
      r.Code = platform::LastErrno();
    }
    report->push_back(std::move(r));
  }
  return written;
}

}  // namespace vexacfg
