#include "pgn/pgn_export.h"

#include <sys/stat.h>

#include <cstring>
#include <string_view>

#include "core/board_key.h"
#include "core/codes.h"
#include "core/errors.h"
#include "core/fen.h"
#include "core/utils.h"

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

// Opens the export target. Appending to a file that does not end with a
// line break starts on a fresh line first; withBlankLine also leaves one
// empty line between the old text and the new.
std::FILE* OpenExportFile(const std::string& fileName, bool replace, bool withBlankLine) {
  if (replace) return std::fopen(fileName.c_str(), "wb");
  std::string tail;
  if (std::FILE* existing = std::fopen(fileName.c_str(), "rb")) {
    if (std::fseek(existing, -2, SEEK_END) != 0) std::fseek(existing, 0, SEEK_SET);
    char buffer[2];
    tail.assign(buffer, std::fread(buffer, 1, 2, existing));
    std::fclose(existing);
  }
  std::FILE* file = std::fopen(fileName.c_str(), "ab");
  if (!file || tail.empty()) return file;
  if (tail.back() != '\n') std::fputc('\n', file);
  if (withBlankLine && tail != "\n\n") std::fputc('\n', file);
  return file;
}

void CloseExportFile(std::FILE* file) {
  const bool failed = std::ferror(file) != 0;
  if (std::fclose(file) != 0 || failed) {
    throw EFileProblem("There was a problem writing the export file.");
  }
}

void WriteText(std::FILE* file, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), file);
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
  TPGNLineBuilder(std::FILE* file, std::string noBlankBefore)
      : fFile(file), fNoBlankBefore(std::move(noBlankBefore)) {}
  void Add(const std::string& token);
  // Writes out what is buffered.
  void Flush();

 private:
  std::FILE* fFile;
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
  WriteText(fFile, fBuffer);
  fBuffer.clear();
  fBufferWidth = 0;
}

std::size_t TBookToPGNExporter::BoardHash::operator()(const ChessBoardType& b) const {
  const auto bytes = BoardToBytes(b);
  return std::hash<std::string_view>()(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

TBookToPGNExporter::TBookToPGNExporter(TBook45& book, Prompts& prompts, Progress& progress)
    : fBook(book), fPrompts(prompts), fProgress(progress) {}

void TBookToPGNExporter::WriteHeader(const ChessBoardType& startingBoard,
                                     const TPGNExportOptions& o) {
  std::string h = "\n" + StandardTags(o);
  if (!o.PGNExportECO.empty() && o.PGNExportECO != "?") h += TagLine("ECO", o.PGNExportECO);
  h += SetUpTags(startingBoard);
  h += "\n";
  WriteText(fFile, h);
}

void TBookToPGNExporter::LoadNode(Node& node) {
  TPositionInformation info;
  info.Board = node.board;
  fBook.FillInEverything(info);
  node.rate = info.StaticInformantRate;
  if (fExportComments) node.comments = std::move(info.fComments);
  if (info.NumberOfCandidates == 0) return;
  fParser.SetBoard(node.board);
  for (int i = 0; i < info.NumberOfCandidates; ++i) {
    const ChessMoveType& move = info.CandidateArray[i].Move;
    std::string notation = fParser.NotationFor(move);
    if (notation.empty()) {
      // Found before anything of it is written; the rest of the tree goes on.
      const char* branch = info.NumberOfCandidates == 1 ? "1" : i == 0 ? "2" : "4";
      fPrompts.Message(std::string("TBookToPGNExporter.DoANode() ") + branch + kIllegalMove);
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
      fBook.FillInEverything(next);
      WriteRate(next.StaticInformantRate);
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
  fNodeArray.clear();
  fNodeArray.reserve(kMaxPlies + 2);
  fDepth = 0;
  fExportComments = options.PGNExportExportComments;
  fFile = OpenExportFile(options.PGNExportFileName, options.PGNExportAppendOrErase == 1, false);
  if (!fFile) {
    fPrompts.Message(
        "TBookToPGNExporter.ExportToPGN()\rThere was a problem opening the export file.");
    return false;
  }
  TPGNLineBuilder line(fFile, ")");
  fLine = &line;
  try {
    WriteHeader(theStartingBoard, options);
    fTotalPositions = std::max<std::int64_t>(1, fBook.NumberOfPositions());
    Node root;
    root.board = theStartingBoard;
    // A store error ends the walk where it is; the text written stays
    // well-formed.
    auto report = [this](const EDatabaseProblem& e) {
      if (!sql::AlreadyShown(e)) fPrompts.Message(e.what());
    };
    bool walk = true;
    try {
      LoadNode(root);
    } catch (const EDatabaseProblem& e) {
      report(e);
      walk = false;
    }
    if (walk) {
      fNodeArray.push_back(std::move(root));
      try {
        while (DoANode() && !fStopped) {
        }
      } catch (const EDatabaseProblem& e) {
        report(e);
        fStopped = true;
      }
    }
    // A stopped walk still leaves well-formed text.
    for (int d = fDepth; d >= 0 && d < static_cast<int>(fNodeArray.size()); --d) {
      if (fNodeArray[d].startedVariation) line.Add(")");
    }
    line.Add(ExportResult(options.PGNExportGameResult));
    line.Flush();
    UpdateProgress();
  } catch (...) {
    fLine = nullptr;
    std::fclose(fFile);
    throw;
  }
  fLine = nullptr;
  CloseExportFile(fFile);
  return true;
}

bool ExportLineAsGame(TBook45& book, Prompts& prompts, const ChessBoardType& startingBoard,
                      const std::vector<ChessMoveType>& moves, const TPGNExportOptions& o) {
  std::FILE* file = OpenExportFile(o.PGNExportFileName, o.PGNExportAppendOrErase == 1, true);
  if (!file) {
    prompts.Message("There was a problem opening the export file.\rCheck the folder path.");
    return false;
  }
  try {
    std::string h =
        StandardTags(o) + TagLine("ECO", OrQuestionMark(o.PGNExportECO)) + SetUpTags(startingBoard);
    h += "\n";
    WriteText(file, h);

    TPGNLineBuilder line(file, "}");
    auto comments = [&](const ChessBoardType& board) {
      if (!o.PGNExportExportComments) return;
      TPositionInformation info;
      info.Board = board;
      book.FillInEverything(info);
      for (const std::string& token : CommentTokens(info.fComments, false)) line.Add(token);
    };
    TChessParser parser;
    parser.SetBoard(startingBoard);
    comments(startingBoard);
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
        line.Add(notation);
        parser.MakeMoveNotation();
        comments(parser.GetBoard());
        ++ply;
      }
    }
    line.Add(ExportResult(o.PGNExportGameResult));
    line.Flush();
    WriteText(file, "\n");
  } catch (...) {
    std::fclose(file);
    throw;
  }
  CloseExportFile(file);
  return true;
}

}  // namespace tav::pgn
