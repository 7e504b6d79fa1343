// A scroll area that asks for the whole of its content: it scrolls only when the window
// holding it had to be made smaller than the content (a small or scaled screen).
#pragma once

#include <QScrollArea>
#include <QScrollBar>

namespace vexaui {

class TFitScroll : public QScrollArea {
 public:
  explicit TFitScroll(QWidget* content, QWidget* parent = nullptr) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setWidget(content);
  }
  QSize sizeHint() const override {
    if (!widget()) return QScrollArea::sizeHint();
    return widget()->sizeHint() + QSize(2 * frameWidth(), 2 * frameWidth());
  }
  QSize minimumSizeHint() const override { return {120, 80}; }
};

}  // namespace vexaui
