// The multi-function unit dialog: up to four modules on one slot.
#pragma once

#include <QDialog>

#include <array>
#include <string>

#include "config-tool/core/model.h"

class QComboBox;
class QLabel;

namespace vexaui {

class TSlvMstForm : public QDialog {
    Q_OBJECT
public:
    TSlvMstForm(vexacfg::ConfigModel& model, QWidget* parent);

    QLabel* pnPid = nullptr;
    std::array<QComboBox*, 4> cmbUnit{};

    void cmbUnitChange(int tag);
    void btnOkClick();

    // Position count of the modules stored for the slot when the dialog opened.
    int OldCount() const { return m_oldCount; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    std::array<std::string, 4> Chosen() const;

    vexacfg::ConfigModel& m_model;
    int m_oldCount = 0;
};

}  // namespace vexaui
