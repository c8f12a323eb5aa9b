/*
 * Compares two databases in three ways: the rows of one table into a workbook, all tables into a
 * text report, and the whole pair into a difference database made by an engine the caller passes
 * in. The free functions do the work and report failure by exceptions; the methods of DbCompare
 * put the questions to the user around them and turn exceptions into messages. Row and table
 * comparisons attach both databases read-only to one work database and let SQL find the
 * differences. Asking and running are separate steps, and the asking step has to come first
 * because it obtains the consent to replace an old result.
 */
#include "app/core/scenario/DbCompare.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/core/pslf/ReportWorkbook.h"
#include "app/core/scenario/CaseMngtMacro.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "common/OpenForWriting.h"
#include "common/TextCase.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kRed = 0xFF0000;
constexpr unsigned kYellow = 0xFFFF00;

// The work database with A and B attached read-only as dba and dbb; both
// detached when it goes.
class WorkDatabase {
public:
    WorkDatabase(const std::string& workPath, const std::string& pathA, const std::string& pathB) {
        // The file is created when absent and kept afterwards, so tables made by an earlier
        // comparison can still be in it.
        m_db.Open(workPath, db::OpenMode::OpenOrCreate);
        AttachReadOnly(m_db, pathA, "dba");
        try {
            AttachReadOnly(m_db, pathB, "dbb");
        } catch (...) {
            // A constructor that throws does not get its destructor run, so the first database is
            // detached here when the second cannot be attached.
            m_db.Execute("DETACH DATABASE dba");
            throw;
        }
    }
    ~WorkDatabase() {
        // An exception that leaves a destructor ends the program, so a failed DETACH is swallowed.
        try {
            m_db.Execute("DETACH DATABASE dba");
            m_db.Execute("DETACH DATABASE dbb");
        } catch (const std::exception&) {
            // closing detaches as well
        }
    }
    db::Connection& Db() { return m_db; }

private:
    db::Connection m_db;
};

// Gives "a", "b" for two columns and an empty text for none. An empty list would break the SELECT
// around it, which is why BuildDataComparison refuses an empty selection first.
std::string ColumnList(const std::vector<std::string>& columns, const std::string& prefix = {}) {
    std::string list;
    for (const auto& c : columns) list += (list.empty() ? "" : ", ") + prefix + db::QuoteIdentifier(c);
    return list;
}

// NULL and an empty text become the same, so key matching and the marking of changed cells treat
// them as equal.
std::string Cell(const db::Value& v) { return v.IsNull() ? std::string() : v.AsText(); }

void PutValue(exchange::ReportSheet& sheet, int row, int col, const db::Value& v) {
    // Numbers are written as numbers so that the sheet can sort and calculate with them. A NULL
    // leaves the cell untouched.
    if (v.Type() == db::ValueType::Integer || v.Type() == db::ValueType::Real) sheet.SetNumber(row, col, v.AsDouble());
    else if (!v.IsNull()) sheet.SetText(row, col, v.AsText());
}

void Header(exchange::ReportSheet& sheet, int row, const std::vector<std::string>& columns, bool bold) {
    for (std::size_t c = 0; c < columns.size(); ++c) sheet.SetText(row, static_cast<int>(c) + 1, columns[c]);
    if (bold) sheet.SetRowFont(row, {true, false, 0});
}

void Title(exchange::ReportSheet& sheet, int row, const std::string& text) {
    sheet.SetText(row, 1, text);
    sheet.BoldItalicRow(row);
    sheet.SetRowFontName(row, "Arial");
}

}  // namespace

// The order is the catalog's, and it carries through to the report lines. ASRequirement takes no
// part in comparisons.
std::vector<std::string> ComparisonTables(const std::string& databasePath) {
    db::Connection c(databasePath, db::OpenMode::ReadOnly);
    std::vector<std::string> tables;
    for (const auto& t : TablesInCatalogOrder(c))
        if (t != "ASRequirement") tables.push_back(t);
    return tables;
}

// The order of the result is that of database A. Names are compared exactly, so ID and Id do not
// count as one column.
std::vector<std::string> CommonColumns(const std::string& pathA, const std::string& pathB, const std::string& table) {
    db::Connection a(pathA, db::OpenMode::ReadOnly), b(pathB, db::OpenMode::ReadOnly);
    std::vector<std::string> inB, common;
    for (const auto& c : db::ListColumns(b, table)) inB.push_back(c.name);
    for (const auto& c : db::ListColumns(a, table))
        if (std::find(inB.begin(), inB.end(), c.name) != inB.end()) common.push_back(c.name);
    return common;
}

