/*
 * A modal dialog that edits a copy of one slave record. Edit copies the record in, and showEvent
 * fills the type panel, channel list, speed radios, model list and address panels from that copy
 * each time the dialog shows. OK builds a further copy with the chosen channel count and model,
 * runs the caller's check, and only then accepts and stores it. The model list depends on the
 * channel count and, for ADAD, on the speed radio, so changing either refills it. Cancel leaves
 * the caller's record untouched.
 */
#include "config-tool/ui/satelliteform.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "config-tool/core/textfile.h"
#include "config-tool/ui/dialogbuttons.h"
#include "config-tool/ui/messages.h"

namespace vexaui {

using vexacfg::kAdac;
using vexacfg::kAdad;

TSatelliteForm::TSatelliteForm(const vexacfg::ConfigModel& model, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint), m_model(model) {
  setObjectName(QStringLiteral("SatelliteForm"));
  setWindowTitle(QStringLiteral("スレーブの設定"));
  setModal(true);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("ユニットタイプ："), this), 0, 0);
  pnType = new QLabel(this);
  pnType->setObjectName(QStringLiteral("pnType"));
  pnType->setFrameShape(QFrame::Panel);
  pnType->setFrameShadow(QFrame::Sunken);
  grid->addWidget(pnType, 0, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("チャンネル数："), this), 1, 0);
  cmbChannel = new QComboBox(this);
  cmbChannel->setObjectName(QStringLiteral("cmbChannel"));
  grid->addWidget(cmbChannel, 1, 1, 1, 2);
  rdoHiSpeed = new QRadioButton(QStringLiteral("高速（nID）"), this);
  rdoHiSpeed->setObjectName(QStringLiteral("rdoHiSpeed"));
  rdoNormal = new QRadioButton(QStringLiteral("通常（1ID）"), this);
  rdoNormal->setObjectName(QStringLiteral("rdoNormal"));
  // The button group makes the two speed radios exclusive. They are shown only for ADAD.
  auto* speed = new QButtonGroup(this);
  speed->addButton(rdoHiSpeed);
  speed->addButton(rdoNormal);
  grid->addWidget(rdoHiSpeed, 2, 1);
  grid->addWidget(rdoNormal, 2, 2);
  grid->addWidget(new QLabel(QStringLiteral("型式："), this), 3, 0);
  cmbUnitModel = new QComboBox(this);
  cmbUnitModel->setObjectName(QStringLiteral("cmbUnitModel"));
  cmbUnitModel->setMinimumWidth(200);
  grid->addWidget(cmbUnitModel, 3, 1, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("スレーブアドレス："), this), 4, 0, Qt::AlignTop);
  auto* pids = new QWidget(this);
  auto* pl = new QGridLayout(pids);
  pl->setContentsMargins(0, 0, 0, 0);
  pl->setSpacing(2);
  // Sixteen address panels in two rows of eight. showEvent hides any panel beyond the record's ID
  // count.
  for (int i = 0; i < 16; ++i) {
    auto* p = new QLabel(pids);
    p->setObjectName(QStringLiteral("pnPid%1").arg(i + 1));
    p->setFrameShape(QFrame::Panel);
    p->setFrameShadow(QFrame::Sunken);
    p->setAlignment(Qt::AlignCenter);
    p->setFixedSize(28, 20);
    pl->addWidget(p, i / 8, i % 8);
    pnPid[i] = p;
  }
  // The panels keep to the left instead of spreading over the dialog's width.
  pl->setColumnStretch(8, 1);
  grid->addWidget(pids, 4, 1, 1, 2);
  const TOkCancel buttons = MakeOkCancel(this, QStringLiteral("btnCancel"));
  grid->addWidget(buttons.box, 5, 0, 1, 3);
  connect(buttons.ok, &QPushButton::clicked, this, &TSatelliteForm::btnOkClick);
  connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(cmbChannel, &QComboBox::activated, this, [this](int) { cmbChannelChange(); });
  connect(rdoHiSpeed, &QRadioButton::clicked, this, &TSatelliteForm::rdoSpeedClick);
  connect(rdoNormal, &QRadioButton::clicked, this, &TSatelliteForm::rdoSpeedClick);
}

bool TSatelliteForm::Edit(vexacfg::TStlRec& rec, std::function<QString(const vexacfg::TStlRec&)> check) {
  // The dialog works on m_rec, and the caller's record changes only when the dialog is accepted.
  // m_check is cleared after exec so the callback is not kept past this call.
  m_rec = rec;
  m_check = std::move(check);
  const bool accepted = exec() == QDialog::Accepted;
  m_check = nullptr;
  if (!accepted) return false;
  rec = m_rec;
  return true;
}

void TSatelliteForm::FillModels(int channels, bool leaveOutKsm) {
  const auto& rec = m_rec;
  const int t = rec.TypeIdx;
  cmbUnitModel->clear();
  // A type outside the model lists leaves the model list empty.
  if (t < 0 || t >= vexacfg::kUnitTypeCount) return;
  const bool adad = t == kAdad;
  // A model must have exactly the chosen channel count. For ADAD, the series must also follow the
  // radio: "KRVH" for high speed, "KRV" for normal. Other types ignore the radio.
  const std::string series = rdoHiSpeed->isChecked() ? "KRVH" : "KRV";
  for (const auto& m : m_model.ModelLists[t]) {
    if (m.Ch != channels) continue;
    if (leaveOutKsm && m.Series == "KSM") continue;
    if (adad && m.Series != series) continue;
    cmbUnitModel->addItem(QString::fromStdString(m.Model));
  }
  const int cur = cmbUnitModel->findText(QString::fromStdString(rec.UnitType.Model));
  cmbUnitModel->setCurrentIndex(cur >= 0 ? cur : 0);
}

