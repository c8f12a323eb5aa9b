// The unit categories of the data sanity check: common properties and
// base-year availability, thermal units and fuels, hydro, pumped-storage and
// hourly-resource units.
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "app/core/scenario/DataIntegrity.h"
#include "app/core/scenario/DataIntegrityDetail.h"
#include "app/core/shell/PublicCalendar.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

using namespace integrity;

namespace {

// Text form without surrounding blanks. The duplicate tests compare through it, so two names that
// differ only in leading or trailing blanks count as the same name.
std::string Trimmed(const db::Value& value) { return std::string(TrimBlanks(Text(value))); }

// Days between two date values; false when either is Null or no date.
bool DaysBetween(const db::Value& from, const db::Value& to, double& days) {
    if (from.IsNull() || to.IsNull()) return false;
    const OleDateTime a = from.AsDate();
    const OleDateTime b = to.AsDate();
    if (!a.IsValid() || !b.IsValid()) return false;
    // Signed and exclusive of the first day: 1 March to 3 March gives 2, and an end before the
    // start gives a negative number. Callers add 1 where they need the inclusive count of days.
    // The output is written only when the function returns true.
    days = b.Value() - a.Value();
    return true;
}

// Returns true only for a value that holds a valid date. A non-Null value that is no valid date
// still overwrites the output, so callers read it only behind a true result, as the && chains
// below do.
bool DateValue(const db::Value& value, OleDateTime& date) {
    if (value.IsNull()) return false;
    date = value.AsDate();
    return date.IsValid();
}

// GeneratorKey -> GeneratorName of every unit.
std::map<std::int64_t, std::string> GeneratorNames(db::Connection& db) {
    std::map<std::int64_t, std::string> names;
    db::Statement st = db.Prepare("SELECT GeneratorKey, GeneratorName FROM Generator ORDER BY GeneratorKey");
    // Rows with a Null key are left out, and emplace keeps the first name if a key appears twice.
    while (st.Step())
        if (!st.IsNull(0)) names.emplace(st.GetInt64(0), st.GetText(1));
    return names;
}

// The result points into the map passed in, so it stays usable only while that map lives. A Null
// key and an unknown key both give nullptr, which callers take as "print the bare key instead of a
// name".
const std::string* Find(const std::map<std::int64_t, std::string>& names, const db::Value& key) {
    if (key.IsNull()) return nullptr;
    const auto it = names.find(key.AsInt64());
    return it == names.end() ? nullptr : &it->second;
}

// "<text><name> with generator Key=<key>" when the unit exists, else
// "<text>GeneratorKey=<key>".
std::string UnitReference(const std::map<std::int64_t, std::string>& names, const std::string& text,
                          const db::Value& key) {
    if (const std::string* name = Find(names, key)) return text + *name + " with generator Key=" + Text(key);
    return text + "GeneratorKey=" + Text(key);
}

}  // namespace

// ------------------------------------------------------------------ common

