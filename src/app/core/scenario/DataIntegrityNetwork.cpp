// The network and area categories of the data sanity check: buses, branches,
// loads and transmission scheduling; interfaces, contingencies, nomograms and
// post-contingency data; load areas, regions and owners.
#include <map>
#include <set>
#include <stdexcept>

#include "app/core/scenario/DataIntegrity.h"
#include "app/core/scenario/DataIntegrityDetail.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "app/core/shell/PublicCalendar.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::app {

using namespace integrity;

namespace {

// Number fails on Null, so a blank on either side makes this false and the caller writes no
// finding. The comparison is strict: 10 against 20 is true, 20 against 20 is not.
bool Less(const db::Value& a, const db::Value& b) {
    double x = 0, y = 0;
    return Number(a, x) && Number(b, y) && x < y;
}

// A Null counts as not below, so an unset field gives no finding. The limit itself passes: with
// limit 0, -0.5 is reported and 0 is not.
bool Below(const db::Value& a, double limit) {
    double x = 0;
    return Number(a, x) && x < limit;
}

// Unlike Below, the limit itself counts: with limit 0, both 0 and -1 are true. Use it where a
// field has to be strictly positive; Null is still false.
bool AtMost(const db::Value& a, double limit) {
    double x = 0;
    return Number(a, x) && x <= limit;
}

// Strict upper test: with limit 100, 100 passes and 100.5 is reported. Null is false.
bool Above(const db::Value& a, double limit) {
    double x = 0;
    return Number(a, x) && x > limit;
}

// Null is treated like zero here, so an unset field reads as "not used" and not as a value to be
// checked.
bool NonZero(const db::Value& a) {
    double x = 0;
    return Number(a, x) && x != 0;
}

// Builds the branch text from the branch row alone, so it also works when an end bus does not
// exist. FromBus 101, ToBus 202 and CKT 1 give "101_202_1"; a Null part leaves its place between
// the underscores empty.
std::string IdForm(const Row& branch) {
    return Text(branch["FromBus"]) + "_" + Text(branch["ToBus"]) + "_" + Text(branch["CKT"]);
}

}  // namespace

// ------------------------------------------------------------------- buses

void DataIntegrity::CheckBuses() {
    // Runs separate passes over the Bus table, each under its own heading or message, and changes
    // nothing in the database. Besides the lists it queries itself it needs m_loadAreaIds and
    // m_busIds, so the reference lists must be loaded first.
    Line("  Single Active Bus Islanding:");
    {
        // Has searches a sorted list, which is why these key queries carry an ORDER BY; dropping
        // it would make lookups miss keys that are there.
        const std::vector<std::int32_t> from =
            KeyList("SELECT DISTINCT FromBus FROM Branch WHERE Status <> 0 ORDER BY FromBus");
        const std::vector<std::int32_t> to = KeyList("SELECT DISTINCT ToBus FROM Branch WHERE Status <> 0 ORDER BY ToBus");
        // A bus is islanded when it appears at neither end of a branch with non-zero Status. If
        // bus 7 is only in the to list it is connected; if it is in neither list it is reported.
        // Buses of Type 4 count as inactive and are left out.
        for (const std::int32_t bus : KeyList("SELECT BusID FROM Bus WHERE Type <> 4 ORDER BY BusID"))
            if (!Has(from, bus) && !Has(to, bus))
                Line("    Warning: Single active bus islanding. No active branch is connecting to the active bus: " +
                     std::to_string(bus));
    }

    Line("  LoadArea Assignment for Bus:");
    // A Null LoadAreaID is in no list, so a bus without an area is reported just like one pointing
    // to an area that does not exist.
    for (const Row& b : ReadRows(m_db, "SELECT BusID, Name, LoadAreaID FROM Bus ORDER BY BusID"))
        if (!Has(m_loadAreaIds, b["LoadAreaID"]))
            Line("    Error: Invalid LoadArea Assignment for bus: " + Text(b["Name"]) + " with bus ID" + Text(b["BusID"]));

    // The list becomes {0} when no pricing zone exists. As the test below passes over zero and
    // Null, a bus with a non-zero zone is then still reported.
    const std::vector<std::int32_t> zones =
        KeyList("SELECT PricingZoneID FROM PricingZone ORDER BY PricingZoneID", true);
    Line("  Pricing Zone Assignment for Bus:");
    // Zero or Null means that no zone was assigned and is accepted, in contrast to the load area
    // above, where an assignment is required.
    for (const Row& b : ReadRows(m_db, "SELECT BusID, Name, PricingZoneID FROM Bus ORDER BY BusID"))
        if (NonZero(b["PricingZoneID"]) && !Has(zones, b["PricingZoneID"]))
            Line("    Error: Invalid PricingZone Assignment for bus: " + Text(b["Name"]) + " with bus ID" +
                 Text(b["BusID"]));

    Line("  Bus Type Varification:");
    {
        // Exactly one bus of Type 3 is accepted. None gives one line, and several give one line
        // that names them all: buses 5 and 9 are written as "5 , 9".
        const std::vector<std::int32_t> swing = KeyList("SELECT BusID FROM Bus WHERE Type = 3 ORDER BY BusID");
        if (swing.empty()) {
            Line("    Error: No swing bus in present case.");
        } else if (swing.size() > 1) {
            std::string ids;
            for (std::size_t i = 0; i < swing.size(); ++i) ids += (i ? " , " : "") + std::to_string(swing[i]);
            Line("    Error: More than ONE swing buses in present case: " + ids);
        }
    }
    {
        // The generator buses and the buses of Type 2 are compared in both directions: the first
        // loop finds generators on a bus of another type, the second finds Type 2 buses without a
        // generator. DISTINCT keeps a bus with several units from being reported more than once.
        const std::vector<std::int32_t> unitBuses = KeyList("SELECT DISTINCT BusID FROM Generator ORDER BY BusID");
        const std::vector<std::int32_t> pvBuses = KeyList("SELECT BusID FROM Bus WHERE Type = 2 ORDER BY BusID");
        for (const std::int32_t bus : unitBuses)
            if (!Has(pvBuses, bus)) Line("    Warning: Wrong type for generator bus: " + std::to_string(bus));
        for (const std::int32_t bus : pvBuses)
            if (!Has(unitBuses, bus)) Line("    Warning: Wrong type for non-generator bus: " + std::to_string(bus));
    }
    // The two character tests are independent, so a name holding both a comma and a single quote
    // gets two lines.
    for (const Row& b : ReadRows(m_db, "SELECT BusID, Name FROM Bus ORDER BY BusID")) {
        const std::string name = Text(b["Name"]);
        if (name.find(',') != std::string::npos)
            Line("    Warning: Bus name '" + name + "' includes comma for bus: " + Text(b["BusID"]));
        if (name.find('\'') != std::string::npos)
            Line("    Warning: Bus name '" + name + "' includes single quote for bus: " + Text(b["BusID"]));
    }
    for (const Row& r : ReadRows(m_db, "SELECT * FROM DistributedReference ORDER BY BusID"))
        if (!Has(m_busIds, r["BusID"]))
            Line("    Warning: Bus ID in Distributed Reference Bus list is not valid: " + Text(r["BusID"]));
}

