// The document window: one page per board line with the 63 unit slots of that line.
#pragma once

#include <functional>

#include <QPointer>
#include <QWidget>

#include <array>

#include "config-tool/core/model.h"
#include "config-tool/ui/pictures.h"
#include "config-tool/ui/slotref.h"

class QColor;
class QKeyEvent;
class QLabel;
class QProgressBar;
class QStatusBar;
class QTabWidget;
class QUndoStack;
class QToolButton;

namespace vexaui {

class TDragPicture;
class TOnlineSlotPainter;
class TPictureBox;
class TSatelliteForm;
class TSlvMstForm;

// A piece of the drawn link (trunk, drop, connector): named like a shape control and painted
// by its frame.
class TShape : public QObject {
  Q_OBJECT
 public:
  TShape(const QString& name, const QRectF& r, QObject* parent) : QObject(parent), rect(r) { setObjectName(name); }
  QRectF rect;
  int slot = -1;  // the slot a drop leads to; -1 for trunks and connector
};

// The drawing of one line: board picture, link, labelled fields and the slot groups.
class TVexaFrame : public QWidget {
  Q_OBJECT
 public:
  TVexaFrame(int board, int line, QWidget* parent);

  struct SlotGroup {
    TDragPicture* picture = nullptr;
    QToolButton* button = nullptr;
    QLabel* number = nullptr;
  };

  TPictureBox* imgBoard = nullptr;
  QLabel* pnBoardNo = nullptr;
  QLabel* pnLineNo = nullptr;
  QLabel* pnProc = nullptr;
  std::array<SlotGroup, vexacfg::kSlotsPerLine> groups{};

  // Places the connector from the board picture at the position of line 1 or line 2.
  void PlaceConnector(int lineNo);
  // Shows the groups of slots below `stlMax`, hides the others.
  void ShowSlots(int stlMax);

  // Top left of slot `slot`'s group at the current column pitch.
  QPoint SlotPos(int slot) const;
  // Places the link and the slot groups for the current column pitch.
  void Relayout();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  int m_stlMax = 63;
  int m_colW = 52;
  TShape* m_upper = nullptr;
  TShape* m_lower = nullptr;
  std::array<TShape*, vexacfg::kSlotsPerLine> m_drops{};
  TShape* m_conn1 = nullptr;
  TShape* m_conn2 = nullptr;
};

// Gives a panel the background `c`; one that has it already is left alone (no repaint).
void SetPanelColour(QLabel* panel, const QColor& c);

// The dialogs the document window opens on a slot: the unit dialog and the multi-function
// dialog.
struct TSlotDialogs {
  TSatelliteForm* unit = nullptr;
  TSlvMstForm* modules = nullptr;
};

// The units of a document at one moment: what undo and redo go back and forth between.
struct TLayoutState {
  vexacfg::LayoutGrid Layout;
  vexacfg::UnitModulesGrid UnitModules;
  bool operator==(const TLayoutState&) const = default;
};

class TSeqVexaForm : public QWidget {
  Q_OBJECT
 public:
  // Posts its window messages to `messages` (the main window).
  TSeqVexaForm(vexacfg::ConfigModel& model, TSlotDialogs dialogs, QObject* messages);
  ~TSeqVexaForm() override;

  // Fills the layout (empty when `empty`, else from the files), takes over the board
  // settings and builds the pages. False when the files could not be read (the message has
  // been shown).
  bool Build(bool empty);
  void SetBuildFailed() { m_buildFailed = true; }
  // The next close is the main window's doing: no save question.
  void SetClosingByMessage() { m_closingByMessage = true; }

  // Writes Vexa.ini, the board-library INI files and VexaConfig.dat; false (the message,
  // naming every file not written, has been shown) when a file could not be written.
  bool Save();
  // Writes the same files into `folder` instead, a copy: the document keeps its folder and
  // its modified state. False (the message has been shown) when a file could not be written.
  bool SaveCopyTo(const std::string& folder);
  // Asked before every save: false calls the save off (the main window's question about the
  // problems the validation finds).
  void SetSaveCheck(std::function<bool()> check) { m_saveCheck = std::move(check); }
  // The save question, a box over `parent`: No true; Yes saves, true when every file was
  // written; Cancel or a failed save false (the close is called off).
  bool AskSave(QWidget* parent);

