// Commands over the ebook store: ebook create, info, add, show.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command.h"
#include "core/fen.h"
#include "core/notation.h"
#include "core/parser.h"
#include "core/utils.h"
#include "store/book45.h"
#include "store/record_codec.h"

namespace tav::cli {
namespace {

namespace fs = std::filesystem;

// Store messages go to standard error once the command is over; a message
// that only repeats the error the command ends with is dropped, so a failure
// is one line.
class CliPrompts : public Prompts {
 public:
  void Message(const std::string& text) override { fLines.push_back(text); }
  void Information(const std::string& text) override { fLines.push_back(text); }
  void Error(const std::string& text) override { fLines.push_back(text); }
  Answer Question(const std::string& text, bool) override {
    fLines.push_back(text);
    return Answer::kNo;
  }
  Answer Confirm(const std::string& text) override {
    fLines.push_back(text);
    return Answer::kCancel;
  }
  void Beep() override {}
  void Flush(const std::string& failure = "") {
    for (std::string line : fLines) {
      if (line == failure) continue;
      for (char& c : line)
        if (c == '\r') c = ' ';
      std::cerr << line << "\n";
    }
    fLines.clear();
  }

 private:
  std::vector<std::string> fLines;
};

// Runs a command body with the store's messages shown around it.
int WithPrompts(const std::function<int(CliPrompts&)>& body) {
  CliPrompts prompts;
  try {
    const int status = body(prompts);
    prompts.Flush();
    return status;
  } catch (const ENotAnEbook& e) {
    prompts.Flush(e.what());
    throw UsageError(e.what());
  } catch (const std::exception& e) {
    prompts.Flush(e.what());
    throw;
  }
}

void RequireFile(const std::string& file) {
  if (!fs::is_regular_file(file)) throw UsageError("no such file: " + file);
}

std::string Yes(bool b) {
  return b ? "yes" : "no";
}

std::string RateText(InformantRateType rate) {
  return InformantRateName(rate) + " (" + InformantRateMeaning(rate) + ")";
}

std::string AssessmentText(int assessment) {
  return assessment == kNoNumericAssessment ? "none" : NumericAssessmentText(assessment);
}

int RunCreate(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError("expects one file name");
  const std::string& file = args[0];
  if (fs::exists(file)) throw UsageError("the file already exists: " + file);
  return WithPrompts([&](CliPrompts& prompts) {
    TBook45 book(prompts);
    book.CreateDatabase(file);
    std::cout << file << ": new ebook, data version " << 106 << "\n";
    return 0;
  });
}

int RunInfo(const std::vector<std::string>& args) {
  if (args.size() != 1) throw UsageError("expects one file name");
  RequireFile(args[0]);
  return WithPrompts([&](CliPrompts& prompts) {
    TBook45 book(prompts);
    book.OpenDatabaseReadOnly(args[0]);
    std::cout << "file: " << book.GetFileName() << "\n"
              << "data version: " << book.GetDataVersion() << "\n"
              << "positions: " << ThousandsSeparated(book.NumberOfPositions()) << "\n"
              << "names: " << ThousandsSeparated(book.NumberOfBoardNames()) << "\n"
              << "tags: " << ThousandsSeparated(book.NumberOfBoardTags()) << "\n"
              << "training records: " << ThousandsSeparated(book.NumberOfTrainingPositions())
              << "\n"
              << "read only: " << Yes(book.EbookPreferences().ReadOnly) << "\n";
    return 0;
  });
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
  ChessBoardType board = InitialBoard();
  TPositionInformation current;
  current.Board = board;
  book.FillInEverything(current);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    const ChessMoveType& move = moves[i];
    const bool known =
        CandidatesContainMove(move, current.NumberOfCandidates, current.CandidateArray);
    const ChessBoardType next = BoardAfterMove(board, move);
    if (!known) {
      if (current.NumberOfCandidates >= kMaxCandidates)
        throw std::runtime_error("AddCandidate() No more candidates can be added.");
      TCandidateRecord& added = current.CandidateArray[current.NumberOfCandidates++];
      added = TCandidateRecord{};
      added.Move = move;
      book.UpdateEverything(current);
      if (!book.BoardExists(next)) {
        TPositionInformation fresh;
        fresh.Board = next;
        fresh.StaticInformantRate = current.StaticInformantRate;
        fresh.BacksolvedInformantRate = current.BacksolvedInformantRate;
        fresh.OpeningCode = current.OpeningCode;
        fresh.Certainty = current.Certainty;
        fresh.TotalVariationsInTree = 1;
        book.UpdateEverything(fresh, nullptr);
      }
    }
    const TUnMove way = MakeUnMove(board, move);
    board = next;
    current = TPositionInformation{};
    current.Board = board;
    book.FillInEverything(current);
    if (!UnCandidatesContainUnMove(way, current.NumberOfUnCandidates, current.UnCandidateArray) &&
        current.NumberOfUnCandidates < kMaxCandidates) {
      current.UnCandidateArray[current.NumberOfUnCandidates++] = way;
      book.UpdateEverything(current);
    }
    report.push_back(notations[i] + (known ? ": already a candidate" : ": candidate added"));
  }
  transaction.Commit();
  return report;
}

int RunAdd(const std::vector<std::string>& args) {
  if (args.size() < 2) throw UsageError("expects a file name and at least one move");
  RequireFile(args[0]);
  // Resolve every move first, so that bad input changes nothing.
  std::vector<ChessMoveType> moves;
  std::vector<std::string> notations;
  {
    TChessParser parser;
    for (std::size_t i = 1; i < args.size(); ++i) {
      moves.push_back(ReadMove(parser, args[i], i));
      notations.push_back(parser.NotationFor(moves.back()));
      parser.MakeMoveNotation();
    }
  }
  return WithPrompts([&](CliPrompts& prompts) {
    TBook45 book(prompts);
    book.OpenDatabase(args[0]);
    if (book.GetReadOnly()) throw std::runtime_error("This book was opened \"read only.\"");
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
  });
}

int RunShow(const std::vector<std::string>& args) {
  if (args.empty()) throw UsageError("expects a file name, a position and moves");
  RequireFile(args[0]);
  TChessParser parser;
  parser.SetBoard(args.size() > 1 ? ReadPosition(args[1]) : InitialBoard());
  for (std::size_t i = 2; i < args.size(); ++i) {
    ReadMove(parser, args[i], i - 1);
    parser.MakeMoveNotation();
  }
  const ChessBoardType board = parser.GetBoard();
  return WithPrompts([&](CliPrompts& prompts) {
    TBook45 book(prompts);
    book.OpenDatabaseReadOnly(args[0]);
    TPositionInformation info;
    info.Board = board;
    if (!book.BoardExists(board)) throw std::runtime_error("the position is not in the ebook");
    book.FillInEverything(info);
    std::cout << "position: " << GetEPDString(board) << "\n"
              << "static rate: " << RateText(info.StaticInformantRate) << "\n"
              << "backsolved rate: " << RateText(info.BacksolvedInformantRate) << "\n"
              << "numeric assessment: " << AssessmentText(info.NumericAssessment) << "\n"
              << "certainty: " << info.Certainty << "\n"
              << "opening code: " << info.OpeningCode << "\n"
              << "variations in tree: " << info.TotalVariationsInTree << "\n"
              << "comment:" << (info.fComments.empty() ? " (none)" : "") << "\n";
    for (const std::string& line : info.fComments) std::cout << "  " << line << "\n";
    std::cout << "candidates: " << int(info.NumberOfCandidates) << "\n";
    const std::string dots = board.WhiteOnMove ? "" : "...";
    for (int i = 0; i < info.NumberOfCandidates; ++i) {
      const TCandidateRecord& c = info.CandidateArray[i];
      parser.SetBoard(board);
      std::string notation = parser.NotationFor(c.Move);
      std::cout << "  " << i + 1 << ". ";
      if (notation.empty()) {
        std::cout << CoordinateMove(c.Move) << " (not legal here)\n";
        continue;
      }
      AppendDiacritic(notation, c.Move.Diacritic);
      std::cout << dots << notation;
      std::string marks;
      if (c.GreenHighlight) marks += " green";
      if (c.YellowHighlight) marks += " yellow";
      if (c.RedHighlight) marks += " red";
      if (!marks.empty()) std::cout << " [" << marks.substr(1) << "]";
      InformantRateType rate = kNoRate;
      int assessment = kNoNumericAssessment;
      std::uint16_t positions = 0;
      if (book.GetBacksolveInformationForThisBoard(BoardAfterMove(board, c.Move), rate, assessment,
                                                   positions))
        std::cout << "  successor: " << RateText(rate) << ", assessment "
                  << AssessmentText(assessment) << ", " << ThousandsSeparated(positions)
                  << " in tree\n";
      else
        std::cout << "  successor: not in the ebook\n";
    }
    std::cout << "uncandidates: " << int(info.NumberOfUnCandidates) << "\n";
    for (int i = 0; i < info.NumberOfUnCandidates; ++i) {
      const TUnMove& u = info.UnCandidateArray[i];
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
      std::cout << "  " << i + 1 << ". "
                << (notation.empty() ? CoordinateMove(move)
                                     : (before.WhiteOnMove ? "" : "...") + notation)
                << " from " << GetEPDString(before) << "\n";
    }
    return 0;
  });
}

const Registrar kCreate{{"ebook create", "<file>", "creates a new empty ebook", RunCreate}};
const Registrar kInfo{{"ebook info", "<file>",
                       "data version, numbers of positions, names, tags and training records, "
                       "read-only flag",
                       RunInfo}};
const Registrar kAdd{{"ebook add", "<file> <move...>",
                      "plays the moves from the starting position and stores each as a "
                      "candidate, as playing them on the board does",
                      RunAdd}};
const Registrar kShow{{"ebook show", "<file> [<FEN|startpos> [move...]]",
                       "the stored record of a position: rates, assessment, certainty, opening "
                       "code, comment, candidates and uncandidates",
                       RunShow}};

}  // namespace
}  // namespace tav::cli
