#include "ebook_window/view/ebook_dialogs.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "board/view/setup_position_dialog.h"
#include "ebook_window/view/progress_dialog.h"
#include "store/book45.h"

namespace tav {

namespace {

constexpr int kTitleBarButtonsWidth = 150;

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// Position names of an ebook for the setup window.
class TBookNames : public BoardNames {
 public:
  explicit TBookNames(TBook45& book) : fBook(book) {}
  std::string NameForBoard(const ChessBoardType& board) override {
    std::string name;
    fBook.GetNameForThisBoard(board, name);
    return name;
  }
  std::optional<ChessBoardType> BoardForName(const std::string& name) override {
    ChessBoardType board;
    if (!fBook.GetBoardForThisName(name, board)) return std::nullopt;
    return board;
  }

 private:
  TBook45& fBook;
};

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
  fName->setMaxLength(41);
  fName->setMinimumWidth(320);
  layout->addWidget(fName);
  layout->addWidget(OkCancel(this));
}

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

  connect(fList, &QListWidget::currentRowChanged, this, [this](int row) { fNames.Select(row); });
  connect(fList, &QListWidget::itemDoubleClicked, this, [this] { Choose(); });
  connect(OKButton, &QPushButton::clicked, this, [this] { Choose(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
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
  const QSignalBlocker block(fList);
  fList->clear();
  for (const std::string& name : fNames.Names()) fList->addItem(Q(name));
  fList->setCurrentRow(fNames.Selected());
  DeleteButton->setEnabled(!fNames.Names().empty());
  RenameButton->setEnabled(!fNames.Names().empty());
}

void TJumpToBoardDialog::Choose() {
  if (fNames.Selected() < 0) return;
  fChosen = true;
  accept();
}

std::optional<std::string> TJumpToBoardDialog::Execute() {
  fList->setFocus();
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
  TBookNames names(book);
  TSetupPositionDialog dialog(&fLibrary, fPrompts, fParent);
  if (!dialog.Execute(&names, board)) return std::nullopt;
  return TSetupResult{dialog.GetBoard(), dialog.GetBoardName()};
}

void TQtEbookDialogs::RunWithProgress(const std::string& caption, const std::string& heading,
                                      const std::function<void(Progress&)>& work) {
  TProgressDialog dialog(fParent);
  dialog.SetCaption(caption);
  dialog.SetHeading(heading);
  dialog.Run(work);
}

std::string TQtClipboard::Text() {
  return QGuiApplication::clipboard()->text().toStdString();
}

void TQtClipboard::SetText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace tav
