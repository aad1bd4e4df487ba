#include "pgn/pgn_export.h"

#include <memory>
#include <string_view>

#include "core/board_key.h"
#include "core/codes.h"
#include "core/errors.h"
#include "core/fen.h"
#include "core/output_file.h"
#include "core/utils.h"
#include "store/record_codec.h"

namespace tav::pgn {
namespace {

constexpr std::size_t kTagValueCharacters = 80;
constexpr std::size_t kLineWidth = 77;

std::string WithoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != ' ') out += c;
  }
  return out;
}

// The value when it is a whole number in [low, high], else -1.
int NumberIn(const std::string& s, int low, int high) {
  if (s.empty() || s.size() > 9) return -1;
  int value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value >= low && value <= high ? value : -1;
}

std::string TwoDigits(int value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

std::string OrQuestionMark(const std::string& s) {
  return s.empty() ? "?" : s;
}

constexpr const char* kOpenEbook =
    "The export file is an ebook that is open. Choose another file.\r";

// Opens the export target: a file written whole when the export ends, so a
// failed export leaves the previous file as it was. Never an ebook that is
// open (the ebook being exported among them): replacing it would destroy it.
// Appending to a file that does not end with a line break starts on a fresh
// line first; withBlankLine also leaves one empty line between the old text
// and the new. Null, after the message, when the file cannot be written.
std::unique_ptr<TOutputFile> OpenExportFile(Prompts& prompts, const std::string& fileName,
                                            bool replace, bool withBlankLine,
                                            const std::string& cannotOpen) {
  if (TBook45::IsOpenEbook(fileName)) {
    prompts.Message(kOpenEbook + fileName);
    return nullptr;
  }
  std::unique_ptr<TOutputFile> file;
  try {
    file = std::make_unique<TOutputFile>(
        fileName, replace ? TOutputFile::Mode::kReplace : TOutputFile::Mode::kAppend);
  } catch (const EFileProblem&) {
    prompts.Message(cannotOpen);
    return nullptr;
  }
  const std::string tail = replace ? "" : file->Tail(2);
  if (tail.empty()) return file;
  if (tail.back() != '\n') file->Write("\n");
  if (withBlankLine && tail != "\n\n") file->Write("\n");
  return file;
}

// Puts the text in place; the file is as it was when that fails.
void CloseExportFile(TOutputFile& file) {
  try {
    file.Commit();
  } catch (const EFileProblem& e) {
    throw EFileProblem("There was a problem writing the export file.\r" + std::string(e.what()));
  }
}

// A record that cannot be read because it is damaged, as opposed to a store
// that cannot be read at all (an I/O error, a lock).
bool IsDamagedRecord(const std::exception& e) {
  if (const auto* failed = dynamic_cast<const sql::SqliteError*>(&e)) return failed->DamagedFile();
  return dynamic_cast<const EDatabaseProblem*>(&e) || dynamic_cast<const EAssertionFailed*>(&e);
}

std::string DamagedRecordMessage(const ChessBoardType& board, const std::exception& e) {
  return "The record of the position " + GetEPDString(board) +
         " is damaged: it is left out with the moves after it.\r" + e.what();
}

// The words of comment lines, as the exports write them. braceGlued: the
// closing brace is glued to the last word unless the last line ends in a
// blank (tree export); otherwise it is a token of its own.
std::vector<std::string> CommentTokens(const std::vector<std::string>& lines, bool treeExport) {
  std::vector<std::string> words;
  bool endsWithBlank = false;
  for (std::string line : lines) {
    if (line.empty()) continue;
    if (treeExport && line.find_first_of("()") != std::string::npos) line += ' ';
    for (char& c : line) {
      if (c == '{') c = '[';
      if (c == '}') c = ']';
      if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    std::size_t start = 0;
    while (start < line.size()) {
      std::size_t end = line.find(' ', start);
      if (end == std::string::npos) end = line.size();
      if (end > start) words.push_back(line.substr(start, end - start));
      start = end + 1;
    }
    if (line.find_first_not_of(' ') != std::string::npos) endsWithBlank = line.back() == ' ';
  }
  if (words.empty()) return words;
  words.front().insert(0, "{");
  if (treeExport && !endsWithBlank) {
    words.back() += "}";
  } else {
    words.push_back("}");
  }
  return words;
}

const char* kIllegalMove = "\rIllegal move found.";

// Event, Site, Date, Round, White, Black and Result.
std::string StandardTags(const TPGNExportOptions& o) {
  return TagLine("Event", OrQuestionMark(o.PGNExportEvent)) +
         TagLine("Site", OrQuestionMark(o.PGNExportSite)) + TagLine("Date", ExportDate(o)) +
         TagLine("Round", OrQuestionMark(WithoutBlanks(o.PGNExportRound))) +
         TagLine("White", OrQuestionMark(o.PGNExportWhite)) +
         TagLine("Black", OrQuestionMark(o.PGNExportBlack)) +
         TagLine("Result", ExportResult(o.PGNExportGameResult));
}

// SetUp and FEN for a game that does not begin at the initial position. The
// FEN is written whole: cut, it would name another position or none.
std::string SetUpTags(const ChessBoardType& board) {
  if (board == InitialBoard()) return "";
  return TagLine("SetUp", "1") + "[FEN \"" + GetEPDString(board) + " 1 0\"]\n";
}

}  // namespace

// Builds move-text lines of at most about 78 characters out of tokens; a
// token is never split.
class TPGNLineBuilder {
 public:
  // noBlankBefore: the one token that joins the previous one without a blank.
  TPGNLineBuilder(TOutputFile& file, std::string noBlankBefore)
      : fFile(file), fNoBlankBefore(std::move(noBlankBefore)) {}
  void Add(const std::string& token);
  // Writes out what is buffered.
  void Flush();

 private:
  TOutputFile& fFile;
  std::string fNoBlankBefore;
  std::string fBuffer;
  std::size_t fBufferWidth = 0;  // characters
};

std::string ExportDate(const TPGNExportOptions& o) {
  const int year = NumberIn(WithoutBlanks(o.PGNExportDateYear), 1400, 9999);
  const int month = NumberIn(WithoutBlanks(o.PGNExportDateMonth), 1, 12);
  const int day = NumberIn(WithoutBlanks(o.PGNExportDateDay), 1, 31);
  return (year < 0 ? "????" : std::to_string(year)) + "." + (month < 0 ? "??" : TwoDigits(month)) +
         "." + (day < 0 ? "??" : TwoDigits(day));
}

std::string ExportResult(int gameResult) {
  switch (gameResult) {
    case kExportResultWhiteWon:
      return "1-0";
    case kExportResultBlackWon:
      return "0-1";
    case kExportResultDraw:
      return "1/2-1/2";
    default:
      return "*";
  }
}

std::string TagLine(const std::string& name, const std::string& value) {
  std::string escaped;
  for (char c : CutToCharacters(value, kTagValueCharacters)) {
    if (c == '\r' || c == '\n') {
      escaped += ' ';
      continue;
    }
    if (c == '\\' || c == '"') escaped += '\\';
    escaped += c;
  }
  return "[" + name + " \"" + escaped + "\"]\n";
}

void TPGNLineBuilder::Add(const std::string& token) {
  const std::size_t width = CharacterCount(token);
  if (!fBuffer.empty() && fBufferWidth + width > kLineWidth) Flush();
  if (!fBuffer.empty() && token != fNoBlankBefore) {
    fBuffer += ' ';
    ++fBufferWidth;
  }
  fBuffer += token;
  fBufferWidth += width;
}

void TPGNLineBuilder::Flush() {
  if (fBuffer.empty()) return;
  fBuffer += '\n';
  fFile.Write(fBuffer);
  fBuffer.clear();
  fBufferWidth = 0;
}

TBookToPGNExporter::TBookToPGNExporter(TBook45& book, Prompts& prompts, Progress& progress)
    : fBook(book), fPrompts(prompts), fProgress(progress) {}

void TBookToPGNExporter::WriteHeader(const ChessBoardType& startingBoard,
                                     const TPGNExportOptions& o) {
  std::string h = "\n" + StandardTags(o);
  if (!o.PGNExportECO.empty() && o.PGNExportECO != "?") h += TagLine("ECO", o.PGNExportECO);
  h += SetUpTags(startingBoard);
  h += "\n";
  fFile->Write(h);
}

bool TBookToPGNExporter::Read(TPositionInformation& info) {
  if (fDamaged.count(info.Board)) return false;
  try {
    fBook.FillInEverything(info);
    return true;
  } catch (const std::exception& e) {
    if (!IsDamagedRecord(e)) throw;
    fDamaged.insert(info.Board);
    fPrompts.Message(DamagedRecordMessage(info.Board, e));
    return false;
  }
}

void TBookToPGNExporter::LoadNode(Node& node) {
  TPositionInformation info;
  info.Board = node.board;
  if (!Read(info)) {
    node.damaged = true;
    return;
  }
  node.rate = info.StaticInformantRate;
  if (fExportComments) node.comments = std::move(info.fComments);
  if (info.NumberOfCandidates == 0) return;
  fParser.SetBoard(node.board);
  for (int i = 0; i < info.NumberOfCandidates; ++i) {
    const ChessMoveType& move = info.CandidateArray[i].Move;
    std::string notation = fParser.NotationFor(move);
    if (notation.empty()) {
      // Found before anything of it is written; the rest of the tree goes on.
      // The number tells the walk's step that descends into it: 1 the only
      // candidate, 2 the first variation, 3 the main move after the
      // variations, 4 a later variation.
      const char* branch = info.NumberOfCandidates == 1 ? "1" : i == 0 ? "3" : i == 1 ? "2" : "4";
      fPrompts.Message(std::string("TBookToPGNExporter.DoANode() ") + branch + kIllegalMove);
      ++fIllegalMoves;
      continue;
    }
    node.candidates.push_back({move, std::move(notation)});
  }
}

void TBookToPGNExporter::WriteMove(const Candidate& c, bool opensVariation) {
  std::string token = opensVariation ? "(" : "";
  const int number = fDepth / 2 + 1;
  if (fNodeArray[fDepth].board.WhiteOnMove) {
    token += std::to_string(number) + ". ";
  } else if (opensVariation) {
    token += std::to_string(number) + "...";
  }
  token += c.notation;
  if (IsValidDiacritic(c.move.Diacritic) && c.move.Diacritic != kNoDiacritic) {
    token += " $" + std::to_string(DiacriticNag(c.move.Diacritic));
  }
  fLine->Add(token);
}

void TBookToPGNExporter::WriteRate(InformantRateType rate) {
  const int nag = InformantRateNag(rate);
  if (nag != 0) fLine->Add("$" + std::to_string(nag));
}

void TBookToPGNExporter::WriteComments(const std::vector<std::string>& lines) {
  for (const std::string& token : CommentTokens(lines, true)) fLine->Add(token);
}

void TBookToPGNExporter::Descend(const Candidate& c, bool writeRate) {
  Node child;
  child.board = BoardAfterMove(fNodeArray[fDepth].board, c.move);
  LoadNode(child);
  if (writeRate) WriteRate(child.rate);
  fNodeArray.push_back(std::move(child));
  ++fDepth;
}

void TBookToPGNExporter::Finished(const ChessBoardType& board) {
  fFinished.insert(board);
  ++fBoardsProcessedSoFar;
  if (fBoardsProcessedSoFar % 13 == 0) UpdateProgress();
}

void TBookToPGNExporter::UpdateProgress() {
  fProgress.Report(fBoardsProcessedSoFar, fTotalPositions, "");
  if (fProgress.StopRequested()) fStopped = true;
}

bool TBookToPGNExporter::DoANode() {
  Node& node = fNodeArray[fDepth];
  auto up = [this] {
    fNodeArray.pop_back();
    --fDepth;
    return fDepth >= 0;
  };
  if (node.startedVariation) {
    node.startedVariation = false;
    fLine->Add(")");
  }
  if (fFinished.count(node.board)) return up();
  for (int i = 0; i < fDepth; ++i) {
    if (fNodeArray[i].board == node.board) return up();
  }
  if (node.damaged) {
    fFinished.insert(node.board);  // left out, not written
    return up();
  }
  if (node.researched == 0) WriteComments(node.comments);
  const int n = static_cast<int>(node.candidates.size());
  // A line is written to at most 500 plies, as far as PGN readers follow it.
  if (n == 0 || fDepth >= kMaxPlies) {
    Finished(node.board);
    return up();
  }
  const int r = node.researched;
  if (r == 0) {
    WriteMove(node.candidates[0], false);
    if (n == 1) {
      node.researched = 1;
      Finished(node.board);
      Descend(node.candidates[0], true);
    } else {
      // The main move's rate glyph belongs right after it, before the
      // variations; readers take a glyph after ")" for nothing.
      TPositionInformation next;
      next.Board = BoardAfterMove(node.board, node.candidates[0].move);
      if (Read(next)) WriteRate(next.StaticInformantRate);
      node.researched = n == 2 ? 1 : 3;
      node.startedVariation = true;
      WriteMove(node.candidates[1], true);
      Descend(node.candidates[1], true);
    }
  } else if (r == 1) {
    Finished(node.board);
    node.researched = 2;  // done: the main line below is being written
    Descend(node.candidates[0], false);
  } else if (r >= 3) {
    node.startedVariation = true;
    node.researched = r == n ? 1 : r + 1;
    WriteMove(node.candidates[r - 1], true);
    Descend(node.candidates[r - 1], true);
  } else {
    return up();
  }
  return true;
}

bool TBookToPGNExporter::ExportToPGN(const ChessBoardType& theStartingBoard,
                                     const TPGNExportOptions& options) {
  fStopped = false;
  fBoardsProcessedSoFar = 0;
  fFinished.clear();
  fDamaged.clear();
  fIllegalMoves = 0;
  fNodeArray.clear();
  fNodeArray.reserve(kMaxPlies + 2);
  fDepth = 0;
  fExportComments = options.PGNExportExportComments;
  std::unique_ptr<TOutputFile> file = OpenExportFile(
      fPrompts, options.PGNExportFileName, options.PGNExportAppendOrErase == 1, false,
      "TBookToPGNExporter.ExportToPGN()\rThere was a problem opening the export file.");
  if (!file) return false;
  fFile = file.get();
  TPGNLineBuilder line(*file, ")");
  fLine = &line;
  struct Clear {
    TBookToPGNExporter& e;
    ~Clear() {
      e.fFile = nullptr;
      e.fLine = nullptr;
    }
  } clear{*this};
  WriteHeader(theStartingBoard, options);
  fTotalPositions = std::max<std::int64_t>(1, fBook.NumberOfPositions());
  Node root;
  root.board = theStartingBoard;
  LoadNode(root);
  fNodeArray.push_back(std::move(root));
  while (DoANode() && !fStopped) {
  }
  // A stopped walk still leaves well-formed text.
  for (int d = fDepth; d >= 0 && d < static_cast<int>(fNodeArray.size()); --d) {
    if (fNodeArray[d].startedVariation) line.Add(")");
  }
  line.Add(ExportResult(options.PGNExportGameResult));
  line.Flush();
  UpdateProgress();
  CloseExportFile(*file);
  return true;
}

bool ExportLineAsGame(TBook45& book, Prompts& prompts, const ChessBoardType& startingBoard,
                      const std::vector<ChessMoveType>& moves, const TPGNExportOptions& o,
                      std::int64_t* recordsSkipped) {
  std::unique_ptr<TOutputFile> file =
      OpenExportFile(prompts, o.PGNExportFileName, o.PGNExportAppendOrErase == 1, true,
                     "There was a problem opening the export file.\rCheck the folder path.");
  if (!file) return false;
  std::int64_t damaged = 0;
  std::string h =
      StandardTags(o) + TagLine("ECO", OrQuestionMark(o.PGNExportECO)) + SetUpTags(startingBoard);
  h += "\n";
  file->Write(h);

  TPGNLineBuilder line(*file, "}");
  // The record of the position the line stands on: its comments follow the
  // move that reached it, its candidates give the next move its symbol.
  TPositionInformation info;
  auto load = [&](const ChessBoardType& board) {
    info = TPositionInformation();
    info.Board = board;
    try {
      book.FillInEverything(info);
    } catch (const std::exception& e) {
      if (!IsDamagedRecord(e)) throw;
      prompts.Message(DamagedRecordMessage(board, e));
      ++damaged;
      info = TPositionInformation();
      info.Board = board;
      return;
    }
    if (o.PGNExportExportComments) {
      for (const std::string& token : CommentTokens(info.fComments, false)) line.Add(token);
    }
  };
  TChessParser parser;
  parser.SetBoard(startingBoard);
  load(startingBoard);
  const bool blackBegins = !startingBoard.WhiteOnMove;
  std::size_t ply = 0;
  for (int k = 1; ply < moves.size(); ++k) {
    line.Add(std::to_string(k) + ".");
    if (k == 1 && blackBegins) line.Add("...");
    for (int side = (k == 1 && blackBegins) ? 1 : 0; side < 2 && ply < moves.size(); ++side) {
      std::string notation = parser.NotationFor(moves[ply]);
      if (notation.empty()) {
        prompts.Message("ExportLineAsGame()" + std::string(kIllegalMove));
        ply = moves.size();
        break;
      }
      // The move as the ebook records it, with its symbol ("e4!"); a move
      // the ebook lacks keeps the symbol it was given.
      const int at = FindCandidate(moves[ply], info.NumberOfCandidates, info.CandidateArray);
      const DiacriticType symbol =
          at >= 0 ? info.CandidateArray[at].Move.Diacritic : moves[ply].Diacritic;
      if (IsValidDiacritic(symbol)) notation += DiacriticText(symbol);
      line.Add(notation);
      parser.MakeMoveNotation();
      ++ply;
      // The last position is read for its comments only.
      if (ply < moves.size() || o.PGNExportExportComments) load(parser.GetBoard());
    }
  }
  line.Add(ExportResult(o.PGNExportGameResult));
  line.Flush();
  file->Write("\n");
  CloseExportFile(*file);
  if (recordsSkipped) *recordsSkipped = damaged;
  return true;
}

}  // namespace tav::pgn
