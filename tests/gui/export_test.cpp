// エクスポート: the layout and the unit list as PDF, the unit list as CSV, named in the save
// dialog.
#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "config-tool/ui/seqvexaform.h"
#include "gui_steps.h"
#include "gui_test.h"
#include "guidriver.h"

using namespace vexaui;
using guitest::Tool;

namespace {

// Answers the next save dialog with `name` (in `filter` when given).
void AnswerExportDialog(const QString& name, const QString& filter = QString()) {
  guitest::OnModal([name, filter](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (!dialog) return false;
    if (!filter.isEmpty()) {
      for (const QString& f : dialog->nameFilters())
        if (f.contains(filter)) dialog->selectNameFilter(f);
    }
    dialog->selectFile(name);
    QMetaObject::invokeMethod(dialog, "accept");  // as the dialog's save button
    return true;
  });
}

}  // namespace

// The sample's two lines and eight units: the PDF has a page per line and one for the unit
// list; the CSV a caption row and a row per unit with board, line, IDs, section, kind, model
// and product name; a name without a suffix takes the filter's.
void TestVexaConfig::exportWritesPdfAndCsv() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QVERIFY(QFile::copy(QStringLiteral(VEXA_EXAMPLE_CONFIG_DIR "/Vexa.ini"), dir.filePath(QStringLiteral("Vexa.ini"))));
  Tool tool;
  guitest::AnswerFolderQuestion(dir.path());
  tool.Key(Qt::Key_O, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  QVERIFY(tool.Doc());
  auto* action = tool.main->findChild<QAction*>(QStringLiteral("FileExport1"));
  QVERIFY(action && action->isEnabled());

  const QString pdfPath = dir.filePath(QStringLiteral("layout.pdf"));
  AnswerExportDialog(pdfPath);
  action->trigger();
  QVERIFY(guitest::WaitNoModal());
  const QByteArray pdf = guitest::ReadAll(pdfPath);
  QVERIFY2(pdf.startsWith("%PDF"), pdf.left(16).constData());
  const qsizetype pages = QString::fromLatin1(pdf).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]")));
  QCOMPARE(pages, 3);
  QVERIFY(tool.main->statusBar()->currentMessage().contains(QStringLiteral("layout.pdf")));

  AnswerExportDialog(dir.filePath(QStringLiteral("units")), QStringLiteral("CSV"));
  action->trigger();
  QVERIFY(guitest::WaitNoModal());
  const QByteArray csvBytes = guitest::ReadAll(dir.filePath(QStringLiteral("units.csv")));
  QVERIFY(csvBytes.startsWith("\xEF\xBB\xBF"));  // UTF-8 that spreadsheet programs read as such
  const QString csv = QString::fromUtf8(csvBytes);
  const QStringList rows = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  QCOMPARE(rows.size(), 9);
  QCOMPARE(rows[0], QStringLiteral("ボード,ライン,ID,ユニット,種類,型式,製品名"));
  QVERIFY2(rows[1].startsWith(QStringLiteral("1,1,1,DIO_1,DIO,KVD16N,")), qPrintable(rows[1]));
  // A unit on several IDs keeps its ID list in one quoted field.
  QVERIFY2(csv.contains(QStringLiteral("1,2,\"20,21,22,23,24,25,26,27\",SIO_1,SIO,KVS2,")), qPrintable(csv));
}