// ---------------------------------------------------------------- branches

void DataIntegrity::CheckBranches() {
    // Walks the branches once for range and reference errors, deleting those with a missing end
    // bus, then runs two queries over what is left: active branches on inactive buses, and
    // duplicates. That order matters, because the later queries should not report branches that
    // have just been removed.
    std::map<std::int64_t, std::string> busNames;
    // The names are read once into a map, so that describing a branch costs no query per finding.
    // If a BusID occurs twice, emplace keeps the first name.
    for (const Row& b : ReadRows(m_db, "SELECT BusID, Name FROM Bus"))
        if (!b["BusID"].IsNull()) busNames.emplace(b["BusID"].AsInt64(), Text(b["Name"]));
    // Gives the long branch text, for example "North_South_1 with bus ID 101_202_1". When either
    // bus has no entry in the map it falls back to the plain id form, so a caller gets a usable
    // text in each case.
    const auto reference = [&](const Row& branch) {
        const db::Value& from = branch["FromBus"];
        const db::Value& to = branch["ToBus"];
        // A Null bus goes straight to end(), so AsInt64 is not called on a Null.
        const auto f = from.IsNull() ? busNames.end() : busNames.find(from.AsInt64());
        const auto t = to.IsNull() ? busNames.end() : busNames.find(to.AsInt64());
        if (f == busNames.end() || t == busNames.end()) return IdForm(branch);
        return f->second + "_" + t->second + "_" + Text(branch["CKT"]) + " with bus ID " + IdForm(branch);
    };

    // ReadRows returns the rows as a finished vector, so deleting a branch inside the loop does
    // not disturb the walk.
    for (const Row& br : ReadRows(m_db, "SELECT * FROM Branch ORDER BY BranchID")) {
        // Records the current position so that an error raised further down can be reported with
        // the table and record it happened at.
        At("Branch", "BranchID=" + Text(br["BranchID"]));
        const bool fromMissing = !Has(m_busIds, br["FromBus"]);
        const bool toMissing = !Has(m_busIds, br["ToBus"]);
        // The names are looked up only when both ends are known; a branch with a missing end is
        // described by its ids.
        const std::string ref = fromMissing || toMissing ? IdForm(br) : reference(br);
        if (fromMissing) Line("    Error: From Bus is not in bus list for Branch: " + IdForm(br));
        if (toMissing) Line("    Error: To Bus is not in bus list for Branch: " + IdForm(br));
        if (Below(br["R"], 0)) Line("    Warning: R is negative for Branch: " + ref);
        if (Below(br["X"], 0)) Line("    Warning: X is negative for Branch: " + ref);
        // The ratings are compared with 0.1 and not with 0, so a tiny rating such as 0.05 is
        // reported as well as zero. A Null rating gives no line.
        if (Below(br["RateA"], 0.1)) Line("    Warning: RateA < 0.1 for Branch: " + ref);
        if (Below(br["RateB"], 0.1)) Line("    Warning: RateB < 0.1 for Branch: " + ref);
        if (Below(br["RateC"], 0.1)) Line("    Warning: RateC < 0.1 for Branch: " + ref);
        if (Below(br["Ratio"], 0)) Line("    Error: Ratio < 0 for Branch: " + ref);
        if (Less(br["PhaseShiftUB"], br["PhaseShiftLB"]))
            Line("    Error: UpperBound <= LowerBound for angel of Phase Shifter Branch: " + ref);
        if (Less(br["PhaseShiftMWUB"], br["PhaseShiftMWLB"]))
            Line("    Error: UpperBoundMW <= LowerBoundMW for MW of Phase Shifter Branch: " + ref);
        if (AtMost(br["Penalty"], 0)) Line("    Error: Line flow violation penalty <=0 for Branch: " + ref);
        // One line covers the three deratings, however many of them fail. Together with the next
        // test this accepts values above 0 and up to 1: 0.9 is silent, 0 is an error and 1.2 a
        // warning.
        if (AtMost(br["DerateA"], 0) || AtMost(br["DerateB"], 0) || AtMost(br["DerateC"], 0))
            Line("    Error: Line Derating less equal to 0 for Branch: " + ref);
        if (Above(br["DerateA"], 1) || Above(br["DerateB"], 1) || Above(br["DerateC"], 1))
            Line("    Warning: Line Derating greater than 1 for Branch: " + ref);
        // No column is read that says a branch is a phase shifter; it counts as one as soon as any
        // of its four angle or MW limits is non-zero. An ordinary branch with all four at zero or
        // Null is therefore not asked for a cost.
        const bool shifter = NonZero(br["PhaseShiftUB"]) || NonZero(br["PhaseShiftLB"]) ||
                             NonZero(br["PhaseShiftMWUB"]) || NonZero(br["PhaseShiftMWLB"]);
        if (shifter && AtMost(br["Cost"], 0)) Line("    Error: Cost <= 0 for Phase Shift Branch: " + ref);
        // A non-zero DCLineNumber marks a DC branch. The test is separate from the one above, so a
        // branch that meets both conditions with a cost of zero gets both lines.
        if (NonZero(br["DCLineNumber"]) && AtMost(br["Cost"], 0)) Line("    Error: Cost <= 0 for DC Branch: " + ref);
        // The deletion comes last, so that the other findings on the branch are in the log before
        // it goes. One missing end is enough.
        if (fromMissing || toMissing) {
            Line("    Action: Invalid branch is deleted: " + IdForm(br));
            // The branch goes with every row that refers to it, as one change.
            db::Transaction transaction(m_db);
            // The referring rows are found through the BranchID, so they are removed while the
            // branch row still exists; the branch follows, and both steps take effect with the
            // Commit.
            DeleteBranchReferences(m_db, br["BranchID"].AsInt64());
            m_db.Execute("DELETE FROM Branch WHERE BranchID = ?", {br["BranchID"]});
            transaction.Commit();
        }
    }

    // Both ends are joined to Bus, once directly and once as Bus_1, so that either end can be
    // tested for Type 4. A branch with two inactive ends still gives a single row. The line shows
    // names and ids together, as in "North_South(101_202_1)".
    for (const Row& r : ReadRows(m_db,
                                 "SELECT Branch.BranchID, Branch.FromBus AS FromBus, Bus.Name AS FromBusName, "
                                 "Bus_1.Name AS ToBusName, Branch.ToBus AS ToBus, Branch.CKT AS CKT "
                                 "FROM Bus AS Bus_1 INNER JOIN (Bus INNER JOIN Branch ON Bus.BusID = Branch.FromBus) "
                                 "ON Bus_1.BusID = Branch.ToBus "
                                 "WHERE (Bus.Type = 4 OR Bus_1.Type = 4) AND Branch.Status <> 0 ORDER BY Branch.BranchID"))
        Line("    Error: In-service branch is connecting the INACTIVE bus for branch: " + Text(r["FromBusName"]) + "_" +
             Text(r["ToBusName"]) + "(" + IdForm(r) + ")");

    // The sort puts equal branches next to each other, so comparing each row with the one before
    // finds them all: three equal rows give two lines. The loop starts at 1, which also covers a
    // table with no row or a single one.
    const std::vector<Row> ordered = ReadRows(m_db, "SELECT FromBus, ToBus, CKT FROM Branch ORDER BY FromBus, ToBus, CKT");
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        const Row& a = ordered[i - 1];
        const Row& b = ordered[i];
        // The direction counts: 101 to 202 and 202 to 101 with the same CKT are two different keys
        // here. CKT is compared as its text.
        if (ValuesMatch(a["FromBus"], b["FromBus"]) && ValuesMatch(a["ToBus"], b["ToBus"]) &&
            Text(a["CKT"]) == Text(b["CKT"]))
            Line("    Error: Duplicate branch : " + reference(b));
    }
}

