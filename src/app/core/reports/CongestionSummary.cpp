/*
 * Builds a workbook of congestion cost and hours for branches, interfaces, contingencies and
 * nomograms, optionally split by owner. For each kind, Run reads the rows from the case database,
 * finds each row's place in the hourly result file, sums its cost over the hours and writes a
 * sheet. The stages share the rows in m_rows, and each depends on the one before it. A failure in
 * one kind is recorded and the next kind still runs. The summary sheet is written last, since it
 * totals the rows of all kinds.
 */
#include "app/core/reports/CongestionSummary.h"

#include <map>
#include <stdexcept>
#include <tuple>

#include "app/core/shell/ShellErrors.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/StudySettings.h"
#include "common/TextCase.h"
#include "common/db/Statement.h"

namespace tq::app {

namespace {

std::string Trimmed(std::string_view s) { return std::string(TrimWhitespace(s)); }

ElementKind FileKind(CongestionKind kind) {
    switch (kind) {
        case CongestionKind::Branch: return ElementKind::Line;
        case CongestionKind::Interface: return ElementKind::Interface;
        case CongestionKind::Contingency: return ElementKind::Contingency;
        case CongestionKind::Nomogram: return ElementKind::Nomogram;
    }
    return ElementKind::Line;
}

// " IN (?,?,...)" for the chosen owners, bound one by one.
std::string OwnerList(std::size_t owners) {
    // Three owners give "Owner.Name IN (?,?,?)". No owners would give an empty list, which
    // CheckSettings refuses before a query is built.
    std::string s = "Owner.Name IN (";
    for (std::size_t i = 0; i < owners; ++i) s += i ? ",?" : "?";
    return s + ")";
}

// ReadBranchColumns reads these six columns by position, so a change of order or number here must
// be made there too, and in the owner columns set in BuildRows.
const char* const kBranchColumns =
    "Branch.BranchID, Branch.FromBus, FB.Name, Branch.ToBus, TB.Name, Branch.CKT";
// Bus is joined twice under two aliases, one for each end. As inner joins, they drop a branch
// whose from or to bus has no Bus row.
const char* const kBusJoins =
    " INNER JOIN Bus AS FB ON Branch.FromBus = FB.BusID INNER JOIN Bus AS TB ON Branch.ToBus = TB.BusID";

// Builds the query of one kind. The owner form returns one row per element and chosen owner, so a
// branch shared by two chosen owners comes back twice, each time with its own percentage. The
// owner name and percentage always follow the element's columns, which is where BuildRows looks
// for them.
std::string RowsSql(CongestionKind kind, bool owner, std::size_t owners) {
    const std::string in = owner ? OwnerList(owners) : "";
    switch (kind) {
        case CongestionKind::Branch:
            if (!owner)
                return std::string("SELECT ") + kBranchColumns + " FROM Branch" + kBusJoins +
                       " WHERE Branch.LineFlowMonitored<>0 OR Branch.LineFlowRecorded<>0"
                       " ORDER BY Branch.FromBus, Branch.ToBus";
            return std::string("SELECT ") + kBranchColumns +
                   ", Owner.Name, Ownership_Branch.Percentage FROM Ownership_Branch"
                   " INNER JOIN Owner ON Ownership_Branch.OwnerID = Owner.ID"
                   " INNER JOIN Branch ON Ownership_Branch.BranchID = Branch.BranchID" +
                   kBusJoins + " WHERE " + in + " ORDER BY Branch.FromBus, Branch.ToBus, Owner.Name";
        case CongestionKind::Interface:
            if (!owner)
                return "SELECT InterfaceID, InterfaceName FROM Interface WHERE Monitored<>0 ORDER BY InterfaceName";
            return "SELECT Interface.InterfaceID, Interface.InterfaceName, Owner.Name, Ownership_Interface.Percentage"
                   " FROM Ownership_Interface INNER JOIN Owner ON Ownership_Interface.OwnerID = Owner.ID"
                   " INNER JOIN Interface ON Ownership_Interface.InterfaceID = Interface.InterfaceID WHERE " +
                   in + " ORDER BY Interface.InterfaceName, Owner.Name";
        case CongestionKind::Contingency: {
            const std::string base = std::string("SELECT Contingency.Name, ") + kBranchColumns +
                                     (owner ? ", Owner.Name, OC.Percentage" : "") +
                                     " FROM ContingencyCheckLines"
                                     " INNER JOIN Contingency ON ContingencyCheckLines.ContingencyID = Contingency.ID"
                                     " INNER JOIN Branch ON ContingencyCheckLines.BranchID = Branch.BranchID" +
                                     kBusJoins;
            if (!owner) return base + " WHERE Contingency.Active<>0 ORDER BY ContingencyCheckLines.rowid";
            // Ownership is matched on both the branch and the contingency. With the branch alone,
            // a branch checked under several contingencies would pick up the shares recorded for
            // the others.
            return base +
                   " INNER JOIN Ownership_Contingency AS OC ON OC.MonitoredBrID = ContingencyCheckLines.BranchID"
                   " AND OC.ContingencyID = Contingency.ID INNER JOIN Owner ON OC.OwnerID = Owner.ID"
                   " WHERE Contingency.Active<>0 AND " +
                   in + " ORDER BY Contingency.Name, Owner.Name";
        }
        case CongestionKind::Nomogram:
            if (!owner) return "SELECT ID, Name FROM NomogramList WHERE Active<>0 ORDER BY Name";
            return "SELECT NomogramList.ID, NomogramList.Name, Owner.Name, Ownership_Nomogram.Percentage"
                   " FROM Ownership_Nomogram INNER JOIN Owner ON Ownership_Nomogram.OwnerID = Owner.ID"
                   " INNER JOIN NomogramList ON Ownership_Nomogram.NomogramID = NomogramList.ID"
                   " WHERE NomogramList.Active<>0 AND " +
                   in + " ORDER BY NomogramList.Name, Owner.Name";
    }
    return "";
}

// The argument first is the column where the branch part starts: 0 in the branch query, 1 in the
// contingency query, whose column 0 holds the contingency name.
void ReadBranchColumns(const db::Statement& st, int first, CongestionRow& row) {
    row.id = st.GetInt(first);
    row.fromBus = st.GetInt(first + 1);
    row.fromName = st.GetText(first + 2);
    row.toBus = st.GetInt(first + 3);
    row.toName = st.GetText(first + 4);
    row.circuit = st.GetText(first + 5);
}

}  // namespace

const char* CongestionErrorPrefix(CongestionKind kind) {
    switch (kind) {
        case CongestionKind::Branch: return "Export_Branch Error: ";
        case CongestionKind::Interface: return "InterfaceExport Error: ";
        case CongestionKind::Contingency: return "Export_Contingency Error: ";
        case CongestionKind::Nomogram: return "Export_Nomogram Error: ";
    }
    return "";
}

const char* CongestionStatusText(CongestionKind kind) {
    switch (kind) {
        case CongestionKind::Branch: return "Processing Branch...";
        case CongestionKind::Interface: return "Processing Interface...";
        case CongestionKind::Contingency: return "Processing Contingency...";
        case CongestionKind::Nomogram: return "Processing Nomogram...";
    }
    return "";
}

CongestionSummary::CongestionSummary(db::Connection& db, std::string casePath)
    : m_db(db), m_casePath(std::move(casePath)) {}

// An empty result means the settings can be run. Only an owner report needs owners; without one
// the list is ignored.
std::string CongestionSummary::CheckSettings(const CongestionSummarySettings& settings) {
    return settings.ownerReport && settings.owners.empty() ? kNoOwnerSelected : "";
}

// Adds up the rows' costs as stored. Accumulate has already applied each row's percentage, so in
// an owner report this is the chosen owners' part and not the whole cost of the elements.
double CongestionSummary::Total(CongestionKind kind) const {
    if (NoRows(kind)) return 0;
    double total = 0;
    for (const CongestionRow& row : Rows(kind)) total += row.cost;
    return total;
}

void CongestionSummary::Run(const CongestionSummarySettings& settings,
                            const std::function<void(const std::string&)>& status,
                            const std::function<void(const std::string&)>& error) {
    // Thrown before anything is reset, so refused settings leave the rows, errors and workbook of
    // an earlier run as they were.
    if (const std::string warning = CheckSettings(settings); !warning.empty()) throw std::runtime_error(warning);
    m_noRows.fill(false);
    m_errors.clear();
    m_book = exchange::ReportWorkbook();
    // Summary must come first and the others in the order of Index(kind), because WriteSheet picks
    // its sheet as Index(kind) + 1 and WriteSummary takes sheet 0.
    for (const char* name : {"Summary", "Branch", "Interface", "Contingency", "Nomogram"}) m_book.AddSheet(name);
    for (int k = 0; k < kCongestionKinds; ++k) {
        const auto kind = static_cast<CongestionKind>(k);
        if (status) status(CongestionStatusText(kind));
        // Each run starts from no rows: a kind that fails part-way reports
        // only what this run found.
        m_rows[Index(kind)].clear();
        try {
            BuildRows(kind, settings);
            // A kind without rows never opens the result file, and its sheet stays blank, without
            // even a header.
            if (NoRows(kind)) continue;
            Accumulate(kind, settings.ownerReport);
            WriteSheet(kind);
        } catch (const std::exception& e) {
            m_errors.push_back(CongestionErrorPrefix(kind) + VbDescribedText(ErrorDescription(e)));
            if (error) error(m_errors.back());
        }
    }
    if (status) status("Processing Summary...");
    // Runs even when kinds have failed; their totals come from whatever rows they hold at that
    // point.
    WriteSummary(Trimmed(settings.groupName));
    if (status) status("");
}

void CongestionSummary::BuildRows(CongestionKind kind, const CongestionSummarySettings& settings) {
    const bool owner = settings.ownerReport;
    db::Statement st = m_db.Prepare(RowsSql(kind, owner, settings.owners.size()));
    // Parameters count from 1, so owner 0 binds to the first mark. The number of marks came from
    // the same list, which keeps the two in step.
    if (owner)
        for (std::size_t i = 0; i < settings.owners.size(); ++i)
            st.BindText(static_cast<int>(i) + 1, settings.owners[i]);
    // Rows go straight into the member, so those read before a failing step are kept.
    auto& rows = m_rows[Index(kind)];
    while (st.Step()) {
        CongestionRow row;
        int ownerColumn = 0;
        switch (kind) {
            case CongestionKind::Branch:
                ReadBranchColumns(st, 0, row);
                row.circuit = Trimmed(row.circuit);
                // The six branch columns fill 0 to 5, which puts the owner name at 6 and the
                // percentage at 7. The contingency query has the name in front, which moves them
                // to 7 and 8.
                ownerColumn = 6;
                break;
            case CongestionKind::Interface:
            case CongestionKind::Nomogram:
                row.id = st.GetInt(0);
                row.name = st.GetText(1);
                ownerColumn = 2;
                break;
            case CongestionKind::Contingency:
                row.name = st.GetText(0);
                ReadBranchColumns(st, 1, row);  // circuit as stored
                ownerColumn = 7;
                break;
        }
        if (owner) {
            row.owner = st.GetText(ownerColumn);
            row.percentage = static_cast<float>(st.GetDouble(ownerColumn + 1));
        }
        rows.push_back(std::move(row));
    }
    // Set only once the query has run to its end. After a failure the flag keeps the false that
    // Run gave it, and Total still adds the rows that were read.
    m_noRows[Index(kind)] = rows.empty();
}

// Works in two passes: first it gives each row its 1-based position in the file's directory, then
// it reads every hourly record once and adds the value at that position to the row's sums. A file
// that cannot be opened or read throws, and Run reports it for this kind.
void CongestionSummary::Accumulate(CongestionKind kind, bool ownerReport) {
    const ElementKind fileKind = FileKind(kind);
    // The run's settings are read again for each kind: the recorded line
    // variables decide where the congestion cost lies in a record.
    const StudySettings study = StudySettings::Read(m_casePath, fileKind);
    // Interfaces and nomograms keep these defaults, with the cost as the third value of an
    // element. For branches and contingencies the recorded variables decide, and a position of 0
    // or less means the cost was not recorded.
    int values = 0, costPosition = 3;
    if (kind == CongestionKind::Branch || kind == CongestionKind::Contingency) {
        values = study.map.values;
        costPosition = study.map.Position(3);
    }
    ResultFileAccess file;
    std::string error;
    if (!file.OpenHourly(study.HourlyPath(study.startYear), fileKind, values, error)) throw std::runtime_error(error);
    const results::ResultDirectory& dir = file.Directory();
    auto& rows = m_rows[Index(kind)];

    // Directory positions. A later record that matches replaces the
    // position an earlier one gave.
    const bool everyRow = ownerReport || kind == CongestionKind::Contingency || kind == CongestionKind::Nomogram;
    using BranchKey = std::tuple<std::int32_t, std::int32_t, std::string>;
    // The rows are indexed by key first, so the directory is walked once instead of being searched
    // for every row.
    if (kind == CongestionKind::Branch) {
        std::map<BranchKey, std::vector<std::size_t>> byKey;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            auto& list = byKey[{rows[r].fromBus, rows[r].toBus, rows[r].circuit}];
            // In an owner report several rows share one key and each needs the position. Otherwise
            // only the first row of a key gets it, so parallel branches with the same buses and
            // circuit do not each count the same cost.
            if (everyRow || list.empty()) list.push_back(r);
        }
        for (std::size_t i = 0; i < dir.branches.size(); ++i) {
            const auto& b = dir.branches[i].branch;
            const auto it = byKey.find({b.fromBus, b.toBus, Trimmed(b.circuit)});
            if (it != byKey.end())
                for (std::size_t r : it->second) rows[r].position = static_cast<std::int64_t>(i) + 1;
        }
    } else if (kind == CongestionKind::Contingency) {
        std::map<std::tuple<std::string, std::int32_t, std::int32_t, std::string>, std::vector<std::size_t>> byKey;
        for (std::size_t r = 0; r < rows.size(); ++r)
            byKey[{Trimmed(rows[r].name), rows[r].fromBus, rows[r].toBus, rows[r].circuit}].push_back(r);
        std::int64_t line = 0;
        for (const auto& c : dir.contingencies) {
            const std::string name = Trimmed(c.name);
            for (const auto& checked : c.checked) {
                ++line;
                // The file's circuit is trimmed, the row's taken as stored.
                const auto it =
                    byKey.find({name, checked.branch.fromBus, checked.branch.toBus, Trimmed(checked.branch.circuit)});
                if (it != byKey.end())
                    for (std::size_t r : it->second) rows[r].position = line;
            }
        }
    } else {
        // Interfaces and nomograms are matched by name alone. For interfaces outside an owner
        // report, only the first row of a repeated name takes the position.
        std::map<std::string, std::vector<std::size_t>> byName;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            auto& list = byName[rows[r].name];
            if (everyRow || list.empty()) list.push_back(r);
        }
        for (std::size_t i = 0; i < dir.named.size(); ++i) {
            const auto it = byName.find(Trimmed(dir.named[i].name));
            if (it != byName.end())
                for (std::size_t r : it->second) rows[r].position = static_cast<std::int64_t>(i) + 1;
        }
    }

    // A run that did not record the congestion cost leaves every row at 0.
    if (costPosition <= 0) return;
    // How many values each element takes up in a record, which is the stride from one element to
    // the next.
    const int k = file.ValuesPerElement();
    // One record per hour: a file covering 365 days is read as 8760 records.
    const std::int64_t hours = static_cast<std::int64_t>(results::DaysCovered(file.Header())) * 24;
    // The rows found, packed: where each reads its cost in a record, its
    // share, and its sums, so the hour loop walks small arrays only.
    std::vector<std::size_t> rowOf, at;
    std::vector<float> share, cost;
    std::vector<std::int32_t> costHours;
    const std::size_t recordValues = static_cast<std::size_t>(file.RecordBytes() / 4);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Positions start at 1, so 0 is free to mean that the file has no such element. Such a row
        // is left out of the hour loop and keeps its sums.
        if (rows[r].position == 0) continue;
        // Turns the 1-based position and cost place into a 0-based index. With 4 values per
        // element and the cost third, the element at position 5 reads index 4 * 4 + 3 - 1 = 18.
        const std::size_t a = static_cast<std::size_t>((rows[r].position - 1) * k + costPosition - 1);
        rowOf.push_back(r);
        at.push_back(a < recordValues ? a : recordValues);  // past the end: reads 0
        share.push_back(rows[r].percentage / 100.0f);
        cost.push_back(rows[r].cost);
        costHours.push_back(rows[r].hours);
    }
    std::vector<float> record;
    for (std::int64_t h = 0; h < hours; ++h) {
        if (!file.ReadRecord(h, record, error)) throw std::runtime_error(error);
        // Lands at index recordValues, the one given to positions past the end, as long as
        // ReadRecord leaves exactly that many values. It must also replace the contents on each
        // call, since the extra value of the previous hour is still in the vector.
        record.push_back(0.0f);  // the value of a position past the record
        for (std::size_t i = 0; i < at.size(); ++i) {
            // A row with a 40 percent share of an hourly cost of 250 adds 100 and counts one hour.
            // A negative value changes the cost but adds no hour, and with a share of 0 the row
            // gains neither.
            const float w = share[i] * record[at[i]];
            cost[i] += w;
            costHours[i] += w > 0 ? 1 : 0;
        }
    }
    // Copied back only after the last hour, so a read that fails part-way leaves the rows without
    // a partial sum.
    for (std::size_t i = 0; i < rowOf.size(); ++i) {
        rows[rowOf[i]].cost = cost[i];
        rows[rowOf[i]].hours = costHours[i];
    }
}

