// A control that shows one picture (the unit icons, the board picture), like an image box.
#pragma once

#include "config-tool/ui/pictures.h"

#include <QWidget>

namespace vexaui {

// Mime type of a unit drag. The payload is the unit type; the record itself travels in the
// model's current unit, as the handlers set it when the drag starts.
inline constexpr const char* kUnitMime = "application/x-vexa-unit";

class TPictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit TPictureBox(QWidget* parent = nullptr);

  void SetPicture(const TPicture& pic);
  const TPicture& Picture() const { return m_pic; }

  QSize sizeHint() const override { return {36, 44}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TPicture m_pic;
};

// A picture that can start a unit drag and accept a unit drop. The owner decides what a drag
// carries and what a drop does through the callbacks.
class TDragPicture : public TPictureBox {
  Q_OBJECT
 public:
  explicit TDragPicture(QWidget* parent = nullptr);

 signals:
  void MouseDown(TDragPicture* self, Qt::MouseButton button);
  void StartDrag(TDragPicture* self);
  void Dropped(TDragPicture* self);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  QPoint m_pressPos;
  bool m_pressed = false;
};

}  // namespace vexaui