// Reports only, and deletes no load. Each test stands alone, so one load can produce several
// lines.
void DataIntegrity::CheckLoads() {
    const std::vector<std::int32_t> active = KeyList("SELECT BusID FROM Bus WHERE Type <> 4 ORDER BY BusID");
    for (const Row& l : ReadRows(m_db, "SELECT * FROM PSSELoad ORDER BY BusID, LoadID")) {
        const std::string ref = Text(l["BusID"]) + " with load ID " + Text(l["LoadID"]);
        if (!Has(m_busIds, l["BusID"])) Line("    Error: Load Bus is not in bus list for Load at bus: " + ref);
        double pl = 0, ip = 0, yp = 0;
        // The sum is tested, not the single parts, so a negative part is fine while the others
        // outweigh it: 10, -4 and -7 add up to -1 and are reported, 10, -4 and -5 are not. If any
        // of the three is Null, the test is skipped.
        if (Number(l["PL"], pl) && Number(l["IP"], ip) && Number(l["YP"], yp) && pl + ip + yp < 0)
            Line("    Warning: Active power load (PL+IP+YP) < 0 for Load at bus: " + ref);
        // The active list leaves out Type 4 buses and holds no unknown ones, so a switched-on load
        // at a bus that does not exist gets this warning in addition to the error above. A Null
        // Status is treated as not active.
        if (!l["Status"].IsNull() && l["Status"].AsBool() && !Has(active, l["BusID"]))
            Line("    Warning: Active Load is not connecting to active bus for Load at bus: " + ref);
    }
}

