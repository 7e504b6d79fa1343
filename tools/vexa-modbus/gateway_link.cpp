/*
 * Loads libVexa and keeps, for each configured board, its board library in a list indexed like
 * m_boards, then reads whole lines through those libraries and writes DIO units through libVexa's
 * exports. Attach must come first: it joins the presence if not already held, loads libVexa as an
 * observer when writeUnits is empty, binds the libraries and opens the write units. Detach undoes
 * all of it, and Refresh runs Detach then Attach to reload.
 */
#include "tools/vexa-modbus/gateway_link.h"

#include "support/platform/dynlib.h"
#include "tools/vexactl/result_names.h"

namespace vexamodbus {
namespace {

constexpr uint16_t kScrMaxId = 0x3F;       // the line's highest ID; 0 while it is stopped
constexpr uint16_t kSsrLinkDown = 0x8000;

}  // namespace

bool GatewayLink::Attach(const vexactl::Config& config, const std::vector<int>& writeUnits, std::string* error) {
  if (!m_presence.Held() && !m_presence.Join(error)) return false;
  if (!m_vexa.Load(writeUnits.empty(), error)) return false;
  m_loaded = true;
  m_boards = config.boards;
  for (const vexactl::BoardConfig& b : config.boards) {
    vexactl::BoardLibrary lib;
    // A board that fails VX_CheckBoard or cannot bind keeps an empty entry, so the two lists stay
    // aligned and ReadLine refuses that board by its null handle.
    if (m_vexa.VX_CheckBoard(b.number) != VX_OK || !lib.Bind(b.kind, m_vexa.folder)) lib = vexactl::BoardLibrary{};
    m_libraries.push_back(lib);
  }
  for (int unit : writeUnits) {
    const uint32_t code = m_vexa.VX_DIO_Open(unit);
    // Units opened before the failing one stay in m_open, so Detach still closes them.
    if (code != VX_OK) {
      const char* name = vexactl::ResultName(code);
      *error = "VX_DIO_Open(" + std::to_string(unit) + "): " + (name != nullptr ? name : "result") + " (" +
               std::to_string(code) + ")";
      return false;
    }
    m_open.push_back(unit);
  }
  return true;
}

void GatewayLink::Detach() {
  for (int unit : m_open) m_vexa.VX_DIO_Close(unit);
  m_open.clear();
  for (const vexactl::BoardLibrary& lib : m_libraries) platform::FreeLibrary(lib.handle);
  m_libraries.clear();
  if (m_loaded) platform::FreeLibrary(m_vexa.handle);
  m_vexa = vexactl::VexaLibrary{};
  m_loaded = false;
}

void GatewayLink::Refresh(const vexactl::Config& config) {
  // If the re-Attach fails before loading, m_loaded stays false and later Refresh calls return
  // here at once.
  if (!m_loaded || !m_open.empty() || m_presence.Applications() <= 0) return;
  bool missing = false;
  for (const vexactl::BoardConfig& b : m_boards) missing = missing || m_vexa.VX_CheckBoard(b.number) != VX_OK;
  if (!missing) return;
  Detach();
  std::string error;
  Attach(config, {}, &error);
}

bool GatewayLink::ReadLine(int board, int line, uint16_t words[192]) {
  for (size_t i = 0; i < m_boards.size() && i < m_libraries.size(); ++i) {
    const vexactl::BoardConfig& b = m_boards[i];
    const vexactl::BoardLibrary& lib = m_libraries[i];
    if (b.number != board) continue;
    if (lib.handle == nullptr || line < 1 || line > b.lineMax) return false;
    // A line that is not started, or whose link is down, has no values to give: its words are
    // what the last cycle left, or zeros, with status words that do not tell.
    const int no = b.libBoardNo, k = line - 1;
    uint16_t scr = 0, ssr = 0;
    if (lib.VX_GetSCR != nullptr && (lib.VX_GetSCR(no, k, &scr) != 0 || (scr & kScrMaxId) == 0)) return false;
    if (lib.VX_GetSSR != nullptr && lib.VX_GetSSR(no, k, &ssr) == 0 && (ssr & kSsrLinkDown) != 0) return false;
    return lib.VX_read(no, k, 0, 192, words) == 0;
  }
  return false;
}

uint32_t GatewayLink::WriteDio(int unit, uint16_t value) { return m_vexa.VX_DIO_OutData(unit, value); }

uint32_t GatewayLink::ReadDioOutput(int unit, uint16_t* value) { return m_vexa.VX_DIO_InOData(unit, value); }

}  // namespace vexamodbus
