// The unit registry and unit base, linked directly: model selection from a unit section's Kind
// and the kind an OpenEx record is taken as. The encoder kind has two models, so it shows the
// selection; a stand-in class is registered for it, so the registry is seen without the unit's own checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/vexa/test_frame.h"
#include "tests/vexa/vexa_test_util.h"
#include "vexa/frame.h"
#include "vexa/satellite.h"
#include "vexa/stlmng.h"
#include "vexa/unit_exports.h"

using vexa::kKindRows;
using vexa::VXSatellite;
using vexa::VXStlMng;
using vexatest::Contains;
using vexatest::LogTexts;
using vexatest::TempFolder;

namespace {

// A unit of any kind with nothing of its own: its Create succeeds without a configuration check,
// so the registry and the base construction are seen alone.
class StandInUnit : public VXSatellite {
 public:
  explicit StandInUnit(const UnitConfig& config) : VXSatellite(config) {}
  int Create() override { return VX_OK; }
  void Destroy() override {}
};

VXSatellite* MakeStandIn(const UnitConfig& config) { return new StandInUnit(config); }

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    testutil::SetEnv("VEXA_RUNTIME_DIR", folder.runtime());
  }
  void TearDown() override {
    if (m_framed) vexatest::CloseFrame();
    for (int kind = 1; kind < kKindRows; ++kind)
      if (m_replaced[kind]) vexa::SetUnitFactory(kind, m_previous[kind]);
    testutil::SetEnv("VEXA_RUNTIME_DIR", "");
    std::filesystem::current_path(m_oldCwd);
  }
  // Brings the frame up on vexaIni with the stand-in class registered for `kind`.
  void Start(const std::string& vexaIni, int kind = VX_KIND_ENC) {
    folder.Write("Vexa.ini", vexaIni);
    ASSERT_TRUE(vexatest::OpenFrame());
    m_framed = true;
    m_previous[kind] = vexa::SetUnitFactory(kind, MakeStandIn);
    m_replaced[kind] = true;
  }
  VXSatellite* Unit(int kind, int unit) { return *vexa::Units().Slot(kind, unit); }

  TempFolder folder;

 private:
  std::filesystem::path m_oldCwd;
  bool m_framed = false;
  vexa::UnitFactory m_previous[kKindRows] = {};
  bool m_replaced[kKindRows] = {};
};

struct ModelCase {
  const char* name;
  int kind;
  const char* kindKey;  // the section's Kind line, "" for none
  int model;
  const char* logLine;
};

class ModelSelectionTest : public RegistryTest, public ::testing::WithParamInterface<ModelCase> {};

TEST_P(ModelSelectionTest, KindKeyPicksAModelOfTheUnitsKindOrItsDefault) {
  const ModelCase& c = GetParam();
  char kindName[260];
  VXStlMng::KindName(c.kind, kindName);
  Start(std::string("[") + kindName + "_2]\r\n" + c.kindKey + "Board=1\r\nLine=2\r\nId=5, 6\r\n", c.kind);
  ASSERT_EQ(vexa::OpenUnit(c.kind, 2), 0u);
  const VXSatellite* u = Unit(c.kind, 2);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->model, c.model);
  char modelName[260];
  VXStlMng::ModelName(c.model, modelName);
  EXPECT_STREQ(u->modelName, modelName);
  EXPECT_TRUE(Contains(LogTexts(folder), c.logLine)) << c.logLine;
}

