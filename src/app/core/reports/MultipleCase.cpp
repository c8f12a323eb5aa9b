/*
 * Compares simulated cases side by side: a list of case folders becomes a workbook with one row
 * per element or parameter and one column per case. BuildMultipleCaseWorkbook adds a sheet, writes
 * its header row and passes it to a filler of Sheets. For results, the filler goes through the
 * cases, reads one value per element with ReadSummary and places it with PutColumn, while a Block
 * remembers which row each key has so that later cases land on the same rows. A variable's index
 * serves both as its place in the caption table and as the position of its value in the summary
 * file, so the two orders must agree.
 */
#include "app/core/reports/MultipleCase.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <stdexcept>

#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/ResultChecks.h"
#include "app/schema/SimulationControlFile.h"
#include "common/OpenForReading.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "common/ReplaceFile.h"

namespace tq::app {

namespace {

std::string Trimmed(std::string_view s) { return std::string(TrimWhitespace(s)); }

// Empty fields are kept, so callers can rely on positions: "a,,b" gives three fields, and an empty
// line gives one empty field.
std::vector<std::string> SplitComma(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (true) {
        const auto comma = line.find(',', at);
        fields.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        // The test comes after the push so that the text behind the last comma is stored too: "a,"
        // gives "a" and an empty field.
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return fields;
}

const char* const kCaseDatabase = "TQ Case Template.mdb";

// Checks for the file first so that the error names the full path. The connection is read-only,
// because a comparison must leave the cases as they are.
db::Connection OpenCase(const std::string& folder) {
    const std::string path = folder + "/" + kCaseDatabase;
    if (!std::filesystem::exists(path)) throw std::runtime_error("Case database " + path + " does not exist.");
    return db::Connection(path, db::OpenMode::ReadOnly);
}

// Tells which variant of the summary file name a case uses; the result goes to ReadSummary. A case
// without the parameter row counts as not Monte Carlo.
bool CaseMonteCarlo(db::Connection& db) {
    db::Statement st = db.Prepare("SELECT Value FROM SimulationControl WHERE ParameterID = 21");
    if (!st.Step()) return false;
    // std::stod throws both for text without a leading number and for a value out of range. Either
    // counts as not set here, whereas SavesGeneratorKey reports a value that is not a number.
    try {
        return std::stod(Trimmed(st.GetText(0))) != 0;
    } catch (const std::exception&) {
        return false;
    }
}

// The run's "Save Generator Key for Output" setting: a number, set when
// it is not zero; a value that is not a number is an error naming the file.
bool SavesGeneratorKey(const std::string& folder) {
    const std::string path = folder + "/" + schema::kSimulationControlFileName;
    const auto control = schema::ReadSimulationControlFile(path);
    const auto text = schema::LookupSimulationControlValue(control, "Save Generator Key for Output");
    // A control file without this setting means off; only a setting that is present but unreadable
    // is an error.
    if (!text) return false;
    const std::string value = Trimmed(*text);
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    // strtod returns 0 both for "0" and for text such as "yes". It leaves end at the start only
    // when it read nothing, which tells the two apart.
    if (value.empty() || end == value.c_str())
        throw std::runtime_error("Type mismatch (" + path + ": Save Generator Key for Output \"" + value + "\")");
    return v != 0;
}

// The year becomes part of the summary file's name, so a case without a valid date cannot be read
// at all. The error names the case because it may be one of many in the list.
int StartYear(const CaseListRow& row) {
    const OleDateTime d = ParseDateText(row.startDate);
    if (!d.IsValid()) throw std::runtime_error("Case '" + row.casePath + "' has no valid start date.");
    return d.GetYear();
}

// Value `value` (1-based) of every element of the first block of a summary
// file, with the element keys.
struct SummaryColumn {
    // Keys stand in the order of the file's directory, and keys[e] and values[e] belong to the
    // same element.
    std::vector<std::string> keys;
    // Filled for the Generator kind only, parallel to keys; for the other kinds it stays empty and
    // must not be indexed.
    std::vector<std::int32_t> numbers;  // the directory's number of units
    std::vector<float> values;
};

// Works in two passes over the file: the directory gives the element keys and the offset of the
// data, then the first block is read whole and one value per element is picked from it. The keys
// must be pushed in the order in which the block stores its elements, since nothing but position
// links them. Throws when the directory cannot be read or the block is cut short.
SummaryColumn ReadSummary(const std::string& folder, results::ResultFile file, results::DirectoryKind kind,
                          int year, bool monteCarlo, int valuesPerElement, int value) {
    const std::string path = folder + "/" + results::ResultFileName(file, year, monteCarlo);
    results::ResultDirectory dir;
    std::string error;
    if (!results::ReadResultDirectory(path, kind, dir, error)) throw std::runtime_error(error);
    SummaryColumn col;
    switch (kind) {
        // The key is built from both bus numbers and the circuit: buses 101 and 205 with circuit
        // "1 " give "101_205_1". Trimming lets circuits that differ only in padding match between
        // cases.
        case results::DirectoryKind::Branch:
            for (const auto& b : dir.branches)
                col.keys.push_back(std::to_string(b.branch.fromBus) + "_" + std::to_string(b.branch.toBus) + "_" +
                                   Trimmed(b.branch.circuit));
            break;
        case results::DirectoryKind::Interface:
        case results::DirectoryKind::Nomogram:
            for (const auto& n : dir.named) col.keys.push_back(Trimmed(n.name));
            break;
        // A contingency has one element for each branch it checks, so its name alone would not be
        // unique; the key adds the branch to it.
        case results::DirectoryKind::Contingency:
            for (const auto& c : dir.contingencies)
                for (const auto& m : c.checked)
                    col.keys.push_back(c.name + "_" + std::to_string(m.branch.fromBus) + "_" +
                                       std::to_string(m.branch.toBus) + "_" + m.branch.circuit);
            break;
        case results::DirectoryKind::Generator:
            for (const auto& g : dir.generators) {
                col.keys.push_back(Trimmed(g.name));
                // Kept beside the name because Unit may have to look the generator up by this
                // number instead.
                col.numbers.push_back(g.keyOrBus);
            }
            break;
        // Area and Region summaries come here; their elements are listed in dir.positioned.
        default:
            for (const auto& p : dir.positioned) col.keys.push_back(Trimmed(p.name));
            break;
    }
    const std::size_t elements = col.keys.size();
    // The block is a plain table, one run of valuesPerElement floats per element: 3 elements with
    // 5 values each take 15 floats.
    std::vector<float> block(elements * static_cast<std::size_t>(valuesPerElement));
    FileReader in(path);
    in.seekg(static_cast<std::streamoff>(dir.DataOffset()));
    in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size() * sizeof(float)));
    // A short read puts the stream in a failed state. Without this test the unread rest of the
    // block would stay zero and look like real results.
    if (!in) throw std::runtime_error("The summary file " + path + " is shorter than its first block.");
    // Since value counts from 1, the third value of element 2 with 5 values per element is block[2
    // * 5 + 2], that is block[12].
    for (std::size_t e = 0; e < elements; ++e)
        col.values.push_back(block[e * static_cast<std::size_t>(valuesPerElement) + static_cast<std::size_t>(value - 1)]);
    return col;
}

// Rows of one block of a sheet: keys in order of first appearance.
struct Block {
    // Used for lookup only: row numbers come from the caller's counter, so the sorted order of the
    // map does not show in the sheet.
    std::map<std::string, int> rows;  // key -> sheet row
};

// Writes one case's values into its column and adds rows for keys not seen before. If the first
// case has A and B, they take rows 2 and 3; a second case with B and C writes B to row 3 and C to
// a new row 4, and A's cell in the second column is left unset. nextRow is shared by the blocks of
// a sheet, so they follow one another without a gap. newRow runs once per row, for the case that
// introduced it.
void PutColumn(exchange::ReportSheet& sheet, Block& block, int& nextRow, const SummaryColumn& col,
               const std::string& type, int column, const std::function<void(int row, std::size_t e)>& newRow = {}) {
    for (std::size_t e = 0; e < col.keys.size(); ++e) {
        auto it = block.rows.find(col.keys[e]);
        int row;
        if (it != block.rows.end()) {
            row = it->second;
        } else {
            row = nextRow++;
            block.rows[col.keys[e]] = row;
            sheet.SetText(row, 1, col.keys[e]);
            if (!type.empty()) sheet.SetText(row, 2, type);
            if (newRow) newRow(row, e);
        }
        // Runs for old and new rows alike. A key that occurs twice in one case writes the same
        // cell twice, and the later value stays.
        sheet.SetNumber(row, column, col.values[e]);
    }
}

// Trailing separators are removed first, as otherwise "C:/cases/North/" would give an empty name
// instead of "North". Both kinds of slash are accepted.
std::string LastComponent(const std::string& folder) {
    std::string f = folder;
    while (f.size() > 1 && (f.back() == '/' || f.back() == '\\')) f.pop_back();
    const auto slash = f.find_last_of("/\\");
    return slash == std::string::npos ? f : f.substr(slash + 1);
}

// Fills the sheets, one method per sheet layout. It holds references only, so the settings, the
// error list and the progress callbacks must outlive it. A method that throws leaves the columns
// of the earlier cases in the sheet.
struct Sheets {
    const MultipleCaseSettings& s;
    std::vector<std::string>& errors;
    const MultipleCaseProgress& progress;

