/*
 * Implements the Qt side of the ebook window's dialogs and its clipboard access. Each
 * TQtEbookDialogs method builds its dialog on the stack with fParent and runs it modally through
 * Execute. Cancelling gives std::nullopt or false, and OK gives the edited value.
 * TJumpToBoardDialog is a view on a TJumpToBoard list that holds the names and the selection and
 * performs renames and deletes; the dialog only mirrors it. TBookNames lets the position setup
 * dialog look names up in a TBook45 through the BoardNames interface.
 */
#include "ebook_window/view/ebook_dialogs.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "board/view/setup_position_dialog.h"
#include "ebook_window/view/progress_dialog.h"
#include "store/book45.h"

namespace tav {

namespace {

// Pixels that SetTitle adds for the title bar's own buttons.
constexpr int kTitleBarButtonsWidth = 150;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Position names of an ebook for the setup window.
class TBookNames : public BoardNames {
 public:
  // Holds a reference, so the book must outlive this object; SetUpPosition keeps both on its stack
  // for the dialog's whole run.
  explicit TBookNames(TBook45& book) : fBook(book) {}
  std::string NameForBoard(const ChessBoardType& board) override {
    // The name starts empty and is whatever GetNameForThisBoard leaves in it.
    std::string name;
    fBook.GetNameForThisBoard(board, name);
    return name;
  }
  std::optional<ChessBoardType> BoardForName(const std::string& name) override {
    ChessBoardType board;
    // A name the book cannot resolve gives std::nullopt.
    if (!fBook.GetBoardForThisName(name, board)) return std::nullopt;
    return board;
  }

 private:
  TBook45& fBook;
};

// Sets the button texts explicitly instead of taking the style's defaults, and wires OK to accept
// and Cancel to reject.
QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText("OK");
  buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

// A small dialog is made wide enough for the window system to show its
// whole title beside the title bar's buttons.
void SetTitle(QDialog* dialog, const QString& title) {
  dialog->setWindowTitle(title);
  // The title is measured in a bold version of the dialog's font, then the title-bar allowance is
  // added.
  QFont font = dialog->font();
  font.setBold(true);
  dialog->setMinimumWidth(QFontMetrics(font).horizontalAdvance(title) + kTitleBarButtonsWidth);
}

}  // namespace

TNumericAssessmentDialog::TNumericAssessmentDialog(QWidget* parent) : QDialog(parent) {
  SetTitle(this, "Edit Numeric Assessment");
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel("Numeric Assessment", this));
  fValue = new QSpinBox(this);
  // -32768 is kept for "no assessment"; the value is stored in 16 bits.
  fValue->setRange(-32767, 32767);
  fValue->setMinimumWidth(110);
  row->addWidget(fValue);
  layout->addLayout(row);
  layout->addWidget(OkCancel(this));
}

// The value is preset, selected and focused, so typing replaces it. Cancel or closing the window
// gives std::nullopt.
std::optional<int> TNumericAssessmentDialog::Execute(int value) {
  fValue->setValue(value);
  fValue->selectAll();
  fValue->setFocus();
  if (exec() != QDialog::Accepted) return std::nullopt;
  return fValue->value();
}

TRenamePositionDialog::TRenamePositionDialog(QWidget* parent) : QDialog(parent) {
  SetTitle(this, "Rename Position");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Position Name:", this));
  fName = new QLineEdit(this);
  // Caps the name at 41 characters, whether typed or pasted.
  fName->setMaxLength(41);
  fName->setMinimumWidth(320);
  layout->addWidget(fName);
  layout->addWidget(OkCancel(this));
}

// Follows the same pattern of preset, select and focus; any result other than Accepted gives
// std::nullopt.
std::optional<std::string> TRenamePositionDialog::Execute(const std::string& name) {
  fName->setText(Q(name));
  fName->selectAll();
  fName->setFocus();
  if (exec() != QDialog::Accepted) return std::nullopt;
  return fName->text().toStdString();
}

