/*
 * Turns a PGN game's tags into PGNGameHeader fields and derives two things from them: the rate a
 * raw Result string implies, and the comment lines the import adds. Assign converts each known tag
 * value to UTF-8 and cuts it to its character limit. RawResult alone is kept as read, for
 * ResultRate. HeaderCommentLines uses DateForComment for its date part.
 */
#include "pgn/pgn_header.h"

#include "core/utils.h"
#include "pgn/pgn_text.h"

namespace tav::pgn {

void PGNGameHeader::Assign(const std::vector<PGNTag>& tags) {
  for (const PGNTag& tag : tags) {
    // Stays null for a tag not in the list, which is then ignored.
    std::string* field = nullptr;
    if (tag.name == "Result") {
      field = &Result;
      // Unlike Result, not converted to UTF-8 and not cut.
      RawResult = tag.value;
    } else if (tag.name == "Site") {
      field = &Site;
    } else if (tag.name == "Date") {
      field = &Date;
    } else if (tag.name == "Round") {
      field = &Round;
    } else if (tag.name == "White") {
      field = &White;
    } else if (tag.name == "Black") {
      field = &Black;
    } else if (tag.name == "Event") {
      field = &Event;
    } else if (tag.name == "FEN") {
      field = &FEN;
    } else if (tag.name == "ECO") {
      field = &ECO;
    }
    // A FEN is kept whole: cut, it would name another position or none.
    const std::size_t limit = field == &FEN ? kFENCharacters : kTagValueCharacters;
    if (field) *field = CutToCharacters(PGNBytesToUtf8(tag.value), limit);
  }
}

InformantRateType ResultRate(std::string_view r) {
  // A half as one byte: 0xAB in the DOS code page, 0xBD in Windows-1252;
  // as UTF-8 it is C2 BD.
  static const std::string_view kDraws[] = {
      "draw",        "1/2-1/2",           "1/2",
      "(draw)",      "(1/2-1/2)",         "(1/2)",
      "\xAB-\xAB",   "(\xAB-\xAB)",       "\xBD-\xBD",
      "(\xBD-\xBD)", "\xC2\xBD-\xC2\xBD", "(\xC2\xBD-\xC2\xBD)"};
  // Exact whole-string matches only: "1/2-1/2 " with a trailing blank gives kNoRate.
  for (std::string_view d : kDraws) {
    if (r == d) return kEqual;
  }
  if (r == "1-0" || r == "(1-0)") return kWhiteWins;
  if (r == "0-1" || r == "(0-1)") return kBlackWins;
  return kNoRate;
}

std::string DateForComment(const std::string& date) {
  // Counted and cut in characters: a date of other characters than digits
  // is never cut inside one.
  std::u32string d;
  for (char32_t c : DecodeUtf8(date)) {
    if (c != U'.' && c != U'?') d += c;
  }
  const auto part = [&](std::size_t from, std::size_t count) {
    return EncodeUtf8(d.substr(from, count));
  };
  if (d.size() == 8) return part(0, 4) + "-" + part(4, 2) + "-" + part(6, 2);
  if (d.size() == 6) return part(0, 4) + "-" + part(4, 2);
  return EncodeUtf8(d);
}

std::vector<std::string> HeaderCommentLines(const PGNGameHeader& h) {
  // Empty when the value equals the tag's default, else text and one blank; the value, not text,
  // is compared, so Round is checked without its "Round " prefix.
  auto part = [](const std::string& value, const char* byDefault, const std::string& text) {
    return value == byDefault ? std::string() : text + " ";
  };
  const auto named = [](const std::string& value) { return !value.empty() && value != "?"; };
  std::vector<std::string> lines;
  // Example: White "A", Black and Event "?" give "A-? ", with a trailing blank and no event.
  if (named(h.White) || named(h.Black) || named(h.Event))
    lines.push_back(h.White + "-" + h.Black + " " + part(h.Event, "?", h.Event));
  // Unlike named, part does not treat an empty value as unset: an empty Site adds a lone blank and
  // an empty Round adds "Round  ".
  std::string line2 = part(h.Result, "*", h.Result) + part(h.Site, "?", h.Site) +
                      part(h.Round, "?", "Round " + h.Round) +
                      part(h.Date, "????.??.??", DateForComment(h.Date));
  // Empty only when result, site, round and date all equal their defaults.
  if (!line2.empty()) lines.push_back(line2);
  return lines;
}

}  // namespace tav::pgn
