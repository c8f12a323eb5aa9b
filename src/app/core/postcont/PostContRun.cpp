/*
 * Carries a single-hour post-contingency run from the form's boxes to a results workbook. The box
 * texts are checked and turned into an argv, then DCPostContRun starts the engine and polls it
 * until it ends. The engine's answer comes back through a status file, which is deleted before
 * each start so that an earlier run's answer is not taken for the new one. For an AC run the
 * circuits to open are written to a list file from the case database. The results file is first
 * decoded into plain structs and then laid out as sheets.
 */
#include "app/core/postcont/PostContRun.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/core/postcont/PostContCommon.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/HourResults.h"
#include "app/core/pslf/ReportWorkbook.h"
#include "common/NumberText.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/HourConverter.h"
#include "app/core/simsetup/ScriptRunner.h"
#include "common/OleDateTime.h"
#include "common/OpenForReading.h"
#include "common/OpenForWriting.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/PostContLayout.h"
#include "app/core/simsetup/SimulationRun.h"
#include "app/schema/SimulationControlFile.h"

namespace tq::app {

namespace fs = std::filesystem;

bool PostContStartHour(db::Connection& db, std::optional<ClockHour>& start, std::string& message) {
    // Only an empty table returns false, and start is then left as the caller passed it. A missing
    // or unreadable date still returns true, with start emptied.
    if (db.Scalar("SELECT COUNT(*) FROM SimulationControl").AsInt64() == 0) {
        message = "Simulation Control Table is empty.";
        return false;
    }
    const db::Value v = db.Scalar("SELECT Value FROM SimulationControl WHERE Name = 'Simulation Start Date'");
    const OleDateTime date = v.IsNull() ? OleDateTime::Invalid() : ParseDateText(v.AsText());
    start.reset();
    if (date.IsValid()) {
        ClockHour when;
        when.year = date.GetYear();
        when.month = date.GetMonth();
        when.day = date.GetDay();
        // On a 12-hour clock, 12 with pm false is midnight, the first hour of the day.
        when.clock = 12;
        when.pm = false;
        start = when;
    }
    return true;
}

std::string CheckPostContBoxes(const PostContSettings& s) {
    // The order matters: the loop bound alone decides what is checked. With ac false it stops
    // after the first two entries, so a Vmax that is not a number is not reported for a DC run.
    const std::pair<const char*, const std::string*> boxes[] = {{"Line Rating Multiplier", &s.multiplier},
                                                                {"Overload Threshold (%)", &s.threshold},
                                                                {"Vmax", &s.vmax},
                                                                {"Vmin", &s.vmin}};
    for (std::size_t i = 0; i < (s.ac ? 4u : 2u); ++i) {
        double v = 0;
        // The parsed value is dropped; DCPostContArgv passes on the box text itself, trimmed.
        if (!TryParseNumber(*boxes[i].second, v))
            return std::string("The value of '") + boxes[i].first + "' is not a number. Please correct.";
    }
    return {};
}

HourRecordCounts CountHourRecordValues(const std::string& caseFolder) {
    // Exceptions of the checked read pass through to the caller; here its area count only changes
    // name to arz.
    const exchange::HourRecordValueCounts checked = exchange::CheckedHourRecordValues(caseFolder);
    HourRecordCounts c;
    c.generator = checked.generator;
    c.arz = checked.area;
    return c;
}

std::vector<std::string> DCPostContArgv(const std::string& programsFolder, const std::string& caseFolder,
                                        const PostContSettings& s, const HourRecordCounts& counts) {
    // Arguments go by position, so the order is fixed. Hour 1 of year 2030 with rating 2 and boxes
    // "1.0 " and "100" gives "1", "1", "2030", "2", "1.0", "100" after the two paths, then the two
    // counts.
    return {(fs::path(programsFolder) / "Tarvolen").string(),
            (fs::path(caseFolder) / "TQ Case Template.mdb").string(),
            "1",
            std::to_string(s.hour),
            std::to_string(s.year),
            std::to_string(s.rating),
            Trimmed(s.multiplier),
            Trimmed(s.threshold),
            std::to_string(counts.generator),
            std::to_string(counts.arz)};
}

void RemovePostContStatus(const std::string& caseFolder) {
    std::error_code ec;
    // The error_code form does not throw: a missing file is the normal case, and a delete that
    // fails is not reported either.
    fs::remove(fs::path(caseFolder) / "TQStatus_PostCont.txt", ec);
}

bool DCPostContRun::Start(ProgramLauncher& launcher, const std::vector<std::string>& argv,
                          const std::string& caseFolder, std::string& error) {
    // Must come before the launch: deleting afterwards could take away a status the new engine had
    // already written.
    RemovePostContStatus(caseFolder);
    m_seconds = 0;
    // A null result leaves Running() false, and the next Tick returns false at once. A handle
    // still held from an earlier run is released by this assignment.
    m_program = launcher.Start(argv, error);
    return m_program != nullptr;
}

bool DCPostContRun::Tick(std::string& status) {
    status.clear();
    if (!m_program) return false;
    int code = 0;
    // The exit code is not used; success is judged from the status file by PostContSucceeded once
    // this has returned false.
    if (m_program->Poll(code)) {
        m_program.reset();
        return false;
    }
    // The count is of polls, not of clock time, so it reads as seconds only while the caller ticks
    // once a second.
    status = "Simulation has been running for " + std::to_string(m_seconds++) + " seconds";
    return true;
}

bool PostContSucceeded(const std::string& caseFolder) {
    FileReader in(fs::path(caseFolder) / "TQStatus_PostCont.txt");
    std::string text;
    // Only the first word of the file counts. A missing or empty file is a failure, so an engine
    // that ends without writing its status is not taken as a success.
    if (!in || !(in >> text)) return false;
    double v = 0;
    return TryParseNumber(text, v) && v == 0;
}

std::string PostContOutcomeMessage(bool succeeded) {
    // Date and time are read at this call, so the message should be built as soon as the run has
    // ended.
    return (succeeded ? "Simulation successfully completed on " : "Simulation failed on ") + NowDateText() + " at " +
           NowTimeText() + ".";
}

int WritePostContList(db::Connection& db, const std::string& path) {
    // The inner join leaves out active events without circuits. A NULL Operation counts as open,
    // like 0, and rowid settles the order of circuits within an event.
    db::Statement st(db,
                     "SELECT c.ContingencyID, c.FromBus, c.ToBus, c.CktID FROM PostContingency p "
                     "JOIN PostContingencyCircuits c ON c.ContingencyID = p.ID "
                     "WHERE p.Active <> 0 AND (c.Operation = 0 OR c.Operation IS NULL) "
                     "ORDER BY c.ContingencyID, c.rowid");
    // The text is gathered in full before the file is opened. A row reads like "7,101,205,1".
    std::string out;
    int lines = 0;
    while (st.Step()) {
        for (int k = 0; k < 4; ++k) out += (k ? "," : "") + CellText(st, k);
        out += "\r\n";
        ++lines;
    }
    // Returns before the path is touched, so a list written earlier stays there; the caller has to
    // go by the 0.
    if (lines == 0) return 0;
    FileWriter file(path);
    file << out;
    // The flush brings out a failed open or write here, where it can still be thrown; the
    // destructor could not report it.
    if (!file.flush()) throw std::runtime_error("Cannot write '" + path + "'.");
    return lines;
}

// PostContResults.bin ------------------------------------------------------------

std::vector<PostContEventResult> ReadPostContResults(const std::string& path) {
    FileReader in;
    if (std::string error; !in.TryOpen(path, error)) throw std::runtime_error(error);
    std::stringstream s;
    s << in.rdbuf();
    std::vector<PostContEventResult> out;
    for (const results::postcont::Event& e : results::postcont::DecodeEvents(s.str(), path)) {
        PostContEventResult r;
        r.id = e.id;
        r.name = e.name;
        r.description = e.description;
        r.frequency = e.frequency;
        r.duration = e.duration;
        r.islands = e.islands;
        for (int k = 0; k < 4; ++k) r.system[k] = e.system[k];
        r.territory = e.territory;
        // The braces fill the struct in the order its fields are declared. Several neighbours
        // share a type, so reordering them in the header would swap values without a compile
        // error; the same holds for the lines below.
        for (const results::postcont::Item& i : e.items) r.items.push_back({i.unit, i.id, i.from, i.to, i.ckt});
        for (const results::postcont::Line& l : e.lines)
            r.lines.push_back({l.branchId, l.fromBus, l.toBus, l.fromName, l.toName, l.ckt, l.fromKV, l.toKV, l.loading,
                               l.flow, l.distribution});
        out.push_back(std::move(r));
    }
    return out;
}

exchange::ReportWorkbook PostContWorkbook(const std::string& resultsPath, const std::string& voltagePath) {
    const std::vector<PostContEventResult> events = ReadPostContResults(resultsPath);
    exchange::ReportWorkbook book;
    exchange::ReportSheet& ev = book.AddSheet("Events");
    const char* evHead[] = {"ID", "Name", "Description", "Frequency", "Duration", "Islands", "Monitored Territory",
                            "Circuits and Units", "Reported Lines"};
    // Sheet rows and columns count from 1, the heading array from 0. The bound and the column
    // numbers written further down must follow the array when a heading is added.
    for (int c = 0; c < 9; ++c) ev.SetText(1, c + 1, evHead[c]);
    ev.BoldItalicRow(1);
    exchange::ReportSheet& ov = book.AddSheet("Overloads");
    const char* ovHead[] = {"Event ID", "Event",      "BranchID",    "FromBus", "FromName", "FromKV",
                            "ToBus",    "ToName",     "ToKV",        "CKT",     "Loading (%)", "Flow (MW)",
                            "Distribution Factor"};
    for (int c = 0; c < 13; ++c) ov.SetText(1, c + 1, ovHead[c]);
    ov.BoldItalicRow(1);
    // Two counters, because Events gets one row per event and Overloads one per reported line. Two
    // events with 3 and 0 lines fill Events rows 2 to 3 and Overloads rows 2 to 4.
    int row = 2, lineRow = 2;
    for (const PostContEventResult& e : events) {
        std::string items;
        for (const PostContResultItem& i : e.items) {
            if (!items.empty()) items += "; ";
            // A unit on bus 101 and a circuit give a cell such as "Unit 101 1; Branch 101-205 1".
            items += i.unit ? "Unit " + std::to_string(i.from) + " " + i.ckt
                            : "Branch " + std::to_string(i.from) + "-" + std::to_string(i.to) + " " + i.ckt;
        }
        ev.SetNumber(row, 1, e.id);
        ev.SetText(row, 2, e.name);
        ev.SetText(row, 3, e.description);
        ev.SetNumber(row, 4, e.frequency);
        ev.SetNumber(row, 5, e.duration);
        ev.SetNumber(row, 6, e.islands);
        ev.SetText(row, 7, e.territory);
        ev.SetText(row, 8, items);
        ev.SetNumber(row, 9, static_cast<double>(e.lines.size()));
        ++row;
        for (const PostContLine& l : e.lines) {
            ov.SetNumber(lineRow, 1, e.id);
            ov.SetText(lineRow, 2, e.name);
            ov.SetNumber(lineRow, 3, l.branchId);
            ov.SetNumber(lineRow, 4, l.fromBus);
            ov.SetText(lineRow, 5, l.fromName);
            ov.SetNumber(lineRow, 6, l.fromKV);
            ov.SetNumber(lineRow, 7, l.toBus);
            ov.SetText(lineRow, 8, l.toName);
            ov.SetNumber(lineRow, 9, l.toKV);
            ov.SetText(lineRow, 10, l.ckt);
            ov.SetNumber(lineRow, 11, l.loading);
            ov.SetNumber(lineRow, 12, l.flow);
            ov.SetNumber(lineRow, 13, l.distribution);
            ++lineRow;
        }
    }
    std::error_code ec;
    // An empty path or a missing file is no error; the workbook then simply has no Voltages sheet.
    if (!voltagePath.empty() && fs::is_regular_file(voltagePath, ec)) {
        exchange::ReportSheet& vs = book.AddSheet("Voltages");
        FileReader in(voltagePath);
        std::string line;
        int r = 1;
        while (std::getline(in, line)) {
            // getline leaves the CR of a CR LF line, which would otherwise end up in the last cell
            // and could keep it from reading as a number.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Blank lines do not advance r, so the sheet has no gaps and the first line with text
            // becomes the heading row.
            if (line.empty()) continue;
            std::stringstream fields(line);
            std::string f;
            int c = 1;
            while (std::getline(fields, f, ',')) {
                double v = 0;
                // The heading row stays text even where a heading reads as a number. Below it
                // "101,NORTH,1.05" gives a number, a text and a number.
                if (r > 1 && TryParseNumber(f, v))
                    vs.SetNumber(r, c, v);
                else
                    vs.SetText(r, c, f);
                ++c;
            }
            ++r;
        }
        vs.BoldItalicRow(1);
    }
    return book;
}

void WritePostContWorkbook(const std::string& resultsPath, const std::string& voltagePath,
                           const std::string& xlsxPath) {
    const exchange::ReportWorkbook book = PostContWorkbook(resultsPath, voltagePath);
    const fs::path target(xlsxPath);
    std::string stem = target.filename().string();
    // Folder and name are handed over separately, the name without its extension: "out.xlsx"
    // becomes "out". The match is case-sensitive, and a file named just ".xlsx" keeps its name.
    if (stem.size() > 5 && stem.substr(stem.size() - 5) == ".xlsx") stem.resize(stem.size() - 5);
    exchange::WriteWorkbook(book, target.parent_path().string(), stem);
}

}  // namespace tq::app
