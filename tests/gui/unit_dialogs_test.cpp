// The unit dialog and the multi-function dialog on the slots of a half-duplex line, with the unit
// list and the About box they lead to.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "config-tool/ui/aboutbox.h"
#include "config-tool/ui/listviewform.h"
#include "config-tool/ui/picturebox.h"
#include "config-tool/ui/satelliteform.h"
#include "config-tool/ui/seqvexaform.h"
#include "config-tool/ui/slvmstform.h"
#include "config-tool/ui/stltoolform.h"
#include "gui_steps.h"
#include "gui_test.h"
#include "guidriver.h"

using namespace vexaui;
using guitest::HalfDuplexDocument;
using guitest::OnModal;
using guitest::PickWithKeys;
using guitest::SaveScreen;
using guitest::Tool;
using guitest::UnitDialog;

namespace {

QStringList Items(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

}  // namespace

// The unit dialog of ADA, ADAD and ADAC units, the multi-function dialog and the unit list
// of a half-duplex line.
void TestVexaConfig::unitDialogsAndUnitList() {
  Tool tool;
  QVERIFY(HalfDuplexDocument(tool));
  TSeqVexaForm* doc = tool.Doc();
  QCOMPARE(doc->Frame(0, 0)->pnProc->text(), QStringLiteral("半二重"));
  TStlToolForm* palette = tool.main->StlToolForm();
  guitest::DragTo(palette->TypePicture(vexacfg::kAda), doc->Frame(0, 0)->groups[0].picture);
  guitest::DragTo(palette->TypePicture(vexacfg::kAdad), doc->Frame(0, 0)->groups[10].picture);
  guitest::DragTo(palette->TypePicture(vexacfg::kAdac), doc->Frame(0, 0)->groups[20].picture);
  auto& line = tool.model.Layout[0][0];

  // A setting the slot cannot take (2 channels need ID 2, which a DIO holds) keeps the dialog
  // open with the reason; cancelled, nothing changed.
  guitest::DragTo(palette->TypePicture(vexacfg::kDio), doc->Frame(0, 0)->groups[1].picture);
  QCOMPARE(line[1].TypeIdx, int(vexacfg::kDio));
  QStringList refusal;
  bool stillOpen = false;
  UnitDialog(doc, 0, [&](TSatelliteForm* dlg) {
    PickWithKeys(dlg->cmbChannel, 1);
    guitest::AnswerBox(QMessageBox::Ok, &refusal);
    QTest::mouseClick(guitest::Find<QPushButton>(dlg, QStringLiteral("btnOk")), Qt::LeftButton);
    stillOpen = dlg->isVisible();
    QTest::keyClick(dlg, Qt::Key_Escape);
  });
  QVERIFY(guitest::WaitNoModal());
  QVERIFY(stillOpen);
  QCOMPARE(refusal.size(), 1);
  QVERIFY2(refusal[0].contains(QStringLiteral("ID 2")), qPrintable(refusal[0]));
  QCOMPARE(line[0].ChannelCount, 1);
  QCOMPARE(line[1].TypeIdx, int(vexacfg::kDio));
  guitest::DragTo(palette->TypePicture(0), doc->Frame(0, 0)->groups[1].picture);
  QCOMPARE(line[1].TypeIdx, 0);

  // ADA set to 2 channels spreads over IDs 1 and 2.
  UnitDialog(doc, 0, [](TSatelliteForm* dlg) {
    PickWithKeys(dlg->cmbChannel, 1);
    QTest::keyClick(dlg, Qt::Key_Return);
  });
  QVERIFY(guitest::WaitNoModal());
  QCOMPARE(line[0].ChannelCount, 2);
  QCOMPARE(line[1].TypeIdx, int(vexacfg::kAda));
  QVERIFY(!line[1].Head);
  QCOMPARE(QString::fromStdString(line[0].IdList), QStringLiteral("1,2"));

  QStringList channels, models, pids;
  QString chosen;
  UnitDialog(doc, 0, [&](TSatelliteForm* dlg) {
    channels = Items(dlg->cmbChannel);
    chosen = dlg->cmbChannel->currentText();
    models = Items(dlg->cmbUnitModel);
    for (int i = 0; i < 16; ++i)
      if (!dlg->pnPid[i]->isHidden()) pids << dlg->pnPid[i]->text();
    SaveScreen(dlg, QStringLiteral("unit-dialog-ada"));
    QTest::keyClick(dlg, Qt::Key_Escape);
  });
  QVERIFY(guitest::WaitNoModal());
  QCOMPARE(channels, (QStringList{"1", "2", "3", "4"}));
  QCOMPARE(chosen, QStringLiteral("2"));
  QStringList expectModels;
  for (const auto& m : tool.model.ModelLists[vexacfg::kAda])
    if (m.Ch == 2 && m.Series != "KSM") expectModels << QString::fromStdString(m.Model);
  QCOMPARE(models, expectModels);
  QCOMPARE(pids, (QStringList{"1", "2"}));

  // ADAD of series KRV: normal speed, one channel item, one channel after OK.
  bool normal = false, speedShown = false;
  UnitDialog(doc, 10, [&](TSatelliteForm* dlg) {
    normal = dlg->rdoNormal->isChecked();
    speedShown = !dlg->rdoHiSpeed->isHidden();
    channels = Items(dlg->cmbChannel);
    QTest::keyClick(dlg, Qt::Key_Return);
  });
  QVERIFY(guitest::WaitNoModal());
  QVERIFY(normal && speedShown);
  QCOMPARE(channels, QStringList{QStringLiteral("1～4")});
  QCOMPARE(line[10].ChannelCount, 1);
  QCOMPARE(line[11].TypeIdx, 0);

  // ADAC: the fixed channel item; OK keeps its channel count.
  UnitDialog(doc, 20, [&](TSatelliteForm* dlg) {
    channels = Items(dlg->cmbChannel);
    speedShown = !dlg->rdoHiSpeed->isHidden();
    QTest::keyClick(dlg, Qt::Key_Return);
  });
  QVERIFY(guitest::WaitNoModal());
  QCOMPARE(channels, QStringList{QStringLiteral("DA-2/AD-4")});
  QVERIFY(!speedShown);
  QCOMPARE(line[20].ChannelCount, 1);

  // Multi-function unit of a KSMQ52* and a KSMQ06* half: one shared position.
  QString shownModule;
  OnModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TSlvMstForm*>(w);
    if (!dlg) return false;
    PickWithKeys(dlg->cmbUnit[0], dlg->cmbUnit[0]->findData(QStringLiteral("KSMQ52*")));
    PickWithKeys(dlg->cmbUnit[1], dlg->cmbUnit[1]->findData(QStringLiteral("KSMQ06*")));
    shownModule = dlg->cmbUnit[1]->currentText();
    SaveScreen(dlg, QStringLiteral("multifunction-dialog"));
    QTest::keyClick(dlg, Qt::Key_Return);
    return true;
  });
  QTest::mouseClick(doc->Frame(0, 0)->groups[30].button, Qt::LeftButton);
  QVERIFY(guitest::WaitNoModal());
  // The lists show each module's product name beside its model code.
  QCOMPARE(shownModule, QStringLiteral("KSMQ06*  多機能モジュール デジタル出力8点"));
  QCOMPARE(line[30].MstFlg, 2);
  QCOMPARE(QString::fromStdString(line[30].UnitType.Model), QStringLiteral("KSMQ52* + KSMQ06*"));
  QCOMPARE(line[31].TypeIdx, 0);
  QCOMPARE(doc->Frame(0, 0)->groups[30].number->palette().color(QPalette::Window), QColor(255, 128, 64));
  QCOMPARE(QString::fromStdString(tool.model.UnitModules[0][0][30][1]), QStringLiteral("KSMQ06*"));

  // KSMP31* ends the chain: list 2 stays disabled.
  bool secondOn = true;
  OnModal([&](QWidget* w) {
    auto* dlg = qobject_cast<TSlvMstForm*>(w);
    if (!dlg) return false;
    PickWithKeys(dlg->cmbUnit[0], dlg->cmbUnit[0]->findData(QStringLiteral("KSMP31*")));
    secondOn = dlg->cmbUnit[1]->isEnabled();
    QTest::keyClick(dlg, Qt::Key_Escape);
    return true;
  });
  QTest::mouseClick(doc->Frame(0, 0)->groups[40].button, Qt::LeftButton);
  QVERIFY(guitest::WaitNoModal());
  QVERIFY(!secondOn);
  QCOMPARE(line[40].TypeIdx, 0);

  // The unit list of the half-duplex line, opened with F5.
  tool.Key(Qt::Key_F5);
  QTRY_VERIFY(tool.main->UnitList() != nullptr);
  TListViewForm* list = tool.main->UnitList();
  QCOMPARE(list->lblProtocol->text(), QStringLiteral("半二重"));
  QCOMPARE(list->sgrView->item(0, 0)->text(), QStringLiteral("           1"));
  QCOMPARE(list->sgrView->item(0, 2)->text(), QStringLiteral("ADA"));
  QCOMPARE(list->sgrView->item(30, 1)->text(), QStringLiteral("多機"));
  QVERIFY(!tool.main->findChild<QAction*>(QStringLiteral("UnitView"))->isEnabled());
  SaveScreen(list, QStringLiteral("unit-list"));
  QTest::mouseClick(list->findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
  QTRY_VERIFY(tool.main->findChild<QAction*>(QStringLiteral("UnitView"))->isEnabled());

  OnModal([](QWidget* w) {
    auto* dlg = qobject_cast<TAboutBox*>(w);
    if (!dlg) return false;
    SaveScreen(dlg, QStringLiteral("about"));
    QTest::keyClick(dlg, Qt::Key_Return);
    return true;
  });
  tool.main->findChild<QAction*>(QStringLiteral("HelpAbout1"))->trigger();
  QVERIFY(guitest::WaitNoModal());
}
