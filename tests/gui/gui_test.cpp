// The VexaConfig windows driven as a user would: keys, clicks, drags and the modal boxes.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <memory>

#include "config-tool/core/inifiles.h"
#include "config-tool/core/modeltable.h"
#include "config-tool/core/placement.h"
#include "config-tool/ui/aboutbox.h"
#include "config-tool/ui/boardsetupform.h"
#include "config-tool/ui/boardtable.h"
#include "config-tool/ui/hardsetform.h"
#include "config-tool/ui/listviewform.h"
#include "config-tool/ui/mainform.h"
#include "config-tool/ui/messages.h"
#include "config-tool/ui/onlineslotpainter.h"
#include "config-tool/ui/onlinesnapshot.h"
#include "config-tool/ui/onlineview.h"
#include "config-tool/ui/onlinewatch.h"
#include "config-tool/ui/picturebox.h"
#include "config-tool/ui/satelliteform.h"
#include "config-tool/ui/seqvexaform.h"
#include "config-tool/ui/slvmstform.h"
#include "config-tool/ui/stltoolform.h"
#include "config-tool/ui/toolsettings.h"
#include "glyphs.h"
#include "guidriver.h"
#include "sim_link.h"

using namespace vexaui;
using guitest::AnswerBox;
using guitest::Key;
using guitest::OnActiveModal;
using guitest::OnModal;
using guitest::PickWithKeys;
using guitest::SimLink;
using guitest::TypeInto;
using guitest::TypeKeys;

namespace {

// A window picture written by the tests, with what the check of its texts found.
struct Screen {
  QString name;
  QSize size;
  guitest::GlyphReport glyphs;
};

QList<Screen>& Screens() {
  static QList<Screen> screens;
  return screens;
}

// Writes a PNG of `w` into the build tree and checks that its texts are drawn with glyphs
// (the test's cleanup reports boxes).
void SaveScreen(QWidget* w, const QString& name) {
  QDir().mkpath(QStringLiteral(VEXA_GUI_SCREENS_DIR));
  w->grab().save(QStringLiteral(VEXA_GUI_SCREENS_DIR "/") + name + QStringLiteral(".png"));
  Screens().append({name, w->size(), guitest::CheckGlyphs(w)});
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

template <typename T>
T* Find(QWidget* root, const QString& name) {
  return root->findChild<T*>(name);
}

// One running tool: its model and main window.
struct Tool {
  vexacfg::ConfigModel model;
  std::unique_ptr<TMainForm> main;

  Tool() {
    main = std::make_unique<TMainForm>(model);
    main->resize(1280, 860);
    main->show();
    QApplication::setActiveWindow(main.get());
    (void)QTest::qWaitForWindowExposed(main.get());
  }
  ~Tool() {
    if (TSeqVexaForm* doc = main->Document()) doc->SetClosingByMessage();
    main->StlToolForm()->close();
    main.reset();
    QApplication::processEvents();
  }
  TSeqVexaForm* Doc() const { return main->Document(); }
  // A closed dialog leaves no active window behind on the offscreen platform, and a window
  // shown just before (the palette) may still be taking the activation: let pending events
  // run, then make the main window active, or keys pressed on it next (its shortcuts, Tab)
  // do not reach it. The wait is generous for sanitizer builds.
  void Activate() {
    QCoreApplication::processEvents();
    main->activateWindow();
    (void)QTest::qWaitFor([this] { return QApplication::activeWindow() == main.get(); }, 60000);
  }
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Activate();
    QTest::keyClick(main.get(), static_cast<Qt::Key>(key), mods);
  }
};

// Drives the first-run dialog of New: folder, one "2L Vexa PCI Ver2通信IC" board, both lines
// full duplex at 3 Mbps, long frame 1, `slaves` slaves.
void DriveNewDialog(const QString& folder, int kind, int slaves, bool screenshot) {
  OnModal([=](QWidget* w) {
    auto* dlg = qobject_cast<TBoardSetUpForm*>(w);
    if (!dlg) return false;
    dlg->SetCurrentFolder(folder);
    if (screenshot) SaveScreen(dlg, QStringLiteral("boardsetup-folder"));
    QTest::mouseClick(dlg->btnNext, Qt::LeftButton);
    PickWithKeys(Find<QComboBox>(dlg, QStringLiteral("cmbBoard1")), kind);
    for (int l = 1; l <= 2; ++l) {
      const QString sfx = QStringLiteral("1_%1").arg(l);
      TypeInto(Find<QLineEdit>(dlg, QStringLiteral("edtStlCnt") + sfx), QString::number(slaves));
      PickWithKeys(Find<QComboBox>(dlg, QStringLiteral("cmbLongFrame") + sfx), 1);
    }
    if (screenshot) SaveScreen(dlg, QStringLiteral("boardsetup-boards"));
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    return true;
  });
}

// A document made through the hardware dialog with no document open, in `folder` (else the
// current folder): one "1L Vexa PCI Ver2通信IC" board whose line is half duplex with 63 slaves.
bool HalfDuplexDocument(Tool& tool, const QString& folder = QString()) {
  // Without a document, F6 asks for the folder first: the given one, else the current one.
  OnModal([folder](QWidget* w) {
    auto* dlg = qobject_cast<TBoardSetUpForm*>(w);
    if (!dlg) return false;
    dlg->SetCurrentFolder(folder.isEmpty() ? QDir::currentPath() : folder);
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    return true;
  });
  OnModal([](QWidget* w) {
    auto* dlg = qobject_cast<THardSetForm*>(w);
    if (!dlg) return false;
    PickWithKeys(Find<QComboBox>(dlg, QStringLiteral("cmbBoard1")), 5);
    QTest::mouseClick(Find<QRadioButton>(dlg, QStringLiteral("rdoHalf1_1")), Qt::LeftButton);
    QTest::keyClick(dlg, Qt::Key_Return);
    return true;
  });
  tool.Key(Qt::Key_F6);
  return guitest::WaitNoModal() && QTest::qWaitFor([&] { return tool.Doc() != nullptr; }, 3000);
}

// Opens the unit dialog of slot `s` of the first line with a right click and runs `step` in it.
void UnitDialog(TSeqVexaForm* doc, int s, const std::function<void(TSatelliteForm*)>& step) {
  OnModal([step](QWidget* w) {
    auto* dlg = qobject_cast<TSatelliteForm*>(w);
    if (!dlg) return false;
    step(dlg);
    return true;
  });
  QTest::mousePress(doc->Frame(0, 0)->groups[s].picture, Qt::RightButton);
  QTest::mouseRelease(doc->Frame(0, 0)->groups[s].picture, Qt::RightButton);
}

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

QStringList Items(const QComboBox* c) {
  QStringList out;
  for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
  return out;
}

// One line of `vexactl watch --json` with one unit, DIO_1, whose place, IDs and words are
// `unitFields`.
QByteArray WatchLine(int sequence, const char* unitFields) {
  return QByteArray("{\"folder\":\"/x/Vexa.ini\",\"sequence\":") + QByteArray::number(sequence) +
         ",\"lines_started_by\":\"application\",\"boards\":[],\"units\":[{\"name\":\"DIO_1\",\"kind\":\"DIO\","
         "\"unit\":1,\"model\":\"DIO\"," +
         unitFields + "}],\"trouble\":false}";
}

}  // namespace