INSTANTIATE_TEST_SUITE_P(Cases, ModelSelectionTest,
                         ::testing::Values(ModelCase{"encLowerCase", VX_KIND_ENC, "Kind=enc\r\n", 260,
                                                     "##    ENC(2)-ENC: Board(1)-Line(2)-UseId(2): Id(5,6)"},
                                           ModelCase{"encaNamed", VX_KIND_ENC, "Kind=EnCa\r\n", 516,
                                                     "##    ENC(2)-ENCA: Board(1)-Line(2)-UseId(2): Id(5,6)"},
                                           ModelCase{"modelOfAnotherKind", VX_KIND_ENC, "Kind=DIO\r\n", 516,
                                                     "##    ENC(2)-ENCA: Board(1)-Line(2)-UseId(2): Id(5,6)"},
                                           ModelCase{"noKindKey", VX_KIND_ENC, "", 516,
                                                     "##    ENC(2)-ENCA: Board(1)-Line(2)-UseId(2): Id(5,6)"},
                                           ModelCase{"unknownName", VX_KIND_ENC, "Kind=ENCB\r\n", 516,
                                                     "##    ENC(2)-ENCA: Board(1)-Line(2)-UseId(2): Id(5,6)"},
                                           ModelCase{"dioWithEncName", VX_KIND_DIO, "Kind=enc\r\n", 257,
                                                     "##    DIO(2)-DIO: Board(1)-Line(2)-UseId(2): Id(5,6)"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, SectionKindTextIsMatchedByModelNameInTableOrder) {
  Start("[ENC_1]\r\nKind=  enca  \r\n[ENC_2]\r\nKind=SIO\r\n[ENC_3]\r\nKind=\r\n");
  UnitConfig config{};
  VXStlMng::ReadUnitSection(VX_KIND_ENC, 1, config);
  EXPECT_EQ(config.model, 516);
  VXStlMng::ReadUnitSection(VX_KIND_ENC, 2, config);
  EXPECT_EQ(config.model, 261);  // a model of another kind: the constructor replaces it
  VXStlMng::ReadUnitSection(VX_KIND_ENC, 3, config);
  EXPECT_EQ(config.model, -1);
  EXPECT_EQ(config.board, -1);
  EXPECT_EQ(config.line, -1);
  EXPECT_EQ(config.ids[0], -1);
  EXPECT_EQ(config.kind, VX_KIND_ENC);
  EXPECT_EQ(config.unit, 3);
}

TEST_F(RegistryTest, OpenExTakesTheRecordAsTheExportsKind) {
  Start("");
  UnitConfig config{};
  config.kind = VX_KIND_DIO;
  config.unit = 3;
  config.model = 260;
  config.board = 1;
  config.line = 1;
  config.ids[0] = 9;
  ASSERT_EQ(vexa::OpenUnitEx(VX_KIND_ENC, &config), 0u);
  EXPECT_EQ(Unit(VX_KIND_DIO, 3), nullptr);
  const VXSatellite* u = Unit(VX_KIND_ENC, 3);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->kind, VX_KIND_ENC);
  EXPECT_STREQ(u->name, "ENC(3)");
  EXPECT_EQ(u->model, 260);
  EXPECT_EQ(config.kind, VX_KIND_DIO);  // the caller's record is not changed

  // A DIO model in the record of an encoder: the encoder's default model.
  config.unit = 4;
  config.model = 257;
  ASSERT_EQ(vexa::OpenUnitEx(VX_KIND_ENC, &config), 0u);
  EXPECT_EQ(Unit(VX_KIND_ENC, 4)->model, 516);
  const auto texts = LogTexts(folder);
  EXPECT_TRUE(Contains(texts, "**   ENC(3)--- VX_ENC_OpenEx"));
  EXPECT_TRUE(Contains(texts, "##    ENC(3)-ENC: Board(1)-Line(1)-UseId(1): Id(9)"));
  EXPECT_TRUE(Contains(texts, "##    ENC(3) VX_ENC_OpenEx End: Ret(0h)"));
  EXPECT_TRUE(Contains(texts, "##    ENC(4)-ENCA: Board(1)-Line(1)-UseId(1): Id(9)"));
}

TEST_F(RegistryTest, ExtremeBoardAndLineNumbersFailTheCheck) {
  Start("[VEXA]\r\nBoard=1\r\n");
  UnitConfig config{};
  config.unit = 1;
  config.ids[0] = 5;
  const int extremes[][2] = {{INT32_MIN, 1}, {1, INT32_MIN}, {INT32_MAX, INT32_MAX}, {0, 0}, {2, 1}};
  for (const auto& e : extremes) {
    config.board = e[0];
    config.line = e[1];
    EXPECT_EQ(vexa::OpenUnitEx(VX_KIND_DIO, &config), 9u) << e[0] << " " << e[1];
    EXPECT_EQ(Unit(VX_KIND_DIO, 1), nullptr);
  }
  EXPECT_TRUE(Contains(LogTexts(folder), "##    DIO(1)-DIO: Board(-2147483648)-Line(1)-UseId(1): Id(5)"));
}

TEST_F(RegistryTest, KindWithoutAClassCannotBeOpened) {
  Start("[ENC_1]\r\nBoard=1\r\nLine=1\r\nId=5\r\n");
  vexa::SetUnitFactory(VX_KIND_ENC, nullptr);
  EXPECT_EQ(vexa::OpenUnit(VX_KIND_ENC, 1), 6u);
  EXPECT_EQ(Unit(VX_KIND_ENC, 1), nullptr);
  EXPECT_EQ(vexa::CloseUnit(VX_KIND_ENC, 1), 2u);
  // Kinds outside the table have no slot and no class.
  EXPECT_EQ(vexa::SetUnitFactory(7, MakeStandIn), nullptr);
  EXPECT_EQ(vexa::SetUnitFactory(-1, MakeStandIn), nullptr);
  EXPECT_EQ(vexa::MakeUnit(7, UnitConfig{}), nullptr);
}

}  // namespace
