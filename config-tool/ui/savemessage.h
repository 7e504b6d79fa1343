// The message of a save that did not write every file: each file not written and why, in
// the tool's words, with the system's text after it in parentheses.
#pragma once

#include <QString>
#include <QStringList>

#include "config-tool/core/inifiles.h"

namespace vexaui {

// Why the system refused, in the tool's words ("" when the number says nothing).
QString SystemReason(int code);
// One line per file of `report` that was not written; empty when every file was written.
QString SaveFailureText(const vexacfg::TSaveReport& report);

}  // namespace vexaui
