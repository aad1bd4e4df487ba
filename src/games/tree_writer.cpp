/*
 * Creates a tree database file, writes its position rows and flushes the file to the disk.
 * CreateDatabase must come first: it opens the connection that every write uses and records the
 * path that Finish syncs. UpdateEverything looks up the board's key and then updates or inserts,
 * while InsertPosition always inserts; both go through Write, which encodes the two move lists as
 * text and binds all seven columns. Finish closes the connection before syncing, so the sync
 * covers everything that was written.
 */
#include "games/tree_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include "core/board_key.h"
#include "core/errors.h"
#include "games/tree_codec.h"

namespace tav::games {
namespace fs = std::filesystem;

namespace {

// The board key is the primary key, so inserting the same key twice fails instead of making a
// second row.
const std::string kCreateTable =
    "CREATE TABLE tMainPosition (fboard CHAR(70)   PRIMARY KEY,fwhite_wins INT, fblack_wins "
    "INT, fdraws INT, flatest_year INT, fcandidate_moves TEXT, funcandidate_moves TEXT)";
const std::string kUpdate =
    "UPDATE tMainPosition SET fwhite_wins = :fwhite_wins, fblack_wins = :fblack_wins, fdraws = "
    ":fdraws, flatest_year = :flatest_year, fcandidate_moves = :fcandidate_moves, "
    "funcandidate_moves = :funcandidate_moves WHERE fboard = :fboard";
const std::string kInsert =
    "INSERT INTO tMainPosition (fboard, fwhite_wins, fblack_wins, fdraws, flatest_year, "
    "fcandidate_moves, funcandidate_moves) VALUES (:fboard, :fwhite_wins, :fblack_wins, :fdraws, "
    ":flatest_year, :fcandidate_moves, :funcandidate_moves)";

// Opens the file again only to fsync it; a failed open or sync closes whatever was opened and
// throws EFileProblem with the path on a second line.
void SyncFile(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    if (fd >= 0) ::close(fd);
    throw EFileProblem("The tree file could not be written to the disk.\r" + file.string());
  }
  ::close(fd);
}

}  // namespace

void TTreeWriter::CreateDatabase(const fs::path& file) {
  // A connection left open from an earlier tree is closed before the file is removed or created.
  fConnection.Close();
  std::error_code ec;
  if (fs::exists(file, ec) && !fs::remove(file, ec)) {
    throw EFileProblem("A tree book already exists that cannot be deleted. \r" + file.string());
  }
  fConnection.Open(file.string(), sql::OpenMode::kCreate);
  fFile = file;
  // The file is synced once, by Finish, before anyone relies on it.
  fConnection.Execute("PRAGMA synchronous=OFF");
  // The table and the data version are committed together, so the file never holds one without the
  // other.
  sql::Transaction create(fConnection);
  fConnection.Execute(kCreateTable);
  fConnection.Execute("PRAGMA user_version = " + std::to_string(kGameTreeDataVersion));
  create.Commit();
}

void TTreeWriter::Finish() {
  fConnection.Close();
  SyncFile(fFile);
}

void TTreeWriter::Write(const std::string& sql, const std::string& key,
                        const ChessMoveType* candidates, int numberOfCandidates,
                        const TUnMove* unCandidates, int numberOfUnCandidates,
                        const TTreeResults& r) {
  const std::string candidateText = EncodeTreeCandidates(candidates, numberOfCandidates);
  const std::string unCandidateText = EncodeTreeUnCandidates(unCandidates, numberOfUnCandidates);
  // A statement is prepared for each row; the key and the two encoded texts are locals that stay
  // alive until Run returns.
  sql::Statement s = fConnection.Prepare(sql);
  s.BindUncopied(":fboard", key)
      .Bind(":fwhite_wins", r.WhiteWins)
      .Bind(":fblack_wins", r.BlackWins)
      .Bind(":fdraws", r.Draws)
      .Bind(":flatest_year", int(r.LatestYear))
      .BindUncopied(":fcandidate_moves", candidateText)
      .BindUncopied(":funcandidate_moves", unCandidateText);
  s.Run();
}

void TTreeWriter::UpdateEverything(const ChessBoardType& board, const ChessMoveType* candidates,
                                   int numberOfCandidates, const TUnMove* unCandidates,
                                   int numberOfUnCandidates, const TTreeResults& results) {
  const std::string key = MakeStringFromChessBoard(board);
  sql::Statement exists =
      fConnection.Prepare("SELECT rowid FROM tMainPosition WHERE fboard = :fboard");
  exists.Bind(":fboard", key);
  // Step finds a row only when this exact key string is present, which chooses kUpdate; otherwise
  // kInsert makes the row.
  const bool update = exists.Step();
  exists.Rewind();
  Write(update ? kUpdate : kInsert, key, candidates, numberOfCandidates, unCandidates,
        numberOfUnCandidates, results);
}

void TTreeWriter::InsertPosition(const std::string& key, const ChessMoveType* candidates,
                                 int numberOfCandidates, const TUnMove* unCandidates,
                                 int numberOfUnCandidates, const TTreeResults& results) {
  Write(kInsert, key, candidates, numberOfCandidates, unCandidates, numberOfUnCandidates, results);
}

}  // namespace tav::games
