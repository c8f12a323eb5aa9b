/*
 * Drives a CSV import or export from the file dialog to the closing box, around a callback that
 * reads or writes one kind's records. RunImport checks the keyword and header, then runs the
 * callback inside a database transaction, with the rules registered for the kind attached to the
 * reader. The log's line count decides the outcome: zero means imported, more means rejected,
 * though the rows stored so far are kept. A stop, a refused file or an exception from the callback
 * leaves the transaction uncommitted, and it rolls back. Rules have to be registered before an
 * import of their kind begins.
 */
#include "app/core/csvx/ExchangeProtocol.h"

#include "app/core/shell/CsvImport.h"
#include "app/core/shell/HourglassOn.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace tq::csvx {

using app::MsgButtons;
using app::MsgIcon;
using app::MsgResult;

// The sink is optional: without one the state still advances, and callers can still test whether
// the bar is visible.
void Progress::Show() {
    if (m_sink) m_sink(m_state);
}

void Progress::Start(int maximum) {
    m_rule = Rule::Grow50;
    m_state = ProgressState{0, maximum, 0, true};
    Show();
}

// The bar is at least floor long, so a short file moves it only part of the way. Step falls back
// on the same floor when the count turns out too low.
void Progress::StartFloor(int count, int floor) {
    m_rule = Rule::Floor;
    m_floor = floor;
    m_state = ProgressState{0, std::max(count, floor), 0, true};
    Show();
}

void Progress::StartDoubling(int count) {
    // A count of 0 becomes 1, because a maximum of 0 would stay 0 however often Step doubled it.
    m_rule = Rule::Doubling;
    m_state = ProgressState{0, std::max(count, 1), 0, true};
    Show();
}

// Advances by one record. The count given at the start may be too low, so each rule has its own
// way of going on once the bar is full.
void Progress::Step() {
    switch (m_rule) {
        case Rule::Grow50:
            // In this mode the maximum never grows: further steps leave a full bar full.
            if (m_rows) {
                m_state.value = std::min(m_state.value + 1, m_state.maximum);
                break;
            }
            // Here the bar may stand full for one step: from 99 of 100 it goes to 100 of 100, and
            // the next step gives 101 of 150.
            if (m_raiseFirst) {
                if (m_state.value == m_state.maximum) m_state.maximum += 50;
                ++m_state.value;
                break;
            }
            // Raising after the step keeps the bar from ever showing full: from 99 of 100 the next
            // step shows 100 of 150.
            ++m_state.value;
            if (m_state.value >= m_state.maximum) m_state.maximum += 50;
            break;
        case Rule::Floor:
            // A full bar drops back to half the floor and fills again. With count 250 and floor
            // 100, step 251 shows 51 of 100, and the bar then falls back after every 50 further
            // steps.
            if (m_state.value >= m_state.maximum) {
                m_state.maximum = m_floor;
                m_state.value = m_floor / 2;
            }
            ++m_state.value;
            break;
        case Rule::Doubling:
            // With a count of 4 the fifth step shows 5 of 8, the ninth 9 of 16.
            if (m_state.value >= m_state.maximum) {
                m_state.maximum *= 2;
                // In this mode the step that doubles does not also advance, so the fifth step of a
                // count of 4 shows 4 of 8 and the value lags behind the records.
                if (m_doubleInstead) break;
            }
            ++m_state.value;
            break;
    }
    Show();
}

// The value is taken without clamping to the maximum; the next Step applies its rule to whatever
// stands here.
void Progress::SetValue(int value) {
    m_state.value = value;
    Show();
}

void Progress::Fill() {
    m_state.value = m_state.maximum;
    Show();
}

// The value goes to the maximum before the bar is hidden, so the sink's last state is a full one.
// Callers test visible first, which keeps a bar that is already hidden from being reported again.
void Progress::Finish() {
    m_state.value = m_state.maximum;
    m_state.visible = false;
    Show();
}

// Lays the items out in print zones of 14 characters, each item after the first starting at the
// next zone boundary.
std::string ZonedText(const std::vector<std::string>& items) {
    constexpr std::size_t kZone = 14;
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The padding adds at least one blank: after 4 characters the next item starts at offset
        // 14, and after exactly 14 it starts at 28, not directly behind the text.
        if (i > 0) out.resize((out.size() / kZone + 1) * kZone, ' ');
        out += items[i];
    }
    return out;
}