    // The callback is optional, and calling an empty std::function would throw, which would end
    // the sheet.
    void CaseText(const std::string& t) const {
        if (progress.caseText) progress.caseText(t);
    }

    // Stacks four kinds of element on one sheet, told apart by the type in column 2. Going through
    // all cases for one kind before the next keeps each kind together, even when a later case
    // brings new elements.
    void Constraint(exchange::ReportSheet& sheet, int variable) {
        // Row 1 holds the header. The counter lives outside the loop so that each block starts
        // below the one before it.
        int next = 2;
        const struct {
            results::ResultFile file;
            results::DirectoryKind kind;
            const char* type;
        } blocks[] = {
            {results::ResultFile::SummaryBranch, results::DirectoryKind::Branch, "Branch"},
            {results::ResultFile::SummaryInterface, results::DirectoryKind::Interface, "Interface"},
            {results::ResultFile::SummaryContingency, results::DirectoryKind::Contingency, "Contingency"},
            {results::ResultFile::SummaryNomogram, results::DirectoryKind::Nomogram, "Nomogram"},
        };
        for (const auto& b : blocks) {
            // A fresh block for each kind keeps an interface and a nomogram of the same name on
            // separate rows.
            Block block;
            for (std::size_t i = 0; i < s.cases.size(); ++i) {
                const CaseListRow& c = s.cases[i];
                CaseText("Processing case '" + LastComponent(c.casePath) + "' ...");
                db::Connection db = OpenCase(c.casePath);
                // All four kinds are read with the same number of values per element, so one
                // variable index fits them all. It counts from 0 and ReadSummary from 1, hence the
                // + 1.
                const SummaryColumn col = ReadSummary(c.casePath, b.file, b.kind, StartYear(c), CaseMonteCarlo(db),
                                                      results::kBranchSummaryValues, variable + 1);
                // Columns 1 and 2 hold key and type, so the third case, i = 2, goes to column 5.
                // The header row is written with the same first column.
                PutColumn(sheet, block, next, col, b.type, static_cast<int>(i) + 3);
            }
        }
    }