// Removes schedule rows whose branch is unknown and, for rows of Mode 1, checks the order of the
// two dates. A row whose branch is unknown is not checked further.
void DataIntegrity::CheckTransmissionScheduling() {
    const std::vector<Row> rows = ReadRows(m_db, "SELECT * FROM BranchMER ORDER BY rowid");
    if (rows.empty()) {
        Line("    No transmission scheduling is defined.");
        return;
    }
    for (const Row& r : rows) {
        At("BranchMER", "BranchID=" + Text(r["BranchID"]));
        if (!Has(m_branchIds, r["BranchID"])) {
            Line("    Action: Delete INVALID Branch ID '" + Text(r["BranchID"]) + "' of transmission scheduling.");
            // The delete matches on BranchID alone and so takes every schedule row of that branch.
            // The rows were read beforehand, so a second row with the same id still writes its own
            // line, and its delete then finds nothing.
            m_db.Execute("DELETE FROM BranchMER WHERE BranchID = ?", {r["BranchID"]});
            continue;
        }
        double mode = 0;
        // The dates are compared for Mode 1 only; rows with another mode or a Null one are passed
        // over.
        if (!Number(r["Mode"], mode) || mode != 1) continue;
        // Null is turned into a null date before AsDate is called; the validity test below then
        // sorts out missing and unusable dates in one place.
        const OleDateTime start = r["Date1"].IsNull() ? OleDateTime::Null() : r["Date1"].AsDate();
        const OleDateTime end = r["Date2"].IsNull() ? OleDateTime::Null() : r["Date2"].AsDate();
        // Both dates have to be usable for a finding. Start and end at the same moment are
        // accepted; only a start later than the end goes on.
        if (!start.IsValid() || !end.IsValid() || !(start > end)) continue;
        // The branch is fetched just for the text of the message, and only for the few rows that
        // fail. If it has no row, no line is written.
        const std::vector<Row> branch =
            ReadRows(m_db, "SELECT FromBus, ToBus, CKT FROM Branch WHERE BranchID = ?", {r["BranchID"]});
        if (!branch.empty())
            Line("    Error: INVALID Date setting StartDate='" + Date(r["Date1"]) + "' and EndDate='" + Date(r["Date2"]) +
                 "' for maintenance of branch: " + IdForm(branch.front()));
    }
}

// ------------------------------------------------------------ constraints

InterfaceScope DataIntegrity::ClassifyInterfaceScope(const std::string& interfaceName) {
    // Follows both ends of each member branch through bus and load area to the region and its
    // ExternalSys flag. All joins are inner, so one broken link at either end drops the whole
    // branch from the result. The match is by name, so interfaces that share a name are classified
    // together.
    const std::vector<Row> rows = ReadRows(m_db,
                                           "SELECT RF.ExternalSys AS FrBusScope, RT.ExternalSys AS ToBusScope "
                                           "FROM Interface I "
                                           "INNER JOIN InterfaceBranches IB ON IB.InterfaceID = I.InterfaceID "
                                           "INNER JOIN Branch BR ON BR.BranchID = IB.BranchID "
                                           "INNER JOIN Bus BF ON BF.BusID = BR.FromBus "
                                           "INNER JOIN LoadArea AF ON AF.LoadAreaID = BF.LoadAreaID "
                                           "INNER JOIN Region RF ON RF.RegionID = AF.RegionID "
                                           "INNER JOIN Bus BT ON BT.BusID = BR.ToBus "
                                           "INNER JOIN LoadArea AT ON AT.LoadAreaID = BT.LoadAreaID "
                                           "INNER JOIN Region RT ON RT.RegionID = AT.RegionID "
                                           "WHERE I.InterfaceName = ?",
                                           {interfaceName});
    // This covers an unknown name and an interface without members, but also one whose members
    // were all dropped by the joins.
    if (rows.empty()) return InterfaceScope::NoDefine;
    bool external = false, internal = false;
    for (const Row& r : rows)
        for (const char* column : {"FrBusScope", "ToBusScope"}) {
            // A Null flag counts as internal. Each row sets a mark for both of its ends, so a
            // single branch from an internal to an external region is enough for Crossing, and so
            // is one wholly internal branch together with one wholly external one.
            const bool flag = !r[column].IsNull() && r[column].AsBool();
            (flag ? external : internal) = true;
        }
    if (external && internal) return InterfaceScope::Crossing;
    return external ? InterfaceScope::External : InterfaceScope::Internal;
}