// Fills `book` with two sheets of rows found on one side only and, when keys are given, a third
// that pairs changed records. Wrong columns and database errors throw; a key outside the compared
// columns is reported in postProcessError instead, with the first two sheets already complete.
DataComparisonResult BuildDataComparison(const std::string& workDbPath, const std::string& pathA,
                                         const std::string& pathB, const std::string& table,
                                         const std::vector<std::string>& columns, const std::vector<std::string>& keys,
                                         exchange::ReportWorkbook& book) {
    if (columns.empty()) throw std::runtime_error("No column is selected.");
    // Only columns both tables declare reach the statements.
    const std::vector<std::string> common = CommonColumns(pathA, pathB, table);
    for (const auto& c : columns)
        if (std::find(common.begin(), common.end(), c) == common.end())
            throw std::runtime_error("The column '" + c + "' is not in the table '" + table + "' of both databases.");
    DataComparisonResult result;
    WorkDatabase work(workDbPath, pathA, pathB);
    db::Connection& w = work.Db();
    const std::string t = db::QuoteIdentifier(table);
    // A value compares as its column in database A compares texts: a text of
    // a column declared without regard to letter case (NOCASE) enters the row
    // key and the grouping in lower case.
    std::map<std::string, bool> folded;
    {
        // The collation is read from A and applied to both sides. It has to be reproduced by hand,
        // because a table made by CREATE TABLE AS does not keep it and Compare would take Oil and
        // OIL for two values.
        db::Connection ca(pathA, db::OpenMode::ReadOnly);
        for (const auto& c : db::ListColumns(ca, table)) folded[c.name] = EqualsNoCase(c.collation, "NOCASE");
    }
    std::string key, groups;
    for (const auto& c : columns) {
        const std::string q = db::QuoteIdentifier(c);
        // The typeof test leaves numbers, NULL and blobs as they are, since lower() would turn a
        // number into text. Like NOCASE, lower() folds only the ASCII letters.
        const std::string value = folded[c] ? "(CASE WHEN typeof(" + q + ") = 'text' THEN lower(" + q + ") ELSE " + q + " END)" : q;
        // Each value is followed by a separator, so 1 and 23 give 1/-/23/-/ while 12 and 3 give
        // 12/-/3/-/. Without IFNULL one NULL would make the whole key NULL, and the row could not
        // be found by IN.
        key += (key.empty() ? "" : " || ") + std::string("IFNULL(") + value + ", '') || '/-/'";
        groups += (groups.empty() ? "" : ", ") + value;
    }
    // Tables left in the work file by an earlier run have to go, or the CREATE statements below
    // would fail.
    w.Execute("DROP TABLE IF EXISTS Compare");
    w.Execute("DROP TABLE IF EXISTS Temp");
    // UNION removes duplicates within a side, while the letter in File_name keeps the copies of A
    // and B apart. A row therefore stands here once per side, and a count above one in the next
    // step means that both sides have it.
    w.Execute("CREATE TABLE Compare AS SELECT " + ColumnList(columns) + ", 'A' AS File_name FROM dba." + t +
              " UNION SELECT " + ColumnList(columns) + ", 'B' AS File_name FROM dbb." + t);
    // Grouping by the values as well as by the key keeps apart rows whose keys look alike: NULL
    // and an empty text give the same key but fall into different groups.
    w.Execute("CREATE TABLE Temp AS SELECT " + key + " AS f_compare FROM Compare GROUP BY " + groups +
              ", f_compare HAVING COUNT(*) > 1");
    // Rows found on both sides lose their letter and so drop out of the two queries below. With
    // (1, Oil), (2, Gas) in A and (1, Oil), (2, Coal) in B, Temp holds 1/-/Oil/-/, both Oil rows
    // are cleared, and (2, Gas) remains for A and (2, Coal) for B.
    w.Execute("UPDATE Compare SET File_name = '' WHERE " + key + " IN (SELECT f_compare FROM Temp)");
    std::vector<std::vector<db::Value>> rowsA, rowsB;
    for (const char* side : {"A", "B"}) {
        auto& rows = side[0] == 'A' ? rowsA : rowsB;
        // Sorting by rowid keeps the order in which the rows entered Compare, so the sheets do not
        // depend on how the query is run.
        db::Statement st = w.Prepare("SELECT " + ColumnList(columns) + " FROM Compare WHERE File_name = ?1 ORDER BY rowid");
        st.Bind(1, db::Value(side));
        while (st.Step()) {
            std::vector<db::Value> row;
            for (int c = 0; c < static_cast<int>(columns.size()); ++c) row.push_back(st.GetValue(c));
            rows.push_back(std::move(row));
        }
    }
    // These count distinct rows, as the UNION above merged duplicates, and can be lower than the
    // number of records in the table.
    result.onlyInA = static_cast<long>(rowsA.size());
    result.onlyInB = static_cast<long>(rowsB.size());
    // Sheet rows and columns count from 1 and row 1 is the header, so record 0 goes to row 2. A
    // side without differences still gets its sheet, with the header alone.
    const auto sheetOf = [&](const std::string& name, const std::vector<std::vector<db::Value>>& rows) {
        exchange::ReportSheet& s = book.AddSheet(name);
        Header(s, 1, columns, false);
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < columns.size(); ++c)
                PutValue(s, static_cast<int>(r) + 2, static_cast<int>(c) + 1, rows[r][c]);
    };
    sheetOf("IN DB_A - NOT IN DB_B", rowsA);
    sheetOf("IN DB_B - NOT IN DB_A", rowsB);
    if (keys.empty()) return result;

    std::vector<std::size_t> positions;
    // Turns key names into positions within `columns`, which are also the positions within each
    // fetched row. An unknown key ends the work here without an exception, so the caller can still
    // save the sheets made so far.
    for (const auto& k : keys) {
        const auto at = std::find(columns.begin(), columns.end(), k);
        if (at == columns.end()) {
            result.postProcessError = "The key column '" + k + "' is not among the compared columns.";
            return result;
        }
        positions.push_back(static_cast<std::size_t>(at - columns.begin()));
    }
    const auto sameKey = [&](const std::vector<db::Value>& a, const std::vector<db::Value>& b) {
        for (std::size_t p : positions)
            if (Cell(a[p]) != Cell(b[p])) return false;
        return true;
    };
    // Returns the first row with the same key, in the order fetched, or null. It searches the
    // whole other side for each row, so the time grows with the product of the two row counts. The
    // pointer refers into rowsA or rowsB, which must not change while it is in use.
    const auto match = [&](const std::vector<db::Value>& row, const std::vector<std::vector<db::Value>>& other)
        -> const std::vector<db::Value>* {
        for (const auto& o : other)
            if (sameKey(row, o)) return &o;
        return nullptr;
    };
    exchange::ReportSheet& s = book.AddSheet("Comparison");
    int row = 2;
    Title(s, row++, "Records with same keys and different data");
    Header(s, row++, columns, true);
    // Writes at the shared counter `row`, moves it on and returns the row just written, which the
    // caller needs to colour cells afterwards.
    const auto put = [&](const std::vector<db::Value>& values) {
        for (std::size_t c = 0; c < columns.size(); ++c) PutValue(s, row, static_cast<int>(c) + 1, values[c]);
        return row++;
    };
    std::vector<const std::vector<db::Value>*> onlyA, onlyB;
    for (const auto& a : rowsA) {
        const auto* b = match(a, rowsB);
        if (!b) {
            onlyA.push_back(&a);
            continue;
        }
        // A changed record takes two rows, A's above B's, so that the values can be read one below
        // the other.
        const int rowA = put(a);
        const int rowB = put(*b);
        // Only the cells that differ are marked, in both rows. For (2, Gas) and (2, Coal) with the
        // first column as key, that is the second cell of each.
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (Cell(a[c]) != Cell((*b)[c])) {
                s.SetCellColor(rowA, static_cast<int>(c) + 1, kRed);
                s.SetCellColor(rowB, static_cast<int>(c) + 1, kRed);
            }
        s.SetRowFill(rowB, kYellow);
    }
    // B rows whose key occurs in A are left out, since this section is for keys that A does not
    // have.
    for (const auto& b : rowsB)
        if (!match(b, rowsA)) onlyB.push_back(&b);
    // Leaves one empty row between the sections.
    ++row;
    Title(s, row++, "Records with the keys only in A");
    Header(s, row++, columns, true);
    for (const auto* a : onlyA) put(*a);
    ++row;
    Title(s, row++, "Records with the keys only in B");
    Header(s, row++, columns, true);
    for (const auto* b : onlyB) put(*b);
    return result;
}

