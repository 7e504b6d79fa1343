// The document window: a new document made, saved and undone step by step, the sample
// configuration written back, the slot columns a window shows, the reasons for a refused drop.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "config-tool/core/inifiles.h"
#include "config-tool/core/modeltable.h"
#include "config-tool/core/placement.h"
#include "config-tool/ui/boardsetupform.h"
#include "config-tool/ui/listviewform.h"
#include "config-tool/ui/messages.h"
#include "config-tool/ui/picturebox.h"
#include "config-tool/ui/satelliteform.h"
#include "config-tool/ui/seqvexaform.h"
#include "config-tool/ui/stltoolform.h"
#include "gui_steps.h"
#include "gui_test.h"
#include "guidriver.h"

using namespace vexaui;
using guitest::DriveNewDialog;
using guitest::HalfDuplexDocument;
using guitest::OnModal;
using guitest::PickWithKeys;
using guitest::ReadAll;
using guitest::SaveScreen;
using guitest::Tool;
using guitest::UnitDialog;

namespace {

// Runs an application in `folder` that loads libVexa there (on a virtual board made for board
// 1 of a VX20Mst configuration) and opens `units` ("KIND:N"); returns what it printed, one
// "KIND N RESULT" line per unit.
QString OpenUnitsIn(const QString& folder, const QStringList& units) {
  QTemporaryDir runtime;
  if (!runtime.isValid() ||
      !QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
    return QStringLiteral("no runtime folder");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VEXA_RUNTIME_DIR"), runtime.path());
  QProcess sim;
  sim.setProcessEnvironment(env);
  sim.start(QStringLiteral(VEXA_SIM_PATH), {"device", "create", "VX20Drv0", "VX20Mst", "0"});
  if (!sim.waitForFinished(20000) || sim.exitCode() != 0)
    return QStringLiteral("no virtual board: ") + QString::fromLocal8Bit(sim.readAllStandardError());
  QProcess app;
  app.setProcessEnvironment(env);
  app.setWorkingDirectory(folder);
  app.start(QStringLiteral(VEXA_OPEN_UNITS_PATH), QStringList{QStringLiteral(VEXA_LIB_PATH)} + units);
  if (!app.waitForFinished(20000)) return QStringLiteral("application did not finish");
  return QString::fromLocal8Bit(app.readAllStandardOutput());
}

}  // namespace

// New document through the first-run dialog, units dragged onto slots, saved with Ctrl+S:
// the files equal what the core writes for the same configuration.
void TestVexaConfig::newDocumentSavesWhatTheCoreWrites() {
  Tool tool;
  QVERIFY(tool.main->ModelTableError().empty());
  DriveNewDialog(Folder(), 6, 20, true);
  tool.Key(Qt::Key_N, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  TSeqVexaForm* doc = tool.Doc();
  QVERIFY(doc);
  QCOMPARE(doc->Pages()->count(), 2);
  QCOMPARE(doc->Pages()->tabText(0), QStringLiteral("BOARD # 1/LINE # 1"));
  QCOMPARE(doc->Pages()->tabText(1), QStringLiteral("BOARD # 1/LINE # 2"));

  TStlToolForm* palette = tool.main->StlToolForm();
  QVERIFY(palette->isVisible());
  guitest::DragTo(palette->TypePicture(vexacfg::kDio), doc->Frame(0, 0)->groups[0].picture);
  guitest::DragTo(palette->TypePicture(vexacfg::kAda), doc->Frame(0, 0)->groups[2].picture);
  doc->Pages()->setCurrentIndex(1);
  guitest::DragTo(palette->TypePicture(vexacfg::kAda), doc->Frame(0, 1)->groups[4].picture);
  QCOMPARE(tool.model.Layout[0][0][0].TypeIdx, int(vexacfg::kDio));
  QCOMPARE(tool.model.Layout[0][0][2].TypeIdx, int(vexacfg::kAda));
  QCOMPARE(tool.model.Layout[0][1][4].TypeIdx, int(vexacfg::kAda));
  QCOMPARE(doc->Frame(0, 1)->groups[4].number->text(), QStringLiteral("2"));
  doc->Pages()->setCurrentIndex(0);
  SaveScreen(tool.main.get(), QStringLiteral("mainwindow-document"));
  SaveScreen(palette, QStringLiteral("palette"));

  tool.Key(Qt::Key_S, Qt::ControlModifier);

  // The same configuration written by the core alone.
  vexacfg::ConfigModel expect;
  QVERIFY(vexacfg::LoadModelTable(expect, vexacfg::ProgramFolder() + vexacfg::kModelTableName));
  auto& bc = expect.Boards[0];
  bc.BoardNo = 1;
  bc.Kind = 6;
  bc.LineCount = 2;
  for (int l = 0; l < 2; ++l) bc.Lines[l] = vexacfg::TLineConfig{2, 20, 3, 1, 3};
  expect.BoardCount = 1;
  expect.TakeOverBoards();
  const struct {
    int line, slot, type;
  } drops[] = {{0, 0, vexacfg::kDio}, {0, 2, vexacfg::kAda}, {1, 4, vexacfg::kAda}};
  for (const auto& d : drops) {
    vexacfg::TStlRec prev = expect.Layout[0][d.line][d.slot];
    vexacfg::TStlRec rec = expect.Palette[d.type];
    rec.ChannelCount = vexacfg::DefaultChannelCount(rec);
    expect.Layout[0][d.line][d.slot] = rec;
    QVERIFY(vexacfg::PlaceUnit(expect, 0, d.line, prev, d.slot, nullptr));
    vexacfg::RenumberUnits(expect);
    vexacfg::RebuildIdLists(expect, 0, d.line);
  }
  const QString other = m_dir.path() + QStringLiteral("/expect");
  QVERIFY(QDir().mkpath(other));
  expect.SetOutputFolder(other.toStdString());
  QVERIFY(vexacfg::SaveVexaIni(expect));
  QVERIFY(vexacfg::SaveConfigDat(expect));
  for (const char* name : {"Vexa.ini", "VX20Mst.ini", "VexaConfig.dat"}) {
    const QByteArray got = ReadAll(Folder() + QLatin1Char('/') + QLatin1String(name));
    QVERIFY2(!got.isEmpty(), name);
    QVERIFY2(got == ReadAll(other + QLatin1Char('/') + QLatin1String(name)), name);
  }
  QVERIFY(ReadAll(Folder() + QStringLiteral("/Vexa.ini")).contains("[ADA_2]"));
  QCOMPARE(doc->ProgressBar()->value(), 0);

  // An application started in the saved folder opens the DIO unit through libVexa; a
  // unit that was not placed is refused, so the library did read this configuration.
  QCOMPARE(OpenUnitsIn(Folder(), {"DIO:1", "DIO:2"}), QStringLiteral("DIO 1 0\nDIO 2 9\n"));
}

// A document window restored from maximized, and the drawing of a maximized one in a
// 1024 px wide main window, show all 16 slot columns; the unit list shows all its columns.
void TestVexaConfig::windowsShowAllColumns() {
  Tool tool;
  QVERIFY(HalfDuplexDocument(tool));
  TSeqVexaForm* doc = tool.Doc();
  auto* sub = qobject_cast<QMdiSubWindow*>(doc->parentWidget());
  QVERIFY(sub && sub->isMaximized());
  const auto lastColumnShown = [&] {
    QApplication::processEvents();
    const TVexaFrame* frame = doc->Frame(0, 0);
    const QWidget* viewport = frame->parentWidget();
    for (int s : {15, 47}) {
      const QWidget* pic = frame->groups[s].picture;
      const QRect r(pic->mapTo(viewport, QPoint(0, 0)), pic->size());
      if (!viewport->rect().contains(r)) return false;
    }
    return true;
  };
  QVERIFY2(lastColumnShown(), qPrintable(QStringLiteral("frame %1 px wide, viewport %2")
                                             .arg(doc->Frame(0, 0)->width())
                                             .arg(doc->Frame(0, 0)->parentWidget()->width())));
  sub->showNormal();
  QVERIFY2(lastColumnShown(), qPrintable(QStringLiteral("restored to %1x%2").arg(sub->width()).arg(sub->height())));
  QVERIFY(sub->height() >= doc->Frame(0, 0)->minimumHeight());
  sub->showMaximized();
  tool.main->resize(1024, 768);
  QVERIFY(lastColumnShown());
  tool.main->resize(1600, 1000);
  QVERIFY(lastColumnShown());

  tool.Key(Qt::Key_F5);
  TListViewForm* list = tool.main->UnitList();
  QVERIFY(list);
  QApplication::processEvents();
  int columns = 0;
  for (int c = 0; c < list->sgrView->columnCount(); ++c) columns += list->sgrView->columnWidth(c);
  QVERIFY2(
      columns <= list->sgrView->viewport()->width(),
      qPrintable(QStringLiteral("%1 px of columns in %2 px").arg(columns).arg(list->sgrView->viewport()->width())));
}

// A refused drop beeps and says why on the document's status line: the ID beyond the slave
// count, the unit in the way, the further ID of another unit.
void TestVexaConfig::refusalsSayWhy() {
  Tool tool;
  QVERIFY(HalfDuplexDocument(tool));
  TSeqVexaForm* doc = tool.Doc();
  TStlToolForm* palette = tool.main->StlToolForm();
  const auto drop = [&](int type, int slot) {
    guitest::DragTo(palette->TypePicture(type), doc->Frame(0, 0)->groups[slot].picture);
  };
  drop(vexacfg::kDio, 2);
  drop(vexacfg::kAxsa, 10);
  QCOMPARE(tool.model.Layout[0][0][15].TypeIdx, int(vexacfg::kAxsa));
  const struct {
    int type, slot;
    const char* says;
  } cases[] = {{vexacfg::kAxsa, 60, "AXSA(6ID)のID 64がスレーブ数(63)を超えます"},
               {vexacfg::kAxsa, 0, "AXSA(6ID)のID 3がDIOユニット(ID 3)と重なります"},
               {vexacfg::kDio, 12, "ID 13はAXSAユニットの続きのIDのため置けません"}};
  for (const auto& c : cases) {
    const auto before = tool.model.Layout;
    const int beeps = BeepCount();
    doc->StatusLine()->clearMessage();
    drop(c.type, c.slot);
    QCOMPARE(BeepCount(), beeps + 1);
    QCOMPARE(doc->StatusLine()->currentMessage(), QStringLiteral("配置できません: ") + QString::fromUtf8(c.says));
    QVERIFY(tool.model.Layout[0][0][c.slot].TypeIdx == before[0][0][c.slot].TypeIdx);
  }
}

// The sample configuration opens with a model on every unit, and saving it unchanged writes
// every file of it back byte for byte: it is what the tool itself writes.
void TestVexaConfig::sampleConfigurationIsWhatTheToolWrites() {
  QTemporaryDir dir;
  const QString sample = QStringLiteral(VEXA_EXAMPLE_CONFIG_DIR);
  const QStringList written = {QStringLiteral("Vexa.ini"), QStringLiteral("VX20Mst.ini"),
                               QStringLiteral("VexaConfig.dat")};
  for (const QString& name : QDir(sample).entryList(QDir::Files))
    QVERIFY(QFile::copy(sample + QLatin1Char('/') + name, dir.path() + QLatin1Char('/') + name));
  Tool tool;
  guitest::AnswerFolderQuestion(dir.path());
  tool.Key(Qt::Key_O, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  QVERIFY(tool.Doc());
  tool.Key(Qt::Key_F5);
  TListViewForm* list = tool.main->UnitList();
  QVERIFY(list);
  for (int line = 0; line < 2; ++line) {
    list->cmbLine->setCurrentIndex(line);
    for (int s = 0; s < vexacfg::kSlotsPerLine; ++s)
      if (tool.model.Layout[0][line][s].IsUnitHead()) {
        const QString model = list->sgrView->item(s, 3)->text();
        QVERIFY2(!model.isEmpty() && model != QStringLiteral("--"), qPrintable(QStringLiteral("ID %1").arg(s + 1)));
        QVERIFY(!list->sgrView->item(s, 4)->text().isEmpty());
      }
  }
  for (const QString& name : written) QVERIFY(QFile::remove(dir.path() + QLatin1Char('/') + name));
  tool.Key(Qt::Key_S, Qt::ControlModifier);
  for (const QString& name : written)
    QVERIFY2(ReadAll(dir.path() + QLatin1Char('/') + name) == ReadAll(sample + QLatin1Char('/') + name),
             qPrintable(name));
}

// Ctrl+Z and Ctrl+Y step back and forth through a drop, a drag between slots, a unit
// setting and a removal: after each step the saved files equal those saved at that point.
// The caption carries a star while the document differs from its files.
void TestVexaConfig::undoRedoRestoreTheSavedFiles() {
  QTemporaryDir dir;
  Tool tool;
  DriveNewDialog(dir.path(), 6, 20, false);
  tool.Key(Qt::Key_N, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  TSeqVexaForm* doc = tool.Doc();
  QVERIFY(doc);
  QWidget* sub = doc->parentWidget();
  const QString title = sub->windowTitle();
  QVERIFY(!title.endsWith(QLatin1Char('*')));
  TStlToolForm* palette = tool.main->StlToolForm();
  const auto slot = [&](int s) { return doc->Frame(0, 0)->groups[s].picture; };
  const auto saved = [&] {
    tool.Key(Qt::Key_S, Qt::ControlModifier);
    QByteArray all;
    for (const char* name : {"Vexa.ini", "VX20Mst.ini", "VexaConfig.dat"})
      all += ReadAll(dir.path() + QLatin1Char('/') + QLatin1String(name)) + "\n--\n";
    return all;
  };
  QList<QByteArray> states{saved()};
  guitest::DragTo(palette->TypePicture(vexacfg::kAda), slot(0));
  QCOMPARE(sub->windowTitle(), title + QStringLiteral(" *"));
  states << saved();
  QCOMPARE(sub->windowTitle(), title);
  guitest::DragTo(slot(0), slot(6));
  QCOMPARE(tool.model.Layout[0][0][6].TypeIdx, int(vexacfg::kAda));
  states << saved();
  UnitDialog(doc, 0, [](TSatelliteForm* dlg) {
    PickWithKeys(dlg->cmbChannel, 1);
    QTest::keyClick(dlg, Qt::Key_Return);
  });
  QVERIFY(guitest::WaitNoModal());
  QCOMPARE(tool.model.Layout[0][0][0].ChannelCount, 2);
  states << saved();
  guitest::DragTo(palette->TypePicture(0), slot(6));
  QCOMPARE(tool.model.Layout[0][0][6].TypeIdx, 0);
  states << saved();
  for (int i = 1; i < states.size(); ++i) QVERIFY(states[i] != states[i - 1]);

  for (int i = states.size() - 2; i >= 0; --i) {
    tool.Key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(sub->windowTitle(), title + QStringLiteral(" *"));
    QVERIFY2(saved() == states[i], qPrintable(QStringLiteral("undo to state %1").arg(i)));
  }
  for (int i = 1; i < states.size(); ++i) {
    tool.Key(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY2(saved() == states[i], qPrintable(QStringLiteral("redo to state %1").arg(i)));
  }
  // The pictures follow: the removed unit's slot shows the empty picture again.
  QCOMPARE(slot(6)->Picture(), UnitPicture(0, PicVariant::Head));
  // Each slot tells what it holds in its tooltip and on the status line.
  const vexacfg::TStlRec& ada = tool.model.Layout[0][0][0];
  const QString expected =
      QStringLiteral("ID 3: ADA  型式 %1  品名 %2  ユニット番号 1  ID 1,3")
          .arg(QString::fromStdString(ada.UnitType.Model), QString::fromStdString(ada.UnitType.Name));
  QCOMPARE(slot(2)->toolTip(), expected);
  QCOMPARE(slot(2)->statusTip(), expected);
  QCOMPARE(slot(6)->toolTip(), QStringLiteral("ID 7: 空き"));
  QStatusTipEvent tip(slot(2)->statusTip());
  QApplication::sendEvent(slot(2), &tip);
  QCOMPARE(tool.main->statusBar()->currentMessage(), expected);
}

// Units by keyboard on the focused slot button: Insert places a unit type picked from a menu,
// Ctrl+C takes a unit, Ctrl+V places one like it
// on another slot, Delete removes one (with the first, a move); each is undone by Ctrl+Z, and
// Ctrl+V where the unit does not fit is refused with the reason.
void TestVexaConfig::unitsByKeyboard() {
  Tool tool;
  QVERIFY(HalfDuplexDocument(tool));
  TSeqVexaForm* doc = tool.Doc();
  auto& line = tool.model.Layout[0][0];
  guitest::DragTo(tool.main->StlToolForm()->TypePicture(vexacfg::kAda), doc->Frame(0, 0)->groups[2].picture);
  QCOMPARE(line[2].TypeIdx, int(vexacfg::kAda));
  const auto on = [&](int slot, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QToolButton* button = doc->Frame(0, 0)->groups[slot].button;
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());
    guitest::Key(key, mods);
  };
  // Insert offers the unit types; the one picked is placed.
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QAction* dio = menu ? menu->findChild<QAction*>(QStringLiteral("PlaceType_DIO")) : nullptr;
    if (!menu || !dio) {
      if (menu) menu->close();
      return;
    }
    menu->setActiveAction(dio);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  on(4, Qt::Key_Insert);
  QCOMPARE(line[4].TypeIdx, int(vexacfg::kDio));
  tool.Activate();  // the closed menu leaves no active window behind on the offscreen platform
  on(2, Qt::Key_C, Qt::ControlModifier);
  on(8, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(line[8].TypeIdx, int(vexacfg::kAda));
  QVERIFY(line[8].Head);
  on(2, Qt::Key_Delete);
  QCOMPARE(line[2].TypeIdx, 0);
  QCOMPARE(line[8].TypeIdx, int(vexacfg::kAda));
  tool.Key(Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(line[2].TypeIdx, int(vexacfg::kAda));
  // Near the end of the line a six-ID unit has no room: refused, said, nothing changed.
  guitest::DragTo(tool.main->StlToolForm()->TypePicture(vexacfg::kAxsa), doc->Frame(0, 0)->groups[20].picture);
  QCOMPARE(line[20].TypeIdx, int(vexacfg::kAxsa));
  on(20, Qt::Key_C, Qt::ControlModifier);
  const int beeps = BeepCount();
  on(60, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(line[60].TypeIdx, 0);
  QCOMPARE(BeepCount(), beeps + 1);
  QVERIFY2(doc->StatusLine()->currentMessage() ==
               QStringLiteral("配置できません: AXSA(6ID)のID 64がスレーブ数(63)を超えます"),
           qPrintable(doc->StatusLine()->currentMessage()));
}
