// Commands over the ebook store: ebook create, info, add, show.
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command.h"
#include "cli/console.h"
#include "core/fen.h"
#include "core/notation.h"
#include "core/parser.h"
#include "core/utils.h"
#include "store/book45.h"
#include "store/record_codec.h"

namespace tav::cli {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// {"name": "kEqual", "meaning": "the position is equal"}
json RateJson(InformantRateType rate) {
  // This produces the {name, meaning} object that RateText below turns back into "name (meaning)".
  return {{"name", InformantRateName(rate)}, {"meaning", InformantRateMeaning(rate)}};
}

std::string RateText(const json& rate) {
  return rate["name"].get<std::string>() + " (" + rate["meaning"].get<std::string>() + ")";
}

// The no-assessment value becomes JSON null, and AssessmentText maps null back to "none", so text
// and JSON output agree.
json AssessmentJson(int assessment) {
  return assessment == kNoNumericAssessment ? json(nullptr) : json(assessment);
}

std::string AssessmentText(const json& assessment) {
  return assessment.is_null() ? "none" : NumericAssessmentText(assessment.get<int>());
}

int RunCreate(Invocation& call) {
  call.ExpectArguments(1, 1, "one file name");
  const std::string& file = call.args[0];
  // An existing file is refused before any book object is made.
  if (fs::exists(file)) throw UsageError("the file already exists: " + file);
  TBook45 book(call.console);
  book.CreateDatabase(file);
  std::cout << file << ": new ebook, data version " << 106 << "\n";
  return 0;
}

int RunInfo(Invocation& call) {
  call.ExpectArguments(1, 1, "one file name");
  TBook45 book(call.console);
  OpenEbook(book, call.args[0], true);
  // The JSON object is built once, and the text output below reads from the same object, so both
  // forms always show the same values.
  const json info = {{"file", book.GetFileName()},
                     {"data_version", book.GetDataVersion()},
                     {"positions", book.NumberOfPositions()},
                     {"names", book.NumberOfBoardNames()},
                     {"tags", book.NumberOfBoardTags()},
                     {"training_records", book.NumberOfTrainingPositions()},
                     {"read_only", book.EbookPreferences().ReadOnly}};
  if (call.Json()) {
    call.WriteJson(info);
    return 0;
  }
  // The count fields are read back as 64-bit integers and printed with thousands separators.
  auto count = [&](const char* field) {
    return ThousandsSeparated(info[field].get<std::int64_t>());
  };
  std::cout << "file: " << info["file"].get<std::string>() << "\n"
            << "data version: " << info["data_version"] << "\n"
            << "positions: " << count("positions") << "\n"
            << "names: " << count("names") << "\n"
            << "tags: " << count("tags") << "\n"
            << "training records: " << count("training_records") << "\n"
            << "read only: " << (info["read_only"].get<bool>() ? "yes" : "no") << "\n";
  return 0;
}

// Plays the moves from the starting position as the ebook window does when
// they are played on its board: each move that is not yet a candidate is
// added and its new position stored with the rates, opening code and
// certainty of the position before it; every position reached records the
// move that led into it. All or nothing: one transaction. Returns a line per
// move.
std::vector<std::string> AddLine(TBook45& book, const std::vector<ChessMoveType>& moves,
                                 const std::vector<std::string>& notations) {
  std::vector<std::string> report;
  TBook45Transaction transaction(book);
  // The walk starts from the initial board, and the stored record of each position is loaded
  // before its move is played.
  ChessBoardType board = InitialBoard();
  TPositionInformation current;
  current.Board = board;
  book.FillInEverything(current);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const ChessMoveType& move = moves[i];
    // next is computed while board still holds the position before the move.
    const bool known =
        CandidatesContainMove(move, current.NumberOfCandidates, current.CandidateArray);
    const ChessBoardType next = BoardAfterMove(board, move);
    if (!known) {
      // A full candidate list throws, which leaves the transaction uncommitted, so no move of the
      // line is kept.
      if (current.NumberOfCandidates >= kMaxCandidates)
        throw std::runtime_error("AddCandidate() No more candidates can be added.");
      // The post-increment takes the slot at the old count and grows the list by one.
      TCandidateRecord& added = current.CandidateArray[current.NumberOfCandidates++];
      added = TCandidateRecord{};
      added.Move = move;
      book.UpdateEverything(current);
      // The successor is stored with fields inherited from the current record only when it is not
      // yet in the ebook; an existing successor keeps its own record.
      if (!book.BoardExists(next)) book.UpdateEverything(InheritedRecord(current, next), nullptr);
    }
    // The unmove must be built from the board before the move, which is why it is made before
    // board is replaced.
    const TUnMove way = MakeUnMove(board, move);
    board = next;
    // current is reset before loading, so no field of the previous position carries over into the
    // new one.
    current = TPositionInformation{};
    current.Board = board;
    book.FillInEverything(current);
    // A missing uncandidate is added only when there is room; a full list is skipped silently,
    // unlike a full candidate list.
    if (!UnCandidatesContainUnMove(way, current.NumberOfUnCandidates, current.UnCandidateArray) &&
        current.NumberOfUnCandidates < kMaxCandidates) {
      current.UnCandidateArray[current.NumberOfUnCandidates++] = way;
      book.UpdateEverything(current);
    }
    report.push_back(notations[i] + (known ? ": already a candidate" : ": candidate added"));
  }
  // Without this commit, the transaction does not apply the line's changes.
  transaction.Commit();
  return report;
}

