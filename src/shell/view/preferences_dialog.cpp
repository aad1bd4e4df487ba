/*
 * Edits the program preferences in a five-tab dialog through a TPreferencesForm working copy.
 * Execute loads the form from the preferences record and the piece library's current diagram
 * settings, and Fill copies the form into the widgets. On OK, Collect reads the widgets back and
 * the form stores itself; on Cancel the library gets the form's snapshot back. Diagram controls
 * act at once: each change goes into the form and the library so the preview redraws. The
 * engine-kind switch and the engine file choice also write to the form as they happen. While the
 * code itself sets widgets, fFilling keeps their change signals from writing back into the form.
 */
#include "shell/view/preferences_dialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "board/view/chess_diagram.h"
#include "core/codes.h"
#include "core/errors.h"
#include "ebook_window/view/rate_glyphs.h"

namespace tav {

namespace {

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}
std::string S(const QString& s) {
  return s.toStdString();
}

// The box is parented to `parent` and accepts `low` to `high` inclusive; QSpinBox clamps any value
// set outside that range.
QSpinBox* Spin(QWidget* parent, int low, int high) {
  auto* box = new QSpinBox(parent);
  box->setRange(low, high);
  return box;
}

}  // namespace

TPreferencesDialog::TPreferencesDialog(TProgramPreferencesRecord& preferences,
                                       T2DPieceLibraryPNG& library, Prompts& prompts,
                                       QWidget* parent)
    : QDialog(parent), fPreferences(preferences), fLibrary(library), fPrompts(prompts) {
  setWindowTitle("Preferences");
  auto* layout = new QVBoxLayout(this);
  fTabs = new QTabWidget(this);
  // Each tab builder creates and keeps the widgets that Fill and Collect use later, so all five
  // must run before Execute.
  fTabs->addTab(GeneralTab(), "General");
  fTabs->addTab(ScreenTab(), "Screen");
  fTabs->addTab(TreeTab(), "ZovuVedadi");
  fTabs->addTab(EnginesTab(), "Engines");
  fTabs->addTab(DiagramTab(), "Diagram");
  layout->addWidget(fTabs);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

QWidget* TPreferencesDialog::GeneralTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  auto* letters = new QGroupBox("Notation Letters", tab);
  auto* grid = new QFormLayout(letters);
  // These seven rows line up index by index with the form's King, Queen, Rook, Bishop, Knight,
  // White and Black fields in Fill and Collect; reordering one list without the others mixes up
  // the letters.
  const char* names[] = {"King", "Queen", "Rook", "Bishop", "Knight", "White", "Black"};
  for (int i = 0; i < 7; ++i) {
    fLetters[i] = new QLineEdit(letters);
    // Each notation letter is a single character.
    fLetters[i]->setMaxLength(1);
    fLetters[i]->setMaximumWidth(40);
    grid->addRow(names[i], fLetters[i]);
  }
  fPromotion = new QLineEdit(letters);
  fPromotion->setMaxLength(1);
  fPromotion->setMaximumWidth(40);
  grid->addRow("Promotion", fPromotion);
  layout->addWidget(letters);
  auto* rows = new QFormLayout;
  fSort = new QComboBox(tab);
  fSort->addItems({"Do Not Sort Candidates", "Sort Candidates by Rate Symbol",
                   "Sort Candidates by Numeric Assessment"});
  rows->addRow("Sort Candidates", fSort);
  // Variation numbering may start at move 1 through 500.
  fVariation = Spin(tab, 1, 500);
  rows->addRow("Variation Starts At Move Number", fVariation);
  layout->addLayout(rows);
  layout->addStretch();
  return tab;
}

QWidget* TPreferencesDialog::ScreenTab() {
  auto* tab = new QWidget;
  auto* rows = new QFormLayout(tab);
  fCaptures = new QCheckBox("Indicate Captures", tab);
  fChecks = new QCheckBox("Indicate Checks", tab);
  fKeyline = new QCheckBox("Show Keyline Descriptions", tab);
  // Font sizes run from 12 to 80; a stored size outside that range is clamped by the box when Fill
  // sets it, and Collect stores the clamped value.
  fPastMovesSize = Spin(tab, 12, 80);
  fCommentSize = Spin(tab, 12, 80);
  fCandidateSize = Spin(tab, 12, 80);
  rows->addRow(fCaptures);
  rows->addRow(fChecks);
  rows->addRow("Past Moves Font Size", fPastMovesSize);
  rows->addRow(fKeyline);
  rows->addRow("Comment Font Size", fCommentSize);
  rows->addRow("Candidate Moves Font Size", fCandidateSize);
  return tab;
}

