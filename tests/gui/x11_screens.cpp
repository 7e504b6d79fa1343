// VexaConfig on a real X server (run under xvfb-run): opens the sample configuration (with one
// unit naming a model no reader knows) while the simulator runs the sample without DIO_2, and
// writes what the server shows of the main window with its validation dock, the online view
// (answering, an absent unit, a silent unit, the link down) and the unit list into the build
// tree, with the check that their Japanese texts are drawn in real glyphs.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "config-tool/core/model.h"
#include "config-tool/ui/listviewform.h"
#include "config-tool/ui/mainform.h"
#include "config-tool/ui/onlineview.h"
#include "config-tool/ui/seqvexaform.h"
#include "config-tool/ui/stltoolform.h"
#include "config-tool/ui/validationdock.h"
#include "glyphs.h"
#include "guidriver.h"
#include "sim_link.h"

using vexaui::TListViewForm;
using vexaui::TMainForm;
using vexaui::TOnlineView;

namespace {

// Replaces the first `from` after `section` in the file at `path` by `to` (an empty `from`:
// the whole section goes); false when the file or the text is not there.
bool EditIni(const QString& path, const QByteArray& section, const QByteArray& from, const QByteArray& to) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray ini = file.readAll();
  file.close();
  const qsizetype at = ini.indexOf(section);
  if (at < 0) return false;
  if (from.isEmpty()) {
    const qsizetype next = ini.indexOf("\n[", at);
    ini.remove(at, next < 0 ? ini.size() - at : next + 1 - at);
  } else {
    const qsizetype text = ini.indexOf(from, at);
    if (text < 0) return false;
    ini.replace(text, from.size(), to);
  }
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(ini) == ini.size();
}

// The picture the X server holds of `w` (not a rendering of the widget by itself).
QImage ServerPicture(QWidget* w) {
  QWidget* top = w->window();
  const QRect area(w->mapTo(top, QPoint(0, 0)), w->size());
  return top->screen()->grabWindow(top->winId(), area.x(), area.y(), area.width(), area.height()).toImage();
}

// Whether the server shows `w` as the widget paints itself: mapped, on top and up to date. A
// few pixels may differ (a caret or focus frame drawn between the two pictures).
bool ServerShows(QWidget* w, QImage* picture) {
  *picture = ServerPicture(w).convertToFormat(QImage::Format_RGB32);
  const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (picture->size() != own.size()) return false;
  qint64 differing = 0;
  for (int y = 0; y < own.height(); ++y)
    for (int x = 0; x < own.width(); ++x) differing += picture->pixel(x, y) != own.pixel(x, y);
  return differing * 200 <= qint64(own.width()) * own.height();
}

// Writes the server's picture of `w` as <name>.png once it shows each of `drawn` (`w` and the
// parts of it not covered by other windows) as painted, and checks that the Japanese texts of
// `w` are drawn in real glyphs.
void SaveServerPicture(QWidget* w, const QString& name, QList<QWidget*> drawn = {}) {
  if (drawn.isEmpty()) drawn << w;
  QImage picture;
  for (QWidget* part : drawn)
    QTRY_VERIFY2_WITH_TIMEOUT(ServerShows(part, &picture),
                              qPrintable(name + QStringLiteral(": the server does not show ") + part->objectName() +
                                         QStringLiteral(" as drawn")),
                              10000);
  picture = ServerPicture(w);
  QCOMPARE(picture.size(), w->size() * w->window()->devicePixelRatio());
  QVERIFY(QDir().mkpath(QStringLiteral(VEXA_GUI_SCREENS_DIR)));
  QVERIFY(picture.save(QStringLiteral(VEXA_GUI_SCREENS_DIR "/") + name + QStringLiteral(".png")));

  const guitest::GlyphReport glyphs = guitest::CheckGlyphs(w);
  QVERIFY2(glyphs.japanese > 0, qPrintable(name + QStringLiteral(" shows no Japanese text")));
  QVERIFY2(glyphs.missing.isEmpty(), qPrintable(name + QStringLiteral(" draws \"") + glyphs.missing +
                                                QStringLiteral("\" as boxes: install fonts-noto-cjk")));
  qInfo("%s.png: %d Japanese characters drawn by %s", qPrintable(name), glyphs.japanese, qPrintable(glyphs.fonts));
}

}  // namespace