void DataIntegrity::CheckUnitCommon(const std::string& baseYearText) {
    // Runs the tests that apply to units of every type, each under its own heading line. Most only
    // report, but the maintenance part also deletes GenMaint rows, and CheckCapacityBlocks runs at
    // the very end.
    Line("  Name duplicate...");
    {
        const std::vector<Row> rows = ReadRows(m_db, "SELECT GeneratorName FROM Generator ORDER BY GeneratorName");
        // Without any generator the whole method ends here, so the maintenance clean-up and
        // CheckCapacityBlocks are skipped too.
        if (rows.empty()) {
            Line("    No generator is defined.");
            return;
        }
        // The query sorts by name, so comparing each row with its predecessor is enough. Three
        // units with one name give two error lines, one for each repeat.
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (Trimmed(rows[i]["GeneratorName"]) == Trimmed(rows[i - 1]["GeneratorName"]))
                Line("    Error: DUPLICATE generator name: '" + Text(rows[i]["GeneratorName"]) + "'");
    }

    Line("  Duplicate for combination of bus ID and unit ID...");
    {
        const std::vector<Row> rows =
            ReadRows(m_db, "SELECT BusID, GeneratorID, GeneratorName FROM Generator ORDER BY BusID, GeneratorID");
        // Sorting on both columns brings equal pairs together, and again only neighbours are
        // compared. The bus is compared as a value, the unit ID as trimmed text, so "1" and "1 "
        // on one bus collide.
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const Row& r = rows[i];
            if (ValuesMatch(r["BusID"], rows[i - 1]["BusID"]) &&
                Trimmed(r["GeneratorID"]) == Trimmed(rows[i - 1]["GeneratorID"]))
                Line("    Error: DUPLICATE combination of Bus ID and Unit ID. GeneratorName: " + Text(r["GeneratorName"]) +
                     " Bus ID: " + Text(r["BusID"]) + " Unit ID: " + Text(r["GeneratorID"]));
        }
    }

    Line("  Bus connection of in-Service generator...");
    {
        // Buses of Type 4 are the ones reported as inactive. The unit query below keeps only a
        // nonzero ServiceStatus; in SQL a Null status fails that condition as well, so such units
        // are not tested.
        const std::vector<std::int32_t> inactive = KeyList("SELECT BusID FROM Bus WHERE Type = 4 ORDER BY BusID", true);
        for (const Row& r : ReadRows(m_db,
                                     "SELECT BusID, GeneratorID, GeneratorName FROM Generator WHERE ServiceStatus <> 0 "
                                     "ORDER BY BusID, GeneratorID"))
            if (Has(inactive, r["BusID"]))
                Line("    Warning: The INACTIVE bus is connecting the In-Service generator: " + Text(r["GeneratorName"]) +
                     " Bus ID: " + Text(r["BusID"]) + " Unit ID: " + Text(r["GeneratorID"]));
    }

    Line("  Unit name checking...");
    // The two character tests are independent: a name with both a quote and a comma gets two
    // warnings.
    for (const Row& r : ReadRows(m_db, "SELECT BusID, GeneratorName FROM Generator ORDER BY rowid")) {
        const std::string name = Text(r["GeneratorName"]);
        if (name.find('\'') != std::string::npos)
            Line("    Warning: Generator name includes single quote for geneartor [" + name + "] at bus [" +
                 Text(r["BusID"]) + "]");
        if (name.find(',') != std::string::npos)
            Line("    Warning: Generator name includes comma for geneartor [" + name + "] at bus [" + Text(r["BusID"]) +
                 "]");
    }

    // The list m_loadAreaIds is only read here, so it must have been filled before this method is
    // called. With an empty list each unit would be reported.
    Line("  LoadArea assignment checking...");
    for (const Row& r :
         ReadRows(m_db, "SELECT LoadAreaID, BusID, GeneratorID, GeneratorName FROM Generator ORDER BY rowid"))
        if (!Has(m_loadAreaIds, r["LoadAreaID"]))
            Line("    Error: INVALID LoadAreaID for generator[" + Text(r["GeneratorName"]) + "] at bus [" +
                 Text(r["BusID"]) + "] with Unit ID [ " + Text(r["GeneratorID"]) + "]");

    Line("  CommissionDate and RetirementDate...");
    for (const Row& r : ReadRows(m_db,
                                 "SELECT CommissionDate, RetirementDate, BusID, GeneratorID, GeneratorName FROM Generator "
                                 "ORDER BY rowid")) {
        // An error needs two valid dates with the commission date strictly later. Equal dates
        // pass, and a missing date on either side gives no finding.
        OleDateTime commission, retirement;
        if (DateValue(r["CommissionDate"], commission) && DateValue(r["RetirementDate"], retirement) &&
            commission > retirement)
            Line("    Error: generator [" + Text(r["GeneratorName"]) + "] at bus [" + Text(r["BusID"]) +
                 "] with Unit ID [ " + Text(r["GeneratorID"]) + "] has INVALID " + "Commission Date=" +
                 Date(r["CommissionDate"]) + " and Retirement Date=" + Date(r["RetirementDate"]));
    }

    Line("  Step-up transformer connection...");
    {
        // Only in-service units count, since a transformer that is out of service matters here
        // only if a running unit sits at one of its ends.
        const std::vector<std::int32_t> unitBuses =
            KeyList("SELECT BusID FROM Generator WHERE ServiceStatus <> 0 ORDER BY BusID");
        // A nonzero Ratio marks the branch as a transformer and Status 0 as out of service. Bus is
        // joined twice to get the names of both ends; as these are inner joins, a branch with an
        // end missing from Bus does not appear. A unit at either end is enough for the warning.
        for (const Row& r : ReadRows(m_db,
                                     "SELECT Branch.BranchID, Branch.FromBus, Branch.ToBus, Branch.CKT, "
                                     "Bus.Name AS FromBusName, Bus_1.Name AS ToBusName "
                                     "FROM (Bus INNER JOIN Branch ON Bus.BusID = Branch.FromBus) "
                                     "INNER JOIN Bus AS Bus_1 ON Branch.ToBus = Bus_1.BusID "
                                     "WHERE Branch.Ratio <> 0 AND Branch.Status = 0 ORDER BY Branch.BranchID"))
            if (Has(unitBuses, r["FromBus"]) || Has(unitBuses, r["ToBus"]))
                Line("    Warning: The step-up transformer with connecting generators is NOT in service for "
                     "transformer branch.  from bus name:" +
                     Text(r["FromBusName"]) + " to bus name: " + Text(r["ToBusName"]) + " CKT:" + Text(r["CKT"]) +
                     " in bus ID format: " + Text(r["FromBus"]) + "_" + Text(r["ToBus"]) + "_" + Text(r["CKT"]));
    }

    Line("  Unit maintenance...");
    const std::map<std::int64_t, std::string> names = GeneratorNames(m_db);
    // The list is a member and is emptied again only after the deletions succeed. Clearing it here
    // drops keys left by a run that ended with an exception, which would otherwise be deleted
    // without a new test.
    m_invalidMaintenanceKeys.clear();
    for (const Row& r : ReadRows(m_db, "SELECT * FROM GenMaint ORDER BY GeneratorKey")) {
        const db::Value& key = r["GeneratorKey"];
        At("GenMaint", "GeneratorKey=" + Text(key));
        const std::string* name = Find(names, key);
        const std::string reference = name ? "' for generator: " + *name + ", GeneratorKey=" + Text(key)
                                           : "' for generator: GeneratorKey=" + Text(key);
        // Decides which rows are deleted further down, so m_generatorKeys must match the Generator
        // table at this point: a unit missing from that list would lose its maintenance rows. The
        // tests below still run for a row marked this way.
        if (!Has(m_generatorKeys, key)) {
            // The rows of a key that no unit has go once the base-year test
            // below has run.
            Line("    Action: Delete records of INVALID GeneratorKey: " + Text(key));
            // One entry per row, not per key. A key with three rows is pushed three times; the
            // first DELETE removes all three rows and the other two match nothing.
            m_invalidMaintenanceKeys.push_back(key);
        }
        const std::string windowLine = "    Error: NOT reasonable windowStart='" + Date(r["WindowStart"]) + "', " +
                                       "WindowEnd='" + Date(r["WindowEnd"]) + "', Duration='" + Text(r["Duration"]) +
                                       reference;
        double window = 0, maint = 0, duration = 0;
        const bool hasDuration = Number(r["Duration"], duration);
        // The window is counted with both end days. From 1 to 10 March the difference is 9, so the
        // window holds 10 days: a Duration of 10 passes and 11 is reported. A missing date or
        // duration skips the test.
        if (DaysBetween(r["WindowStart"], r["WindowEnd"], window) && hasDuration && window + 1 < duration)
            Line(windowLine);
        const bool hasMaint = DaysBetween(r["MaintStart"], r["MaintEnd"], maint);
        if (hasMaint && maint < 0) Line(windowLine);
        // The maintenance period has to fill the Duration exactly, again counting both end days.
        // From 3 to 7 March the difference is 4, so only a Duration of 5 passes without a warning.
        if (hasMaint && hasDuration && duration != maint + 1)
            Line("    Warning: Maintenance duration is not consistent with maintenance data MaintStart='" +
                 Date(r["MaintStart"]) + "', " + "MaintEnd='" + Date(r["MaintEnd"]) + "', Duration='" +
                 Text(r["Duration"]) + reference);
    }

    // Base-year maintenance of the thermal units.
    {
        long baseYear = 0;
        bool yearRead = false;
        // The left join keeps thermal units that have no maintenance at all; they come back as one
        // row with a Null MaintID. Ordering by key puts all rows of a unit next to each other,
        // which the grouping loop below depends on.
        const std::vector<Row> rows = ReadRows(m_db,
                                               "SELECT Generator.GeneratorKey AS Key, Generator.GeneratorName AS Name, "
                                               "GenMaint.ID AS MaintID, GenMaint.MaintStart AS MaintStart, "
                                               "GenMaint.MaintEnd AS MaintEnd "
                                               "FROM Generator LEFT JOIN GenMaint ON Generator.GeneratorKey = "
                                               "GenMaint.GeneratorKey WHERE Generator.GeneratorType = 1 "
                                               "ORDER BY Generator.GeneratorKey");
        std::size_t i = 0;
        // The outer loop handles one unit per pass, but only the inner loop moves i forward. The
        // loop therefore relies on ValuesMatch accepting a row against its own key, as otherwise i
        // would stand still.
        while (i < rows.size()) {
            const db::Value key = rows[i]["Key"];
            const std::string name = Text(rows[i]["Name"]);
            bool passes = false;
            for (; i < rows.size() && ValuesMatch(rows[i]["Key"], key); ++i) {
                const Row& r = rows[i];
                if (r["MaintID"].IsNull()) continue;
                // The base year is parsed only when the first row with maintenance turns up, and
                // then kept. A database without maintenance for thermal units thus never looks at
                // the text, whatever it holds.
                if (!yearRead) {
                    const std::string t(TrimBlanks(baseYearText));
                    char* end = nullptr;
                    const double v = std::strtod(t.c_str(), &end);
                    // The trimmed text has to be a number from start to end: "2030" and "2030.0"
                    // pass, while "2030x" and an empty text throw. The exception leaves the method
                    // before the deletions below, so rows with invalid keys then stay in GenMaint.
                    if (t.empty() || end != t.c_str() + t.size())
                        throw std::runtime_error("the base year '" + baseYearText + "' is not a number");
                    baseYear = static_cast<long>(std::nearbyint(v));
                    yearRead = true;
                }
                OleDateTime start, end;
                // Only the years are compared, and the period may reach beyond the base year on
                // both sides. For 2030, a period from December 2029 to January 2031 counts. One
                // such row is enough for the unit.
                if (DateValue(r["MaintStart"], start) && DateValue(r["MaintEnd"], end) && start.GetYear() <= baseYear &&
                    end.GetYear() >= baseYear)
                    passes = true;
            }
            // This also covers units without any maintenance row, since nothing set the flag for
            // them.
            if (!passes)
                Line("    Warning: No maintenance schedule in base year for generator: " + name +
                     ", GeneratorKey=" + Text(key));
        }
    }
    // One statement per collected key, each on its own: a failing one ends
    // the run with the earlier deletions kept.
    for (const db::Value& key : m_invalidMaintenanceKeys) {
        At("GenMaint", "GeneratorKey=" + Text(key));
        m_db.Execute("DELETE FROM GenMaint WHERE GeneratorKey = ?", {key});
    }
    m_invalidMaintenanceKeys.clear();

    CheckCapacityBlocks();
}