void TSatelliteForm::FillChannels(int selectIndex) {
  const auto& rec = m_rec;
  cmbChannel->clear();
  // Normal-speed ADAD offers only "1～4" and ADAC only "DA-2/AD-4". Every other type lists the
  // comma-separated choices from its unit info.
  if (rec.TypeIdx == kAdad && rdoNormal->isChecked()) {
    cmbChannel->addItem(QStringLiteral("1～4"));
  } else if (rec.TypeIdx == kAdac) {
    cmbChannel->addItem(QStringLiteral("DA-2/AD-4"));
  } else {
    vexacfg::StringList items;
    vexacfg::SplitCsv(rec.Info.ChannelChoices, items);
    for (const auto& i : items) cmbChannel->addItem(QString::fromStdString(i));
  }
  // An index outside the new list falls back to the first entry.
  cmbChannel->setCurrentIndex(selectIndex >= 0 && selectIndex < cmbChannel->count() ? selectIndex : 0);
}

// The channel count the list stands for ("1～4" and "DA-2/AD-4" count as one).
static int ChannelOf(const QComboBox* c) {
  bool ok = false;
  const int n = c->currentText().toInt(&ok);
  // Text that is not a whole number counts as one channel: "8" gives 8, while "1～4" and
  // "DA-2/AD-4" give 1.
  return ok ? n : 1;
}

void TSatelliteForm::showEvent(QShowEvent* e) {
  const auto& rec = m_rec;
  const bool adad = rec.TypeIdx == kAdad;
  rdoHiSpeed->setVisible(adad);
  rdoNormal->setVisible(adad);
  if (adad) {
    // A series that is neither of these leaves the radios as they were.
    if (rec.UnitType.Series == "KRVH")
      rdoHiSpeed->setChecked(true);
    else if (rec.UnitType.Series == "KRV")
      rdoNormal->setChecked(true);
  }
  FillChannels(0);
  // The record's own count is preselected when the list offers it. Only a head record may change
  // it.
  const int sel = cmbChannel->findText(QString::number(rec.ChannelCount));
  cmbChannel->setCurrentIndex(sel >= 0 ? sel : 0);
  cmbChannel->setEnabled(rec.Head);
  // With a nonzero MstFlg, the record's own count is appended and locked. FillModels then keeps
  // KSM models and the model list is disabled.
  if (rec.MstFlg != 0) {
    cmbChannel->addItem(QString::number(rec.ChannelCount));
    cmbChannel->setCurrentIndex(cmbChannel->count() - 1);
    cmbChannel->setEnabled(false);
  }
  pnType->setText(QString::fromStdString(rec.Info.TypeName));
  vexacfg::StringList ids;
  vexacfg::SplitCsv(rec.IdList, ids);
  // Clearing here means an empty IdList shows no panels, whatever SplitCsv yields for an empty
  // string.
  if (rec.IdList.empty()) ids.clear();
  // Only the first sixteen IDs get a panel.
  for (int i = 0; i < 16; ++i) {
    const bool on = i < static_cast<int>(ids.size());
    pnPid[i]->setVisible(on);
    pnPid[i]->setText(on ? QString::fromStdString(ids[i]) : QString());
  }
  m_unitNo = rec.UnitNo;
  m_idList = QString::fromStdString(rec.IdList);
  FillModels(rec.ChannelCount, rec.MstFlg == 0);
  cmbUnitModel->setEnabled(rec.MstFlg == 0 && rec.Head);
  cmbChannel->setFocus();
  QDialog::showEvent(e);
}

// A channel the user picks always leaves KSM models out, unlike the nonzero-MstFlg case in
// showEvent.
void TSatelliteForm::cmbChannelChange() { FillModels(ChannelOf(cmbChannel), true); }

void TSatelliteForm::rdoSpeedClick() {
  const int prev = cmbChannel->currentIndex();
  // Normal speed has a single entry, so it resets to index 0. High speed tries to keep the
  // previous position in the rebuilt list.
  if (rdoNormal->isChecked()) {
    FillChannels(0);
  } else {
    FillChannels(prev);
  }
  FillModels(ChannelOf(cmbChannel), true);
}

void TSatelliteForm::btnOkClick() {
  vexacfg::TStlRec rec = m_rec;
  // ADAC keeps its stored count, because its single entry "DA-2/AD-4" would read as 1.
  if (rec.TypeIdx != kAdac) rec.ChannelCount = ChannelOf(cmbChannel);
  // The model is found by its displayed name. When no model matches, the record keeps its previous
  // UnitType.
  if (rec.TypeIdx >= 0 && rec.TypeIdx < vexacfg::kUnitTypeCount)
    if (const auto* m = m_model.FindModel(rec.TypeIdx, cmbUnitModel->currentText().toStdString())) rec.UnitType = *m;
  // A setting the slot cannot take keeps the dialog open with the reason, so it can be mended.
  if (m_check) {
    const QString why = m_check(rec);
    if (!why.isEmpty()) {
      ShowMessage(this, QMessageBox::Warning, QStringLiteral("この設定にはできません。\n") + why, QMessageBox::Ok);
      return;
    }
  }
  m_rec = rec;
  accept();
}

}  // namespace vexaui
