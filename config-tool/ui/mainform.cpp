/*
 * The main window. It holds the MDI area with the document window (TSeqVexaForm) and the optional
 * unit list, plus the dialogs built once at start, the validation and online docks, and every menu
 * and action. New, Open, a recent folder or the hardware dialog lead to OpenDocument, which builds
 * the form and wires up its modified and closing signals, undo stack, save check and validation,
 * places the palette and calls SetDocumentState(true). Messages posted as TMsgEvent are caught by
 * an application-wide event filter and dispatched by HandleMsg. m_reopen marks opens that come
 * from such messages, so the document is built from the boards in memory rather than read from
 * files. DocumentClosed undoes what OpenDocument set up.
 */
#include "config-tool/ui/mainform.h"

#include <algorithm>

#include "config-tool/core/memini.h"
#include "config-tool/core/modeltable.h"
#include "config-tool/core/unitexport.h"
#include "config-tool/core/unitfind.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoGroup>
#include <QUndoStack>

#include "config-tool/ui/aboutbox.h"
#include "config-tool/ui/boardsetupform.h"
#include "config-tool/ui/docexport.h"
#include "config-tool/ui/hardsetform.h"
#include "config-tool/ui/helpwindow.h"
#include "config-tool/ui/listviewform.h"
#include "config-tool/ui/messages.h"
#include "config-tool/ui/onlineview.h"
#include "config-tool/ui/satelliteform.h"
#include "config-tool/ui/seqvexaform.h"
#include "config-tool/ui/slvmstform.h"
#include "config-tool/ui/stltoolform.h"
#include "config-tool/ui/toolsettings.h"
#include "config-tool/ui/validationdock.h"

namespace vexaui {

namespace {

// Toolbar icons: a sheet, an open folder, a disk and a lamp.
QIcon ToolIcon(int which) {
  QIcon icon;
  // Each pixmap is drawn on a 16-unit grid scaled by u, e.g. u = 1.5 for the 24-pixel one.
  for (int sz : {16, 24, 32, 48}) {
    QPixmap pm(sz, sz);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal u = sz / 16.0;
    p.setPen(QPen(QColor(40, 40, 40), u * 0.8));
    // 0 draws the sheet, 1 the folder, 3 the lamp, and any other value (2, for Save) the disk.
    if (which == 0) {
      p.setBrush(Qt::white);
      QPolygonF sheet({{3 * u, 1 * u}, {10 * u, 1 * u}, {13 * u, 4 * u}, {13 * u, 15 * u}, {3 * u, 15 * u}});
      p.drawPolygon(sheet);
      p.drawLine(QPointF(10 * u, 1 * u), QPointF(10 * u, 4 * u));
      p.drawLine(QPointF(10 * u, 4 * u), QPointF(13 * u, 4 * u));
    } else if (which == 1) {
      p.setBrush(QColor(240, 200, 80));
      p.drawRect(QRectF(1 * u, 4 * u, 12 * u, 10 * u));
      p.setBrush(QColor(250, 222, 120));
      p.drawPolygon(QPolygonF({{3 * u, 7 * u}, {15 * u, 7 * u}, {13 * u, 14 * u}, {1 * u, 14 * u}}));
    } else if (which == 3) {
      // The online view: a lit lamp.
      p.setBrush(QColor(60, 190, 80));
      p.drawEllipse(QRectF(2 * u, 2 * u, 12 * u, 12 * u));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(200, 250, 200));
      p.drawEllipse(QRectF(5 * u, 4.5 * u, 4 * u, 3 * u));
    } else {
      p.setBrush(QColor(40, 70, 150));
      p.drawRect(QRectF(1.5 * u, 1.5 * u, 13 * u, 13 * u));
      p.setBrush(Qt::white);
      p.drawRect(QRectF(4 * u, 1.5 * u, 8 * u, 5 * u));
      p.setBrush(QColor(200, 200, 200));
      p.drawRect(QRectF(4 * u, 9 * u, 8 * u, 5.5 * u));
    }
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

// The MDI area with a strip kept free on its right (or at its bottom), where the palette stands
// beside the documents instead of over them.
class TMdiArea : public QMdiArea {
 public:
  using QMdiArea::QMdiArea;
  // Each call sets all four viewport margins, so setting one strip clears the other.
  void SetRightStrip(int width) { setViewportMargins(0, 0, width, 0); }
  void SetBottomStrip(int height) { setViewportMargins(0, 0, 0, height); }
};

}  // namespace

TMainForm::TMainForm(vexacfg::ConfigModel& model, QWidget* parent) : QMainWindow(parent), m_model(model) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Vexaシステム構成情報作成ツール"));
  setWindowIcon(QIcon(ProgramIconPixmap(64)));
  m_mdi = new TMdiArea(this);
  m_mdi->setObjectName(QStringLiteral("MdiArea"));
  setCentralWidget(m_mdi);
  // Before the actions: the 表示 menu holds the dock's own action.
  m_validation = new TValidationDock(this);
  addDockWidget(Qt::BottomDockWidgetArea, m_validation);
  m_validation->hide();
  // The document window is activated first, so the slot is shown in the window in front; nothing
  // happens without a document.
  connect(m_validation, &TValidationDock::GoTo, this, [this](const TSlotRef& at) {
    if (TSeqVexaForm* doc = Document()) {
      if (m_docWindow) m_mdi->setActiveSubWindow(m_docWindow);
      doc->GoToSlot(at);
    }
  });
  CreateActions();
  // 閉じる closes the active window: there is nothing to close without one.
  // (Checked once the event loop is back: a closing window is still listed when the next
  // one is activated.)
  connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
    QTimer::singleShot(0, this, [this] { FileClose1->setEnabled(!m_mdi->subWindowList().isEmpty()); });
  });
  statusBar()->setObjectName(QStringLiteral("StatusBar"));

  // Forms in start order; the document window and the unit list come on demand.
  m_boardSetUp = new TBoardSetUpForm(m_model, this);
  m_about = new TAboutBox(this);
  m_slvMst = new TSlvMstForm(m_model, this);
  m_stlTool = new TStlToolForm(m_model, this);
  m_satellite = new TSatelliteForm(m_model, this);
  m_hardSet = new THardSetForm(m_model, this);
  m_online = new TOnlineView(this);
  addDockWidget(Qt::BottomDockWidgetArea, m_online);
  m_online->hide();
  // The label is created on the first status text and shown only while the online view is active.
  connect(m_online, &TOnlineView::StatusText, this, [this](const QString& text) {
    auto* label = findChild<QLabel*>(QStringLiteral("lblOnlineStatus"));
    if (!label) {
      label = new QLabel(this);
      label->setObjectName(QStringLiteral("lblOnlineStatus"));
      statusBar()->addPermanentWidget(label);
    }
    label->setText(text);
    label->setVisible(m_online->Active());
  });

  // The application's message hook: posted window messages reach the main window whatever
  // object they were posted to.
  qApp->installEventFilter(this);

  // FormCreate: Save off, no document, unit model table loaded.
  SetDocumentState(false);
  // SetDocumentState(false) disables HardSet, but without a document the hardware dialog starts a
  // new one (see HardSetExecute), so it stays enabled.
  HardSet->setEnabled(true);
  // With no path given, the table is read from ModelTbl.ini next to the program.
  LoadModelTable();
}

