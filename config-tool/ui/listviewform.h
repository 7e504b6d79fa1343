// The unit list: a read-only table of the units of one board line.
#pragma once

#include <QWidget>

#include "config-tool/core/model.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace vexaui {

class TMainForm;

class TListViewForm : public QWidget {
    Q_OBJECT
public:
    TListViewForm(vexacfg::ConfigModel& model, TMainForm* main);

    QComboBox* cmbBoard = nullptr;
    QComboBox* cmbLine = nullptr;
    QLabel* lblProtocol = nullptr;
    QTableWidget* sgrView = nullptr;

    // Reloads the grid from the chosen board and line and scrolls it to the top.
    void Reload();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    vexacfg::ConfigModel& m_model;
    TMainForm* m_main;
};

}  // namespace vexaui