// Checks the derating and transition data of each unit. The rows of one GenKey are loaded into a
// small matrix first, because the tests compare cells across rows and need the whole unit at once.
void DataIntegrity::CheckCapacityBlocks() {
    const std::map<std::int64_t, std::string> names = GeneratorNames(m_db);
    const std::vector<Row> rows = ReadRows(m_db, "SELECT * FROM GenTransitionRate ORDER BY GenKey, BlockKey");
    std::size_t i = 0;
    while (i < rows.size()) {
        const db::Value key = rows[i]["GenKey"];
        // The first index is the column, the second the BlockKey: t[j][k] holds column Bj of row
        // k. Row 0 carries the derating values, rows 1 to 7 the transition rates. The matrix
        // starts at zero for each unit, so a row that is absent reads as zeros.
        std::array<std::array<float, 8>, 8> t{};
        for (; i < rows.size() && ValuesMatch(rows[i]["GenKey"], key); ++i) {
            const Row& r = rows[i];
            At("GenTransitionRate", "GenKey=" + Text(key) + " BlockKey=" + Text(r["BlockKey"]));
            double block = 0;
            // The block key becomes an array index, so anything but a whole number from 0 to 7
            // must stop the check before the matrix is written. Null, 2.5 and 8 all throw. A key
            // that occurs twice is accepted, and the later row overwrites the earlier one.
            if (!Number(r["BlockKey"], block) || block < 0 || block > 7 || block != std::floor(block))
                throw std::runtime_error("block key '" + Text(r["BlockKey"]) + "' is outside 0 to 7");
            const int k = static_cast<int>(block);
            // Column 0 records that the row exists by holding its own number. For row 0 that is 0,
            // the same as for an absent row, so the dimension test below asks only about rows 1
            // and up.
            t[0][static_cast<std::size_t>(k)] = static_cast<float>(k);
            for (int j = 1; j <= 7; ++j) {
                float v = 0;
                Single(r[("B" + std::to_string(j)).c_str()], v);
                t[static_cast<std::size_t>(j)][static_cast<std::size_t>(k)] = v;
            }
        }
        const std::string* found = Find(names, key);
        const std::string tail = Text(key) + " -- " + (found ? *found : std::string());
        bool range = false, order = false;
        // Derating values must lie between 0 and 1 and fall strictly while they are positive. The
        // series 1.0, 0.8, 0.5, 0 passes; 1.0, 0.8, 0.8 fails because 0.8 is not greater than its
        // successor. The loop stops at 6 since it reads column j + 1; B7 is used only as the
        // successor of B6.
        for (int j = 1; j <= 6; ++j) {
            const float p = t[static_cast<std::size_t>(j)][0];
            if (p > 1 || p < 0) range = true;
            if (p > 0 && !(p > t[static_cast<std::size_t>(j + 1)][0])) order = true;
        }
        if (range) Line("    Error: Derating percentage for generator key: " + tail);
        if (order) Line("    Error: Derating percentage for generator key: " + tail);
        // The diagonal is the rate from a block to itself, which has to be zero. Each offending
        // cell gives its own line, so a unit can be listed up to seven times.
        for (int m = 1; m <= 7; ++m)
            if (t[static_cast<std::size_t>(m)][static_cast<std::size_t>(m)] != 0)
                Line("    Error: Non-zero diagonal element for generator key: " + tail);
        // Finds the first zero among the derating values. It stays 0 when all seven are nonzero,
        // and then the loop below does nothing.
        int f = 0;
        for (int j = 1; j <= 7; ++j)
            if (t[static_cast<std::size_t>(j)][0] == 0) {
                f = j;
                break;
            }
        // The block with zero derating counts as a block too, so it needs a transition row as
        // well. With values 1.0, 0.6, 0 the first zero is at 3, and rows 1, 2 and 3 must exist;
        // each one missing gives a line. If row 0 itself is absent, f is 1 and row 1 is still
        // required.
        for (int m = 1; m <= f; ++m)
            if (t[0][static_cast<std::size_t>(m)] == 0)
                Line("    Error: Dimensions of capacity derating and transition rate matrix do not match for "
                     "generator key: " +
                     tail);
    }
}

