/*
 * Takes one look at the link through libVexa and the board libraries and turns it into text or
 * JSON. TakeSnapshot reads each configured board's check and, for a board that is open, each
 * line's LED, registers and 192 window words. Only then, with the mode final, does it judge each
 * line, and only after that does it read each unit, since a unit takes its words and its trouble
 * from its line. ApplyFilter narrows a finished Snapshot to the chosen units and lines, which
 * Trouble, SnapshotText and SnapshotJson then read. Quote keeps every string valid JSON and is
 * shared with other files through JsonQuote.
 */
#include "tools/vexactl/snapshot.h"

#include <strings.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "include/vexa.h"
#include "support/platform/dynlib.h"
#include "support/wire/unit_kinds.h"
#include "tools/vexactl/bits.h"
#include "tools/vexactl/result_names.h"
#include "tools/vexactl/unit_since.h"

namespace vexactl {
namespace {

// Bit 15 of the SSR; JudgeLine reports a line trouble when it is set.
constexpr uint16_t kSsrLinkDown = 0x8000;

// At least four upper-case hex digits and an 'h': 0x8000 gives "8000h", 0x1A gives "001Ah".
std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%04" PRIX32 "h", v);
  return text;
}

// A named code reads "VX_ERR_TIMEOUT (17)"; a code with no VX_ERR_* name, such as one a board
// library passes through, reads "code 200".
std::string CodeText(uint32_t code) {
  const char* name = ResultName(code);
  return name != nullptr ? std::string(name) + " (" + std::to_string(code) + ")" : "code " + std::to_string(code);
}

// The board's line as shown in text and in the JSON "library" field; with VX_ERR_NOT_LOADED, an
// empty libraryFile means TakeSnapshot found no file to load at all, otherwise the file was found
// but refused.
std::string BoardText(const BoardState& b) {
  switch (b.check) {
    case VX_OK:
      return "library loaded, board open";
    case VX_ERR_NOT_LOADED:
      return b.libraryFile.empty()
                 ? "library not loaded: no lib" + b.config.kind + ".so beside libVexa or in the loader's folders"
                 : "library not loaded: " + b.libraryFile + " refused (see VexaLog_*.log)";
    case VX_ERR_NOT_READY:
      return "library loaded, board not opened (no device answers its number?)";
    default:
      return "board check: " + CodeText(b.check);
  }
}

// The LED goes through libVexa with the 1-based board and line; the registers and words go
// straight to the board library with its own board number and the 0-based line k. Each Known flag
// is set only when the function is bound and returns 0, and without a bound library only the LED
// is read.
void ReadLine(const VexaLibrary& vexa, const BoardState& board, const BoardLibrary* lib, LineState* l) {
  const int brd = board.config.number;
  l->ledResult = vexa.VX_CheckStatusLED(brd, l->line, &l->led);
  if (lib == nullptr) return;
  const int no = board.config.libBoardNo, k = l->line - 1;
  l->scrKnown = lib->VX_GetSCR != nullptr && lib->VX_GetSCR(no, k, &l->scr) == 0;
  l->ssrKnown = lib->VX_GetSSR != nullptr && lib->VX_GetSSR(no, k, &l->ssr) == 0;
  // The counter registers are read, not reset: VX_GetErrorCount would clear them for whoever
  // else watches them.
  l->countsKnown = lib->VX_GetC1CR != nullptr && lib->VX_GetC2CR != nullptr &&
                   lib->VX_GetC1CR(no, k, &l->count1) == 0 && lib->VX_GetC2CR(no, k, &l->count2) == 0;
  // One read of the 192 words from offset 0 fills status (0..63), output (64..127) and input
  // (128..191), the layout ReadUnit indexes into.
  l->wordsRead = lib->VX_read(no, k, 0, 192, l->words) == 0;
}

// The trouble of a line that runs while no live application holds libVexa.
constexpr char kOrphanedLine[] = "lines started, no live application";

// A line whose board type has no SCR never counts as started, so it can never make the mode
// orphaned.
bool LineStarted(const BoardState& b, const LineState& l) { return b.check == VX_OK && l.scrKnown && l.MaxId() > 0; }

// The first matching cause wins: board, LED, orphaned, stopped, link down. A stopped line is
// trouble only when StlMax is above 0, so a line configured to poll nothing is not.
void JudgeLine(const BoardState& b, LinkMode mode, LineState* l) {
  if (b.check != VX_OK)
    l->trouble = BoardText(b);
  else if (l->ledResult != VX_OK)
    l->trouble = "VX_CheckStatusLED: " + CodeText(l->ledResult);
  else if (mode == LinkMode::kOrphaned && LineStarted(b, *l))
    l->trouble = kOrphanedLine;
  else if (l->scrKnown && l->MaxId() == 0 && l->stlMax > 0)
    l->trouble = "line stopped";
  else if (l->ssrKnown && (l->ssr & kSsrLinkDown) != 0)
    l->trouble = "link down (SSR " + Hex(l->ssr) + ")";
}

// Sets *boardOut when the board number matches even if the line does not, so the caller can tell a
// missing board from a missing line; it leaves *boardOut as it was when no board matches.
const LineState* FindLine(const Snapshot& s, int board, int line, const BoardState** boardOut) {
  for (const BoardState& b : s.boards) {
    if (b.config.number != board) continue;
    *boardOut = &b;
    for (const LineState& l : b.lines)
      if (l.line == line) return &l;
  }
  return nullptr;
}

void ReadUnit(const Snapshot& s, const VexaLibrary& vexa, UnitState* u) {
  const UnitConfigEntry& c = u->config;
  const BoardState* board = nullptr;
  const LineState* line = FindLine(s, c.board, c.line, &board);
  if (line == nullptr) {
    u->trouble = board == nullptr ? "board " + std::to_string(c.board) + " not configured"
                                  : "line " + std::to_string(c.line) + " not configured";
    return;
  }
  // A unit without IDs is left unread with this trouble and no words.
  if (c.ids.empty()) {
    u->trouble = "no ID";
    return;
  }
  bool ok = true;
  for (int id : c.ids) {
    uint16_t st = 0, out = 0, in = 0;
    // The status window holds IDs 0..63, so a higher ID ends the read and leaves the unit unread,
    // with fewer words than IDs.
    if (id > 63) {
      ok = false;
      break;
    }
    // The line's window, when it was read, serves every unit of the line without another library
    // call; otherwise three VX_InData calls per ID, skipped by && once one has failed, though the
    // loop still pushes zeros for that ID.
    if (line->wordsRead) {
      st = line->words[id];
      out = line->words[64 + id];
      in = line->words[128 + id];
    } else {
      ok = ok && vexa.VX_InData(c.board, c.line, VX_AREA_STATUS, id, &st) == VX_OK &&
           vexa.VX_InData(c.board, c.line, VX_AREA_OUTPUT, id, &out) == VX_OK &&
           vexa.VX_InData(c.board, c.line, VX_AREA_INPUT, id, &in) == VX_OK;
    }
    u->status.push_back(st);
    u->output.push_back(out);
    u->input.push_back(in);
    // The status words of all IDs are ORed, so IDs with 0000h and 0004h give condition 0004h and
    // the trouble "condition 0004h".
    u->condition |= st;
  }
  u->read = ok;
  // A found line means its board was found too, so board is not null here. The order sets the
  // trouble: unread, then line trouble, then IDs above the SCR's highest ID (only the first is
  // named), and last a nonzero condition.
  if (!ok)
    u->trouble = board->check != VX_OK ? BoardText(*board) : "words cannot be read";
  else if (!line->trouble.empty())
    u->trouble = "line: " + line->trouble;
  else if (line->scrKnown)
    for (int id : c.ids)
      if (id > line->MaxId() && u->trouble.empty())
        u->trouble = "ID " + std::to_string(id) + " above the line's highest ID " + std::to_string(line->MaxId());
  if (u->trouble.empty() && u->condition != 0) u->trouble = "condition " + Hex(u->condition);
}

// Length of the well-formed UTF-8 sequence that starts at s[i] (1..4), 0 when the bytes there
// are not one (a stray continuation byte, a truncated, overlong or surrogate sequence, or a
// code point above U+10FFFF).
size_t Utf8Length(const std::string& s, size_t i) {
  // Bytes past the end read as 0, which fails every continuation range, so a sequence cut off at
  // the end gives 0.
  const auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  const unsigned b0 = at(0);
  if (b0 < 0x80) return 1;
  size_t n = 0;
  unsigned lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  // C0 and C1 fall to the else branch: they could only start an overlong two-byte form. Example:
  // C3 A9 gives 2.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong form
    if (b0 == 0xED) hi = 0x9F;  // no surrogate
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    if (b0 == 0xF0) lo = 0x90;  // no overlong form
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (at(1) < lo || at(1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (at(k) < 0x80 || at(k) > 0xBF) return 0;
  return n;
}

// JSON text of a string: control characters escaped, and each byte that is not part of
// well-formed UTF-8 (a folder name in another encoding) replaced by U+FFFD, so that the object
// stays valid JSON whatever the file system and Vexa.ini hold.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const unsigned char ch = static_cast<unsigned char>(s[i]);
    const size_t n = Utf8Length(s, i);
    if (n == 0) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += static_cast<char>(ch);
    } else if (ch < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", ch);
      out += esc;
    } else {
      out.append(s, i, n);
    }
    i += n;
  }
  return out + "\"";
}

