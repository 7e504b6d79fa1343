// Small helpers shared by the configuration-core tests: a private working folder per test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/common/temp_dir.h"

namespace vexacfg_test {

// A fresh folder under the temp dir; removed when the test passed, kept when it failed.
using TempFolder = testutil::TempFolder;

inline std::string ReadAll(const std::string& path) { return testutil::ReadFile(path); }
inline void WriteAll(const std::string& path, const std::string& bytes) { testutil::WriteFile(path, bytes); }

}  // namespace vexacfg_test

#include "config-tool/core/inifiles.h"
#include "config-tool/core/model.h"
#include "config-tool/core/modeltable.h"
#include "config-tool/core/placement.h"

namespace vexacfg_test {

// A model with the shipped unit model table loaded (build/bin/ModelTbl.ini).
inline std::unique_ptr<vexacfg::ConfigModel> ModelWithTable() {
  auto m = std::make_unique<vexacfg::ConfigModel>();
  std::string error;
  EXPECT_TRUE(vexacfg::LoadModelTable(*m, std::string(VEXA_TEST_BIN_DIR) + "/ModelTbl.ini", &error)) << error;
  m->ClearLayout();
  return m;
}

// Board slot `slot` becomes board `no` of `kind`, every line with the given settings; the
// global and the document copies are the same afterwards.
inline void SetBoard(vexacfg::ConfigModel& m, int slot, int no, int kind, int idAdd, int stlMax, int baud = 6,
                     int longFrame = 0, int retry = 0) {
  auto& b = m.Boards[slot];
  b.BoardNo = no;
  b.Kind = kind;
  b.LineCount = vexacfg::BoardKinds[kind].LineCount;
  for (auto& l : b.Lines) l = vexacfg::TLineConfig{idAdd, stlMax, baud, longFrame, retry};
  int count = 0;
  for (const auto& x : m.Boards) count += x.Used() ? 1 : 0;
  m.BoardCount = count;
  m.TakeOverBoards();
}

// Records what the placement operations tell the user.
class RecordingNotifier : public vexacfg::UserNotifier {
 public:
  void Message(Icon, const std::string& text) override { messages.push_back(text); }
  void Beep() override { ++beeps; }
  std::vector<std::string> messages;
  int beeps = 0;
};

// Drops palette type `type` on (b, l, s) the way the document window does, then renumbers.
inline bool Drop(vexacfg::ConfigModel& m, int b, int l, int s, int type, RecordingNotifier* n, int channels = -1) {
  const vexacfg::TStlRec previous = m.Layout[b][l][s];
  vexacfg::TStlRec rec = m.Palette[type];
  rec.ChannelCount = channels >= 0 ? channels : vexacfg::DefaultChannelCount(rec);
  m.Layout[b][l][s] = rec;
  const bool ok = vexacfg::PlaceUnit(m, b, l, previous, s, n);
  if (!ok) m.Layout[b][l][s] = previous;
  vexacfg::RenumberUnits(m);
  vexacfg::RebuildIdLists(m, b, l);
  return ok;
}

}  // namespace vexacfg_test
