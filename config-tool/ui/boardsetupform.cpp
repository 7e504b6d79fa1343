/*
 * Runs a two-page modal setup. A folder page picks the output folder through a folder tree, a file
 * list and a path edit, and a board page holds a non-hardware TBoardTable. Both pages sit in one
 * layout and only their visibility changes, with Prev, Next and OK enabled and made default to
 * suit the shown page. Run uses DocMode to choose whether OK finishes on the folder page (mode 1,
 * where the folder must hold an ini file) or Next leads to the board page, whose Commit writes
 * Boards and BoardCount. RunFolderOnly uses the folder page alone to set OutputFolder.
 */
#include "config-tool/ui/boardsetupform.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "config-tool/ui/boardtable.h"
#include "config-tool/ui/dialogbuttons.h"
#include "config-tool/ui/fitscroll.h"
#include "config-tool/ui/messages.h"
#include "config-tool/ui/toolsettings.h"

namespace vexaui {

TBoardSetUpForm::TBoardSetUpForm(vexacfg::ConfigModel& model, QWidget* parent) : QDialog(parent), m_model(model) {
  setObjectName(QStringLiteral("BoardSetUpForm"));
  setWindowTitle(QStringLiteral("ツール初期設定"));
  setModal(true);
  auto* lay = new QVBoxLayout(this);

  pnProject = new QWidget(this);
  pnProject->setObjectName(QStringLiteral("pnProject"));
  auto* pl = new QVBoxLayout(pnProject);
  pl->addWidget(new QLabel(QStringLiteral("システム構成情報ファイルを出力するフォルダを選択して下さい"), pnProject));
  EditDir = new QLineEdit(pnProject);
  EditDir->setObjectName(QStringLiteral("EditDir"));
  EditDir->setToolTip(QStringLiteral("フォルダのパスを入力することもできます"));
  pl->addWidget(EditDir);
  auto* browse = new QHBoxLayout;
  m_dirs = new QFileSystemModel(this);
  // The tree lists folders and drives only, and the loop below hides every column but the name.
  m_dirs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
  m_dirs->setRootPath(QDir::rootPath());
  DirectoryListBox1 = new QTreeView(pnProject);
  DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
  DirectoryListBox1->setModel(m_dirs);
  for (int c = 1; c < m_dirs->columnCount(); ++c) DirectoryListBox1->hideColumn(c);
  DirectoryListBox1->header()->hide();
  browse->addWidget(DirectoryListBox1, 3);
  m_files = new QFileSystemModel(this);
  m_files->setFilter(QDir::Files);
  m_files->setNameFilters({QStringLiteral("*.*"), QStringLiteral("*")});
  // With disabling turned off, files that match no name filter are hidden rather than greyed.
  m_files->setNameFilterDisables(false);
  FileListBox1 = new QListView(pnProject);
  FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
  FileListBox1->setModel(m_files);
  FileListBox1->setFocusPolicy(Qt::NoFocus);
  browse->addWidget(FileListBox1, 2);
  pl->addLayout(browse);
  connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& cur) {
            // Choosing a folder in the tree copies its path, in native separators, into the edit
            // and points the file list at that folder.
            const QString path = m_dirs->filePath(cur);
            EditDir->setText(QDir::toNativeSeparators(path));
            FileListBox1->setRootIndex(m_files->setRootPath(path));
          });
  // The tree reads folders as it goes: scroll to the chosen one once its parent is read.
  connect(m_dirs, &QFileSystemModel::directoryLoaded, this, [this](const QString&) {
    if (m_scrollTo.isEmpty()) return;
    const QModelIndex idx = m_dirs->index(m_scrollTo);
    if (idx.isValid()) DirectoryListBox1->scrollTo(idx, QAbstractItemView::PositionAtCenter);
  });
  // A path typed and confirmed with Enter moves the tree there.
  connect(EditDir, &QLineEdit::returnPressed, this, [this] { TakeFolder(false); });
  lay->addWidget(pnProject, 1);

  pnBoard = new QWidget(this);
  pnBoard->setObjectName(QStringLiteral("pnBoard"));
  auto* bl = new QVBoxLayout(pnBoard);
  bl->addWidget(new QLabel(QStringLiteral("使用するハードウェアの設定をして下さい"), pnBoard));
  table = new TBoardTable(m_model, false, nullptr);
  bl->addWidget(new TFitScroll(table, pnBoard), 1);
  lay->addWidget(pnBoard, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto button = [&](QPushButton*& b, const char* name, const QString& text) {
    b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    // No page button auto-defaults, so Enter goes to the button made default for the shown page,
    // not to the focused one.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  };
  button(btnPrev, "btnPrev", QStringLiteral("< 戻る"));
  button(btnNext, "btnNext", QStringLiteral("次へ >"));
  // OK becomes the default button of the page that shows (Run, the page buttons).
  const TOkCancel okCancel = MakeOkCancel(this, QStringLiteral("btnNo"));
  btnOk = okCancel.ok;
  btnOk->setDefault(false);
  btnOk->setAutoDefault(false);
  btnNo = okCancel.cancel;
  okCancel.box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);  // beside the page buttons
  buttons->addWidget(okCancel.box);
  lay->addLayout(buttons);
  connect(btnPrev, &QPushButton::clicked, this, &TBoardSetUpForm::btnPrevClick);
  connect(btnNext, &QPushButton::clicked, this, &TBoardSetUpForm::btnNextClick);
  connect(btnOk, &QPushButton::clicked, this, &TBoardSetUpForm::btnOkClick);
  connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
}