// A key's value as a JSON string, null when the key is missing or empty.
std::string QuoteOrNull(const std::string& s) { return s.empty() ? "null" : Quote(s); }

// Numbers in brackets, comma-joined without spaces; used for IDs and for the uint16_t word
// vectors.
template <typename T>
std::string List(const std::vector<T>& v) {
  std::string out = "[";
  for (size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + std::to_string(v[i]);
  return out + "]";
}

// The value of "lines_started_by": kStarted reads "vexactl", and kNotStarted or any value outside
// the four cases reads "none".
const char* ModeName(LinkMode m) {
  switch (m) {
    case LinkMode::kApplication:
      return "application";
    case LinkMode::kStarted:
      return "vexactl";
    case LinkMode::kOrphaned:
      return "orphaned";
    case LinkMode::kNotStarted:
      break;
  }
  return "none";
}

// "silent since 2026-12-14 05:30:12 (changed after 05:29:40)" or "... (first seen by vexactl)".
std::string SinceText(const UnitState& u) {
  std::string t = u.state + " since " + TimeText(u.since);
  if (u.sinceAfter == 0) return t + " (first seen by vexactl; may be older)";
  return t + " (changed after " + TimeText(u.sinceAfter) + ", vexactl's look before)";
}

std::string BitsJson(const std::vector<BitMeaning>& bits) {
  std::string j = "[";
  for (size_t i = 0; i < bits.size(); ++i)
    j += (i ? "," : "") + std::string("{\"bit\":") + std::to_string(bits[i].bit) +
         ",\"meaning\":" + Quote(bits[i].meaning) + ",\"check\":" + Quote(bits[i].check) + "}";
  return j + "]";
}

}  // namespace

