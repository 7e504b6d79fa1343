// The first-run dialog and the hardware dialog: the folder page with a typed path, the board
// table of a reopened document, and the folder asked for when there is no document.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

#include "config-tool/ui/boardsetupform.h"
#include "config-tool/ui/hardsetform.h"
#include "config-tool/ui/picturebox.h"
#include "config-tool/ui/seqvexaform.h"
#include "config-tool/ui/stltoolform.h"
#include "gui_steps.h"
#include "gui_test.h"
#include "guidriver.h"

using namespace vexaui;
using guitest::AnswerBox;
using guitest::Find;
using guitest::HalfDuplexDocument;
using guitest::OnModal;
using guitest::SaveScreen;
using guitest::Tool;
using guitest::TypeInto;

// The saved folder opened again shows the same layout; the hardware dialog raises line 1
// and refuses to cut line 2 below an occupied ID.
void TestVexaConfig::reopenedDocumentAndHardwareDialog() {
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

  // A placement, then the hardware dialog's OK: undo does not cross it, and the document says so.
  guitest::DragTo(tool.main->StlToolForm()->TypePicture(vexacfg::kDio), f1->groups[6].picture);
  QVERIFY(doc->UndoStack()->count() > 0);
  OnModal([&](QWidget* w) {
    auto* dlg = qobject_cast<THardSetForm*>(w);
    if (!dlg) return false;
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    return true;
  });
  tool.Key(Qt::Key_F6);
  QVERIFY(guitest::WaitNoModal());
  QTRY_COMPARE(doc->UndoStack()->count(), 0);
  QVERIFY2(doc->StatusLine()->currentMessage().contains(QStringLiteral("履歴は消去")),
           qPrintable(doc->StatusLine()->currentMessage()));
}

// The folder page scrolls its tree to the chosen folder and takes a typed path, with a
// message for one that does not exist or is not a folder.
void TestVexaConfig::folderPageTakesATypedPath() {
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
void TestVexaConfig::hardwareWithoutDocumentAsksTheFolder() {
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
