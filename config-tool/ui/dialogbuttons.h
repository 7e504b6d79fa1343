// The OK/Cancel row of the VexaConfig dialogs.
#pragma once

#include <QString>

class QDialogButtonBox;
class QPushButton;
class QWidget;

namespace vexaui {

// A button box with "OK" (object name btnOk, the default button) and "キャンセル" (object
// name `cancelName`, never the default), laid out in the platform's order. The caller connects
// the buttons' clicked signals: OK to its own check, Cancel usually to reject.
struct TOkCancel {
  QDialogButtonBox* box = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
};
TOkCancel MakeOkCancel(QWidget* parent, const QString& cancelName);

}  // namespace vexaui
