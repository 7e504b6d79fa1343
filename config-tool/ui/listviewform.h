// The unit list: a read-only table of the units of one board line.
#pragma once

#include <QWidget>

#include "config-tool/core/model.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace vexaui {

class TListViewForm : public QWidget {
  Q_OBJECT
 public:
  // Posts its window messages to `messages` (the main window).
  TListViewForm(const vexacfg::ConfigModel& model, QObject* messages);

  QComboBox* cmbBoard = nullptr;
  QComboBox* cmbLine = nullptr;
  QLabel* lblProtocol = nullptr;
  QTableWidget* sgrView = nullptr;

  // Reloads the grid from the chosen board and line and scrolls it to the top.
  void Reload();
  // Room for every column of the grid and the controls above and below it.
  QSize sizeHint() const override;

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  // The grid's own column widths, the least each column gets.
  static constexpr int kColumnWidths[5] = {72, 36, 45, 126, 162};
  // The widths the user set last, else the widths of the texts.
  void SizeColumns();

  const vexacfg::ConfigModel& m_model;
  QObject* m_messages;
  bool m_sizing = false;  // the tool, not the user, is setting the widths
};

}  // namespace vexaui