// Truncates an earlier log of the same name and restarts the line count. A log that cannot be
// opened throws, which ends the import before any record is read.
void ImportLog::Create(const std::string& casePath, const std::string& name) {
    m_path = casePath + "/" + name;
    std::string error;
    if (!m_out.TryOpen(m_path, WriteMode::Truncate, error)) throw ExchangeError(error);
    m_lines = 0;
}

// Works without an open file too: an import that keeps no log still echoes its lines, and its
// callers still count them.
void ImportLog::Write(const std::string& text, bool echo) {
    if (m_out.is_open()) m_out << text << "\r\n";
    if (echo && m_echo) m_echo(text);
}

// Writes a line about the record last read, with its place in front. It counts, and one counted
// line is enough for RunImport to report the import as rejected.
void ImportLog::Line(const std::string& text, int column) {
    std::string where = m_where ? m_where() : std::string();
    // The column is named only behind a place; a negative column means the line concerns the whole
    // record.
    if (!where.empty() && column >= 0 && m_column) where += ", " + m_column(column);
    Write(where.empty() ? text : where + ": " + text, true);
    ++m_lines;
}

// For a record other than the one last read: the caller gives the place, since m_where would name
// the current line.
void ImportLog::LineFor(const std::string& where, const std::string& text) {
    Write(where + ": " + text, true);
    ++m_lines;
}

// Counts like Line but carries no place, for findings that belong to no single record.
void ImportLog::Note(const std::string& text) {
    Write(text, true);
    ++m_lines;
}

// Not counted, so heading text alone does not turn an import into a rejected one.
void ImportLog::Head(const std::string& text) { Write(text, true); }

// Not counted either: the paths that write a refusal end the import themselves and do not consult
// the line count.
void ImportLog::Refusal(const std::string& text, bool echo) { Write(text, echo); }

// Writes the rejected record back in quoted form with the reason as its last field. Numbers come
// out in quotes too, since the fields are only texts here.
void ImportLog::Quoted(const std::vector<std::string>& fields, const std::string& reason, int column) {
    std::vector<XValue> values;
    for (const auto& f : fields) values.push_back(XValue::Text(f));
    values.push_back(XValue::Text(reason));
    Line(QuotedLine(values), column);
}

// The reason comes first, so the record's fields follow it unchanged however many there are.
void ImportLog::Plain(const std::string& reason, const std::vector<std::string>& fields, int column) {
    std::string line = reason;
    for (const auto& f : fields) line += "," + f;
    Line(line, column);
}

// Ends the import from any depth of the record reader. The box is shown while the transaction is
// still open; RunImport catches the ImportStop, and the rollback follows as it returns.
void ImportSession::Stop(const std::string& text, MsgIcon icon, const std::string& title) {
    env.prompt.MessageBox(text, MsgButtons::OK, icon, title);
    throw ImportStop{};
}

// The place goes to the log and its echo only; the box shows the bare text.
void ImportSession::StopAt(int column, const std::string& text, MsgIcon icon, const std::string& title) {
    const std::string where = file.Where() + ", " + file.ColumnText(column);
    log.Refusal(where + ": " + text, true);
    Stop(text, icon, title);
}

// The text starts with file and line, which ErrorText recognises, so the place is not put in front
// a second time.
void ImportSession::Fail(const std::string& what) const { throw ExchangeError(file.Where() + ", " + what); }

// Starts the file over for a reader that makes two passes. The session's file is a reference, so
// the new reader takes the old one's place for the log's place and column callbacks as well.
void ImportSession::Rewind() {
    if (secondPass) secondPass();
    // Header and case names are copied out first, because the assignment below replaces the reader
    // that holds them.
    std::vector<std::string> header = file.Header();
    KnownNames names = file.CaseNames();
    file = ExchangeReader(file.Path());
    file.SetHeader(std::move(header));
    file.SetCaseNames(std::move(names));
    file.SkipLines(spec.skipLines);
    // Checking starts after the head lines, as in RunImport, and the record count and repeated-key
    // table start afresh, so the second pass does not meet its own keys as duplicates.
    file.CheckRecords(rules, headerWidth);
}