// Every move is resolved and named before the ebook is opened. Adding the line runs inside
// AddLine's transaction. On any exception the book is closed and the exception is rethrown, so a
// failed add reports only the error.
int RunAdd(Invocation& call) {
  call.ExpectArguments(2, SIZE_MAX, "a file name and at least one move");
  // Resolve every move first, so that bad input changes nothing.
  std::vector<ChessMoveType> moves;
  std::vector<std::string> notations;
  {
    TChessParser parser;
    for (std::size_t i = 1; i < call.args.size(); ++i) {
      moves.push_back(ReadMove(parser, call.args[i], i));
      // The notation is taken before MakeMoveNotation advances the parser, so each notation is
      // written in the position where its move is played.
      notations.push_back(parser.NotationFor(moves.back()));
      parser.MakeMoveNotation();
    }
  }
  TBook45 book(call.console);
  OpenEbook(book, call.args[0], false);
  std::vector<std::string> report;
  try {
    report = AddLine(book, moves, notations);
  } catch (...) {
    book.CloseDatabase();  // rolled back; closing now also skips the preferences save
    throw;
  }
  for (const std::string& line : report) std::cout << line << "\n";
  std::cout << "positions: " << ThousandsSeparated(book.NumberOfPositions()) << "\n";
  return 0;
}

// The stored record of a position, as ebook show reports it.
json PositionJson(TBook45& book, const ChessBoardType& board) {
  // A position that is not in the ebook is an error, not an empty record.
  TPositionInformation info;
  info.Board = board;
  if (!book.BoardExists(board)) throw std::runtime_error("the position is not in the ebook");
  book.FillInEverything(info);
  TChessParser parser;
  json candidates = json::array();
  for (int i = 0; i < info.NumberOfCandidates; ++i) {
    const TCandidateRecord& c = info.CandidateArray[i];
    // The parser is reset to this position for each candidate, so every notation is computed from
    // the same board.
    parser.SetBoard(board);
    const std::string notation = parser.NotationFor(c.Move);
    json marks = json::array();
    if (c.GreenHighlight) marks.push_back("green");
    if (c.YellowHighlight) marks.push_back("yellow");
    if (c.RedHighlight) marks.push_back("red");
    json successor = nullptr;
    InformantRateType rate = kNoRate;
    int assessment = kNoNumericAssessment;
    std::uint16_t positions = 0;
    // An empty notation means the stored move is not legal here; such candidates get null SAN, and
    // no successor lookup is made for them.
    if (!notation.empty() && book.GetBacksolveInformationForThisBoard(
                                 BoardAfterMove(board, c.Move), rate, assessment, positions)) {
      successor = {{"rate", RateJson(rate)},
                   {"numeric_assessment", AssessmentJson(assessment)},
                   {"variations_in_tree", positions}};
    }
    candidates.push_back({{"san", notation.empty() ? json(nullptr) : json(notation)},
                          {"uci", CoordinateMove(c.Move)},
                          {"diacritic", DiacriticText(c.Move.Diacritic)},
                          {"marks", std::move(marks)},
                          {"successor", std::move(successor)}});
  }
  json uncandidates = json::array();
  for (int i = 0; i < info.NumberOfUnCandidates; ++i) {
    const TUnMove& u = info.UnCandidateArray[i];
    // For each uncandidate, the earlier position is rebuilt with ApplyUnMove and the move is
    // reconstructed from its squares. A pawn arriving on rank 0 or 7 is a promotion, and the
    // promotion piece is whatever now stands on the destination square.
    const ChessBoardType before = ApplyUnMove(board, u);
    ChessMoveType move{u.FromSquare, u.ToSquare, 0, kNoDiacritic};
    const int toRank = RankOf(u.ToSquare);
    if (WhiteCodeOf(u.FromSquarePiece) == kWhitePawn && (toRank == 0 || toRank == 7))
      move.PromotionPiece = GetPiece(board, u.ToSquare);
    std::string notation;
    try {
      parser.SetBoard(before);
      notation = parser.NotationFor(move);
    } catch (const EDatabaseProblem&) {
    }
    uncandidates.push_back({{"san", notation.empty() ? json(nullptr) : json(notation)},
                            {"uci", CoordinateMove(move)},
                            {"from", GetEPDString(before)}});
  }
  return {{"fen", GetEPDString(board)},
          {"static_rate", RateJson(info.StaticInformantRate)},
          {"backsolved_rate", RateJson(info.BacksolvedInformantRate)},
          {"numeric_assessment", AssessmentJson(info.NumericAssessment)},
          {"certainty", info.Certainty},
          {"opening_code", info.OpeningCode},
          {"variations_in_tree", info.TotalVariationsInTree},
          {"comment", info.fComments},
          {"candidates", std::move(candidates)},
          {"uncandidates", std::move(uncandidates)}};
}

