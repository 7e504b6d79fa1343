/*
 * Lists the problems found in what saving the document would write, and lets the user jump to the
 * slot of a problem. Check builds the INI image from the model, checks it on a copy of the model
 * and fills the list. It keeps the problems so that Activated and FileProblems can read them, and
 * each row stores the index of its problem.
 */
#include "config-tool/ui/validationdock.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

#include "config-tool/core/inifiles.h"

namespace vexaui {

namespace {
enum Column { ColFile, ColSection, ColLine, ColId, ColText, ColumnCount };
}

TValidationDock::TValidationDock(QWidget* parent) : QDockWidget(QStringLiteral("検証結果"), parent) {
  setObjectName(QStringLiteral("ValidationDock"));
  auto* body = new QWidget(this);
  auto* box = new QVBoxLayout(body);
  box->setContentsMargins(4, 2, 4, 2);
  m_header = new QLabel(body);
  m_header->setObjectName(QStringLiteral("lblValidation"));
  m_list = new QTreeWidget(body);
  m_list->setObjectName(QStringLiteral("lvValidation"));
  m_list->setRootIsDecorated(false);
  m_list->setColumnCount(ColumnCount);
  m_list->setHeaderLabels({QStringLiteral("ファイル"), QStringLiteral("セクション"), QStringLiteral("ボード/ライン"),
                           QStringLiteral("ID"), QStringLiteral("内容")});
  m_list->header()->setStretchLastSection(true);
  m_list->setToolTip(QStringLiteral("ダブルクリックでそのスロットへ移動します"));
  // A double-click, or Enter on the current problem.
  connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { Activated(item); });
  box->addWidget(m_header);
  box->addWidget(m_list);
  setWidget(body);
  Clear();
}

void TValidationDock::Clear() {
  m_problems.clear();
  m_list->clear();
  m_header->setText(QStringLiteral("ドキュメントが開かれていません"));
}

void TValidationDock::Check(const vexacfg::ConfigModel& model, bool haveModels) {
  const vexacfg::TVexaIniClass image = vexacfg::BuildVexaIni(model);
  // The reader fills a model of its own: the document's stays as it is.
  auto scratch = std::make_unique<vexacfg::ConfigModel>(model);
  // The dock opens only when problems appear where there were none, so a dock the user closed
  // stays closed while problems remain.
  const bool had = !m_problems.empty();
  m_problems = vexacfg::CheckVexaIni(*scratch, image, haveModels, vexacfg::LibraryFolders()).Problems;

  m_list->clear();
  for (size_t i = 0; i < m_problems.size(); ++i) {
    const vexacfg::TCheckProblem& p = m_problems[i];
    auto* item = new QTreeWidgetItem(m_list);
    item->setText(ColFile, QString::fromStdString(p.File));
    item->setText(ColSection, QString::fromStdString(p.Section));
    // Board, line and slot are shown 1-based; a negative value leaves its column blank.
    if (p.Board >= 0) item->setText(ColLine, QStringLiteral("%1 / %2").arg(p.Board + 1).arg(p.Line + 1));
    if (p.Slot >= 0) item->setText(ColId, QString::number(p.Slot + 1));
    item->setText(ColText, QString::fromStdString(p.Text));
    item->setToolTip(ColText, item->text(ColText));
    // The row keeps its problem's index, which Activated reads back.
    item->setData(ColFile, Qt::UserRole, static_cast<int>(i));
  }
  // Every column but the text column, which stretches to the end, is fitted to its contents.
  for (int c = 0; c < ColText; ++c) m_list->resizeColumnToContents(c);
  m_header->setText(m_problems.empty()
                        ? QStringLiteral("問題はありません (保存される内容を検査しました)")
                        : QStringLiteral("問題が %1 件あります (保存される内容を検査しました)").arg(m_problems.size()));
  if (!had && !m_problems.empty()) show();
}

QStringList TValidationDock::FileProblems() const {
  QStringList lines;
  for (const auto& p : m_problems)
    if (!p.OfComputer) lines << QString::fromStdString(p.Text);
  return lines;
}

void TValidationDock::Activated(QTreeWidgetItem* item) {
  const int i = item ? item->data(ColFile, Qt::UserRole).toInt() : -1;
  // A null item or an index past the current problems does nothing.
  if (i < 0 || static_cast<size_t>(i) >= m_problems.size()) return;
  const vexacfg::TCheckProblem& p = m_problems[static_cast<size_t>(i)];
  // Problems not tied to a board have nowhere to go.
  if (p.Board < 0) return;
  // A problem of a board or a line without a slot shows the line's page only.
  emit GoTo(TSlotRef{p.Board, p.Line, p.Slot < 0 ? vexacfg::kSlotsPerLine : p.Slot});
}

}  // namespace vexaui
