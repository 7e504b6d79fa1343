// What the window tests share: one running tool, the window pictures they write, and the steps
// several of them take (a new document, a half-duplex document, a slot's unit dialog).
#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "config-tool/core/model.h"
#include "config-tool/ui/mainform.h"
#include "glyphs.h"

namespace vexaui {
class TSatelliteForm;
class TSeqVexaForm;
}  // namespace vexaui

namespace guitest {

// A window picture written by the tests, with what the check of its texts found.
struct Screen {
  QString name;
  QSize size;
  GlyphReport glyphs;
};

// Every picture written so far, in order.
QList<Screen>& Screens();

// Writes a PNG of `w` into the build tree and checks that its texts are drawn with glyphs
// (the test's cleanup reports boxes).
void SaveScreen(QWidget* w, const QString& name);

QByteArray ReadAll(const QString& path);

template <typename T>
T* Find(QWidget* root, const QString& name) {
  return root->findChild<T*>(name);
}

// One running tool: its model and main window.
struct Tool {
  vexacfg::ConfigModel model;
  std::unique_ptr<vexaui::TMainForm> main;

  Tool();
  ~Tool();
  vexaui::TSeqVexaForm* Doc() const { return main->Document(); }
  // A closed dialog leaves no active window behind on the offscreen platform, and a window
  // shown just before (the palette) may still be taking the activation: let pending events
  // run, then make the main window active, or keys pressed on it next (its shortcuts, Tab)
  // do not reach it. The wait is generous for sanitizer builds.
  void Activate();
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
};

// Drives the first-run dialog of New: folder, one "2L Vexa PCI Ver2通信IC" board, both lines
// full duplex at 3 Mbps, long frame 1, `slaves` slaves.
void DriveNewDialog(const QString& folder, int kind, int slaves, bool screenshot);

// Answers the next folder question (the board set-up dialog asking for the folder) with
// `folder` and OK.
void AnswerFolderQuestion(const QString& folder);

// A document made through the hardware dialog with no document open, in `folder` (else the
// current folder): one "1L Vexa PCI Ver2通信IC" board whose line is half duplex with 63 slaves.
bool HalfDuplexDocument(Tool& tool, const QString& folder = QString());

// Opens the unit dialog of slot `s` of the first line with a right click and runs `step` in it.
void UnitDialog(vexaui::TSeqVexaForm* doc, int s, const std::function<void(vexaui::TSatelliteForm*)>& step);

}  // namespace guitest