// The filter is removed so the application stops routing events to a destroyed window.
TMainForm::~TMainForm() { qApp->removeEventFilter(this); }

void TMainForm::CreateActions() {
  // The hint is split at '|': the tooltip is the first part, and the status tip is the second or
  // else the first. A null handler leaves the wiring to the caller.
  auto make = [this](QAction*& a, const char* name, const QString& text, const QString& hint, const QKeySequence& key,
                     void (TMainForm::*handler)()) {
    a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    const auto parts = hint.split(QLatin1Char('|'));
    a->setToolTip(parts.value(0));
    a->setStatusTip(parts.value(1, parts.value(0)));
    if (!key.isEmpty()) a->setShortcut(key);
    if (handler) connect(a, &QAction::triggered, this, handler);
  };
  make(FileNew1, "FileNew1", QStringLiteral("新規作成(&N)"),
       QStringLiteral("新規作成|新しいシステム構成情報を作成します"), QKeySequence(Qt::CTRL | Qt::Key_N),
       &TMainForm::FileNew1Execute);
  make(FileOpen1, "FileOpen1", QStringLiteral("開く(&O)..."), QStringLiteral("開く|既存のシステム構成情報を開きます"),
       QKeySequence(Qt::CTRL | Qt::Key_O), &TMainForm::FileOpen1Execute);
  make(FileClose1, "FileClose1", QStringLiteral("閉じる(&C)"),
       QStringLiteral("閉じる|アクティブなウィンドウを閉じます"), QKeySequence(), nullptr);
  // Closes whichever window is active, the document or the unit list, so no member handler
  // applies.
  connect(FileClose1, &QAction::triggered, this, [this] {
    if (QMdiSubWindow* w = m_mdi->activeSubWindow()) w->close();
  });
  // Off until a window exists; the subWindowActivated handler keeps it current.
  FileClose1->setEnabled(false);
  make(FileSave1, "FileSave1", QStringLiteral("上書き保存(&S)"),
       QStringLiteral("上書き保存|システム構成情報ファイルを保存します"), QKeySequence(Qt::CTRL | Qt::Key_S),
       &TMainForm::FileSave1Execute);
  make(FileSaveAs1, "FileSaveAs1", QStringLiteral("別のフォルダに保存(&A)..."),
       QStringLiteral("別のフォルダに保存|システム構成情報を別のフォルダに保存します"), QKeySequence(),
       &TMainForm::FileSaveAs1Execute);
  make(FileExit1, "FileExit1", QStringLiteral("終了(&X)"), QStringLiteral("終了|アプリケーションを終了します"),
       QKeySequence(), &TMainForm::FileExit1Execute);
  make(StlTool, "StlTool", QStringLiteral("スレーブツールパレット(&S)"),
       QStringLiteral("スレーブツールパレット|スレーブパレットを表示します"), QKeySequence(Qt::Key_F8),
       &TMainForm::StlToolExecute);
  make(UnitView, "UnitView", QStringLiteral("接続ユニット一覧(&V)"),
       QStringLiteral("接続ユニット一覧|接続ユニットの一覧を表示します"), QKeySequence(Qt::Key_F5),
       &TMainForm::UnitViewExecute);
  make(HardSet, "HardSet", QStringLiteral("ハードウェアの設定(&H)"),
       QStringLiteral("ハードウェアの設定|ボードとラインの設定を変更します"), QKeySequence(Qt::Key_F6),
       &TMainForm::HardSetExecute);
  make(ViewOnline1, "ViewOnline1", QStringLiteral("オンライン表示(&L)"),
       QStringLiteral("オンライン表示|実行中のリンクの応答とユニットのワードをスロットに表示します"),
       QKeySequence(Qt::Key_F7), nullptr);
  // Wired to toggled, so setChecked from code (SetOnlineView, SetDocumentState, DocumentClosed)
  // runs ViewOnline1Execute as well as a click does.
  ViewOnline1->setCheckable(true);
  ViewOnline1->setIcon(ToolIcon(3));
  connect(ViewOnline1, &QAction::toggled, this, &TMainForm::ViewOnline1Execute);
  make(HelpAbout1, "HelpAbout1", QStringLiteral("バージョン情報(&A)..."),
       QStringLiteral("バージョン情報|プログラムのバージョンを表示します"), QKeySequence(),
       &TMainForm::HelpAbout1Execute);

  make(FileExport1, "FileExport1", QStringLiteral("エクスポート(&E)..."),
       QStringLiteral("エクスポート|ボードのレイアウトとユニット一覧を PDF に、ユニット一覧を CSV に出力します"),
       QKeySequence(), &TMainForm::FileExport1Execute);
  make(HelpManual1, "HelpManual1", QStringLiteral("使い方(&M)..."),
       QStringLiteral("使い方|ウィンドウ、スロットの色、キーボード、オンライン表示の説明を表示します"),
       QKeySequence(Qt::Key_F1), &TMainForm::HelpManual1Execute);
  make(EditFind1, "EditFind1", QStringLiteral("検索(&F)..."),
       QStringLiteral("検索|ユニットを名前、種類、型式または ID で探します"), QKeySequence(Qt::CTRL | Qt::Key_F),
       &TMainForm::EditFind1Execute);
  make(EditFindNext1, "EditFindNext1", QStringLiteral("次を検索(&N)"),
       QStringLiteral("次を検索|前回の検索に合う次のユニットへ移動します"), QKeySequence(Qt::Key_F3), nullptr);
  // F3 and Shift+F3 step from the current slot rather than from the start.
  connect(EditFindNext1, &QAction::triggered, this, [this] { FindStep(1); });
  make(EditFindPrev1, "EditFindPrev1", QStringLiteral("前を検索(&P)"),
       QStringLiteral("前を検索|前回の検索に合う前のユニットへ移動します"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
       nullptr);
  connect(EditFindPrev1, &QAction::triggered, this, [this] { FindStep(-1); });

  QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
  file->setObjectName(QStringLiteral("File1"));
  file->addAction(FileNew1);
  file->addAction(FileOpen1);
  file->addAction(FileClose1);
  file->addAction(FileSave1);
  file->addAction(FileSaveAs1);
  file->addAction(FileExport1);
  file->addSeparator();
  m_recent = file->addMenu(QStringLiteral("最近使ったフォルダ(&R)"));
  m_recent->setObjectName(QStringLiteral("Recent1"));
  // Refilled from the settings each time the menu opens, so folders added later appear; the first
  // fill gives it content at start.
  connect(m_recent, &QMenu::aboutToShow, this, &TMainForm::FillRecentMenu);
  FillRecentMenu();
  file->addSeparator();
  file->addAction(FileExit1);
  // Undo and redo of the open document's unit changes.
  m_undoGroup = new QUndoGroup(this);
  QAction* undo = m_undoGroup->createUndoAction(this, QStringLiteral("元に戻す(&U)"));
  undo->setObjectName(QStringLiteral("EditUndo1"));
  undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  QAction* redo = m_undoGroup->createRedoAction(this, QStringLiteral("やり直し(&R)"));
  redo->setObjectName(QStringLiteral("EditRedo1"));
  redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
  QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
  edit->setObjectName(QStringLiteral("Edit1"));
  edit->addAction(undo);
  edit->addAction(redo);
  edit->addSeparator();
  edit->addAction(EditFind1);
  edit->addAction(EditFindNext1);
  edit->addAction(EditFindPrev1);
  QMenu* view = menuBar()->addMenu(QStringLiteral("表示(&V)"));
  view->setObjectName(QStringLiteral("View1"));
  view->addAction(StlTool);
  view->addAction(UnitView);
  view->addSeparator();
  view->addAction(ViewOnline1);
  // The dock's own toggle action, renamed, so the menu item and the dock's visibility stay in
  // step.
  QAction* validation = m_validation->toggleViewAction();
  validation->setObjectName(QStringLiteral("ViewValidation1"));
  validation->setText(QStringLiteral("検証結果(&K)"));
  validation->setStatusTip(QStringLiteral("保存される内容の問題を一覧します"));
  view->addAction(validation);
  QMenu* config = menuBar()->addMenu(QStringLiteral("設定(&C)"));
  config->setObjectName(QStringLiteral("Config1"));
  config->addAction(HardSet);
  // The usual window menu: tile, cascade and the open windows, the active one checked.
  QMenu* window = menuBar()->addMenu(QStringLiteral("ウィンドウ(&W)"));
  window->setObjectName(QStringLiteral("Window1"));
  // Rebuilt whenever it opens, so the list of windows and the check mark are current.
  connect(window, &QMenu::aboutToShow, this, [this, window] { FillWindowMenu(window); });
  FillWindowMenu(window);
  QMenu* help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
  help->setObjectName(QStringLiteral("Help1"));
  help->addAction(HelpManual1);
  help->addAction(HelpAbout1);

  QToolBar* bar = addToolBar(QStringLiteral("ToolBar1"));
  bar->setObjectName(QStringLiteral("ToolBar1"));
  bar->setMovable(false);
  // Each button takes the action as its default, so it follows the action's enabled state and
  // triggers it.
  auto button = [this, bar](const char* name, QAction* a, int icon) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setDefaultAction(a);
    b->setIcon(ToolIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addWidget(b);
  };
  button("tbtnNewFile", FileNew1, 0);
  button("tbtnOpenFile", FileOpen1, 1);
  button("tbtnSaveFile", FileSave1, 2);
  bar->addSeparator();
  button("tbtnOnline", ViewOnline1, 3);
  // The toolbar buttons share the actions, so the actions keep their own icons too.
  FileNew1->setIcon(ToolIcon(0));
  FileOpen1->setIcon(ToolIcon(1));
  FileSave1->setIcon(ToolIcon(2));
}

void TMainForm::FillWindowMenu(QMenu* menu) {
  // Cleared and rebuilt from the current window list each time.
  menu->clear();
  QAction* tile = menu->addAction(QStringLiteral("並べて表示(&T)"), m_mdi, &QMdiArea::tileSubWindows);
  tile->setObjectName(QStringLiteral("WindowTile1"));
  QAction* cascade = menu->addAction(QStringLiteral("重ねて表示(&C)"), m_mdi, &QMdiArea::cascadeSubWindows);
  cascade->setObjectName(QStringLiteral("WindowCascade1"));
  const QList<QMdiSubWindow*> windows = m_mdi->subWindowList();
  tile->setEnabled(!windows.isEmpty());
  cascade->setEnabled(!windows.isEmpty());
  if (!windows.isEmpty()) menu->addSeparator();
  for (int i = 0; i < windows.size(); ++i) {
    QMdiSubWindow* w = windows[i];
    QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(w->windowTitle()));
    a->setObjectName(QStringLiteral("WindowItem%1").arg(i + 1));
    a->setCheckable(true);
    a->setChecked(w == m_mdi->activeSubWindow());
    // A QPointer, so a window closed while the menu is open leaves a null pointer and the click
    // does nothing.
    connect(a, &QAction::triggered, this, [this, w = QPointer<QMdiSubWindow>(w)] {
      if (w) m_mdi->setActiveSubWindow(w);
    });
  }
}