// The lines are a heading, then tables found on one side only, then the shared tables that differ,
// in the order of A. A shared table without a line was found equal or was not compared. Errors
// pass to the caller, and no partial list is returned.
std::vector<std::string> TableComparisonLines(const std::string& workDbPath, const std::string& pathA,
                                              const std::string& pathB,
                                              const std::function<void(const std::string&)>& progress) {
    std::vector<std::string> tablesA = ComparisonTables(pathA), tablesB = ComparisonTables(pathB);
    for (auto* list : {&tablesA, &tablesB})
        for (auto& t : *list) t = std::string(TrimBlanks(t));
    const auto in = [](const std::vector<std::string>& list, const std::string& t) {
        return std::find(list.begin(), list.end(), t) != list.end();
    };
    std::vector<std::string> lines = {"Comparison for database: ", "A: " + pathA, "B: " + pathB, ""};
    for (const auto& t : tablesA)
        if (!in(tablesB, t)) lines.push_back("[" + t + "]: Only in A, not in B");
    for (const auto& t : tablesB)
        if (!in(tablesA, t)) lines.push_back("[" + t + "]: Only in B, not in A");
    db::Connection a(pathA, db::OpenMode::ReadOnly), b(pathB, db::OpenMode::ReadOnly);
    WorkDatabase work(workDbPath, pathA, pathB);
    for (const auto& t : tablesA) {
        if (!in(tablesB, t)) continue;
        // Called before the skip below, so the caller also hears of the tables that are then
        // passed over. The test is needed because calling an empty std::function throws.
        if (progress) progress(t);
        if (t == "zzzThermalIOImport" || t == "NT_Generator") continue;
        std::vector<std::string> colsA, colsB;
        for (const auto& c : db::ListColumns(a, t)) colsA.push_back(c.name);
        for (const auto& c : db::ListColumns(b, t)) colsB.push_back(c.name);
        // Equal counts, and each column of A present in B, mean the same set, because names within
        // a table are unique. The order of the columns does not matter.
        bool same = colsA.size() == colsB.size();
        for (const auto& c : colsA) same = same && in(colsB, c);
        if (!same) {
            lines.push_back("[" + t + "]: Different Columns Included.");
            continue;
        }
        // The last column of LoadAreaLoad is left out of the data comparison. This stands after
        // the column check, so the column still has to exist on both sides.
        if (t == "LoadAreaLoad" && !colsA.empty()) colsA.pop_back();
        // The list from A is used for both sides, so values are paired by column name even if B
        // declares its columns in another order.
        const std::string list = ColumnList(colsA);
        const std::string q = db::QuoteIdentifier(t);
        // Both directions are needed: with rows 1, 2 in A and 1, 2, 3 in B, A EXCEPT B is empty
        // and only B EXCEPT A finds the 3. EXCEPT works on sets, so a row that stands twice in A
        // and once in B makes no difference, and it takes two NULLs as equal. EXISTS can stop at
        // the first row found.
        const bool differs =
            work.Db()
                .Scalar("SELECT EXISTS (SELECT " + list + " FROM dba." + q + " EXCEPT SELECT " + list + " FROM dbb." + q +
                        ") OR EXISTS (SELECT " + list + " FROM dbb." + q + " EXCEPT SELECT " + list + " FROM dba." + q + ")")
                .AsInt64() != 0;
        if (differs) lines.push_back("[" + t + "]: Different Data Included.");
    }
    return lines;
}

