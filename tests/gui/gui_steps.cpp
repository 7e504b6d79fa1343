/*
 * Steps the GUI tests share: a Tool that owns the main form over its model, sends keys to it once
 * it is the active window and closes it down at the end; screenshots that also record a glyph
 * report; and handlers for the first-run, hardware and unit dialogs. The dialog helpers only
 * register a handler with OnModal; the caller then sends the key or click that opens the dialog
 * and waits with WaitNoModal.
 */
#include "gui_steps.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "config-tool/ui/boardsetupform.h"
#include "config-tool/ui/hardsetform.h"
#include "config-tool/ui/picturebox.h"
#include "config-tool/ui/satelliteform.h"
#include "config-tool/ui/seqvexaform.h"
#include "config-tool/ui/stltoolform.h"
#include "guidriver.h"

namespace guitest {

using vexaui::TBoardSetUpForm;
using vexaui::THardSetForm;
using vexaui::TSatelliteForm;
using vexaui::TSeqVexaForm;

// One function-local list for the whole run, appended to by SaveScreen with each shot's name, size
// and glyph report.
QList<Screen>& Screens() {
  static QList<Screen> screens;
  return screens;
}

void SaveScreen(QWidget* w, const QString& name) {
  QDir().mkpath(QStringLiteral(VEXA_GUI_SCREENS_DIR));
  w->grab().save(QStringLiteral(VEXA_GUI_SCREENS_DIR "/") + name + QStringLiteral(".png"));
  Screens().append({name, w->size(), CheckGlyphs(w)});
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // An unreadable file gives an empty array, which is why callers check that what they read is not
  // empty before comparing.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

Tool::Tool() {
  main = std::make_unique<vexaui::TMainForm>(model);
  main->resize(1280, 860);
  main->show();
  // Made the active window so that key clicks sent to main reach it.
  QApplication::setActiveWindow(main.get());
  (void)QTest::qWaitForWindowExposed(main.get());
}

Tool::~Tool() {
  // The open document is told it is closing before the main form and the palette go away; the
  // pending events are then handled.
  if (TSeqVexaForm* doc = main->Document()) doc->SetClosingByMessage();
  main->StlToolForm()->close();
  main.reset();
  QApplication::processEvents();
}

void Tool::Activate() {
  QCoreApplication::processEvents();
  main->activateWindow();
  (void)QTest::qWaitFor([this] { return QApplication::activeWindow() == main.get(); }, 60000);
}

void Tool::Key(int key, Qt::KeyboardModifiers mods) {
  Activate();
  QTest::keyClick(main.get(), static_cast<Qt::Key>(key), mods);
}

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

void AnswerFolderQuestion(const QString& folder) {
  OnModal([folder](QWidget* w) {
    auto* dlg = qobject_cast<TBoardSetUpForm*>(w);
    if (!dlg) return false;
    dlg->SetCurrentFolder(folder);
    QTest::mouseClick(dlg->btnOk, Qt::LeftButton);
    return true;
  });
}

bool HalfDuplexDocument(Tool& tool, const QString& folder) {
  // Without a document, F6 asks for the folder first: the given one, else the current one.
  AnswerFolderQuestion(folder.isEmpty() ? QDir::currentPath() : folder);
  OnModal([](QWidget* w) {
    auto* dlg = qobject_cast<THardSetForm*>(w);
    if (!dlg) return false;
    PickWithKeys(Find<QComboBox>(dlg, QStringLiteral("cmbBoard1")), 5);
    QTest::mouseClick(Find<QRadioButton>(dlg, QStringLiteral("rdoHalf1_1")), Qt::LeftButton);
    QTest::keyClick(dlg, Qt::Key_Return);
    return true;
  });
  tool.Key(Qt::Key_F6);
  // True only when no modal dialog remains and the document window appears within 3 s.
  return WaitNoModal() && QTest::qWaitFor([&] { return tool.Doc() != nullptr; }, 3000);
}

void UnitDialog(TSeqVexaForm* doc, int s, const std::function<void(TSatelliteForm*)>& step) {
  OnModal([step](QWidget* w) {
    auto* dlg = qobject_cast<TSatelliteForm*>(w);
    if (!dlg) return false;
    step(dlg);
    return true;
  });
  // A right-button press and release on slot `s` of the first frame opens the unit dialog, in
  // which `step` runs.
  QTest::mousePress(doc->Frame(0, 0)->groups[s].picture, Qt::RightButton);
  QTest::mouseRelease(doc->Frame(0, 0)->groups[s].picture, Qt::RightButton);
}

}  // namespace guitest