// Shares Quote with other files, such as the scan's JSON.
std::string JsonQuote(const std::string& s) { return Quote(s); }

// A link not started or orphaned is trouble even when every line and unit is fine.
bool Snapshot::Trouble() const {
  if (mode == LinkMode::kNotStarted || mode == LinkMode::kOrphaned) return true;
  for (const BoardState& b : boards)
    for (const LineState& l : b.lines)
      if (!l.trouble.empty()) return true;
  for (const UnitState& u : units)
    if (!u.trouble.empty()) return true;
  return false;
}

bool Snapshot::BoardMissing() const {
  for (const BoardState& b : boards)
    if (b.check != VX_OK) return true;
  return false;
}

// Unit names match in any letter case, and a line must lie in 1..lineMax of a configured board;
// the first name or line not found fills *error and returns false.
bool CheckFilter(const Config& config, const Filter& filter, std::string* error) {
  for (const std::string& name : filter.units) {
    bool found = false;
    for (const UnitConfigEntry& u : config.units) found = found || strcasecmp(u.section.c_str(), name.c_str()) == 0;
    if (!found) {
      *error = "no unit " + name + " in " + config.path;
      return false;
    }
  }
  for (const auto& [board, line] : filter.lines) {
    bool found = false;
    for (const BoardConfig& b : config.boards) found = found || (b.number == board && line >= 1 && line <= b.lineMax);
    if (!found) {
      *error = "no board " + std::to_string(board) + " line " + std::to_string(line) + " in " + config.path;
      return false;
    }
  }
  return true;
}

