// The About box.
#pragma once

#include <QDialog>

namespace vexaui {

class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(QWidget* parent);
};

}  // namespace vexaui
