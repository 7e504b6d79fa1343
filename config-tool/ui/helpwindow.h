// The short manual bundled with the tool (a Qt resource), shown in a browser window.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace vexaui {

class THelpWindow : public QDialog {
  Q_OBJECT
 public:
  explicit THelpWindow(QWidget* parent);
  QTextBrowser* Browser() const { return m_browser; }

 private:
  QTextBrowser* m_browser = nullptr;
};

// The manual's resource path.
inline constexpr const char* kManualResource = "qrc:/help/manual.html";

}  // namespace vexaui
