// The online view's dock: what the running link says now about the document's folder, unit by
// unit (state and words), read through a `vexactl watch` child; it hands the snapshots to the
// document's slot painter as they come.
#pragma once

#include <QDockWidget>
#include <QPointer>

#include "config-tool/ui/onlineslotpainter.h"
#include "config-tool/ui/onlinetrend.h"
#include "config-tool/ui/onlinewatch.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace vexaui {

class TOnlineView : public QDockWidget {
  Q_OBJECT
 public:
  explicit TOnlineView(QWidget* parent);

  // Watches the link of `folder` and shows it on a document's slots through `painter`. vexactl
  // does not start the lines: when no application has, the view says so and offers to start
  // them; lines a killed application left started it shows as such and offers to stop.
  void Begin(TOnlineSlotPainter* painter, const QString& folder);
  // Stops the watch (as the last process vexactl stops lines it started) and gives the
  // document back its normal colours.
  void End();
  bool Active() const { return m_painter != nullptr; }

  // The document differs from its files: the view says that it shows the saved files.
  void SetDocumentModified(bool modified);

  TOnlineWatch* Watch() const { return m_watch; }
  QTableWidget* tblOnline = nullptr;
  QLabel* lblOnline = nullptr;
  QLabel* lblOnlineNote = nullptr;    // what the view shows differs from the document or its files
  TOnlineTrend* trend = nullptr;      // the words of the unit selected in the table
  QPushButton* btnStart = nullptr;    // starts the lines, after a question
  QPushButton* btnRestart = nullptr;  // runs vexactl again after it ended
  QPushButton* btnStop = nullptr;     // stops lines left started with no application, after a question

 signals:
  // A line for the main window's status bar.
  void StatusText(const QString& text);

 private:
  void Run(bool startLines);
  void Show(const TOnlineSnapshot& s);
  void Ended(const QString& why);
  void AskStart();
  void AskStop();
  void FillTable(const TOnlineSnapshot& s);
  void SetState(const QString& text);
  void UpdateNote();
  void FitColumns(bool all);

  TOnlineWatch* m_watch = nullptr;
  QPointer<TOnlineSlotPainter> m_painter;  // goes with its document
  QString m_folder;
  bool m_sizedStarted = false;  // the columns were last fitted to a snapshot with words
  TOnlineSnapshot m_last;       // the snapshot the table shows
  bool m_modified = false;      // the document differs from its files
  QString m_linkNote;           // how the running link differs from the folder's files
};

}  // namespace vexaui