// Keeps a unit that is named or sits on a chosen line, and adds its own line to the lines kept, so
// --unit also keeps the line the unit's words and trouble come from. The pair list may repeat a
// line, which the lookups do not mind.
void ApplyFilter(const Filter& filter, Snapshot* s) {
  if (filter.Empty()) return;
  std::vector<std::pair<int, int>> lines = filter.lines;  // the lines to keep
  std::vector<UnitState> units;
  for (UnitState& u : s->units) {
    bool named = false;
    for (const std::string& name : filter.units) named = named || strcasecmp(u.config.section.c_str(), name.c_str()) == 0;
    const std::pair<int, int> at{u.config.board, u.config.line};
    const bool onLine = std::find(filter.lines.begin(), filter.lines.end(), at) != filter.lines.end();
    if (!named && !onLine) continue;
    lines.push_back(at);
    units.push_back(std::move(u));
  }
  s->units = std::move(units);
  std::vector<BoardState> boards;
  for (BoardState& b : s->boards) {
    std::vector<LineState> kept;
    bool board = false;
    // A board stays when any kept pair names it, even when none of its lines matches.
    for (const auto& at : lines) board = board || at.first == b.config.number;
    for (LineState& l : b.lines)
      if (std::find(lines.begin(), lines.end(), std::make_pair(b.config.number, l.line)) != lines.end())
        kept.push_back(std::move(l));
    if (!board) continue;
    b.lines = std::move(kept);
    boards.push_back(std::move(b));
  }
  s->boards = std::move(boards);
}

// Clears only mode, boards and units, so folder, sequence, events and the display flags set by the
// caller stay. libraries is indexed like config.boards; a shorter list or a null handle leaves the
// board unbound.
void TakeSnapshot(const Config& config, LinkMode mode, const VexaLibrary& vexa,
                  const std::vector<BoardLibrary>& libraries, Snapshot* out) {
  out->mode = mode;
  out->boards.clear();
  out->units.clear();
  bool started = false;
  for (size_t i = 0; i < config.boards.size(); ++i) {
    BoardState b;
    b.config = config.boards[i];
    b.check = vexa.VX_CheckBoard(b.config.number);
    // The library file is searched only to explain the failure in BoardText, first in libVexa's
    // folder, then in the loader's folders.
    if (b.check == VX_ERR_NOT_LOADED) {
      // Where libVexa looks first (its own folder), then the loader's folders.
      std::vector<std::string> folders = platform::LoaderFolders();
      folders.insert(folders.begin(), vexa.folder);
      b.libraryFile = platform::FindLibraryFile(b.config.kind.c_str(), folders);
    }
    b.bound = i < libraries.size() && libraries[i].handle != nullptr;
    for (int k = 1; k <= b.config.lineMax; ++k) {
      LineState l;
      l.line = k;
      // stlMax is 0-based by line, hence k - 1.
      l.stlMax = b.config.stlMax[k - 1];
      if (b.check == VX_OK) ReadLine(vexa, b, b.bound ? &libraries[i] : nullptr, &l);
      started = started || LineStarted(b, l);
      b.lines.push_back(l);
    }
    out->boards.push_back(std::move(b));
  }
  // Not started plus a started line means an application ended without stopping its lines; this
  // must be settled before JudgeLine, which reports orphaned lines by the final mode.
  if (mode == LinkMode::kNotStarted && started) out->mode = LinkMode::kOrphaned;
  for (BoardState& b : out->boards)
    for (LineState& l : b.lines) JudgeLine(b, out->mode, &l);
  // Units come after every line is judged, since ReadUnit copies the line's trouble as "line:
  // ...".
  for (const UnitConfigEntry& c : config.units) {
    UnitState u;
    u.config = c;
    ReadUnit(*out, vexa, &u);
    out->units.push_back(std::move(u));
  }
}

