#include "tools/vexa-modbus/request_handler.h"

#include <algorithm>
#include <utility>

namespace vexamodbus {
namespace {

constexpr int kLineWords = 192;
// Reads of a line before a count that keeps changing its high word is given up (exception 04).
constexpr int kCountTries = 8;

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

RequestHandler::RequestHandler(const vexactl::Config& config, const RegisterMap& map, LinkAccess* link,
                               std::vector<bool> writable)
    : m_config(config), m_map(map), m_link(link), m_writable(std::move(writable)) {
  for (bool w : m_writable) m_anyWritable = m_anyWritable || w;
  const auto size = [&](Table t) { return static_cast<unsigned>(m_map.tables[static_cast<int>(t)].size()); };
  m_mapping = modbus_mapping_new(size(Table::kCoil), size(Table::kDiscreteInput), size(Table::kHolding),
                                 size(Table::kInput));
}

RequestHandler::~RequestHandler() { modbus_mapping_free(m_mapping); }

bool RequestHandler::Exception(modbus_t* ctx, const uint8_t* request, unsigned code) {
  ++m_counters.requests;
  ++m_counters.exceptions;
  if (modbus_reply_exception(ctx, request, code) < 0) {
    ++m_counters.closed;
    return false;
  }
  return true;
}

bool RequestHandler::ReadLineFor(const Range& range, int index, uint16_t* words) {
  const auto& [board, line] = m_map.lines[index];
  if (!m_link->ReadLine(board, line, words)) return false;
  // A unit writes a 32-bit count low word first, then the high word, while the line is read in
  // ascending order (high word first). Read again until the high words of every count the
  // request shows agree between two reads: the low word read between them belongs to them.
  uint16_t again[kLineWords];
  for (int tries = 0; tries < kCountTries; ++tries) {
    bool settled = true;
    if (!m_link->ReadLine(board, line, again)) return false;
    for (int a = range.first; a < range.first + range.count; ++a) {
      const Cell* c = m_map.At(range.table, a);
      if (c->count && c->line == index && c->highId != 0)
        settled = settled && again[static_cast<int>(Area::kInput) + c->highId] ==
                                 words[static_cast<int>(Area::kInput) + c->highId];
    }
    if (settled) return true;
    std::copy(again, again + kLineWords, words);
  }
  return false;
}

bool RequestHandler::Fill(const Range& range) {
  // Each line the request touches is read once (counts: until they hold still), so every value
  // of the reply is of one moment.
  uint16_t words[16][kLineWords];
  bool read[16] = {};
  bool counts = false;
  for (int a = range.first; a < range.first + range.count; ++a) {
    const Cell* c = m_map.At(range.table, a);
    if (c == nullptr || c->line < 0 || c->line >= 16) return false;
    counts = counts || c->count;
  }
  for (int a = range.first; a < range.first + range.count; ++a) {
    const Cell* c = m_map.At(range.table, a);
    if (!read[c->line]) {
      if (counts ? !ReadLineFor(range, c->line, words[c->line])
                 : !m_link->ReadLine(m_map.lines[c->line].first, m_map.lines[c->line].second, words[c->line]))
        return false;
      read[c->line] = true;
    }
    const uint16_t* lw = words[c->line];
    uint16_t w = lw[static_cast<int>(c->area) + c->id];
    if (c->count) {
      // Both halves from the same read of the line: a count never mixes two cycles' words.
      const uint16_t low = lw[static_cast<int>(Area::kInput) + c->lowId];
      const uint16_t high = c->highId != 0 ? lw[static_cast<int>(Area::kInput) + c->highId]
                                           : static_cast<uint16_t>((low & 0x8000) != 0 ? 0xFFFF : 0);
      w = c->highHalf ? high : low;
    }
    switch (range.table) {
      case Table::kCoil:
        m_mapping->tab_bits[a] = (w >> c->bit) & 1;
        break;
      case Table::kDiscreteInput:
        m_mapping->tab_input_bits[a] = (w >> c->bit) & 1;
        break;
      case Table::kHolding:
        m_mapping->tab_registers[a] = w;
        break;
      case Table::kInput:
        m_mapping->tab_input_registers[a] = w;
        break;
    }
  }
  return true;
}

bool RequestHandler::Writable(const Range& range) const {
  for (int a = range.first; a < range.first + range.count; ++a) {
    const Cell* c = m_map.At(range.table, a);
    // The DIO exports write the unit's first ID.
    if (c == nullptr || c->area != Area::kOutput || static_cast<size_t>(c->unit) >= m_writable.size() ||
        !m_writable[c->unit] || m_config.units[c->unit].ids.empty() || m_config.units[c->unit].ids[0] != c->id)
      return false;
  }
  return true;
}

bool RequestHandler::Write(const Range& range, const uint8_t* data, int function, uint16_t value) {
  if (range.table == Table::kHolding) {
    for (int i = 0; i < range.count; ++i) {
      const Cell* c = m_map.At(range.table, range.first + i);
      const uint16_t v = function == MODBUS_FC_WRITE_SINGLE_REGISTER ? value : Word(data + 2 * i);
      if (m_link->WriteDio(m_config.units[c->unit].unit, v) != 0) return false;
    }
    return true;
  }
  // Coils: each unit's output word read once, its bits changed, written once.
  std::vector<std::pair<int, uint16_t>> words;  // (unit number, new output word)
  for (int i = 0; i < range.count; ++i) {
    const Cell* c = m_map.At(range.table, range.first + i);
    const int unit = m_config.units[c->unit].unit;
    size_t k = 0;
    while (k < words.size() && words[k].first != unit) ++k;
    if (k == words.size()) {
      uint16_t w = 0;
      if (m_link->ReadDioOutput(unit, &w) != 0) return false;
      words.emplace_back(unit, w);
    }
    const bool on = function == MODBUS_FC_WRITE_SINGLE_COIL ? value == 0xFF00 : ((data[i / 8] >> (i % 8)) & 1) != 0;
    const uint16_t mask = static_cast<uint16_t>(1u << c->bit);
    words[k].second = on ? words[k].second | mask : words[k].second & ~mask;
  }
  for (const auto& [unit, w] : words)
    if (m_link->WriteDio(unit, w) != 0) return false;
  return true;
}

bool RequestHandler::Handle(modbus_t* ctx, const uint8_t* request, int length) {
  const int h = modbus_get_header_length(ctx);
  if (m_mapping == nullptr || h < 1 || length < h + 1) {
    ++m_counters.closed;
    return false;
  }
  // Over TCP the header's length field counts the unit identifier and the PDU, and its protocol
  // is 0. A frame that says otherwise leaves the stream out of step: what libmodbus took as its
  // end is not, and the next "request" would start inside it.
  if (h == 7 && (Word(request + 2) != 0 || Word(request + 4) != length - 6)) {
    ++m_counters.closed;
    return false;
  }
  const int function = request[h];
  const int pduLength = length - h;
  const bool fixed = pduLength == 5;  // function, address, quantity or value
  const int address = pduLength >= 3 ? Word(request + h + 1) : 0;
  const int quantity = pduLength >= 5 ? Word(request + h + 3) : 0;
  Range range{Table::kInput, address, quantity};
  int maxCount = MODBUS_MAX_READ_REGISTERS;
  switch (function) {
    case MODBUS_FC_READ_COILS:
    case MODBUS_FC_READ_DISCRETE_INPUTS:
      maxCount = MODBUS_MAX_READ_BITS;
      range.table = function == MODBUS_FC_READ_COILS ? Table::kCoil : Table::kDiscreteInput;
      break;
    case MODBUS_FC_READ_HOLDING_REGISTERS:
      range.table = Table::kHolding;
      break;
    case MODBUS_FC_READ_INPUT_REGISTERS:
      break;
    case MODBUS_FC_WRITE_SINGLE_COIL:
    case MODBUS_FC_WRITE_SINGLE_REGISTER:
    case MODBUS_FC_WRITE_MULTIPLE_COILS:
    case MODBUS_FC_WRITE_MULTIPLE_REGISTERS: {
      if (!m_anyWritable) return Exception(ctx, request, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
      const bool single = function == MODBUS_FC_WRITE_SINGLE_COIL || function == MODBUS_FC_WRITE_SINGLE_REGISTER;
      const bool bits = function == MODBUS_FC_WRITE_SINGLE_COIL || function == MODBUS_FC_WRITE_MULTIPLE_COILS;
      range.table = bits ? Table::kCoil : Table::kHolding;
      const uint16_t value = static_cast<uint16_t>(quantity);
      const uint8_t* data = request + h + 6;
      bool valid = false;
      if (single) {
        range.count = 1;
        valid = fixed && (function != MODBUS_FC_WRITE_SINGLE_COIL || value == 0xFF00 || value == 0);
      } else if (pduLength >= 6) {
        const int bytes = request[h + 5];
        const int max = bits ? MODBUS_MAX_WRITE_BITS : MODBUS_MAX_WRITE_REGISTERS;
        const int needed = bits ? (quantity + 7) / 8 : 2 * quantity;
        valid = quantity >= 1 && quantity <= max && bytes == needed && pduLength == 6 + bytes;
      }
      if (!valid) return Exception(ctx, request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
      if (!Writable(range)) return Exception(ctx, request, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
      if (!Write(range, data, function, value) || !Fill(range))
        return Exception(ctx, request, MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE);
      ++m_counters.writes;
      ++m_counters.requests;
      if (modbus_reply(ctx, request, length, m_mapping) < 0) {
        ++m_counters.closed;
        return false;
      }
      return true;
    }
    default:
      return Exception(ctx, request, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
  }
  if (!fixed || quantity < 1 || quantity > maxCount)
    return Exception(ctx, request, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
  if (!m_map.AllMapped(range.table, address, quantity))
    return Exception(ctx, request, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
  if (!Fill(range)) return Exception(ctx, request, MODBUS_EXCEPTION_GATEWAY_TARGET);
  ++m_counters.requests;
  if (modbus_reply(ctx, request, length, m_mapping) < 0) {
    ++m_counters.closed;
    return false;
  }
  return true;
}

}  // namespace vexamodbus
