#include "config-tool/ui/helpwindow.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// The resource lives in a static library: registered by hand before its first use.
static void InitHelpResource() { Q_INIT_RESOURCE(help); }

namespace vexaui {

THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent) {
  InitHelpResource();
  setObjectName(QStringLiteral("HelpWindow"));
  setWindowTitle(QStringLiteral("使い方"));
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  m_browser = new QTextBrowser(this);
  m_browser->setObjectName(QStringLiteral("HelpBrowser"));
  m_browser->setOpenExternalLinks(false);
  m_browser->setSource(QUrl(QString::fromLatin1(kManualResource)));
  box->addWidget(m_browser);
  resize(640, 560);
}

}  // namespace vexaui