// Warns about in-service units whose lifetime does not touch the base year. The year text is only
// trimmed here and then built into month/day/year texts for ParseDateText, so the caller must pass
// a plain year.
void DataIntegrity::CheckUnitAvailability(const std::string& baseYearText) {
    const std::string year(TrimBlanks(baseYearText));
    const OleDateTime first = ParseDateText("1/1/" + year);
    const OleDateTime last = ParseDateText("12/31/" + year);
    const std::vector<Row> rows = ReadRows(m_db,
                                           "SELECT BusID, GeneratorID, GeneratorName, CommissionDate, RetirementDate "
                                           "FROM Generator WHERE ServiceStatus <> 0 ORDER BY rowid");
    if (rows.empty()) {
        Line("    No generator is defined.");
        return;
    }
    for (const Row& r : rows) {
        OleDateTime commission, retirement;
        // Both comparisons are strict, so a unit that retires on 1 January or is commissioned on
        // 31 December of the base year still counts as available. A missing date sets no limit on
        // its side.
        const bool retired = DateValue(r["RetirementDate"], retirement) && retirement < first;
        const bool notYet = DateValue(r["CommissionDate"], commission) && commission > last;
        if (retired || notYet)
            Line("    Warning: In-service generator " + Text(r["GeneratorName"]) + " at bus " + Text(r["BusID"]) +
                 " having generator ID" + Text(r["GeneratorID"]) + " with " + "CommissionDate=" +
                 Date(r["CommissionDate"]) + " and RetirementDate=" + Date(r["RetirementDate"]) +
                 " is not available in base year " + year);
    }
}

// ----------------------------------------------------------------- thermal

