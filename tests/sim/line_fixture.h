// A unit model on line 2 of a real VX20Mst device file, driven from the master side: the test
// writes output words, steps link cycles and reads the unit's input and status words.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/device.h"
#include "sim/unit_model.h"
#include "tests/common/temp_dir.h"

namespace simtest {

class LineFixture : public testutil::TempDirTest {
 protected:
  static constexpr uint32_t kWindow = 2048;  // line 2

  void SetUp() override {
    TempDirTest::SetUp();
    ASSERT_TRUE(sim::Device::MakeDeviceDir());
    std::string path;
    ASSERT_TRUE(sim::Device::PathOf("VX20Drv0", &path));
    ASSERT_TRUE(m_dev.Create(path, wire::BoardType::VX20Mst));
  }

  // Builds the model of a unit on line 2; fails the test when it cannot.
  void Make(int kind, const std::string& model, std::vector<int> ids) {
    std::string error;
    m_unit = sim::MakeUnitModel({kind, 1, model, 1, 2, std::move(ids)}, &error);
    ASSERT_TRUE(m_unit) << error;
  }
  void Set(const std::string& key, const std::string& value) {
    std::string error;
    ASSERT_TRUE(m_unit->Set(key, value, &error)) << key << "=" << value << ": " << error;
  }
  void Step(int cycles = 1) {
    sim::LineWords words(m_dev.Image(), kWindow);
    for (int i = 0; i < cycles; ++i) m_unit->Cycle(words);
  }

  void Out(int id, uint16_t value) { m_dev.Image().PokeWord(kWindow + 64 + id, value); }
  uint16_t OutWord(int id) { return m_dev.Image().PeekWord(kWindow + 64 + id); }
  uint16_t In(int id) { return m_dev.Image().PeekWord(kWindow + 128 + id); }
  uint16_t Stat(int id) { return m_dev.Image().PeekWord(kWindow + id); }
  void PokeIn(int id, uint16_t value) { m_dev.Image().PokeWord(kWindow + 128 + id, value); }

  sim::Device m_dev;
  std::unique_ptr<sim::UnitModel> m_unit;
};

}  // namespace simtest