  void BuildPage(int board, int line, int pageIndex);
  void BuildSlots(int board, int line);
  void ApplyHardware();
  // Recolours every number panel (and refreshes numbers and pictures) of every used line.
  void RefreshSlotColours();

  // The online view's marks on the slots, which the online dock switches on and feeds.
  TOnlineSlotPainter* OnlinePainter() const { return m_onlinePainter; }

  // Shows the page of the slot's line, makes the slot the current one (focused, its contents
  // on the status line); a slot past the line's end shows the page only. False when the
  // document has no page for that line.
  bool GoToSlot(const TSlotRef& at);

  QTabWidget* Pages() const { return pgcVexa; }
  // Room for a page's whole drawing at its narrowest (all 16 slot columns) with the tabs,
  // the progress bar and the status bar.
  QSize sizeHint() const override;
  TVexaFrame* Frame(int board, int line) const;
  QProgressBar* ProgressBar() const { return PrgBar; }
  QStatusBar* StatusLine() const { return StatusBar1; }
  // Every placement, removal and unit setting of this document, to undo and redo; clean
  // when the document equals its files.
  QUndoStack* UndoStack() const { return m_undo; }
  // Puts the units back as they were in `state` (undo and redo).
  void RestoreLayout(const TLayoutState& state);

  // The picture a slot record shows.
  static TPicture SlotPicture(const vexacfg::TStlRec& rec);
  // What a slot holds, for its tooltip and the status line: type, model, product name,
  // unit number and IDs.
  static QString SlotText(const vexacfg::TStlRec& rec, int slot);
  // Colour of the number panel of a slot record.
  static QColor NumberColour(const vexacfg::TStlRec& rec);

 signals:
  // The window is closing (sent before its closing message is posted).
  void Closing();
  // The document now differs from its files, or no longer does.
  void ModifiedChanged(bool modified);

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // Removes the pages of lines `from`..`to` - 1 of `board`, the last first, and empties
  // their slots.
  void RemoveLines(int board, int from, int to);
  void SlotMouseDown(const TSlotRef& at, Qt::MouseButton button);
  // The unit settings dialog of the unit whose head is on slot `at`.
  void UnitDialog(const TSlotRef& at);
  void SlotDrop(TDragPicture* pic, const TSlotRef& at);
  // Delete, Ctrl+C and Ctrl+V on a slot button; false for other keys.
  bool KeyOnSlot(const TSlotRef& at, const QKeyEvent& k);
  void SlotButtonClick(const TSlotRef& at);
  // Says on the status line why a drop or a channel change was refused (the beep follows).
  void SayRefused(const QString& why);
  void SetCurrent(const TSlotRef& at);
  void AfterChange(int board, int line);
  TLayoutState CaptureLayout() const;
  void RefreshLine(int board, int line);
  int PageIndexAfter(int board, int line) const;

  vexacfg::ConfigModel& m_model;
  TSlotDialogs m_dialogs;
  QObject* m_messages;
  QTabWidget* pgcVexa = nullptr;
  QProgressBar* PrgBar = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  // The two words the window keeps per board line: its page and its drawing.
  std::array<std::array<QWidget*, vexacfg::kLinesPerBoard>, vexacfg::kBoardSlots> m_pages{};
  std::array<std::array<TVexaFrame*, vexacfg::kLinesPerBoard>, vexacfg::kBoardSlots> m_frames{};
  QUndoStack* m_undo = nullptr;
  TLayoutState m_last;  // the units as the last recorded change left them
  bool m_buildFailed = false;
  vexacfg::TStlRec m_copied;  // the unit Ctrl+C took, placed by Ctrl+V
  bool m_hasCopy = false;
  bool m_closingByMessage = false;
  TOnlineSlotPainter* m_onlinePainter = nullptr;
  std::function<bool()> m_saveCheck;
};

}  // namespace vexaui
