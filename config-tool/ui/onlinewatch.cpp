#include "config-tool/ui/onlinewatch.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace vexaui {

namespace {

// A snapshot of the largest configuration (500 units with their words) stays far below this.
constexpr qsizetype kMaxLineBytes = 8 * 1024 * 1024;
// How long `vexactl stop` may take.
constexpr int kStopWaitMs = 20000;
// The error output kept for the message when the child ends.
constexpr qsizetype kMaxErrorBytes = 4096;

}  // namespace

TOnlineWatch::TOnlineWatch(QObject* parent) : QObject(parent) {}

TOnlineWatch::~TOnlineWatch() { Stop(); }

QString TOnlineWatch::FindVexactl() {
  const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/vexactl");
  if (QFileInfo(beside).isExecutable()) return beside;
  return QStandardPaths::findExecutable(QStringLiteral("vexactl"));
}

bool TOnlineWatch::StopLines(const QString& folder, QString* output) {
  const QString program = FindVexactl();
  if (program.isEmpty()) {
    *output = QStringLiteral("vexactl が見つかりません (プログラムと同じフォルダにも PATH にもありません)");
    return false;
  }
  QProcess p;
  p.setWorkingDirectory(folder);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, {QStringLiteral("stop")});
  // Each line stops in about 0.1 s; a stop waits for libVexa's gate while an application loads.
  if (!p.waitForFinished(kStopWaitMs)) {
    p.kill();
    p.waitForFinished(1000);
    *output = QStringLiteral("vexactl stop が終了しません");
    return false;
  }
  *output = QString::fromLocal8Bit(p.readAll()).trimmed();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool TOnlineWatch::Start(const QString& folder, bool startLines) {
  Stop();
  m_buffer.clear();
  m_errors.clear();
  m_skipping = false;
  m_badLines = 0;
  m_startLines = startLines;
  const QString program = FindVexactl();
  if (program.isEmpty()) {
    m_error = QStringLiteral("vexactl が見つかりません (プログラムと同じフォルダにも PATH にもありません)");
    return false;
  }
  m_proc = new QProcess(this);
  m_proc->setWorkingDirectory(folder);
  QStringList args;
  if (startLines) args << QStringLiteral("--start");
  args << QStringLiteral("watch") << QStringLiteral("--json") << QStringLiteral("--interval")
       << QString::number(kIntervalMs);
  connect(m_proc, &QProcess::readyReadStandardOutput, this, [this] { Feed(m_proc->readAllStandardOutput()); });
  connect(m_proc, &QProcess::readyReadStandardError, this, [this] {
    m_errors += m_proc->readAllStandardError();
    if (m_errors.size() > kMaxErrorBytes) m_errors = m_errors.right(kMaxErrorBytes);
  });
  connect(m_proc, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    ChildEnded(status == QProcess::CrashExit ? QStringLiteral("vexactl が異常終了しました")
                                             : QStringLiteral("vexactl が終了しました (終了コード %1)").arg(code));
  });
  connect(m_proc, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) ChildEnded(QStringLiteral("vexactl を起動できません"));
  });
  m_proc->start(program, args);
  return true;
}

void TOnlineWatch::Stop() {
  QProcess* p = m_proc;
  if (!p) return;
  m_proc = nullptr;
  p->disconnect(this);
  if (p->state() != QProcess::NotRunning) {
    // vexactl takes SIGTERM between two refreshes and unloads libVexa in order.
    p->terminate();
    if (!p->waitForFinished(3000)) {
      p->kill();
      p->waitForFinished(1000);
    }
  }
  p->deleteLater();  // Stop may come from a handler of this child's own signal
}

void TOnlineWatch::Feed(const QByteArray& bytes) {
  m_buffer += bytes;
  // The complete lines; only the newest one that reads as a snapshot is shown.
  const qsizetype end = m_buffer.lastIndexOf('\n');
  if (end >= 0) {
    QList<QByteArray> lines = m_buffer.left(end).split('\n');
    m_buffer.remove(0, end + 1);
    if (m_skipping) {
      lines.removeFirst();  // the rest of an overlong line
      m_skipping = false;
    }
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
      if (lines[i].trimmed().isEmpty()) continue;
      TOnlineSnapshot s;
      if (ParseOnlineSnapshot(lines[i], &s)) {
        emit Snapshot(s);
        break;
      }
      ++m_badLines;
    }
  }
  if (m_buffer.size() > kMaxLineBytes) {
    m_buffer.clear();
    m_skipping = true;
    ++m_badLines;
  }
}

void TOnlineWatch::ChildEnded(const QString& how) {
  QProcess* p = m_proc;
  if (!p) return;
  m_proc = nullptr;
  p->disconnect(this);
  p->deleteLater();
  const QList<QByteArray> errors = m_errors.trimmed().split('\n');
  const QString last = QString::fromLocal8Bit(errors.last().trimmed());
  emit Ended(last.isEmpty() ? how : how + QStringLiteral(": ") + last);
}

}  // namespace vexaui