// For each interface the members are repaired first, then scope, penalty and monthly limits are
// checked. The scope query reads InterfaceBranches again, so it sees the members as they are after
// the repair.
void DataIntegrity::CheckInterfaces() {
    const std::vector<Row> interfaces = ReadRows(m_db, "SELECT * FROM Interface ORDER BY InterfaceID");
    if (interfaces.empty()) {
        Line("    No Interface is defined.");
        return;
    }
    for (const Row& f : interfaces) {
        const std::string name = Text(f["InterfaceName"]);
        const db::Value& id = f["InterfaceID"];
        At("Interface", "InterfaceID=" + Text(id));
        for (const Row& m : ReadRows(m_db, "SELECT * FROM InterfaceBranches WHERE InterfaceID = ? ORDER BY rowid", {id})) {
            if (Has(m_branchIds, m["BranchID"])) continue;
            Line("    Action: Delete INVALID Branch ID '" + Text(m["BranchID"]) + "' for interface: " + name);
            // The delete is not restricted to this interface: an unknown branch is invalid for all
            // of them. Interfaces later in the loop read their members afterwards and no longer
            // find it, so the line appears under the first interface that had it.
            m_db.Execute("DELETE FROM InterfaceBranches WHERE BranchID = ?", {m["BranchID"]});
        }
        // The scope matters only for monitored interfaces, and its query joins many tables, so it
        // is run for those alone. Internal is the expected result and stays silent.
        if (!f["Monitored"].IsNull() && f["Monitored"].AsBool()) {
            switch (ClassifyInterfaceScope(name)) {
                case InterfaceScope::Crossing: Line("    Warning: Monitoring CROSSING interface: " + name); break;
                case InterfaceScope::External: Line("    Warning: Monitoring EXTERNAL interface: " + name); break;
                case InterfaceScope::NoDefine: Line("    Warning: Monitoring NODEFINE interface: " + name); break;
                case InterfaceScope::Internal: break;
            }
        }
        // A penalty of 0 is accepted here, whereas a branch penalty has to be above 0.
        if (Below(f["Penalty"], 0)) Line("    Error: Limit violation penalty < 0 for Interface: " + name);

        const std::vector<Row> years =
            ReadRows(m_db, "SELECT DISTINCT Year FROM InterfaceLimitMonthly WHERE InterfaceID = ? ORDER BY Year", {id});
        // Nothing after this point applies without limit rows, so the walk goes on to the next
        // interface.
        if (years.empty()) {
            Line("    Error: No monthly limit schedule for Interface: " + name);
            continue;
        }
        for (const Row& y : years) {
            const std::string year = Text(y["Year"]);
            // "Year IS ?" also matches a Null year, which "=" would not; without it a Null from
            // the DISTINCT query would find no rows. The order by Mode puts MAX before MIN, and
            // the comparison below relies on that.
            const std::vector<Row> limits = ReadRows(
                m_db, "SELECT * FROM InterfaceLimitMonthly WHERE InterfaceID = ? AND Year IS ? ORDER BY Mode", {id, y["Year"]});
            // One row means that half of the pair is missing, two rows are compared as a pair. Any
            // other number of rows for the year is not examined.
            if (limits.size() == 1) {
                // The mode is matched as written.
                const std::string mode = Text(limits.front()["Mode"]);
                if (mode == "MAX") Line("    Error: No MIN limit of Year '" + year + "' for Interface: " + name);
                if (mode == "MIN") Line("    Error: No MAX limit of Year '" + year + "' for Interface: " + name);
            } else if (limits.size() == 2) {
                // The columns V1 to V12 hold the months. Row 0 is MAX and row 1 is MIN by the sort
                // order, so a July limit of 500 in V7 against a minimum of 650 gives a line for
                // Month '7'. A month with a Null on either side is skipped, and both values are
                // compared in the single precision they are stored in.
                for (int j = 1; j <= 12; ++j) {
                    const std::string column = "V" + std::to_string(j);
                    float a = 0, b = 0;
                    if (Single(limits[0][column.c_str()], a) && Single(limits[1][column.c_str()], b) && a < b)
                        Line("    Error: MAX < MIN in Month '" + std::to_string(j) + "' Year '" + year +
                             "' for Interface: " + name);
                }
            }
        }
    }
}

// Checks the tripped and the monitored elements of each contingency with the same code and deletes
// unknown ones, then looks for elements that stand in both lists of one contingency. The second
// step queries the tables again and so works on the repaired lists.
void DataIntegrity::CheckContingencies() {
    const std::vector<Row> contingencies = ReadRows(m_db, "SELECT * FROM Contingency ORDER BY ID");
    if (contingencies.empty()) {
        Line("    No contingency is defined.");
        return;
    }
    const auto groupExists = [&](std::int64_t group) {
        return m_db.Scalar("SELECT COUNT(*) FROM BranchGroup WHERE ID = ?", {group}).AsInt64() > 0;
    };
    // Holds what differs between the two member tables, so that the loop below can serve both: the
    // table, its type column, and the start of the log line for a branch and for a branch group.
    struct Members {
        const char* table;
        const char* typeColumn;
        const char* branchText;
        const char* groupText;
    };
    const Members lists[] = {
        {"ContingencyDefinition", "OutageType", "    Action: Delete INVALID Tripped Branch ID '",
         "    Action: Delete INVALID Tripped Branch Group ID '"},
        {"ContingencyCheckLines", "CheckLineType", "    Action: Delete INVALID Monitored Branch ID '",
         "    Action: Delete INVALID Monitored Branch Group ID '"},
    };
    for (const Row& c : contingencies) {
        const std::string name = Text(c["Name"]);
        At("Contingency", "ID=" + Text(c["ID"]));
        for (const Members& list : lists) {
            // The rows that refer to branches have type 2 in the definition table and type 1 in
            // the check lines. The std::string makes this a comparison of the characters; two
            // const char pointers would compare addresses.
            const int branchType = list.typeColumn == std::string("OutageType") ? 2 : 1;
            // The same condition goes into the SELECT and the DELETE, so rows of other types that
            // happen to carry the same number are not touched.
            const std::string where = std::string(" WHERE ") + list.typeColumn + " = " + std::to_string(branchType);
            for (const Row& m : ReadRows(m_db,
                                         std::string("SELECT BranchID FROM ") + list.table + where +
                                             " AND ContingencyID = ? ORDER BY rowid",
                                         {c["ID"]})) {
                double b = 0;
                if (!Number(m["BranchID"], b)) continue;
                // The sign tells what the number means: a positive value is a branch, a negative
                // one a branch group stored as its negated id. So 12 is looked up in the branch
                // list and -7 as group 7 in BranchGroup. Zero matches neither case and is left
                // alone.
                const std::int64_t branch = static_cast<std::int64_t>(b);
                std::string line;
                if (branch > 0 && !Has(m_branchIds, branch))
                    line = list.branchText + std::to_string(branch) + "' for contingency: " + name;
                else if (branch < 0 && !groupExists(-branch))
                    line = list.groupText + std::to_string(-branch) + "' for contingency: " + name;
                if (line.empty()) continue;
                Line(line);
                // The number is passed with its sign, as it is stored. ContingencyID is not part
                // of the condition, so the element disappears from this table for all
                // contingencies, and those read later in the loop no longer list it.
                m_db.Execute(std::string("DELETE FROM ") + list.table + where + " AND BranchID = ?", {branch});
            }
        }
    }

    // Maps the ids to names for the lines below, from the rows already read.
    std::map<std::int64_t, std::string> names;
    for (const Row& c : contingencies)
        if (!c["ID"].IsNull()) names.emplace(c["ID"].AsInt64(), Text(c["Name"]));
    // The LEFT JOIN keeps branch groups, whose negative numbers have no row in Branch. EXISTS is
    // used in place of a join so that an element monitored twice does not double its line.
    for (const Row& r : ReadRows(m_db,
                                 "SELECT D.ContingencyID AS ContingencyID, D.BranchID AS BranchID, "
                                 "B.FromBus AS FromBus, B.ToBus AS ToBus, B.CKT AS CKT "
                                 "FROM ContingencyDefinition D LEFT JOIN Branch B ON B.BranchID = D.BranchID "
                                 "WHERE D.OutageType = 2 AND EXISTS (SELECT 1 FROM ContingencyCheckLines L "
                                 "WHERE L.CheckLineType = 1 AND L.ContingencyID = D.ContingencyID "
                                 "AND L.BranchID = D.BranchID) ORDER BY D.ContingencyID, D.BranchID")) {
        // Stays null when the definition row belongs to a contingency that is not in the table;
        // the line is then written with an empty name.
        const std::string* name = nullptr;
        if (!r["ContingencyID"].IsNull()) {
            const auto it = names.find(r["ContingencyID"].AsInt64());
            if (it != names.end()) name = &it->second;
        }
        // A branch group shows as its group number.
        const std::string element = r["FromBus"].IsNull() ? "Branch Group " + Text(r["BranchID"]) : IdForm(r);
        Line("    Error: Same branch exists in the contingency list and monitoring list in one contingency "
             "constraint: " +
             (name ? *name : std::string()) + " -- " + element);
    }
}