QWidget* TPreferencesDialog::TreeTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  auto* box = new QGroupBox("ZovuVedadi Tree", tab);
  auto* rows = new QFormLayout(box);
  fTreeName = new QLabel(box);
  fTreeFolder = new QLabel(box);
  fTreeFolder->setWordWrap(true);
  rows->addRow("File Name:", fTreeName);
  rows->addRow("Folder:", fTreeFolder);
  auto* choose = new QPushButton("Choose ZovuVedadi File...", box);
  choose->setEnabled(false);  // the game tree is opened from its own window
  choose->setToolTip("Game trees are opened with the game tree window.");
  rows->addRow(choose);
  layout->addWidget(box);
  layout->addStretch();
  return tab;
}

QWidget* TPreferencesDialog::EnginesTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  auto* kind = new QGroupBox("Engine Type", tab);
  auto* kinds = new QHBoxLayout(kind);
  fWinboard = new QRadioButton("Winboard", kind);
  fUCI = new QRadioButton("UCI", kind);
  kinds->addWidget(fWinboard);
  kinds->addWidget(fUCI);
  kinds->addStretch();
  layout->addWidget(kind);
  // On a switch between Winboard and UCI, the text now in the box is saved into the form first, so
  // SetEngineKind sees the edited commands. The box then shows whatever StartupCommands holds
  // afterwards, and the file labels follow the new kind.
  auto kindChanged = [this] {
    if (fFilling) return;
    fForm.StartupCommands = S(fCommands->toPlainText());
    fForm.SetEngineKind(fUCI->isChecked());
    fCommands->setPlainText(Q(fForm.StartupCommands));
    ShowEngineFile();
  };
  // Only fUCI is connected: the two buttons share one parent and are auto-exclusive, so checking
  // either one toggles fUCI as well.
  connect(fUCI, &QRadioButton::toggled, this, kindChanged);
  auto* file = new QFormLayout;
  auto* choose = new QPushButton("Select Engine File...", tab);
  connect(choose, &QPushButton::clicked, this, [this] { ChooseEngine(); });
  file->addRow(choose);
  fEngineName = new QLabel(tab);
  fEngineFolder = new QLabel(tab);
  fEngineFolder->setWordWrap(true);
  file->addRow("File Name:", fEngineName);
  file->addRow("Folder:", fEngineFolder);
  fWinboardNickname = new QLineEdit(tab);
  fUCINickname = new QLineEdit(tab);
  file->addRow("Winboard Nickname", fWinboardNickname);
  file->addRow("UCI Nickname", fUCINickname);
  layout->addLayout(file);
  fSendCommands = new QCheckBox("Send Startup Commands", tab);
  layout->addWidget(fSendCommands);
  layout->addWidget(new QLabel("Startup Commands", tab));
  fCommands = new QPlainTextEdit(tab);
  fCommands->setMaximumHeight(90);
  layout->addWidget(fCommands);
  auto* scores = new QFormLayout;
  // Thresholds range from 0 to 32767.
  fWins = Spin(tab, 0, 32767);
  fClearAd = Spin(tab, 0, 32767);
  fSlightAd = Spin(tab, 0, 32767);
  // Each threshold beside its rate glyph, drawn by our painter (fonts
  // often lack the slight-advantage sign).
  const struct {
    InformantRateType rate;
    const char* text;
    QSpinBox* box;
  } thresholds[] = {{kWhiteWins, "Score for a win", fWins},
                    {kWhiteBetter, "Score for a clear advantage", fClearAd},
                    {kWhiteAd, "Score for a slight advantage", fSlightAd}};
  // Each row's label is a widget holding the 20-pixel glyph and its text; setBuddy ties the text
  // to its spin box, so the text's shortcut focuses the box.
  for (const auto& t : thresholds) {
    auto* label = new QWidget(tab);
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    auto* glyph = new QLabel(label);
    glyph->setPixmap(InformantRateIcon(t.rate, 20).pixmap(20, 20));
    row->addWidget(glyph);
    auto* text = new QLabel(t.text, label);
    text->setBuddy(t.box);
    row->addWidget(text);
    scores->addRow(label, t.box);
  }
  layout->addLayout(scores);
  fNodeCount = new QCheckBox("Append Node Count When Pasting Engine Analysis", tab);
  fLogEngine = new QCheckBox("Log Engine Activity", tab);
  layout->addWidget(fNodeCount);
  layout->addWidget(fLogEngine);
  layout->addStretch();
  return tab;
}

