#pragma once
// The "Preferences" dialog over TPreferencesForm: five tabs ("General",
// "Screen", "ZovuVedadi", "Engines", "Diagram"); the "Diagram" tab changes
// the program's piece library at once and shows it on a preview board.
#include <QDialog>

#include "board/view/piece_library.h"
#include "core/interfaces.h"
#include "shell/preferences_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace tav {

class TChessDiagram2D;

class TPreferencesDialog : public QDialog {
 public:
  TPreferencesDialog(TProgramPreferencesRecord& preferences, T2DPieceLibraryPNG& library,
                     Prompts& prompts, QWidget* parent = nullptr);
  // Fills the controls, runs the dialog and, on OK, stores them into the
  // preferences; on Cancel the library gets its settings back.
  bool Execute();

  // The dialog's parts, for tests and pictures.
  void Fill();
  void Collect();
  TPreferencesForm& Form() { return fForm; }
  QTabWidget* Tabs() const { return fTabs; }
  QSlider* SpeedSlider() const { return fSpeed; }
  QComboBox* PieceSetBox() const { return fPieceSet; }
  QLineEdit* LetterBox(int i) const { return fLetters[i]; }
  QSpinBox* CommentSizeBox() const { return fCommentSize; }

 private:
  QWidget* GeneralTab();
  QWidget* ScreenTab();
  QWidget* TreeTab();
  QWidget* EnginesTab();
  QWidget* DiagramTab();
  void FillDiagram();
  // A board control changed: the library and the preview follow at once.
  void DiagramChanged();
  void ChooseSquareColor(bool light);
  void ChooseEngine();
  void ShowEngineFile();

  TProgramPreferencesRecord& fPreferences;
  T2DPieceLibraryPNG& fLibrary;
  Prompts& fPrompts;
  TPreferencesForm fForm;
  bool fFilling = false;

  QTabWidget* fTabs;
  QLineEdit* fLetters[7] = {};  // king, queen, rook, bishop, knight, White, Black
  QLineEdit* fPromotion;
  QComboBox* fSort;
  QSpinBox* fVariation;
  QCheckBox *fCaptures, *fChecks, *fKeyline;
  QSpinBox *fPastMovesSize, *fCommentSize, *fCandidateSize;
  QLabel *fTreeName, *fTreeFolder;
  QRadioButton *fWinboard, *fUCI;
  QLabel *fEngineName, *fEngineFolder;
  QLineEdit *fWinboardNickname, *fUCINickname;
  QCheckBox* fSendCommands;
  QPlainTextEdit* fCommands;
  QSpinBox *fWins, *fClearAd, *fSlightAd;
  QCheckBox *fNodeCount, *fLogEngine;
  TChessDiagram2D* fPreview;
  QComboBox* fPieceSet;
  QCheckBox *fTextures, *fArrows, *fFrame, *fHints;
  QSlider* fSpeed;
};

}  // namespace tav