void DataIntegrity::CheckThermalUnits() {
    // The thermal units are read once and serve the fuel, curve and start-up cost sections below.
    // Changes made to Generator in between would not be seen.
    const std::vector<Row> units = ReadRows(m_db, "SELECT * FROM Generator WHERE GeneratorType = 1 ORDER BY rowid");
    const auto suffix = [](const Row& u) {
        return Text(u["GeneratorName"]) + " with generator Key=" + Text(u["GeneratorKey"]);
    };

    Line("  Fuel Assignment:");
    const std::vector<std::int32_t> fuels = KeyList("SELECT FuelID FROM Fuel ORDER BY FuelID", true);
    for (const Row& u : units) {
        double fuel = 0;
        // A Null or non-numeric FuelID, an ID of 0 and an ID missing from Fuel all give the same
        // error. Zero is rejected even if Fuel has a row with that ID.
        if (!Number(u["FuelID"], fuel) || fuel == 0 || !Has(fuels, u["FuelID"]))
            Line("    Error: INVALID FuelID for generator: " + Text(u["GeneratorName"]) + " at Bus " + Text(u["BusID"]) +
                 " with generator ID" + Text(u["GeneratorID"]));
    }

    Line("  IO Curve:");
    // Both curve tables are read once and grouped by unit, so the loop below looks rows up in
    // memory instead of running two queries per unit.
    const auto curveRows = GroupRows(m_db, "SELECT * FROM IOCurve ORDER BY rowid", "GeneratorKey");
    const auto bidRows = GroupRows(m_db, "SELECT * FROM BidCurve ORDER BY rowid", "GeneratorKey");
    for (const Row& u : units) {
        const db::Value& key = u["GeneratorKey"];
        At("IOCurve", "GeneratorKey=" + Text(key));
        // The detailed tests need exactly one curve. With none or several the unit gets one error
        // and is left, so its bid curve is not looked at either.
        const std::vector<Row>& curves = RowsOf(curveRows, key);
        if (curves.empty()) {
            Line("    Error: NO IO curve is defined for generator: " + suffix(u));
            continue;
        }
        if (curves.size() > 1) {
            Line("    Error: MORE THAN ONE IO curve is defined for generator: " + suffix(u));
            continue;
        }
        const Row& c = curves.front();
        double numBlockValue = 0;
        // An unreadable block count becomes 0, which switches off the loops over blocks below. The
        // capacity sum then consists of MinCap alone.
        const int numBlock = Number(c["NumBlock"], numBlockValue) ? static_cast<int>(numBlockValue) : 0;
        const auto column = [&](const char* prefix, int i) -> const db::Value& {
            return c[(std::string(prefix) + std::to_string(i)).c_str()];
        };
        // Heat rates have to rise strictly from block 2 on. With four blocks the pairs 2-3 and 3-4
        // are compared; equal rates are an error, and a pair with a Null is passed over. The index
        // is capped because the columns end at 7, and the break keeps it to one line per unit.
        for (int i = 2; i <= numBlock - 1 && i + 1 <= 7; ++i) {
            float a = 0, b = 0;
            if (Single(column("IncHR", i), a) && Single(column("IncHR", i + 1), b) && a >= b) {
                Line("    Error: Heat Reat of IO curve is NOT incremental for generator: " + suffix(u));
                break;
            }
        }
        float minCap = 0, maxCap = 0, minPsse = 0;
        const bool hasMinCap = Single(c["MinCap"], minCap);
        // A Null term leaves the sum unknown: no finding.
        float sum = minCap;
        bool sumKnown = hasMinCap;
        // MinCap stands for the first block, so the increments start at 2. With MinCap 50, IncCap2
        // 30, IncCap3 20 and three blocks the sum is 100, and that is what PSSEMaxCap is compared
        // with. The tolerance of 0.01 absorbs rounding in the single-precision additions.
        for (int i = 2; i <= numBlock && i <= 7; ++i) {
            float inc = 0;
            if (Single(column("IncCap", i), inc)) sum += inc;
            else sumKnown = false;
        }
        if (sumKnown && Single(u["PSSEMaxCap"], maxCap) && std::fabs(maxCap - sum) > 0.01f)
            Line("    Warning: PSSE Max capacity is NOT equal to sum of block capacities of IO curve for generator: '" +
                 Text(key) + "_" + Text(u["GeneratorName"]) + "'");
        if (hasMinCap && Single(u["PSSEMinCap"], minPsse) && std::fabs(minPsse - minCap) > 0.01f)
            Line("    Warning: PSSE Min capacity is NOT equal to Min capacity of IO curve for generator: " + suffix(u));
        float cf = 0;
        // The factor is a fraction, with 0.01 and 1.0 themselves allowed. A value entered as a
        // percentage, such as 85, is reported; a missing one is not.
        if (Single(c["Estimated CF"], cf) && (cf < 0.01f || cf > 1.0f))
            Line("    Error: INVALID estimated capacity factor for generator: " + suffix(u));
        float minInput = 0;
        if (hasMinCap && minCap == 0 && Single(c["MinInput"], minInput) && minInput != 0)
            Line("    Error: Minimum Fuel Input is NOT ZERO with zero minimum capacity for generator: " + suffix(u));
        // Null counts as "no bid". Only units that use bids need a BidCurve row, and only the
        // first one found is examined.
        if (!c["UseBid"].IsNull() && c["UseBid"].AsBool()) {
            const std::vector<Row>& bids = RowsOf(bidRows, key);
            if (bids.empty()) {
                Line("    Error: No bid curve is found for generator: " + suffix(u));
            } else {
                const Row& b = bids.front();
                float minBid = 0;
                if (hasMinCap && minCap == 0 && Single(b["MinInputBid"], minBid) && minBid != 0)
                    Line("    Error: Min Input Bid is NOT zero when zero Min Capacity for generator: " + suffix(u));
                // Covers the same block pairs as the heat rate loop, but k is the upper one of
                // each pair: with four blocks it compares Bid2 with Bid3 and Bid3 with Bid4.
                for (int k = 3; k <= numBlock && k <= 7; ++k) {
                    float lo = 0, hi = 0;
                    if (Single(b[("Bid" + std::to_string(k - 1)).c_str()], lo) &&
                        Single(b[("Bid" + std::to_string(k)).c_str()], hi) && lo >= hi) {
                        Line("    Error: Bid curve is NOT incremental for generator: " + suffix(u));
                        break;
                    }
                }
            }
        }
    }

    Line("  Start-up Cost:");
    {
        // Holds the keys that already have a start-up cost row. Keys added below go in as well, so
        // a key that occurs twice among the units still gets a single new row.
        std::set<std::int64_t> withRow;
        db::Statement st = m_db.Prepare("SELECT GeneratorKey FROM GenStartupCost ORDER BY GeneratorKey");
        while (st.Step())
            if (!st.IsNull(0)) withRow.insert(st.GetInt64(0));
        for (const Row& u : units) {
            const db::Value& key = u["GeneratorKey"];
            if (key.IsNull() || withRow.count(key.AsInt64())) continue;
            At("GenStartupCost", "GeneratorKey=" + Text(key));
            // The fixed cost is the unit's StartupCost; the start-up fuel is fuel 1.
            // A unit without a start-up cost gets no row: the check stops there,
            // the rows added before it stay.
            if (TrimBlanks(Text(u["StartupCost"])).empty())
                throw std::runtime_error("the thermal unit " + Text(u["GeneratorName"]) + " with generator Key=" +
                                         Text(key) + " has no StartupCost");
            m_db.Execute("INSERT INTO GenStartupCost (GeneratorKey, StartupCostFixed, ColdStartCost, StartupFuelID, "
                         "Alpha) VALUES (?, ?, 0.0, 1, 1.0)",
                         {key, u["StartupCost"]});
            withRow.insert(key.AsInt64());
            Line("    Action: Add startup cost data for thermal unit: " + suffix(u));
        }
    }

    Line("  Hourly Curve Bid Adder:");
    {
        std::map<std::int64_t, std::string> names;
        for (const Row& u : ReadRows(m_db, "SELECT GeneratorKey, GeneratorName FROM Generator ORDER BY GeneratorKey"))
            if (!u["GeneratorKey"].IsNull()) names.emplace(u["GeneratorKey"].AsInt64(), Text(u["GeneratorName"]));
        for (const Row& r : ReadRows(m_db, "SELECT * FROM BidHourlyCurve ORDER BY rowid")) {
            const db::Value& key = r["GenKey"];
            const std::string* found = Find(names, key);
            const std::string name = found ? *found : std::string();
            // The two tests are independent, so one row can give two lines. For an unknown key the
            // name in the text is simply empty.
            if (!Has(m_generatorKeys, key))
                Line("    Error: INVALID Generator ID for " + name + " with generator Key=" + Text(key));
            if (!CaseFileExists(Text(r["Curve"])))
                Line("    Error: Curve does not exist in current case directory: '" + Text(r["Curve"]) +
                     "' for generator: " + name + " with generator Key=" + Text(key));
        }
    }
}

