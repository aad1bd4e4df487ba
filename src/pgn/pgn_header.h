#pragma once
// The header of one PGN game as the readers use it: the tags they know, the
// rate a Result tag implies, and the two comment lines the import can add.
#include <string>
#include <string_view>
#include <vector>

#include "core/codes.h"
#include "pgn/pgn_scanner.h"

namespace tav::pgn {

// Header values are kept to this many characters, a FEN to its longest form.
inline constexpr std::size_t kTagValueCharacters = 80;
inline constexpr std::size_t kFENCharacters = 255;

struct PGNGameHeader {
  // UTF-8, each at most kTagValueCharacters characters (the FEN at most
  // kFENCharacters); the defaults stand
  // for tags the game does not have.
  std::string Event = "?";
  std::string Site = "?";
  std::string Date = "????.??.??";
  std::string Round = "?";
  std::string White = "?";
  std::string Black = "?";
  std::string Result = "*";
  std::string FEN;
  std::string ECO;
  // The Result value's bytes as read: some writers put a half as one byte.
  std::string RawResult = "*";

  // Takes the known tags (exact, case-sensitive names) from a header; for a
  // tag given twice the later value counts.
  void Assign(const std::vector<PGNTag>& tags);
};

// kEqual for the draw forms ("draw", "1/2-1/2", "1/2", "(draw)", "(1/2-1/2)",
// "(1/2)" and the half written as one byte or as UTF-8), kWhiteWins for
// "1-0" and "(1-0)", kBlackWins for "0-1" and "(0-1)", else kNoRate.
// Case-sensitive: "Draw" gives kNoRate.
InformantRateType ResultRate(std::string_view rawResult);

// A Date value as comments show it: "." and "?" removed, then 8 characters
// become year-month-day and 6 year-month; anything else stays as it is.
std::string DateForComment(const std::string& date);

// The lines the import adds to a game's last position: "White-Black " with
// the event, when a player or the event is named, and result, site, round
// and date, when any of them is given; each part only when its tag differs
// from the default, each followed by one blank.
std::vector<std::string> HeaderCommentLines(const PGNGameHeader& header);

}  // namespace tav::pgn