TSeqVexaForm* TMainForm::Document() const {
  // Null without a document window, or when its widget is not a TSeqVexaForm.
  return m_docWindow ? qobject_cast<TSeqVexaForm*>(m_docWindow->widget()) : nullptr;
}

// With a document open: save, export, find, online view and hardware are on, and New, Open and
// Recent are off; without one, the reverse. Unchecking the online view ends it through toggled.
void TMainForm::SetDocumentState(bool open) {
  FileSave1->setEnabled(open);
  FileSaveAs1->setEnabled(open);
  m_recent->setEnabled(!open);
  HardSet->setEnabled(open);
  FileNew1->setEnabled(!open);
  FileOpen1->setEnabled(!open);
  ViewOnline1->setEnabled(open);
  FileExport1->setEnabled(open);
  EditFind1->setEnabled(open);
  EditFindNext1->setEnabled(open);
  EditFindPrev1->setEnabled(open);
  if (!open) ViewOnline1->setChecked(false);
}

void TMainForm::LoadModelTable(const QString& path) {
  const std::string file =
      (path.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/ModelTbl.ini") : path).toStdString();
  // Cleared even on success, so a message the loader wrote does not count as an error; Validate
  // treats an empty error as a loaded table.
  m_modelTableError.clear();
  if (vexacfg::LoadModelTable(m_model, file, &m_modelTableError)) {
    m_modelTableError.clear();
    return;
  }
  // A failure without a message from the loader still gets a text, so the error stays non-empty.
  if (m_modelTableError.empty()) m_modelTableError = file + " missing";
  // Said once, as the program starts: the status line keeps it, a message explains it.
  const QString where = QDir::toNativeSeparators(QString::fromStdString(file));
  const QString line = QStringLiteral("ユニット型式表 %1 を読み込めません: 型式の一覧は空です").arg(where);
  auto* label = findChild<QLabel*>(QStringLiteral("lblModelTable"));
  if (!label) {
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("lblModelTable"));
    statusBar()->addPermanentWidget(label);
  }
  label->setText(line);
  const QString text = QStringLiteral(
                           "ユニット型式表 %1 を読み込めませんでした。\n(%2)\n\n"
                           "型式の一覧は空になり、保存するユニットの型式は「--」になります。"
                           "プログラムと同じフォルダに ModelTbl.ini を置いてから起動し直して下さい。")
                           .arg(where, QString::fromStdString(m_modelTableError));
  // Deferred until the event loop runs, so the warning appears over the shown window rather than
  // during construction.
  QTimer::singleShot(0, this, [this, text] { ShowMessage(this, QMessageBox::Warning, text, QMessageBox::Ok); });
}