class TestVexaConfig : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir m_dir;
  qsizetype m_screensChecked = 0;
  QString Folder() const { return m_dir.path() + QStringLiteral("/doc"); }

 private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(Folder()));
    QDir::setCurrent(m_dir.path());
    // What the tool remembers goes to this test's own folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/settings"));
  }

  // A step still waiting for its dialog means the scenario did not run as written. Every
  // window picture the test wrote shows its texts in real glyphs, not boxes.
  void cleanup() {
    QCOMPARE(guitest::CancelModalSteps(), 0);
    QStringList boxes;
    for (; m_screensChecked < Screens().size(); ++m_screensChecked) {
      const Screen& s = Screens()[m_screensChecked];
      if (!s.glyphs.missing.isEmpty())
        boxes << QStringLiteral("%1.png draws \"%2\" as boxes").arg(s.name, s.glyphs.missing);
    }
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join(QStringLiteral("; ")) +
                                         QStringLiteral(": no installed font has these characters; install "
                                                        "the Japanese font package fonts-noto-cjk")));
  }

  // New document through the first-run dialog, units dragged onto slots, saved with Ctrl+S:
  // the files equal what the core writes for the same configuration.
  void newDocumentSavesWhatTheCoreWrites() {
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

  // The saved folder opened again shows the same layout; the hardware dialog raises line 1
  // and refuses to cut line 2 below an occupied ID.
  void reopenedDocumentAndHardwareDialog() {
    Tool tool;
    bool nextOff = false;
    OnModal([&](QWidget* w) {
      auto* dlg = qobject_cast<TBoardSetUpForm*>(w);
      if (!dlg) return false;
      nextOff = !dlg->btnNext->isEnabled();
      dlg->SetCurrentFolder(Folder());
      QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
      return true;
    });
    tool.Key(Qt::Key_O, Qt::ControlModifier);
    QVERIFY(guitest::WaitNoModal());
    QVERIFY2(nextOff, "Open has no board page");
    TSeqVexaForm* doc = tool.Doc();
    QVERIFY(doc);
    QCOMPARE(doc->Pages()->count(), 2);
    TVexaFrame* f1 = doc->Frame(0, 0);
    QCOMPARE(f1->groups[0].number->text(), QStringLiteral("1"));
    QCOMPARE(f1->groups[2].number->text(), QStringLiteral("1"));
    QCOMPARE(f1->groups[1].number->text(), QString());
    QCOMPARE(f1->groups[0].number->palette().color(QPalette::Window), QColor(255, 198, 170));
    QCOMPARE(f1->groups[1].number->palette().color(QPalette::Window), QColor(247, 254, 194));
    QCOMPARE(f1->groups[0].picture->Picture(), UnitPicture(vexacfg::kDio, PicVariant::Head));
    QCOMPARE(f1->pnProc->text(), QStringLiteral("全二重"));
    QVERIFY(!f1->groups[19].picture->isHidden());
    QVERIFY(f1->groups[20].picture->isHidden());
    QCOMPARE(doc->Frame(0, 1)->groups[4].number->text(), QStringLiteral("2"));

    QStringList texts;
    int stage = 0;
    bool duplexFixed = false;
    QColor marked;
    OnModal([&](QWidget* w) {
      auto* dlg = qobject_cast<THardSetForm*>(w);
      if (!dlg) return false;
      auto* all2 = Find<QRadioButton>(dlg, QStringLiteral("rdoAll1_2"));
      duplexFixed = !all2->isEnabled();
      marked = Find<QWidget>(dlg, QStringLiteral("pnl1_2"))->palette().color(QPalette::Window);
      SaveScreen(dlg, QStringLiteral("hardware"));
      TypeInto(Find<QLineEdit>(dlg, QStringLiteral("edtStlCnt1_1")), QStringLiteral("30"));
      TypeInto(Find<QLineEdit>(dlg, QStringLiteral("edtStlCnt1_2")), QStringLiteral("3"));
      AnswerBox(QMessageBox::Yes, &texts);
      QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
      stage = dlg->isVisible() ? 1 : 2;
      TypeInto(Find<QLineEdit>(dlg, QStringLiteral("edtStlCnt1_2")), QStringLiteral("5"));
      QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
      return true;
    });
    tool.Key(Qt::Key_F6);
    QVERIFY(guitest::WaitNoModal());
    QCOMPARE(stage, 1);
    QVERIFY2(duplexFixed, "duplex of an existing line is fixed");
    QCOMPARE(marked, QColor(164, 255, 119));
    QCOMPARE(texts, QStringList{QStringLiteral("ボード1 - ライン2 のスレーブ数は5以上に設定して下さい。")});
    QTRY_VERIFY(!f1->groups[29].picture->isHidden());
    QVERIFY(f1->groups[30].picture->isHidden());
    QVERIFY(doc->Frame(0, 1)->groups[4].picture->isVisible() || !doc->Frame(0, 1)->isVisible());
    QVERIFY(doc->Frame(0, 1)->groups[5].picture->isHidden());
    QCOMPARE(tool.model.DocBoards[0].Lines[0].StlMax, 30);
  }
  // The unit dialog of ADA, ADAD and ADAC units, the multi-function dialog and the unit list
  // of a half-duplex line.
  void unitDialogsAndUnitList() {
    Tool tool;
    QVERIFY(HalfDuplexDocument(tool));
    TSeqVexaForm* doc = tool.Doc();
    QCOMPARE(doc->Frame(0, 0)->pnProc->text(), QStringLiteral("半二重"));
    TStlToolForm* palette = tool.main->StlToolForm();
    guitest::DragTo(palette->TypePicture(vexacfg::kAda), doc->Frame(0, 0)->groups[0].picture);
    guitest::DragTo(palette->TypePicture(vexacfg::kAdad), doc->Frame(0, 0)->groups[10].picture);
    guitest::DragTo(palette->TypePicture(vexacfg::kAdac), doc->Frame(0, 0)->groups[20].picture);
    auto& line = tool.model.Layout[0][0];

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
    OnModal([](QWidget* w) {
      auto* dlg = qobject_cast<TSlvMstForm*>(w);
      if (!dlg) return false;
      PickWithKeys(dlg->cmbUnit[0], dlg->cmbUnit[0]->findText(QStringLiteral("KSMQ52*")));
      PickWithKeys(dlg->cmbUnit[1], dlg->cmbUnit[1]->findText(QStringLiteral("KSMQ06*")));
      SaveScreen(dlg, QStringLiteral("multifunction-dialog"));
      QTest::keyClick(dlg, Qt::Key_Return);
      return true;
    });
    QTest::mouseClick(doc->Frame(0, 0)->groups[30].button, Qt::LeftButton);
    QVERIFY(guitest::WaitNoModal());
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
      PickWithKeys(dlg->cmbUnit[0], dlg->cmbUnit[0]->findText(QStringLiteral("KSMP31*")));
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

  void closeAsksToSave_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<bool>("written");
    for (const char* action : {"FileClose1", "FileExit1"}) {
      const QString a = QLatin1String(action);
      QTest::addRow("%s cancel", action) << a << int(QMessageBox::Cancel) << true << false;
      QTest::addRow("%s no", action) << a << int(QMessageBox::No) << false << false;
      QTest::addRow("%s yes", action) << a << int(QMessageBox::Yes) << false << true;
    }
  }

  // Closing the document (FileClose1) or ending the program with a document open
  // (FileExit1) asks once; Cancel keeps it, No closes without writing, Yes saves. Ending the
  // program asks from the main window, and the document closing after it does not ask again.
  void closeAsksToSave() {
    QFETCH(QString, action);
    QFETCH(int, answer);
    QFETCH(bool, stillOpen);
    QFETCH(bool, written);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    Tool tool;
    QVERIFY(HalfDuplexDocument(tool));
    tool.model.SetOutputFolder(dir.path().toStdString());
    QStringList texts;
    const int beeps = BeepCount();
    AnswerBox(static_cast<QMessageBox::StandardButton>(answer), &texts);
    AnswerBox(QMessageBox::Cancel, &texts);  // answers a second question, should one come
    tool.main->findChild<QAction*>(action)->trigger();
    QVERIFY(guitest::WaitNoModal());
    QApplication::processEvents();
    QCOMPARE(texts, QStringList{QStringLiteral("設定の保存を行ないますか？")});
    QCOMPARE(guitest::CancelModalSteps(), 1);  // the second answer found no question
    QCOMPARE(BeepCount(), beeps + 1);
    QTRY_COMPARE(tool.Doc() != nullptr, stillOpen);
    QCOMPARE(tool.main->isVisible(), action == QLatin1String("FileClose1") || stillOpen);
    QCOMPARE(QFile::exists(dir.path() + QStringLiteral("/Vexa.ini")), written);
    const auto* fileNew = tool.main->findChild<QAction*>(QStringLiteral("FileNew1"));
    QCOMPARE(fileNew->isEnabled(), !stillOpen);
    QDir::setCurrent(m_dir.path());
  }

  void failedSaveKeepsTheWork_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QStringList>("unwritten");
    const QStringList all{"VX20Mst.ini", "Vexa.ini", "VexaConfig.dat"};
    for (const char* action : {"FileClose1", "FileExit1"}) {
      // A folder where Vexa.ini belongs stops the save at Vexa.ini (the library INI before
      // it is written); a folder where the library INI belongs stops it before anything.
      QTest::addRow("%s Vexa.ini", action) << QString::fromLatin1(action) << "Vexa.ini" << all.mid(1);
      QTest::addRow("%s VX20Mst.ini", action) << QString::fromLatin1(action) << "VX20Mst.ini" << all;
    }
  }

  // A save that fails when the document closes or the program ends keeps both open with the
  // change, and one Japanese message names every file not written and why. Once the cause
  // is gone, the same answer saves and closes.
  void failedSaveKeepsTheWork() {
    QFETCH(QString, action);
    QFETCH(QString, blocked);
    QFETCH(QStringList, unwritten);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    Tool tool;
    QVERIFY(HalfDuplexDocument(tool));
    tool.model.SetOutputFolder(dir.path().toStdString());
    TSeqVexaForm* doc = tool.Doc();
    guitest::DragTo(tool.main->StlToolForm()->TypePicture(vexacfg::kDio), doc->Frame(0, 0)->groups[3].picture);
    QCOMPARE(tool.model.Layout[0][0][3].TypeIdx, int(vexacfg::kDio));
    QVERIFY(QDir().mkpath(dir.path() + QLatin1Char('/') + blocked + QStringLiteral("/inside")));

    QStringList texts;
    AnswerBox(QMessageBox::Yes, &texts);
    AnswerBox(QMessageBox::Yes, &texts);
    tool.main->findChild<QAction*>(action)->trigger();
    QVERIFY(guitest::WaitNoModal());
    QApplication::processEvents();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], QStringLiteral("設定の保存を行ないますか？"));
    const QString& message = texts[1];
    QVERIFY2(message.startsWith(QStringLiteral("次のファイルは保存されていません。")), qPrintable(message));
    for (const QString& name : unwritten)
      QVERIFY2(message.contains(QStringLiteral("・") + name + QStringLiteral("：")), qPrintable(message));
    QVERIFY2(message.contains(blocked + QStringLiteral("：")), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("Success")), qPrintable(message));
    QVERIFY2(!message.contains(QStringLiteral("cannot")), qPrintable(message));
    QCOMPARE(message.count(QLatin1Char('\n')), unwritten.size());
    for (const QString& name : unwritten)
      if (name != blocked) QVERIFY(!QFileInfo::exists(dir.path() + QLatin1Char('/') + name));
    QCOMPARE(tool.Doc(), doc);
    QVERIFY(tool.main->isVisible());
    QCOMPARE(tool.model.Layout[0][0][3].TypeIdx, int(vexacfg::kDio));
    QVERIFY(tool.main->findChild<QAction*>(QStringLiteral("FileSave1"))->isEnabled());

    QVERIFY(QDir(dir.path() + QLatin1Char('/') + blocked).removeRecursively());
    AnswerBox(QMessageBox::Yes, &texts);
    tool.main->findChild<QAction*>(action)->trigger();
    QVERIFY(guitest::WaitNoModal());
    QTRY_VERIFY(tool.Doc() == nullptr);
    QCOMPARE(texts.size(), 3);
    QVERIFY(ReadAll(dir.path() + QStringLiteral("/Vexa.ini")).contains("[DIO_1]"));
    QVERIFY(QFileInfo::exists(dir.path() + QStringLiteral("/VexaConfig.dat")));
    QDir::setCurrent(m_dir.path());
  }

  // The palette stands beside the document area: it covers neither the menu bar, the
  // toolbar, the first page tab, the board picture nor the document window. Where the user
  // moves it, it comes back the next time, kept on the screen.
  void paletteBesideTheDocument() {
    ToolSettings().remove(QStringLiteral("StlTool"));
    Tool tool;
    QVERIFY(HalfDuplexDocument(tool));
    TStlToolForm* palette = tool.main->StlToolForm();
    QVERIFY(palette->isVisible());
    const auto global = [](const QWidget* w, QRect r) { return r.translated(w->mapToGlobal(QPoint(0, 0))); };
    const QRect pal = palette->frameGeometry();
    const QTabBar* tabs = tool.Doc()->Pages()->tabBar();
    const QWidget* board = tool.Doc()->Frame(0, 0)->imgBoard;
    const QWidget* docWindow = tool.Doc()->parentWidget();
    const struct {
      const char* what;
      QRect rect;
    } covered[] = {{"menu bar", global(tool.main->menuBar(), tool.main->menuBar()->rect())},
                   {"toolbar", global(Find<QToolBar>(tool.main.get(), QStringLiteral("ToolBar1")),
                                      Find<QToolBar>(tool.main.get(), QStringLiteral("ToolBar1"))->rect())},
                   {"first page tab", global(tabs, tabs->tabRect(0))},
                   {"board picture", global(board, board->rect())},
                   {"document window", global(docWindow, docWindow->rect())}};
    const auto text = [](const QRect& r) {
      return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    for (const auto& c : covered)
      QVERIFY2(!pal.intersects(c.rect), qPrintable(QStringLiteral("the palette (%1) covers the %2 (%3)")
                                                       .arg(text(pal), QString::fromLatin1(c.what), text(c.rect))));
    const QRect screen = palette->screen()->availableGeometry();
    QVERIFY(screen.contains(pal));

    // Moved by the user, closed with the document, back where the user put it.
    const QPoint moved = pal.topLeft() - QPoint(200, -100);
    palette->move(moved);
    const auto reopen = [&] {
      AnswerBox(QMessageBox::No);
      tool.main->findChild<QAction*>(QStringLiteral("FileClose1"))->trigger();
      QVERIFY(guitest::WaitNoModal());
      QTRY_VERIFY(tool.Doc() == nullptr);
      QTRY_VERIFY(!palette->isVisible());
      DriveNewDialog(Folder(), 6, 20, false);
      tool.Key(Qt::Key_N, Qt::ControlModifier);
      QVERIFY(guitest::WaitNoModal());
      QTRY_VERIFY(tool.Doc() != nullptr);
    };
    reopen();
    QCOMPARE(palette->pos(), moved);
    // A remembered place off the screen (another monitor, gone) is brought back onto it.
    palette->move(screen.bottomRight() + QPoint(500, 500));
    reopen();
    QVERIFY2(screen.contains(palette->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2").arg(palette->x()).arg(palette->y())));
  }

  // A document window restored from maximized, and the drawing of a maximized one in a
  // 1024 px wide main window, show all 16 slot columns; the unit list shows all its columns.
  void windowsShowAllColumns() {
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

  // The window menu lists the open windows and tiles them; the unit list sizes its columns
  // to their texts, keeps the widths the user sets, and closes with the document.
  void windowMenuAndUnitList() {
    ToolSettings().remove(QStringLiteral("ListView"));
    Tool tool;
    auto* close = tool.main->findChild<QAction*>(QStringLiteral("FileClose1"));
    QVERIFY(!close->isEnabled());
    QVERIFY(HalfDuplexDocument(tool));
    QTRY_VERIFY(close->isEnabled());
    guitest::DragTo(tool.main->StlToolForm()->TypePicture(vexacfg::kDio), tool.Doc()->Frame(0, 0)->groups[0].picture);
    tool.Key(Qt::Key_F5);
    TListViewForm* list = tool.main->UnitList();
    QVERIFY(list);
    const QString name = list->sgrView->item(0, 4)->text();
    QVERIFY(!name.isEmpty());
    QVERIFY2(list->sgrView->columnWidth(4) > list->sgrView->fontMetrics().horizontalAdvance(name), qPrintable(name));
    // A board that is not in use has no duplex to show.
    list->cmbBoard->setCurrentIndex(1);
    QCOMPARE(list->lblProtocol->text(), QStringLiteral("未使用"));
    list->cmbBoard->setCurrentIndex(0);
    QCOMPARE(list->lblProtocol->text(), QStringLiteral("半二重"));
    const int least[5] = {72, 36, 45, 126, 162};
    for (int c = 0; c < 5; ++c) QVERIFY(list->sgrView->columnWidth(c) >= least[c]);

    auto* menu = Find<QMenu>(tool.main.get(), QStringLiteral("Window1"));
    QVERIFY(menu);
    emit menu->aboutToShow();
    QStringList items;
    for (QAction* a : menu->actions())
      if (a->objectName().startsWith(QStringLiteral("WindowItem"))) items << a->text();
    QCOMPARE(items.size(), 2);
    QVERIFY(items.join(QLatin1Char(' ')).contains(QStringLiteral("ユニット一覧表示")));
    QVERIFY(items.join(QLatin1Char(' ')).contains(QStringLiteral("Vexa - ")));
    Find<QAction>(menu, QStringLiteral("WindowTile1"))->trigger();
    const QList<QMdiSubWindow*> subs = tool.main->MdiArea()->subWindowList();
    QCOMPARE(subs.size(), 2);
    QVERIFY(!subs[0]->isMaximized() && !subs[1]->isMaximized());
    QVERIFY(!subs[0]->geometry().intersects(subs[1]->geometry()));
    // The item of the document makes it the active window.
    for (QAction* a : menu->actions())
      if (a->text().contains(QStringLiteral("Vexa - "))) a->trigger();
    QCOMPARE(tool.main->MdiArea()->activeSubWindow(), tool.Doc()->parentWidget());

    list->sgrView->horizontalHeader()->resizeSection(3, 300);
    AnswerBox(QMessageBox::No);
    close->trigger();
    QVERIFY(guitest::WaitNoModal());
    QTRY_VERIFY(tool.main->UnitList() == nullptr);
    QTRY_VERIFY(tool.main->findChild<QAction*>(QStringLiteral("UnitView"))->isEnabled());
    QTRY_VERIFY(!close->isEnabled());
    QVERIFY(tool.main->MdiArea()->subWindowList().isEmpty());

    tool.Key(Qt::Key_F5);
    QVERIFY(tool.main->UnitList());
    QCOMPARE(tool.main->UnitList()->sgrView->columnWidth(3), 300);
  }

  // The folder page scrolls its tree to the chosen folder and takes a typed path, with a
  // message for one that does not exist or is not a folder.
  void folderPageTakesATypedPath() {
    const QString deep = m_dir.path() + QStringLiteral("/a/b/c/d/e/f/g/h/i/j");
    QVERIFY(QDir().mkpath(deep));
    const QString file = m_dir.path() + QStringLiteral("/plain.txt");
    {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    Tool tool;
    QStringList texts;
    bool shown = false;
    QString chosen;
    OnModal([&](QWidget* w) {
      auto* dlg = qobject_cast<TBoardSetUpForm*>(w);
      if (!dlg) return false;
      dlg->SetCurrentFolder(deep);
      QTreeView* tree = dlg->DirectoryListBox1;
      shown = QTest::qWaitFor(
          [&] {
            const QRect r = tree->visualRect(tree->currentIndex());
            return r.isValid() && tree->viewport()->rect().contains(r);
          },
          5000);
      for (const QString& path : {m_dir.path() + QStringLiteral("/missing"), file}) {
        AnswerBox(QMessageBox::Ok, &texts);
        TypeInto(dlg->EditDir, QDir::toNativeSeparators(path));
        QTest::mouseClick(dlg->btnNext, Qt::LeftButton);  // refused: the page stays
        if (!dlg->pnProject->isVisible()) return true;
      }
      TypeInto(dlg->EditDir, Folder());
      QTest::keyClick(dlg->EditDir, Qt::Key_Return);
      chosen = dlg->CurrentFolder();
      dlg->reject();
      return true;
    });
    tool.Key(Qt::Key_N, Qt::ControlModifier);
    QVERIFY(guitest::WaitNoModal());
    QVERIFY2(shown, "the tree does not show the chosen folder");
    QCOMPARE(texts.size(), 2);
    QVERIFY2(texts[0].contains(QStringLiteral("が見つかりません")) && texts[0].contains(QStringLiteral("missing")),
             qPrintable(texts[0]));
    QVERIFY2(texts[1].contains(QStringLiteral("フォルダではありません")), qPrintable(texts[1]));
    QCOMPARE(chosen, QDir(Folder()).absolutePath());
    QVERIFY(!tool.Doc());
  }

  // F6 with no document asks for the folder before the boards: the document made then saves
  // into that folder, not into the folder the program started in.
  void hardwareWithoutDocumentAsksTheFolder() {
    QTemporaryDir started, chosen;
    QDir::setCurrent(started.path());
    Tool tool;
    QVERIFY(HalfDuplexDocument(tool, chosen.path()));
    tool.Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(QFileInfo::exists(chosen.path() + QStringLiteral("/Vexa.ini")));
    QVERIFY(!QFileInfo::exists(started.path() + QStringLiteral("/Vexa.ini")));
    QCOMPARE(tool.Doc()->parentWidget()->windowTitle(),
             QStringLiteral("Vexa - ") + QString::fromStdString(tool.model.OutputFolder));
    QDir::setCurrent(m_dir.path());
  }

  // A unit model table that cannot be read is said on the status line and in a message.
  void missingModelTableIsSaid() {
    Tool tool;
    QStringList texts;
    AnswerBox(QMessageBox::Ok, &texts);
    tool.main->LoadModelTable(m_dir.path() + QStringLiteral("/nowhere/ModelTbl.ini"));
    QVERIFY(!tool.main->ModelTableError().empty());
    QTRY_COMPARE(texts.size(), 1);
    QVERIFY2(texts[0].contains(QStringLiteral("ModelTbl.ini を読み込めませんでした")), qPrintable(texts[0]));
    const auto* label = Find<QLabel>(tool.main.get(), QStringLiteral("lblModelTable"));
    QVERIFY(label && label->isVisible());
    QVERIFY(label->text().contains(QStringLiteral("ModelTbl.ini")));
  }

  // A refused drop beeps and says why on the document's status line: the ID beyond the slave
  // count, the unit in the way, the further ID of another unit.
  void refusalsSayWhy() {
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
  void sampleConfigurationIsWhatTheToolWrites() {
    QTemporaryDir dir;
    const QString sample = QStringLiteral(VEXA_EXAMPLE_CONFIG_DIR);
    const QStringList written = {QStringLiteral("Vexa.ini"), QStringLiteral("VX20Mst.ini"),
                                 QStringLiteral("VexaConfig.dat")};
    for (const QString& name : QDir(sample).entryList(QDir::Files))
      QVERIFY(QFile::copy(sample + QLatin1Char('/') + name, dir.path() + QLatin1Char('/') + name));
    Tool tool;
    OnModal([&](QWidget* w) {
      auto* dlg = qobject_cast<TBoardSetUpForm*>(w);
      if (!dlg) return false;
      dlg->SetCurrentFolder(dir.path());
      QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
      return true;
    });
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

  // The dialogs lie whole on the screen with OK and Cancel on it, also on a screen scaled to
  // twice the size (the test runs a second time with QT_SCALE_FACTOR=2).
  void dialogsStayOnScreen() {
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

  // Ctrl+Z and Ctrl+Y step back and forth through a drop, a drag between slots, a unit
  // setting and a removal: after each step the saved files equal those saved at that point.
  // The caption carries a star while the document differs from its files.
  void undoRedoRestoreTheSavedFiles() {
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

  // A copy saved into another folder (after the question, as a Vexa.ini is there) holds the
  // same files; the document stays with its own folder. That folder is then a recent one
  // that opens with the configuration.
  void saveToAnotherFolderAndRecentFolders() {
    ToolSettings().remove(QStringLiteral("RecentFolders"));
    QTemporaryDir own, other;
    QDir::setCurrent(own.path());
    Tool tool;
    QVERIFY(HalfDuplexDocument(tool, own.path()));
    guitest::DragTo(tool.main->StlToolForm()->TypePicture(vexacfg::kDio), tool.Doc()->Frame(0, 0)->groups[4].picture);
    tool.Key(Qt::Key_S, Qt::ControlModifier);
    {
      QFile old(other.path() + QStringLiteral("/Vexa.ini"));
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("[VEXA]\r\nConfigTool=1\r\n");
    }
    const QString title = tool.Doc()->parentWidget()->windowTitle();
    OnModal([&](QWidget* w) {
      auto* dlg = qobject_cast<TBoardSetUpForm*>(w);
      if (!dlg) return false;
      dlg->SetCurrentFolder(other.path());
      QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
      return true;
    });
    QStringList texts;
    AnswerBox(QMessageBox::Yes, &texts);
    tool.main->findChild<QAction*>(QStringLiteral("FileSaveAs1"))->trigger();
    QVERIFY(guitest::WaitNoModal());
    QCOMPARE(texts.size(), 1);
    QVERIFY2(texts[0].contains(QStringLiteral("上書きしますか")), qPrintable(texts[0]));
    for (const char* name : {"Vexa.ini", "VX20Mst.ini", "VexaConfig.dat"})
      QVERIFY2(ReadAll(other.path() + QLatin1Char('/') + QLatin1String(name)) ==
                   ReadAll(own.path() + QLatin1Char('/') + QLatin1String(name)),
               name);
    QCOMPARE(QString::fromStdString(tool.model.OutputFolder), own.path() + QLatin1Char('/'));
    QCOMPARE(tool.Doc()->parentWidget()->windowTitle(), title);

    AnswerBox(QMessageBox::No);
    tool.main->findChild<QAction*>(QStringLiteral("FileClose1"))->trigger();
    QVERIFY(guitest::WaitNoModal());
    QTRY_VERIFY(tool.main->findChild<QAction*>(QStringLiteral("FileOpen1"))->isEnabled());
    auto* recent = Find<QMenu>(tool.main.get(), QStringLiteral("Recent1"));
    emit recent->aboutToShow();
    auto* first = Find<QAction>(recent, QStringLiteral("RecentItem1"));
    QVERIFY(first);
    QVERIFY2(first->text().contains(QDir::toNativeSeparators(other.path())), qPrintable(first->text()));
    first->trigger();
    QTRY_VERIFY(tool.Doc() != nullptr);
    QCOMPARE(QString::fromStdString(tool.model.OutputFolder), other.path() + QLatin1Char('/'));
    QCOMPARE(tool.model.Layout[0][0][4].TypeIdx, int(vexacfg::kDio));
    QDir::setCurrent(m_dir.path());
  }

  void shortcutsReachTheirActions_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("document");
    QTest::addColumn<QString>("effect");
    QTest::newRow("Ctrl+N") << QKeySequence(Qt::CTRL | Qt::Key_N) << false << QStringLiteral("new");
    QTest::newRow("Ctrl+O") << QKeySequence(Qt::CTRL | Qt::Key_O) << false << QStringLiteral("open");
    QTest::newRow("Ctrl+S") << QKeySequence(Qt::CTRL | Qt::Key_S) << true << QStringLiteral("save");
    QTest::newRow("F5") << QKeySequence(Qt::Key_F5) << true << QStringLiteral("unit list");
    QTest::newRow("F6") << QKeySequence(Qt::Key_F6) << true << QStringLiteral("hardware");
    QTest::newRow("F8") << QKeySequence(Qt::Key_F8) << true << QStringLiteral("palette");
  }

  // Each menu shortcut pressed on the main window runs its action: New and Open show the
  // first-run dialog on its folder page (New can go on to the boards, Open cannot), F6 the
  // hardware dialog, Ctrl+S writes the files, F5 opens the unit list, F8 shows the palette.
  void shortcutsReachTheirActions() {
    QFETCH(QKeySequence, keys);
    QFETCH(bool, document);
    QFETCH(QString, effect);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir::setCurrent(dir.path());
    Tool tool;
    if (document) {
      QVERIFY(HalfDuplexDocument(tool));
      tool.model.SetOutputFolder(dir.path().toStdString());
      tool.main->StlToolForm()->hide();
    }
    QString shown;
    bool nextOn = false;
    const bool modal =
        effect == QLatin1String("new") || effect == QLatin1String("open") || effect == QLatin1String("hardware");
    if (modal)
      OnActiveModal([&](QWidget* w) {
        shown = QString::fromLatin1(w->metaObject()->className());
        if (auto* dlg = qobject_cast<TBoardSetUpForm*>(w)) nextOn = dlg->btnNext->isEnabled();
        Key(Qt::Key_Escape);
        return true;
      });
    const QKeyCombination key = keys[0];
    tool.Key(key.key(), key.keyboardModifiers());
    QVERIFY(guitest::WaitNoModal());
    if (effect == QLatin1String("new") || effect == QLatin1String("open")) {
      QCOMPARE(shown, QStringLiteral("vexaui::TBoardSetUpForm"));
      QCOMPARE(nextOn, effect == QLatin1String("new"));
      QVERIFY(!tool.Doc());
    } else if (effect == QLatin1String("hardware")) {
      QCOMPARE(shown, QStringLiteral("vexaui::THardSetForm"));
      QCOMPARE(tool.model.DocBoards[0].Lines[0].StlMax, 63);
    } else if (effect == QLatin1String("save")) {
      QVERIFY(ReadAll(dir.path() + QStringLiteral("/Vexa.ini")).contains("[BOARD_1]"));
    } else if (effect == QLatin1String("unit list")) {
      QTRY_VERIFY(tool.main->UnitList() != nullptr);
    } else if (effect == QLatin1String("palette")) {
      QTRY_VERIFY(tool.main->StlToolForm()->isVisible());
    }
    QDir::setCurrent(m_dir.path());
  }

  // The dialogs completed with the keyboard alone, each key sent to the focused widget: the
  // first-run dialog (Enter on the folder page, arrows, Tab and typing on the board page,
  // Enter for OK), the hardware dialog, the unit dialog opened with the context-menu key on
  // a slot button, and the multi-function dialog opened with Space on it.
  void dialogsCompleteByKeyboard() {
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
        for (int n = dlg->cmbUnit[i]->findText(QLatin1String(picks[i])); n > 0; --n) Key(Qt::Key_Down);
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

  void saveQuestionByKeyboard_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("stillOpen");
    QTest::addColumn<bool>("written");
    QTest::newRow("Escape cancels") << QStringLiteral("escape") << true << false;
    QTest::newRow("Enter saves") << QStringLiteral("enter") << false << true;
    QTest::newRow("Tab to No, Space") << QStringLiteral("no") << false << false;
    QTest::newRow("N answers No") << QStringLiteral("n") << false << false;
    QTest::newRow("Y answers Yes") << QStringLiteral("y") << false << true;
  }

  // "閉じる(&C)" from the file menu by its accelerator keys (Alt+F, C) and the save question
  // answered from the keyboard.
  void saveQuestionByKeyboard() {
    QFETCH(QString, answer);
    QFETCH(bool, stillOpen);
    QFETCH(bool, written);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir::setCurrent(dir.path());
    Tool tool;
    QVERIFY(HalfDuplexDocument(tool));
    tool.model.SetOutputFolder(dir.path().toStdString());
    QString text;
    QStringList buttons;
    bool reached = true;
    OnActiveModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box) return false;
      text = box->text();
      for (auto id : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
        buttons << (box->button(id) ? box->button(id)->text() : QString());
      SaveScreen(box, QStringLiteral("save-question"));
      if (answer == QLatin1String("escape")) {
        Key(Qt::Key_Escape);
      } else if (answer == QLatin1String("enter")) {
        Key(Qt::Key_Return);
      } else if (answer == QLatin1String("n")) {
        Key(Qt::Key_N);
      } else if (answer == QLatin1String("y")) {
        Key(Qt::Key_Y);
      } else {
        reached = guitest::TabTo(box->button(QMessageBox::No));
        Key(Qt::Key_Space);
      }
      return true;
    });
    tool.Key(Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    Key(Qt::Key_C);
    QVERIFY(guitest::WaitNoModal());
    QVERIFY(reached);
    QCOMPARE(text, QStringLiteral("設定の保存を行ないますか？"));
    QCOMPARE(buttons,
             (QStringList{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"), QStringLiteral("キャンセル")}));
    QTRY_COMPARE(tool.Doc() != nullptr, stillOpen);
    QCOMPARE(QFile::exists(dir.path() + QStringLiteral("/Vexa.ini")), written);
    QDir::setCurrent(m_dir.path());
  }

  // Every window has its picture in the build tree, written by the scenarios above, with
  // the Japanese text it shows drawn by a font that has those characters.
  // The watch's output is taken line by line as it comes: a line cut between two reads waits
  // for its rest, garbage and objects with wrong fields are counted and skipped, an endless
  // line is dropped up to its end, and of several whole lines only the newest is shown.
  void onlineWatchTakesOnlyWholeSnapshots() {
    TOnlineWatch watch;
    QList<TOnlineSnapshot> got;
    connect(&watch, &TOnlineWatch::Snapshot, &watch, [&](const TOnlineSnapshot& s) { got << s; });
    const char* good =
        R"("board":1,"line":1,"ids":[1],"condition":0,"status":[0],"output":[257],"input":[165],"answers":true,"trouble":null)";
    const QByteArray line = WatchLine(7, good) + '\n';
    watch.Feed(line.left(40));
    QCOMPARE(got.size(), 0);
    watch.Feed(line.mid(40));
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].sequence, 7);
    int k = -1;
    const TOnlineUnit* u = got[0].UnitAt(1, 1, 1, &k);
    QVERIFY(u && k == 0 && u->input[0] == 0xA5 && u->output[0] == 0x101);

    struct Bad {
      const char* what;
      QByteArray line;
    };
    const QList<Bad> bad{
        {"garbage", "\x01\xff not json at all"},
        {"an array", "[1,2,3]"},
        {"no units", R"({"sequence":1,"lines_started_by":"none"})"},
        {"board 9", WatchLine(2, R"("board":9,"line":1,"ids":[1],"condition":null,"answers":false,"trouble":"x")")},
        {"a word above 16 bits",
         WatchLine(
             3,
             R"("board":1,"line":1,"ids":[1],"condition":0,"status":[0],"output":[0],"input":[70000],"answers":true,"trouble":null)")},
        {"fewer words than IDs",
         WatchLine(
             4,
             R"("board":1,"line":1,"ids":[1,2],"condition":0,"status":[0],"output":[0],"input":[0],"answers":true,"trouble":null)")},
        {"a name that is a number",
         WatchLine(5, R"("name":5,"board":1,"line":1,"ids":[1],"condition":null,"answers":false,"trouble":null)")},
    };
    for (const Bad& b : bad) {
      const int before = watch.BadLines();
      watch.Feed(b.line + '\n');
      QVERIFY2(watch.BadLines() == before + 1, b.what);
      QVERIFY2(got.size() == 1, b.what);
    }
    // An ID outside 1..63 is no slot: the unit is kept, the ID finds nothing.
    watch.Feed(WatchLine(8, R"("board":1,"line":1,"ids":[64],"condition":null,"answers":false,"trouble":"ID 64")") +
               '\n');
    QCOMPARE(got.size(), 2);
    QVERIFY(!got[1].UnitAt(1, 1, 64, nullptr) && got[1].units.size() == 1);
    // Two whole lines in one read: the newer one is shown.
    watch.Feed(WatchLine(9, good) + '\n' + WatchLine(10, good) + '\n');
    QCOMPARE(got.size(), 3);
    QCOMPARE(got[2].sequence, 10);
    // A line without end is dropped; the next whole line is taken again.
    watch.Feed(QByteArray(9 * 1024 * 1024, 'x'));
    watch.Feed("still the same line\n" + WatchLine(11, good) + '\n');
    QCOMPARE(got.size(), 4);
    QCOMPARE(got[3].sequence, 11);
  }

  // What a slot shows for the words the link reports: bit 15 of its ID's status word is the
  // master's time-out (silent), whatever vexactl's verdict; a unit in other trouble, an ID with
  // no unit, and no application at all are told apart.
  void onlineSlotStates_data() {
    QTest::addColumn<QByteArray>("startedBy");
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("state");
    const QByteArray ok =
        R"("board":1,"line":1,"ids":[1,2],"condition":0,"status":[0,0],"output":[0,0],"input":[0,0],"answers":true,"trouble":null)";
    const QByteArray silent2 =
        R"("board":1,"line":1,"ids":[1,2],"condition":32768,"status":[0,32768],"output":[0,0],"input":[0,0],"answers":false,"trouble":"condition 8000h")";
    const QByteArray stopped =
        R"("board":1,"line":1,"ids":[1,2],"condition":0,"status":[0,0],"output":[0,0],"input":[0,0],"answers":false,"trouble":"line: line stopped")";
    const QByteArray none = R"("board":1,"line":1,"ids":[1,2],"condition":null,"answers":false,"trouble":"x")";
    QTest::newRow("answering") << QByteArray("application") << ok << 2 << QByteArray("answering");
    QTest::newRow("silent ID") << QByteArray("application") << silent2 << 2 << QByteArray("silent");
    QTest::newRow("its other ID") << QByteArray("application") << silent2 << 1 << QByteArray("trouble");
    QTest::newRow("line stopped") << QByteArray("vexactl") << stopped << 1 << QByteArray("trouble");
    QTest::newRow("no unit on the ID") << QByteArray("application") << ok << 3 << QByteArray("unconfigured");
    QTest::newRow("not started") << QByteArray("none") << none << 1 << QByteArray("unknown");
    const QByteArray orphaned =
        R"("board":1,"line":1,"ids":[1,2],"condition":0,"status":[0,0],"output":[90,0],"input":[0,0],"answers":false,"trouble":"line: lines started, no live application")";
    QTest::newRow("lines left started") << QByteArray("orphaned") << orphaned << 1 << QByteArray("trouble");
  }
  void onlineSlotStates() {
    QFETCH(QByteArray, startedBy);
    QFETCH(QByteArray, fields);
    QFETCH(int, id);
    QFETCH(QByteArray, state);
    QByteArray line = WatchLine(1, fields);
    line.replace("\"application\"", "\"" + startedBy + "\"");
    TOnlineSnapshot s;
    QVERIFY(ParseOnlineSnapshot(line, &s));
    QCOMPARE(QByteArray(OnlineStateName(OnlineSlotState(s, 1, 1, id, nullptr, nullptr))), state);
  }

  // The online view on a running simulator: without an application it says so and leaves the
  // link alone; the user starts the lines; a unit's live input word shows, a unit made silent
  // turns its slot "silent" within a second; vexactl killed leaves the tool running, saying so,
  // and a restart resumes; off gives the slots their normal colours and texts back.
  void onlineViewFollowsTheLink() {
    SimLink link;
    const QString started = link.Start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    Tool tool;
    OnModal([&](QWidget* w) {
      auto* dlg = qobject_cast<TBoardSetUpForm*>(w);
      if (!dlg) return false;
      dlg->SetCurrentFolder(link.Folder());
      QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
      return true;
    });
    tool.Key(Qt::Key_O, Qt::ControlModifier);
    QVERIFY(guitest::WaitNoModal());
    TSeqVexaForm* doc = tool.Doc();
    QVERIFY(doc);
    auto* action = tool.main->findChild<QAction*>(QStringLiteral("ViewOnline1"));
    QVERIFY(action && action->isEnabled() && !action->isChecked());
    TVexaFrame* frame = doc->Frame(0, 0);
    const auto panel = [&](int id) { return frame->groups[id - 1].number; };
    const auto state = [&](int id) { return panel(id)->property("OnlineState").toByteArray(); };
    const QColor normal1 = panel(1)->palette().color(QPalette::Window);
    const QString tip2 = frame->groups[1].picture->toolTip();
    // Opening the board configures its lines (BCR) as every process's open does; nothing else
    // of the link may change before the user starts the lines.
    const auto withoutBcr = [](QString state) {
      return state.replace(QRegularExpression(QStringLiteral("BCR [0-9A-F]{4}h")), QStringLiteral("BCR"));
    };
    const QString linkBefore = withoutBcr(link.LinkState());

    QTest::mouseClick(Find<QToolButton>(tool.main.get(), QStringLiteral("tbtnOnline")), Qt::LeftButton);
    TOnlineView* view = tool.main->OnlineView();
    QVERIFY(action->isChecked() && view->isVisible());
    // No application holds libVexa: the view says so, offers the start, and starts nothing.
    QTRY_VERIFY_WITH_TIMEOUT(view->btnStart->isVisible(), 20000);
    QVERIFY2(view->lblOnline->text().contains(QStringLiteral("開始されていません")),
             qPrintable(view->lblOnline->text()));
    QCOMPARE(state(1), QByteArray("unknown"));
    QCOMPARE(state(3), QByteArray("unconfigured"));
    QCOMPARE(withoutBcr(link.LinkState()), linkBefore);

    QStringList texts;
    AnswerBox(QMessageBox::Yes, &texts);
    QTest::mouseClick(view->btnStart, Qt::LeftButton);
    QVERIFY(guitest::WaitNoModal());
    QCOMPARE(texts.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(state(1), QByteArray("answering"), 20000);
    QCOMPARE(panel(1)->palette().color(QPalette::Window), OnlineColour(TOnlineState::Answering));
    QCOMPARE(state(3), QByteArray("unconfigured"));
    QVERIFY(!view->btnStart->isVisible());

    // A live input word, set through the simulator's control socket.
    QCOMPARE(link.Cmd({"set", "DIO_2", "input", "0x1234"}), QString());
    QTRY_VERIFY_WITH_TIMEOUT(frame->groups[1].picture->toolTip().contains(QStringLiteral("入力 1234h")), 5000);
    const auto row = view->tblOnline->findItems(QStringLiteral("DIO_2"), Qt::MatchExactly);
    QCOMPARE(row.size(), 1);
    QTRY_COMPARE(view->tblOnline->item(row[0]->row(), 7)->text(), QStringLiteral("1234h"));

    // A unit that stops answering turns "silent" within a second; its neighbour still answers.
    QCOMPARE(link.Cmd({"fault", "DIO_2", "silent", "on"}), QString());
    QTRY_COMPARE_WITH_TIMEOUT(state(2), QByteArray("silent"), 1000);
    QCOMPARE(panel(2)->palette().color(QPalette::Window), OnlineColour(TOnlineState::Silent));
    QCOMPARE(state(1), QByteArray("answering"));
    SaveScreen(tool.main.get(), QStringLiteral("online-view"));

    // vexactl killed: the tool runs on, says so, and shows nothing as known until restarted.
    QProcess* child = view->Watch()->Process();
    QVERIFY(child);
    child->kill();
    QTRY_VERIFY_WITH_TIMEOUT(view->btnRestart->isVisible(), 10000);
    QVERIFY2(view->lblOnline->text().contains(QStringLiteral("vexactl")), qPrintable(view->lblOnline->text()));
    QCOMPARE(state(1), QByteArray("unknown"));
    QCOMPARE(view->tblOnline->rowCount(), 0);
    QTest::mouseClick(view->btnRestart, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(state(1), QByteArray("answering"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(state(2), QByteArray("silent"), 1000);

    // Off: the watch ends and the normal colours and texts are back.
    action->trigger();
    QVERIFY(!view->Watch()->Running() && !view->isVisible());
    QVERIFY(!panel(1)->property("OnlineState").isValid());
    QCOMPARE(panel(1)->palette().color(QPalette::Window), normal1);
    QCOMPARE(frame->groups[1].picture->toolTip(), tip2);
  }

  // Lines a killed application left started: the view says so, its slots show trouble, and
  // its stop button (after a question) stops them with vexactl stop; the view then shows the
  // lines not started.
  void onlineViewShowsAndStopsLinesAKilledApplicationLeft() {
    SimLink link;
    const QString started = link.Start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QProcess app;  // an application: vexactl --start, killed once it has started the lines
    app.setWorkingDirectory(link.Folder());
    app.start(TOnlineWatch::FindVexactl(), {QStringLiteral("--start"), QStringLiteral("watch"),
                                            QStringLiteral("--json"), QStringLiteral("--interval"),
                                            QStringLiteral("100")});
    QVERIFY(app.waitForReadyRead(20000));
    QVERIFY(app.readLine().contains("\"lines_started_by\":\"vexactl\""));
    app.kill();
    QVERIFY(app.waitForFinished(10000));
    QVERIFY(link.LinkState().contains(QStringLiteral("live")));

    Tool tool;
    OnModal([&](QWidget* w) {
      auto* dlg = qobject_cast<TBoardSetUpForm*>(w);
      if (!dlg) return false;
      dlg->SetCurrentFolder(link.Folder());
      QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
      return true;
    });
    tool.Key(Qt::Key_O, Qt::ControlModifier);
    QVERIFY(guitest::WaitNoModal());
    TSeqVexaForm* doc = tool.Doc();
    QVERIFY(doc);
    const auto state = [&](int id) { return doc->Frame(0, 0)->groups[id - 1].number->property("OnlineState").toByteArray(); };
    QTest::mouseClick(Find<QToolButton>(tool.main.get(), QStringLiteral("tbtnOnline")), Qt::LeftButton);
    TOnlineView* view = tool.main->OnlineView();
    QTRY_VERIFY_WITH_TIMEOUT(view->btnStop->isVisible(), 20000);
    QVERIFY2(view->lblOnline->text().contains(QStringLiteral("アプリケーションがありません")),
             qPrintable(view->lblOnline->text()));
    QVERIFY(!view->btnStart->isVisible());
    QCOMPARE(state(1), QByteArray("trouble"));
    const auto row = view->tblOnline->findItems(QStringLiteral("DIO_1"), Qt::MatchExactly);
    QCOMPARE(row.size(), 1);
    QCOMPARE(view->tblOnline->item(row[0]->row(), 8)->text(), QStringLiteral("line: lines started, no live application"));
    SaveScreen(tool.main.get(), QStringLiteral("online-view-orphaned"));

    QStringList texts;
    AnswerBox(QMessageBox::Yes, &texts);
    QTest::mouseClick(view->btnStop, Qt::LeftButton);
    QVERIFY(guitest::WaitNoModal());
    QCOMPARE(texts.size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(view->btnStart->isVisible(), 20000);
    QVERIFY(!view->btnStop->isVisible());
    QCOMPARE(state(1), QByteArray("unknown"));
    QVERIFY(!link.LinkState().contains(QStringLiteral("live")));
  }

  void everyWindowPictureShowsJapaneseText() {
    const QStringList japanese{"mainwindow-document",
                               "palette",
                               "boardsetup-folder",
                               "boardsetup-boards",
                               "boardsetup-keyboard",
                               "hardware",
                               "unit-dialog-ada",
                               "unit-dialog-adad",
                               "multifunction-dialog",
                               "unit-list",
                               "about",
                               "save-question",
                               "online-view"};
    for (const QString& name : japanese) {
      const auto it =
          std::find_if(Screens().cbegin(), Screens().cend(), [&](const Screen& s) { return s.name == name; });
      QVERIFY2(it != Screens().cend(), qPrintable(name + QStringLiteral(".png was not written")));
      QVERIFY2(it->glyphs.japanese > 0, qPrintable(name + QStringLiteral(".png shows no Japanese text")));
      QVERIFY2(it->glyphs.missing.isEmpty(),
               qPrintable(name + QStringLiteral(".png draws boxes: install the Japanese font package "
                                                "fonts-noto-cjk")));
      const QImage png(QStringLiteral(VEXA_GUI_SCREENS_DIR "/") + name + QStringLiteral(".png"));
      QCOMPARE(png.size(), it->size);
      qInfo("%s.png: %d Japanese characters drawn by %s", qPrintable(name), it->glyphs.japanese,
            qPrintable(it->glyphs.fonts));
    }
  }
};

QTEST_MAIN(TestVexaConfig)
#include "gui_test.moc"
