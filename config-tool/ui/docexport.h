// The document on paper: the layout of every board line (slots with unit names and models)
// and the unit list, as a PDF for commissioning documents.
#pragma once

#include <QByteArray>

#include "config-tool/core/model.h"

namespace vexaui {

// The PDF bytes: a landscape A4 page per used board line with its 63 slots, then the unit
// list (vexacfg::UnitRows) over as many pages as it takes.
QByteArray LayoutPdf(const vexacfg::ConfigModel& model);

}  // namespace vexaui