QWidget* TPreferencesDialog::DiagramTab() {
  auto* tab = new QWidget;
  auto* layout = new QHBoxLayout(tab);
  auto* panel = new QWidget(tab);
  // The preview fills a fixed 300 by 300 panel at offset 0,0 and starts from the initial position.
  panel->setFixedSize(300, 300);
  fPreview = new TChessDiagram2D(&fLibrary, panel);
  fPreview->SetSize(300, 300, 0, 0);
  fPreview->SetBoard(InitialBoard());
  layout->addWidget(panel, 0, Qt::AlignTop);
  auto* controls = new QVBoxLayout;
  fPieceSet = new QComboBox(tab);
  fPieceSet->addItems({"Krill", "Merida", "Linares", "Hastings", "Zurich"});
  // Only changes made by the user act; while FillDiagram sets the index, fFilling makes this
  // return.
  connect(fPieceSet, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int item) {
    if (fFilling) return;
    fForm.SetPieceSetItem(item);
    DiagramChanged();
  });
  auto* pieces = new QFormLayout;
  pieces->addRow("Piece Set", fPieceSet);
  controls->addLayout(pieces);
  auto* presets = new QHBoxLayout;
  const struct {
    const char* text;
    void (TPreferencesForm::*preset)();
  } buttons[] = {{"Factory Defaults", &TPreferencesForm::FactoryDefaults},
                 {"Blue Genius", &TPreferencesForm::BlueGenius},
                 {"Brown Personal", &TPreferencesForm::BrownPersonal}};
  for (const auto& b : buttons) {
    auto* button = new QPushButton(b.text, tab);
    // The member pointer is copied out of `b` because the array ends with this function, while the
    // lambda lives as long as the button.
    const auto preset = b.preset;
    // A preset rewrites the form's diagram settings; DiagramChanged passes them to the library and
    // redraws, and FillDiagram moves every diagram control to the new values.
    connect(button, &QPushButton::clicked, this, [this, preset] {
      (fForm.*preset)();
      DiagramChanged();
      FillDiagram();
    });
    presets->addWidget(button);
  }
  controls->addLayout(presets);
  auto* colours = new QHBoxLayout;
  auto* light = new QPushButton("Light Square", tab);
  auto* dark = new QPushButton("Dark Square", tab);
  connect(light, &QPushButton::clicked, this, [this] { ChooseSquareColor(true); });
  connect(dark, &QPushButton::clicked, this, [this] { ChooseSquareColor(false); });
  colours->addWidget(light);
  colours->addWidget(dark);
  controls->addLayout(colours);
  // The helper captures `tab` and `controls` by reference and is only called within this function;
  // the slot it connects keeps just the member pointer, and writes that field of fForm.Diagram.
  auto check = [&](const char* text, bool TDiagram2DPreferences::*field) {
    auto* box = new QCheckBox(text, tab);
    connect(box, &QCheckBox::toggled, this, [this, field](bool on) {
      if (fFilling) return;
      fForm.Diagram.*field = on;
      DiagramChanged();
    });
    controls->addWidget(box);
    return box;
  };
  fTextures = check("Textures in Squares", &TDiagram2DPreferences::UseSquareBitmaps);
  controls->addWidget(new QLabel("Sliding Piece Speed", tab));
  fSpeed = new QSlider(Qt::Horizontal, tab);
  // Slider positions run from 0 to kSpeedPositions - 1; SpeedTime turns a position into the
  // AnimationSpeed value and SpeedPosition turns it back.
  fSpeed->setRange(0, TPreferencesForm::kSpeedPositions - 1);
  fSpeed->setPageStep(1);
  fSpeed->setTickPosition(QSlider::TicksBelow);
  connect(fSpeed, &QSlider::valueChanged, this, [this](int position) {
    if (fFilling) return;
    fForm.Diagram.AnimationSpeed = TPreferencesForm::SpeedTime(position);
    DiagramChanged();
  });
  controls->addWidget(fSpeed);
  // A larger time slides faster; the far right switches sliding off.
  auto* speeds = new QHBoxLayout;
  speeds->addWidget(new QLabel("Slow", tab));
  speeds->addStretch();
  speeds->addWidget(new QLabel("Fast", tab));
  speeds->addSpacing(12);
  speeds->addWidget(new QLabel("Off", tab));
  controls->addLayout(speeds);
  fArrows = check("Show Arrows After Moves", &TDiagram2DPreferences::DrawLastMoveArrows);
  fFrame = check("Show Frame", &TDiagram2DPreferences::ShowFrame);
  fHints = check("Show Algebraic Hints", &TDiagram2DPreferences::ShowAlgebraicHints);
  controls->addStretch();
  layout->addLayout(controls, 1);
  return tab;
}

