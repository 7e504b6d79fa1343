/*
 * Compares which link IDs answer on each line with the units Vexa.ini places there, working only
 * from a Snapshot that was already taken. Scan decides per line how many IDs were polled (from the
 * SCR, else from StlMax), marks the IDs each configured unit claims and sorts the units into
 * present or missing. It then lists the answering IDs that no unit claims and looks for runs of
 * them that extend a unit's own IDs. ScanText and ScanJson render the same ScanResult and both end
 * with Differences, so text and JSON report the same count.
 */
#include "tools/vexactl/scan.h"

#include <algorithm>

#include "include/vexa.h"
#include "support/wire/device_layout.h"
#include "support/wire/line_window.h"

namespace vexactl {
namespace {

// What the link words can tell about a unit's kind: a status word says only whether an ID
// answers, so the kind itself cannot be read; an answering ID right after a unit's last ID is
// the one sign of a unit with more IDs than Vexa.ini gives it (a model with more channels, or
// ENCA configured as ENC).
constexpr char kKindNote[] =
    "the kind of a unit cannot be read from the link words (a status word tells only whether an ID answers); "
    "an answering ID right after a unit's IDs is shown as a hint of a unit with more IDs than configured";

// Comma-joined without spaces, so {4,6} gives "4,6" and an empty list gives ""; JsonIds wraps the
// same text in brackets to make a JSON array.
std::string IdList(const std::vector<int>& ids) {
  std::string t;
  for (size_t i = 0; i < ids.size(); ++i) t += (i ? "," : "") + std::to_string(ids[i]);
  return t;
}

std::string JsonIds(const std::vector<int>& ids) { return "[" + IdList(ids) + "]"; }

}  // namespace

// Counts every missing unit and every unexpected ID, plus one for each unscanned line that
// Vexa.ini gives units or a StlMax above 0; an unscanned line with neither is not a difference.
int ScanResult::Differences() const {
  int n = 0;
  for (const ScanLine& l : lines)
    n += static_cast<int>(l.missing.size() + l.unexpected.size()) + (!l.scanned && (l.units > 0 || l.stlMax > 0));
  return n;
}

ScanResult Scan(const Snapshot& s) {
  ScanResult r;
  for (const BoardState& b : s.boards) {
    for (const LineState& l : b.lines) {
      ScanLine out;
      out.board = b.config.number;
      out.line = l.line;
      out.stlMax = l.stlMax;
      // The cases are tried in order, and highestId stays 0 (the line is not scanned) when the
      // board is not open, the words were not read, the SCR shows nothing polled, or there is no
      // SCR and StlMax is not positive.
      if (b.check != VX_OK) {
        out.note = "board not open";
      } else if (!l.wordsRead) {
        out.note = "the line's words cannot be read";
      } else if (l.scrKnown) {
        out.highestId = l.MaxId();
        if (out.highestId == 0) out.note = "line not started: nothing is polled";
      } else if (l.stlMax > 0) {
        // StlMax is clamped to the link's highest ID, so the ID loops below stay within the link's
        // ID range whatever Vexa.ini says.
        out.highestId = std::min(l.stlMax, wire::kMaxLinkId);
        out.note = "start state unknown on this board type: IDs 1.." + std::to_string(out.highestId) +
                   " (StlMax) read as polled";
      } else {
        out.note = "no StlMax: nothing is polled";
      }
      // A down link leaves the line scanned, so every configured ID is reported as silent; only
      // the note changes, and it replaces the StlMax note.
      if (out.highestId > 0 && (l.ssrKnown && (l.ssr & wire::kSsrLinkDown) != 0))
        out.note = "link down (SSR bit 15): no ID answers";
      out.scanned = out.highestId > 0;
      // Marks each in-range ID that some unit of this line claims; it is filled on an unscanned
      // line too, but only read on a scanned one.
      bool claimed[wire::kMaxLinkId + 2] = {};
      for (const UnitState& u : s.units) {
        if (u.config.board != out.board || u.config.line != out.line) continue;
        // Units are counted before the scanned check, so Differences can tell an unscanned line
        // that has units on it.
        ++out.units;
        ScanUnit su;
        su.name = u.config.section;
        su.ids = u.config.ids;
        for (int id : u.config.ids) {
          // IDs outside 1..kMaxLinkId are neither claimed nor checked, so on a scanned line a unit
          // whose IDs all lie outside that range counts as present.
          if (id < 1 || id > wire::kMaxLinkId) continue;
          claimed[id] = true;
          if (!out.scanned) continue;
          if (id > out.highestId)
            su.abovePoll.push_back(id);
          else if ((l.words[id] & wire::kStatusNoAnswer) != 0)
            su.silentIds.push_back(id);
        }
        if (!out.scanned) continue;
        if (su.silentIds.empty() && su.abovePoll.empty())
          out.present.push_back(su.name);
        else
          out.missing.push_back(su);
      }
      // Each polled ID whose no-answer bit is clear answers; an unclaimed one is unexpected and is
      // checked against every unit of the line whose last ID lies below it.
      for (int id = 1; id <= out.highestId && out.scanned; ++id) {
        if ((l.words[id] & wire::kStatusNoAnswer) != 0) continue;
        out.answering.push_back(id);
        if (claimed[id]) continue;
        out.unexpected.push_back(id);
        for (const UnitState& u : s.units)
          if (u.config.board == out.board && u.config.line == out.line && !u.config.ids.empty() &&
              u.config.ids.back() < id) {
            // Consecutive answering IDs after the unit's last one (spaced as its own IDs are).
            const int step = u.config.ids.size() > 1 ? u.config.ids[1] - u.config.ids[0] : 1;
            // Only the first two IDs set the step. Example: IDs 4,6 give step 2; an unclaimed
            // answering ID 8 leaves the loop empty and 8-6 divides by 2, so a hint; ID 10 also
            // needs ID 8 answering and unclaimed; ID 7 fails the division. A step of 0 or less
            // gives no hint.
            bool run = step > 0;
            for (int k = u.config.ids.back() + step; run && k < id; k += step)
              run = k <= wire::kMaxLinkId && !claimed[k] && (l.words[k] & wire::kStatusNoAnswer) == 0;
            if (run && step > 0 && (id - u.config.ids.back()) % step == 0)
              out.hints.push_back("ID " + std::to_string(id) + " answers after " + u.config.section + " (IDs " +
                                  IdList(u.config.ids) + "): " + u.config.section +
                                  " may have more IDs than Vexa.ini gives it (another model or kind?)");
          }
      }
      r.lines.push_back(std::move(out));
    }
  }
  return r;
}

std::string ScanText(const ScanResult& r) {
  std::string t;
  for (const ScanLine& l : r.lines) {
    t += "board " + std::to_string(l.board) + " line " + std::to_string(l.line) + ": ";
    if (!l.scanned) {
      t += "NOT SCANNED: " + l.note + "\n";
      continue;
    }
    t += "IDs 1.." + std::to_string(l.highestId) +
         " polled, answering: " + (l.answering.empty() ? std::string("none") : IdList(l.answering)) + "\n";
    if (!l.note.empty()) t += "  note: " + l.note + "\n";
    for (const std::string& name : l.present) t += "  ok          " + name + "\n";
    for (const ScanUnit& u : l.missing) {
      t += "  MISSING     " + u.name + " (IDs " + IdList(u.ids) + "):";
      if (!u.silentIds.empty()) t += " no answer on ID " + IdList(u.silentIds) + ";";
      if (!u.abovePoll.empty()) t += " ID " + IdList(u.abovePoll) + " above the line's highest ID, not polled;";
      // A unit is in missing only with a silent or unpolled ID, so the text always ends in ';',
      // which this turns into the newline.
      t.back() = '\n';
    }
    for (int id : l.unexpected)
      t += "  UNEXPECTED  ID " + std::to_string(id) + " answers, no unit of Vexa.ini has it\n";
    for (const std::string& h : l.hints) t += "  hint: " + h + "\n";
  }
  t += std::string("kinds: ") + kKindNote + "\n";
  const int n = r.Differences();
  t += n == 0 ? "scan: every configured unit answers and nothing else does\n"
              : "scan: " + std::to_string(n) + " difference" + (n == 1 ? "" : "s") + "\n";
  return t;
}

std::string ScanJson(const Snapshot& s, const ScanResult& r) {
  // Folder, names, notes and hints go through JsonQuote, so the object stays valid JSON whatever
  // bytes they hold.
  std::string j = "{\"folder\":" + JsonQuote(s.folder) + ",\"lines\":[";
  for (size_t i = 0; i < r.lines.size(); ++i) {
    const ScanLine& l = r.lines[i];
    j += (i ? "," : "") + std::string("{\"board\":") + std::to_string(l.board) + ",\"line\":" + std::to_string(l.line) +
         ",\"scanned\":" + (l.scanned ? "true" : "false") + ",\"highest_id\":" + std::to_string(l.highestId) +
         ",\"note\":" + (l.note.empty() ? std::string("null") : JsonQuote(l.note)) +
         ",\"answering\":" + JsonIds(l.answering) + ",\"present\":[";
    for (size_t k = 0; k < l.present.size(); ++k) j += (k ? "," : "") + JsonQuote(l.present[k]);
    j += "],\"missing\":[";
    for (size_t k = 0; k < l.missing.size(); ++k) {
      const ScanUnit& u = l.missing[k];
      j += (k ? "," : "") + std::string("{\"name\":") + JsonQuote(u.name) + ",\"ids\":" + JsonIds(u.ids) +
           ",\"not_answering\":" + JsonIds(u.silentIds) + ",\"not_polled\":" + JsonIds(u.abovePoll) + "}";
    }
    j += "],\"unexpected\":" + JsonIds(l.unexpected) + ",\"hints\":[";
    for (size_t k = 0; k < l.hints.size(); ++k) j += (k ? "," : "") + JsonQuote(l.hints[k]);
    j += "]}";
  }
  j += "],\"kinds\":" + JsonQuote(kKindNote) + ",\"differences\":" + std::to_string(r.Differences()) + "}";
  return j;
}

}  // namespace vexactl
