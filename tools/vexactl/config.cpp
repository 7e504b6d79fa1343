/*
 * Reads Vexa.ini of the current folder into a Config without loading libVexa. The board part comes
 * from ReadBoardPart, then each section whose name splits into a known unit kind and a number
 * becomes one UnitConfigEntry, in file order. Every key lookup goes through the profile helpers,
 * so duplicate sections and keys resolve as libVexa resolves them. Missing keys fall back to
 * defaults: -1 for Board and Line, "" for Kind and Model.
 */
#include "tools/vexactl/config.h"

#include <strings.h>

#include <cstdio>
#include <string_view>

#include "support/board_part.h"
#include "support/idlist.h"
#include "support/platform/file.h"
#include "support/platform/path.h"
#include "support/platform/profile.h"
#include "support/wire/unit_kinds.h"

namespace vexactl {
namespace {

// A key that is present but empty stays empty here; only a missing key yields def.
std::string Value(const std::string& text, const std::string& section, const char* key, const char* def) {
  std::string_view v;
  if (!platform::FindProfileValue(text, section, key, &v)) return def;
  return std::string(v);
}

// An empty value counts as missing, so "Board=" gives def (-1) rather than whatever
// ParseProfileInt makes of nothing.
int IntValue(const std::string& text, const std::string& section, const char* key, int def) {
  std::string_view v;
  if (!platform::FindProfileValue(text, section, key, &v) || v.empty()) return def;
  return platform::ParseProfileInt(v);
}

// Section names in file order, each once (the profile rules take the first of a name).
std::vector<std::string> SectionNames(const std::string& text) {
  std::vector<std::string> names;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.empty() && line.front() == '[') {
      // A '[' without a closing ']' is not a section header and is ignored.
      const size_t close = line.find(']');
      if (close != std::string_view::npos) {
        std::string name(line.substr(1, close - 1));
        bool seen = false;
        // Case-insensitive, so a later [dio_1] after [DIO_1] adds no second entry; lookups by that
        // name would find the first section anyway.
        for (const std::string& n : names) seen = seen || strcasecmp(n.c_str(), name.c_str()) == 0;
        if (!seen) names.push_back(name);
      }
    }
    // Skips one end-of-line character; with "\r\n" the '\n' then starts an empty line, which
    // matches nothing.
    pos = end + 1;
  }
  return names;
}

}  // namespace

bool ReadConfig(Config* config, std::string* error) {
  char full[4096];
  // Falls back to the relative name when the full path cannot be had; error texts name whichever
  // is stored.
  config->path = platform::GetFullPathName("Vexa.ini", full, sizeof full) ? full : "Vexa.ini";
  std::string text;
  if (!platform::ReadWholeFile(config->path.c_str(), text)) {
    *error = "cannot read " + config->path;
    return false;
  }
  const vexaini::BoardPart part = vexaini::ReadBoardPart(text);
  if (part.boards.empty()) {
    *error = config->path + ": [VEXA] Board must be 1.." + std::to_string(vexaini::kMaxBoards);
    return false;
  }
  for (const vexaini::BoardSection& s : part.boards) {
    BoardConfig board;
    board.number = s.number;
    board.kind = s.kind;
    board.libBoardNo = s.libBoardNo;
    // A LineMax outside 0..kMaxLines becomes 0, so stlMax then gets no entries; otherwise the
    // first lineMax values are copied.
    board.lineMax = s.lineMax < 0 || s.lineMax > vexaini::kMaxLines ? 0 : s.lineMax;
    board.stlMax.assign(s.stlMax, s.stlMax + board.lineMax);
    config->boards.push_back(board);
  }
  for (const std::string& section : SectionNames(text)) {
    std::string_view name;
    int number = 0;
    if (!wire::SplitUnitSectionName(section, &name, &number)) continue;
    const int kind = wire::UnitKindOfName(name);
    if (kind == 0) continue;
    UnitConfigEntry unit;
    // The shown name is rebuilt from the kind's own name and the number, not copied as written in
    // the file.
    unit.section = std::string(wire::UnitKindName(kind)) + "_" + std::to_string(number);
    unit.kind = kind;
    unit.unit = number;
    unit.kindKey = Value(text, section, "Kind", "");
    unit.model = Value(text, section, "Model", "");
    unit.board = IntValue(text, section, "Board", -1);
    unit.line = IntValue(text, section, "Line", -1);
    int ids[idlist::kMaxIds];
    // A missing Id key is parsed as "-1"; the copy below stops at the first ID not above 0.
    idlist::ParseIdList(Value(text, section, "Id", "-1").c_str(), ids);
    for (int id : ids) {
      if (id <= 0) break;
      unit.ids.push_back(id);
    }
    config->units.push_back(unit);
  }
  return true;
}

}  // namespace vexactl