    // Works like Constraint, but with the value count of the area summaries. All area rows come
    // before the region rows, including an area that first appears in the last case.
    void AreaRegion(exchange::ReportSheet& sheet, int variable) {
        int next = 2;
        const struct {
            results::ResultFile file;
            results::DirectoryKind kind;
            const char* type;
        } blocks[] = {
            {results::ResultFile::SummaryArea, results::DirectoryKind::Area, "Area"},
            {results::ResultFile::SummaryRegion, results::DirectoryKind::Region, "Region"},
        };
        for (const auto& b : blocks) {
            Block block;
            for (std::size_t i = 0; i < s.cases.size(); ++i) {
                const CaseListRow& c = s.cases[i];
                CaseText("Processing case '" + LastComponent(c.casePath) + "' ...");
                db::Connection db = OpenCase(c.casePath);
                const bool monteCarlo = CaseMonteCarlo(db);
                const SummaryColumn col = ReadSummary(c.casePath, b.file, b.kind, StartYear(c), monteCarlo,
                                                      results::kAreaSummaryValues, variable + 1);
                PutColumn(sheet, block, next, col, b.type, static_cast<int>(i) + 3);
            }
        }
    }

    // Lists generators by name, with area and fuel in columns 2 and 3 and the cases from column 4.
    // The summary gives only names, numbers and values; area and fuel are looked up in each case's
    // own database.
    void Unit(exchange::ReportSheet& sheet, int variable) {
        int next = 2;
        Block block;
        for (std::size_t i = 0; i < s.cases.size(); ++i) {
            const CaseListRow& c = s.cases[i];
            CaseText("Processing case '" + LastComponent(c.casePath) + "' ...");
            const bool saveKey = SavesGeneratorKey(c.casePath);
            db::Connection db = OpenCase(c.casePath);
            struct Unit {
                std::string name;
                int type = 0, fuel = 0, area = 0;
            };
            std::map<std::string, Unit> byName;
            // Serves the cases that save the generator key; it returns the name as the database
            // spells it.
            std::map<std::int64_t, std::string> nameByKey;
            {
                db::Statement st = db.Prepare(
                    "SELECT GeneratorName, GeneratorKey, GeneratorType, FuelID, LoadAreaID FROM Generator "
                    "ORDER BY GeneratorName");
                // Names are found as the database compares them, without
                // regard to case; the first row in name order wins.
                while (st.Step()) {
                    Unit u{st.GetText(0), st.GetInt(2), st.GetInt(3), st.GetInt(4)};
                    byName.emplace(ToUpperAscii(u.name), u);
                    nameByKey.emplace(st.GetInt64(1), u.name);
                }
            }
            // Both tables are loaded before the rows are written, so that the callback below needs
            // only map lookups.
            std::map<int, std::string> areas, fuels;
            for (db::Statement st = db.Prepare("SELECT LoadAreaID, LoadAreaName FROM LoadArea"); st.Step();)
                areas.emplace(st.GetInt(0), st.GetText(1));
            for (db::Statement st = db.Prepare("SELECT FuelID, FuelName FROM Fuel"); st.Step();)
                fuels.emplace(st.GetInt(0), st.GetText(1));
            SummaryColumn col = ReadSummary(c.casePath, results::ResultFile::SummaryGenerator,
                                            results::DirectoryKind::Generator, StartYear(c), CaseMonteCarlo(db),
                                            results::kGeneratorSummaryValues, variable + 1);
            // With the setting on, the directory's number is taken as a GeneratorKey and the
            // database's name replaces the one from the file. A number without a match keeps the
            // file's name.
            if (saveKey)
                for (std::size_t e = 0; e < col.keys.size(); ++e)
                    if (auto it = nameByKey.find(col.numbers[e]); it != nameByKey.end()) col.keys[e] = it->second;
            // A unit's area and fuel come from the first case that has it.
            PutColumn(sheet, block, next, col, "", static_cast<int>(i) + 4, [&](int row, std::size_t e) {
                const auto u = byName.find(ToUpperAscii(col.keys[e]));
                // A unit that the Generator table lacks still gets its row and values; only its
                // area and fuel cells stay empty.
                if (u == byName.end()) return;
                // PutColumn was given an empty type, which leaves column 2 free for the area name.
                if (auto a = areas.find(u->second.area); a != areas.end()) sheet.SetText(row, 2, a->second);
                // Only type 1 shows a fuel from the Fuel table; types 2 to 4 show a fixed word,
                // and other types leave the cell empty.
                switch (u->second.type) {
                    case 1:
                        if (auto f = fuels.find(u->second.fuel); f != fuels.end()) sheet.SetText(row, 3, f->second);
                        break;
                    case 2: sheet.SetText(row, 3, "Hydro"); break;
                    case 3: sheet.SetText(row, 3, "Pumped"); break;
                    case 4: sheet.SetText(row, 3, "Hourly"); break;
                    default: break;
                }
            });
        }
    }

