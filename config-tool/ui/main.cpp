// VexaConfig: the configuration tool's desktop program.
//
//   VexaConfig [FOLDER] [--online]
//
// FOLDER opens the configuration there as ファイル → 開く does; --online then switches the
// online view on.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QTimer>

#include "config-tool/core/model.h"
#include "config-tool/ui/mainform.h"
#include "config-tool/ui/messages.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(vexaui::kAppTitle));
  QCommandLineParser args;
  args.addHelpOption();
  args.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("configuration folder to open"),
                             QStringLiteral("[FOLDER]"));
  const QCommandLineOption online(QStringLiteral("online"), QStringLiteral("switch the online view on"));
  args.addOption(online);
  args.process(app);
  vexacfg::ConfigModel model;
  vexaui::TMainForm form(model);
  form.showMaximized();
  if (!args.positionalArguments().isEmpty()) {
    const QString folder = QFileInfo(args.positionalArguments().first()).absoluteFilePath();
    const bool on = args.isSet(online);
    QTimer::singleShot(0, &form, [&form, folder, on] {
      form.OpenRecent(folder);
      if (on && form.Document()) form.SetOnlineView(true);
    });
  }
  return app.exec();
}
