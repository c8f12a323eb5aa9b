/*
 * Builds a plain text of row counts for the case, closed by a line on the swing bus. A fixed table
 * pairs each caption with its query; SystemDataSummary walks it in order, lets CountRows step
 * through each query and appends one line per entry, so the order of the table is the order of the
 * text. The swing bus is read apart from the table, since its line shows an ID and a name instead
 * of a count.
 */
#include "app/core/reports/SystemSummary.h"

#include "common/db/Statement.h"

namespace tq::app {

namespace {

// Counts by stepping over the result rows, so the query can select any column, with or without
// DISTINCT; no match gives 0.
long long CountRows(db::Connection& db, const std::string& sql) {
    db::Statement st = db.Prepare(sql);
    long long n = 0;
    while (st.Step()) ++n;
    return n;
}

}  // namespace

std::string SystemDataSummary(db::Connection& db) {
    static const char* const kRule = "---------------------------------";
    struct Line {
        const char* caption;
        const char* sql;  // nullptr: a rule line
    };
    static const Line kLines[] = {
        {"Bus: ", "SELECT BusID FROM Bus"},
        {"Load Bus: ", "SELECT DISTINCT Bus.BusID FROM PSSELoad INNER JOIN Bus ON PSSELoad.BusID = Bus.BusID"},
        {"Generators: ", "SELECT GeneratorKey FROM Generator"},
        {"   Thermal Units: ", "SELECT GeneratorKey FROM Generator WHERE GeneratorType=1"},
        {"   Hydro Units: ", "SELECT GeneratorKey FROM Generator WHERE GeneratorType=2"},
        {"   Pumped Storage Units: ", "SELECT GeneratorKey FROM Generator WHERE GeneratorType=3"},
        {"   Hourly Resource Units: ", "SELECT GeneratorKey FROM Generator WHERE GeneratorType=4"},
        {"Branch: ", "SELECT BranchID FROM Branch"},
        {"DC Line: ", "SELECT BranchID FROM Branch WHERE DCLineNumber<>0"},
        {"Phase Angle Reg.: ",
         "SELECT BranchID FROM Branch WHERE (DCLineNumber=0 AND (PhaseShiftUB<>0 OR PhaseShiftLB<>0))"},
        {kRule, nullptr},
        {"Monitored Bus: ", "SELECT BusID FROM Bus WHERE ClearingPriceMonitored<>0"},
        {"Monitored Branch: ", "SELECT BranchID FROM Branch WHERE LineFlowMonitored<>0"},
        {"Recorded Branch: ", "SELECT BranchID FROM Branch WHERE LineFlowRecorded<>0"},
        {"Monitored Interface: ", "SELECT InterfaceID FROM Interface WHERE Monitored<>0"},
        {"Monitored Contingency: ", "SELECT ID FROM Contingency WHERE Active<>0"},
        {"Monitored Nomogram: ", "SELECT ID FROM NomogramList WHERE Active<>0"},
        {kRule, nullptr},
    };
    std::string text;
    for (const Line& line : kLines) {
        text += line.caption;
        if (line.sql) text += std::to_string(CountRows(db, line.sql));
        text += "\r\n";
    }
    db::Statement swing = db.Prepare("SELECT BusID, Name FROM Bus WHERE Type=3");
    int found = 0;
    std::string line;
    // Goes through all rows, not just the first, because `found` must end at exactly 1: no swing
    // bus and two swing buses both give kSwingBusError.
    while (swing.Step()) {
        if (++found == 1)
            line = "Swing Bus ID=" + std::to_string(swing.GetInt64(0)) + ", Name='" + swing.GetText(1) + "'";
    }
    text += (found == 1 ? line : std::string(kSwingBusError)) + "\r\n";
    return text;
}


}  // namespace tq::app