    // The first case decides which parameters are listed and in what order. Later cases are
    // matched to these rows by name, not by ID, so a parameter that only a later case has does not
    // appear.
    void Parameters(exchange::ReportSheet& sheet) {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < s.cases.size(); ++i) {
            const CaseListRow& c = s.cases[i];
            CaseText("Processing case '" + c.casePath + "' ...");
            db::Connection db = OpenCase(c.casePath);
            std::vector<std::pair<std::string, std::string>> rows;
            db::Statement st =
                db.Prepare("SELECT ParameterID, Name, Value FROM SimulationControl ORDER BY ParameterID");
            while (st.Step()) {
                const std::int64_t id = st.GetInt64(0);
                rows.emplace_back(st.GetText(1), st.GetText(2));
                // Parameters 9001 and 9003 are read like the others but get no row of their own.
                if (i == 0 && id != 9001 && id != 9003) names.push_back(st.GetText(1));
            }
            if (i == 0)
                for (std::size_t r = 0; r < names.size(); ++r) sheet.SetText(static_cast<int>(r) + 2, 1, names[r]);
            for (std::size_t r = 0; r < names.size() && !names[r].empty(); ++r)
                for (const auto& [name, value] : rows)
                    if (ToUpperAscii(name) == ToUpperAscii(names[r])) {
                        // The first match in ParameterID order is used. For the second case, i =
                        // 1, the first parameter goes to row 2, column 3.
                        sheet.SetText(static_cast<int>(r) + 2, static_cast<int>(i) + 2, value);
                        break;
                    }
        }
    }
};

}  // namespace

