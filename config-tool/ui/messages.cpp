/*
 * Keeps the process-wide beep count and last message text that tests read, posts numbered window
 * messages as one shared event type, and builds the application-modal message box with Japanese
 * button captions. ShowMessage stores its text before the box runs, so LastMessageText already
 * returns it while the box is still open.
 */
#include "config-tool/ui/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>

#include <utility>

namespace vexaui {

namespace {
int g_beeps = 0;
QString g_lastMessage;
}  // namespace

QEvent::Type TMsgEvent::type() {
  // The function-local static registers the type only once, so every TMsgEvent, whoever posts it
  // and to whatever object, carries the same type and one comparison in the main window's hook
  // recognises it.
  static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
  return t;
}

void PostMsg(QObject* target, int msg) {
  // A null target drops the message; otherwise Qt's event queue owns the event and deletes it
  // after delivery.
  if (target) QCoreApplication::postEvent(target, new TMsgEvent(msg));
}

void Beep() {
  ++g_beeps;
  QApplication::beep();
}

int BeepCount() { return g_beeps; }

QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) {
  g_lastMessage = text;
  QMessageBox box(icon, QString::fromUtf8(kAppTitle), text, buttons, parent);
  box.setObjectName(QStringLiteral("VexaMessageBox"));
  // The standard buttons as a Japanese desktop labels them; the letters answer the box too.
  const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
      {QMessageBox::Ok, "OK"},
      {QMessageBox::Yes, "はい(&Y)"},
      {QMessageBox::No, "いいえ(&N)"},
      {QMessageBox::Cancel, "キャンセル"},
  };
  for (const auto& [id, caption] : captions) {
    // button() returns null for a button not asked for in `buttons`, so only the buttons present
    // are relabelled.
    if (QAbstractButton* b = box.button(id)) b->setText(QString::fromUtf8(caption));
  }
  if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
  box.setWindowModality(Qt::ApplicationModal);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString LastMessageText() { return g_lastMessage; }

}  // namespace vexaui
