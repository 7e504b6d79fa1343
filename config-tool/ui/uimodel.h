// The model operations the windows call, in one place: thin calls into the configuration
// core (placement, files, model table) with the windows' message boxes and beeps.
#pragma once

#include <functional>
#include <string>

#include "config-tool/core/model.h"
#include "config-tool/core/placement.h"

class QWidget;

namespace vexaui {

// Shows the core's messages as modal error boxes (OK button) and sounds its beeps.
class TUiNotifier : public vexacfg::UserNotifier {
public:
    explicit TUiNotifier(QWidget* parent) : m_parent(parent) {}
    void Message(Icon icon, const std::string& text) override;
    void Beep() override;

private:
    QWidget* m_parent;
};

bool UiLoadModelTable(vexacfg::ConfigModel& m, const std::string& path, std::string& error);
bool UiLoadVexaIni(vexacfg::ConfigModel& m);
// `progress(max, position)` follows the unit pass of the save. False when a file could not
// be written (`error` says which).
bool UiSaveVexaIni(vexacfg::ConfigModel& m, const std::function<void(int, int)>& progress, std::string& error);
bool UiSaveConfigDat(vexacfg::ConfigModel& m, std::string& error);

int UiDefaultChannelCount(const vexacfg::TStlRec& rec);
bool UiPlaceUnit(vexacfg::ConfigModel& m, int board, int line, const vexacfg::TStlRec& prev, int slot);
void UiRenumberUnits(vexacfg::ConfigModel& m);
void UiRebuildIdLists(vexacfg::ConfigModel& m, int board, int line);

}  // namespace vexaui