namespace {

// The number of fields of a line (quoted-field rules).
int FieldCount(std::string_view line) {
    // The loop relies on ScanCsvField moving pos past the line's size after the last field. With
    // <= an empty line still counts as one field.
    int count = 0;
    for (std::size_t pos = 0; pos <= line.size(); ++count) app::ScanCsvField(line, pos, app::CsvFieldRules::Exchange);
    return count;
}

// The column names of a header line (quoted-field rules).
std::vector<std::string> HeaderNames(std::string_view line) {
    std::vector<std::string> names;
    for (std::size_t pos = 0; pos <= line.size();) names.push_back(app::ScanCsvField(line, pos, app::CsvFieldRules::Exchange));
    return names;
}

// Runs the writes of one import as one transaction: what the reader stored
// is kept only when it ends normally.
class ImportTransaction {
public:
    explicit ImportTransaction(db::Connection& db) : m_db(db) { m_db.BeginTrans(); }
    ~ImportTransaction() {
        // Reached with m_open set on every exit without Commit, early returns included. A failing
        // rollback is swallowed, because the destructor may run while another exception is
        // unwinding, and a second one would end the program.
        if (m_open) {
            try {
                m_db.RollbackTrans();
            } catch (...) {
            }
        }
    }
    void Commit() {
        // m_open is cleared only after CommitTrans returns, so a commit that throws is still
        // rolled back.
        m_db.CommitTrans();
        m_open = false;
    }

private:
    db::Connection& m_db;
    bool m_open = true;
};

}  // namespace

std::string ErrorText(const ExchangeReader& file, const std::exception& error) {
    std::string what = error.what();
    if (what.rfind(file.FileName() + " line ", 0) == 0) return what;
    std::string column;
    // The column is found by searching the record last read for the offending text, as the
    // conversion functions do not know which column they were given.
    if (const auto* value = dynamic_cast<const FieldValueError*>(&error)) column = file.ColumnHolding(value->Text());
    return file.Where() + ", " + (column.empty() ? std::string() : column + ": ") + what;
}

namespace {

std::map<std::string, RecordRules>& RuleRegistry() {
    // Created on first use, so rules may be registered during static initialisation in any order.
    // Map nodes do not move, so a pointer from RulesOfKind stays valid when other kinds are added.
    static std::map<std::string, RecordRules> rules;
    return rules;
}

// A closing box's title: none when the box is untitled, else its own, else
// the import's.
std::string BoxTitle(bool titled, const std::string& own, const std::string& title) {
    if (!titled) return {};
    return own.empty() ? title : own;
}

}  // namespace

const RecordRules* RulesOfKind(const std::string& kind) {
    const auto& rules = RuleRegistry();
    // Looked up with find, as operator[] would create an empty rule set for a kind that has none;
    // such a kind gets null.
    const auto it = rules.find(kind);
    return it == rules.end() ? nullptr : &it->second;
}

// Replaces the kind's whole rule set, so it has to come before the functions that add to it;
// anything they added earlier is lost.
void RegisterRules(const std::string& kind, RecordRules rules) { RuleRegistry()[kind] = std::move(rules); }

void AddFieldRules(const std::string& kind, std::vector<FieldRule> fields) {
    RecordRules& rules = RuleRegistry()[kind];
    for (FieldRule& field : fields) rules.fields.push_back(std::move(field));
}

// The bounds stay at the FieldRule defaults of plus and minus 1e15, and empty fields pass.
void AddWholeColumns(const std::string& kind, std::initializer_list<std::pair<int, const char*>> columns) {
    std::vector<FieldRule> fields;
    for (const auto& [column, name] : columns)
        fields.push_back({.column = column, .name = name, .check = FieldCheck::Whole, .nullable = true});
    AddFieldRules(kind, std::move(fields));
}

void AddNameColumns(const std::string& kind, std::initializer_list<NameRule> names) {
    RecordRules& rules = RuleRegistry()[kind];
    rules.names.insert(rules.names.end(), names.begin(), names.end());
}

void PassOver(const std::string& kind, std::function<bool(const std::vector<std::string>& fields)> passedOver) {
    RuleRegistry()[kind].passedOver = std::move(passedOver);
}