// The text is composed in memory and handed over in one call, with CRLF line ends throughout.
void WriteCaseSelection(const std::string& path, const std::vector<CaseListRow>& rows) {
    std::ostringstream out;
    out << kCaseSelectionHeader << "\r\n";
    for (const CaseListRow& r : rows)
        out << r.casePath << ',' << r.startDate << ',' << r.endDate << ',' << r.header << "\r\n";
    // ReadCaseSelection stops at the first of these empty lines, so they mark the end of the list.
    out << "\r\n\r\n";
    WriteOutputFile(path, out.str());
}

std::vector<CaseListRow> ReadCaseSelection(const std::string& path, std::string& error) {
    error.clear();
    std::vector<CaseListRow> rows;
    FileReader in(path);
    if (!in) throw std::runtime_error(in.Error());
    std::string line;
    if (!std::getline(in, line)) throw std::runtime_error("Input past end of file: " + path + " has no line to read.");
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        // std::getline removes only the line feed. The carriage return left over would otherwise
        // end up in the report header, the last field.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line of nothing but white space ends the list as well.
        if (Trimmed(line).empty()) break;
        const auto f = SplitComma(line);
        if (f.size() < 4) {
            error = path + " line " + std::to_string(number) + ": four fields expected (case path, start date, "
                                                                 "end date, report header).";
            break;
        }
        // Fields are stored as they stand, without trimming; any after the fourth are ignored.
        rows.push_back({f[0], f[1], f[2], f[3]});
    }
    return rows;
}

