#include "guidriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace guitest {

namespace {
// Steps still waiting for their dialog; a test's cleanup cancels them so that a step whose
// dialog never came cannot act on the next test's windows with the finished test's variables.
QList<QPointer<QTimer>>& PendingSteps() {
  static QList<QPointer<QTimer>> steps;
  return steps;
}
}  // namespace

void OnModal(const std::function<bool(QWidget*)>& step) {
  // Poll from the event loop: the step runs once a modal widget is up and accepts it. The
  // limit is generous because a sanitizer build on a busy machine can take seconds to show
  // a dialog.
  auto* timer = new QTimer;
  timer->setInterval(5);
  PendingSteps().append(timer);
  auto since = std::make_shared<QElapsedTimer>();
  since->start();
  QObject::connect(timer, &QTimer::timeout, [timer, step, since] {
    QWidget* w = QApplication::activeModalWidget();
    if ((w && w->isVisible() && step(w)) || since->hasExpired(120000)) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start();
}

void OnActiveModal(const std::function<bool(QWidget*)>& step) {
  OnModal([step](QWidget* w) { return QApplication::activeWindow() == w && step(w); });
}

int CancelModalSteps() {
  int cancelled = 0;
  for (const QPointer<QTimer>& t : PendingSteps()) {
    if (t && t->isActive()) {
      t->stop();
      t->deleteLater();
      ++cancelled;
    }
  }
  PendingSteps().clear();
  return cancelled;
}

void AnswerBox(QMessageBox::StandardButton button, QStringList* texts) {
  OnModal([button, texts](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box) return false;
    if (texts) texts->append(box->text());
    if (QAbstractButton* b = box->button(button))
      b->click();
    else
      box->reject();
    return true;
  });
}

void PickWithKeys(QComboBox* combo, int index) {
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Home);
  for (int i = 0; i < index; ++i) QTest::keyClick(combo, Qt::Key_Down);
}

void TypeInto(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, text);
}

void DragTo(QWidget* source, QWidget* target) {
  // The drop reaches the target while the drag runs (platforms whose drag runs its own
  // loop) or right after it (platforms whose drag returns at once).
  auto done = std::make_shared<bool>(false);
  auto deliver = [source, target, done] {
    if (*done) return;
    QDrag* drag = source->findChild<QDrag*>();
    if (!drag) return;
    *done = true;
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (enter.isAccepted()) {
      QDropEvent drop(QPointF(at), Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &drop);
    }
    QDrag::cancel();
  };
  QTimer::singleShot(0, source, deliver);
  const QPoint start = source->rect().center();
  QTest::mousePress(source, Qt::LeftButton, Qt::NoModifier, start);
  QTest::mouseMove(source, start + QPoint(QApplication::startDragDistance() + 4, 0));
  deliver();
  QTest::mouseRelease(source, Qt::LeftButton, Qt::NoModifier, start);
  QApplication::processEvents();
}

void Key(int key, Qt::KeyboardModifiers mods) {
  QWidget* to = QApplication::activePopupWidget();
  if (!to) to = QApplication::focusWidget();
  if (!to) to = QApplication::activeModalWidget();
  if (!to) to = QApplication::activeWindow();
  if (to) QTest::keyClick(to, static_cast<Qt::Key>(key), mods);
}

void TypeKeys(const QString& text) {
  if (QWidget* to = QApplication::focusWidget()) QTest::keyClicks(to, text);
}

bool TabTo(QWidget* target, int limit) {
  for (int i = 0; i < limit && QApplication::focusWidget() != target; ++i) Key(Qt::Key_Tab);
  return QApplication::focusWidget() == target;
}

bool WaitNoModal(int ms) {
  return QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, ms);
}

}  // namespace guitest
