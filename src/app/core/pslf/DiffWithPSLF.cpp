/*
 * Compares an EPC file with the open case and fills a four-sheet workbook with what either side
 * lacks. DiffFromPSLF creates the sheets, then drives a Comparison object: ReadSections loads the
 * file tables first, and each comparison then queries the case, pairs the two sides and writes its
 * lists. Both sides are reduced to Item records, so one matching routine serves lines, transformer
 * windings and DC lines. DC lines share the fourth sheet with the AC branches and start below
 * them, so Branches must run before DCLines. Exceptions end the whole report in DiffFromPSLF,
 * while an empty case table brings a message and the run goes on.
 */
#include "app/core/pslf/DiffWithPSLF.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>

#include "app/core/pslf/PSLFReading.h"
#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/core/psse/UpdateRows.h"
#include "app/core/shell/PublicStatistics.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

namespace {

using NetworkDataExIm::Trim;

// Both sides' IDs and AC circuits pass through here, so " A1" in the file pairs with "a1" in the
// case. The sheets show this lower-cased key too, not the original spelling.
std::string Low(const std::string& text) { return ToLowerAscii(Trim(text)); }

// One side's item: identity, shown values.
struct Item {
    // A bus, generator or load has its bus number in a and leaves b at 0; a branch has its two
    // ends here. Ends read from the file lose their sign before they are stored.
    std::int64_t a = 0, b = 0;
    // Stays empty for buses, which are told apart by number alone.
    std::string id;
    // Shown in the lists but not compared: a bus with the same number and another name is no
    // difference.
    std::string name;
    double value = 0;  // base kV, or X / R of a branch
    // Case branches carry 1 or 0. Lines, DC lines and two-winding transformers from the file carry
    // their status field as read, and windings around a star bus are reduced to 1 or 0.
    int status = 0;
};

// Writes the two lists of a sheet with the title and heading rows of
// buses, generators and loads.
void WriteLists(ReportSheet& sheet, const std::string& leftTitle, const std::string& rightTitle,
                const std::vector<std::string>& headings, const std::vector<std::vector<ReportCell>>& left,
                const std::vector<std::vector<ReportCell>>& right) {
    // The titles cover rows 1 and 2, headings stand in row 3 and data starts in row 4. The left
    // list begins in column 1 and the right one in column 5, so with at most three cells a row
    // column 4 stays blank between them.
    sheet.Merge(1, 1, 2, 3, leftTitle, true);
    sheet.Merge(1, 5, 2, 7, rightTitle, true);
    for (std::size_t k = 0; k < headings.size(); ++k) {
        sheet.SetText(3, static_cast<int>(k) + 1, headings[k]);
        sheet.SetText(3, static_cast<int>(k) + 5, headings[k]);
    }
    sheet.BoldItalicRow(3);
    auto put = [&](const std::vector<std::vector<ReportCell>>& rows, int firstCol) {
        int row = 4;
        for (const auto& cells : rows) {
            for (std::size_t k = 0; k < cells.size(); ++k) {
                const int col = firstCol + static_cast<int>(k);
                // The cell's flag picks the setter, so a bus number arrives as a number while an
                // ID such as "1" stays text.
                if (cells[k].isNumber) sheet.SetNumber(row, col, cells[k].number);
                else sheet.SetText(row, col, cells[k].text);
            }
            ++row;
        }
    };
    put(left, 1);
    put(right, 5);
}

// A single-precision value as the decimal it was written as (13.8, not
// 13.800000190734863).
double Single(double v) {
    char buffer[32];
    // to_chars gives the shortest digits that read back as the same float, and strtod turns those
    // into the nearest double. It writes no terminating null, so the string is built from the
    // returned end pointer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v)).ptr;
    return std::strtod(std::string(buffer, end).c_str(), nullptr);
}

ReportCell Num(double v) {
    ReportCell c;
    c.isNumber = true;
    c.number = v;
    return c;
}
ReportCell Txt(const std::string& t) {
    ReportCell c;
    c.text = t;
    return c;
}

// Branch rows of sheet 4 from row, columns col to col + 4.
void PutBranches(ReportSheet& sheet, const std::vector<const Item*>& items, int row, int col) {
    // The pointers lead into the vectors that were given to Unmatched, so those vectors must still
    // exist unchanged when this runs.
    for (const Item* i : items) {
        sheet.SetNumber(row, col, double(i->a));
        sheet.SetNumber(row, col + 1, double(i->b));
        sheet.SetText(row, col + 2, i->id);
        sheet.SetNumber(row, col + 3, i->status);
        sheet.SetNumber(row, col + 4, Single(i->value));
        ++row;
    }
}

// The two titles of a branch list at row and its headings below them.
void BranchHeadings(ReportSheet& sheet, int row, const std::string& left, const std::string& right,
                    const char* value) {
    // Takes two rows: titles in row, column headings in row + 1. Callers place their data from row
    // + 2. The lists are five columns wide, and column 6 separates them.
    sheet.Merge(row, 1, row, 5, left);
    sheet.Merge(row, 7, row, 11, right);
    const char* headings[] = {"From Bus ID", "To Bus ID", "CKT", "Status", value};
    for (int k = 0; k < 5; ++k) {
        sheet.SetText(row + 1, k + 1, headings[k]);
        sheet.SetText(row + 1, k + 7, headings[k]);
    }
    sheet.BoldItalicRow(row + 1);
}

// Holds the state of one run: the file tables, the case connection and a reference to the workbook
// being filled. The workbook must outlive it and already have its four sheets.
class Comparison {
public:
    Comparison(ExchangeContext& context, const std::string& path, const std::string& version, ReportWorkbook& book)
        : m_context(context), m_db(context.db), m_path(path), m_version(version), m_book(book) {}

