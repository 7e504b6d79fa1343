// The multi-function unit dialog: up to four modules on one slot.
#pragma once

#include <QDialog>

#include <array>
#include <string>

#include "config-tool/core/model.h"
#include "config-tool/ui/slotref.h"

class QComboBox;
class QLabel;

namespace vexaui {

class TSlvMstForm : public QDialog {
  Q_OBJECT
 public:
  TSlvMstForm(vexacfg::ConfigModel& model, QWidget* parent);

  // Shows the dialog modally for the modules on slot `at`; on OK stores them into the
  // layout and returns true.
  bool Edit(const TSlotRef& at);

  QLabel* pnPid = nullptr;
  std::array<QComboBox*, 4> cmbUnit{};

  void cmbUnitChange(int tag);
  void btnOkClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::array<std::string, 4> Chosen() const;

  vexacfg::ConfigModel& m_model;
  TSlotRef m_at;       // the slot being edited
  int m_oldCount = 0;  // position count of the modules stored for the slot when the dialog opened
};

}  // namespace vexaui