void TMainForm::FileNew1Execute() {
  if (!FileNew1->isEnabled()) return;
  // DocMode 0 with m_reopen false makes OpenDocument build from the boards chosen in the setup
  // dialog; a new document needs at least one board.
  m_model.DocMode = 0;
  m_reopen = false;
  if (m_boardSetUp->Run() && m_model.BoardCount > 0) OpenDocument();
}

void TMainForm::FileOpen1Execute() {
  if (!FileOpen1->isEnabled()) return;
  m_model.DocMode = 1;
  m_reopen = false;
  // DocMode 1 reads the folder's files; BoardCount 0 is accepted here.
  if (m_boardSetUp->Run() && m_model.BoardCount >= 0) OpenDocument();
}

void TMainForm::OpenDocument() {
  // Only a document opened from a folder is added to the recent list; opens from messages and new
  // documents are not.
  const bool fromFiles = !m_reopen && m_model.DocMode == 1;
  auto* form = new TSeqVexaForm(m_model, TSlotDialogs{m_satellite, m_slvMst}, this);
  // The online view stops and the pointer is cleared while the document goes, so Document() no
  // longer returns it.
  connect(form, &TSeqVexaForm::Closing, this, [this] {
    ViewOnline1->setChecked(false);  // the online view goes with its document
    m_docWindow = nullptr;
  });
  QMdiSubWindow* sub = m_mdi->addSubWindow(form);
  // Closing deletes the sub window and the form with it.
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setObjectName(QStringLiteral("SeqVexaWindow"));
  // Set before Build, so Document() finds the form while it builds.
  m_docWindow = sub;
  // True means build from the boards in memory, false means read the folder's files.
  const bool built = form->Build(m_reopen || m_model.DocMode != 1);
  if (built) m_reopen = false;
  // When the build fails or yields no pages, the window is closed and the actions stay as they
  // were.
  if (!built || m_model.PageCount <= 0) {
    form->SetBuildFailed();
    sub->close();
    m_docWindow = nullptr;
    return;
  }
  const QString title = QStringLiteral("Vexa - ") + QString::fromStdString(m_model.OutputFolder);
  sub->setWindowTitle(title);
  // A document that differs from its files says so with a star after its caption.
  connect(form, &TSeqVexaForm::ModifiedChanged, sub,
          [sub, title](bool modified) { sub->setWindowTitle(modified ? title + QStringLiteral(" *") : title); });
  m_online->SetDocumentModified(false);
  connect(form, &TSeqVexaForm::ModifiedChanged, m_online, &TOnlineView::SetDocumentModified);
  // Every save first runs validation and asks before saving content that has problems.
  form->SetSaveCheck([this] { return ConfirmSaveWithProblems(); });
  Validate();
  m_undoGroup->addStack(form->UndoStack());
  m_undoGroup->setActiveStack(form->UndoStack());
  if (fromFiles) AddRecentFolder(QString::fromStdString(m_model.OutputFolder));
  // Placed before ShowSubWindow, so the strip is already reserved when ShowSubWindow reads the
  // viewport size.
  PlacePalette();
  ShowSubWindow(sub, form->sizeHint(), true);
  SetDocumentState(true);
  FileClose1->setEnabled(true);
}

