/*
 * Edits the up to four module codes stored for one slot of the layout. Edit records the slot and
 * runs the dialog modally. showEvent, which runs inside that exec, refills the four combo boxes
 * from the model's module list, selects what the slot holds and notes the position count of that
 * old allocation. A choice in a box opens or closes the boxes after it through cmbUnitChange. OK
 * checks the span of the new choice before writing it over the old one.
 */
#include "config-tool/ui/slvmstform.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "config-tool/core/placement.h"
#include "config-tool/ui/dialogbuttons.h"
#include "config-tool/ui/uimodel.h"

namespace vexaui {

namespace {
// The model code that ends the chain: a box set to it, like a box set to its first item, keeps the
// boxes after it closed.
const QString kEndOfChain = QStringLiteral("KSMP31*");
}

TSlvMstForm::TSlvMstForm(vexacfg::ConfigModel& model, QWidget* parent) : QDialog(parent), m_model(model) {
  setObjectName(QStringLiteral("SlvMstForm"));
  setWindowTitle(QStringLiteral("多機能ユニット設定"));
  setModal(true);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("スレーブアドレス："), this), 0, 0);
  pnPid = new QLabel(this);
  pnPid->setObjectName(QStringLiteral("pnPid"));
  pnPid->setFrameShape(QFrame::Panel);
  pnPid->setFrameShadow(QFrame::Sunken);
  pnPid->setAlignment(Qt::AlignCenter);
  pnPid->setMinimumWidth(40);
  grid->addWidget(pnPid, 0, 1, Qt::AlignLeft);
  auto* group = new QGroupBox(QStringLiteral("モジュールの選択"), this);
  auto* gl = new QGridLayout(group);
  gl->addWidget(new QLabel(QStringLiteral("型式："), group), 0, 1);
  for (int i = 0; i < 4; ++i) {
    gl->addWidget(new QLabel(QStringLiteral("モジュール%1：").arg(i + 1), group), i + 1, 0);
    auto* c = new QComboBox(group);
    c->setObjectName(QStringLiteral("cmbUnit%1").arg(i + 1));
    c->setProperty("Tag", i + 1);
    c->setMinimumWidth(200);
    gl->addWidget(c, i + 1, 1);
    // activated fires only on the user's choices, not on the setCurrentIndex calls in showEvent,
    // so the chain is reworked only for real edits.
    connect(c, &QComboBox::activated, this, [this, i](int) { cmbUnitChange(i + 1); });
    cmbUnit[i] = c;
  }
  grid->addWidget(group, 1, 0, 1, 2);
  const TOkCancel buttons = MakeOkCancel(this, QStringLiteral("btnCancel"));
  grid->addWidget(buttons.box, 2, 0, 1, 2);
  connect(buttons.ok, &QPushButton::clicked, this, &TSlvMstForm::btnOkClick);
  connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TSlvMstForm::Edit(const TSlotRef& at) {
  m_at = at;
  // m_at must be set before exec, since showEvent reads it while the dialog opens.
  return exec() == QDialog::Accepted;
}

std::array<std::string, 4> TSlvMstForm::Chosen() const {
  std::array<std::string, 4> out;
  // The first item counts as no module and gives an empty code; any other item gives its data, the
  // bare model code without the product name.
  for (int i = 0; i < 4; ++i)
    out[i] = cmbUnit[i]->currentIndex() > 0 ? cmbUnit[i]->currentData().toString().toStdString() : std::string();
  return out;
}

void TSlvMstForm::showEvent(QShowEvent* e) {
  const TSlotRef& cu = m_at;
  pnPid->setText(QString::number(cu.Slot + 1));
  for (int i = 0; i < 4; ++i) {
    QComboBox* c = cmbUnit[i];
    c->clear();
    for (const auto& m : m_model.ModuleList)
      if (m.TypeName == "NEW" || m.TypeName == "DIO" || m.TypeName == "ADA" || (i == 0 && m.TypeName == "SIO")) {
        // The model code (the item's data, what is stored) with its product name beside it.
        const QString code = QString::fromStdString(m.Model);
        const vexacfg::TUnitTypeInfoRec* info =
            m.TypeName == "NEW" ? nullptr : m_model.FindModel(vexacfg::FindUnitType(m.TypeName), m.Model);
        const bool named = info && !info->Name.empty() && info->Name != "--";
        c->addItem(named ? code + QStringLiteral("  ") + QString::fromStdString(info->Name) : code, code);
      }
    c->setCurrentIndex(0);
    // Only the first box starts open; the stored modules open further boxes below.
    c->setEnabled(i == 0);
  }
  const bool valid = cu.Valid();
  for (int i = 0; i < 4 && valid; ++i) {
    const std::string& stored = m_model.UnitModules[cu.Board][cu.Line][cu.Slot][i];
    // A stored code no longer in the list makes findData return -1, which falls back to the first
    // item.
    const int idx = stored.empty() ? 0 : cmbUnit[i]->findData(QString::fromStdString(stored));
    cmbUnit[i]->setCurrentIndex(idx > 0 ? idx : 0);
    // Each stored module other than the end of the chain opens its own box and the next one, so
    // two stored modules open boxes 1 to 3.
    if (cmbUnit[i]->currentIndex() > 0 && cmbUnit[i]->currentData().toString() != kEndOfChain) {
      cmbUnit[i]->setEnabled(true);
      if (i + 1 < 4) cmbUnit[i + 1]->setEnabled(true);
    }
  }
  TUiNotifier notify(this);
  // The count of the allocation the slot holds now, which btnOkClick passes to ApplyModules along
  // with the new allocation.
  m_oldCount = vexacfg::AllocateModules(m_model, Chosen(), &notify).Count;
  cmbUnit[0]->setFocus();
  QDialog::showEvent(e);
}

void TSlvMstForm::cmbUnitChange(int tag) {
  // Only boxes 1 to 3 have a following box to open or close.
  if (tag < 1 || tag > 3) return;
  QComboBox* c = cmbUnit[tag - 1];
  if (c->currentIndex() > 0 && c->currentData().toString() != kEndOfChain) {
    cmbUnit[tag]->setEnabled(true);
    return;
  }
  // Emptying a box or setting it to the end of the chain clears and closes every box after it; for
  // example, tag 2 resets boxes 3 and 4.
  for (int i = tag; i < 4; ++i) {
    cmbUnit[i]->setCurrentIndex(0);
    cmbUnit[i]->setEnabled(false);
  }
}

void TSlvMstForm::btnOkClick() {
  const TSlotRef& cu = m_at;
  // A bad slot or a failed span check returns without accept, so the dialog stays open and Edit
  // has not returned yet.
  if (!cu.Valid()) return;
  TUiNotifier notify(this);
  const auto chosen = Chosen();
  vexacfg::ModuleAllocation alloc;
  // CheckModuleSpan fills alloc and reports a refusal through notify.
  if (!vexacfg::CheckModuleSpan(m_model, cu.Board, cu.Line, cu.Slot, chosen, alloc, &notify)) return;
  vexacfg::ApplyModules(m_model, cu.Board, cu.Line, cu.Slot, chosen, m_oldCount, alloc);
  accept();
}

}  // namespace vexaui
