/*
 * Qt-backed implementations of the program's prompt, file-dialog and URL-opening interfaces, plus
 * the text and file-name conversions they share. Every message box goes through one local helper
 * that parents it to DialogParent(), and the file dialogs use the same parent, so each one stacks
 * over whatever modal dialog or window is current. TQtPrompts checks its quiet flag before showing
 * anything and returns fixed answers instead. OpenFile and SaveFile report a cancelled dialog as
 * an empty optional, and pass names through QFile::decodeName and encodeName, which use the file
 * system's encoding.
 */
#include "shell/view/qt_services.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

#include "shell/program_info.h"

namespace tav {

// Windows line ends are folded first so "\r\n" becomes one break: replacing lone '\r' first would
// turn "a\r\nb" into "a\n\nb", an extra blank line.
QString DisplayText(const std::string& text) {
  QString s = QString::fromStdString(text);
  s.replace("\r\n", "\n");
  s.replace('\r', '\n');
  return s;
}

// Prefers the active modal dialog, so a box opened from inside another dialog stacks over it;
// otherwise the active window, and no parent at all when nothing is active.
QWidget* DialogParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  QWidget* active = QApplication::activeWindow();
  // The splash window goes away while a dialog may still be up.
  return active && active->windowType() != Qt::SplashScreen ? active : nullptr;
}

// Qt's QSettings and QStandardPaths build their default locations from these two names.
void UseProgramIdentity() {
  QCoreApplication::setApplicationName("tavolin");
  QCoreApplication::setOrganizationName("Tavolin Express");
}

namespace {

// Runs modally and returns the pressed standard button; callers treat any button they did not ask
// about as a refusal.
QMessageBox::StandardButton Show(QMessageBox::Icon icon, const std::string& text,
                                 QMessageBox::StandardButtons buttons,
                                 QMessageBox::StandardButton defaultButton) {
  QMessageBox box(icon, kProgramTitle, DisplayText(text), buttons, DialogParent());
  box.setDefaultButton(defaultButton);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void TQtPrompts::Message(const std::string& text) {
  if (!fQuiet) Show(QMessageBox::NoIcon, text, QMessageBox::Ok, QMessageBox::Ok);
}

void TQtPrompts::Information(const std::string& text) {
  if (!fQuiet) Show(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void TQtPrompts::Error(const std::string& text) {
  if (!fQuiet) Show(QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

Answer TQtPrompts::Question(const std::string& text, bool cancel) {
  // Quiet mode answers without showing anything, giving the least committing answer the caller
  // allowed: Cancel if offered, else No.
  if (fQuiet) return cancel ? Answer::kCancel : Answer::kNo;
  auto buttons = QMessageBox::Yes | QMessageBox::No;
  if (cancel) buttons |= QMessageBox::Cancel;
  // Yes is the default button, so Enter answers Yes.
  switch (Show(QMessageBox::Question, text, buttons, QMessageBox::Yes)) {
    case QMessageBox::Yes:
      return Answer::kYes;
    case QMessageBox::No:
      return Answer::kNo;
    default:
      // Any other result, such as closing the box with Escape or the title bar, counts as Cancel
      // when Cancel was offered and as No otherwise.
      return cancel ? Answer::kCancel : Answer::kNo;
  }
}

Answer TQtPrompts::Confirm(const std::string& text) {
  // A quiet confirmation always declines.
  if (fQuiet) return Answer::kCancel;
  return Show(QMessageBox::Question, text, QMessageBox::Ok | QMessageBox::Cancel,
              QMessageBox::Ok) == QMessageBox::Ok
             ? Answer::kOk
             : Answer::kCancel;
}

// Beeps even while quiet; fQuiet is not checked here.
void TQtPrompts::Beep() {
  QApplication::beep();
}

std::optional<std::string> TQtFileDialogs::OpenFile(const std::string& title,
                                                    const std::string& folder,
                                                    const std::string& filter) {
  QString name = QFileDialog::getOpenFileName(DialogParent(), QString::fromStdString(title),
                                              FileNameText(folder), QString::fromStdString(filter));
  // Qt returns an empty name when the user cancels the dialog.
  if (name.isEmpty()) return std::nullopt;
  return FileNameBytes(name);
}

std::vector<std::string> TQtFileDialogs::OpenFiles(const std::string& title,
                                                   const std::string& folder,
                                                   const std::string& filter) {
  const QStringList names = QFileDialog::getOpenFileNames(
      DialogParent(), QString::fromStdString(title), QString::fromStdString(folder),
      QString::fromStdString(filter));
  std::vector<std::string> files;
  for (const QString& name : names) files.push_back(name.toStdString());
  return files;
}

std::optional<std::string> TQtFileDialogs::SaveFile(const std::string& title,
                                                    const std::string& folder,
                                                    const std::string& filter) {
  QString name = QFileDialog::getSaveFileName(DialogParent(), QString::fromStdString(title),
                                              FileNameText(folder), QString::fromStdString(filter),
                                              nullptr, QFileDialog::DontConfirmOverwrite);
  if (name.isEmpty()) return std::nullopt;
  return FileNameBytes(name);
}

QString FileNameText(const std::string& fileName) {
  return QFile::decodeName(QByteArray::fromStdString(fileName));
}

std::string FileNameBytes(const QString& fileName) {
  return QFile::encodeName(fileName).toStdString();
}

// The result is Qt's report of whether the desktop accepted the URL, not whether the page loaded.
bool TQtUrlOpener::Open(const std::string& url) {
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

}  // namespace tav
