// The first-run dialog: output folder, then the boards and lines of a new configuration.
#pragma once

#include <QDialog>

#include "config-tool/core/model.h"

class QFileSystemModel;
class QLineEdit;
class QListView;
class QPushButton;
class QTreeView;

namespace vexaui {

class TBoardTable;

class TBoardSetUpForm : public QDialog {
  Q_OBJECT
 public:
  TBoardSetUpForm(vexacfg::ConfigModel& model, QWidget* parent);

  // Shows the dialog modally; true when it ended with OK.
  bool Run();

  QWidget* pnProject = nullptr;
  QWidget* pnBoard = nullptr;
  QTreeView* DirectoryListBox1 = nullptr;
  QListView* FileListBox1 = nullptr;
  QLineEdit* EditDir = nullptr;
  TBoardTable* table = nullptr;
  QPushButton* btnPrev = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnNo = nullptr;

  // The folder the tree stands on.
  QString CurrentFolder() const;
  void SetCurrentFolder(const QString& path);

  void btnNextClick();
  void btnPrevClick();
  void btnOkClick();

 private:
  vexacfg::ConfigModel& m_model;
  QFileSystemModel* m_dirs = nullptr;
  QFileSystemModel* m_files = nullptr;
};

}  // namespace vexaui
