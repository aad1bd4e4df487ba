/*
 * Holds the SQL texts that create each table of an ebook file, plus the data version number, and
 * lists them in the order a new ebook issues them. Every table but tBookmarkPastMoves is keyed on
 * a 70-character board text. The preferences table's name ends in the same 106 as
 * kEbookDataVersion.
 */
#pragma once
// The tables of an ebook file (".4MD"), with their creation texts exactly as
// they are issued, and the data version kept in `user_version`.
#include <array>
#include <string_view>

namespace tav {

// Stored in `user_version`; it has the same number as the tEbookPreferences106 table name, so the
// two go together.
inline constexpr int kEbookDataVersion = 106;

// One row per board; fboard is the 70-character key that the other board tables share.
inline constexpr std::string_view kCreateMainPosition =
    "CREATE TABLE tMainPosition (fboard CHAR(70)   PRIMARY KEY,fstatic_informant_rate INT, "
    "fbacksolved_informant_rate INT, ftotal_variations_in_tree INT, fnumeric_assessment INT, "
    "fcertainty INT, fopening_code CHAR(9), fcomments TEXT, fscript_commands TEXT, "
    "fcandidate_moves TEXT, funcandidate_moves TEXT)";
inline constexpr std::string_view kCreateBoardName =
    "CREATE TABLE tBoardName (fboard CHAR(70)   PRIMARY KEY, fboard_name VARCHAR(41))";
// Issued after kCreateBoardName in kEbookCreationTexts, because the index needs tBoardName to
// exist already.
inline constexpr std::string_view kCreateBoardNameIndex =
    "CREATE INDEX iboardnamesbyboardname ON tBoardName (fboard_name)";
inline constexpr std::string_view kCreateTraining =
    "CREATE TABLE tTraining (fboard CHAR(70)   PRIMARY KEY,ftraining_successes INT)";
inline constexpr std::string_view kCreateSpeedLearning =
    "CREATE TABLE tSpeedLearning (fboard CHAR(70)   PRIMARY KEY,fmove CHAR(4))";
inline constexpr std::string_view kCreateBoardTag =
    "CREATE TABLE tBoardTag (fboard CHAR(70)   PRIMARY KEY,ftag_number INT)";
// The column order here is not the field order of TEbookPreferencesRecord, and the normal and
// full-screen groups differ from each other. Code that moves values between the record and the row
// has to pair them by name, not by position. The panel sizes are floats in the record, but these
// columns are declared INT.
inline constexpr std::string_view kCreateEbookPreferences =
    "CREATE TABLE tEbookPreferences106 (fread_only INT,fuse_safety_mode INT,"
    "fplay_multimedia_automatically INT,fwhite_at_bottom INT,fwindow_state INT,fwindow_left INT,"
    "fwindow_top INT,fwindow_width INT,fwindow_height INT,fnormal_left_panel_width INT,"
    "fnormal_bottom_panel_height INT,fnormal_comment_panel_height INT,"
    "fnormal_engine_right_panel_width INT,fnormal_engine_panel_height INT,"
    "fnormal_past_moves_panel_height INT,ffullscreen_left_panel_width INT,"
    "ffullscreen_bottom_panel_height INT,ffullscreen_comment_panel_height INT,"
    "ffullscreen_past_moves_panel_height INT,ffullscreen_engine_right_panel_width INT,"
    "ffullscreen_engine_panel_height INT,flast_platform_to_open_this_database INT)";
inline constexpr std::string_view kCreateBookmarkPosition =
    "CREATE TABLE tBookmarkPosition (fboard CHAR(70)   PRIMARY KEY)";
// Keyed by ply, so each ply holds at most one move; the columns are the move fields of
// ChessMoveType.
inline constexpr std::string_view kCreateBookmarkPastMoves =
    "CREATE TABLE tBookmarkPastMoves (fPly INT   PRIMARY KEY,fFromSquare INT,fToSquare INT,"
    "fPromotionPiece INT,fDiacritic INT)";

// In the order a new ebook issues them.
inline constexpr std::array<std::string_view, 9> kEbookCreationTexts = {
    kCreateMainPosition,     kCreateBoardName,        kCreateBoardNameIndex,
    kCreateTraining,         kCreateSpeedLearning,    kCreateBoardTag,
    kCreateEbookPreferences, kCreateBookmarkPosition, kCreateBookmarkPastMoves};

}  // namespace tav