void TMainForm::PlacePalette() {
  // Valid because m_mdi is always created as a TMdiArea in the constructor.
  auto* area = static_cast<TMdiArea*>(m_mdi);
  if (layout()) layout()->activate();  // the area's geometry as the window has it now
  // Beside the document area: a strip on the right of the MDI area, below the toolbar, when
  // the area is wide enough for the strip and the whole drawing; else a strip at the area's
  // bottom with the palette at its right end. Either way it covers no slot (a document
  // shorter than its drawing scrolls).
  const QSize palette = m_stlTool->frameGeometry().size();
  const int strip = palette.width() + 8;
  const TSeqVexaForm* doc = Document();
  const int need = doc ? doc->sizeHint().width() + 2 * area->frameWidth() : 0;
  // For example, an area 1400 wide with a 200-wide palette gives a strip of 208; a document
  // needing 1100 fits in 1192, so the palette goes beside it.
  const bool beside = area->width() - strip >= need;
  if (beside)
    area->SetRightStrip(strip);
  else
    area->SetBottomStrip(palette.height() + 8);
  const QPoint at = beside ? QPoint(area->width() - strip + 4, 4)
                           : QPoint(area->width() - palette.width() - 4, area->height() - palette.height() - 4);
  // ShowPlaced returns true when it put the palette at a place the user chose; then no strip is
  // kept and resizes leave it alone.
  m_paletteAtDefault = !m_stlTool->ShowPlaced(area->mapToGlobal(at));
  if (!m_paletteAtDefault) area->SetRightStrip(0);  // the user's place: no strip
}

void TMainForm::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  // The palette at the tool's place follows the window; one the user placed stays.
  if (m_paletteAtDefault && m_stlTool->isVisible() && m_stlTool->AtPlacedPos() && Document()) PlacePalette();
}