void CongestionSummary::WriteSheet(CongestionKind kind) {
    exchange::ReportSheet& sheet = m_book.Sheets()[Index(kind) + 1];
    std::vector<std::string> header;
    switch (kind) {
        case CongestionKind::Branch:
            header = {"FromBusName", "FromBusID", "ToBusName", "ToBusID", "CKT", "Ownership", "Percentage",
                      "Congestion Cost (K$)", "Congestion Hours (Hrs)"};
            break;
        case CongestionKind::Interface:
            header = {"Interface_Name", "Ownership", "Percentage", "Congestion Cost (K$)", "Congestion Hours (Hrs)"};
            break;
        case CongestionKind::Contingency:
            header = {"Contingency", "From_Bus_ID", "From_Bus_Name", "To_Bus_ID", "To_Bus_Name", "CKT",
                      "Ownership", "Percentage", "Congestion_Cost (K$)", "Congestion Hours (Hrs)"};
            break;
        case CongestionKind::Nomogram:
            header = {"Nomogram_Name", "Ownership", "Percentage", "Congestion_Cost (K$)", "Congestion_Hours (Hrs)"};
            break;
    }
    // Header cells and the cells written per row below must stay in the same order, as nothing
    // else ties a value to its caption. Sheet rows and columns count from 1.
    for (std::size_t c = 0; c < header.size(); ++c) sheet.SetText(1, static_cast<int>(c) + 1, header[c]);
    sheet.BoldItalicRow(1);
    int r = 2;
    for (const CongestionRow& row : Rows(kind)) {
        int c = 1;
        // Both helpers write at column c and then advance it, so the order of the calls is the
        // order of the columns. The comma operator runs them from left to right.
        auto text = [&](const std::string& t) { sheet.SetText(r, c++, t); };
        auto number = [&](double v) { sheet.SetNumber(r, c++, v); };
        switch (kind) {
            case CongestionKind::Branch:
                text(row.fromName), number(row.fromBus), text(row.toName), number(row.toBus), text(row.circuit);
                break;
            case CongestionKind::Contingency:
                text(row.name), number(row.fromBus), text(row.fromName), number(row.toBus), text(row.toName),
                    text(row.circuit);
                break;
            // Interfaces and nomograms have only a name before the shared columns.
            default: text(row.name); break;
        }
        // Blank unless the run was an owner report, since BuildRows sets the owner only then.
        text(row.owner);
        number(row.percentage);
        // The cost is summed in dollars and shown here in thousands, while the summary shows
        // millions: 2,500,000 appears as 2500 on this sheet and as 2.5 there.
        number(static_cast<float>(row.cost / 1000.0f));
        number(row.hours);
        ++r;
    }
}

void CongestionSummary::WriteSummary(const std::string& groupName) {
    exchange::ReportSheet& sheet = m_book.Sheets()[0];
    if (!groupName.empty()) sheet.SetText(1, 1, groupName);
    sheet.SetText(2, 2, "M$");
    // The summary has its own order of kinds, so each caption is paired with its kind here and
    // does not rely on the order of the sheets.
    const std::pair<const char*, CongestionKind> lines[] = {
        {"Interface_Congestion_Cost", CongestionKind::Interface},
        {"Contingency_Branch_Congestion_Cost", CongestionKind::Contingency},
        {"Branch_Congestion_Cost", CongestionKind::Branch},
        {"Nomogram_Congestion_Cost", CongestionKind::Nomogram},
    };
    int r = 3;
    for (const auto& [caption, kind] : lines) {
        sheet.SetText(r, 1, caption);
        // A kind without rows still gets its line, with 0, because Total returns 0 for it.
        sheet.SetNumber(r, 2, Total(kind) / 1000000.0);
        ++r;
    }
    sheet.BoldItalicColumn(1);
}

}  // namespace tq::app
