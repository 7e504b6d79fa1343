// VexaConfig: the configuration tool's desktop program.
#include <QApplication>

#include "config-tool/core/model.h"
#include "config-tool/ui/mainform.h"
#include "config-tool/ui/messages.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(vexaui::kAppTitle));
  vexacfg::ConfigModel model;
  vexaui::TMainForm form(model);
  form.showMaximized();
  return app.exec();
}
