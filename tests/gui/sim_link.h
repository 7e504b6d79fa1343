// A copy of the sample configuration with `vexa-sim run` on it, for the tests that watch a live
// link from the windows.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace guitest {

// A copy of the sample configuration with `vexa-sim run` on it, in a runtime directory of its
// own that this process (and so VexaConfig's children) uses while it lives.
class SimLink {
 public:
  SimLink() : m_oldRuntime(qgetenv("VEXA_RUNTIME_DIR")), m_hadRuntime(qEnvironmentVariableIsSet("VEXA_RUNTIME_DIR")) {}
  ~SimLink() {
    if (m_sim.state() != QProcess::NotRunning) {
      m_sim.terminate();
      if (!m_sim.waitForFinished(20000)) m_sim.kill();
      m_sim.waitForFinished(5000);
    }
    if (m_hadRuntime)
      qputenv("VEXA_RUNTIME_DIR", m_oldRuntime);
    else
      qunsetenv("VEXA_RUNTIME_DIR");
  }
  QString Folder() const { return m_dir.path(); }

  // Empty when the simulator runs, else why not. With `simFolder` the simulator runs the
  // configuration there instead of the folder's (a link started from another folder).
  QString Start(const QString& simFolder = QString()) {
    const QString sample = QStringLiteral(VEXA_EXAMPLE_CONFIG_DIR);
    for (const QString& name : QDir(sample).entryList({QStringLiteral("*.ini")}, QDir::Files))
      if (!QFile::copy(sample + QLatin1Char('/') + name, Folder() + QLatin1Char('/') + name)) return "copy " + name;
    const QString runtime = Folder() + QStringLiteral("/runtime");
    if (!QDir().mkdir(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
      return QStringLiteral("no runtime folder");
    qputenv("VEXA_RUNTIME_DIR", runtime.toLocal8Bit());
    m_sim.setProcessChannelMode(QProcess::MergedChannels);
    m_sim.setWorkingDirectory(Folder());
    m_sim.start(QStringLiteral(VEXA_SIM_PATH), {QStringLiteral("run"), simFolder.isEmpty() ? Folder() : simFolder});
    QByteArray out;
    while (!out.contains("vexa-sim: running")) {
      if (!m_sim.waitForReadyRead(20000))
        return QStringLiteral("vexa-sim did not start: ") + QString::fromLocal8Bit(out);
      out += m_sim.readAll();
    }
    return {};
  }
  // Kills the simulator: the link stops cycling.
  void Kill() {
    m_sim.kill();
    m_sim.waitForFinished(5000);
  }
  // A control command of the running simulator (set, fault, status); its output.
  QString Cmd(const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(Folder());
    p.start(QStringLiteral(VEXA_SIM_PATH), args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
      return QStringLiteral("FAILED: ") + QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromLocal8Bit(p.readAllStandardOutput());
  }
  // Lines and units as the simulator reports them, without its cycle count.
  QString LinkState() { return Cmd({QStringLiteral("status")}).section(QLatin1Char('\n'), 1); }

 private:
  QTemporaryDir m_dir;
  QProcess m_sim;
  QByteArray m_oldRuntime;
  bool m_hadRuntime;
};

}  // namespace guitest
