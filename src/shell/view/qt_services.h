#pragma once
// The program's own implementations of the ways controllers reach the user:
// Qt message boxes, file dialogs and the desktop's browser.
#include <QString>
#include <string>

#include "core/interfaces.h"

class QWidget;

namespace tav {

// UTF-8 to QString; a "\r" (or "\r\n") becomes a line break.
QString DisplayText(const std::string& text);

// File names cross into Qt and back here. The program keeps them as the
// file system's bytes (std::string); Qt shows them decoded, and a name that
// is no UTF-8 shows with replacement characters but is never opened by its
// shown form.
QString FileNameText(const std::string& fileName);
std::string FileNameBytes(const QString& fileName);

class TQtPrompts : public Prompts {
 public:
  void Message(const std::string& text) override;
  void Information(const std::string& text) override;
  void Error(const std::string& text) override;
  Answer Question(const std::string& text, bool cancel = false) override;
  Answer Confirm(const std::string& text) override;
  void Beep() override;
  // While quiet, nothing is shown: questions are answered No (or Cancel) and
  // confirmations Cancel. Used when the program ends without a user.
  void SetQuiet(bool quiet) { fQuiet = quiet; }
  bool Quiet() const { return fQuiet; }

 private:
  bool fQuiet = false;
};

class TQtFileDialogs : public FileDialogs {
 public:
  // folder may end with a proposed file name ("…/Ebooks/New Ebook.4MD").
  // Filters are separated by ";;".
  std::optional<std::string> OpenFile(const std::string& title, const std::string& folder,
                                      const std::string& filter) override;
  std::vector<std::string> OpenFiles(const std::string& title, const std::string& folder,
                                     const std::string& filter) override;
  // Does not ask about replacing an existing file; the caller does.
  std::optional<std::string> SaveFile(const std::string& title, const std::string& folder,
                                      const std::string& filter) override;
};

class TQtUrlOpener : public UrlOpener {
 public:
  bool Open(const std::string& url) override;
};

// The window that dialogs of the moment belong to.
QWidget* DialogParent();

// The program's name and organization for Qt. No display name is set: the
// window systems would append it to every caption ("t — Tavolin Express"),
// and captions are to show exactly their own text.
void UseProgramIdentity();

}  // namespace tav