TJumpToBoardDialog::TJumpToBoardDialog(TJumpToBoard& list, QWidget* parent)
    : QDialog(parent), fNames(list) {
  SetTitle(this, "Jump to Board");
  auto* layout = new QVBoxLayout(this);
  fList = new QListWidget(this);
  fList->setMinimumSize(360, 320);
  layout->addWidget(fList);
  auto* buttons = new QHBoxLayout;
  RenameButton = new QPushButton("Rename...", this);
  DeleteButton = new QPushButton("Delete", this);
  DeleteAllButton = new QPushButton("Delete All...", this);
  CancelButton = new QPushButton("Cancel", this);
  OKButton = new QPushButton("OK", this);
  OKButton->setDefault(true);
  for (QPushButton* b : {RenameButton, DeleteButton, DeleteAllButton}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(CancelButton);
  buttons->addWidget(OKButton);
  layout->addLayout(buttons);

  // Every change of the widget's current row is passed on to the list, which holds the selection.
  connect(fList, &QListWidget::currentRowChanged, this, [this](int row) { fNames.Select(row); });
  connect(fList, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
  connect(OKButton, &QPushButton::clicked, this, [this] { Choose(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // Rename and Delete rebuild the widget only when the list reports a change; a successful Delete
  // All closes the dialog as cancelled.
  connect(RenameButton, &QPushButton::clicked, this, [this] {
    if (fNames.Rename()) ShowNames();
  });
  connect(DeleteButton, &QPushButton::clicked, this, [this] {
    if (fNames.Delete()) ShowNames();
  });
  connect(DeleteAllButton, &QPushButton::clicked, this, [this] {
    if (fNames.DeleteAll()) reject();
  });
  ShowNames();
}

void TJumpToBoardDialog::ShowNames() {
  // Signals are blocked while rebuilding, so clearing the widget does not push row -1 into the
  // list's selection. The current row is then restored from the list, and Rename and Delete are
  // disabled when there are no names.
  const QSignalBlocker block(fList);
  fList->clear();
  for (const std::string& name : fNames.Names()) fList->addItem(Q(name));
  fList->setCurrentRow(fNames.Selected());
  DeleteButton->setEnabled(!fNames.Names().empty());
  RenameButton->setEnabled(!fNames.Names().empty());
}

void TJumpToBoardDialog::Choose() {
  // Without a selection, OK and double click do nothing and the dialog stays open; fChosen records
  // that the dialog closed through a choice.
  if (fNames.Selected() < 0) return;
  fChosen = true;
  accept();
}

std::optional<std::string> TJumpToBoardDialog::Execute() {
  fList->setFocus();
  // Only a close through Choose returns a name; Cancel, Escape and Delete All give std::nullopt.
  if (exec() != QDialog::Accepted || !fChosen) return std::nullopt;
  return fNames.SelectedName();
}

std::optional<int> TQtEbookDialogs::EditNumericAssessment(int value) {
  TNumericAssessmentDialog dialog(fParent);
  return dialog.Execute(value);
}

std::optional<std::string> TQtEbookDialogs::EditPositionName(const std::string& name) {
  TRenamePositionDialog dialog(fParent);
  return dialog.Execute(name);
}

std::optional<std::string> TQtEbookDialogs::JumpToBoard(TJumpToBoard& list) {
  TJumpToBoardDialog dialog(list, fParent);
  return dialog.Execute();
}

std::optional<TSetupResult> TQtEbookDialogs::SetUpPosition(TBook45& book,
                                                           const ChessBoardType& board) {
  // The setup dialog looks names up in the book through TBookNames. A cancelled setup gives
  // std::nullopt; otherwise the result is the board and name the dialog ends with.
  TBookNames names(book);
  TSetupPositionDialog dialog(&fLibrary, fPrompts, fParent);
  if (!dialog.Execute(&names, board)) return std::nullopt;
  return TSetupResult{dialog.GetBoard(), dialog.GetBoardName()};
}

void TQtEbookDialogs::RunWithProgress(const std::string& caption, const std::string& heading,
                                      const std::function<void(Progress&)>& work) {
  TProgressDialog dialog(fParent);
  // Caption and heading are set before Run is handed the work.
  dialog.SetCaption(caption);
  dialog.SetHeading(heading);
  dialog.Run(work);
}

TAboutEbookDialog::TAboutEbookDialog(const TAboutEbook& about, QWidget* parent) : QDialog(parent) {
  setWindowTitle("About This Book");
  auto* layout = new QVBoxLayout(this);
  auto* rows = new QFormLayout;
  auto value = [this](const std::string& text) {
    auto* label = new QLabel(QString::fromStdString(text), this);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
  };
  rows->addRow("Book Name:", value(about.BookName));
  rows->addRow("Positions:", value(about.Positions));
  rows->addRow("Positions With Names:", value(about.PositionsWithNames));
  rows->addRow("Read Only:", value(about.ReadOnly));
  rows->addRow("Positions Trained:", value(about.PositionsTrained));
  rows->addRow("Data Version:", value(about.DataVersion));
  layout->addLayout(rows);
  auto* buttons = new QDialogButtonBox(this);
  // The reset button ends the dialog with result 2, distinct from Accepted (1) and Rejected (0).
  auto* reset = buttons->addButton("Reset to Default Settings...", QDialogButtonBox::ResetRole);
  buttons->addButton(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(reset, &QPushButton::clicked, this, [this] { done(2); });
  layout->addWidget(buttons);
}

bool TAboutEbookDialog::Execute() {
  // Returns true only when the reset button closed the dialog; OK, Escape and closing the window
  // give false.
  return exec() == 2;
}

TEbookNameDialog::TEbookNameDialog(const std::string& caption, const std::string& label,
                                   QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QString::fromStdString(caption));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromStdString(label), this));
  fName = new QLineEdit(this);
  fName->setMinimumWidth(320);
  layout->addWidget(fName);
  // Unlike OkCancel, this box keeps the standard button texts.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// The name is preset and selected; any result other than Accepted gives std::nullopt.
std::optional<std::string> TEbookNameDialog::Execute(const std::string& name) {
  fName->setText(QString::fromStdString(name));
  fName->selectAll();
  if (exec() != QDialog::Accepted) return std::nullopt;
  return fName->text().toStdString();
}

bool TQtEbookDialogs::AboutEbook(const TAboutEbook& about) {
  TAboutEbookDialog dialog(about, fParent);
  return dialog.Execute();
}

std::optional<std::string> TQtEbookDialogs::AskEbookName(const std::string& caption,
                                                         const std::string& label,
                                                         const std::string& name) {
  TEbookNameDialog dialog(caption, label, fParent);
  return dialog.Execute(name);
}

void TQtEbookDialogs::ShowPragmas(const std::vector<std::string>& lines,
                                  const std::function<std::string(const std::string&)>& send) {
  QDialog dialog(fParent);
  dialog.setWindowTitle("SQLite Pragmas");
  auto* layout = new QVBoxLayout(&dialog);
  auto* text = new QPlainTextEdit(&dialog);
  text->setReadOnly(true);
  text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  for (const std::string& line : lines) text->appendPlainText(QString::fromStdString(line));
  text->setMinimumSize(480, 260);
  layout->addWidget(text);
  auto* row = new QHBoxLayout;
  auto* pragma = new QLineEdit(&dialog);
  pragma->setPlaceholderText("page_count");
  auto* sendButton = new QPushButton("Send Pragma", &dialog);
  row->addWidget(pragma, 1);
  row->addWidget(sendButton);
  layout->addLayout(row);
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  QObject::connect(ok, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  layout->addWidget(ok);
  QObject::connect(sendButton, &QPushButton::clicked, &dialog, [&] {
    // An exception from send leaves the text unchanged and the dialog open.
    try {
      text->appendPlainText(QString::fromStdString(send(pragma->text().toStdString())));
    } catch (const std::exception&) {
      // The store has shown the error.
    }
  });
  dialog.exec();
}

std::string TQtClipboard::Text() {
  // QString and std::string are converted as UTF-8 in both directions.
  return QGuiApplication::clipboard()->text().toStdString();
}

void TQtClipboard::SetText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace tav
