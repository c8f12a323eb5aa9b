// What every reader and writer of the exchange files shares: the case they
// work on, the prompts, the progress display, the import log, and the steps
// of an import (question, file dialog, log, keyword test, one transaction,
// closing message) and of an export (file dialog, lines, open the file).
#pragma once

#include "app/core/csvx/ExchangeFile.h"
#include "common/OpenForWriting.h"
#include "common/ReplaceFile.h"
#include "app/prompt/Prompt.h"

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tq::db {
class Connection;
}
namespace tq::app {
struct FormRequest;
}

namespace tq::csvx {

// What the progress bar shows.
struct ProgressState {
    int minimum = 0;
    int maximum = 100;
    int value = 0;
    bool visible = false;
};

// The case and the outside world of one exchange.
struct ExchangeEnv {
    db::Connection& db;
    app::Prompt& prompt;
    std::string casePath;  // folder of the case: file dialogs start here, the log is written here
    // The progress bar (may be empty).
    std::function<void(const ProgressState&)> progress;
    // Shows the log in the text viewer / the written file in the spreadsheet (may be empty).
    std::function<void(const std::string&)> openInNotepad;
    std::function<void(const std::string&)> openInExcel;
    // Opens another form by name (the PSS/E post-contingency import); false when none opened.
    std::function<bool(const app::FormRequest&)> openForm;
    // The third panel of the main window's status bar (may be empty).
    std::function<void(const std::string& text, bool visible)> statusPanel = {};
    // The catalogue kind being imported (StartImport sets it): its value
    // reader's rules.
    std::string kind = {};
    // Gets every line an import writes to its log, as written (may be empty):
    // the command line shows them.
    std::function<void(const std::string&)> logEcho = {};
    // The main window's pointer: the hourglass on (true) and off again, in
    // pairs (may be empty).
    std::function<void(bool)> hourglass = {};
};

// How an exchange ended.
enum class Outcome {
    Nothing,       // the entry starts no exchange
    Cancelled,     // No to the question or a cancelled file dialog: nothing changed
    Imported,      // "Importing successful!"
    Rejected,      // stored, with records rejected and logged
    Failed,        // stopped: nothing changed
    Exported,      // the file was written
    NotAvailable,  // "<item> is not available in this build."
    Message,       // only a message was shown
};

// The progress rule: maximum 100 to start with, +1 per record, and when the
// value reaches the maximum the maximum grows by 50; at the end value =
// maximum and the bar is hidden.
class Progress {
public:
    explicit Progress(const std::function<void(const ProgressState&)>& sink) : m_sink(sink) {}
    // A writer's bar: Start's maximum is the number of rows, and the value
    // grows by 1 per row up to it (the maximum does not grow).
    void ForRows() { m_rows = true; }
    void Start(int maximum = 100);
    // The floor rule: maximum = the larger of count and floor; when the
    // value reaches the maximum, the maximum becomes the floor and the value
    // half the floor before the step.
    void StartFloor(int count, int floor);
    // The doubling rule: maximum = count; when the value reaches it, it doubles.
    void StartDoubling(int count);
    // With the doubling rule: a step at the maximum doubles the maximum
    // instead of advancing the value.
    void DoubleInsteadOfStep() { m_doubleInstead = true; }
    void Step();
    // The grow rule tested before the step: a value equal to the maximum
    // raises the maximum by 50, then the value grows by 1.
    void RaiseBeforeStep() { m_raiseFirst = true; }
    // Shows the value on the bar as it stands.
    void SetValue(int value);
    void Finish();
    // Value = maximum, the bar still shown.
    void Fill();
    const ProgressState& State() const { return m_state; }

private:
    void Show();
    enum class Rule { Grow50, Floor, Doubling };
    const std::function<void(const ProgressState&)>& m_sink;
    ProgressState m_state;
    Rule m_rule = Rule::Grow50;
    int m_floor = 0;
    bool m_rows = false;
    bool m_raiseFirst = false;
    bool m_doubleInstead = false;
};

inline constexpr const char* kImportLogName = "Import_Log.txt";

// Items printed at print zones 14 characters wide: each item after the
// first starts at the next zone boundary after the text so far.
std::string ZonedText(const std::vector<std::string>& items);

// Import_Log.txt in the case folder, created anew.
class ImportLog {
public:
    ImportLog() = default;
    void Create(const std::string& casePath, const std::string& name = kImportLogName);
    // Each line that rejects a record starts with where(): ("IOCurve.csv line
    // 9: "); each line written goes to echo too. Either may be empty.
    void SetSource(std::function<std::string()> where, std::function<void(const std::string&)> echo) {
        m_where = std::move(where);
        m_echo = std::move(echo);
    }
    // Names a column of the record ("column 3 (Penalty)") for the lines of
    // a rejected record that give the column at fault.
    void SetColumns(std::function<std::string(int column)> columnText) { m_column = std::move(columnText); }
    // A rejected record: counted, written after where() and, when column
    // is not -1, the column (0-based) at fault.
    void Line(const std::string& text, int column = -1);
    // A rejected record logged after the file was read on: written after
    // `where` ("events.csv line 7"), which names it.
    void LineFor(const std::string& where, const std::string& text);
    // A counted line about what the whole file made (no one record of it),
    // written as it is.
    void Note(const std::string& text);
    // A head line of the log: written, not counted as a rejection.
    void Head(const std::string& text);
    // The refusal that stopped the import, written last (not counted; echoed
    // when told, else its message shows it).
    void Refusal(const std::string& text, bool echo = false);
    // Quoted form: the record's fields as texts, then the reason.
    void Quoted(const std::vector<std::string>& fields, const std::string& reason, int column = -1);
    // Plain form: the reason, then the fields joined by ",".
    void Plain(const std::string& reason, const std::vector<std::string>& fields, int column = -1);
    // Zoned form: each item after the first starts at the next print zone.
    void Zoned(const std::vector<std::string>& items, int column = -1) { Line(ZonedText(items), column); }
    int Lines() const { return m_lines; }
    const std::string& Path() const { return m_path; }
    void Close() { if (m_out.is_open()) m_out.close(); }

private:
    void Write(const std::string& text, bool echo);
    std::string m_path;
    FileWriter m_out;
    int m_lines = 0;
    std::function<std::string()> m_where;
    std::function<void(const std::string&)> m_echo;
    std::function<std::string(int)> m_column;
};

inline constexpr const char* kReaderFilter = "(*.csv)|*.csv";
inline constexpr const char* kWriterFilter = "*.csv|*.csv";
inline constexpr const char* kDataWarning = "Please don't change this row, otherwise this file may not be valid anymore!";

// Contains: line 1 holds the keyword anywhere (case included); a mismatch
// gets formatMessage.
enum class KeywordTest { None, Field, Line, Contains };

enum class MainHourglass { None, FileChosen, Records, SecondPass };

// The texts and counts of one reader.
struct ImportSpec {
    std::string confirm;                           // the question (two lines)
    app::MsgIcon confirmIcon = app::MsgIcon::Exclamation;
    std::string confirmTitle;
    // Yes and No, or OK and Cancel (then only OK goes on).
    app::MsgButtons confirmButtons = app::MsgButtons::YesNo;
    // The open dialog comes before the question, which is asked once the log
    // is made and the file is open.
    bool confirmAfterFile = false;
    std::string proposedFile;                      // the open dialog's proposed name
    bool keepsLog = true;
    std::string logName = kImportLogName;          // the log's file name in the case folder
    // When the log is created anew: before the chosen file is opened, after
    // it is opened, or only once line 1 passed the keyword test and the head
    // lines are read (a file of another kind leaves an earlier log alone).
    enum class LogAt { BeforeFile, AfterFile, AfterKeyword };
    LogAt logAt = LogAt::BeforeFile;
    KeywordTest test = KeywordTest::Field;
    std::string keyword;
    std::string formatMessage = "Selected file is not in the proper format!";  // field test failed
    std::string formatTitle;                       // the format message's own title (empty: title)
    app::MsgIcon formatIcon = app::MsgIcon::Information;
    bool formatTitled = true;                      // false: the format message has no title
    int skipLines = 0;                             // lines before the first record, line 1 included
    // The field test compares line 1's first field only once the lines
    // before the records are read: a file shorter than them is an error, not
    // a file of another kind.
    bool keywordAfterSkip = false;
    // A test of the case before the keyword test: false (after its own
    // message) ends the import with nothing changed.
    std::function<bool()> caseTest;
    std::string title = "Import Data";             // title of the closing boxes
    std::string systemErrorPrefix = "System error:";
    // The closing boxes (with the title unless said otherwise); an empty
    // success text: a successful import ends without a box.
    std::string success = "Importing successful!";
    app::MsgIcon successIcon = app::MsgIcon::Information;
    bool successTitled = true;
    std::string successTitle;                      // the success box's own title (empty: title)
    std::string rejected = "Errors in importing! Do you want to see what went wrong?";
    app::MsgIcon rejectedIcon = app::MsgIcon::Critical;
    bool rejectedTitled = true;
    std::string rejectedTitle;                     // the rejected box's own title (empty: title)
    bool errorTitled = true;                       // the system-error box
    std::string errorTitle;                        // the system-error box's own title (empty: title)
    app::MsgIcon errorIcon = app::MsgIcon::Information;
    // When the main window shows the hourglass, until the reader ends: from
    // the choice of the file, from the preparation of the records (after the
    // keyword test) or, for a reader that reads its file twice, from the
    // second pass (or from where the reader calls session.secondPass()). Its
    // error boxes come before the pointer goes back, its closing boxes after.
    MainHourglass hourglass = MainHourglass::None;
    // The progress bar shows (maximum 100) from the choice of the file, the
    // keyword test included.
    bool barFromFile = false;
    // The pointer goes back before the system-error box.
    bool pointerBeforeErrorBox = false;
    // The closing box (success, or the question that offers the log) comes
    // before the pointer goes back and before the progress bar, at its
    // maximum, is hidden.
    bool closingFirst = false;
    // With closingFirst: false leaves the bar where the records left it
    // under the closing box.
    bool closingOverFullBar = true;
    // With closingFirst: the pointer goes back before the closing box all
    // the same; only the bar waits for it.
    bool pointerBeforeClosing = false;
};

// A reader stops after showing its own message: the import is rolled back.
struct ImportStop {
    Outcome outcome = Outcome::Failed;
};

// What a reader's record loop works with.
struct ImportSession {
    ExchangeEnv& env;
    ExchangeReader& file;
    ImportLog& log;
    Progress& progress;
    const ImportSpec& spec;
    // Files the import writes beside its rows: written under temporary names
    // while the records are read, put into place after the rows committed.
    StagedOutputFiles& files;
    const RecordRules* rules = nullptr;  // the kind's value rules (null: the rules of every file only)
    int headerWidth = 0;                 // fields of the header line
    // Turns the main window's hourglass on for the second pass (Rewind), or
    // where a reader of MainHourglass::SecondPass calls it.
    std::function<void()> secondPass = {};