// words adds each unit's status, output and input words per ID; s.decode adds the meaning of set
// SSR and condition bits.
std::string SnapshotText(const Snapshot& s, bool words) {
  std::string t = "Vexa.ini: " + s.folder + "\n";
  switch (s.mode) {
    case LinkMode::kApplication:
      t += "lines: started by an application\n";
      break;
    case LinkMode::kStarted:
      t += "lines: started by vexactl --start\n";
      break;
    case LinkMode::kNotStarted:
      t += "lines: NOT STARTED (no application holds libVexa; vexactl --start starts them)\n";
      break;
    case LinkMode::kOrphaned:
      t += "lines: STARTED, NO LIVE APPLICATION (the application that started them ended without unloading "
           "libVexa: killed?; vexactl stop stops them)\n";
      break;
  }
  for (const BoardState& b : s.boards) {
    t += "board " + std::to_string(b.config.number) + " " + b.config.kind + ": " + BoardText(b) + "\n";
    for (const LineState& l : b.lines) {
      t += "  line " + std::to_string(l.line) + " (StlMax " + std::to_string(l.stlMax) + "): ";
      if (l.scrKnown)
        t += l.MaxId() > 0 ? "started, highest ID " + std::to_string(l.MaxId()) : std::string("stopped");
      else
        t += "start state unknown";
      if (l.ssrKnown) t += ", SSR " + Hex(l.ssr);
      if (l.countsKnown) t += ", error counts " + std::to_string(l.count1) + "/" + std::to_string(l.count2);
      t += l.ledResult == VX_OK ? ", status LED " + Hex(l.led) : ", status LED " + CodeText(l.ledResult);
      t += l.trouble.empty() ? "\n" : "  ** " + l.trouble + "\n";
      if (s.decode && l.ssrKnown && l.ssr != 0) t += BitsText(SsrBits(l.ssr));
    }
  }
  t += "units:\n";
  for (const UnitState& u : s.units) {
    char head[160];
    std::string ids;
    for (size_t i = 0; i < u.config.ids.size(); ++i) ids += (i ? "," : "") + std::to_string(u.config.ids[i]);
    // snprintf cuts a header longer than the 160-byte buffer rather than overrunning it.
    std::snprintf(head, sizeof head, "  %-9s %-5s board %d line %d IDs %-12s ", u.config.section.c_str(),
                  u.config.kindKey.c_str(), u.config.board, u.config.line, ids.c_str());
    t += head;
    if (u.read) t += "condition " + Hex(u.condition) + " ";
    t += u.trouble.empty() ? "answers" : "** " + u.trouble;
    t += "\n";
    if (u.since != 0) t += "      " + SinceText(u) + "\n";
    if (s.decode && u.read && u.condition != 0) t += BitsText(ConditionBits(u.config.kind, u.condition));
    if (words && u.read)
      for (size_t i = 0; i < u.config.ids.size(); ++i) {
        char w[96];
        std::snprintf(w, sizeof w, "      ID %2d: status %04Xh  out %04Xh  in %04Xh\n", u.config.ids[i], u.status[i],
                      u.output[i], u.input[i]);
        t += w;
      }
  }
  if (s.showEvents) {
    t += "events:" + std::string(s.events.empty() ? " none seen\n" : "\n");
    for (const StateEvent& e : s.events) t += "  " + TimeText(e.time) + "  " + e.unit + ": " + e.from + " -> " + e.to + "\n";
  }
  // An orphaned link ends with the list of its orphaned lines in place of the usual summary.
  if (s.mode == LinkMode::kOrphaned) {
    std::string lines;
    for (const BoardState& b : s.boards)
      for (const LineState& l : b.lines)
        if (l.trouble == kOrphanedLine)
          lines += (lines.empty() ? " board " : ", board ") + std::to_string(b.config.number) + " line " +
                   std::to_string(l.line);
    return t + "trouble: " + kOrphanedLine + ":" + lines + " (vexactl stop stops them)\n";
  }
  std::string names;
  for (const UnitState& u : s.units)
    if (!u.trouble.empty()) names += " " + u.config.section;
  // The summary names each unit with trouble, or says " lines" when only lines or the mode are in
  // trouble.
  t += s.Trouble() ? "trouble:" + (names.empty() ? std::string(" lines") : names) + "\n" : "everything answers\n";
  return t;
}

