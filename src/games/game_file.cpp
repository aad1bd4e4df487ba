/*
 * Supplies the PGN reader settings shared with the index and reads single games at indexed
 * offsets. TGameFileReader keeps one game reader for parsing headers and moves and a separate raw
 * descriptor for copying a game's bytes with pread. SeekGame must succeed before either read, and
 * it accepts only a game whose header starts exactly at the given offset.
 */
#include "games/game_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/errors.h"
#include "core/fen.h"
#include "games/index_keys.h"

namespace tav::games {

pgn::PGNReaderOptions IndexReaderOptions() {
  pgn::PGNReaderOptions options;
  options.scanner.parenthesisEndsSymbol = false;
  options.scanner.keepCommentText = false;
  // Each ply takes two key characters, so only the plies that fill the move-order key are played.
  options.maxPlies = static_cast<int>(kKeyCharacters / 2);
  options.maxVariationDepth = 0;
  return options;
}

bool StartsFromInitialPosition(const pgn::PGNGameHeader& header) {
  if (header.FEN.empty()) return true;
  ChessBoardType board;
  return MakeBoardFromEPD(header.FEN, board) && BoardsAreEqual(board, InitialBoard());
}

namespace {

// Games are read one at a time at scattered offsets: small blocks.
pgn::PGNReaderOptions GameReaderOptions() {
  pgn::PGNReaderOptions options = IndexReaderOptions();
  options.scanner.blockSize = 4096;
  return options;
}

}  // namespace

TGameFileReader::TGameFileReader(const std::filesystem::path& pgnFile)
    : fReader(pgnFile, GameReaderOptions()) {
  fFd = ::open(pgnFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (fFd < 0) throw EFileProblem("The PGN file could not be opened: " + pgnFile.string());
}

TGameFileReader::~TGameFileReader() {
  if (fFd >= 0) ::close(fFd);
}

bool TGameFileReader::SeekGame(std::int64_t offset) {
  if (offset < 0 || offset >= fReader.Scanner().FileSize()) return false;
  try {
    fReader.Scanner().Seek(offset);
    // The scanner would look further for a game; only one right here counts.
    if (!fReader.NextGame() || fReader.GameStart() != offset) return false;
  } catch (const EFileProblem&) {
    return false;
  }
  // The header, from the offset to where the scanner now stands, must fit within kMaxHeaderBytes,
  // or the game counts as damaged.
  return fReader.Scanner().Position() - offset <= kMaxHeaderBytes;
}

bool TGameFileReader::ReadHeader(std::int64_t offset, pgn::PGNGameHeader& header) {
  if (!SeekGame(offset)) return false;
  header = fReader.Header();
  return true;
}

bool TGameFileReader::ReadGameText(std::int64_t offset, std::string& text) {
  if (!SeekGame(offset)) return false;
  std::int64_t end = 0;
  try {
    // The game ends where the index saw the next one begin: after the moves
    // that make the key, at the next header.
    if (StartsFromInitialPosition(fReader.Header()) && fReader.SetUpStartingBoard()) {
      // The moves are played only to move the scanner past them; the listener does nothing with
      // them.
      pgn::PGNMoveListener ignoreMoves;
      fReader.ReadMoves(ignoreMoves);
    }
    pgn::TPGNScanner& scanner = fReader.Scanner();
    end = scanner.AdvanceToNextHeader() ? scanner.GameStart() : scanner.FileSize();
  } catch (const EFileProblem&) {
    return false;
  }
  text.resize(static_cast<std::size_t>(end - offset));
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pread(fFd, text.data() + done, text.size() - done,
                              static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    // An interrupted read is retried; zero bytes read before the end is a failure, like an error.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  // Trailing blanks are cut; a text of only whitespace becomes empty.
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  text.erase(last == std::string::npos ? 0 : last + 1);
  return true;
}

}  // namespace tav::games
