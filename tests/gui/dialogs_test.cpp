// What every dialog does: it lies whole on the screen, also a scaled one, and it can be
// completed with the keyboard alone.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "config-tool/ui/boardsetupform.h"
#include "config-tool/ui/hardsetform.h"
#include "config-tool/ui/picturebox.h"
#include "config-tool/ui/satelliteform.h"
#include "config-tool/ui/seqvexaform.h"
#include "config-tool/ui/slvmstform.h"
#include "config-tool/ui/stltoolform.h"
#include "gui_steps.h"
#include "gui_test.h"
#include "guidriver.h"

using namespace vexaui;
using guitest::Find;
using guitest::HalfDuplexDocument;
using guitest::Key;
using guitest::OnActiveModal;
using guitest::OnModal;
using guitest::SaveScreen;
using guitest::Tool;
using guitest::TypeKeys;
using guitest::UnitDialog;

// The dialogs lie whole on the screen with OK and Cancel on it, also on a screen scaled to
// twice the size (the test runs a second time with QT_SCALE_FACTOR=2).
void TestVexaConfig::dialogsStayOnScreen() {
  Tool tool;
  QVERIFY(HalfDuplexDocument(tool));
  guitest::DragTo(tool.main->StlToolForm()->TypePicture(vexacfg::kAda), tool.Doc()->Frame(0, 0)->groups[0].picture);
  QStringList off;
  const auto check = [&off](QWidget* dlg, const char* what) {
    const QRect screen = dlg->screen()->availableGeometry();
    const bool inside = QTest::qWaitFor([&] { return screen.contains(dlg->frameGeometry()); }, 3000);
    if (!inside)
      off << QStringLiteral("%1 at %2,%3 %4x%5")
                 .arg(QLatin1String(what))
                 .arg(dlg->x())
                 .arg(dlg->y())
                 .arg(dlg->width())
                 .arg(dlg->height());
    for (const char* name : {"btnOk", "btnNo", "btnCancel"})
      if (auto* b = dlg->findChild<QPushButton*>(QLatin1String(name)); b && b->isVisible()) {
        const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
        if (!screen.contains(r)) off << QStringLiteral("%1 of %2").arg(QLatin1String(name), QLatin1String(what));
      }
  };
  OnModal([&](QWidget* w) {
    if (!qobject_cast<THardSetForm*>(w)) return false;
    check(w, "hardware dialog");
    qobject_cast<QDialog*>(w)->reject();
    return true;
  });
  tool.Key(Qt::Key_F6);
  QVERIFY(guitest::WaitNoModal());
  UnitDialog(tool.Doc(), 0, [&](TSatelliteForm* dlg) {
    check(dlg, "unit dialog");
    dlg->reject();
  });
  QVERIFY(guitest::WaitNoModal());
  OnModal([&](QWidget* w) {
    if (!qobject_cast<TSlvMstForm*>(w)) return false;
    check(w, "multi-function dialog");
    qobject_cast<QDialog*>(w)->reject();
    return true;
  });
  QTest::mouseClick(tool.Doc()->Frame(0, 0)->groups[5].button, Qt::LeftButton);
  QVERIFY(guitest::WaitNoModal());
  QVERIFY2(off.isEmpty(), qPrintable(off.join(QStringLiteral("; "))));
}

