#pragma once
// The small windows of the program: the splash window shown while it
// starts, the about window, the debug information window and the welcome
// message of the first start. None of them changes any data.
#include <QDialog>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include "core/interfaces.h"
#include "shell/folders.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace tav {

// The program icon: a light knight on a rounded walnut square, drawn at the
// asked size (the "programiconpng" image).
QPixmap ProgramIcon(int size);
// The serif face of titles (Palatino where installed).
QFont TitleFont(int pointSize);

class TSplashWindow : public QWidget {
 public:
  TSplashWindow();

 protected:
  void paintEvent(QPaintEvent*) override;
};

class TAboutWindow : public QDialog {
 public:
  TAboutWindow(UrlOpener& urls, QWidget* parent = nullptr);
  // The lines of the text box as they stand.
  QStringList TextLines() const;

 protected:
  bool event(QEvent* e) override;

 private:
  void FillText();
  QPlainTextEdit* fText;
};

class TDebugInformationWindow : public QDialog {
 public:
  TDebugInformationWindow(const TProgramFolders& folders, Prompts& prompts,
                          QWidget* parent = nullptr);
  // The four fields, top to bottom.
  QStringList Fields() const;
  void GetFiles();

 private:
  Prompts& fPrompts;
  QList<QLineEdit*> fFields;
  QPlainTextEdit* fFiles;
};

class TWelcomeDialog : public QDialog {
 public:
  TWelcomeDialog(UrlOpener& urls, QWidget* parent = nullptr);
  bool DontShowAgain() const;

 private:
  QCheckBox* fDontShowAgain;
};

}  // namespace tav
