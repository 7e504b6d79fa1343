// The slave palette: the drag source of unit types.
#pragma once

#include <QWidget>

#include <array>

#include "config-tool/core/model.h"

class QLabel;

namespace vexaui {

class TDragPicture;

class TStlToolForm : public QWidget {
  Q_OBJECT
 public:
  TStlToolForm(vexacfg::ConfigModel& model, QWidget* parent);

  // The palette picture of unit type `typeIdx`.
  TDragPicture* TypePicture(int typeIdx) const;
  QLabel* pnlVexa = nullptr;

  // Shows the palette where the user last put it (kept on the screen), else at `beside`;
  // true when it went to the user's place.
  bool ShowPlaced(const QPoint& beside);
  // Whether it still stands where ShowPlaced put it.
  bool AtPlacedPos() const { return m_placed && pos() == m_placedAt; }

 protected:
  // A palette the user moved away from where the tool put it remembers the place.
  void hideEvent(QHideEvent* e) override;

 private:
  // A drag from the palette carries the drop template of unit type `typeIdx`.
  void PictureStartDrag(int typeIdx);

  vexacfg::ConfigModel& m_model;
  std::array<TDragPicture*, vexacfg::kUnitTypeCount> m_pictures{};
  QPoint m_placedAt;
  bool m_placed = false;
};

}  // namespace vexaui
