#pragma once
// Reading a PGN file game by game the way the index sees it, and reading
// one game at an offset the index gave: its header, and its whole text up
// to where the index saw the next game begin.
#include <cstdint>
#include <filesystem>
#include <string>

#include "pgn/pgn_header.h"
#include "pgn/pgn_reader.h"

namespace tav::games {

// Longest header a game read at its offset may have.
inline constexpr std::int64_t kMaxHeaderBytes = 64 * 1024;

// The reader options of the index: "e4(" is one symbol, comments are not
// kept, only the main-line plies that fill the move-order key are played
// and variations are passed over.
pgn::PGNReaderOptions IndexReaderOptions();

// Whether a game starts from the initial position: no FEN tag, or one that
// gives exactly the initial position.
bool StartsFromInitialPosition(const pgn::PGNGameHeader& header);

// Reads the games of one PGN file at their offsets; the file is opened
// read-only. Throws EFileProblem when it cannot be opened.
class TGameFileReader {
 public:
  explicit TGameFileReader(const std::filesystem::path& pgnFile);
  ~TGameFileReader();
  TGameFileReader(const TGameFileReader&) = delete;
  TGameFileReader& operator=(const TGameFileReader&) = delete;

  // Reads the header of the game at `offset`. False for a damaged game: no
  // "[" at the offset, a header longer than kMaxHeaderBytes, or a read error.
  bool ReadHeader(std::int64_t offset, pgn::PGNGameHeader& header);
  // The game's bytes from its first "[" to where the next game begins (or
  // the end of the file), without the blank lines and spaces at its end.
  // False for a damaged game, as for ReadHeader.
  bool ReadGameText(std::int64_t offset, std::string& text);

 private:
  bool SeekGame(std::int64_t offset);

  pgn::TPGNGameReader fReader;
  int fFd = -1;  // for the raw bytes of a game
};

}  // namespace tav::games
