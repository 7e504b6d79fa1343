#include "config-tool/ui/hardsetform.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "config-tool/ui/boardtable.h"
#include "config-tool/ui/mainform.h"
#include "config-tool/ui/messages.h"
#include "config-tool/ui/seqvexaform.h"

namespace vexaui {

THardSetForm::THardSetForm(vexacfg::ConfigModel& model, TMainForm* main)
    : QDialog(main, Qt::Dialog | Qt::WindowStaysOnTopHint), m_model(model), m_main(main)
{
    setObjectName(QStringLiteral("HardSetForm"));
    setWindowTitle(QStringLiteral("ハードウェアの設定"));
    setModal(true);
    auto* lay = new QVBoxLayout(this);
    table = new TBoardTable(m_model, true, this);
    lay->addWidget(table);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOk = new QPushButton(QStringLiteral("OK"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnNo = new QPushButton(QStringLiteral("キャンセル"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnNo->setAutoDefault(false);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnNo);
    lay->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &THardSetForm::btnOkClick);
    connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
}

bool THardSetForm::Run()
{
    table->Reset(63, 0);
    table->LoadFromBoards();
    table->cmbBoard[0]->setFocus();
    return exec() == QDialog::Accepted;
}

void THardSetForm::btnOkClick()
{
    if (!table->CheckAllCounts())
        return;
    vexacfg::BoardSet read;
    const int count = table->ReadRows(read);
    for (int r = 0; r < vexacfg::kBoardSlots; ++r)
        if (read[r].Used() && !table->CheckOccupied(r))
            return;
    if (count == 0) {
        Beep();
        ErrorYes(this, QStringLiteral("ボードの設定が正しくありません!"));
        return;
    }
    m_model.Boards = read;
    m_model.BoardCount = count;
    accept();
    const bool docOpen = m_main->Document() != nullptr;
    if (docOpen)
        PostMsg(m_main->Document(), MsgApplyHardware);
    if (m_model.BoardCount > 0 && !docOpen)
        PostMsg(m_main, MsgOpenDocument);
    if (m_model.BoardCount == 0 && docOpen)
        PostMsg(m_main->Document(), MsgDocumentClosed);
}

}  // namespace vexaui