// The dialogs completed with the keyboard alone, each key sent to the focused widget: the
// first-run dialog (Enter on the folder page, arrows, Tab and typing on the board page,
// Enter for OK), the hardware dialog, the unit dialog opened with the context-menu key on
// a slot button, and the multi-function dialog opened with Space on it.
void TestVexaConfig::dialogsCompleteByKeyboard() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  QDir::setCurrent(dir.path());
  Tool tool;
  QStringList unreached;  // the controls Tab did not reach
  auto tabTo = [&unreached](QWidget* dlg, const QString& name) {
    if (!guitest::TabTo(Find<QWidget>(dlg, name))) unreached << QStringLiteral("Tab does not reach ") + name;
  };

  bool boardPage = false;
  OnActiveModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TBoardSetUpForm*>(w);
    if (!dlg) return false;
    Key(Qt::Key_Return);
    boardPage = dlg->pnBoard->isVisible();
    Key(Qt::Key_Home);
    for (int i = 0; i < 6; ++i) Key(Qt::Key_Down);
    tabTo(dlg, QStringLiteral("edtStlCnt1_1"));
    TypeKeys(QStringLiteral("20"));
    tabTo(dlg, QStringLiteral("cmbLongFrame1_1"));
    Key(Qt::Key_Down);
    tabTo(dlg, QStringLiteral("rdoAll1_2"));
    Key(Qt::Key_Right);
    tabTo(dlg, QStringLiteral("edtStlCnt1_2"));
    TypeKeys(QStringLiteral("12"));
    SaveScreen(dlg, QStringLiteral("boardsetup-keyboard"));
    Key(Qt::Key_Return);
    return true;
  });
  tool.Key(Qt::Key_N, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  QVERIFY(boardPage);
  QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(QStringLiteral("; "))));
  TSeqVexaForm* doc = tool.Doc();
  QVERIFY(doc);
  QCOMPARE(QDir(QString::fromStdString(tool.model.OutputFolder)), QDir(dir.path()));
  const auto& lines = tool.model.DocBoards[0].Lines;
  QCOMPARE(tool.model.DocBoards[0].Kind, 6);
  QCOMPARE(lines[0].StlMax, 20);
  QCOMPARE(lines[0].LongFrame, 1);
  QCOMPARE(lines[0].IdAdd, 2);
  QCOMPARE(lines[1].StlMax, 12);
  QCOMPARE(lines[1].IdAdd, 1);
  QCOMPARE(doc->Frame(0, 1)->pnProc->text(), QStringLiteral("半二重"));

  // Hardware: line 1 raised to 30 slaves, a one-line board added in row 2.
  OnActiveModal([&](QWidget* w) {
    auto* dlg = qobject_cast<THardSetForm*>(w);
    if (!dlg) return false;
    tabTo(dlg, QStringLiteral("edtStlCnt1_1"));
    TypeKeys(QStringLiteral("30"));
    tabTo(dlg, QStringLiteral("cmbBoard2"));
    Key(Qt::Key_Home);
    for (int i = 0; i < 5; ++i) Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    return true;
  });
  tool.Key(Qt::Key_F6);
  QVERIFY(guitest::WaitNoModal());
  QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(QStringLiteral("; "))));
  QCOMPARE(tool.model.Boards[0].Lines[0].StlMax, 30);
  QCOMPARE(tool.model.Boards[1].Kind, 5);
  QTRY_COMPARE(doc->Pages()->count(), 3);
  QCOMPARE(tool.model.DocBoards[0].Lines[0].StlMax, 30);
  QVERIFY(!doc->Frame(0, 0)->groups[29].picture->isHidden());

  // Unit dialog of an ADAD unit: the speed switched to high speed with Space, two channels
  // picked with an arrow key, Enter for OK.
  auto& line = tool.model.Layout[0][0];
  guitest::DragTo(tool.main->StlToolForm()->TypePicture(vexacfg::kAdad), doc->Frame(0, 0)->groups[0].picture);
  QCOMPARE(line[0].TypeIdx, int(vexacfg::kAdad));
  tool.Activate();
  QVERIFY(guitest::TabTo(doc->Frame(0, 0)->groups[0].button));
  bool normal = false;
  OnActiveModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TSatelliteForm*>(w);
    if (!dlg) return false;
    normal = dlg->rdoNormal->isChecked();
    tabTo(dlg, QStringLiteral("rdoHiSpeed"));
    Key(Qt::Key_Space);
    tabTo(dlg, QStringLiteral("cmbChannel"));
    Key(Qt::Key_Down);
    SaveScreen(dlg, QStringLiteral("unit-dialog-adad"));
    Key(Qt::Key_Return);
    return true;
  });
  Key(Qt::Key_Menu);
  QVERIFY(guitest::WaitNoModal());
  QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(QStringLiteral("; "))));
  QVERIFY(normal);
  QCOMPARE(QString::fromStdString(line[0].UnitType.Series), QStringLiteral("KRVH"));
  QCOMPARE(line[0].ChannelCount, 2);
  // Two IDs, two apart on the full-duplex line.
  QCOMPARE(QString::fromStdString(line[0].IdList), QStringLiteral("1,3"));
  QCOMPARE(line[2].TypeIdx, int(vexacfg::kAdad));
  QVERIFY(!line[2].Head);

  // Multi-function dialog on slot 11: the two modules picked with arrows, Enter for OK.
  tool.Activate();
  QVERIFY(guitest::TabTo(doc->Frame(0, 0)->groups[10].button));
  OnActiveModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TSlvMstForm*>(w);
    if (!dlg) return false;
    const char* picks[] = {"KSMQ52*", "KSMQ06*"};
    for (int i = 0; i < 2; ++i) {
      tabTo(dlg, QStringLiteral("cmbUnit%1").arg(i + 1));
      Key(Qt::Key_Home);
      for (int n = dlg->cmbUnit[i]->findData(QLatin1String(picks[i])); n > 0; --n) Key(Qt::Key_Down);
    }
    Key(Qt::Key_Return);
    return true;
  });
  Key(Qt::Key_Space);
  QVERIFY(guitest::WaitNoModal());
  QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(QStringLiteral("; "))));
  QCOMPARE(line[10].MstFlg, 2);
  QCOMPARE(QString::fromStdString(line[10].UnitType.Model), QStringLiteral("KSMQ52* + KSMQ06*"));
  QDir::setCurrent(m_dir.path());
}
