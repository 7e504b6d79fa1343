// Window messages, beeps and message boxes shared by the VexaConfig windows.
#pragma once

#include <QEvent>
#include <QMessageBox>
#include <QString>

class QWidget;

namespace vexaui {

// The application title, shown on message boxes.
inline constexpr const char* kAppTitle = "Vexa設定ファイル作成ツール";

// Numbers of the posted window messages (user message base + offset, as on the desktop
// platform the tool was designed for), so they keep their identity in logs and tests.
constexpr int WM_USER = 0x0400;
constexpr int MsgApplyHardware = WM_USER + 100;
constexpr int MsgListClosed = WM_USER + 106;
constexpr int MsgRefreshList = WM_USER + 107;
constexpr int MsgOpenDocument = WM_USER + 120;
constexpr int MsgDocumentClosed = WM_USER + 122;

// A posted window message. Every window shares one event type; the application-wide hook
// of the main window reacts to the number whatever object it was posted to.
class TMsgEvent : public QEvent {
 public:
  explicit TMsgEvent(int msg) : QEvent(type()), m_msg(msg) {}
  int Msg() const { return m_msg; }
  static QEvent::Type type();

 private:
  int m_msg;
};

// Posts message `msg` to `target` (delivered later by the event loop).
void PostMsg(QObject* target, int msg);

// Sounds the warning beep. Tests read the count of beeps so far.
void Beep();
int BeepCount();

// Modal message box with a fixed text. Returns the button pressed.
// `defaultButton` is the one Enter presses (the box's own choice when NoButton).
QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
// Text of the last message box shown (for tests and diagnostics).
QString LastMessageText();

// Convenience: the error box with a single "Yes" or "OK" button.
inline void ErrorYes(QWidget* parent, const QString& text) {
  ShowMessage(parent, QMessageBox::Critical, text, QMessageBox::Yes);
}
inline void ErrorOk(QWidget* parent, const QString& text) {
  ShowMessage(parent, QMessageBox::Critical, text, QMessageBox::Ok);
}

}  // namespace vexaui