CaseListRow ReadCaseRow(const std::string& databasePath) {
    // Only the folder is kept in the row. Building the workbook later opens the file named by
    // kCaseDatabase in that folder, whatever database was chosen here.
    const std::string folder = std::filesystem::path(databasePath).parent_path().string();
    if (!IsSimulationSuccessfulIn(folder))
        throw CaseNotSimulatedError(
            "The simulation of the seleced case is not successfully completed.\r\nThe case cannot be processed.");
    db::Connection db(databasePath, db::OpenMode::ReadOnly);
    CaseListRow row{folder, "", "", LastComponent(folder)};
    // The ID is selected along with the value because the query sets no order: 11 fills the start
    // date, 12 the end date, and a missing row leaves its date empty.
    db::Statement st = db.Prepare("SELECT ParameterID, Value FROM SimulationControl WHERE ParameterID IN (11, 12)");
    while (st.Step()) (st.GetInt(0) == 11 ? row.startDate : row.endDate) = st.GetText(1);
    return row;
}

// The order is fixed by the summary file: entry v describes value v + 1 of each element, so moving
// an entry would put its caption over other data. Short names become part of sheet names and
// should be unique within a table.
const std::vector<CaseVariable>& ConstraintVariables() {
    static const std::vector<CaseVariable> v = {
        {"Total Congestion Hours (Hr)", "TCH"},
        {"Total Congestion Cost (M$)", "TCC"},
        {"Average Power Flow (MW)", "AvgFlow"},
        {"Average Shadow Price ($/MWh)", "AvgSP"},
        {"Total Congestion Demand Payment (M$)", "TotLdCongPay"},
    };
    return v;
}

// Order matters as in ConstraintVariables: index 3, "TotGen", reads the fourth value of each
// generator. The step from one generator to the next is kGeneratorSummaryValues, not the length of
// this table.
const std::vector<CaseVariable>& GeneratorVariables() {
    static const std::vector<CaseVariable> v = {
        {"Simple Average LMP ($/MWh)", "AvgLMP"},
        {"Simple Average LMP Congestion ($/MWh)", "AvgLMPCong"},
        {"Simple Average LMP Loss ($/MWh)", "AvgLMPLoss"},
        {"Total Generation (MWh)", "TotGen"},
        {"Total Production Cost (M$)", "TotGenCost"},
        {"Total Revenue (M$)", "TotRev"},
        {"Total Net Revenue (M$)", "TotNetRev"},
        {"Total Maintenance Hour (Hr)", "TotMaintHr"},
        {"Total Commitment Hour (Hr)", "TotCMTHr"},
        {"Total Forced Outage Hour (Hr)", "TotOutHr"},
        {"Total Marginal Hour (Hr)", "TotMarginalHr"},
        {"Average Full Load Average Cost ($/MWh)", "AvgFLAC"},
    };
    return v;
}

// Some short names, such as "AvgLMP", also occur in the generator table; the sheet prefixes "ARS_"
// and "Gen_" keep them apart.
const std::vector<CaseVariable>& AreaRegionVariables() {
    static const std::vector<CaseVariable> v = {
        {"Average LMP ($/MWh)", "AvgLMP"},
        {"Average LMP Congestion ($/MWh)", "AvgLMPCong"},
        {"Average LMP Losses ($/MWh)", "AvgLMPLoss"},
        {"Total Generation (GWh)", "TotGen"},
        {"Total Load (GWh)", "TotLD"},
        {"Total Served Load Includes Losses (GWh)", "TotServedLD"},
        {"Total Unserved Load (GWh)", "TotUnservedLD"},
        {"Total Spillage (GWh)", "TotSpillage"},
        {"Total Load Payment (M$)", "TotLDPay"},
        {"Tot Generatoin Revenue (M$)", "TotGenRev"},
        {"Total Generation Cost (M$)", "TotGenCost"},
        {"Total Unserved Load Cost (M$)", "TotUnservedLDCost"},
        {"Total Congestion Demand Payment (M$)", "TotLdCongPay"},
        {"Total Loss Demand Payment (M$)", "TotLdLossPay"},
        {"Total Congestion Supply Revenue (M$)", "TotSupplyCongRev"},
    };
    return v;
}