// Writes the workbook under a temporary name and then renames it, so a failed write does not leave
// half a workbook under the wanted name. ComparisonResult.xlsx is first written with the stem
// .ComparisonResult.xlsx.writing, in the same folder because a rename cannot cross file systems.
void WriteWorkbookAt(const exchange::ReportWorkbook& book, const std::string& path) {
    const fs::path target(path);
    const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
    const std::string stem = "." + target.filename().string() + ".writing";
    const std::string written = exchange::WriteWorkbook(book, folder, stem);
    std::error_code ec;
    fs::rename(written, target, ec);
    if (ec) {
        // The temporary file is cleared away before throwing. This reuses `ec`, so the cause of
        // the failed rename is gone afterwards and the message does not give it.
        fs::remove(written, ec);
        throw std::runtime_error("The workbook '" + path + "' cannot be written.");
    }
}

// openFile may be empty: the methods that use it test it first and then simply do not open the
// result.
DbCompare::DbCompare(AppContext& context, Prompt& prompt, std::function<void(const std::string&)> openFile)
    : m_context(context), m_prompt(prompt), m_openFile(std::move(openFile)) {}

// Row and table comparison share this one file, so they should not run at the same time. Inside
// the members of DbCompare the name WorkDatabase means this method and not the class above.
std::string DbCompare::WorkDatabase() const { return m_context.folders.user + "/Compare.mdb"; }
std::string DbCompare::DefaultResultFile() const { return m_context.CasePath + "/ComparisonResult.xlsx"; }