void TMainForm::ShowSubWindow(QMdiSubWindow* sub, const QSize& content, bool maximized) {
  // A window restored from maximized gets back the size it had before, so that size is the
  // one that shows the whole content (within the area).
  sub->show();
  // Shown over a maximized window, the area maximizes the new one too (without its frame, at
  // the size given next): a window meant to open at its contents' size is restored first.
  if (!maximized && sub->isMaximized()) sub->showNormal();
  // The frame is the sub window's size minus its widget's; content plus frame is bounded to the
  // viewport, so a large document opens at the viewport size.
  const QSize frame = sub->size() - sub->widget()->size();
  const QSize room = m_mdi->viewport()->size();
  sub->resize((content + frame).boundedTo(room));
  // Placed where the area put it, it may reach past the area's edge: moved in, whole.
  const QRect at = sub->geometry();
  // Clamped into 0 to room minus window size, with 0 winning when the window is wider: in a room
  // 800 wide, a 600-wide window at x 350 moves to x 200.
  sub->move(std::max(0, std::min(at.x(), room.width() - at.width())),
            std::max(0, std::min(at.y(), room.height() - at.height())));
  // Maximized after the sizing, so restoring it gives back the size just set.
  if (maximized) sub->showMaximized();
}

void TMainForm::DocumentClosed() {
  // The online view ends before its document goes.
  ViewOnline1->setChecked(false);
  if (m_docWindow) {
    if (TSeqVexaForm* doc = Document()) doc->SetClosingByMessage();
    QMdiSubWindow* w = m_docWindow;
    // The pointer is cleared before the close, so the Closing handler and Document() already see
    // no document.
    m_docWindow = nullptr;
    w->close();
  }
  // The unit list shows the document's units: it goes with the document.
  if (m_unitList)
    if (auto* sub = qobject_cast<QMdiSubWindow*>(m_unitList->parentWidget())) sub->close();
  // Removes the palette and its strip, clears the validation list, and returns the actions to the
  // no-document state.
  m_stlTool->hide();
  m_paletteAtDefault = false;
  static_cast<TMdiArea*>(m_mdi)->SetRightStrip(0);
  m_validation->Clear();
  SetDocumentState(false);
}

void TMainForm::FileSave1Execute() {
  if (TSeqVexaForm* doc = Document()) doc->Save();
}

