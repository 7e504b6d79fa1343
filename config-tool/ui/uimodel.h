// The configuration core as the windows see it: its messages become the windows' message
// boxes and beeps, and its save progress a callback that drives a progress bar. The windows
// call the core's functions themselves and hand these in.
#pragma once

#include <QString>

#include <functional>
#include <string>

#include "config-tool/core/inifiles.h"
#include "config-tool/core/placement.h"

class QWidget;

namespace vexaui {

// Shows the core's messages as modal error boxes (OK button) and sounds its beeps.
class TUiNotifier : public vexacfg::UserNotifier {
 public:
  // `status` (optional) shows why a placement was refused, beside the beep.
  explicit TUiNotifier(QWidget* parent, std::function<void(const QString&)> status = {})
      : m_parent(parent), m_status(std::move(status)) {}
  void Message(Icon icon, const std::string& text) override;
  void Beep() override;
  void Refused(const std::string& why) override;

 private:
  QWidget* m_parent;
  std::function<void(const QString&)> m_status;
};

// Passes the progress of a save on as `progress(maximum, position)`.
class TProgressFunction : public vexacfg::ProgressSink {
 public:
  explicit TProgressFunction(std::function<void(int, int)> progress) : m_progress(std::move(progress)) {}
  void SetRange(int maximum) override;
  void SetPosition(int position) override;

 private:
  std::function<void(int, int)> m_progress;
  int m_max = 0;
};

}  // namespace vexaui