// Tests both fuel price tables for unknown fuels and zero prices. A row whose fuel does not exist
// gets only that error, and its prices are not examined.
void DataIntegrity::CheckFuels() {
    std::map<std::int64_t, std::string> fuels;
    for (const Row& f : ReadRows(m_db, "SELECT FuelID, FuelName FROM Fuel ORDER BY FuelID"))
        if (!f["FuelID"].IsNull()) fuels.emplace(f["FuelID"].AsInt64(), Text(f["FuelName"]));
    const auto fuelName = [&](const db::Value& id) { return Find(fuels, id); };

    for (const Row& r : ReadRows(m_db, "SELECT * FROM FuelCostSchedule ORDER BY FuelID, Year")) {
        const std::string* name = fuelName(r["FuelID"]);
        if (!name) {
            Line("    Error: Invalid FuelID in FuelCostSchedule table: " + Text(r["FuelID"]));
            continue;
        }
        bool zero = false;
        for (int m = 1; m <= 12; ++m) {
            double v = 0;
            // Only a stored zero counts; an empty month is no finding. The flag is raised once per
            // row, so a year with several zero months gives one line.
            if (Number(r[("V" + std::to_string(m)).c_str()], v) && v == 0) zero = true;
        }
        if (zero) Line("    Error: zero monthly fuel price for fuel: " + *name + " in year " + Text(r["Year"]));
    }

    for (const Row& r : ReadRows(m_db, "SELECT * FROM FuelCostDaily ORDER BY FuelID, Year")) {
        const std::string* name = fuelName(r["FuelID"]);
        if (!name) {
            Line("    Error: Invalid FuelID in FuelCostDaily table: " + Text(r["FuelID"]));
            continue;
        }
        // Days 1 to 30; Day31 is not tested.
        const int days = 30;
        bool zero = false;
        for (int d = 1; d <= days; ++d) {
            double v = 0;
            // Same rule as for the monthly prices: an empty day is passed over, and several zero
            // days in one row give one line.
            if (Number(r[("Day" + std::to_string(d)).c_str()], v) && v == 0) zero = true;
        }
        if (zero)
            Line("    Error: zero daily fuel price for fuel: " + *name + " in year " + Text(r["Year"]) + " month " +
                 Text(r["Month"]));
    }
}

// ------------------------------------------------------------------- hydro

void DataIntegrity::CheckHydroUnits() {
    // First every unit of type 2 has to have a Hydro row, then the schedule curves are tested, and
    // finally curves that no Hydro row refers to may be deleted.
    const std::map<std::int64_t, std::string> names = GeneratorNames(m_db);
    const std::vector<std::int32_t> hydroKeys = KeyList("SELECT GeneratorKey FROM Hydro ORDER BY GeneratorKey", true);
    for (const Row& g : ReadRows(m_db,
                                 "SELECT GeneratorKey, BusID, GeneratorID, GeneratorName FROM Generator "
                                 "WHERE GeneratorType = 2 ORDER BY GeneratorKey"))
        if (!Has(hydroKeys, g["GeneratorKey"]))
            Line("    Error: NO data in Hydro Table for hydro generator: " + Text(g["GeneratorName"]) + " at bus " +
                 Text(g["BusID"]) + "with generator Key =" + Text(g["GeneratorKey"]));

    const auto curvesById = GroupRows(m_db, "SELECT * FROM HydroCurve ORDER BY rowid", "CurveID");
    for (const Row& h : ReadRows(m_db, "SELECT * FROM Hydro ORDER BY GeneratorKey")) {
        double mode = 0;
        // Only ScheduleMode 1 works from a given schedule and needs a curve file. Rows with
        // another mode, or none, are skipped.
        if (!Number(h["ScheduleMode"], mode) || mode != 1) continue;
        const db::Value& key = h["GeneratorKey"];
        // A CurveID without a match yields an empty list and ends in the "no valid curve" branch.
        // With a match, the file of the first row has to exist.
        const std::vector<Row>& curves = RowsOf(curvesById, h["CurveID"]);
        if (!curves.empty()) {
            const std::string file = Text(curves.front()["CurveFile"]);
            if (!CaseFileExists(file))
                Line(UnitReference(names,
                                   "    Error: Curve file cannot be found in current case folder for Curve '" + file +
                                       "' of hydro generator with using given schedule: ",
                                   key));
        } else {
            Line(UnitReference(names, "    Error: NO valid curve is defined for hydro generator with using given schedule: ",
                               key));
        }
    }

    // Collects the curves of all Hydro rows, whatever their ScheduleMode. A curve that a unit
    // refers to but does not use in its current mode is therefore kept.
    std::set<std::int64_t> used;
    for (const Row& h : ReadRows(m_db, "SELECT GeneratorKey, CurveID FROM Hydro ORDER BY GeneratorKey"))
        if (!h["CurveID"].IsNull()) used.insert(h["CurveID"].AsInt64());
    std::vector<Row> unused;
    // A curve without an ID cannot be referred to and counts as unused. The rowid is fetched along
    // with the row because the deletion needs a key that also identifies rows whose CurveID is
    // Null or repeated.
    for (Row& c : ReadRows(m_db, "SELECT rowid AS RowKey, * FROM HydroCurve ORDER BY CurveName"))
        if (c["CurveID"].IsNull() || !used.count(c["CurveID"].AsInt64())) unused.push_back(std::move(c));
    if (unused.empty()) return;
    // One answer covers the whole list, and nothing is removed unless it is yes.
    if (!Ask("Unused hydro curves exist in database.\r\nDelete the unused hydro curves from database and their DAT "
             "files in current case directory?"))
        return;
    for (const Row& c : unused) {
        At("HydroCurve", "CurveName=" + Text(c["CurveName"]));
        // The line is written before the removal, so the report names the curve being handled even
        // if the removal fails.
        Line("    Action: Hydro curve is removed from database and its DAT file: " + Text(c["CurveName"]));
        RemoveRowAndFile("HydroCurve", "CurveFile", c["RowKey"].AsInt64(), Text(c["CurveFile"]));
    }
}