// Settings are tested before the case folders are looked at, and the first problem found is the
// one returned. Ticking only the parameter comparison does not count as selecting a variable.
std::string CheckMultipleCase(const MultipleCaseSettings& s) {
    if (s.cases.empty()) return "No case is selected.";
    if (s.constraint.empty() && s.generator.empty() && s.areaRegion.empty()) return "No variable is selected.";
    for (const CaseListRow& c : s.cases)
        if (!IsSimulationSuccessfulIn(c.casePath)) return "Case '" + c.casePath + "' is not successfully simulated.";
    return "";
}

// Sheets follow in the order constraint, generator, area and region, then parameters. A sheet
// whose filling fails stays in the workbook with its header and whatever was written before the
// error.
exchange::ReportWorkbook BuildMultipleCaseWorkbook(const MultipleCaseSettings& s, std::vector<std::string>& errors,
                                                   const MultipleCaseProgress& progress) {
    exchange::ReportWorkbook book;
    Sheets sheets{s, errors, progress};
    // The extra captions start at column 2 and the case headers at firstCaseColumn. That column
    // must equal the offset the filler adds to the case index, or headers and values would not
    // line up.
    auto header = [&](exchange::ReportSheet& sheet, const char* caption, int firstCaseColumn,
                      std::vector<const char*> extra) {
        sheet.SetText(1, 1, caption);
        for (std::size_t i = 0; i < extra.size(); ++i) sheet.SetText(1, static_cast<int>(i) + 2, extra[i]);
        for (std::size_t i = 0; i < s.cases.size(); ++i)
            sheet.SetText(1, firstCaseColumn + static_cast<int>(i), s.cases[i].header);
        sheet.BoldItalicRow(1);
    };
    auto sheetError = [&](const std::exception& e) {
        errors.push_back(e.what());
        if (progress.error) progress.error(e.what());
    };
    // Only the filling is guarded, so an exception from the progress callback leaves the build
    // altogether.
    auto run = [&](const std::string& shortName, const std::function<void()>& fill) {
        if (progress.variable) progress.variable("Processing variable '" + shortName + "' ...");
        try {
            fill();
        } catch (const std::exception& e) {
            sheetError(e);
        }
    };
    for (int v : s.constraint) {
        // at() throws on an index outside the table. This happens outside run, so it ends the
        // whole build and not just one sheet.
        const CaseVariable& var = ConstraintVariables().at(static_cast<std::size_t>(v));
        // Add the sheet before filling: sheet references stay valid only
        // until the next AddSheet.
        book.AddSheet(std::string("Constraint_") + var.shortName);
        exchange::ReportSheet& sheet = book.Sheets().back();
        header(sheet, var.caption, 3, {"Type"});
        run(var.shortName, [&] { sheets.Constraint(sheet, v); });
    }
    for (int v : s.generator) {
        const CaseVariable& var = GeneratorVariables().at(static_cast<std::size_t>(v));
        book.AddSheet(std::string("Gen_") + var.shortName);
        exchange::ReportSheet& sheet = book.Sheets().back();
        // Area and Fuel take columns 2 and 3, so the cases start at 4, as in Unit.
        header(sheet, var.caption, 4, {"Area", "Fuel"});
        run(var.shortName, [&] { sheets.Unit(sheet, v); });
    }
    for (int v : s.areaRegion) {
        const CaseVariable& var = AreaRegionVariables().at(static_cast<std::size_t>(v));
        book.AddSheet(std::string("ARS_") + var.shortName);
        exchange::ReportSheet& sheet = book.Sheets().back();
        header(sheet, var.caption, 3, {"Type"});
        run(var.shortName, [&] { sheets.AreaRegion(sheet, v); });
    }
    if (s.compareParameters) {
        book.AddSheet("SimuParameters");
        exchange::ReportSheet& sheet = book.Sheets().back();
        // There is no type column here, so the cases start right after the names, at column 2.
        header(sheet, "Parameter", 2, {});
        if (progress.variable) progress.variable("Processing simulation parameters ...");
        try {
            sheets.Parameters(sheet);
        } catch (const std::exception& e) {
            sheetError(e);
        }
    }
    return book;
}

}  // namespace tq::app
