// `vexactl watch --json` as a child process in a configuration folder: its lines read as they
// come, each complete one turned into a snapshot. A fault of the child (garbage, a cut line, its
// death) is reported, never taken into the tool.
#pragma once

#include <QObject>
#include <QProcess>

#include "config-tool/ui/onlinesnapshot.h"

namespace vexaui {

class TOnlineWatch : public QObject {
  Q_OBJECT
 public:
  // Refresh interval asked of vexactl, in milliseconds.
  static constexpr int kIntervalMs = 100;

  explicit TOnlineWatch(QObject* parent = nullptr);
  ~TOnlineWatch() override;

  // vexactl beside the program (the same bin folder in the build tree and the installation),
  // else on PATH; empty when there is none.
  static QString FindVexactl();

  // Runs `vexactl stop` in `folder` (lines left started by an application that was killed) and
  // waits for it, at most a few seconds. False with vexactl's output, or why it did not run,
  // in *output.
  static bool StopLines(const QString& folder, QString* output);

  // Starts the watch in `folder`; with `startLines` vexactl is the application that starts the
  // lines when none has (and, as the last one, stops them when it ends). False with the
  // reason in Error() when vexactl cannot be found or started.
  bool Start(const QString& folder, bool startLines);
  // Ends the watch: SIGTERM (vexactl unloads libVexa in order), SIGKILL if it does not end.
  // No Ended signal follows.
  void Stop();
  bool Running() const { return m_proc != nullptr; }
  bool StartsLines() const { return m_startLines; }
  QString Error() const { return m_error; }
  // The child while it runs (null otherwise).
  QProcess* Process() const { return m_proc; }
  // Lines that were not a snapshot since the start.
  int BadLines() const { return m_badLines; }

  // Takes bytes of the child's output: complete lines are parsed, the newest valid one is
  // reported, a cut line waits for the rest. A line longer than any snapshot can be is
  // dropped with what follows up to the next line end.
  void Feed(const QByteArray& bytes);

 signals:
  void Snapshot(const vexaui::TOnlineSnapshot& snapshot);
  // The child ended or could not run; `why` says how, with its last error line.
  void Ended(const QString& why);

 private:
  void ChildEnded(const QString& how);

  QProcess* m_proc = nullptr;
  QByteArray m_buffer;
  QByteArray m_errors;  // the child's last error output
  bool m_skipping = false;
  bool m_startLines = false;
  int m_badLines = 0;
  QString m_error;
};

}  // namespace vexaui
