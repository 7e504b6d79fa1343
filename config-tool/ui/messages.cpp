#include "config-tool/ui/messages.h"

#include <QApplication>
#include <QCoreApplication>

namespace vexaui {

namespace {
int g_beeps = 0;
QString g_lastMessage;
}  // namespace

QEvent::Type TMsgEvent::type()
{
    static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
    return t;
}

void PostMsg(QObject* target, int msg)
{
    if (target)
        QCoreApplication::postEvent(target, new TMsgEvent(msg));
}

void Beep()
{
    ++g_beeps;
    QApplication::beep();
}

int BeepCount() { return g_beeps; }

QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons)
{
    g_lastMessage = text;
    QMessageBox box(icon, QString::fromUtf8(kAppTitle), text, buttons, parent);
    box.setObjectName(QStringLiteral("VexaMessageBox"));
    box.setWindowModality(Qt::ApplicationModal);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString LastMessageText() { return g_lastMessage; }

}  // namespace vexaui