// Checks the items of each nomogram against the list that fits their type and deletes those not
// found. It uses m_generatorKeys and m_busIds, so the reference lists must be loaded.
void DataIntegrity::CheckNomograms() {
    // With no interface at all this is {0}, so an item with ItemID 0 is then accepted and any
    // other interface item is removed.
    const std::vector<std::int32_t> interfaces =
        KeyList("SELECT DISTINCT InterfaceID FROM Interface ORDER BY InterfaceID", true);
    const std::vector<Row> nomograms = ReadRows(m_db, "SELECT * FROM NomogramList ORDER BY ID");
    if (nomograms.empty()) {
        Line("    No nomogram is defined.");
        return;
    }
    for (const Row& n : nomograms) {
        At("NomogramList", "ID=" + Text(n["ID"]));
        for (const Row& item : ReadRows(m_db, "SELECT ItemID, Type FROM NomogramDef WHERE ID = ? ORDER BY rowid", {n["ID"]})) {
            double type = 0;
            if (!Number(item["Type"], type)) continue;
            const char* start = nullptr;
            // Starts as true so that a type without a branch below counts as found and is kept. It
            // also protects the text: start is still null for such a type and must not reach the
            // concatenation. A new type needs both values set.
            bool found = true;
            if (type == 0 || type == 4 || type == 5) {
                start = "    Action: Delete INVALID Generator ID '";
                found = Has(m_generatorKeys, item["ItemID"]);
            } else if (type == 1) {
                start = "    Action: Delete INVALID Interface ID '";
                found = Has(interfaces, item["ItemID"]);
            } else if (type == 2) {
                start = "    Action: Delete INVALID Load Bus ID '";
                found = Has(m_busIds, item["ItemID"]);
            }
            if (found) continue;
            Line(start + Text(item["ItemID"]) + "' for nomogram: " + Text(n["Name"]));
            // All three columns are needed: the same ItemID can stand for a generator under one
            // type and for a bus under another, and the same item may belong to other nomograms.
            m_db.Execute("DELETE FROM NomogramDef WHERE ItemID = ? AND Type = ? AND ID = ?",
                         {item["ItemID"], item["Type"], n["ID"]});
        }
    }
}

