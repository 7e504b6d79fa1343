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
  // Shows only the folder page; OK takes the folder as OutputFolder and changes nothing
  // else. True when it ended with OK.
  bool RunFolderOnly();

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
  // The folder typed into the path or chosen in the tree, after checking it: the message
  // says why when it does not exist, is no folder, or (`forWriting`) cannot be written.
  bool TakeFolder(bool forWriting);

  void btnNextClick();
  void btnPrevClick();
  void btnOkClick();

 private:
  vexacfg::ConfigModel& m_model;
  bool m_folderOnly = false;
  QString m_scrollTo;  // the folder the tree scrolls to once its parents are read
  QFileSystemModel* m_dirs = nullptr;
  QFileSystemModel* m_files = nullptr;
};

}  // namespace vexaui