    // Reads the file's sections that the comparisons use (the lines are read
    // when the branches are compared).
    void ReadSections();

    void Buses();
    void Generators();
    void Loads();
    void Branches();
    void DCLines();

private:
    void BusAndId(int sheet, const char* sql, const EPCSectionTable& t, const char* message, const char* name,
                  const char* what, std::vector<std::string> headings);
    // Counts from 0, so Sheet(3) is the fourth sheet. It creates nothing; the sheets are added
    // before the first call.
    ReportSheet& Sheet(int n) { return m_book.Sheets()[static_cast<std::size_t>(n)]; }
    std::vector<Item> Windings(const EPCSectionTable& t, double s) const;
    std::vector<Item> CaseBranches(const char* sql, bool lowerCircuit);

    ExchangeContext& m_context;
    db::Connection& m_db;
    std::string m_path, m_version;
    ReportWorkbook& m_book;
    // First free row under the AC branch lists. Branches sets it and DCLines continues from it;
    // the start value 3 is the row after the branch headings.
    int m_nextBranchRow = 3;
    EPCSectionTable m_buses, m_generators, m_loads, m_dcLines, m_converters;
    // Kept as a whole section, not just its table, because Windings also needs the section's
    // mvaBase.
    EPCSection m_transformers;
};

void Comparison::ReadSections() {
    m_buses = ReadEPCSection("bus", m_path).table;
    m_transformers = ReadEPCSection("transformer", m_path, true);
    m_generators = ReadEPCSection("generator", m_path).table;
    m_loads = ReadEPCSection("load", m_path).table;
    m_dcLines = ReadEPCSection("dcline", m_path).table;
    m_converters = ReadEPCSection("dcconverter", m_path).table;
}

// Compares by bus number alone: numbers are put in two sets, and each side lists the rows whose
// number the other set lacks. A number repeated in the file and unknown to the case is listed once
// per record.
void Comparison::Buses() {
    std::vector<Item> cases;
    db::Statement s = m_db.Prepare("SELECT BusID, Name, BaseKV FROM Bus ORDER BY BusID");
    while (s.Step())
        cases.push_back({s.GetInt64(0), 0, "", s.IsNull(1) ? "" : s.GetText(1),
                         Single(s.IsNull(2) ? 0.0 : s.GetDouble(2)), 0});
    // Returning here leaves the first sheet with its initial name and no lists; the caller still
    // goes on to the generators.
    if (StopsWithoutCaseRows(m_context.host, cases.size(),
                             "There is no bus in present Tarvolen system. Please check data.", app::MsgIcon::Critical))
        return;
    const EPCSectionTable& t = m_buses;
    std::set<std::int64_t> caseKeys, fileKeys;
    for (const auto& c : cases) caseKeys.insert(c.a);
    std::vector<std::vector<ReportCell>> left, right;
    for (std::size_t r = 0; r < t.Count(); ++r) {
        const std::int64_t bus = t.Whole(1, r);
        fileKeys.insert(bus);
        if (!caseKeys.count(bus)) left.push_back({Num(double(bus)), Txt(t.Text(2, r)), Num(Single(t.Num(3, r)))});
    }
    for (const auto& c : cases)
        if (!fileKeys.count(c.a)) right.push_back({Num(double(c.a)), Txt(c.name), Num(c.value)});
    Sheet(0).SetName("Buses Difference");
    WriteLists(Sheet(0), "Buses in the epc file but not in the Tarvolen database:",
               "Buses in the Tarvolen database but not in the epc file:", {"Bus ID", "Name", "BasekV"}, left, right);
}

// Generators and loads: (bus, trimmed lower-case ID); the generator sheet
// also shows the case's name (empty for the file's units).
void Comparison::BusAndId(int sheet, const char* sql, const EPCSectionTable& t, const char* message, const char* name,
                          const char* what, std::vector<std::string> headings) {
    // Three headings mean the generator sheet. For loads the query has no third column, so
    // withName must be tested before column 2 is touched.
    const bool withName = headings.size() == 3;
    std::vector<Item> cases;
    db::Statement s = m_db.Prepare(sql);
    while (s.Step())
        cases.push_back({s.GetInt64(0), 0, s.IsNull(1) ? "" : Low(s.GetText(1)),
                         withName && !s.IsNull(2) ? Trim(s.GetText(2)) : "", 0, 0});
    // Ends this sheet only. Nothing is thrown, so the remaining comparisons still run and the
    // report is still written.
    if (cases.empty()) {
        m_context.host.ShowMessage(message, app::MsgIcon::Critical);
        return;
    }
    // A file element marks the first case row of its bus and ID in the order
    // the search over the ascending buses tries them.
    std::vector<std::int32_t> caseBuses;
    // Runs parallel to cases: an index found here is used directly in cases and marked. The search
    // relies on ascending buses, which the ORDER BY BusID of both queries provides.
    for (const auto& c : cases) caseBuses.push_back(static_cast<std::int32_t>(c.a));
    std::vector<bool> marked(cases.size(), false);
    std::vector<std::vector<ReportCell>> left, right;
    auto cells = [&](std::int64_t bus, const std::string& id, const std::string& shownName) {
        std::vector<ReportCell> row{Num(double(bus)), Txt(id)};
        if (withName) row.push_back(Txt(shownName));
        return row;
    };
    for (std::size_t r = 0; r < t.Count(); ++r) {
        const std::int64_t bus = t.Whole(1, r);
        const std::string id = Low(t.Text(4, r));
        bool found = false;
        // The run yields the rows of this bus and the ID picks among them. One record marks one
        // row, so if the case holds bus 101 with ID "1" twice and the file once, the second row
        // stays unmarked and is listed on the right. Two equal file records mark the same row and
        // neither is listed.
        for (int k : app::BinarySearchRun(bus, caseBuses)) {
            if (cases[static_cast<std::size_t>(k)].id != id) continue;
            marked[static_cast<std::size_t>(k)] = found = true;
            break;
        }
        if (!found) left.push_back(cells(bus, id, ""));
    }
    for (std::size_t k = 0; k < cases.size(); ++k)
        if (!marked[k]) right.push_back(cells(cases[k].a, cases[k].id, cases[k].name));
    Sheet(sheet).SetName(name);
    WriteLists(Sheet(sheet), std::string(what) + " in the epc file but not in the Tarvolen database:",
               std::string(what) + " in the Tarvolen database but not in the epc file:", headings, left, right);
}

void Comparison::Generators() {
    BusAndId(1, "SELECT BusID, GeneratorID, GeneratorName FROM Generator ORDER BY BusID", m_generators,
             "There is no generator in present Tarvolen system. Please check data.", "Generators Difference",
             "Generators", {"Bus ID", "Gen ID", "Gen Name"});
}

void Comparison::Loads() {
    BusAndId(2, "SELECT BusID, LoadID FROM PSSELoad ORDER BY BusID", m_loads,
             "There is no load in present Tarvolen system. Please check data.", "Loads Difference", "Loads",
             {"Bus ID", "Load ID"});
}

// Turns transformer records into branch items on the system base s. A record without a star bus
// gives one item, and one with a star bus gives up to three, each running from a winding's bus to
// the star bus. A zero divisor throws ImportError, which ends the whole report, not just the
// record.
std::vector<Item> Comparison::Windings(const EPCSectionTable& t, double s) const {
    const bool newer = m_version != "14" && m_version != "15";
    std::vector<Item> out;
    auto div = [](double a, double b) {
        if (b == 0) throw ImportError("Division by zero");
        return a / b;
    };
    for (std::size_t r = 0; r < t.Count(); ++r) {
        auto n = [&](int k) { return t.Num(k, r); };
        // Versions "14" and "15" leave these at 0, which switches off both the division by zb and
        // the separate bases for the second and third impedance below.
        const double flag = newer ? n(75) : 0, f76 = newer ? n(76) : 0, f77 = newer ? n(77) : 0;
        // Ratio of the first winding: with fields 47 = 1, 48 = 1.025 and 31 = 3 = 230 it is 1.025
        // * 230 / 230 = 1.025.
        const double a1 = div((n(47) + n(48) - 1) * n(31), n(3));
        const double a2 = div(n(49) * n(32), n(6));
        // Field 3 squared over field 24: 230 and 100 give 529. It is worked out even when field 75
        // does not ask for it, so a zero field 24 throws here and the plain divisions by n(24)
        // further down never meet one.
        const float zb = static_cast<float>(div(std::fabs(n(3)) * std::fabs(n(3)), n(24)));
        const std::string ckt = Low(t.Text(7, r));
        const double star = n(16);
        if (star == -1 || star == 0) {
            // Amounts to field 26 * a1 * a2 * s / field 24: 0.1 with a1 = 1.05, a2 = 1, s = 100
            // and field 24 = 50 gives 0.21. Going through div makes a zero a2 throw instead of
            // yielding 0.
            double x = n(26) * a2 * a2 * div(a1, a2) * s / n(24);
            if (flag > 0) x /= zb;
            out.push_back({std::llabs(t.Whole(1, r)), std::llabs(t.Whole(4, r)), ckt, "", static_cast<float>(x),
                           t.Whole(10, r)});
            continue;
        }
        const float m = static_cast<float>(s / n(24));
        // Each pair of windings may have its own base; without one it falls back to m. With s =
        // 100 and field 24 = 50, m is 2; field 76 = 25 makes m13 = 4, while field 76 = 0 leaves it
        // at 2.
        const float m13 = f76 > 0 ? static_cast<float>(s / f76) : m;
        const float m23 = f77 > 0 ? static_cast<float>(s / f77) : m;
        const double x12 = n(26) * m, x13 = n(28) * m13, x23 = n(30) * m23;
        const double status = n(10);
        // Adds one leg to the star bus. outWhen is the status value that takes just this leg out
        // of service: status 4 gives 0 for the first winding and 1 for the other two, and status 0
        // gives 0 for each of them.
        auto winding = [&](double bus, double x, double a, int outWhen) {
            if (flag > 0) x /= zb;
            out.push_back({static_cast<std::int64_t>(std::fabs(bus)), static_cast<std::int64_t>(std::fabs(star)), ckt,
                           "", static_cast<float>(x * a), status == outWhen || status == 0 ? 0 : 1});
        };
        // The three pairwise values become star legs. With x12 = 0.1, x13 = 0.2 and x23 = 0.14 the
        // legs are 0.08, 0.02 and 0.12 before scaling, and the first two add up to x12 again.
        if (n(1) != -1) winding(n(1), (x12 + x13 - x23) / 2, a1, 4);
        if (n(4) != -1) winding(n(4), (x12 + x23 - x13) / 2, a2, 2);
        // The third ratio is computed only inside this condition, so a record without a third
        // winding may leave field 21 at 0 without throwing.
        if (n(19) != -1 && n(19) != 0) winding(n(19), (x13 + x23 - x12) / 2, div(n(50) * n(33), n(21)), 3);
    }
    return out;
}

// File items without an equal case item and case items without an equal
// file item. The case items are ascending by from bus; a file item tries the
// case items leaving its from bus (toward its to bus), then those leaving its
// to bus (toward its from bus), each run in the order a keyed lookup tries
// it, and marks the first that has its circuit and status and a value closer
// than 1e-6.
void Unmatched(const std::vector<Item>& file, const std::vector<Item>& cases, std::vector<const Item*>& fileOnly,
               std::vector<const Item*>& caseOnly) {
    // Index k here is index k in cases and marked. Both callers pass rows sorted by FromBus, which
    // the search needs.
    std::vector<std::int32_t> fromBuses;
    for (const Item& c : cases) fromBuses.push_back(static_cast<std::int32_t>(c.a));
    std::vector<bool> marked(cases.size(), false);
    for (const Item& f : file) {
        auto equal = [&](const Item& c, std::int64_t to) {
            // The value must agree as well as the identity: 0.05 and 0.0500005 pair, 0.05 and
            // 0.05002 do not. A branch whose status or value alone changed therefore appears in
            // both lists, once from each side.
            return c.b == to && c.id == f.id && c.status == f.status &&
                   std::fabs(static_cast<float>(c.value) - static_cast<float>(f.value)) < 1e-6f;
        };
        long hit = -1;
        for (int k : app::BinarySearchRun(f.a, fromBuses))
            if (equal(cases[static_cast<std::size_t>(k)], f.b)) {
                hit = k;
                break;
            }
        // The reverse direction is tried only after the direct one failed, so a branch stored as
        // 20-10 in the case still pairs with 10-20 in the file.
        if (hit < 0)
            for (int k : app::BinarySearchRun(f.b, fromBuses))
                if (equal(cases[static_cast<std::size_t>(k)], f.a)) {
                    hit = k;
                    break;
                }
        // A row that is already marked can be hit again, so two equal file items both count as
        // found through a single case row. Surplus equal rows in the case stay unmarked and are
        // listed.
        if (hit >= 0) marked[static_cast<std::size_t>(hit)] = true;
        else fileOnly.push_back(&f);
    }
    for (std::size_t k = 0; k < cases.size(); ++k)
        if (!marked[k]) caseOnly.push_back(&cases[k]);
}

// Case branches of a query (FromBus, ToBus, Status, value, CKT): status 1
// for an in-service row, circuits lower-cased for AC branches, kept for DC.
std::vector<Item> Comparison::CaseBranches(const char* sql, bool lowerCircuit) {
    std::vector<Item> cases;
    db::Statement s = m_db.Prepare(sql);
    while (s.Step()) {
        const std::string ckt = s.IsNull(4) ? "" : s.GetText(4);
        // Values are narrowed to float as on the file side, so both come to the comparison with
        // the same precision. A null status counts as out of service and a null value as 0.
        cases.push_back({s.GetInt64(0), s.GetInt64(1), lowerCircuit ? Low(ckt) : Trim(ckt), "",
                         static_cast<float>(s.IsNull(3) ? 0.0 : s.GetDouble(3)),
                         !s.IsNull(2) && s.GetInt64(2) == -1 ? 1 : 0});
    }
    return cases;
}

// Pairs the file's lines and transformer windings with the case's non-DC branches in a single
// pass, since the case keeps both kinds in one table.
void Comparison::Branches() {
    const std::vector<Item> cases = CaseBranches(
        "SELECT FromBus, ToBus, Status, X, CKT FROM Branch WHERE IFNULL(DCLineNumber, 0) = 0 ORDER BY FromBus", true);
    // Unlike the other comparisons this one goes on after the message: with no case rows, each
    // file branch ends up in the left list.
    if (cases.empty())
        m_context.host.ShowMessage("There is no branch in present Tarvolen system. Please check data.",
                                    app::MsgIcon::Critical);
    const EPCSectionTable lines = ReadEPCSection("branch", m_path).table;
    std::vector<Item> file;
    for (std::size_t r = 0; r < lines.Count(); ++r)
        file.push_back({std::llabs(lines.Whole(1, r)), std::llabs(lines.Whole(4, r)), Low(lines.Text(7, r)), "",
                        static_cast<float>(lines.Num(13, r)), lines.Whole(11, r)});
    for (Item& w : Windings(m_transformers.table, m_transformers.mvaBase)) file.push_back(std::move(w));
    std::vector<const Item*> fileOnly, caseOnly;
    Unmatched(file, cases, fileOnly, caseOnly);
    ReportSheet& sheet = Sheet(3);
    sheet.SetName("Branches Difference");
    BranchHeadings(sheet, 1, "Branches in the epc file but not in Tarvolen database:",
                   "Branches in Tarvolen database but not in the epc file:", "X");
    sheet.ColumnFormat(5, "0.000000");
    sheet.ColumnFormat(11, "0.000000");
    PutBranches(sheet, fileOnly, 3, 1);
    PutBranches(sheet, caseOnly, 3, 7);
    // The longer list decides: 4 rows left and 2 right give 3 + 4 = 7.
    m_nextBranchRow = 3 + static_cast<int>(std::max(fileOnly.size(), caseOnly.size()));
}

// Adds the DC lists under the AC ones on the fourth sheet, which Branches has already named.
void Comparison::DCLines() {
    const std::vector<Item> cases = CaseBranches(
        "SELECT FromBus, ToBus, Status, R, CKT FROM Branch WHERE IFNULL(DCLineNumber, 0) <> 0 ORDER BY FromBus", false);
    const EPCSectionTable& lines = m_dcLines;
    const EPCSectionTable& converters = m_converters;
    std::vector<Item> file;
    for (std::size_t r = 0; r < lines.Count(); ++r) {
        // The AC buses of the line's converters take the places of its
        // fields 43 (rectifier) and 44 (inverter).
        double from = lines.Num(43, r), to = lines.Num(44, r);
        // A converter belongs to the line when its field 4 equals either end of the line, and its
        // field 11 decides which end it replaces. There is no break, since a line needs one
        // converter for each end; if several fit the same end, the last one wins.
        for (std::size_t c = 0; c < converters.Count(); ++c) {
            const double dcBus = converters.Num(4, c);
            if (dcBus != lines.Num(1, r) && dcBus != lines.Num(4, r)) continue;
            if (converters.Num(11, c) == 1) from = converters.Num(1, c);
            else to = converters.Num(1, c);
        }
        file.push_back({static_cast<std::int64_t>(std::fabs(from)), static_cast<std::int64_t>(std::fabs(to)),
                        Trim(lines.Text(7, r)), "", static_cast<float>(lines.Num(13, r)), lines.Whole(10, r)});
    }
    std::vector<const Item*> fileOnly, caseOnly;
    // DC circuits compare exactly: the key keeps them as given.
    Unmatched(file, cases, fileOnly, caseOnly);
    ReportSheet& sheet = Sheet(3);
    // Leaves one blank row: with m_nextBranchRow = 7 the titles stand in row 8, the headings in
    // row 9 and the data from row 10.
    const int r = m_nextBranchRow + 1;
    BranchHeadings(sheet, r, "DC Line in the epc file but not in Tarvolen database:",
                   "DC Line in Tarvolen database but not in the epc file:", "R");
    PutBranches(sheet, fileOnly, r + 2, 1);
    PutBranches(sheet, caseOnly, r + 2, 7);
}

}  // namespace

