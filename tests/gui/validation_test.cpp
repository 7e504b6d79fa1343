// The validation dock and find: the checker's rules on the open document, the way to a problem's slot,
// the re-run after an edit and the question before a save with problems.
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "config-tool/ui/messages.h"
#include "config-tool/ui/seqvexaform.h"
#include "config-tool/ui/validationdock.h"
#include "gui_steps.h"
#include "gui_test.h"
#include "guidriver.h"

using namespace vexaui;
using guitest::Find;
using guitest::Tool;

namespace {

// The sample configuration with DIO_3 (board 1, line 2, ID 5) naming a model the model table
// does not have: the document opened from it keeps that unit with a model no reader knows.
QString WriteSampleWithUnknownModel(const QString& dir) {
  const QString sample = QStringLiteral(VEXA_EXAMPLE_CONFIG_DIR);
  QByteArray ini = guitest::ReadAll(sample + QStringLiteral("/Vexa.ini"));
  const qsizetype section = ini.indexOf("[DIO_3]");
  const qsizetype at = section < 0 ? -1 : ini.indexOf("Model=KVD08M", section);
  if (at < 0) return QStringLiteral("DIO_3 of the sample is not as expected");
  ini.replace(at, 12, "Model=KVD99X");
  QFile out(dir + QStringLiteral("/Vexa.ini"));
  if (!out.open(QIODevice::WriteOnly) || out.write(ini) != ini.size()) return QStringLiteral("write Vexa.ini");
  return {};
}

// Answers the next find question with `query`.
void AnswerFind(const QString& query) {
  guitest::OnModal([query](QWidget* w) {
    auto* dialog = qobject_cast<QInputDialog*>(w);
    if (!dialog) return false;
    dialog->setTextValue(query);
    dialog->accept();
    return true;
  });
}

QTreeWidgetItem* ItemOfSection(QTreeWidget* list, const QString& section) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(1) == section) return list->topLevelItem(i);
  return nullptr;
}

}  // namespace

