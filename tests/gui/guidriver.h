// Helpers that drive the windows as a user would: keys, clicks, drags, and answering the
// modal boxes that pop up in between.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLineEdit;
class QWidget;

namespace guitest {

// Runs `step` on the next modal dialog of type T as soon as it is up (from the event loop
// the dialog's exec runs).
void OnModal(const std::function<bool(QWidget*)>& step);
// As OnModal, once the dialog is the active window: keys the step sends to the focused widget
// then reach the dialog as keys on the keyboard do.
void OnActiveModal(const std::function<bool(QWidget*)>& step);

// Stops every step of OnModal that has not run yet; returns how many there were. Call it when
// a test ends, so a step whose dialog never came cannot act on the next test's windows.
int CancelModalSteps();

// Answers the next message box with `button` and appends its text to `texts`.
void AnswerBox(QMessageBox::StandardButton button, QStringList* texts = nullptr);

// Picks list entry `index` with the keyboard (Home, then Down), as a user does.
void PickWithKeys(QComboBox* combo, int index);
// Replaces an edit's text by typing.
void TypeInto(QLineEdit* edit, const QString& text);

// Drags `source` onto `target` with a real drag: press and move on the source start the drag,
// the drop is delivered to the target while the drag runs.
void DragTo(QWidget* source, QWidget* target);

// Sends a key press to where the keyboard sends it: an open menu, else the widget that has the
// keyboard focus (the active modal widget or window when none has).
void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier);
// Types `text` into the widget that has the keyboard focus.
void TypeKeys(const QString& text);
// Presses Tab until `target` has the focus; false when it is not reached in `limit` presses.
bool TabTo(QWidget* target, int limit = 120);

// Waits until no modal widget is up (bounded).
bool WaitNoModal(int ms = 5000);

}  // namespace guitest
