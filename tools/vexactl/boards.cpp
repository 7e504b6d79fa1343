/*
 * Builds one BoardIdentity per configured board. Each holds the VX_CheckBoard result, the loaded
 * library's path and identity texts, and, for boards that check OK, the VX_BoardInfo record
 * decoded as little-endian 32-bit words. The list can then be rendered as text or as JSON.
 * libraries is matched to config.boards by index; a missing entry or a null handle leaves the
 * library fields empty, which both renderers report as a library that is not loaded.
 */
#include "tools/vexactl/boards.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "tools/vexactl/result_names.h"
#include "tools/vexactl/snapshot.h"

namespace vexactl {
namespace {

// The record of a 64-bit build is 40 bytes (28 in a 32-bit one); the buffer leaves room beyond
// it, since its content is the driver's.
constexpr size_t kInfoBytes = 40;
// Size of the buffer for each identity text; the last byte is always forced to NUL.
constexpr size_t kTextBytes = 256;

// An identity text: the library copies a fixed text with its NUL into a buffer it is not told
// the size of, so the buffer is large and the text is cut at its end in any case.
template <typename Fn>
std::string Text(Fn fn) {
  // A library without that export yields an empty text.
  if (fn == nullptr) return "";
  char buffer[kTextBytes] = {};
  fn(buffer);
  // Forcing the final NUL ends the string even if the library wrote no terminator within the
  // buffer.
  buffer[kTextBytes - 1] = '\0';
  return buffer;
}

// A known code prints as its name with the number in parentheses; an unknown one prints as
// "result" and the number.
std::string Code(uint32_t code) {
  const char* name = ResultName(code);
  return name != nullptr ? std::string(name) + " (" + std::to_string(code) + ")" : "result " + std::to_string(code);
}

std::string Hex32(uint32_t v) {
  char t[16];
  std::snprintf(t, sizeof t, "%08" PRIX32 "h", v);
  return t;
}

}  // namespace

std::vector<BoardIdentity> ReadBoardIdentities(const Config& config, const VexaLibrary& vexa,
                                               const std::vector<BoardLibrary>& libraries) {
  std::vector<BoardIdentity> out;
  for (size_t i = 0; i < config.boards.size(); ++i) {
    BoardIdentity b;
    b.config = config.boards[i];
    // The check runs for every board, even one with no loaded library, so its result can explain
    // why.
    b.check = vexa.VX_CheckBoard(b.config.number);
    if (i < libraries.size() && libraries[i].handle != nullptr) {
      const BoardLibrary& lib = libraries[i];
      b.libraryFile = lib.path;
      b.boardName = Text(lib.VX_boardname);
      b.dllName = Text(lib.VX_dllname);
      b.version = Text(lib.VX_version);
    }
    if (b.check == VX_OK) {
      // The record is zeroed and oversized; only the first kInfoBytes are decoded, which gives 40
      // / 4 = 10 words.
      unsigned char record[256] = {};
      b.infoResult = vexa.VX_BoardInfo(b.config.number, record);
      // Bytes 01 02 03 04 become the word 04030201h.
      if (b.infoResult == VX_OK)
        for (size_t k = 0; k + 4 <= kInfoBytes; k += 4)
          b.info.push_back(uint32_t{record[k]} | uint32_t{record[k + 1]} << 8 | uint32_t{record[k + 2]} << 16 |
                           uint32_t{record[k + 3]} << 24);
    }
    out.push_back(std::move(b));
  }
  return out;
}

std::string BoardsText(const std::vector<BoardIdentity>& boards) {
  std::string t;
  for (const BoardIdentity& b : boards) {
    t += "board " + std::to_string(b.config.number) + ": Kind " + b.config.kind + ", board " +
         std::to_string(b.config.libBoardNo) + " of its library, " + std::to_string(b.config.lineMax) + " line(s)\n";
    // An empty library path gets only the check line; names and info are skipped for that board.
    if (b.libraryFile.empty()) {
      t += "  library:  not loaded (" + Code(b.check) + ")\n";
      continue;
    }
    t += "  library:  " + b.libraryFile + "\n";
    t += "  name:     " + b.boardName + "\n  dll name: " + b.dllName + "\n  version:  " + b.version + "\n";
    // A board that does not check OK shows its check code; a failed BoardInfo shows that call's
    // code instead of words.
    if (b.check != VX_OK) {
      t += "  board:    not open (" + Code(b.check) + ")\n";
    } else if (b.infoResult != VX_OK) {
      t += "  info:     VX_BoardInfo: " + Code(b.infoResult) + "\n";
    } else {
      t += "  info:    ";
      for (uint32_t w : b.info) t += " " + Hex32(w);
      t += "  (the driver's record, 32-bit words)\n";
    }
  }
  return t;
}

std::string BoardsJson(const std::string& folder, const std::vector<BoardIdentity>& boards) {
  std::string j = "{\"folder\":" + JsonQuote(folder) + ",\"boards\":[";
  for (size_t i = 0; i < boards.size(); ++i) {
    const BoardIdentity& b = boards[i];
    // An empty text becomes JSON null, so an unreached library reads as null rather than "".
    const auto text = [](const std::string& s) { return s.empty() ? std::string("null") : JsonQuote(s); };
    j += (i ? "," : "") + std::string("{\"board\":") + std::to_string(b.config.number) +
         ",\"kind\":" + JsonQuote(b.config.kind) + ",\"library_board\":" + std::to_string(b.config.libBoardNo) +
         ",\"check\":" + std::to_string(b.check) + ",\"library_file\":" + text(b.libraryFile) +
         ",\"board_name\":" + text(b.boardName) + ",\"dll_name\":" + text(b.dllName) +
         ",\"version\":" + text(b.version);
    // info_result and info are given only when the check passed; a failed BoardInfo then shows its
    // code with an empty info array.
    if (b.check == VX_OK) {
      j += ",\"info_result\":" + std::to_string(b.infoResult) + ",\"info\":[";
      for (size_t k = 0; k < b.info.size(); ++k) j += (k ? "," : "") + std::to_string(b.info[k]);
      j += "]}";
    } else {
      j += ",\"info_result\":null,\"info\":null}";
    }
  }
  return j + "]}";
}

}  // namespace vexactl
