// The main window: closing and ending with the save question (also from the keyboard and after a
// failed save), the menus' shortcuts, the window menu, saving a copy and recent folders, the
// palette's place and a missing unit model table.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "config-tool/ui/boardsetupform.h"
#include "config-tool/ui/listviewform.h"
#include "config-tool/ui/messages.h"
#include "config-tool/ui/onlineview.h"
#include "config-tool/ui/picturebox.h"
#include "config-tool/ui/seqvexaform.h"
#include "config-tool/ui/stltoolform.h"
#include "config-tool/ui/toolsettings.h"
#include "gui_steps.h"
#include "gui_test.h"
#include "guidriver.h"

using namespace vexaui;
using guitest::AnswerBox;
using guitest::DriveNewDialog;
using guitest::Find;
using guitest::HalfDuplexDocument;
using guitest::Key;
using guitest::OnActiveModal;
using guitest::OnModal;
using guitest::ReadAll;
using guitest::SaveScreen;
using guitest::Tool;

void TestVexaConfig::closeAsksToSave_data() {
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
void TestVexaConfig::closeAsksToSave() {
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

void TestVexaConfig::failedSaveKeepsTheWork_data() {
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
void TestVexaConfig::failedSaveKeepsTheWork() {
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
void TestVexaConfig::paletteBesideTheDocument() {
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
  // At 1024×768 too it stays off the document, and so off every slot.
  tool.main->resize(1024, 768);
  QTRY_VERIFY2(!palette->frameGeometry().intersects(global(docWindow, docWindow->rect())),
               qPrintable(text(palette->frameGeometry()) + QStringLiteral(" over ") +
                          text(global(docWindow, docWindow->rect()))));
  tool.main->resize(1600, 1000);
  QTRY_VERIFY(!palette->frameGeometry().intersects(global(docWindow, docWindow->rect())));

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

// The window menu lists the open windows and tiles them; the unit list opens framed at its
// contents' size over the maximized document, sizes its columns to their texts, keeps the widths the user sets, and
// closes with the document.
void TestVexaConfig::windowMenuAndUnitList() {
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
  // Over the maximized document the list opens as a window of its own at its contents' size,
  // framed, not maximized with it.
  auto* listSub = qobject_cast<QMdiSubWindow*>(list->parentWidget());
  QVERIFY(listSub);
  QVERIFY(!listSub->isMaximized());
  QVERIFY(listSub->width() > list->width() && listSub->height() > list->height());  // its frame
  const QSize room = tool.main->MdiArea()->viewport()->size() - (listSub->size() - list->size());
  QCOMPARE(list->size(), list->sizeHint().boundedTo(room));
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

// A unit model table that cannot be read is said on the status line and in a message.
void TestVexaConfig::missingModelTableIsSaid() {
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

// A copy saved into another folder (after the question, as a Vexa.ini is there) holds the
// same files; the document stays with its own folder. That folder is then a recent one
// that opens with the configuration.
void TestVexaConfig::saveToAnotherFolderAndRecentFolders() {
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
  guitest::AnswerFolderQuestion(other.path());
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
  // The status line says where the copy went.
  QVERIFY2(tool.main->statusBar()->currentMessage().contains(QDir::toNativeSeparators(other.path())),
           qPrintable(tool.main->statusBar()->currentMessage()));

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

  // A recent folder that has gone is named in the refusal.
  AnswerBox(QMessageBox::No);
  tool.main->findChild<QAction*>(QStringLiteral("FileClose1"))->trigger();
  QVERIFY(guitest::WaitNoModal());
  QTRY_VERIFY(tool.main->findChild<QAction*>(QStringLiteral("FileOpen1"))->isEnabled());
  const QString gone = other.path();
  QVERIFY(other.remove());
  emit recent->aboutToShow();
  QStringList refusal;
  AnswerBox(QMessageBox::Yes, &refusal);
  Find<QAction>(recent, QStringLiteral("RecentItem1"))->trigger();
  QVERIFY(guitest::WaitNoModal());
  QCOMPARE(refusal.size(), 1);
  QVERIFY2(refusal[0].contains(QStringLiteral("Iniファイルが存在しません!")) &&
               refusal[0].contains(QDir::toNativeSeparators(gone)),
           qPrintable(refusal[0]));
  QVERIFY(!tool.Doc());
  QDir::setCurrent(m_dir.path());
}

void TestVexaConfig::shortcutsReachTheirActions_data() {
  QTest::addColumn<QKeySequence>("keys");
  QTest::addColumn<bool>("document");
  QTest::addColumn<QString>("effect");
  QTest::newRow("Ctrl+N") << QKeySequence(Qt::CTRL | Qt::Key_N) << false << QStringLiteral("new");
  QTest::newRow("Ctrl+O") << QKeySequence(Qt::CTRL | Qt::Key_O) << false << QStringLiteral("open");
  QTest::newRow("Ctrl+S") << QKeySequence(Qt::CTRL | Qt::Key_S) << true << QStringLiteral("save");
  QTest::newRow("F5") << QKeySequence(Qt::Key_F5) << true << QStringLiteral("unit list");
  QTest::newRow("F6") << QKeySequence(Qt::Key_F6) << true << QStringLiteral("hardware");
  QTest::newRow("F8") << QKeySequence(Qt::Key_F8) << true << QStringLiteral("palette");
  QTest::newRow("F7") << QKeySequence(Qt::Key_F7) << true << QStringLiteral("online view");
}

// Each menu shortcut pressed on the main window runs its action: New and Open show the
// first-run dialog on its folder page (New can go on to the boards, Open cannot), F6 the
// hardware dialog, Ctrl+S writes the files, F5 opens the unit list, F8 shows the palette.
void TestVexaConfig::shortcutsReachTheirActions() {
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
  } else if (effect == QLatin1String("online view")) {
    QTRY_VERIFY(tool.main->OnlineView()->isVisible());
    QVERIFY(tool.main->findChild<QAction*>(QStringLiteral("ViewOnline1"))->isChecked());
    tool.main->SetOnlineView(false);
  }
  QDir::setCurrent(m_dir.path());
}

void TestVexaConfig::saveQuestionByKeyboard_data() {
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
void TestVexaConfig::saveQuestionByKeyboard() {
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

// The pages of a document turn with Ctrl+PgDn and Ctrl+PgUp wherever the focus is in it, round
// at either end; Escape closes the unit list.
void TestVexaConfig::pagesAndUnitListByKeyboard() {
  QTemporaryDir dir;
  QVERIFY(dir.isValid());
  const QString sample = QStringLiteral(VEXA_EXAMPLE_CONFIG_DIR);
  for (const QString& name : QDir(sample).entryList({QStringLiteral("*.ini")}, QDir::Files))
    QVERIFY(QFile::copy(sample + QLatin1Char('/') + name, dir.path() + QLatin1Char('/') + name));
  Tool tool;
  guitest::AnswerFolderQuestion(dir.path());
  tool.Key(Qt::Key_O, Qt::ControlModifier);
  QVERIFY(guitest::WaitNoModal());
  TSeqVexaForm* doc = tool.Doc();
  QVERIFY(doc);
  QTabWidget* pages = doc->Pages();
  QCOMPARE(pages->count(), 2);
  QCOMPARE(pages->currentIndex(), 0);
  doc->Frame(0, 0)->groups[0].button->setFocus();
  QTRY_VERIFY(doc->Frame(0, 0)->groups[0].button->hasFocus());
  guitest::Key(Qt::Key_PageDown, Qt::ControlModifier);
  QCOMPARE(pages->currentIndex(), 1);
  guitest::Key(Qt::Key_PageDown, Qt::ControlModifier);
  QCOMPARE(pages->currentIndex(), 0);
  guitest::Key(Qt::Key_PageUp, Qt::ControlModifier);
  QCOMPARE(pages->currentIndex(), 1);

  tool.Key(Qt::Key_F5);
  QTRY_VERIFY(tool.main->UnitList() != nullptr);
  tool.main->UnitList()->sgrView->setFocus();
  QTRY_VERIFY(tool.main->UnitList()->sgrView->hasFocus());
  guitest::Key(Qt::Key_Escape);
  QTRY_VERIFY(tool.main->UnitList() == nullptr);
  QVERIFY(tool.Doc() == doc);
}