// Black moves are prefixed with "..." when the FEN shows " w " is absent. Candidates with null SAN
// are printed in coordinates as not legal. Marks are joined with leading spaces and the first
// space is cut, so ["green","red"] prints as "[green red]".
void PrintPosition(const json& p) {
  std::cout << "position: " << p["fen"].get<std::string>() << "\n"
            << "static rate: " << RateText(p["static_rate"]) << "\n"
            << "backsolved rate: " << RateText(p["backsolved_rate"]) << "\n"
            << "numeric assessment: " << AssessmentText(p["numeric_assessment"]) << "\n"
            << "certainty: " << p["certainty"] << "\n"
            << "opening code: " << p["opening_code"].get<std::string>() << "\n"
            << "variations in tree: " << p["variations_in_tree"] << "\n"
            << "comment:" << (p["comment"].empty() ? " (none)" : "") << "\n";
  for (const json& line : p["comment"]) std::cout << "  " << line.get<std::string>() << "\n";
  std::cout << "candidates: " << p["candidates"].size() << "\n";
  const bool whiteOnMove = p["fen"].get<std::string>().find(" w ") != std::string::npos;
  int number = 0;
  for (const json& c : p["candidates"]) {
    std::cout << "  " << ++number << ". ";
    if (c["san"].is_null()) {
      std::cout << c["uci"].get<std::string>() << " (not legal here)\n";
      continue;
    }
    std::cout << (whiteOnMove ? "" : "...") << c["san"].get<std::string>()
              << c["diacritic"].get<std::string>();
    std::string marks;
    for (const json& mark : c["marks"]) marks += " " + mark.get<std::string>();
    if (!marks.empty()) std::cout << " [" << marks.substr(1) << "]";
    const json& next = c["successor"];
    if (next.is_null()) {
      std::cout << "  successor: not in the ebook\n";
    } else {
      std::cout << "  successor: " << RateText(next["rate"]) << ", assessment "
                << AssessmentText(next["numeric_assessment"]) << ", "
                << ThousandsSeparated(next["variations_in_tree"].get<std::int64_t>())
                << " in tree\n";
    }
  }
  std::cout << "uncandidates: " << p["uncandidates"].size() << "\n";
  number = 0;
  for (const json& u : p["uncandidates"]) {
    const std::string from = u["from"].get<std::string>();
    std::cout << "  " << ++number << ". "
              << (u["san"].is_null() ? u["uci"].get<std::string>()
                                     : (from.find(" w ") != std::string::npos ? "" : "...") +
                                           u["san"].get<std::string>())
              << " from " << from << "\n";
  }
}

int RunShow(Invocation& call) {
  call.ExpectArguments(1, SIZE_MAX, "a file name, a position and moves");
  // With only the file name given, the initial position is shown; otherwise the remaining
  // arguments are read as a position followed by moves.
  const ChessBoardType board = call.args.size() > 1
                                   ? ReadPositionAndMoves({call.args.begin() + 1, call.args.end()})
                                   : InitialBoard();
  TBook45 book(call.console);
  OpenEbook(book, call.args[0], true);
  const json position = PositionJson(book, board);
  if (call.Json()) {
    call.WriteJson(position);
  } else {
    PrintPosition(position);
  }
  return 0;
}

// These registrar names contain a space, so each one names a subcommand of ebook.
const Registrar kCreate{
    {.name = "ebook create",
     .usage = "<file>",
     .summary = "creates a new empty ebook (an existing file is never replaced)",
     .example = "tavolin-cli ebook create repertoire.4MD",
     .run = RunCreate}};
const Registrar kInfo{{.name = "ebook info",
                       .usage = "<file>",
                       .summary = "data version, numbers of positions, names, tags and training "
                                  "records, read-only flag",
                       .example = "tavolin-cli ebook info repertoire.4MD --json",
                       .json = "one object {file, data_version, positions, names, tags, "
                               "training_records, read_only}",
                       .run = RunInfo}};
// The example's "Nf3!" carries a diacritic, which ReadMove accepts along with the move.
const Registrar kAdd{{.name = "ebook add",
                      .usage = "<file> <move...>",
                      .summary = "plays the moves from the starting position and stores each as a "
                                 "candidate, as playing them on the board does",
                      .example = "tavolin-cli ebook add repertoire.4MD e4 e5 Nf3!",
                      .run = RunAdd}};
const Registrar kShow{
    {.name = "ebook show",
     .usage = "<file> [<FEN|startpos> [move...]]",
     .summary = "the stored record of a position: rates, assessment, certainty, opening code, "
                "comment, candidates and uncandidates",
     .example = "tavolin-cli ebook show repertoire.4MD startpos e4",
     .json = "one object {fen, static_rate, backsolved_rate, numeric_assessment, certainty, "
             "opening_code, variations_in_tree, comment: [line], candidates: [{san, uci, "
             "diacritic, marks, successor: {rate, numeric_assessment, variations_in_tree} or "
             "null}], uncandidates: [{san, uci, from}]}; a rate is {name, meaning}",
     .run = RunShow}};

}  // namespace
}  // namespace tav::cli
