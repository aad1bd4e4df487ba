#pragma once
// TBook3: the reader of older ebooks (".2MD" file sets), read only.
//
// A set is the files "<base>.<ext>" of one folder: main blocks 1..10 with
// extensions "2" + "MNOPQRSTUVWXYZ"[k - 1] + "D" (data) and + "X" (index),
// present while their data files exist, and the name block ".2JD"/".2JX".
// Extensions are matched whatever their letter case. Nothing in the folder
// is written or has its permissions changed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "legacy/keyed_file.h"
#include "legacy/legacy_records.h"

namespace tav::legacy {

constexpr int kMaxMainBlocks = 10;

enum class TReadResult { kRead, kNotFound, kDamaged };

class TBook3 {
 public:
  TBook3();
  ~TBook3();
  TBook3(const TBook3&) = delete;
  TBook3& operator=(const TBook3&) = delete;

  // Opens the set of the chosen file; the base name is the file name cut
  // before its first ".2MD" (any letter case). A missing ".2MD" file or a
  // main block that cannot be opened throws EDatabaseProblem. A name block
  // that is missing leaves the set without names; one that cannot be
  // opened leaves it without names and says why in NameProblem().
  void OpenDatabase(const std::string& fileName);
  void CloseDatabase();

  const std::string& GetFileName() const { return fFileName; }
  const std::string& GetBaseName() const { return fBaseName; }  // full path without extension
  int NumberOfMainBlocks() const { return int(fMainBlocks.size()); }
  std::int64_t NumberOfPositions() const;
  bool HasNames() const { return fNames.IsOpen(); }
  std::int64_t NumberOfNames() const { return std::int64_t(fNames.NumberOfKeys()); }
  const std::string& NameProblem() const { return fNameProblem; }

  // Positions in ascending key order over all main blocks, each once.
  bool GetFirstBoard(TLegacyBoard& board) const;
  // Replaces the board by the one with the next greater key.
  bool GetBoardAfter(TLegacyBoard& board) const;
  // Reads the record of record.Board from the first main block that holds
  // it. kNotFound leaves the record reset; kDamaged (with a reason) when
  // the record cannot be read or its lengths run past its end.
  TReadResult FillInEverything(TPositionRecordLegacy& record, std::vector<std::string>& comment,
                               std::string& reason) const;

  // Names are raw key bytes (Windows-1252, at most 41). Replaces the name
  // by the next greater one; false when there is none.
  bool GetBoardNameAfter(std::string& name) const;
  TReadResult GetBoardForThisName(const std::string& name, TLegacyBoard& board,
                                  std::string& reason) const;

 private:
  std::string fFileName;
  std::string fBaseName;
  std::vector<std::unique_ptr<KeyedFile>> fMainBlocks;
  KeyedFile fNames;
  std::string fNameProblem;
};

}  // namespace tav::legacy
