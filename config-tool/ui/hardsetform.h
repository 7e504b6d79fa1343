// The hardware dialog: changes the boards and lines of the open document.
#pragma once

#include <QDialog>

#include "config-tool/core/model.h"

class QPushButton;

namespace vexaui {

class TBoardTable;
class TMainForm;

class THardSetForm : public QDialog {
    Q_OBJECT
public:
    THardSetForm(vexacfg::ConfigModel& model, TMainForm* main);

    // Shows the dialog modally, rebuilt from the global board settings; true on OK.
    bool Run();

    TBoardTable* table = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnNo = nullptr;

    void btnOkClick();

private:
    vexacfg::ConfigModel& m_model;
    TMainForm* m_main;
};

}  // namespace vexaui