// Gives nothing both when the user cancels and when the path equals the one already chosen for the
// other side; sideA affects only the wording. The paths are compared as text.
std::optional<std::string> DbCompare::ChooseDatabase(bool sideA, const std::string& otherPath) {
    const auto path = m_prompt.OpenFileDialog("Select Database File", "mdb(*.mdb)|*.mdb", m_context.CasePath);
    if (!path) return std::nullopt;
    if (*path == otherPath) {
        m_prompt.MessageBox(sideA ? "Please don't select the same file." : "You cannot select the same file.",
                            MsgButtons::OK, MsgIcon::Critical);
        return std::nullopt;
    }
    return path;
}

std::optional<std::string> DbCompare::ChooseResultFile() {
    return m_prompt.SaveFileDialog("Select Excel File", "xls(*.xlsx)|*.xlsx", m_context.CasePath,
                                   "ComparisonResult.xlsx");
}

bool DbCompare::DataComparison(const std::string& pathA, const std::string& pathB, const std::string& table,
                               const std::vector<std::string>& columns, const std::vector<std::string>& keys,
                               const std::string& resultFile) {
    // The order matters: the comparison starts only after the user's consent, and a refusal
    // returns false without a database being opened.
    return DataComparisonAsked(columns, resultFile) && CompareData(pathA, pathB, table, columns, keys, resultFile);
}