    // A message box; then the import stops and is rolled back.
    [[noreturn]] void Stop(const std::string& text, app::MsgIcon icon = app::MsgIcon::Information,
                           const std::string& title = {});
    // The same for a field of the record last read: the message shows the
    // text alone; the log (and the command line) get it after the file, line
    // and column.
    [[noreturn]] void StopAt(int column, const std::string& text, app::MsgIcon icon = app::MsgIcon::Information,
                             const std::string& title = {});
    // Reopens the file for the second pass of a two-pass reader and skips the same lines.
    void Rewind();
    // An error naming the file and line of the record last read.
    [[noreturn]] void Fail(const std::string& what) const;
};

// The text of an error of an import: it names the file and the line where
// reading stood (unless it does so already) and, for a field that does not
// convert, the column that holds it.
std::string ErrorText(const ExchangeReader& file, const std::exception& error);

// The value reader's rules of a catalogue kind; null when it has none beyond
// the rules of every file. Kinds register theirs with their readers.
const RecordRules* RulesOfKind(const std::string& kind);
void RegisterRules(const std::string& kind, RecordRules rules);
// Adds field rules to a kind's rules.
void AddFieldRules(const std::string& kind, std::vector<FieldRule> fields);
// Adds to a kind's rules columns that hold whole-number keys or codes
// (0-based column and name): a fraction there is refused; empty fields are
// left to the reader.
void AddWholeColumns(const std::string& kind, std::initializer_list<std::pair<int, const char*>> columns);
// Adds to a kind's rules columns that name elements (NameRule).
void AddNameColumns(const std::string& kind, std::initializer_list<NameRule> names);
// The records the kind's reader passes over unread (RecordRules::passedOver).
void PassOver(const std::string& kind, std::function<bool(const std::vector<std::string>& fields)> passedOver);

// The rule of a field stored as it stands in a column of the case ("Table.
// Column" as the case declares it): a whole number where the engine reads one
// (the column's declared type, or the case's range table says so), within
// the range of the column's family in that table (common/ValueRanges.h). An
// empty field is left to the reader. `rounded`: the reader rounds the field
// half to even (as an Integer or Long column takes a number), so a fraction is
// taken and the rounded value's range is checked. Throws std::logic_error for a column
// the case does not declare, or one that holds no numbers.
FieldRule StoredColumnRule(int column, std::string_view stored, bool rounded = false);
// The fields of every kind that are stored as they stand, with the rules of
// the columns they are stored in: added to the kinds' rules once every kind
// has registered its own.
void RegisterStoredColumns();

// Runs a reader: the question, the open dialog, the log, the keyword test,
// the skipped lines, then records(session) inside one transaction that is
// committed only when it ends normally, then the session's files put into
// place, and the closing message. An import with files that fails says that
// nothing was imported.
Outcome RunImport(ExchangeEnv& env, const ImportSpec& spec, const std::function<void(ImportSession&)>& records);

// The texts of one writer.
struct ExportSpec {
    std::string proposedFile;
    std::string title;                              // title of the error box
    std::string errorPrefix = "System error: ";
    // The spreadsheet opens only when the rows' progress ran (the done flag):
    // a file of head lines alone is not shown.
    bool opensOnlyWhenDone = false;
    app::MsgIcon errorIcon = app::MsgIcon::Information;
    // The main window shows the hourglass from the closing of the save
    // dialog until the file is closed (before the spreadsheet opens it).
    bool hourglass = false;
    // With hourglass: the pointer stays until the spreadsheet has opened the
    // file, and is back before an error box.
    bool hourglassToEnd = false;
    // With hourglass: the pointer is back before an error box.
    bool pointerBeforeErrorBox = false;
    // The progress bar is hidden before the error box (else the box comes
    // over the bar as the rows left it, and the bar is hidden after it).
    bool barHiddenBeforeErrorBox = false;
    // After the error box the spreadsheet opens what was written.
    bool opensAfterError = false;
};

// Runs a writer: the save dialog, lines(writer) and the file opened in the
// spreadsheet. An error shows errorPrefix + its text; what was written stays.
Outcome RunExport(ExchangeEnv& env, const ExportSpec& spec, const std::function<void(ExchangeWriter&, Progress&)>& lines);

// A query's rows, each as stored values, for the writers.
std::vector<std::vector<db::Value>> QueryRows(db::Connection& db, const std::string& sql, const db::Params& params = {});

}  // namespace tq::csvx
