// The hardware dialog: changes the boards and lines of the open document.
#pragma once

#include <QDialog>

#include "config-tool/core/model.h"

class QPushButton;

namespace vexaui {

class TBoardTable;

class THardSetForm : public QDialog {
  Q_OBJECT
 public:
  THardSetForm(vexacfg::ConfigModel& model, QWidget* parent);

  // Shows the dialog modally, rebuilt from the global board settings; true on OK, with the
  // new settings in the global board settings.
  bool Run();

  TBoardTable* table = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnNo = nullptr;

  void btnOkClick();
};

}  // namespace vexaui
