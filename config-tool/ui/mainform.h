// The main window: MDI frame, menus, toolbar, status bar, start-up and the window messages.
#pragma once

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>

#include "config-tool/core/model.h"
#include "config-tool/ui/listviewform.h"

class QAction;
class QMenu;
class QMdiArea;
class QMdiSubWindow;
class QToolButton;
class QUndoGroup;

namespace vexaui {

class TAboutBox;
class THelpWindow;
class TBoardSetUpForm;
class THardSetForm;
class TListViewForm;
class TOnlineView;
class TSatelliteForm;
class TSeqVexaForm;
class TSlvMstForm;
class TStlToolForm;
class TValidationDock;

class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  // Creates the main window and, in start order, the dialogs and the palette; loads the
  // unit model table from the program's folder into `model`.
  explicit TMainForm(vexacfg::ConfigModel& model, QWidget* parent = nullptr);
  ~TMainForm() override;

  vexacfg::ConfigModel& Model() { return m_model; }

  // The open document window, or null.
  TSeqVexaForm* Document() const;
  TListViewForm* UnitList() const { return m_unitList; }
  QMdiArea* MdiArea() const { return m_mdi; }

  TStlToolForm* StlToolForm() const { return m_stlTool; }
  TOnlineView* OnlineView() const { return m_online; }

  // Creates the document window; stops (and closes it) when it has no pages.
  void OpenDocument();
  // Forgets the document: closes a still-open one without the save question, hides the
  // palette and puts the actions back into the no-document state.
  void DocumentClosed();
  // Loads the unit model table (`path`, else ModelTbl.ini beside the program); when it
  // cannot, says so on the status line and in a message once the event loop runs.
  void LoadModelTable(const QString& path = QString());
  void ShowUnitList();

  // Whether a document created now starts empty whatever DocMode says (set by the
  // messages that open or close documents behind the user's back).
  bool ReopenFlag() const { return m_reopen; }
  void SetReopenFlag(bool on) { m_reopen = on; }

  // Message from the model table load (empty when it went well).
  const std::string& ModelTableError() const { return m_modelTableError; }

 public slots:
  void FileNew1Execute();
  void FileOpen1Execute();
  void FileSave1Execute();
  // A copy of the configuration in a folder the user chooses (asking before replacing a
  // Vexa.ini there); the document stays with its own folder.
  void FileSaveAs1Execute();
  // Opens the configuration in `folder` as Open does (no document may be open).
  void OpenRecent(const QString& folder);
  // ファイル → エクスポート: the layout and the unit list as PDF, or the unit list as CSV, into
  // the file the save dialog names.
  void FileExport1Execute();
  void FileExit1Execute();
  void StlToolExecute();
  void UnitViewExecute();
  void HardSetExecute();
  // The online view on or off (表示 → オンライン表示, toolbar): the open document's folder as
  // the running link sees it.
  void ViewOnline1Execute(bool on);
  // Switches the online view on or off as its menu item does.
  void SetOnlineView(bool on);
  // ヘルプ → 使い方 (F1): the bundled manual.
  void HelpManual1Execute();
  THelpWindow* HelpWindow() const { return m_help; }
  void HelpAbout1Execute();
  // 編集 → 検索 (Ctrl+F): asks what to find, goes to the first unit that matches;
  // 次を検索 / 前を検索 (F3 / Shift+F3) to the next / previous one after the current slot.
  void EditFind1Execute();
  void FindStep(int step, bool fromStart = false);

 protected:
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void CreateActions();
  void HandleMsg(int msg);
  // Runs the validation on the open document (clears it without one).
  void Validate();
  // Before a save: true when there are no problems of the files or the user saves anyway.
  bool ConfirmSaveWithProblems();
  void SetDocumentState(bool open);
  // The window menu: tile, cascade and one item per open window.
  void FillWindowMenu(QMenu* menu);
  // The recent folders, newest first, as kept in the settings.
  void AddRecentFolder(const QString& folder);
  void FillRecentMenu();
  // Shows the palette where the user put it, else beside the document area.
  void PlacePalette();
  // Shows `sub` at the size that holds `content` (within the MDI area), maximized if asked.
  void ShowSubWindow(QMdiSubWindow* sub, const QSize& content, bool maximized);

  vexacfg::ConfigModel& m_model;
  QMdiArea* m_mdi = nullptr;
  QAction* FileNew1 = nullptr;
  QAction* FileOpen1 = nullptr;
  QAction* FileClose1 = nullptr;
  QAction* FileSave1 = nullptr;
  QAction* FileSaveAs1 = nullptr;
  QMenu* m_recent = nullptr;
  QAction* FileExit1 = nullptr;
  QAction* StlTool = nullptr;
  QAction* UnitView = nullptr;
  QAction* HardSet = nullptr;
  QAction* ViewOnline1 = nullptr;
  QAction* HelpAbout1 = nullptr;
  QAction* FileExport1 = nullptr;
  QAction* HelpManual1 = nullptr;
  THelpWindow* m_help = nullptr;
  QAction* EditFind1 = nullptr;
  QAction* EditFindNext1 = nullptr;
  QAction* EditFindPrev1 = nullptr;
  QString m_findText;  // what the last find looked for

  TBoardSetUpForm* m_boardSetUp = nullptr;
  TAboutBox* m_about = nullptr;
  TSlvMstForm* m_slvMst = nullptr;
  TStlToolForm* m_stlTool = nullptr;
  TSatelliteForm* m_satellite = nullptr;
  THardSetForm* m_hardSet = nullptr;
  TOnlineView* m_online = nullptr;
  TValidationDock* m_validation = nullptr;

  QPointer<QMdiSubWindow> m_docWindow;  // the document handle
  QPointer<TListViewForm> m_unitList;
  bool m_reopen = false;
  bool m_paletteAtDefault = false;
  QUndoGroup* m_undoGroup = nullptr;  // the palette stands where the tool put it
  std::string m_modelTableError;
};

}  // namespace vexaui