QString TBoardSetUpForm::CurrentFolder() const { return m_dirs->filePath(DirectoryListBox1->currentIndex()); }

void TBoardSetUpForm::SetCurrentFolder(const QString& path) {
  // The path is kept so the directoryLoaded handler can scroll again after the tree has read the
  // parent folders.
  m_scrollTo = QDir(path).absolutePath();
  const QModelIndex idx = m_dirs->index(m_scrollTo);
  // Every ancestor is expanded so the chosen folder can be shown.
  for (QModelIndex p = idx.parent(); p.isValid(); p = p.parent()) DirectoryListBox1->expand(p);
  DirectoryListBox1->setCurrentIndex(idx);
  DirectoryListBox1->scrollTo(idx, QAbstractItemView::PositionAtCenter);
}

bool TBoardSetUpForm::TakeFolder(bool forWriting) {
  // The typed text is trimmed, given forward separators and cleaned, so "/data/out/" compares
  // equal to the tree's "/data/out".
  const QString typed = QDir::cleanPath(QDir::fromNativeSeparators(EditDir->text().trimmed()));
  // If nothing new was typed, a plain check accepts the tree's folder untested, while a writing
  // check goes on to test it.
  if (typed.isEmpty() || typed == CurrentFolder()) {
    if (!forWriting) return true;
  }
  const QString path = typed.isEmpty() ? CurrentFolder() : typed;
  const QFileInfo info(path);
  QString problem;
  // The checks run in order, so a missing path is reported as missing and writability is tested
  // only when forWriting is set.
  if (!info.exists())
    problem =
        QStringLiteral("フォルダ「%1」が見つかりません。\n存在するフォルダを入力するか、一覧から選択して下さい。");
  else if (!info.isDir())
    problem = QStringLiteral("「%1」はフォルダではありません。\nフォルダを入力するか、一覧から選択して下さい。");
  else if (forWriting && !info.isWritable())
    problem = QStringLiteral("フォルダ「%1」には書き込みできません。\n書き込みのできるフォルダを選択して下さい。");
  if (!problem.isEmpty()) {
    Beep();
    ShowMessage(this, QMessageBox::Warning, problem.arg(QDir::toNativeSeparators(path)), QMessageBox::Ok);
    EditDir->setFocus();
    return false;
  }
  // A typed folder that passes moves the tree there, and the selection handler then refreshes the
  // edit and the file list.
  if (path != CurrentFolder()) SetCurrentFolder(path);
  return true;
}

