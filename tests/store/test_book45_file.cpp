// The ebook file: creation texts, data version, upgrades, files that are not
// ebooks or come from a newer program, preferences, rename and copy.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "core/board_key.h"
#include "store/ebook_schema.h"
#include "store_helpers.h"

namespace tav::test {
namespace {

namespace fs = std::filesystem;

const std::string kNewer =
    "\rThis database is in a format made by a newer version of the program.  Using the newer "
    "program is recommended.";
const std::string kOlder103 =
    "\rThis database is in an older format. (data version 103) It will be updated automatically.";
const std::string kOlder105 =
    "\rThis database is in an older format. (data version 104/105) It will be updated "
    "automatically.";

// The schema as `sqlite3 .schema` prints it: each creation text and ";".
std::string Schema(const std::string& path) {
  // Opening read-only keeps this helper from changing the file it inspects. Rows with NULL sql are
  // left out (SQLite stores automatic indexes that way), and rowid order follows the order in
  // which the objects were created.
  sql::Connection c(path, sql::OpenMode::kReadOnly);
  sql::Statement s =
      c.Prepare("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
  std::string text;
  while (s.Step()) text += s.Text(0) + ";\n";
  return text;
}

// Splits a schema text into its lines as a set, so two schemas compare equal when they hold the
// same statements in any order. An upgrade may create objects in another order than a new file
// does. Repeated lines collapse into one.
std::set<std::string> SchemaLines(const std::string& schema) {
  std::set<std::string> lines;
  std::stringstream ss(schema);
  for (std::string line; std::getline(ss, line);) lines.insert(line);
  return lines;
}

// Each test gets a fresh temporary folder. The ebook is always named book.4MD, and that is the
// name the expected prompt texts begin with.
class EbookFile : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = (dir / "book.4MD").string();
};

// A new file must match the golden schema text exactly, carry data version 106, and hold exactly
// one preferences row.
TEST_F(EbookFile, NewEbookHasTheCreationTextsVersionAndOnePreferencesRow) {
  NewEbook(path);
  // The golden text is the same fixture the shell test compares against, so Schema() and `sqlite3
  // .schema` must agree on its format.
  const std::string golden = ReadFile(Fixture("ebook_schema.sql"));
  // Stops the test at once if the fixture reads back empty.
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(Schema(path), golden);
  // The data version is kept in SQLite's user_version header field, not in a table.
  EXPECT_EQ(RawInt(path, "PRAGMA user_version"), 106);
  EXPECT_EQ(RawInt(path, "SELECT count(*) FROM tEbookPreferences106"), 1);
  // The one row holds the defaults, floats as integers, platform 2.
  EXPECT_EQ(RawText(path,
                    "SELECT fread_only||','||fuse_safety_mode||','||fplay_multimedia_automatically"
                    "||','||fwhite_at_bottom||','||fwindow_state||','||fwindow_left||','||"
                    "fwindow_top||','||fwindow_width||','||fwindow_height||','||"
                    "fnormal_left_panel_width||','||fnormal_bottom_panel_height||','||"
                    "fnormal_comment_panel_height||','||fnormal_engine_right_panel_width||','||"
                    "fnormal_engine_panel_height||','||fnormal_past_moves_panel_height||','||"
                    "ffullscreen_left_panel_width||','||ffullscreen_bottom_panel_height||','||"
                    "ffullscreen_comment_panel_height||','||ffullscreen_past_moves_panel_height"
                    "||','||ffullscreen_engine_right_panel_width||','||"
                    "ffullscreen_engine_panel_height||','||flast_platform_to_open_this_database"
                    " FROM tEbookPreferences106"),
            "0,0,0,1,0,5,5,1111,682,473,413,135,276,102,130,473,413,135,130,276,102,2");
  // "delete" is SQLite's rollback-journal mode that removes the -journal file after each
  // transaction, so a closed ebook is a single file.
  EXPECT_EQ(RawText(path, "PRAGMA journal_mode"), "delete");
}

TEST_F(EbookFile, PragmasAndTableNamesNeverBecomeStatementText) {
  NewEbook(path);
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(path);
  EXPECT_EQ(book.GetPragma("user_version"), "106");
  EXPECT_EQ(book.GetPragma("journal_mode"), "delete");
  EXPECT_EQ(book.GetPragma("quick_check"), "ok");
  for (const std::string bad :
       {"user_version=1", "writable_schema=ON", "user_version; DELETE FROM tMainPosition"}) {
    prompts.Expect("message", "\"" + bad + "\" is not a pragma that can be read here.");
    EXPECT_THROW(book.GetPragma(bad), sql::SqliteError);
  }
  // GetDataVersion reports the same user_version that GetPragma returned as text.
  EXPECT_EQ(book.GetDataVersion(), 106);
  EXPECT_TRUE(book.TableExists("tMainPosition"));
  // A quote inside the name must not widen the lookup. Both strings are looked up as literal names
  // and are not found.
  EXPECT_FALSE(book.TableExists("tMainPosition' OR '1'='1"));
  EXPECT_FALSE(book.TableExists("x'; DROP TABLE tMainPosition; --"));
  // Asked again after the DROP-looking name, the table is still there, so nothing in that string
  // ran.
  EXPECT_TRUE(book.TableExists("tMainPosition"));
  EXPECT_NE(book.GetDriverName().find("SQLite 3."), std::string::npos);
}

TEST_F(EbookFile, SchemaMatchesTheSqliteShellOutput) {
  TAV_REQUIRE_TOOL(sqlite3, "sqlite3");
  NewEbook(path);
  // Runs the sqlite3 shell itself on the new file and compares its exact output with the fixture.
  RunResult r = RunProgram({sqlite3, path, ".schema"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ReadFile(Fixture("ebook_schema.sql")));
}

// Both a non-database file and a stale -journal beside it must be replaced. SQLite treats a
// leftover journal next to a database as one to roll back on open, so it must not survive into the
// new file.
TEST_F(EbookFile, CreateReplacesAnExistingFileAndItsStaleJournal) {
  WriteFile(path, "not a database at all");
  WriteFile(path + "-journal", "stale journal");
  NewEbook(path);
  EXPECT_FALSE(fs::exists(path + "-journal"));
  EXPECT_EQ(Schema(path), ReadFile(Fixture("ebook_schema.sql")));
}

// A second store must not delete a file that another open store holds. Creation fails with
// EFileProblem after the message, and the open store still sees its one position.
TEST_F(EbookFile, CreateRefusesToDeleteAFileAnotherStoreHolds) {
  NewEbook(path);
  ScriptedPrompts prompts;
  TBook45 open(prompts);
  open.OpenDatabase(path);
  TPositionInformation info;
  info.Board = InitialBoard();
  open.UpdateEverything(info);

  ScriptedPrompts other;
  other.Expect("message", "A database already exists that cannot be deleted. \r" + path);
  TBook45 creator(other);
  EXPECT_THROW(creator.CreateDatabase(path), EFileProblem);
  EXPECT_EQ(open.NumberOfPositions(), 1);
  // Closing the first store releases the file, so the same CreateDatabase call then succeeds and
  // leaves an empty tMainPosition.
  open.CloseDatabase();
  // Once closed, the file may be replaced.
  ScriptedPrompts quiet;
  TBook45 again(quiet);
  EXPECT_TRUE(again.CreateDatabase(path));
  EXPECT_EQ(RawInt(path, "SELECT count(*) FROM tMainPosition"), 0);
}

// SQLite would normally create a missing file on open. The store must raise an assertion instead
// and leave no file behind.
TEST_F(EbookFile, OpeningAMissingFileCreatesNothing) {
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  try {
    book.OpenDatabase(path);
    FAIL() << "opened a missing file";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(),
              "OpenDatabase() - Database file does not exist.  Folder or file name may have "
              "illegal characters.");
  }
  EXPECT_FALSE(fs::exists(path));
}

// Opening a file that is not an ebook must throw ENotAnEbook and leave the file's bytes and its
// folder exactly as they were.
TEST_F(EbookFile, FilesThatAreNotEbooksStayByteForByteUnchanged) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
  };
  // The first case already carries data version 104, which older ebooks also have, so the version
  // number alone cannot tell it apart. The other cases are a database with a foreign table, a
  // zero-byte file, and a text file.
  const std::vector<Case> cases = {
      {"game index with data version 104",
       [](const std::string& p) {
         sql::Connection c(p, sql::OpenMode::kCreate);
         c.Execute("CREATE TABLE tPGNFileInformation (fFileName TEXT, fFileSize INT)");
         c.Execute("CREATE TABLE tGames (fGameNumber INT PRIMARY KEY, fOffset INT)");
         c.Execute("INSERT INTO tGames VALUES (1, 0)");
         c.Execute("PRAGMA user_version=104;");
       }},
      {"empty database",
       [](const std::string& p) {
         sql::Connection c(p, sql::OpenMode::kCreate);
         c.Execute("CREATE TABLE other (x INT)");
       }},
      {"empty file", [](const std::string& p) { WriteFile(p, ""); }},
      {"text file",
       [](const std::string& p) { WriteFile(p, std::string(4096, 'x') + "\n[Event \"?\"]\n"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file, x0.4MD to x3.4MD. The number is the case's index, taken from
    // its address in the vector.
    const std::string p =
        (dir / (std::string("x") + std::to_string(&c - cases.data()) + ".4MD")).string();
    c.make(p);
    const std::string before = ReadFile(p);
    ScriptedPrompts prompts;  // nothing is shown: the caller reports the exception
    TBook45 book(prompts);
    try {
      book.OpenDatabase(p);
      FAIL() << "opened as an ebook";
    } catch (const ENotAnEbook& e) {
      EXPECT_EQ(std::string(e.what()),
                "The file " + fs::path(p).filename().string() + " is not an ebook.");
    }
    // After the refusal the store is not open, the bytes are unchanged, and no -journal was left
    // behind by a write attempt.
    EXPECT_FALSE(book.IsOpen());
    EXPECT_EQ(ReadFile(p), before);
    EXPECT_FALSE(fs::exists(p + "-journal"));
  }
}

// A file stamped with a higher data version is opened with a message. It is then read-only for
// that session only; the stored read-only flag stays as it was.
TEST_F(EbookFile, ANewerDataVersionIsUsedReadOnlyForTheSession) {
  NewEbook(path);
  {
    ScriptedPrompts prompts;
    TBook45 book(prompts);
    book.OpenDatabase(path);
    TPositionInformation info;
    info.Board = InitialBoard();
    info.StaticInformantRate = kWhiteAd;
    book.UpdateEverything(info);
  }
  // Raises the version after one position with a rate has been written, so there is content to
  // read under the newer version.
  RawExecute(path, "PRAGMA user_version=107;");
  const std::string before = ReadFile(path);
  {
    ScriptedPrompts prompts;
    prompts.Expect("message", "book.4MD" + kNewer);
    TBook45 book(prompts);
    book.OpenDatabase(path);
    EXPECT_TRUE(book.GetReadOnly());
    EXPECT_FALSE(book.EbookPreferences().ReadOnly);  // the stored flag is not touched
    TPositionInformation info;
    info.Board = InitialBoard();
    book.FillInEverything(info);
    EXPECT_EQ(info.StaticInformantRate, kWhiteAd);
    // UpdateEverything checks the session's read-only state itself and raises an assertion before
    // touching the file.
    try {
      book.UpdateEverything(info);
      FAIL() << "wrote to a newer file";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message(), "UpdateEverything() Ebook was opened \"Read Only\"");
    }
    // Writers that do not check the flag meet a read-only connection.
    prompts.Expect("message", "attempt to write a readonly database");
    EXPECT_THROW(book.DeleteBookmark(), sql::SqliteError);
    // A preferences save in a read-only session does nothing and raises nothing, unlike
    // DeleteBookmark above.
    book.SetWindowState(kWindowStateMaximized);
    book.SaveEbookPreferences();  // silently nothing in a read-only session
  }
  // Neither the attempted writes nor closing the store changed a byte, and the version stays at
  // 107.
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(RawInt(path, "PRAGMA user_version"), 107);
}

// Files of older data versions, made the way older programs left them.
std::string MakeOldEbook(const fs::path& path, int version) {
  sql::Connection c(path.string(), sql::OpenMode::kCreate);
  for (std::string_view text :
       {kCreateMainPosition, kCreateBoardName, kCreateBoardNameIndex, kCreateTraining,
        kCreateBoardTag, kCreateBookmarkPosition, kCreateBookmarkPastMoves})
    c.Execute(std::string(text));
  if (version == 103) {
    c.Execute("CREATE TABLE tEbookPreferences106 (fread_only INT, fwindow_left INT)");
    c.Execute("INSERT INTO tEbookPreferences106 VALUES (0, 77)");
  } else {
    c.Execute(std::string(kCreateEbookPreferences));
    c.Execute(
        "INSERT INTO tEbookPreferences106 VALUES (0,0,0,0,2,42,43,900,600,300,301,302,303,304,"
        "305,306,307,308,309,310,311,2)");
    c.Execute("CREATE TABLE tSpeedLearning (fboard CHAR(70) PRIMARY KEY, fmove CHAR(4), fold INT)");
    c.Execute("INSERT INTO tSpeedLearning VALUES ('a', 'e2e4', 1), ('b', 'd2d4', 2)");
  }
  // The comment is stored with a trailing CR LF. Reading it back must give the single line "old
  // comment".
  c.Prepare(
       "INSERT INTO tMainPosition (fboard, fstatic_informant_rate, fbacksolved_informant_rate,"
       " ftotal_variations_in_tree, fnumeric_assessment, fcertainty, fopening_code, fcomments,"
       " fscript_commands, fcandidate_moves, funcandidate_moves) VALUES (:k, 2, 2, 5, 35, 1,"
       " 'C20', 'old comment\r\n', '', '', '')")
      .Bind(":k", BoardKey(InitialBoard()))
      .Run();
  c.Execute("PRAGMA user_version=" + std::to_string(version) + ";");
  return path.string();
}

TEST_F(EbookFile, OlderDataVersionsAreBroughtUpToDate) {
  // Each old version is upgraded on first open with its own message. It must then read its old row
  // unchanged, reach the fixture schema, and open a second time without any message.
  for (int version : {103, 104, 105}) {
    SCOPED_TRACE(version);
    const std::string p = MakeOldEbook(dir / ("old" + std::to_string(version) + ".4MD"), version);
    const std::string name = fs::path(p).filename().string();
    {
      ScriptedPrompts prompts;
      // Versions 104 and 105 share one message text; 103 has its own.
      prompts.Expect("message", name + (version == 103 ? kOlder103 : kOlder105));
      TBook45 book(prompts);
      book.OpenDatabase(p);
      EXPECT_EQ(book.GetDataVersion(), 106);
      // Older rows read as before.
      TPositionInformation info;
      info.Board = InitialBoard();
      book.FillInEverything(info);
      EXPECT_EQ(info.StaticInformantRate, kWhiteAd);
      EXPECT_EQ(info.NumericAssessment, 35);
      EXPECT_EQ(info.OpeningCode, "C20");
      EXPECT_EQ(info.fComments, std::vector<std::string>{"old comment"});
      // Version 103 had another preferences layout: it starts from the defaults.
      EXPECT_EQ(book.EbookPreferences().NormalWindowLeft, version == 103 ? 5 : 42);
    }
    // Compared as sets of lines, because the upgraded file may hold the same statements in another
    // order than a newly created one.
    EXPECT_EQ(SchemaLines(Schema(p)), SchemaLines(ReadFile(Fixture("ebook_schema.sql"))));
    // The upgrade leaves tSpeedLearning empty: for 104/105 its two rows are gone, and for 103 the
    // table is new.
    EXPECT_EQ(RawInt(p, "SELECT count(*) FROM tSpeedLearning"), 0);
    EXPECT_EQ(RawInt(p, "SELECT count(*) FROM tEbookPreferences106"), 1);
    // Opened again, nothing more happens.
    ScriptedPrompts quiet;
    TBook45 book(quiet);
    book.OpenDatabase(p);
  }
}

TEST_F(EbookFile, UpgradeStepsLookAtWhatExists) {
  // A 103 file without a preferences table but already holding the new
  // table, as a repeated upgrade would find it.
  const std::string p = MakeOldEbook(dir / "again.4MD", 103);
  // Removes the preferences table and adds the speed-learning table beforehand. Upgrade steps that
  // created or dropped objects without checking would fail here.
  RawExecute(p, "DROP TABLE tEbookPreferences106");
  RawExecute(p, std::string(kCreateSpeedLearning));
  ScriptedPrompts prompts;
  prompts.Expect("message", "again.4MD" + kOlder103);
  TBook45 book(prompts);
  book.OpenDatabase(p);
  book.CloseDatabase();
  EXPECT_EQ(SchemaLines(Schema(p)), SchemaLines(ReadFile(Fixture("ebook_schema.sql"))));
}

TEST_F(EbookFile, AFailedUpgradeLeavesTheOldFileWhole) {
  // Placing a view under the name tSpeedLearning makes creating that table fail part way through
  // the 103 upgrade.
  const std::string p = MakeOldEbook(dir / "stuck.4MD", 103);
  // Something in the way of the last step.
  RawExecute(p, "CREATE VIEW tSpeedLearning AS SELECT 1");
  const std::string schemaBefore = Schema(p);
  ScriptedPrompts prompts;
  prompts.Expect("message", "stuck.4MD" + kOlder103);
  // The SQLite error text is shown as a message before the SqliteError leaves OpenDatabase.
  prompts.Expect("message", "view tSpeedLearning already exists");
  TBook45 book(prompts);
  EXPECT_THROW(book.OpenDatabase(p), sql::SqliteError);
  EXPECT_FALSE(book.IsOpen());
  // Version, schema and the old preferences value 77 all survive, so every upgrade step is undone
  // together, not just the failing one.
  EXPECT_EQ(RawInt(p, "PRAGMA user_version"), 103);
  EXPECT_EQ(Schema(p), schemaBefore);  // the old preferences table is back too
  EXPECT_EQ(RawInt(p, "SELECT fwindow_left FROM tEbookPreferences106"), 77);
}

// A file with user_version 0 is taken as current: it is stamped 106 without a prompt and its
// schema is left as it was.
TEST_F(EbookFile, VersionZeroIsStampedWithoutAMessage) {
  NewEbook(path);
  RawExecute(path, "PRAGMA user_version=0;");
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(path);
  EXPECT_EQ(book.GetDataVersion(), 106);
  book.CloseDatabase();
  EXPECT_EQ(Schema(path), ReadFile(Fixture("ebook_schema.sql")));
}

// ---- preferences ----

TEST_F(EbookFile, PreferencesRoundTripWithFloatsTruncated) {
  NewEbook(path);
  {
    ScriptedPrompts prompts;
    TBook45 book(prompts);
    book.OpenDatabase(path);
    book.SetWhiteAtBottom(false);
    book.SetWindowState(kWindowStateMaximized);
    // The panel sizes are floats stored as integers, truncated toward zero: 130.9 becomes 130,
    // 99.99 becomes 99 and -2.7 becomes -2.
    book.SetNormalWindowSizePreferences(10, 20, 800, 600, 130.9f, 200.5f, 99.99f, 50.1f, 60.7f,
                                        -2.7f);
    // 1.9 to 6.9 come back as 1 to 6. Nothing here calls SaveEbookPreferences, yet a second store
    // reads these values after the first one is destroyed at the closing brace.
    book.SetMaximizedWindowSizePreferences(1.9f, 2.9f, 3.9f, 4.9f, 5.9f, 6.9f);
  }
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(path);
  const TEbookPreferencesRecord p = book.GetEbookPreferences();
  TEbookPreferencesRecord expected;
  expected.WhiteAtBottom = false;
  expected.WindowState = kWindowStateMaximized;
  expected.NormalWindowLeft = 10;
  expected.NormalWindowTop = 20;
  expected.NormalWindowWidth = 800;
  expected.NormalWindowHeight = 600;
  expected.NormalLeftPanelWidth = 130;
  expected.NormalBottomPanelHeight = 200;
  expected.NormalPastMovesPanelHeight = 99;
  expected.NormalCommentPanelHeight = 50;
  expected.NormalEngineRightPanelWidth = 60;
  expected.NormalEnginePanelHeight = -2;
  expected.FullScreenLeftPanelWidth = 1;
  expected.FullScreenBottomPanelHeight = 2;
  expected.FullScreenPastMovesPanelHeight = 3;
  expected.FullScreenCommentPanelHeight = 4;
  expected.FullScreenEngineRightPanelWidth = 5;
  expected.FullScreenEnginePanelHeight = 6;
  EXPECT_EQ(p, expected);
}

TEST_F(EbookFile, PreferencesFromTheOtherPlatformGainWindowHeight) {
  NewEbook(path);
  // Marks the row as last opened on platform 1, with flags set to values other than 0 and 1.
  RawExecute(path,
             "UPDATE tEbookPreferences106 SET flast_platform_to_open_this_database = 1, "
             "fwindow_height = 600, fuse_safety_mode = 5, fread_only = 7");
  {
    ScriptedPrompts prompts;
    TBook45 book(prompts);
    book.OpenDatabase(path);
    // From platform 1 the window height gains 38: 600 becomes 638. The platform then reads as 2.
    EXPECT_EQ(book.EbookPreferences().NormalWindowHeight, 638);
    EXPECT_EQ(book.EbookPreferences().LastPlatformToOpenThisDatabase, 2);
    EXPECT_TRUE(book.EbookPreferences().UsingSafetyMode);  // any non-zero value is true
    EXPECT_TRUE(book.GetReadOnly());
  }
  // Opening wrote the adjusted row back: platform 2, height 638, and both flags as 1.
  EXPECT_EQ(RawText(path,
                    "SELECT flast_platform_to_open_this_database||','||fwindow_height||','||"
                    "fuse_safety_mode||','||fread_only FROM tEbookPreferences106"),
            "2,638,1,1");
}

// A preferences table with no row, with two rows, or missing altogether must not stop the ebook
// from opening. Each falls back to the defaults, where NormalWindowLeft is 5 rather than the 99
// written.
TEST_F(EbookFile, DamagedPreferencesTables) {
  struct Case {
    const char* sql;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"DELETE FROM tEbookPreferences106", "Ebook Preferences were not found."},
      {"INSERT INTO tEbookPreferences106 SELECT * FROM tEbookPreferences106",
       "GetEbookPreferences() has an invalid RecordCount of 2 (Book45)"},
      {"DROP TABLE tEbookPreferences106", ""},  // made again with the defaults
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // NewEbook replaces the file for each case. This works because the previous case's store was
    // destroyed at the end of its loop pass.
    NewEbook(path);
    RawExecute(path, "UPDATE tEbookPreferences106 SET fwindow_left = 99");
    RawExecute(path, c.sql);
    ScriptedPrompts prompts;
    if (!c.message.empty()) prompts.Expect("message", c.message);
    TBook45 book(prompts);
    book.OpenDatabase(path);
    EXPECT_TRUE(book.IsOpen());
    EXPECT_EQ(book.EbookPreferences().NormalWindowLeft, 5);
  }
  // Checks only the file from the last case: the dropped table was created again with a single
  // row.
  EXPECT_EQ(RawInt(path, "SELECT count(*) FROM tEbookPreferences106"), 1);
}

TEST_F(EbookFile, ReadOnlyFlagIsSavedAtOnceOtherFieldsWithTheNextSave) {
  NewEbook(path);
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(path);
  // Changing a preference alone does not write it; the column still holds the default 1.
  book.SetWhiteAtBottom(false);
  EXPECT_EQ(RawInt(path, "SELECT fwhite_at_bottom FROM tEbookPreferences106"), 1);
  // SetReadOnly saves the whole row at once. The "10" shows read-only 1 together with the pending
  // white-at-bottom 0.
  book.SetReadOnly(true);
  EXPECT_EQ(RawText(path, "SELECT fread_only||fwhite_at_bottom FROM tEbookPreferences106"), "10");
}

TEST_F(EbookFile, AFailedPreferencesSaveKeepsTheOldRow) {
  NewEbook(path);
  // The trigger makes every INSERT into the preferences table fail, so the save fails after
  // whatever it does before its insert.
  RawExecute(path,
             "CREATE TRIGGER t BEFORE INSERT ON tEbookPreferences106 "
             "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(path);
  prompts.Expect("message", "disk trouble");
  EXPECT_THROW(book.SetReadOnly(true), sql::SqliteError);
  // Still exactly one row, with the old flag 0. Anything the save removed before its failed insert
  // was undone with it.
  EXPECT_EQ(RawText(path, "SELECT count(*)||','||fread_only FROM tEbookPreferences106"), "1,0");
}

TEST_F(EbookFile, AFailingStatementIsShownOnceAndCarriesTheMark) {
  NewEbook(path);
  RawExecute(path,
             "CREATE TRIGGER t BEFORE INSERT ON tBookmarkPosition "
             "BEGIN SELECT RAISE(ABORT, 'no space left'); END");
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(path);
  // SaveBookmark runs inside other store calls: the outermost one shows it.
  prompts.Expect("message", "no space left");
  try {
    book.SaveBookmark(InitialBoard(), {});
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    // The exception carries a mark saying the message was already displayed, so outer callers do
    // not show it again.
    EXPECT_TRUE(sql::AlreadyShown(e));
  }
  // The one scripted message was used, so it was shown exactly once.
  EXPECT_TRUE(prompts.Done());
  // Errors nobody has shown yet still need showing.
  try {
    sql::Connection c(path, sql::OpenMode::kReadOnly);
    c.Execute("INSERT INTO tBoardTag VALUES (1, 2)");
    ADD_FAILURE() << "no error";
  } catch (const std::exception& e) {
    EXPECT_FALSE(sql::AlreadyShown(e));
  }
  // An exception the store built itself, with no message shown, carries no mark either.
  EXPECT_FALSE(sql::AlreadyShown(EDatabaseProblem("damaged")));
}

// ---- rename and copy ----

TEST_F(EbookFile, RenameCleansTheNameAndReopens) {
  NewEbook(path);
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(path);
  // "/" and "?" are dropped from the new name and the extension is added, giving myebook.4MD in
  // the same folder.
  book.RenameDatabase("my/ebook?");
  const std::string renamed = (dir / "myebook.4MD").string();
  EXPECT_TRUE(fs::exists(renamed));
  EXPECT_FALSE(fs::exists(path));
  // After the rename the store is open again under the new name, with the same (empty) content.
  EXPECT_TRUE(book.IsOpen());
  EXPECT_EQ(book.GetFileName(), renamed);
  EXPECT_EQ(book.NumberOfPositions(), 0);
}

// A rename onto an existing file, or a name that cleans down to nothing, raises an assertion. The
// other file keeps its bytes and the store stays open under the old name.
TEST_F(EbookFile, RenameNeverReplacesAFileAndStaysOpenUnderTheOldName) {
  NewEbook(path);
  const std::string other = (dir / "other.4MD").string();
  WriteFile(other, "somebody else's file");
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(path);
  const struct {
    const char* name;
    const char* assertion;
  } cases[] = {{"other", "RenameFile() failed."},
               {"/?*\\", "TBook45.RenameDatabase() The new file name is blank."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      book.RenameDatabase(c.name);
      FAIL() << "renamed";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message(), c.assertion);
    }
    EXPECT_EQ(ReadFile(other), "somebody else's file");
    EXPECT_TRUE(book.IsOpen());
    EXPECT_EQ(book.GetFileName(), path);
    EXPECT_EQ(book.NumberOfPositions(), 0);
  }
}

TEST_F(EbookFile, CopyRefusesItselfAndExistingTargets) {
  NewEbook(path);
  ScriptedPrompts prompts;
  TBook45 book(prompts);
  book.OpenDatabase(path);
  TPositionInformation info;
  info.Board = InitialBoard();
  book.UpdateEverything(info);

  // The second path names the same file through "." and must still be recognised as the source
  // itself.
  for (const std::string& self : {path, (dir / "." / "book.4MD").string()}) {
    prompts.Expect("error", "Cannot copy a file to itself.");
    EXPECT_FALSE(book.CopyDatabaseTo(self));
    EXPECT_TRUE(book.IsOpen());
  }
  const std::string taken = (dir / "taken.4MD").string();
  WriteFile(taken, "keep me");
  // An existing target is not overwritten: the copy fails with an error prompt and the target
  // keeps its text.
  prompts.Expect("error", "Copy failed.");
  EXPECT_FALSE(book.CopyDatabaseTo(taken));
  EXPECT_EQ(ReadFile(taken), "keep me");
  EXPECT_TRUE(book.IsOpen());

  const std::string copy = (dir / "copy.4MD").string();
  // A fresh target receives a copy holding the one position, while the store keeps working on the
  // original file.
  EXPECT_TRUE(book.CopyDatabaseTo(copy));
  EXPECT_TRUE(book.IsOpen());
  EXPECT_EQ(book.GetFileName(), path);
  EXPECT_EQ(RawInt(copy, "SELECT count(*) FROM tMainPosition"), 1);

  try {
    // A bare file name with no folder is refused with an assertion, not resolved against some
    // current folder.
    book.CopyDatabaseTo("copy2.4MD");
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "TBook45.CopyDatabaseTo() aTargetFileName is missing a path.");
  }
}

}  // namespace
}  // namespace tav::test
