// The board table both hardware dialogs show: four board rows, each with a kind list and the
// rows of its lines (duplex, slave count, speed, long frame, retry count).
#pragma once

#include <QWidget>

#include <array>

#include "config-tool/core/model.h"

class QComboBox;
class QFrame;
class QGridLayout;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace vexaui {

// Up-down control bound to an edit: its position (0..63) is the edit's number.
class TUpDown : public QWidget {
  Q_OBJECT
 public:
  TUpDown(QLineEdit* buddy, QWidget* parent);
  int Position() const { return m_pos; }
  void SetPosition(int pos);

 private:
  void Step(int delta);
  QLineEdit* m_buddy;
  QToolButton* m_up;
  QToolButton* m_down;
  int m_pos = 0;
};

class TBoardTable : public QWidget {
  Q_OBJECT
 public:
  // `hardware`: the table of the hardware dialog (line panels that mark existing lines,
  // up-downs resting at 63 instead of 0, refusal to leave a board unused before a used one).
  TBoardTable(vexacfg::ConfigModel& model, bool hardware, QWidget* parent);

  struct LineRow {
    QFrame* pnl = nullptr;
    QRadioButton* rdoAll = nullptr;
    QRadioButton* rdoHalf = nullptr;
    QLineEdit* edtStlCnt = nullptr;
    TUpDown* updStlCnt = nullptr;
    QComboBox* cmbBaudrate = nullptr;
    QComboBox* cmbLongFrame = nullptr;
    QComboBox* cmbRetryCnt = nullptr;
    bool marked = false;  // the line exists in the document (hardware dialog)
  };
  std::array<QComboBox*, vexacfg::kBoardSlots> cmbBoard{};
  std::array<std::array<LineRow, vexacfg::kLinesPerBoard>, vexacfg::kBoardSlots> rows;

  // Every board row to "未使用", every line row to full duplex with the up-down at
  // `updown`, the retry list at `retryIndex`, everything disabled, no marks.
  void Reset(int updown, int retryIndex);
  // Fills the rows from the global board settings and marks their existing lines.
  void LoadFromBoards();
  // Reads the rows into the global board settings (Boards, BoardCount) and returns true.
  // The hardware table first checks every slave count and that no count cuts off a placed
  // unit. False, with the message shown and the settings untouched, when a check fails or
  // no board is set up.
  bool Commit();

  // True while a check message is up, so leaving an edit for the box does not check twice.
  bool checking = false;

  void cmbBoard1Change(int row);
  // Checks the edit on leaving it; false when it was refused (focus put back).
  bool edtStlCnt1_1Exit(QLineEdit* edit);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildHeader(QGridLayout* grid);
  void BuildBoardRow(QGridLayout* grid, int row);
  void BuildLineRow(QWidget* parent, int row, int line);
  bool RowSkipped(int row) const;
  // Reads the rows into `out` (zeroed first); returns the number of boards read.
  int ReadRows(vexacfg::BoardSet& out) const;
  // First line whose slave count would cut off a placed unit: false and the message shown.
  bool CheckOccupied(int row);
  // Whether every enabled slave-count edit holds a valid value (shows the message and
  // focuses the first bad one otherwise).
  bool CheckAllCounts();

  vexacfg::ConfigModel& m_model;
  bool m_hardware;
  bool m_loading = false;
};

}  // namespace vexaui
