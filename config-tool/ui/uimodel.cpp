#include "config-tool/ui/uimodel.h"

#include "config-tool/core/inifiles.h"
#include "config-tool/core/modeltable.h"
#include "config-tool/ui/messages.h"

namespace vexaui {

void TUiNotifier::Message(Icon icon, const std::string& text)
{
    const QMessageBox::Icon qi = icon == Icon::Error     ? QMessageBox::Critical
                                 : icon == Icon::Warning ? QMessageBox::Warning
                                                         : QMessageBox::Information;
    ShowMessage(m_parent, qi, QString::fromStdString(text), QMessageBox::Ok);
}

void TUiNotifier::Beep() { vexaui::Beep(); }

namespace {

class FunctionProgress : public vexacfg::ProgressSink {
public:
    explicit FunctionProgress(const std::function<void(int, int)>& f) : m_f(f) {}
    void SetRange(int maximum) override
    {
        m_max = maximum;
        m_f(m_max, 0);
    }
    void SetPosition(int position) override { m_f(m_max, position); }

private:
    const std::function<void(int, int)>& m_f;
    int m_max = 0;
};

}  // namespace

bool UiLoadModelTable(vexacfg::ConfigModel& m, const std::string& path, std::string& error)
{
    return vexacfg::LoadModelTable(m, path, &error);
}

bool UiLoadVexaIni(vexacfg::ConfigModel& m) { return vexacfg::LoadVexaIni(m); }

bool UiSaveVexaIni(vexacfg::ConfigModel& m, const std::function<void(int, int)>& progress, std::string& error)
{
    FunctionProgress sink(progress);
    return vexacfg::SaveVexaIni(m, &sink, &error);
}

bool UiSaveConfigDat(vexacfg::ConfigModel& m, std::string& error) { return vexacfg::SaveConfigDat(m, &error); }

int UiDefaultChannelCount(const vexacfg::TStlRec& rec) { return vexacfg::DefaultChannelCount(rec); }

bool UiPlaceUnit(vexacfg::ConfigModel& m, int board, int line, const vexacfg::TStlRec& prev, int slot)
{
    TUiNotifier notify(nullptr);
    return vexacfg::PlaceUnit(m, board, line, prev, slot, &notify);
}

void UiRenumberUnits(vexacfg::ConfigModel& m) { vexacfg::RenumberUnits(m); }

void UiRebuildIdLists(vexacfg::ConfigModel& m, int board, int line) { vexacfg::RebuildIdLists(m, board, line); }

}  // namespace vexaui
