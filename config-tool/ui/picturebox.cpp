/*
 * Widgets that paint one TPicture scaled to their own rectangle, plus a subclass that turns a
 * left-button press followed by a move past the platform's drag distance into a unit drag. The
 * drag carries only the picture index under kUnitMime. MouseDown, StartDrag and Dropped go out as
 * signals in that order, so the owner can set up its model before the drag runs.
 */
#include "config-tool/ui/picturebox.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace vexaui {

TPictureBox::TPictureBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent, false); }

void TPictureBox::SetPicture(const TPicture& pic) {
  // An equal picture returns early, so setting the same picture again never triggers a repaint.
  if (pic == m_pic) return;
  m_pic = pic;
  update();
}

void TPictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawPicture(p, QRectF(rect()), m_pic);
}

TDragPicture::TDragPicture(QWidget* parent) : TPictureBox(parent) {}

void TDragPicture::mousePressEvent(QMouseEvent* e) {
  m_pressPos = e->position().toPoint();
  m_pressed = e->button() == Qt::LeftButton;
  emit MouseDown(this, e->button());
}

void TDragPicture::mouseMoveEvent(QMouseEvent* e) {
  if (!m_pressed || !(e->buttons() & Qt::LeftButton)) return;
  if ((e->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance()) return;
  // Clearing m_pressed before the drag means one press starts at most one drag, however far the
  // cursor keeps moving.
  m_pressed = false;
  emit StartDrag(this);
  auto* drag = new QDrag(this);
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kUnitMime), QByteArray::number(Picture().index));
  drag->setMimeData(mime);
  // The pixmap is sized in device pixels so the drag image stays sharp on dense screens. The hot
  // spot at the press point keeps the image where it was grabbed.
  QPixmap pm(size() * devicePixelRatioF());
  pm.setDevicePixelRatio(devicePixelRatioF());
  pm.fill(Qt::transparent);
  {
    QPainter p(&pm);
    DrawPicture(p, QRectF(rect()), Picture());
  }
  drag->setPixmap(pm);
  drag->setHotSpot(m_pressPos);
  // exec blocks until the drop or cancel and offers only the copy action.
  drag->exec(Qt::CopyAction);
  drag->deleteLater();
}

void TDragPicture::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasFormat(QString::fromLatin1(kUnitMime))) e->acceptProposedAction();
}

void TDragPicture::dragMoveEvent(QDragMoveEvent* e) {
  if (e->mimeData()->hasFormat(QString::fromLatin1(kUnitMime))) e->acceptProposedAction();
}

void TDragPicture::dropEvent(QDropEvent* e) {
  if (!e->mimeData()->hasFormat(QString::fromLatin1(kUnitMime))) return;
  e->acceptProposedAction();
  emit Dropped(this);
}

}  // namespace vexaui
