/*
 * Moves the Preferences dialog's values between the program preferences record and a
 * TPreferencesForm. Load copies the record into the form and clamps its numbers, the dialog edits
 * the form through its setters, and Store writes the form back and checks the piece letters. The
 * form keeps a startup command list for each engine kind but shows only one kind's list, as text
 * in StartupCommands. That text must be folded back into its list before the kind changes or the
 * form is stored. Board settings are edited in Diagram, while Snapshot keeps the library's
 * settings from when Load ran.
 */
#include "shell/preferences_form.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "core/utils.h"

namespace tav {

namespace fs = std::filesystem;

namespace {

// Keeps only the first character, re-encoded as UTF-8, so a multi-byte letter survives whole. An
// empty text gives an empty string, which Store treats as blank.
std::string FirstOf(const std::string& text) {
  return text.empty() ? "" : EncodeUtf8(FirstCharacter(text));
}

// Returns the parent folder with a trailing '/', so folder + file name rebuilds the path. For
// example "/opt/e/sf" gives "/opt/e/", while a bare file name has no parent and gives "".
std::string Folder(const fs::path& path) {
  std::string folder = path.parent_path().string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Joins the non-empty entries one per line, each ending in a newline. Empty slots are skipped, so
// blank lines in the box disappear after a round trip.
std::string Commands(const std::array<std::string, 20>& list) {
  std::string text;
  for (const std::string& c : list)
    if (!c.empty()) text += c + "\n";
  return text;
}

// Splits the box into at most 20 entries. Lines past the twentieth are dropped, and unused slots
// stay empty.
std::array<std::string, 20> CommandList(const std::string& text) {
  std::array<std::string, 20> list;
  std::istringstream in(text);
  std::string line;
  for (std::size_t i = 0; i < list.size() && std::getline(in, line); ++i) {
    // A line ended by CR LF still has its '\r' after getline, so it is removed before the line is
    // cut to 80 characters and stored.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    list[i] = CutToCharacters(line, 80);
  }
  return list;
}

// A board preset: plain colours (no textures) and a piece set.
void ApplyBoardPreset(TDiagram2DPreferences& d, std::uint32_t light, std::uint32_t dark,
                      std::uint32_t frame, T2DChessGraphicsKind pieces) {
  d.LightSquareColor = light;
  d.DarkSquareColor = dark;
  d.FrameColor = frame;
  d.UseSquareBitmaps = false;
  d.UseFrameBitmaps = false;
  d.ChessPieceKind = pieces;
}

}  // namespace

TPreferencesForm TPreferencesForm::Load(const TProgramPreferencesRecord& p,
                                        const TDiagram2DPreferences& library) {
  TPreferencesForm f;
  f.King = p.KingLetter;
  f.Queen = p.QueenLetter;
  f.Rook = p.RookLetter;
  f.Bishop = p.BishopLetter;
  f.Knight = p.KnightLetter;
  f.White = p.WhiteLetter;
  f.Black = p.BlackLetter;
  // The stored promotion code becomes that piece's letter: 4 is the rook, 3 the bishop, 2 the
  // knight, and any other code the queen. Store maps the letter back to these codes.
  switch (p.PromotionPiece) {
    case 4:
      f.Promotion = p.RookLetter;
      break;
    case 3:
      f.Promotion = p.BishopLetter;
      break;
    case 2:
      f.Promotion = p.KnightLetter;
      break;
    default:
      f.Promotion = p.QueenLetter;
      break;
  }
  // Out-of-range stored values are pulled into the control's range rather than rejected; for
  // example, a font size of 90 shows as 80.
  f.SortCandidatesBy = std::clamp<int>(p.SortCandidatesBy, 0, 2);
  f.VariationBeginsWithMoveNumber = std::clamp(p.VariationBeginsWithMoveNumber, 1, 500);
  f.IndicateCaptures = p.IndicateCaptures;
  f.IndicateChecks = p.IndicateChecks;
  f.PastMovesFontSize = std::clamp(p.PastMovesFontSize, 12, 80);
  f.UseKeylineDescriptions = p.UseKeylineDescriptions;
  f.CommentFontSize = std::clamp(p.CommentFont.Size, 12, 80);
  f.CandidateFontSize = std::clamp(p.CandidateFont.Size, 12, 80);
  // The error_code overload makes a filesystem error count as a missing file instead of throwing.
  // In that case TreeFolder stays empty.
  std::error_code ec;
  if (p.ZovuVedadiTreeFileName.empty() || !fs::is_regular_file(p.ZovuVedadiTreeFileName, ec)) {
    f.TreeFileName = kNoTreeSelected;
  } else {
    f.TreeFileName = fs::path(p.ZovuVedadiTreeFileName).filename().string();
    f.TreeFolder = Folder(p.ZovuVedadiTreeFileName);
  }
  f.UCIEngine = p.ChessEngineKind == prefs::kChessEngineUCI;
  f.WinboardFileName = fs::path(p.ChessEngineWinboardFileName).filename().string();
  f.WinboardFolder = Folder(p.ChessEngineWinboardFileName);
  f.UCIFileName = fs::path(p.ChessEngineUCIFileName).filename().string();
  f.UCIFolder = Folder(p.ChessEngineUCIFileName);
  f.WinboardNickname = p.ChessEngineNicknameWinboard;
  f.UCINickname = p.ChessEngineNicknameUCI;
  f.SendStartupCommands = p.ChessEngineSendStartupCommands;
  f.WinboardCommands = p.WinboardChessEngineStartupCommands;
  f.UCICommands = p.UCIChessEngineStartupCommands;
  // The box shows the active kind's commands. The other kind's list waits in its array until
  // SetEngineKind switches to it.
  f.StartupCommands = Commands(f.UCIEngine ? f.UCICommands : f.WinboardCommands);
  f.ScoreForWins = p.InformantRateScoreForWins;
  f.ScoreForClearAd = p.InformantRateScoreForClearAd;
  f.ScoreForSlightAd = p.InformantRateScoreForSlightAd;
  f.AppendNodeCount = p.ChessEngineAppendNodeCount;
  f.LogEngine = p.LogChessEngine;
  // Both copies start equal. Diagram then follows the controls, while Snapshot stays as the
  // library was.
  f.Diagram = f.Snapshot = library;
  return f;
}

void TPreferencesForm::SetEngineKind(bool uci) {
  // Choosing the kind already shown returns early, so the box is not written over the list it came
  // from.
  if (uci == UCIEngine) return;
  (UCIEngine ? UCICommands : WinboardCommands) = CommandList(StartupCommands);
  UCIEngine = uci;
  StartupCommands = Commands(UCIEngine ? UCICommands : WinboardCommands);
}

// Upper-cases ASCII letters only to find ".EXE" in any case, then cuts the original name at the
// first match; for example, "Stockfish.exe" gives "Stockfish". A name without the extension, or
// one that starts with it (match at 0), is returned whole.
std::string TPreferencesForm::NicknameOf(const std::string& fileName) {
  std::string upper = fileName;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  const std::size_t at = upper.find(".EXE");
  return at != std::string::npos && at > 0 ? fileName.substr(0, at) : fileName;
}

bool TPreferencesForm::ChooseUCIEngine(const std::string& path, Prompts& prompts) {
  const fs::path chosen(path);
  const std::string name = chosen.filename().string();
  const std::string folder = Folder(chosen);
  // Both parts are measured in characters, not bytes. If either part is over the limit, nothing in
  // the form changes.
  if (CharacterCount(name) > kEnginePathCharacters ||
      CharacterCount(folder) > kEnginePathCharacters) {
    prompts.Message(kEnginePathTooLong + path);
    return false;
  }
  UCIFileName = name;
  UCIFolder = folder;
  UCINickname = NicknameOf(name);
  return true;
}

// Clamps the position to 0..11. Position 11 gives 0 (no animation), and any other position gives
// (p + 1) * 300; for example, 0 gives 300 and 10 gives 3300.
std::uint32_t TPreferencesForm::SpeedTime(int position) {
  position = std::clamp(position, 0, kSpeedPositions - 1);
  return position == kSpeedPositions - 1 ? 0 : std::uint32_t(position + 1) * 300;
}

// Inverts SpeedTime, rounding down. For example, 900 gives 2 and 3400 gives 10. A time of 0, or
// any time from 3600 up, gives the last position, and anything under 600 gives 0.
int TPreferencesForm::SpeedPosition(std::uint32_t time) {
  if (time == 0 || time / 300 > std::uint32_t(kSpeedPositions - 1)) return kSpeedPositions - 1;
  return std::max(0, int(time / 300) - 1);
}

// Any kind other than the four named ones, including the default, maps to item 2.
int TPreferencesForm::PieceSetItem() const {
  switch (Diagram.ChessPieceKind) {
    case kChessGraphicsKrillBig:
      return 0;
    case kChessGraphicsMeridaBig:
      return 1;
    case kChessGraphicsHastingsBig:
      return 3;
    case kChessGraphicsZurichBig:
      return 4;
    default:
      return 2;  // Linares
  }
}

void TPreferencesForm::SetPieceSetItem(int item) {
  // The item is clamped to 0..4 and stored as kind item + 1.
  Diagram.ChessPieceKind = T2DChessGraphicsKind(std::clamp(item, 0, 4) + 1);
}

void TPreferencesForm::BlueGenius() {
  ApplyBoardPreset(Diagram, 0xFFBFFFFC, 0xFF2160C4, 0xFF18097E, kChessGraphicsZurichBig);
}

void TPreferencesForm::BrownPersonal() {
  ApplyBoardPreset(Diagram, 0xFFE6CFA5, 0xFFA57D5A, 0xFF7D4100, kChessGraphicsMeridaBig);
}

void TPreferencesForm::SetSquareColor(bool light, std::uint32_t argb) {
  (light ? Diagram.LightSquareColor : Diagram.DarkSquareColor) = argb;
  // Square textures would hide the chosen colour, so they are switched off. Frame textures are
  // left as they are.
  Diagram.UseSquareBitmaps = false;
}

void TPreferencesForm::Store(TProgramPreferencesRecord& p, Prompts& prompts) const {
  p.Diagram2DPreferences = Diagram;
  p.PastMovesFontSize = PastMovesFontSize;
  p.CommentFont.Size = CommentFontSize;
  p.CandidateFont.Size = CandidateFontSize;
  p.ChessEngineKind = UCIEngine ? prefs::kChessEngineUCI : prefs::kChessEngineWinboard;
  // Only the active kind's engine path is written. The other kind's stored path is left unchanged.
  if (UCIEngine)
    p.ChessEngineUCIFileName = UCIFolder + UCIFileName;
  else
    p.ChessEngineWinboardFileName = WinboardFolder + WinboardFileName;
  p.ChessEngineSendStartupCommands = SendStartupCommands;
  (UCIEngine ? p.UCIChessEngineStartupCommands : p.WinboardChessEngineStartupCommands) =
      CommandList(StartupCommands);
  p.InformantRateScoreForWins = ScoreForWins;
  p.InformantRateScoreForClearAd = ScoreForClearAd;
  p.InformantRateScoreForSlightAd = ScoreForSlightAd;
  p.ChessEngineAppendNodeCount = AppendNodeCount;
  p.LogChessEngine = LogEngine;
  p.ChessEngineNicknameWinboard = WinboardNickname;
  p.ChessEngineNicknameUCI = UCINickname;

  // Each letter is reduced to its first character before the checks. The set drops duplicates, so
  // a size below 5 means two pieces share a letter. The blank check runs first, so a blank letter
  // reports "blank" even when letters also repeat.
  const std::string letters[] = {FirstOf(King), FirstOf(Queen), FirstOf(Rook), FirstOf(Bishop),
                                 FirstOf(Knight)};
  const std::set<std::string> different(std::begin(letters), std::end(letters));
  if (std::any_of(std::begin(letters), std::end(letters),
                  [](const std::string& l) { return l.empty() || l == " "; })) {
    prompts.Message(kPieceLettersBlank);
  } else if (different.size() != 5) {
    prompts.Message(kPieceLettersNotUnique);
  } else {
    p.KingLetter = letters[0];
    p.QueenLetter = letters[1];
    p.RookLetter = letters[2];
    p.BishopLetter = letters[3];
    p.KnightLetter = letters[4];
  }
  p.WhiteLetter = FirstOf(White);
  p.BlackLetter = FirstOf(Black);
  // The analyst folders are not on the form; Store only makes sure that each non-empty one ends in
  // '/'.
  for (std::string* path : {&p.Analyst1Path, &p.Analyst2Path})
    if (!path->empty() && path->back() != '/') *path += '/';
  p.IndicateCaptures = IndicateCaptures;
  p.IndicateChecks = IndicateChecks;
  p.UseKeylineDescriptions = UseKeylineDescriptions;
  // The letter is compared with the letters now in p, which are still the old ones if the new
  // letters were refused above. A letter that matches none of rook, bishop or knight stores 5.
  const std::string promotion = FirstOf(Promotion);
  p.PromotionPiece = promotion == p.RookLetter     ? 4
                     : promotion == p.BishopLetter ? 3
                     : promotion == p.KnightLetter ? 2
                                                   : 5;
  // Clamped to the same ranges Load uses, so the byte holding the sort choice never receives a
  // value outside 0..2.
  p.SortCandidatesBy = std::uint8_t(std::clamp(SortCandidatesBy, 0, 2));
  p.VariationBeginsWithMoveNumber = std::clamp(VariationBeginsWithMoveNumber, 1, 500);
}

}  // namespace tav
