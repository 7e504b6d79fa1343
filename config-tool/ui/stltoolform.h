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

 private:
  // A drag from the palette carries the drop template of unit type `typeIdx`.
  void PictureStartDrag(int typeIdx);

  vexacfg::ConfigModel& m_model;
  std::array<TDragPicture*, vexacfg::kUnitTypeCount> m_pictures{};
};

}  // namespace vexaui
