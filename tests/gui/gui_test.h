// The VexaConfig windows driven as a user would: keys, clicks, drags and the modal boxes. One
// test object; its cases live beside the window they drive, in the files named below, and run
// in the order declared here: the board dialogs reopen the folder the first document case
// saved, and the window pictures all cases wrote are checked last.
#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>

class TestVexaConfig : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir m_dir;
  qsizetype m_screensChecked = 0;
  // The folder the first document is saved in, and opened from again.
  QString Folder() const { return m_dir.path() + QStringLiteral("/doc"); }

 private slots:
  // gui_test.cpp: the test's folder and settings; after each case, its steps and its pictures.
  void initTestCase();
  void cleanup();

  // document_window_test.cpp
  void newDocumentSavesWhatTheCoreWrites();
  void windowsShowAllColumns();
  void refusalsSayWhy();
  void sampleConfigurationIsWhatTheToolWrites();
  void undoRedoRestoreTheSavedFiles();
  void unitsByKeyboard();

  // board_dialogs_test.cpp: the first-run dialog and the hardware dialog
  void reopenedDocumentAndHardwareDialog();
  void folderPageTakesATypedPath();
  void hardwareWithoutDocumentAsksTheFolder();

  // unit_dialogs_test.cpp: the unit dialog, the multi-function dialog
  void unitDialogsAndUnitList();

  // dialogs_test.cpp: every dialog
  void dialogsStayOnScreen();
  void dialogsCompleteByKeyboard();

  // main_window_test.cpp: menus, shortcuts, the save question, the palette's place
  void closeAsksToSave_data();
  void closeAsksToSave();
  void failedSaveKeepsTheWork_data();
  void failedSaveKeepsTheWork();
  void paletteBesideTheDocument();
  void windowMenuAndUnitList();
  void missingModelTableIsSaid();
  void saveToAnotherFolderAndRecentFolders();
  void shortcutsReachTheirActions_data();
  void shortcutsReachTheirActions();
  void saveQuestionByKeyboard_data();
  void saveQuestionByKeyboard();
  void pagesAndUnitListByKeyboard();

  // online_view_test.cpp
  void onlineWatchTakesOnlyWholeSnapshots();
  void onlineSlotStates_data();
  void onlineSlotStates();
  void onlineViewFollowsTheLink();
  void onlineViewShowsAndStopsLinesAKilledApplicationLeft();
  void onlineDockSaysWhatItShows();
  void onlineViewShowsAStrayUnitAndALinkDown();

  // validation_test.cpp
  void validationDockListsLeadsAndAsks();
  void findGoesToUnits();

  // export_test.cpp
  void exportWritesPdfAndCsv();

  // help_test.cpp
  void helpOpensTheManual();

  // gui_test.cpp
  void everyWindowPictureShowsJapaneseText();
};