// A document with a unit whose model no reader knows: the dock lists it with file, section,
// board/line and ID; a double-click shows line 2's page with slot 5 focused; Ctrl+S asks with
// the problem named (いいえ writes nothing, はい saves); deleting the unit re-runs the check, the
// problem goes, and the next save asks nothing.
void TestVexaConfig::validationDockListsLeadsAndAsks() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString written = WriteSampleWithUnknownModel(dir.path());
  QVERIFY2(written.isEmpty(), qPrintable(written));
  const QString iniPath = dir.path() + QStringLiteral("/Vexa.ini");
  Tool tool;
  guitest::AnswerFolderQuestion(dir.path());
  tool.Key(Qt::Key_O, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  TSeqVexaForm* doc = tool.Doc();
  QVERIFY(doc);

  auto* dock = Find<TValidationDock>(tool.main.get(), QStringLiteral("ValidationDock"));
  QVERIFY(dock);
  QTRY_VERIFY(dock->isVisible());
  auto* list = Find<QTreeWidget>(dock, QStringLiteral("lvValidation"));
  QTreeWidgetItem* item = ItemOfSection(list, QStringLiteral("DIO_3"));
  QVERIFY(item);
  QCOMPARE(item->text(0), QStringLiteral("Vexa.ini"));
  QCOMPARE(item->text(2), QStringLiteral("1 / 2"));
  QCOMPARE(item->text(3), QStringLiteral("5"));
  QVERIFY2(item->text(4).contains(QStringLiteral("not in the DIO model list")), qPrintable(item->text(4)));

  // Double-click: the page of board 1 line 2, slot 5 focused and current.
  QCOMPARE(doc->Pages()->currentIndex(), 0);
  list->scrollToItem(item);
  const QPoint at = list->visualItemRect(item).center();
  // The press that starts a double-click, then the double-click itself.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTRY_COMPARE(doc->Pages()->currentIndex(), 1);
  QToolButton* slot5 = doc->Frame(0, 1)->groups[4].button;
  QTRY_VERIFY(slot5->hasFocus());
  QCOMPARE(tool.model.CurrentUnit.Line, 1);
  QCOMPARE(tool.model.CurrentUnit.Slot, 4);

  // A save with problems asks first, naming them; いいえ leaves the file as it was.
  const QByteArray before = guitest::ReadAll(iniPath);
  QStringList texts;
  guitest::AnswerBox(QMessageBox::No, &texts);
  tool.Key(Qt::Key_S, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  QCOMPARE(texts.size(), 1);
  QVERIFY2(texts[0].contains(QStringLiteral("DIO_3")) && texts[0].contains(QStringLiteral("保存しますか")),
           qPrintable(texts[0]));
  QCOMPARE(guitest::ReadAll(iniPath), before);
  // はい saves.
  guitest::AnswerBox(QMessageBox::Yes, &texts);
  tool.Key(Qt::Key_S, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  QCOMPARE(texts.size(), 2);
  QVERIFY(guitest::ReadAll(iniPath) != before);
  QVERIFY(!guitest::ReadAll(iniPath).contains("KVD99X"));

  // Delete on the focused slot removes the unit; the check runs again and finds nothing of it.
  slot5->setFocus();
  QTest::keyClick(slot5, Qt::Key_Delete);
  QTRY_VERIFY(!ItemOfSection(list, QStringLiteral("DIO_3")));
  QVERIFY(dock->FileProblems().isEmpty());
  // A save without problems asks nothing: a question would take the pending いいえ and write
  // nothing.
  QStringList none;
  guitest::AnswerBox(QMessageBox::No, &none);
  tool.Key(Qt::Key_S, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  guitest::CancelModalSteps();
  QVERIFY2(none.isEmpty(), qPrintable(none.join('\n')));
  QVERIFY(!guitest::ReadAll(iniPath).contains("[DIO_3]"));
}

// Ctrl+F finds a unit of the sample by section name, kind, model or ID (any case) on either
// line and goes to its slot; F3 and Shift+F3 step through the matches round the end; a query
// nothing matches beeps and says so.
void TestVexaConfig::findGoesToUnits() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString sample = QStringLiteral(VEXA_EXAMPLE_CONFIG_DIR);
  QVERIFY(QFile::copy(sample + QStringLiteral("/Vexa.ini"), dir.path() + QStringLiteral("/Vexa.ini")));
  Tool tool;
  guitest::AnswerFolderQuestion(dir.path());
  tool.Key(Qt::Key_O, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  TSeqVexaForm* doc = tool.Doc();
  QVERIFY(doc);
  // The page shown, the slot current and its button the window's focus (the main window takes
  // the focus back once the find question has closed).
  const auto at = [&](int line, int id) {
    return doc->Pages()->currentIndex() == line - 1 &&
           doc->window()->focusWidget() == doc->Frame(0, line - 1)->groups[id - 1].button &&
           tool.model.CurrentUnit.Line == line - 1 && tool.model.CurrentUnit.Slot == id - 1;
  };
  const auto status = [&] { return tool.main->statusBar()->currentMessage(); };
  struct Case {
    const char* query;
    int line, id;
    const char* unit;
  };
  for (const Case& c : {Case{"sio_1", 2, 20, "SIO_1"}, Case{"EnCa", 1, 16, "ENC_1"}, Case{"KVD16T", 1, 2, "DIO_2"},
                        Case{"11", 1, 10, "ADA_1"}}) {
    tool.Activate();
    AnswerFind(QString::fromLatin1(c.query));
    tool.Key(Qt::Key_F, Qt::ControlModifier);
    QVERIFY(guitest::WaitNoModal());
    QTRY_VERIFY2(at(c.line, c.id), qPrintable(QLatin1String(c.query) + QLatin1Char(' ') + status()));
    QVERIFY2(status().startsWith(QLatin1String(c.unit)), qPrintable(status()));
  }
  // "dio": DIO_1, F3 DIO_2, DIO_3 on line 2, round to DIO_1; Shift+F3 back to DIO_3.
  tool.Activate();
  AnswerFind(QStringLiteral("dio"));
  tool.Key(Qt::Key_F, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  QTRY_VERIFY(at(1, 1));
  QVERIFY2(status().contains(QStringLiteral("1/3")), qPrintable(status()));
  for (auto [line, id] : {std::pair{1, 2}, {2, 5}, {1, 1}}) {
    tool.Key(Qt::Key_F3);
    QTRY_VERIFY2(at(line, id), qPrintable(status()));
  }
  tool.Key(Qt::Key_F3, Qt::ShiftModifier);
  QTRY_VERIFY2(at(2, 5), qPrintable(status()));
  // Nothing matches: a beep and the reason; the slot stays.
  const int beeps = BeepCount();
  tool.Activate();
  AnswerFind(QStringLiteral("KVZ"));
  tool.Key(Qt::Key_F, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  QTRY_COMPARE(BeepCount(), beeps + 1);
  QVERIFY2(status().contains(QStringLiteral("KVZ")), qPrintable(status()));
}
