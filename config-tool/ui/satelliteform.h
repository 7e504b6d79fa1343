// The unit settings dialog: channel count and model of one unit.
#pragma once

#include <QDialog>

#include <array>

#include "config-tool/core/model.h"

class QComboBox;
class QLabel;
class QRadioButton;

namespace vexaui {

class TSatelliteForm : public QDialog {
    Q_OBJECT
public:
    TSatelliteForm(vexacfg::ConfigModel& model, QWidget* parent);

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
    void FillModels(int channels, bool leaveOutKsm);
    void FillChannels(int selectIndex);

    vexacfg::ConfigModel& m_model;
    int m_unitNo = 0;       // the hidden fields of the dialog
    QString m_idList;
};

}  // namespace vexaui
