/*
 * Turns the core's notifications into message boxes, beeps and status text, and its progress into
 * calls of a two-argument callback.
 */
#include "config-tool/ui/uimodel.h"

#include "config-tool/ui/messages.h"

namespace vexaui {

void TUiNotifier::Message(Icon icon, const std::string& text) {
  // Error maps to Critical, Warning to Warning, and anything else to Information.
  const QMessageBox::Icon qi = icon == Icon::Error     ? QMessageBox::Critical
                               : icon == Icon::Warning ? QMessageBox::Warning
                                                       : QMessageBox::Information;
  ShowMessage(m_parent, qi, QString::fromStdString(text), QMessageBox::Ok);
}

void TUiNotifier::Beep() { vexaui::Beep(); }

void TUiNotifier::Refused(const std::string& why) {
  // Without a status callback a refusal shows no text.
  if (m_status) m_status(QString::fromStdString(why));
}

void TProgressFunction::SetRange(int maximum) {
  m_max = maximum;
  // Reports the new maximum at position 0; SetPosition reuses this maximum, which stays 0 until
  // SetRange is called.
  m_progress(m_max, 0);
}

void TProgressFunction::SetPosition(int position) { m_progress(m_max, position); }

}  // namespace vexaui
