// The validation dock: the rules of vexaconfig-check run on the open document (the Vexa.ini
// image a save would write), each problem listed with its file, section, board line and ID;
// activating a problem leads to its slot.
#pragma once

#include <QDockWidget>
#include <QStringList>
#include <vector>

#include "config-tool/core/configcheck.h"
#include "config-tool/ui/slotref.h"

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace vexaui {

class TValidationDock : public QDockWidget {
  Q_OBJECT
 public:
  explicit TValidationDock(QWidget* parent);

  // Checks what a save of `model` writes (`haveModels`: the model table was read, so model
  // names are checked) and lists the problems; shows the dock when problems appear.
  void Check(const vexacfg::ConfigModel& model, bool haveModels);
  // No document: an empty list.
  void Clear();
  const std::vector<vexacfg::TCheckProblem>& Problems() const { return m_problems; }
  // The problems of the files (not of this computer), one line each, for the save question.
  QStringList FileProblems() const;

 signals:
  // A problem was double-clicked (or Enter pressed on it): its slot.
  void GoTo(const TSlotRef& at);

 private:
  void Activated(QTreeWidgetItem* item);

  QLabel* m_header = nullptr;
  QTreeWidget* m_list = nullptr;
  std::vector<vexacfg::TCheckProblem> m_problems;
};

}  // namespace vexaui