// Every step that can refuse the file comes before the commit near the end. The order of boxes,
// log, bar and pointer varies by spec, since each kind has its own sequence.
Outcome RunImport(ExchangeEnv& env, const ImportSpec& spec, const std::function<void(ImportSession&)>& records) {
    const auto confirmed = [&] {
        // No question counts as agreement. Button sets other than OKCancel are asked as Yes/No,
        // and the answer that agrees is chosen to match.
        if (spec.confirm.empty()) return true;
        const bool okCancel = spec.confirmButtons == MsgButtons::OKCancel;
        return env.prompt.MessageBox(spec.confirm, okCancel ? MsgButtons::OKCancel : MsgButtons::YesNo,
                                     spec.confirmIcon, spec.confirmTitle) == (okCancel ? MsgResult::OK : MsgResult::Yes);
    };
    if (!spec.confirmAfterFile && !confirmed()) return Outcome::Cancelled;
    const auto path = env.prompt.OpenFileDialog("Open", kReaderFilter, env.casePath, spec.proposedFile);
    if (!path) return Outcome::Cancelled;
    // The main window's hourglass, on from the choice of the file or from the
    // preparation of the records.
    std::optional<app::HourglassOn> mainPointer;
    if (spec.hourglass == MainHourglass::FileChosen) mainPointer.emplace(env.hourglass);
    const std::string errorTitle = BoxTitle(spec.errorTitled, spec.errorTitle, spec.title);
    const std::string formatTitle = BoxTitle(spec.formatTitled, spec.formatTitle, spec.title);

    ImportLog log;
    Progress progress(env.progress);
    std::optional<ExchangeReader> file;
    StagedOutputFiles files;
    bool writesFiles = false;
    // Common end for errors. When it is called from the outer catch blocks the transaction has
    // already gone out of scope and rolled back, so its box is shown with no transaction open.
    const auto systemError = [&](const std::exception& error) {
        // Noted before Discard, because an import that had staged files is told that nothing was
        // imported.
        if (!files.Empty()) writesFiles = true;
        files.Discard();
        // Before the reader exists there is no place to name, so an error in opening the file or
        // creating an early log is shown as it is.
        std::string what = file ? ErrorText(*file, error) : std::string(error.what());
        if (writesFiles) what += "\r\nNothing was imported.";
        if (spec.pointerBeforeErrorBox) mainPointer.reset();
        // The box comes over the bar as the records left it; then the log is
        // closed, the bar hidden and the pointer restored.
        env.prompt.MessageBox(spec.systemErrorPrefix + what, MsgButtons::OK, spec.errorIcon, errorTitle);
        log.Close();
        if (progress.State().visible) progress.Finish();
        mainPointer.reset();
        return Outcome::Failed;
    };
    try {
        if (spec.barFromFile) progress.Start(100);
        if (spec.keepsLog && spec.logAt == ImportSpec::LogAt::BeforeFile) log.Create(env.casePath, spec.logName);
        file.emplace(*path);
        if (spec.keepsLog && spec.logAt == ImportSpec::LogAt::AfterFile) log.Create(env.casePath, spec.logName);
        // A reader that asks once the file is chosen asks with its log made
        // and the file open: No closes both.
        if (spec.confirmAfterFile && !confirmed()) {
            log.Close();
            return Outcome::Cancelled;
        }
        // The callbacks ask the reader at the moment a line is written, so they name the record
        // then current.
        log.SetSource([&] { return file->Where(); }, env.logEcho);
        log.SetColumns([&](int column) { return file->ColumnText(column); });
        if (spec.caseTest && !spec.caseTest()) {
            log.Close();
            return Outcome::Failed;
        }
        std::string line1;
        const bool hasLine = file->ReadLine(line1);
        // The header is the last line before the records (line 1 is the keyword line).
        int headerWidth = 0;
        const auto skipHeadLines = [&](int skip) {
            for (int i = 0; i < skip; ++i) {
                std::string line;
                file->ReadHeadLine(line);
                if (i == skip - 1 && spec.skipLines >= 2) {
                    headerWidth = FieldCount(line);
                    // A header of one field names no columns.
                    if (headerWidth >= 2) file->SetHeader(HeaderNames(line));
                }
            }
        };
        // A first-field keyword is compared after the head lines are read.
        const bool skippedFirst = spec.test == KeywordTest::Field || spec.keywordAfterSkip;
        if (skippedFirst) {
            // An empty file is an error here, while the tests below that run without skipping
            // answer it with their format box.
            if (!hasLine) throw ExchangeError("Input past end of file");
            skipHeadLines(spec.skipLines - 1);
        }
        if ((spec.test == KeywordTest::Field && (!hasLine || !KeywordFieldTest(line1, spec.keyword))) ||
            (spec.test == KeywordTest::Contains && (!hasLine || line1.find(spec.keyword) == std::string::npos))) {
            env.prompt.MessageBox(spec.formatMessage, MsgButtons::OK, spec.formatIcon, formatTitle);
            if (progress.State().visible) progress.Finish();
            return Outcome::Failed;
        }
        // The line test finds the keyword anywhere in line 1, letter case counting.
        if (spec.test == KeywordTest::Line && (!hasLine || line1.find(spec.keyword) == std::string::npos)) {
            env.prompt.MessageBox("The selected import file is not in proper format.", MsgButtons::OK,
                                  MsgIcon::Exclamation);
            if (progress.State().visible) progress.Finish();
            return Outcome::Failed;
        }
        if (!skippedFirst) skipHeadLines(spec.skipLines - 1);
        if (spec.keepsLog && spec.logAt == ImportSpec::LogAt::AfterKeyword) log.Create(env.casePath, spec.logName);

        ImportTransaction transaction(env.db);
        ImportSession session{env, *file, log, progress, spec, files, RulesOfKind(env.kind), headerWidth};
        file->CheckRecords(session.rules, headerWidth);
        if (session.rules && !session.rules->names.empty()) {
            // The names of the case's elements the records' names are compared with.
            std::vector<std::vector<std::pair<std::string, std::string>>> names;
            // One table is added per rule, empty when the rule has no query, so that tables and
            // rules keep the same index.
            for (const NameRule& rule : session.rules->names) {
                names.emplace_back();
                if (rule.existing.empty()) continue;
                for (const auto& row : QueryRows(env.db, rule.existing))
                    names.back().emplace_back(row[0].IsNull() ? std::string() : row[0].AsText(),
                                              row.size() > 1 && !row[1].IsNull() ? row[1].AsText() : std::string());
            }
            file->SetCaseNames(names);
        }
        try {
            // Asked before the records are read, because the reader may empty the very table the
            // query looks at.
            const bool needsRecords = session.rules && !session.rules->emptyRefusedIf.empty() &&
                                      !QueryRows(env.db, session.rules->emptyRefusedIf).empty();
            if (spec.hourglass == MainHourglass::Records) mainPointer.emplace(env.hourglass);
            if (spec.hourglass == MainHourglass::SecondPass)
                session.secondPass = [&] {
                    if (!mainPointer) mainPointer.emplace(env.hourglass);
                };
            records(session);
            // Returning here leaves the transaction uncommitted, so a table the reader has already
            // emptied gets its rows back.
            if (file->Records() == 0 && needsRecords) {
                const std::string refusal = file->FileName() + " holds no records; nothing was imported";
                log.Refusal(refusal);
                env.prompt.MessageBox(refusal, MsgButtons::OK, MsgIcon::Exclamation, spec.title);
                log.Close();
                if (progress.State().visible) progress.Finish();
                return Outcome::Failed;
            }
        } catch (const ImportStop& stop) {
            files.Discard();
            log.Close();
            if (progress.State().visible) progress.Finish();
            return stop.outcome;
        } catch (const RefusedFile& refused) {
            // RefusedFile is no std::exception and would pass the outer catch blocks, so it is
            // handled here. The log gets the bare text, the box also the prefix.
            log.Refusal(refused.what);
            if (spec.pointerBeforeErrorBox) mainPointer.reset();
            env.prompt.MessageBox(spec.systemErrorPrefix + refused.what, MsgButtons::OK, MsgIcon::Exclamation,
                                  errorTitle);
            log.Close();
            if (progress.State().visible) progress.Finish();
            return Outcome::Failed;
        }
        // Either the closing box comes over a bar still showing, hidden at the end, or the pointer
        // and bar are cleared before the box.
        if (spec.closingFirst) {
            if (spec.pointerBeforeClosing) mainPointer.reset();
            if (progress.State().visible && spec.closingOverFullBar) progress.Fill();
        } else {
            mainPointer.reset();
            if (progress.State().visible) progress.Finish();
        }
        // Closed before the box, so that the log is complete on disk if the user opens it from
        // there.
        log.Close();
        writesFiles = !files.Empty();
        // Rows are committed before the staged files are put into place: if the commit throws, the
        // existing files have not been touched.
        transaction.Commit();
        try {
            files.Commit();
        } catch (const std::exception& e) {
            // The rows are in: only a file could not be put into place.
            files.Discard();
            // Cleared, with the staged files discarded, because systemError would otherwise add
            // that nothing was imported, which is untrue once the rows are in.
            writesFiles = false;
            return systemError(ExchangeError(std::string(e.what()) + "\r\nThe rows were imported; the file was not replaced."));
        }
        // Rejected does not undo anything: the transaction is committed, and the log lists what
        // was reported along the way.
        const Outcome outcome = log.Lines() == 0 ? Outcome::Imported : Outcome::Rejected;
        if (outcome == Outcome::Imported) {
            if (!spec.success.empty())
                env.prompt.MessageBox(spec.success, MsgButtons::OK, spec.successIcon,
                                      BoxTitle(spec.successTitled, spec.successTitle, spec.title));
        } else if (env.prompt.MessageBox(spec.rejected, MsgButtons::YesNo, spec.rejectedIcon,
                                         BoxTitle(spec.rejectedTitled, spec.rejectedTitle, spec.title)) ==
                       MsgResult::Yes &&
                   env.openInNotepad) {
            env.openInNotepad(log.Path());
        }
        if (progress.State().visible) progress.Finish();
        mainPointer.reset();
        return outcome;
    } catch (const OutputFileError& e) {
        // The file error may come before anything counts as staged, so the flag is set here for
        // the message to say that nothing was imported.
        writesFiles = true;
        return systemError(e);
    } catch (const std::exception& e) {
        return systemError(e);
    }
}

