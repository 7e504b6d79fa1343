/*
 * A modal dialog that edits the boards and lines through a TBoardTable inside a TFitScroll. The
 * table is refilled from the boards on each Run and written back only when Commit succeeds on OK.
 */
#include "config-tool/ui/hardsetform.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "config-tool/ui/boardtable.h"
#include "config-tool/ui/dialogbuttons.h"
#include "config-tool/ui/fitscroll.h"

namespace vexaui {

THardSetForm::THardSetForm(vexacfg::ConfigModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("HardSetForm"));
  setWindowTitle(QStringLiteral("ハードウェアの設定"));
  setModal(true);
  auto* lay = new QVBoxLayout(this);
  // Created without a parent; the TFitScroll's setWidget takes ownership of it.
  table = new TBoardTable(model, true, nullptr);
  lay->addWidget(new TFitScroll(table, this), 1);
  const TOkCancel buttons = MakeOkCancel(this, QStringLiteral("btnNo"));
  btnOk = buttons.ok;
  btnNo = buttons.cancel;
  lay->addWidget(buttons.box);
  connect(btnOk, &QPushButton::clicked, this, &THardSetForm::btnOkClick);
  connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
}

bool THardSetForm::Run() {
  // Reset and reloaded on every Run, so entries from a cancelled earlier run do not carry over.
  table->Reset(63, 0);
  table->LoadFromBoards();
  table->cmbBoard[0]->setFocus();
  return exec() == QDialog::Accepted;
}

void THardSetForm::btnOkClick() {
  // A failed Commit keeps the dialog open with the user's entries still in place.
  if (table->Commit()) accept();
}

}  // namespace vexaui