void TMainForm::FileSaveAs1Execute() {
  TSeqVexaForm* doc = Document();
  if (!doc) return;
  // RunFolderOnly stores the chosen folder in the model; it is read and the document's own folder
  // restored at once, whether the dialog was accepted or not.
  const std::string own = m_model.OutputFolder;
  const bool chosen = m_boardSetUp->RunFolderOnly();
  const std::string other = m_model.OutputFolder;
  m_model.SetOutputFolder(own);
  if (!chosen) return;
  const QString folder = QString::fromStdString(other);
  // Asks only when a different folder already holds a Vexa.ini; No cancels the save.
  if (QFileInfo::exists(folder + QStringLiteral("Vexa.ini")) && other != own &&
      ShowMessage(
          this, QMessageBox::Question,
          QStringLiteral("%1 には既にVexa.iniがあります。\n上書きしますか？").arg(QDir::toNativeSeparators(folder)),
          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  // The same folder is a plain save; otherwise SaveCopyTo writes there while the document keeps
  // its folder.
  if (!(other == own ? doc->Save() : doc->SaveCopyTo(other))) return;
  // Added to the recent list only after the files are written.
  AddRecentFolder(folder);
  // Says where the files went: the document itself stays with its own folder.
  statusBar()->showMessage(QStringLiteral("%1 に保存しました").arg(QDir::toNativeSeparators(folder)));
}

void TMainForm::FileExport1Execute() {
  if (!Document()) return;
  QFileDialog dialog(this, QStringLiteral("エクスポート"), QString::fromStdString(m_model.OutputFolder));
  dialog.setObjectName(QStringLiteral("ExportDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  const QString pdfFilter = QStringLiteral("レイアウトとユニット一覧 PDF (*.pdf)");
  const QString csvFilter = QStringLiteral("ユニット一覧 CSV (*.csv)");
  dialog.setNameFilters({pdfFilter, csvFilter});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  QString path = dialog.selectedFiles().constFirst();
  // The file's own suffix decides; a name without one takes the filter's.
  const QString suffix = QFileInfo(path).suffix().toLower();
  // CSV if the suffix is csv, or if it is not pdf and the CSV filter is chosen: "list.txt" under
  // the CSV filter is written as CSV and keeps its name, and "units" under the PDF filter becomes
  // "units.pdf".
  const bool csv =
      suffix == QStringLiteral("csv") || (suffix != QStringLiteral("pdf") && dialog.selectedNameFilter() == csvFilter);
  if (suffix.isEmpty()) path += csv ? QStringLiteral(".csv") : QStringLiteral(".pdf");
  // Both formats are built in memory, so one write path and one error message serve both.
  const std::string bytes = csv ? vexacfg::UnitListCsv(m_model) : LayoutPdf(m_model).toStdString();
  std::string error;
  if (!vexacfg::WriteFileBytes(path.toStdString(), bytes, &error)) {
    Beep();
    ErrorOk(this, QStringLiteral("エクスポートできませんでした。\n%1").arg(QString::fromStdString(error)));
    return;
  }
  statusBar()->showMessage(QStringLiteral("%1 に出力しました").arg(QDir::toNativeSeparators(path)));
}

void TMainForm::AddRecentFolder(const QString& folder) {
  // The newest folder goes first, an earlier copy of it is removed, and the list keeps at most 8
  // folders.
  QSettings settings = ToolSettings();
  QStringList list = settings.value(QStringLiteral("RecentFolders")).toStringList();
  list.removeAll(folder);
  list.prepend(folder);
  while (list.size() > 8) list.removeLast();
  settings.setValue(QStringLiteral("RecentFolders"), list);
}

void TMainForm::FillRecentMenu() {
  m_recent->clear();
  const QStringList list = ToolSettings().value(QStringLiteral("RecentFolders")).toStringList();
  for (int i = 0; i < list.size(); ++i) {
    QAction* a = m_recent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(list[i])));
    a->setObjectName(QStringLiteral("RecentItem%1").arg(i + 1));
    connect(a, &QAction::triggered, this, [this, folder = list[i]] { OpenRecent(folder); });
  }
  // An empty list shows a disabled placeholder, so the submenu never opens empty.
  if (list.isEmpty()) m_recent->addAction(QStringLiteral("(なし)"))->setEnabled(false);
}

void TMainForm::OpenRecent(const QString& folder) {
  // Ignored while a document is open or Open is disabled, including when called from the command
  // line.
  if (Document() || !FileOpen1->isEnabled()) return;
  m_model.DocMode = 1;
  m_reopen = false;
  m_model.Boards = vexacfg::BoardSet{};
  m_model.SetOutputFolder(folder.toStdString());
  // The Boards are reset and the folder set before the check; a folder without Vexa.ini gives an
  // error and opens nothing.
  if (!QFileInfo::exists(QString::fromStdString(m_model.OutputFolder) + QStringLiteral("Vexa.ini"))) {
    Beep();
    ErrorYes(this, QStringLiteral("Iniファイルが存在しません!\n%1").arg(QDir::toNativeSeparators(folder)));
    return;
  }
  OpenDocument();
}

void TMainForm::FileExit1Execute() { close(); }

void TMainForm::StlToolExecute() {
  m_stlTool->show();
  m_stlTool->raise();
}

void TMainForm::UnitViewExecute() { ShowUnitList(); }

void TMainForm::ShowUnitList() {
  // Only one list exists at a time; its action stays disabled until MsgListClosed.
  if (m_unitList) return;
  auto* list = new TListViewForm(m_model, this);
  QMdiSubWindow* sub = m_mdi->addSubWindow(list);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  sub->setObjectName(QStringLiteral("ListViewWindow"));
  sub->setWindowTitle(list->windowTitle());
  m_unitList = list;
  UnitView->setEnabled(false);
  // Not maximized: it opens at its own size, even over a maximized document.
  ShowSubWindow(sub, list->sizeHint(), false);
  FileClose1->setEnabled(true);
}

void TMainForm::HardSetExecute() {
  if (!HardSet->isEnabled()) return;
  // Without a document the boards make a new one: its folder comes first, or a save would
  // go wherever the program happened to start.
  if (!Document() && !m_boardSetUp->RunFolderOnly()) return;
  if (!m_hardSet->Run()) return;
  // The new board settings go to the open document, or open one.
  if (TSeqVexaForm* doc = Document())
    PostMsg(doc, MsgApplyHardware);
  else if (m_model.BoardCount > 0)
    PostMsg(this, MsgOpenDocument);
}

void TMainForm::ViewOnline1Execute(bool on) {
  TSeqVexaForm* doc = Document();
  // Turning off, or turning on without a document, ends and hides the view; in the second case the
  // action is unchecked, which re-enters here with on false.
  if (!on || !doc) {
    m_online->End();
    m_online->hide();
    if (auto* label = findChild<QLabel*>(QStringLiteral("lblOnlineStatus"))) label->hide();
    if (on) ViewOnline1->setChecked(false);
    return;
  }
  m_online->show();
  // A third of the window at most, so the slots stay in sight on a small screen.
  resizeDocks({m_online}, {std::min(m_online->sizeHint().height(), height() / 3)}, Qt::Vertical);
  m_online->Begin(doc->OnlinePainter(), QString::fromStdString(m_model.OutputFolder));
}

void TMainForm::SetOnlineView(bool on) { ViewOnline1->setChecked(on); }

void TMainForm::HelpAbout1Execute() { m_about->exec(); }

void TMainForm::HelpManual1Execute() {
  if (!m_help) m_help = new THelpWindow(this);
  m_help->show();
  m_help->raise();
  m_help->activateWindow();
}

void TMainForm::closeEvent(QCloseEvent* e) {
  if (TSeqVexaForm* doc = Document()) {
    // If AskSave returns false, the quit is cancelled and the document stays open.
    if (!doc->AskSave(this)) {
      e->ignore();
      return;
    }
    doc->SetClosingByMessage();
    ViewOnline1->setChecked(false);
    if (m_docWindow) m_docWindow->close();
  }
  // The palette is closed explicitly as the window closes.
  m_stlTool->close();
  e->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e) {
  // Posted messages are handled here whatever object they were posted to, and returning true stops
  // their delivery.
  if (e->type() == TMsgEvent::type()) {
    HandleMsg(static_cast<TMsgEvent*>(e)->Msg());
    return true;
  }
  // Every dialog opens at the size its contents ask for, within the screen: on a small or
  // scaled screen it shrinks (its contents scroll) so that OK and Cancel stay reachable.
  if (e->type() == QEvent::Show)
    if (auto* dlg = qobject_cast<QDialog*>(watched); dlg && dlg->isWindow()) {
      // Deferred until after the show, so the layout's size hints are settled; message boxes keep
      // their own size but are still fitted to the screen.
      QTimer::singleShot(0, dlg, [dlg] {
        if (!qobject_cast<QMessageBox*>(dlg)) dlg->resize(dlg->sizeHint().expandedTo(dlg->minimumSizeHint()));
        FitOnScreen(dlg);
      });
    }
  return QMainWindow::eventFilter(watched, e);
}

void TMainForm::Validate() {
  // The second argument tells the check whether the model table loaded.
  if (Document())
    m_validation->Check(m_model, m_modelTableError.empty());
  else
    m_validation->Clear();
}

bool TMainForm::ConfirmSaveWithProblems() {
  Validate();
  const QStringList problems = m_validation->FileProblems();
  if (problems.isEmpty()) return true;
  // The user asked for the save: Enter saves, and the problems stay listed in the dock.
  const QString text =
      QStringLiteral("保存される内容に次の問題があります。\n\n%1\n\nこのまま保存しますか？")
          .arg(problems.mid(0, 10).join(QLatin1Char('\n')) +
               (problems.size() > 10 ? QStringLiteral("\n(ほか %1 件)").arg(problems.size() - 10) : QString()));
  // Yes is the default button, so Enter saves.
  return ShowMessage(this, QMessageBox::Warning, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

void TMainForm::EditFind1Execute() {
  if (!Document()) return;
  bool ok = false;
  const QString text = QInputDialog::getText(this, QStringLiteral("ユニットの検索"),
                                             QStringLiteral("ユニット名 (DIO_1 など)、種類、型式または ID:"),
                                             QLineEdit::Normal, m_findText, &ok);
  if (!ok) return;
  // Trimmed, and searched from the start, so a new search goes to the first match.
  m_findText = text.trimmed();
  FindStep(1, true);
}

void TMainForm::FindStep(int step, bool fromStart) {
  TSeqVexaForm* doc = Document();
  if (!doc) return;
  if (m_findText.isEmpty()) {
    EditFind1Execute();
    return;
  }
  const std::vector<vexacfg::TUnitPlace> found = vexacfg::FindUnits(m_model, m_findText.toStdString());
  if (found.empty()) {
    Beep();
    statusBar()->showMessage(QStringLiteral("「%1」に合うユニットはありません").arg(m_findText));
    return;
  }
  // The next (or previous) match after the current slot, round the end.
  const auto& cur = m_model.CurrentUnit;
  const auto key = [](int b, int l, int s) {
    // Ranks slots by board, then line, then slot, so board 0's last slot ranks below board 1's
    // first.
    return (b * vexacfg::kLinesPerBoard + l) * (vexacfg::kSlotsPerLine + 1) + s;
  };
  // A new find starts before the first slot: the first unit that matches.
  const int now = fromStart ? -1 : key(cur.Board, cur.Line, cur.Slot);
  // When no match lies past the current slot, the search wraps: the first match going forward, the
  // last going back.
  size_t pick = step > 0 ? 0 : found.size() - 1;
  for (size_t i = 0; i < found.size(); ++i) {
    const size_t k = step > 0 ? i : found.size() - 1 - i;
    const int at = key(found[k].Board, found[k].Line, found[k].Slot);
    // Forward takes the first match in list order ranked above now; backward scans from the end
    // for one ranked below.
    if (step > 0 ? at > now : at < now) {
      pick = k;
      break;
    }
  }
  const vexacfg::TUnitPlace& p = found[pick];
  if (m_docWindow) m_mdi->setActiveSubWindow(m_docWindow);
  doc->GoToSlot(TSlotRef{p.Board, p.Line, p.Slot});
  const vexacfg::TStlRec& rec = m_model.Layout[p.Board][p.Line][p.Slot];
  // The status line names the unit, its board number, its line and ID counted from 1, and its
  // place among the matches, e.g. 2/5.
  statusBar()->showMessage(QStringLiteral("%1_%2: ボード%3 ライン%4 ID %5 (%6/%7 件、F3 で次)")
                               .arg(QString::fromStdString(vexacfg::FamilyName(rec.TypeIdx)))
                               .arg(rec.UnitNo)
                               .arg(m_model.DocBoards[p.Board].BoardNo)
                               .arg(p.Line + 1)
                               .arg(p.Slot + 1)
                               .arg(pick + 1)
                               .arg(found.size()));
}

void TMainForm::HandleMsg(int msg) {
  switch (msg) {
    case MsgApplyHardware:
      if (TSeqVexaForm* doc = Document()) doc->ApplyHardware();
      break;
    case MsgListClosed:
      UnitView->setEnabled(true);
      break;
    case MsgRefreshList:
      if (m_unitList) m_unitList->Reload();
      Validate();
      break;
    case MsgOpenDocument:
      // Set before opening, so the document is built from the boards in memory and not added to
      // the recent list.
      m_reopen = true;
      OpenDocument();
      break;
    case MsgDocumentClosed:
      // Set so that the next document opened by message is also built from memory.
      m_reopen = true;
      DocumentClosed();
      break;
    default:
      break;
  }
}

}  // namespace vexaui