// The callback writes the lines and may start the bar. An exception from it destroys the writer
// without Close, which leaves an earlier file of that name as it was.
Outcome RunExport(ExchangeEnv& env, const ExportSpec& spec,
                  const std::function<void(ExchangeWriter&, Progress&)>& lines) {
    const auto path = env.prompt.SaveFileDialog("Save As", kWriterFilter, env.casePath, spec.proposedFile);
    if (!path) return Outcome::Cancelled;
    std::optional<app::HourglassOn> mainPointer;
    if (spec.hourglass) mainPointer.emplace(env.hourglass);
    Progress progress(env.progress);
    progress.ForRows();
    try {
        ExchangeWriter writer(*path);
        lines(writer, progress);
        writer.Close();
    } catch (const std::exception& e) {
        if (spec.barHiddenBeforeErrorBox && progress.State().visible) progress.Finish();
        if (spec.hourglassToEnd || spec.pointerBeforeErrorBox) mainPointer.reset();
        env.prompt.MessageBox(spec.errorPrefix + e.what(), MsgButtons::OK, spec.errorIcon, spec.title);
        // After the box the pointer is restored, then the bar hidden.
        mainPointer.reset();
        if (progress.State().visible) progress.Finish();
        if (spec.opensAfterError && env.openInExcel) env.openInExcel(*path);
        return Outcome::Failed;
    }
    if (!spec.hourglassToEnd) mainPointer.reset();
    // Read before Finish, which clears visible. A callback that never started the bar counts as
    // not done, and with opensOnlyWhenDone its file is not opened.
    const bool done = progress.State().visible;
    if (done) progress.Finish();
    if (env.openInExcel && (done || !spec.opensOnlyWhenDone)) env.openInExcel(*path);
    return Outcome::Exported;
}

// Reads the whole result into memory, so the caller can change the same tables while going through
// the rows. No match gives an empty list.
std::vector<std::vector<db::Value>> QueryRows(db::Connection& db, const std::string& sql, const db::Params& params) {
    std::vector<std::vector<db::Value>> rows;
    db::Statement st = db.Prepare(sql);
    if (!params.empty()) st.BindAll(params);
    const int n = st.ColumnCount();
    while (st.Step()) {
        std::vector<db::Value> row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row.push_back(st.GetValue(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace tq::csvx
