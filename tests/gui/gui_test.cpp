// The test program of the VexaConfig windows: the folder and settings every case shares, the
// checks after each case, and the check of every window picture at the end (the cases are in
// the files gui_test.h names).
#include <QDir>
#include <QImage>
#include <QSettings>
#include <QTest>

#include <algorithm>

#include "gui_steps.h"
#include "gui_test.h"
#include "guidriver.h"

using guitest::Screen;
using guitest::Screens;

void TestVexaConfig::initTestCase() {
  QVERIFY(m_dir.isValid());
  QVERIFY(QDir().mkpath(Folder()));
  QDir::setCurrent(m_dir.path());
  // What the tool remembers goes to this test's own folder.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/settings"));
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path() + QStringLiteral("/settings"));
}

// A step still waiting for its dialog means the scenario did not run as written. Every
// window picture the test wrote shows its texts in real glyphs, not boxes.
void TestVexaConfig::cleanup() {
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

// Every window has its picture in the build tree, written by the cases before this one, with
// the Japanese text it shows drawn by a font that has those characters.
void TestVexaConfig::everyWindowPictureShowsJapaneseText() {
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
    const auto it = std::find_if(Screens().cbegin(), Screens().cend(), [&](const Screen& s) { return s.name == name; });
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

QTEST_MAIN(TestVexaConfig)