// Values that could not be read are null rather than 0, so a reader can tell unknown from zero.
std::string SnapshotJson(const Snapshot& s) {
  std::string j = "{\"folder\":" + Quote(s.folder) + ",\"sequence\":" + std::to_string(s.sequence) +
                  ",\"lines_started_by\":" + Quote(ModeName(s.mode)) + ",\"boards\":[";
  for (size_t bi = 0; bi < s.boards.size(); ++bi) {
    const BoardState& b = s.boards[bi];
    j += (bi ? "," : "") + std::string("{\"board\":") + std::to_string(b.config.number) +
         ",\"kind\":" + Quote(b.config.kind) +
         ",\"check\":" + std::to_string(b.check) + ",\"library\":" + Quote(BoardText(b)) + ",\"lines\":[";
    for (size_t li = 0; li < b.lines.size(); ++li) {
      const LineState& l = b.lines[li];
      j += (li ? "," : "") + std::string("{\"line\":") + std::to_string(l.line) +
           ",\"stl_max\":" + std::to_string(l.stlMax);
      j += ",\"status_led\":" + std::to_string(l.led) + ",\"status_led_result\":" + std::to_string(l.ledResult);
      // Without an SCR, started and max_id are null: the start state is unknown, not false.
      j += l.scrKnown ? ",\"started\":" + std::string(l.MaxId() > 0 ? "true" : "false") +
                            ",\"max_id\":" + std::to_string(l.MaxId())
                      : ",\"started\":null,\"max_id\":null";
      j += l.ssrKnown ? ",\"ssr\":" + std::to_string(l.ssr) + ",\"ssr_bits\":" + BitsJson(SsrBits(l.ssr))
                      : ",\"ssr\":null,\"ssr_bits\":[]";
      j += l.countsKnown ? ",\"error_counts\":[" + std::to_string(l.count1) + "," + std::to_string(l.count2) + "]"
                         : ",\"error_counts\":null";
      // The status word of every ID 0..63, so that a reader can tell IDs that answer without a
      // unit of this configuration on them.
      j += l.wordsRead ? ",\"id_status\":" + List(std::vector<uint16_t>(l.words, l.words + 64))
                       : std::string(",\"id_status\":null");
      j += ",\"trouble\":" + (l.trouble.empty() ? std::string("null") : Quote(l.trouble)) + "}";
    }
    j += "]}";
  }
  j += "],\"units\":[";
  for (size_t ui = 0; ui < s.units.size(); ++ui) {
    const UnitState& u = s.units[ui];
    j += (ui ? "," : "") + std::string("{\"name\":") + Quote(u.config.section) +
         ",\"kind\":" + Quote(wire::UnitKindName(u.config.kind)) + ",\"unit\":" + std::to_string(u.config.unit) +
         ",\"kind_key\":" + QuoteOrNull(u.config.kindKey) + ",\"model\":" + QuoteOrNull(u.config.model) +
         ",\"board\":" + std::to_string(u.config.board) +
         ",\"line\":" + std::to_string(u.config.line) + ",\"ids\":" + List(u.config.ids);
    if (u.read)
      j += ",\"condition\":" + std::to_string(u.condition) +
           ",\"condition_bits\":" + BitsJson(ConditionBits(u.config.kind, u.condition)) +
           ",\"status\":" + List(u.status) +
           ",\"output\":" + List(u.output) + ",\"input\":" + List(u.input);
    else
      j += ",\"condition\":null";
    // The state set on the unit, else one derived from it by UnitStateName.
    j += ",\"state\":" + Quote(u.state.empty() ? UnitStateName(u) : u.state);
    // since_first_seen is true when vexactl had no earlier look, and changed_after is then null.
    if (u.since != 0)
      j += ",\"since\":" + std::to_string(u.since) + ",\"since_local\":" + Quote(TimeText(u.since)) +
           ",\"since_first_seen\":" + (u.sinceAfter == 0 ? "true" : "false") +
           ",\"changed_after\":" + (u.sinceAfter == 0 ? std::string("null") : std::to_string(u.sinceAfter));
    else
      j += ",\"since\":null,\"since_local\":null,\"since_first_seen\":null,\"changed_after\":null";
    j += ",\"answers\":" + std::string(u.trouble.empty() ? "true" : "false") +
         ",\"trouble\":" + (u.trouble.empty() ? std::string("null") : Quote(u.trouble)) + "}";
  }
  j += "],\"events\":[";
  for (size_t i = 0; i < s.events.size(); ++i) {
    const StateEvent& e = s.events[i];
    j += (i ? "," : "") + std::string("{\"unit\":") + Quote(e.unit) + ",\"from\":" + Quote(e.from) +
         ",\"to\":" + Quote(e.to) + ",\"time\":" + std::to_string(e.time) + ",\"time_local\":" + Quote(TimeText(e.time)) + "}";
  }
  j += "],\"trouble\":" + std::string(s.Trouble() ? "true" : "false") + "}";
  return j;
}

}  // namespace vexactl
