#pragma once
// The PGN import and export options as the program preferences keep them:
// the option windows and the imports work on the plain option records, and
// these copy them from and into the preferences record.
#include "pgn/pgn_options.h"
#include "shell/preferences.h"

namespace tav {

pgn::TPGNImportOptions ImportOptionsFrom(const TProgramPreferencesRecord& p);
void StoreImportOptions(TProgramPreferencesRecord& p, const pgn::TPGNImportOptions& o);
pgn::TPGNExportOptions ExportOptionsFrom(const TProgramPreferencesRecord& p);
void StoreExportOptions(TProgramPreferencesRecord& p, const pgn::TPGNExportOptions& o);

}  // namespace tav