class TestX11Screens : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;

 private slots:
  void initTestCase() {
    // A picture from the offscreen platform would prove nothing about a real display.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QVERIFY(m_dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/settings"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/settings"));
  }

  void sampleOnRealDisplay() {
    // The simulator runs the sample without DIO_2 (board 1, line 1): the unit is absent from the
    // link the windows watch.
    QTemporaryDir simFolder;
    QVERIFY(simFolder.isValid());
    const QString sample = QStringLiteral(VEXA_EXAMPLE_CONFIG_DIR);
    for (const QString& name : QDir(sample).entryList({QStringLiteral("*.ini")}, QDir::Files))
      QVERIFY(QFile::copy(sample + QLatin1Char('/') + name, simFolder.path() + QLatin1Char('/') + name));
    QVERIFY(EditIni(simFolder.path() + QStringLiteral("/Vexa.ini"), "[DIO_2]", {}, {}));
    QVERIFY(EditIni(simFolder.path() + QStringLiteral("/VexaSim.ini"), "[DIO_2]", {}, {}));
    guitest::SimLink link;
    const QString started = link.Start(simFolder.path());
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // The tool's copy names a model for DIO_3 that no reader knows: the validation dock lists it.
    QVERIFY(EditIni(link.Folder() + QStringLiteral("/Vexa.ini"), "[DIO_3]", "Model=KVD08M", "Model=KVD99X"));

    vexacfg::ConfigModel model;
    TMainForm main(model);
    main.resize(1280, 860);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    main.OpenRecent(link.Folder());
    QVERIFY(main.Document());
    QVERIFY(QTest::qWaitForWindowExposed(main.StlToolForm()));
    // The palette, a window of its own, lies over the main window's right strip; the validation
    // dock below the document lists DIO_3's model.
    auto* validation = main.findChild<vexaui::TValidationDock*>(QStringLiteral("ValidationDock"));
    QVERIFY(validation);
    QTRY_VERIFY(validation->isVisible());
    SaveServerPicture(&main, QStringLiteral("x11-main-window"), {main.Document(), main.StlToolForm(), validation});
    validation->close();

    // The online view, once the user has started the lines and DIO_1 answers.
    auto* online = main.findChild<QAction*>(QStringLiteral("ViewOnline1"));
    QVERIFY(online);
    online->trigger();
    TOnlineView* view = main.OnlineView();
    QVERIFY(view);
    QTRY_VERIFY_WITH_TIMEOUT(view->btnStart->isVisible(), 20000);
    guitest::AnswerBox(QMessageBox::Yes);
    QTest::mouseClick(view->btnStart, Qt::LeftButton);
    QVERIFY(guitest::WaitNoModal());
    QTRY_COMPARE_WITH_TIMEOUT(main.Document()->Frame(0, 0)->groups[0].number->property("OnlineState").toByteArray(),
                              QByteArray("answering"), 20000);
    SaveServerPicture(&main, QStringLiteral("x11-online-view"), {view, main.StlToolForm()});

    // DIO_2, absent from the link, does not answer; then DIO_3 stops answering; then the link
    // down: the simulator gone, its lines say so once and their units show trouble.
    QTRY_COMPARE_WITH_TIMEOUT(main.Document()->Frame(0, 0)->groups[1].number->property("OnlineState").toByteArray(),
                              QByteArray("silent"), 5000);
    SaveServerPicture(&main, QStringLiteral("x11-online-absent-unit"), {view, main.StlToolForm()});
    QCOMPARE(
        link.Cmd({QStringLiteral("fault"), QStringLiteral("DIO_3"), QStringLiteral("silent"), QStringLiteral("on")}),
        QString());
    QTRY_COMPARE_WITH_TIMEOUT(main.Document()->Frame(0, 1)->groups[4].number->property("OnlineState").toByteArray(),
                              QByteArray("silent"), 5000);
    SaveServerPicture(&main, QStringLiteral("x11-online-silent-unit"), {view, main.StlToolForm()});
    link.Kill();
    QTRY_VERIFY_WITH_TIMEOUT(view->lblOnline->text().contains(QStringLiteral("リンクダウン")), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(main.Document()->Frame(0, 0)->groups[0].number->property("OnlineState").toByteArray(),
                              QByteArray("trouble"), 5000);
    SaveServerPicture(&main, QStringLiteral("x11-online-link-down"), {view, main.StlToolForm()});

    main.ShowUnitList();
    TListViewForm* list = main.UnitList();
    QVERIFY(list);
    QTRY_VERIFY(list->isVisible());
    SaveServerPicture(list, QStringLiteral("x11-unit-list"));

    online->trigger();
    main.Document()->SetClosingByMessage();
    main.StlToolForm()->close();
  }
};

QTEST_MAIN(TestX11Screens)
#include "x11_screens.moc"