// Tests the units of type 3 against PumpedStorage, then each PumpedStorage row against its plant
// and monthly data, and finally each plant against its number of units and typical ranges.
void DataIntegrity::CheckPumpedStorageUnits() {
    const std::map<std::int64_t, std::string> names = GeneratorNames(m_db);
    const std::vector<std::int32_t> keys =
        KeyList("SELECT GeneratorKey FROM PumpedStorage ORDER BY GeneratorKey", true);
    for (const Row& g : ReadRows(m_db,
                                 "SELECT GeneratorKey, GeneratorName, BusID, GeneratorID FROM Generator "
                                 "WHERE GeneratorType = 3 ORDER BY rowid"))
        if (!Has(keys, g["GeneratorKey"]))
            Line("    Error: NO data in PumpedStorage Table for pumped storage generator:" + Text(g["GeneratorName"]) +
                 " at bus " + Text(g["BusID"]) + " having generator ID" + Text(g["GeneratorID"]));

    const auto plants = GroupRows(m_db, "SELECT PlantID, PlantEfficiency FROM PumpedStoragePlant ORDER BY rowid", "PlantID");
    const auto monthlyRows = GroupRows(m_db, "SELECT * FROM MonthlyVariableSchedule ORDER BY rowid", "GeneratorKey");
    for (const Row& u : ReadRows(m_db, "SELECT * FROM PumpedStorage ORDER BY GeneratorKey")) {
        const db::Value& key = u["GeneratorKey"];
        At("PumpedStorage", "GeneratorKey=" + Text(key));
        const std::vector<Row>& plant = RowsOf(plants, u["PlantID"]);
        if (!plant.empty()) {
            float a = 0, b = 0;
            // Both values are read in single precision and must then be exactly equal; no
            // tolerance is applied. If either is missing, no warning is given.
            if (Single(plant.front()["PlantEfficiency"], a) && Single(u["CycleEfficiency"], b) && a != b)
                Line(UnitReference(
                    names, "    Warning: Efficiency is not consistent with corresponding plant for pumped storage generator: ",
                    key));
        } else {
            Line(UnitReference(names, "    Error: NO plant assignment for pumped storage generator: ", key));
        }

        const std::vector<Row>& monthly = RowsOf(monthlyRows, key);
        // A unit without any monthly row gets just this error. The continue avoids repeating it
        // for each of the required data types below.
        if (monthly.empty()) {
            Line(UnitReference(names, "    Error: NO monthly data for pumped storage generator: ", key));
            continue;
        }
        // Indexed directly by DataTypeID 1 to 8, with slot 0 unused. The range test on t keeps
        // other type numbers from writing outside the array.
        bool seen[9] = {};
        for (const Row& m : monthly) {
            double type = 0;
            if (!Number(m["DataTypeID"], type)) continue;
            const int t = static_cast<int>(type);
            // Set before the months are read, so a row whose months are empty still counts as
            // present. The missing-data errors below are about the row, not its contents.
            if (t >= 1 && t <= 8) seen[t] = true;
            // The zero test applies only to storage levels (7) and capacity factors (8). For the
            // other types only the presence of a row is recorded.
            if (t != 7 && t != 8) continue;
            // A Null month leaves the sum unknown: no finding.
            double sum = 0;
            bool known = true;
            for (int i = 1; i <= 12; ++i) {
                double v = 0;
                if (Number(m[("V" + std::to_string(i)).c_str()], v)) sum += v;
                else known = false;
            }
            if (!known || sum != 0) continue;
            Line(UnitReference(names,
                               t == 7 ? "    Warning: Monthly storage levels are zero for pumped storage generator: "
                                      : "    Warning: Monthly capacity factor are zero for pumped storage generator: ",
                               key));
        }
        if (!seen[1]) Line(UnitReference(names, "    Error: NO monthly VOM for pumped storage generator: ", key));
        if (!seen[2]) Line(UnitReference(names, "    Error: NO monthly FOM for pumped storage generator: ", key));
        if (!seen[7])
            Line(UnitReference(names, "    Error: NO monthly storage levels for pumped storage generator: ", key));
        if (!seen[8])
            Line(UnitReference(names, "    Error: NO monthly capacity factor for pumped storage generator: ", key));
    }

    for (const Row& p : ReadRows(m_db, "SELECT * FROM PumpedStoragePlant ORDER BY PlantID")) {
        const std::string plant = Text(p["PlantName"]);
        // Counts the units that actually refer to the plant and compares that with the stored
        // NumUnits. A plant without a NumUnits value gives no finding.
        const db::Value count = m_db.Scalar("SELECT COUNT(*) FROM PumpedStorage WHERE PlantID = ?", {p["PlantID"]});
        double numUnits = 0;
        if (Number(p["NumUnits"], numUnits) && numUnits != static_cast<double>(count.AsInt64()))
            Line("    Error: Number of units is WRONG for pumped storage plant: '" + plant + "'");
        // The values are read as float and compared with float limits, so a value stored as
        // exactly 0.9 or 0.6 passes. In double precision 0.9 would be slightly greater than 0.9f
        // and would be reported.
        float efficiency = 0, capFactor = 0;
        if (Single(p["PlantEfficiency"], efficiency) && (efficiency > 0.9f || efficiency < 0.6f))
            Line("    Warning: Plant Efficiency '" + Text(p["PlantEfficiency"]) +
                 "' is NOT in typicall range 0.6~0.9 for pumped storage plant: '" + plant + "'");
        if (Single(p["PlantCapFactor"], capFactor) && (capFactor > 0.35f || capFactor < 0.1f))
            Line("    Warning: Plant capacity factor '" + Text(p["PlantCapFactor"]) +
                 "' is NOT in typicall range 0.1~0.35 for pumped storage plant: '" + plant + "'");
    }
}