// True means that CompareData may run. It is more than a question, since on consent the old result
// file is deleted here.
bool DbCompare::DataComparisonAsked(const std::vector<std::string>& columns, const std::string& resultFile) {
    if (columns.empty()) {
        m_prompt.MessageBox("Please select the colunms that need to be compared.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    std::error_code ec;
    // When the check itself fails, exists gives false and the work goes on; a real obstacle then
    // shows when the workbook is written.
    if (!fs::exists(resultFile, ec)) return true;
    if (m_prompt.MessageBox("The specified comparison result file is existing.\r\nDo you want to replace it?",
                            MsgButtons::OKCancel, MsgIcon::Exclamation) == MsgResult::Cancel)
        return false;
    // The old result goes at once, whatever the comparison then gives.
    if (!fs::remove(resultFile, ec) && ec) {
        m_prompt.MessageBox("Compare: The file '" + resultFile + "' cannot be deleted: " + ec.message());
        return false;
    }
    return true;
}

bool DbCompare::CompareData(const std::string& pathA, const std::string& pathB, const std::string& table,
                            const std::vector<std::string>& columns, const std::vector<std::string>& keys,
                            const std::string& resultFile) {
    try {
        exchange::ReportWorkbook book;
        const DataComparisonResult result =
            BuildDataComparison(WorkDatabase(), pathA, pathB, table, columns, keys, book);
        // The workbook is saved before the key problem is reported, so the two sheets of differing
        // rows are kept and the method still returns true.
        WriteWorkbookAt(book, resultFile);
        if (!result.postProcessError.empty())
            m_prompt.MessageBox("Comparison Post-processing: " + result.postProcessError);
    } catch (const std::exception& e) {
        m_prompt.MessageBox("Compare: " + ErrorDescription(e));
        return false;
    }
    // Whether the user opens the result has no influence on the return value, because the
    // comparison itself has succeeded.
    if (m_prompt.MessageBox("Comperison results are saved in: \r\n" + resultFile + "\r\nDo you want to open it?",
                            MsgButtons::OKCancel, MsgIcon::Information) == MsgResult::OK &&
        m_openFile)
        m_openFile(resultFile);
    return true;
}

// A path of blanks alone counts as not given.
bool DbCompare::TwoDatabasesGiven(const std::string& pathA, const std::string& pathB) {
    return !TrimBlanks(pathA).empty() && !TrimBlanks(pathB).empty();
}

// With `failure` given, an error text goes there instead of into a message box, and the report is
// not opened, so the caller has to do both. The message about databases not chosen appears in
// either case and leaves `failure` untouched.
bool DbCompare::TableComparison(const std::string& pathA, const std::string& pathB,
                                const std::function<void(const std::string&)>& progress, std::string* failure) {
    if (!TwoDatabasesGiven(pathA, pathB)) {
        m_prompt.MessageBox("Please select two databases for comparison.", MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    const std::string report = TableReport();
    try {
        const auto lines = TableComparisonLines(WorkDatabase(), pathA, pathB, progress);
        FileWriter out(report);
        for (const auto& l : lines) out << l << "\r\n";
        // Closing flushes what is still buffered, so the stream is tested after it; a full disk
        // may show only then.
        out.close();
        if (!out) throw std::runtime_error("The report '" + report + "' cannot be written.");
    } catch (const std::exception& e) {
        if (failure) *failure = "Compare:" + ErrorDescription(e);
        else m_prompt.MessageBox("Compare:" + ErrorDescription(e));
        return false;
    }
    if (m_openFile && !failure) m_openFile(report);
    return true;
}

std::string DbCompare::TableReport() const { return m_context.CasePath + "/Diff_Table_Identification.txt"; }

// Runs the three steps in order: file, engine, question. An empty result does not mean that no
// difference database exists, since it also comes back when the user declines the review.
std::optional<std::string> DbCompare::CreateDiff(const std::string& pathA, const std::string& pathB,
                                                 const DiffEngineFn& engine,
                                                 const std::function<void(const std::string&)>& progress) {
    const auto path = ChooseDiffFile();
    if (!path || !ReviewAsked(RunDiff(pathA, pathB, *path, engine, progress))) return std::nullopt;
    return path;
}

std::optional<std::string> DbCompare::ChooseDiffFile() {
    const auto path = m_prompt.SaveFileDialog("Save As", "(*.mdb)|*.mdb", m_context.CasePath, "Diff.mdb");
    if (!path) return std::nullopt;
    std::error_code ec;
    // Only asks for consent; the existing file is deleted later, by RunDiff.
    if (fs::exists(*path, ec) && !m_prompt.Question("The file '" + *path + "' exists.\r\nReplace it?", MsgIcon::Exclamation))
        return std::nullopt;
    return path;
}

// Passes on the engine's result code. An exception is shown to the user and becomes 2, a code for
// which ReviewAsked puts no question.
int DbCompare::RunDiff(const std::string& pathA, const std::string& pathB, const std::string& path,
                       const DiffEngineFn& engine, const std::function<void(const std::string&)>& progress) {
    try {
        std::error_code ec;
        // Has to come before the deletion below, which would otherwise remove one of the databases
        // to be compared. equivalent asks whether two paths lead to the same file, so another
        // spelling or a link is recognised too. If the target does not exist yet, it gives false
        // and the work goes on.
        if (fs::equivalent(path, pathA, ec) || fs::equivalent(path, pathB, ec))
            throw std::runtime_error("The difference database '" + path + "' cannot replace a compared database.");
        // The file the user agreed to replace goes before the engine runs.
        if (fs::exists(path, ec) && !fs::remove(path, ec) && ec)
            throw std::runtime_error("The file '" + path + "' cannot be deleted: " + ec.message());
        return engine(pathA, pathB, path, "Comparison", progress);
    } catch (const std::exception& e) {
        m_prompt.MessageBox(ErrorDescription(e), MsgButtons::OK, MsgIcon::Critical);
        return 2;
    }
}

// Code 0 is a completed comparison and 1 a completed one with errors in the log, which the text
// then mentions. For other codes there is nothing to review, so it returns false without asking.
bool DbCompare::ReviewAsked(int result) {
    if (result != 0 && result != 1) return false;
    std::string text = "Comparison is completed.\r\nReview the difference?";
    if (result == 1)
        text += "\r\nHowever, errors have been identified in log file '" + m_context.CasePath + "/Diff_Checking_log.txt'";
    return m_prompt.MessageBox(text, MsgButtons::YesNo, MsgIcon::Information) == MsgResult::Yes;
}

}  // namespace tq::app