bool TBoardSetUpForm::RunFolderOnly() {
  m_folderOnly = true;
  pnProject->show();
  pnBoard->hide();
  btnPrev->setEnabled(false);
  btnNext->setEnabled(false);
  btnOk->setEnabled(true);
  btnOk->setDefault(true);
  // With no folder chosen yet the tree starts at the current directory; a later run keeps the
  // earlier choice.
  if (!DirectoryListBox1->currentIndex().isValid()) SetCurrentFolder(QDir::currentPath());
  DirectoryListBox1->setFocus();
  const bool ok = exec() == QDialog::Accepted;
  // The flag is cleared after exec so that a later Run's OK takes the full path.
  m_folderOnly = false;
  return ok;
}

bool TBoardSetUpForm::Run() {
  m_folderOnly = false;
  pnProject->show();
  pnBoard->hide();
  btnPrev->setEnabled(false);
  // In DocMode 1 the dialog ends on this page with OK; in any other mode only Next is enabled and
  // leads to the board page.
  const bool open = m_model.DocMode == 1;
  btnNext->setEnabled(!open);
  btnOk->setEnabled(open);
  (open ? btnOk : btnNext)->setDefault(true);
  if (!DirectoryListBox1->currentIndex().isValid()) SetCurrentFolder(QDir::currentPath());
  DirectoryListBox1->setFocus();
  return exec() == QDialog::Accepted;
}

void TBoardSetUpForm::btnNextClick() {
  // The folder must exist and be writable before the board page opens.
  if (!btnNext->isEnabled() || !TakeFolder(true)) return;
  m_model.SetOutputFolder(CurrentFolder().toStdString());
  pnProject->hide();
  pnBoard->show();
  btnNext->setEnabled(false);
  btnPrev->setEnabled(true);
  btnOk->setEnabled(true);
  btnOk->setDefault(true);
  // The table starts blank each time: all boards unused, up-downs at 0, retry lists at their
  // fourth entry.
  table->Reset(0, 3);
  table->cmbBoard[0]->setFocus();
  // The board page is larger than the folder page: grow to it, within the screen.
  resize(size().expandedTo(sizeHint()));
  FitOnScreen(this);
}

void TBoardSetUpForm::btnPrevClick() {
  // Going back keeps the table's entries, but pressing Next again resets them.
  if (!pnBoard->isVisible()) return;
  pnBoard->hide();
  pnProject->show();
  btnNext->setEnabled(true);
  btnOk->setEnabled(false);
  btnPrev->setEnabled(false);
  btnNext->setDefault(true);
}

void TBoardSetUpForm::btnOkClick() {
  if (!btnOk->isEnabled()) return;
  // The folder-only run requires a writable folder and stores only that folder.
  if (m_folderOnly) {
    if (!TakeFolder(true)) return;
    m_model.SetOutputFolder(CurrentFolder().toStdString());
    accept();
    return;
  }
  // OK on the folder page is only enabled in DocMode 1, where the folder only needs to exist; on
  // the board page Next has already taken the folder.
  if (pnProject->isVisible() && !TakeFolder(false)) return;
  // Boards is emptied before either branch, so mode 1 leaves it empty and the board path rebuilds
  // it from the table.
  m_model.Boards = vexacfg::BoardSet{};
  if (m_model.DocMode == 1) {
    m_model.SetOutputFolder(CurrentFolder().toStdString());
    const QString folder = QString::fromStdString(m_model.OutputFolder);
    // The ini names are joined to OutputFolder's text with no separator added here, and either
    // file lets the dialog accept.
    if (!QFileInfo::exists(folder + QStringLiteral("Vexa.ini")) &&
        !QFileInfo::exists(folder + QStringLiteral("VexaConfig.ini"))) {
      Beep();
      // Setting BoardCount to -1 before rejecting marks this outcome apart from a plain Cancel.
      m_model.BoardCount = -1;
      ErrorYes(this, QStringLiteral("Iniファイルが存在しません!"));
      reject();
      return;
    }
    accept();
    return;
  }
  // If Commit fails, the table has shown its message and the dialog stays open.
  if (table->Commit()) accept();
}

}  // namespace vexaui