DiffWithPSLF::DiffWithPSLF(ExchangeContext& context) : m_context(context) {}

bool DiffWithPSLF::DiffFromPSLF(const std::string& path, const std::string& version) {
    // A fresh workbook and an empty path keep the results of an earlier run from being taken for
    // this one if it fails.
    m_book = ReportWorkbook();
    m_written.clear();
    for (int k = 1; k <= 4; ++k) m_book.AddSheet("Sheet" + std::to_string(k));
    try {
        m_context.host.ShowStatus("Reading data from epc file...");
        Comparison compare(m_context, path, version, m_book);
        compare.ReadSections();
        m_context.host.ShowStatus("Comparing bus data...");
        compare.Buses();
        m_context.host.ShowStatus("Comparing generator data...");
        compare.Generators();
        m_context.host.ShowStatus("Comparing load data...");
        compare.Loads();
        m_context.host.ShowStatus("Comparing branch data...");
        compare.Branches();
        compare.DCLines();
        // The path is assigned once the workbook has been written, so after a failure
        // WrittenPath() is still empty although Workbook() may hold finished sheets.
        m_written = WriteWorkbook(m_book, NewReportFolder(), "Network Changes - PSLF");
    } catch (const std::exception& e) {
        // The normal pointer is back before the box; the panel keeps its text.
        m_context.host.PointerBack();
        m_context.host.ShowMessage(std::string("Error Occured. Err=") + e.what());
        return false;
    }
    // The report is shown before the panel is emptied.
    if (openReport) openReport(m_written);
    m_context.host.ShowStatus("");
    return true;
}

}  // namespace tq::exchange
