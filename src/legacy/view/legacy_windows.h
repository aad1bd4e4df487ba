#pragma once
// The windows of a conversion of an older ebook: the progress window of its
// two steps ("Adding Ebook", then "Importing Board Names") and the summary
// shown when it has ended.
#include <QDialog>
#include <optional>
#include <string>

#include "core/interfaces.h"
#include "legacy/legacy_conversion.h"

class QPlainTextEdit;

namespace tav::legacy {

// Converts the older ebook into `book` (a new ebook holding the starting
// position) under a progress window whose Stop ends the running step.
// nullopt when the older ebook could not be opened (the user has been told);
// store errors propagate.
std::optional<TLegacyConversionReport> ConvertWithProgress(TBook45& book,
                                                           const std::string& oldFile,
                                                           Prompts& prompts, QWidget* parent);

// What a conversion did and left out, one line each.
class TLegacySummaryWindow : public QDialog {
  Q_OBJECT
 public:
  // At most this many of the records left out are listed one by one.
  static constexpr std::size_t kProblemsListed = 200;

  TLegacySummaryWindow(const std::string& oldFile, const std::string& newFile,
                       const TLegacyConversionReport& report, QWidget* parent = nullptr);
  QString Heading() const;
  QStringList Lines() const;

 private:
  QString fHeading;
  QPlainTextEdit* fLines;
};

// Shows the summary beside the program's windows; it goes when closed.
TLegacySummaryWindow* ShowLegacySummary(const std::string& oldFile, const std::string& newFile,
                                        const TLegacyConversionReport& report, QWidget* parent);

}  // namespace tav::legacy
