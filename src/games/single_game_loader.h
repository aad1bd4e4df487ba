#pragma once
// Reading one game into a working ebook: every legal move of the game (main
// line and variations, nested up to 12 deep) becomes a candidate of the
// position it was played from, in the order read, so that the game's own
// move comes first and its variations follow; comments, move symbols and
// position rates go with them. The main line and the header come back to
// the caller, which replays the game over the ebook.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/interfaces.h"
#include "pgn/pgn_header.h"
#include "store/book45.h"

namespace tav::games {

enum GameResultType : int {
  kGameResultUnknown = 0,
  kWhiteWon = 1,
  kBlackWon = 2,
  kDraw = 3,
};

// A game's header as the game window shows and saves it.
struct TPGNHeader {
  std::string Event = "?";
  std::string Site = "?";
  std::string DateYear = "????";
  std::string DateMonth = "??";
  std::string DateDay = "??";
  std::string Round = "?";
  std::string WhitePlayerName = "?";
  std::string BlackPlayerName = "?";
  std::string ECO;
  std::string FEN;
  GameResultType Result = kGameResultUnknown;

  // The header of the tags read: the Date split into its parts (characters
  // 1-4, 6-7 and 9-10), the Result into a result; the ECO tag is not read.
  static TPGNHeader FromTags(const pgn::PGNGameHeader& tags);
};

// Main-line plies a loaded game keeps.
inline constexpr int kMaxGamePlies = kMaxPlies;

struct TLoadedGame {
  TPGNHeader Header;
  ChessBoardType InitialBoard;
  std::vector<ChessMoveType> Moves;  // the main line, ply 1 first
  bool Cut = false;                  // the game had more than kMaxGamePlies plies
};

class TPGNSingleGameLoader {
 public:
  // progress shows "Loading PGN Game..." and carries its Stop button.
  TPGNSingleGameLoader(TBook45& book, Prompts& prompts, Progress& progress);

  // Reads the first game of the file into the open ebook and makes the
  // game's first position the ebook's bookmark. A stop asked for through
  // the progress keeps the main-line plies read until then. Nothing (after one message)
  // when the file cannot be opened, is empty or holds no game, or when the
  // game's FEN tag gives no playable position. Store errors propagate.
  std::optional<TLoadedGame> Import(const std::filesystem::path& pgnFileName);

 private:
  class Listener;

  TBook45& fBook;
  Prompts& fPrompts;
  Progress& fProgress;
};

// The one message for a game whose FEN tag cannot be used, naming the game.
std::string BadFENMessage(const pgn::PGNGameHeader& tags);

}  // namespace tav::games