// Reports dangling references in the post-contingency tables without deleting any row. When no
// event is defined it returns before the first heading, so the log shows nothing from this check.
void DataIntegrity::CheckPostContingencies() {
    const std::vector<std::int32_t> events = KeyList("SELECT ID FROM PostContingency ORDER BY ID");
    if (events.empty()) return;
    // Shared by the circuit, load and unit tables, which all refer to an event through
    // ContingencyID. It writes its own line, and the caller goes on to test the element whatever
    // the result.
    const auto eventTest = [&](const Row& r) {
        if (!Has(events, r["ContingencyID"]))
            Line("    Error: INVALID Contingency ID: " + Text(r["ContingencyID"]));
    };
    Line("  Post-contingency Branch...");
    for (const Row& r : ReadRows(m_db, "SELECT * FROM PostContingencyCircuits ORDER BY ContingencyID")) {
        eventTest(r);
        if (!Has(m_branchIds, r["TQBranchID"]))
            Line("    Error: INVALID Branch ID '" + Text(r["TQBranchID"]) +
                 "' for Contingency: ContingencyID=" + Text(r["ContingencyID"]));
    }
    Line("  Post-contingency Load...");
    for (const Row& r : ReadRows(m_db, "SELECT * FROM PostContingencyLoads ORDER BY ContingencyID")) {
        eventTest(r);
        if (!Has(m_busIds, r["BusID"]))
            Line("    Error: INVALID From Bus ID '" + Text(r["BusID"]) + "' for Contingency: ContingencyID=" +
                 Text(r["ContingencyID"]));
        // Both buses of a load row are required: a ToBusID that is Null is in no list and is
        // reported like an unknown one.
        if (!Has(m_busIds, r["ToBusID"]))
            Line("    Error: INVALID To Bus ID '" + Text(r["ToBusID"]) + "' for Contingency: ContingencyID=" +
                 Text(r["ContingencyID"]));
    }
    Line("  Post-contingency units...");
    for (const Row& r : ReadRows(m_db, "SELECT * FROM PostContingencyUnits ORDER BY ContingencyID")) {
        eventTest(r);
        if (!Has(m_generatorKeys, r["TQGenID"]))
            Line("    Error: INVALID Generator ID '" + Text(r["TQGenID"]) + "' for Contingency: ContingencyID=" +
                 Text(r["ContingencyID"]));
    }
    Line("  Post-contingency Monitored Area...");
    const std::vector<std::int32_t> areas = KeyList("SELECT ID FROM PostContingencyMonTerr ORDER BY ID");
    // Without monitored areas the detail rows are not read, so leftovers in that table are not
    // reported in this case.
    if (areas.empty()) return;
    for (const Row& r : ReadRows(m_db, "SELECT * FROM PostContingencyMonTerrDetails ORDER BY MonTerrID")) {
        if (!Has(areas, r["MonTerrID"]))
            Line("    Error: INVALID Post-Contingency Monitored Area ID: " + Text(r["MonTerrID"]));
        if (!Has(m_branchIds, r["TQBranchID"]))
            Line("    Error: INVALID Branch ID '" + Text(r["TQBranchID"]) + "' for Post-Contingency Monitored Area ID: " +
                 Text(r["MonTerrID"]));
    }
}

// ------------------------------------------------------------------- areas

void DataIntegrity::CheckLoadAreas() {
    // Checks the load files and the region of each area, then offers to remove load profiles
    // outside the simulation period. The second part needs valid start and end dates and throws
    // without them; the findings on the areas are already in the log by then.
    const std::vector<Row> areas = ReadRows(m_db, "SELECT * FROM LoadArea ORDER BY LoadAreaID");
    if (areas.empty()) {
        Line("    Error: NO LoadArea is defined in present database.");
        return;
    }
    // Both tables are read once and grouped by key, which spares two queries for each area.
    const auto loadRows = GroupRows(m_db, "SELECT * FROM LoadAreaLoad ORDER BY rowid", "LoadAreaID");
    const auto regionRows = GroupRows(m_db, "SELECT RegionID FROM Region", "RegionID");
    for (const Row& a : areas) {
        const std::string name = Text(a["LoadAreaName"]);
        At("LoadArea", "LoadAreaID=" + Text(a["LoadAreaID"]));
        const std::vector<Row>& loads = RowsOf(loadRows, a["LoadAreaID"]);
        if (loads.empty()) Line("    Error: NO Load data file is defined for LoadArea: '" + name + "'");
        // CaseFileExists also returns false for a name outside the case folder and logs that
        // itself, so such a file leaves two warnings.
        for (const Row& l : loads)
            if (!CaseFileExists(Text(l["LoadFile"])))
                Line("    Warning: Load data file '" + Text(l["LoadFile"]) +
                     "' cannot be found in case folder for LoadArea: '" + name + "'");
        // Counts the Region rows that carry the area's RegionID. Zero means a missing or dangling
        // assignment, and more than one means that the id is used by several regions.
        const std::size_t regions = RowsOf(regionRows, a["RegionID"]).size();
        if (regions == 0) Line("    Error: NO Region assignment for LoadArea: '" + name + "'");
        if (regions > 1) Line("    Error: More Than ONE Region assignment for LoadArea: '" + name + "'");
    }

    // Set before the dates are read, so that the exception below is reported with these parameters
    // and not with the last load area.
    At("SimulationControl", "ParameterID=11 and 12");
    // Reads one date parameter and returns its year. A missing row and a text that is no date end
    // the same way, in an exception, because the period test below would be meaningless without
    // both years and could offer valid profiles for deletion.
    const auto studyYear = [&](int parameter, const char* what) {
        const std::vector<Row> rows =
            ReadRows(m_db, "SELECT Value FROM SimulationControl WHERE ParameterID = ?", {parameter});
        const OleDateTime date = rows.empty() ? OleDateTime::Invalid() : ParseDateText(Text(rows.front()["Value"]));
        if (!date.IsValid())
            throw std::runtime_error(std::string("the simulation ") + what + " date (parameter " +
                                     std::to_string(parameter) + ") is missing or not a date");
        return date.GetYear();
    };
    const int firstYear = studyYear(11, "start");
    const int lastYear = studyYear(12, "end");
    std::vector<Row> outside;
    // The rowid is selected under its own name so that exactly this row can be removed later; area
    // and year need not be unique. The loop variable is not const because matching rows are moved
    // into the list.
    for (Row& l : ReadRows(m_db, "SELECT rowid AS RowKey, * FROM LoadAreaLoad ORDER BY Year")) {
        double year = 0;
        // Both end years belong to the period: for 2020 to 2022, rows of 2019 and 2023 are
        // collected, while 2020 and 2022 stay. A Null year is kept.
        if (Number(l["Year"], year) && (year < firstYear || year > lastYear)) outside.push_back(std::move(l));
    }
    if (outside.empty()) return;
    // Asked once for the whole list, and before anything is changed. A refusal leaves rows and
    // files as they are and writes no line.
    if (!Ask("Unused load profiles beyond simulation period exist in database.\r\nDelete the unused load profiles "
             "from database and their DAT files in current case directory?"))
        return;
    // The rows are removed one at a time. When several of them name the same file, it can go only
    // with the last one, and it stays if a row inside the period still uses it.
    for (const Row& l : outside) {
        At("LoadAreaLoad", "LoadAreaID=" + Text(l["LoadAreaID"]) + " Year=" + Text(l["Year"]));
        Line("    Action: Load profiles is removed from database and its DAT file: " + Text(l["LoadFile"]));
        RemoveRowAndFile("LoadAreaLoad", "LoadFile", l["RowKey"].AsInt64(), Text(l["LoadFile"]));
    }
}

