/*
 * Builds the shared OK/Cancel button box: OK in the accept role and default, Cancel in the reject
 * role under the caller's object name and without auto-default. Connecting the buttons is left to
 * the caller.
 */
#include "config-tool/ui/dialogbuttons.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace vexaui {

TOkCancel MakeOkCancel(QWidget* parent, const QString& cancelName) {
  TOkCancel row;
  row.box = new QDialogButtonBox(parent);
  row.ok = row.box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  row.ok->setObjectName(QStringLiteral("btnOk"));
  row.ok->setDefault(true);
  row.cancel = row.box->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
  row.cancel->setObjectName(cancelName);
  row.cancel->setAutoDefault(false);
  return row;
}

}  // namespace vexaui
