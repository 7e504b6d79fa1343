// The bundled manual: F1 and ヘルプ → 使い方 open it; it names every shortcut the tool has.
#include <QAction>
#include <QMenu>
#include <QTest>
#include <QTextBrowser>

#include "config-tool/ui/helpwindow.h"
#include "gui_steps.h"
#include "gui_test.h"
#include "guidriver.h"

using namespace vexaui;
using guitest::Find;
using guitest::Tool;

// F1 opens the manual in a browser; its text covers the windows, the slot colours, the online
// view's states and every key sequence of the main window's actions; the menu entry opens the
// same window again.
void TestVexaConfig::helpOpensTheManual() {
  Tool tool;
  tool.Activate();
  tool.Key(Qt::Key_F1);
  QTRY_VERIFY(tool.main->HelpWindow() && tool.main->HelpWindow()->isVisible());
  THelpWindow* help = tool.main->HelpWindow();
  auto* browser = Find<QTextBrowser>(help, QStringLiteral("HelpBrowser"));
  QVERIFY(browser);
  const QString text = browser->toPlainText();
  for (const char* part : {"ウィンドウ", "スロットの色", "オンライン表示", "キーボード", "応答あり", "無応答", "異常",
                           "未設定", "不明", "リンクダウン", "検証結果"})
    QVERIFY2(text.contains(QString::fromUtf8(part)), part);
  int keys = 0;
  for (QAction* action : tool.main->findChildren<QAction*>())
    for (const QKeySequence& key : action->shortcuts()) {
      ++keys;
      QVERIFY2(text.contains(key.toString(QKeySequence::PortableText)),
               qPrintable(action->objectName() + QLatin1Char(' ') + key.toString()));
    }
  QVERIFY(keys > 0);
  help->close();
  QVERIFY(!help->isVisible());
  tool.main->findChild<QAction*>(QStringLiteral("HelpManual1"))->trigger();
  QTRY_VERIFY(help->isVisible());
  guitest::SaveScreen(help, QStringLiteral("help"));
  help->close();
}