void TPreferencesDialog::Fill() {
  // The flag stops the widgets' change handlers while the form is copied in. Without it, checking
  // fUCI below would fire the kind switch and overwrite StartupCommands with the box's old text
  // before the box is filled.
  fFilling = true;
  const TPreferencesForm& f = fForm;
  const std::string* letters[] = {&f.King,   &f.Queen, &f.Rook, &f.Bishop,
                                  &f.Knight, &f.White, &f.Black};
  for (int i = 0; i < 7; ++i) fLetters[i]->setText(Q(*letters[i]));
  fPromotion->setText(Q(f.Promotion));
  fSort->setCurrentIndex(f.SortCandidatesBy);
  fVariation->setValue(f.VariationBeginsWithMoveNumber);
  fCaptures->setChecked(f.IndicateCaptures);
  fChecks->setChecked(f.IndicateChecks);
  fKeyline->setChecked(f.UseKeylineDescriptions);
  fPastMovesSize->setValue(f.PastMovesFontSize);
  fCommentSize->setValue(f.CommentFontSize);
  fCandidateSize->setValue(f.CandidateFontSize);
  fTreeName->setText(Q(f.TreeFileName));
  fTreeFolder->setText(Q(f.TreeFolder));
  // Both buttons are set explicitly; with auto-exclusive buttons, checking one unchecks the other.
  fUCI->setChecked(f.UCIEngine);
  fWinboard->setChecked(!f.UCIEngine);
  fWinboardNickname->setText(Q(f.WinboardNickname));
  fUCINickname->setText(Q(f.UCINickname));
  fSendCommands->setChecked(f.SendStartupCommands);
  fCommands->setPlainText(Q(f.StartupCommands));
  fWins->setValue(f.ScoreForWins);
  fClearAd->setValue(f.ScoreForClearAd);
  fSlightAd->setValue(f.ScoreForSlightAd);
  fNodeCount->setChecked(f.AppendNodeCount);
  fLogEngine->setChecked(f.LogEngine);
  fFilling = false;
  // These run after the flag is cleared; FillDiagram sets and clears the flag itself.
  ShowEngineFile();
  FillDiagram();
}

void TPreferencesDialog::FillDiagram() {
  fFilling = true;
  fPieceSet->setCurrentIndex(fForm.PieceSetItem());
  fTextures->setChecked(fForm.Diagram.UseSquareBitmaps);
  fSpeed->setValue(TPreferencesForm::SpeedPosition(fForm.Diagram.AnimationSpeed));
  fArrows->setChecked(fForm.Diagram.DrawLastMoveArrows);
  fFrame->setChecked(fForm.Diagram.ShowFrame);
  fHints->setChecked(fForm.Diagram.ShowAlgebraicHints);
  fFilling = false;
  // Redrawn after the controls are set, so the preview shows the form's diagram settings.
  fPreview->Draw();
}