// Tests the units of type 4 against HourlyResource, then the shapes and shape files those rows
// refer to, and finally offers to delete shapes that neither hourly resources nor energy storage
// use.
void DataIntegrity::CheckHourlyResourceUnits() {
    const std::map<std::int64_t, std::string> names = GeneratorNames(m_db);
    const std::vector<std::int32_t> keys =
        KeyList("SELECT GeneratorKey FROM HourlyResource ORDER BY GeneratorKey", true);
    for (const Row& g : ReadRows(m_db,
                                 "SELECT GeneratorKey, GeneratorName, BusID, GeneratorID FROM Generator "
                                 "WHERE GeneratorType = 4 ORDER BY rowid"))
        if (!Has(keys, g["GeneratorKey"]))
            Line("    Error: NO data in HourlyResource Table for Hourly Resource generator:" +
                 Text(g["GeneratorName"]) + " at bus " + Text(g["BusID"]) + " having generator ID" +
                 Text(g["GeneratorID"]) + ", GenKey: " + Text(g["GeneratorKey"]));

    const auto shapesById = GroupRows(m_db, "SELECT * FROM Shape ORDER BY rowid", "ShapeID");
    for (const Row& h : ReadRows(m_db, "SELECT * FROM HourlyResource ORDER BY GeneratorKey")) {
        const db::Value& key = h["GeneratorKey"];
        const std::string* name = Find(names, key);
        // Each unit needs two shapes, one for commitment and one for dispatch. The same tests run
        // for both, commitment first, so one unit can give two errors.
        for (const bool commitment : {true, false}) {
            const char* kind = commitment ? "Commitment" : "Dispatch";
            const db::Value& shapeId = h[commitment ? "CommitmentShapeID" : "DispatchShapeID"];
            const std::vector<Row>& shapes = RowsOf(shapesById, shapeId);
            if (!shapes.empty()) {
                const std::string file = Text(shapes.front()["ShapeFile"]);
                // Goes on to the other kind of shape, not to the next unit.
                if (CaseFileExists(file)) continue;
                if (name)
                    Line("    Error: " + std::string(kind) + " Shape file '" + file +
                         "' cannot be found for Hourly Resource generator: " + *name);
                else
                    Line("    Error: " + std::string(kind) + " Shape file '" + file +
                         (commitment ? "'  cannot" : "' cannot") +
                         " be found for Hourly Resource generator: GeneratorKey=" + Text(key));
            } else {
                const std::string head = "    Error: " + std::string(kind) + " Shape with ShapeID='" + Text(shapeId) +
                                         "' cannot be found in Shape table for Hourly Resource generator: ";
                Line(name ? head + *name : head + "GeneratorKey=" + Text(key));
            }
        }
    }

    // Collects every shape reference before anything is called unused. A table left out here would
    // have its shapes offered for deletion.
    std::set<std::int64_t> used;
    for (const Row& h : ReadRows(m_db, "SELECT CommitmentShapeID, DispatchShapeID FROM HourlyResource")) {
        if (!h["CommitmentShapeID"].IsNull()) used.insert(h["CommitmentShapeID"].AsInt64());
        if (!h["DispatchShapeID"].IsNull()) used.insert(h["DispatchShapeID"].AsInt64());
    }
    // Energy storage refers to shapes through InCurve. Without this loop, a shape used only by a
    // storage unit would end up in the deletion list.
    for (const Row& s : ReadRows(m_db, "SELECT InCurve FROM EnergyStorage"))
        if (!s["InCurve"].IsNull()) used.insert(s["InCurve"].AsInt64());
    std::vector<Row> unused;
    // As with the hydro curves, a shape without an ID counts as unused, and the rowid is kept so
    // that the deletion can address exactly that row.
    for (Row& s : ReadRows(m_db, "SELECT rowid AS RowKey, * FROM Shape ORDER BY ShapeName"))
        if (s["ShapeID"].IsNull() || !used.count(s["ShapeID"].AsInt64())) unused.push_back(std::move(s));
    if (unused.empty()) return;
    // If the answer is no, the method ends with the findings reported and both the table and the
    // files unchanged.
    if (!Ask("Unused shapes exist in database.\r\nDelete the unused shapes from database and their DAT files in "
             "current case directory?"))
        return;
    for (const Row& s : unused) {
        At("Shape", "ShapeName=" + Text(s["ShapeName"]));
        Line("    Action: Shape is removed from database and its DAT file: " + Text(s["ShapeName"]));
        RemoveRowAndFile("Shape", "ShapeFile", s["RowKey"].AsInt64(), Text(s["ShapeFile"]));
    }
}

}  // namespace tq::app