// Writes a warning for each region that is neither external nor loss modeled, and changes nothing.
void DataIntegrity::CheckRegions() {
    const std::vector<Row> regions = ReadRows(m_db, "SELECT * FROM Region ORDER BY RegionID");
    if (regions.empty()) {
        Line("    Error: NO Region is defined in present database.");
        return;
    }
    for (const Row& r : regions) {
        // A Null in either field gives no finding.
        const db::Value& external = r["ExternalSys"];
        const db::Value& lossModeled = r["ExtLossModeled"];
        // The Null tests come first so that an unset flag is not taken for false. This differs
        // from ClassifyInterfaceScope, where a Null ExternalSys counts as internal.
        if (!external.IsNull() && !lossModeled.IsNull() && !external.AsBool() && !lossModeled.AsBool())
            Line("    Warning: Internal Region is NOT loss modeled for region: '" + Text(r["RegionName"]) + "'");
    }
}

// Checks six ownership tables with one loop, driven by a table of names and texts. It reports
// only. Without any owner it returns before the first heading, even if ownership rows exist.
void DataIntegrity::CheckOwners() {
    const std::vector<std::int32_t> owners = KeyList("SELECT ID FROM Owner ORDER BY ID");
    if (owners.empty()) return;
    // These lists are queried here because the class keeps no member for interfaces and nomograms;
    // the area list is read afresh as well. The array below holds pointers to them, so they must
    // live as long as it does.
    const std::vector<std::int32_t> interfaces = KeyList("SELECT InterfaceID FROM Interface ORDER BY InterfaceID");
    const std::vector<std::int32_t> nomograms = KeyList("SELECT ID FROM NomogramList ORDER BY ID");
    const std::vector<std::int32_t> areas = KeyList("SELECT LoadAreaID FROM LoadArea ORDER BY LoadAreaID");
    // Describes one ownership table: where its rows are, which column names the element, and which
    // key list that column has to match. To cover another kind of element, add an entry with its
    // sorted list.
    struct Ownership {
        const char* heading;
        const char* table;
        const char* column;
        const char* elementLine;  // followed by the element's id
        const char* tail;         // the percentage line's tail, followed by the id
        const std::vector<std::int32_t>* ids;
    };
    const Ownership tables[] = {
        {"  Branch Ownership...", "Ownership_Branch", "BranchID", "    Error: INVALID branch ID for BranchID=",
         " and BranchID=", &m_branchIds},
        {"  Bus Ownership...", "Ownership_Bus", "BusID", "    Error: INVALID bus ID for BusID=", " and BusID=", &m_busIds},
        {"  Generator Ownership...", "Ownership_Gen", "GenKey", "    Error: INVALID Generator Key for GeneratorKey=",
         " and GeneratorKey=", &m_generatorKeys},
        {"  Interface Ownership...", "Ownership_Interface", "InterfaceID",
         "    Error: INVALID Interface ID for InterfaceID=", " and InterfaceID=", &interfaces},
        {"  Nomogram Ownership...", "Ownership_Nomogram", "NomogramID", "    Error: INVALID Nomogram ID for NomogramID=",
         " and NomogramID=", &nomograms},
        {"  LoadArea Ownership...", "Ownership_LoadArea", "LoadAreaID", "    Error: INVALID LoadArea ID for LoadAreaID=",
         " and LoadAreaID=", &areas},
    };
    for (const Ownership& t : tables) {
        Line(t.heading);
        // The table name is put into the SQL text because a parameter cannot stand for one; the
        // names come from the fixed array above.
        for (const Row& r : ReadRows(m_db, std::string("SELECT * FROM ") + t.table + " ORDER BY rowid")) {
            const std::string element = Text(r[t.column]);
            // Owner, element and percentage are tested independently, so a single row can give
            // three lines.
            if (!Has(owners, r["OwnerID"])) Line("    Error: INVALID owner ID for OwnerID=" + Text(r["OwnerID"]));
            if (!Has(*t.ids, r[t.column])) Line(t.elementLine + element);
            // 0 and 100 are both accepted, and a Null percentage gives no line. A value of 120 for
            // owner 3 on bus 101 ends in "'120' for OwnerID=3 and BusID=101".
            if (Below(r["Percentage"], 0) || Above(r["Percentage"], 100))
                Line("    Error: INVALID Percentage '" + Text(r["Percentage"]) + "' for OwnerID=" + Text(r["OwnerID"]) +
                     t.tail + element);
        }
    }
}

}  // namespace tq::app