// The engine kind, the engine files and the diagram settings are not read from widgets here; the
// handlers put them into the form as they changed.
void TPreferencesDialog::Collect() {
  TPreferencesForm& f = fForm;
  std::string* letters[] = {&f.King, &f.Queen, &f.Rook, &f.Bishop, &f.Knight, &f.White, &f.Black};
  for (int i = 0; i < 7; ++i) *letters[i] = S(fLetters[i]->text());
  f.Promotion = S(fPromotion->text());
  f.SortCandidatesBy = fSort->currentIndex();
  f.VariationBeginsWithMoveNumber = fVariation->value();
  f.IndicateCaptures = fCaptures->isChecked();
  f.IndicateChecks = fChecks->isChecked();
  f.UseKeylineDescriptions = fKeyline->isChecked();
  f.PastMovesFontSize = fPastMovesSize->value();
  f.CommentFontSize = fCommentSize->value();
  f.CandidateFontSize = fCandidateSize->value();
  TAV_ASSERT(fUCI->isChecked() != fWinboard->isChecked(),
             "One Engine type radio button should be checked.", "PreferencesDialog");
  f.WinboardNickname = S(fWinboardNickname->text());
  f.UCINickname = S(fUCINickname->text());
  f.SendStartupCommands = fSendCommands->isChecked();
  f.StartupCommands = S(fCommands->toPlainText());
  f.ScoreForWins = fWins->value();
  f.ScoreForClearAd = fClearAd->value();
  f.ScoreForSlightAd = fSlightAd->value();
  f.AppendNodeCount = fNodeCount->isChecked();
  f.LogEngine = fLogEngine->isChecked();
  // The library holds the settings that DiagramChanged last got accepted, so a setting the library
  // refused never reaches the stored preferences.
  f.Diagram = fLibrary.GetPreferences();
}

void TPreferencesDialog::DiagramChanged() {
  // When the library refuses the settings with an assertion failure, the user sees its message and
  // the form takes the library's current settings back, so form and library agree before the
  // preview redraws.
  try {
    fLibrary.SetPreferences(fForm.Diagram);
  } catch (const EAssertionFailed& e) {
    fPrompts.Error(e.Message());
    fForm.Diagram = fLibrary.GetPreferences();
  }
  fPreview->Draw();
}

void TPreferencesDialog::ChooseSquareColor(bool light) {
  // Square colours are kept as 32-bit ARGB values, matching QColor::fromRgba and rgba.
  const std::uint32_t now = light ? fForm.Diagram.LightSquareColor : fForm.Diagram.DarkSquareColor;
  const QColor chosen = QColorDialog::getColor(QColor::fromRgba(now), this, "Choose a Color");
  // A cancelled colour dialog returns an invalid colour, and then nothing changes.
  if (!chosen.isValid()) return;
  fForm.SetSquareColor(light, chosen.rgba());
  DiagramChanged();
  FillDiagram();
}

void TPreferencesDialog::ChooseEngine() {
  // The file dialog opens at the current UCI engine's folder and file name.
  const QString path = QFileDialog::getOpenFileName(this, "Select Engine File",
                                                    Q(fForm.UCIFolder + fForm.UCIFileName));
  // An empty path means the dialog was cancelled; ChooseUCIEngine may also refuse the file, and
  // either way the nickname box and labels stay as they were.
  if (path.isEmpty() || !fForm.ChooseUCIEngine(S(path), fPrompts)) return;
  fUCINickname->setText(Q(fForm.UCINickname));
  ShowEngineFile();
}

void TPreferencesDialog::ShowEngineFile() {
  // The labels follow the checked radio button rather than a form field, so they match what the
  // user sees.
  const bool uci = fUCI->isChecked();
  fEngineName->setText(Q(uci ? fForm.UCIFileName : fForm.WinboardFileName));
  fEngineFolder->setText(Q(uci ? fForm.UCIFolder : fForm.WinboardFolder));
}

bool TPreferencesDialog::Execute() {
  // The form is reloaded on every run, so edits from a cancelled run do not carry over.
  fForm = TPreferencesForm::Load(fPreferences, fLibrary.GetPreferences());
  Fill();
  if (exec() != QDialog::Accepted) {
    // The diagram changes were pushed into the library live while the dialog was open; Cancel
    // gives it back fForm.Snapshot instead.
    fLibrary.SetPreferences(fForm.Snapshot);
    return false;
  }
  Collect();
  // The form writes into the preferences record, using fPrompts for anything it must tell the
  // user.
  fForm.Store(fPreferences, fPrompts);
  return true;
}

}  // namespace tav
