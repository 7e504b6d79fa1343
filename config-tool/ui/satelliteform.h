// The unit settings dialog: channel count and model of one unit.
#pragma once

#include <QDialog>

#include <array>
#include <functional>

#include "config-tool/core/model.h"

class QComboBox;
class QLabel;
class QRadioButton;

namespace vexaui {

class TSatelliteForm : public QDialog {
  Q_OBJECT
 public:
  TSatelliteForm(const vexacfg::ConfigModel& model, QWidget* parent);

  // Shows the dialog modally for unit `rec`; on OK writes the chosen channel count and
  // model into it and returns true.
  // `check` (optional) tries a setting before the dialog closes: empty when it is taken, else
  // the reason it is refused, which the dialog shows and stays open.
  bool Edit(vexacfg::TStlRec& rec, std::function<QString(const vexacfg::TStlRec&)> check = {});

  QComboBox* cmbChannel = nullptr;
  QLabel* pnType = nullptr;
  QRadioButton* rdoHiSpeed = nullptr;
  QRadioButton* rdoNormal = nullptr;
  QComboBox* cmbUnitModel = nullptr;
  std::array<QLabel*, 16> pnPid{};

  void cmbChannelChange();
  void rdoSpeedClick();
  void btnOkClick();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  std::function<QString(const vexacfg::TStlRec&)> m_check;
  void FillModels(int channels, bool leaveOutKsm);
  void FillChannels(int selectIndex);

  const vexacfg::ConfigModel& m_model;
  vexacfg::TStlRec m_rec;  // the unit being edited
  int m_unitNo = 0;        // the hidden fields of the dialog
  QString m_idList;
};

}  // namespace vexaui
