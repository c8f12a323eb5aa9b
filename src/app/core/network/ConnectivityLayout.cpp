/*
 * Works out where the connectivity viewer's elements sit, what a click falls on, and what the
 * database says about the element hit. LoadViewerBus reads a bus with its branches, loads and
 * generators into a ViewerBus; HitTest and the paging work on that snapshot alone, and
 * ComponentInfo goes back to the database with the element a hit names. Pages count from 1 and
 * element indices from 0 across all pages, so drawing and hit tests must share the SlotY formula.
 * Nothing is remembered between calls: the caller holds the bus, the page and the item.
 */
#include "app/core/network/ConnectivityLayout.h"

#include "app/core/network/ReserveCommands.h"
#include "app/core/shell/Module1.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tq::app {

// Slots are four radii (840 twips) apart and the first centre lies half of that below the box top,
// so eight slots fill kBoxHeight exactly.
int SlotY(int slot) { return viewer::kY0 + 2 * viewer::kRadius + (slot - 1) * 4 * viewer::kRadius; }

// Rounds up: 8 elements give (8 + 7) / 8 = 1 page, 9 give 2. An empty side still counts as one
// page, so a label never reads "1/0".
int PageCount(int elements) {
    return elements <= 0 ? 1 : (elements + viewer::kSlotsPerPage - 1) / viewer::kSlotsPerPage;
}

// The page is not clamped here; the buttons only stop the user at the first and last page.
PageButtons SetPage(int page, int pageCount) {
    PageButtons b;
    b.up = page > 1;
    b.down = page < pageCount;
    b.label = "Page\r\n" + std::to_string(page) + "/" + std::to_string(pageCount);
    return b;
}

namespace {

double Heron(double a, double b, double c) {
    const double s = (a + b + c) / 2.0;
    // For a flat triangle, rounding can push the product just below zero, and sqrt would then give
    // NaN. Zero is returned instead, so the comparison in IsPointInTriangle still works.
    const double q = s * (s - a) * (s - b) * (s - c);
    return q > 0 ? std::sqrt(q) : 0.0;
}

}  // namespace

// Splits the triangle into three at P. Inside or on an edge the three areas add up to the whole;
// outside they add up to more. The tolerance is absolute, in square units of the coordinates, and
// only absorbs rounding.
bool IsPointInTriangle(double x1, double y1, double x2, double y2, double x3, double y3, double px, double py) {
    const auto d = [](double ax, double ay, double bx, double by) { return std::hypot(ax - bx, ay - by); };
    const double a12 = d(x1, y1, x2, y2), a13 = d(x1, y1, x3, y3), a23 = d(x2, y2, x3, y3);
    const double p1 = d(x1, y1, px, py), p2 = d(x2, y2, px, py), p3 = d(x3, y3, px, py);
    const double whole = Heron(a12, a13, a23);
    const double parts = Heron(a12, p1, p2) + Heron(a13, p1, p3) + Heron(a23, p2, p3);
    return std::fabs(parts - whole) < 0.001;
}

int FarBusBarHit(int x, int y, int page, int branchCount) {
    // 20 pixels * 15 twips / 2 = 150, so x must lie within 7150..7450 around the bar line at 7300.
    const int halfWidth = viewer::kBarWidthPixels * viewer::kTwipsPerPixel / 2;
    if (std::abs(x - viewer::kBarX) > halfWidth) return -1;
    for (int k = 1; k <= viewer::kSlotsPerPage; ++k) {
        if (std::abs(y - SlotY(k)) > viewer::kRadius) continue;
        // Slot 3 on page 2 gives 2 + 8 = element 10. Bars reach 210 twips either way and slots are
        // 840 apart, so at most one slot matches and the loop can return at once, with -1 for a
        // slot that has no branch.
        const int e = k - 1 + (page - 1) * viewer::kSlotsPerPage;
        return e < branchCount ? e : -1;
    }
    return -1;
}

// Loads and generators share the slots of the left side, so their counts are added: 5 loads and 6
// generators against 8 branches need two pages.
int ViewerBus::Pages() const {
    const std::size_t left = loads.size() + generators.size();
    return PageCount(static_cast<int>(std::max(branches.size(), left)));
}

// The order of the tests decides mixed cases. A ratio of 1.05 with a phase shift of 30 is no
// transformer and falls through to the DC line test, then to PhaseShifter.
BranchSymbol SymbolOf(double ratio, double phaseShiftUB, long long dcLineNumber) {
    if (ratio != 0.0 && phaseShiftUB == 0.0) return BranchSymbol::Transformer;
    if (dcLineNumber != 0) return BranchSymbol::DCLine;
    if (phaseShiftUB != 0.0) return BranchSymbol::PhaseShifter;
    return BranchSymbol::Line;
}

namespace {

// Text of a column for display: NULL becomes empty text, reals go through FormatSingle, and other
// types use their own text form.
std::string Num(const tq::db::Statement& st, int c) {
    if (st.IsNull(c)) return {};
    const tq::db::Value v = st.GetValue(c);
    return v.Type() == tq::db::ValueType::Real ? FormatSingle(v.Real()) : v.AsText();
}

}  // namespace

// Each query sits in its own block, so its statement is destroyed before the next one is prepared.
// A bus that is not in the table leaves found false, but the other three queries still run.
ViewerBus LoadViewerBus(tq::db::Connection& db, long long busId) {
    ViewerBus bus;
    bus.busId = busId;
    {
        // Left joins keep a bus that has no load area or region.
        tq::db::Statement st = db.Prepare(
            "SELECT Bus.Name, Bus.BaseKV, Bus.Type, LoadArea.LoadAreaName, Region.RegionName, Bus.VM, Bus.VA "
            "FROM Bus LEFT JOIN LoadArea ON Bus.LoadAreaID = LoadArea.LoadAreaID "
            "LEFT JOIN Region ON LoadArea.RegionID = Region.RegionID WHERE Bus.BusID = ?1");
        st.Bind(1, busId);
        if (st.Step()) {
            bus.found = true;
            bus.name = st.GetText(0);
            bus.baseKV = st.IsNull(1) ? 0.0 : st.GetDouble(1);
            bus.type = st.IsNull(2) ? 0 : st.GetInt(2);
            const std::string id = std::to_string(busId), kv = Num(st, 1);
            const std::string area = st.GetText(3), region = st.GetText(4);
            bus.caption = "'" + bus.name + "'\r\nID=" + id + "\r\nKV=" + kv + "\r\nType=" + std::to_string(bus.type) +
                          "\r\nArea=" + area + "\r\nRegion=" + region + "\r\n";
            bus.info = "MainBus Information: \r\nBus ID = " + id + " , Name = " + bus.name + " , BasekV = " + kv +
                       "\r\nArea Name = " + area + " , Region Name = " + region + "\r\nVM = " + Num(st, 5) +
                       " , VA = " + Num(st, 6);
        }
    }
    {
        // Takes branches that touch the bus at either end. The inner joins leave out a branch when
        // one of its end buses has no Bus row.
        tq::db::Statement st = db.Prepare(
            "SELECT Branch.FromBus, Branch.ToBus, F.Name, F.BaseKV, F.Type, T.Name, T.BaseKV, T.Type, Branch.Status, "
            "Branch.Ratio, Branch.PhaseShiftUB, Branch.DCLineNumber, Branch.CKT FROM Branch "
            "INNER JOIN Bus AS F ON Branch.FromBus = F.BusID INNER JOIN Bus AS T ON Branch.ToBus = T.BusID "
            "WHERE Branch.FromBus = ?1 OR Branch.ToBus = ?1 ORDER BY Branch.BranchID");
        st.Bind(1, busId);
        while (st.Step()) {
            ViewerBranch b;
            const bool far = st.GetInt64(0) == busId;  // the far end is the to-bus
            // Columns 2 to 4 hold name, kV and type of the from-bus, 5 to 7 those of the to-bus; o
            // picks the group of the far end.
            const int o = far ? 5 : 2;
            b.farBus = far ? st.GetInt64(1) : st.GetInt64(0);
            b.farName = st.GetText(o);
            b.farKV = st.IsNull(o + 1) ? 0.0 : st.GetDouble(o + 1);
            b.farType = st.IsNull(o + 2) ? 0 : st.GetInt(o + 2);
            b.inService = st.IsNull(8) || st.GetInt64(8) != 0;  // out of service only when False
            b.symbol = SymbolOf(st.IsNull(9) ? 0.0 : st.GetDouble(9), st.IsNull(10) ? 0.0 : st.GetDouble(10),
                                st.IsNull(11) ? 0 : st.GetInt64(11));
            b.ckt = st.GetText(12);
            bus.branches.push_back(std::move(b));
        }
    }
    {
        // As for branches, a NULL Status counts as in service. The row order fixes each load's
        // slot and the index a hit returns.
        tq::db::Statement st = db.Prepare("SELECT LoadID, Status FROM PSSELoad WHERE BusID = ?1 ORDER BY rowid");
        st.Bind(1, busId);
        while (st.Step()) bus.loads.push_back({st.GetText(0), st.IsNull(1) || st.GetInt64(1) != 0});
    }
    {
        tq::db::Statement st = db.Prepare(
            "SELECT GeneratorID, GeneratorKey, GeneratorName, ServiceStatus FROM Generator WHERE BusID = ?1 "
            "ORDER BY GeneratorKey");
        st.Bind(1, busId);
        while (st.Step())
            bus.generators.push_back({st.GetText(0), st.GetInt64(1), st.GetText(2), st.IsNull(3) || st.GetInt64(3) != 0});
    }
    return bus;
}

// The page and the bus must be the ones drawn, since the result is an index into this bus's
// vectors.
ViewerHit HitTest(const ViewerBus& bus, int page, int x, int y) {
    ViewerHit hit;
    const int first = (page - 1) * viewer::kSlotsPerPage;
    for (int s = 0; s < viewer::kSlotsPerPage; ++s) {
        const int j = first + s;
        const int ly = SlotY(s + 1);
        // The clickable strip runs between x = 4800 and 7300, excluding both, and less than 60
        // twips above or below the slot centre.
        if (j < static_cast<int>(bus.branches.size()) && y > ly - 60 && y < ly + 60 && x > viewer::kBranchX &&
            x < viewer::kBarX)
            hit = {"Branch", j};
    }
    const int nLoads = static_cast<int>(bus.loads.size());
    for (int s = 0; s < viewer::kSlotsPerPage; ++s) {
        const int j = first + s;
        const int ly = SlotY(s + 1);
        // The load symbol points left: its tip is at x = 1800 and its upright side at x = 2220,
        // one radius above and below the slot centre.
        if (j < nLoads && IsPointInTriangle(viewer::kX0 - 1000, ly, viewer::kX0 - 580, ly - viewer::kRadius,
                                            viewer::kX0 - 580, ly + viewer::kRadius, x, y))
            hit = {"Load", j};
    }
    for (int s = 0; s < viewer::kSlotsPerPage; ++s) {
        // Generators follow the loads in the same slots. With 3 loads, slot 4 of page 1 gives 0 +
        // 3 - 3 = generator 0; a negative j means the slot belongs to a load.
        const int j = first + s - nLoads;
        const int ly = SlotY(s + 1);
        if (j >= 0 && j < static_cast<int>(bus.generators.size()) &&
            std::lround(std::hypot(x - (viewer::kX0 - 790), y - ly)) <= viewer::kRadius)
            hit = {"Generator", j};
    }
    return hit;
}

// The hit must come from HitTest on this same bus, as its index is used unchecked. item is
// overwritten only once the row has been found, so an empty result leaves the caller's previous
// item as it was.
std::string ComponentInfo(tq::db::Connection& db, const ViewerBus& bus, const ViewerHit& hit, ViewerItem& item) {
    if (hit.kind == "Branch") {
        const ViewerBranch& b = bus.branches[static_cast<std::size_t>(hit.index)];
        // The far bus may be stored at either end, so both directions are tried. The item then
        // takes from and to as the row has them, not as seen from the viewed bus.
        tq::db::Statement st = db.Prepare(
            "SELECT FromBus, ToBus, CKT, R, X, B, RateA, RateB, RateC, Ratio, Angle FROM Branch WHERE "
            "(FromBus = ?1 AND ToBus = ?2 AND CKT = ?3) OR (FromBus = ?2 AND ToBus = ?1 AND CKT = ?3)");
        st.Bind(1, bus.busId);
        st.Bind(2, b.farBus);
        st.Bind(3, b.ckt);
        if (!st.Step()) return {};
        item = {};
        item.kind = "Branch";
        item.fromBus = st.GetInt64(0);
        item.toBus = st.GetInt64(1);
        item.ckt = st.GetText(2);
        return "Branch Information:\r\nFrom Bus Id = " + Num(st, 0) + " , To Bus Id = " + Num(st, 1) + " , CKT = '" +
               item.ckt + "'\r\nR = " + Num(st, 3) + " , X = " + Num(st, 4) + " , B = " + Num(st, 5) +
               "\r\nRateA = " + Num(st, 6) + " , RateB = " + Num(st, 7) + " , RateC = " + Num(st, 8) +
               "\r\nRatio = " + Num(st, 9) + " , Angle = " + Num(st, 10);
    }
    if (hit.kind == "Load") {
        const ViewerLoad& l = bus.loads[static_cast<std::size_t>(hit.index)];
        tq::db::Statement st =
            db.Prepare("SELECT BusID, LoadID, PL, QL, IP, IQ, YP, YQ FROM PSSELoad WHERE BusID = ?1 AND LoadID = ?2");
        st.Bind(1, bus.busId);
        st.Bind(2, l.loadId);
        if (!st.Step()) return {};
        item = {};
        item.kind = "Load";
        item.busId = bus.busId;
        item.loadId = l.loadId;
        return "Load Information:\r\nBus ID = " + Num(st, 0) + " , Load ID = '" + st.GetText(1) + "'\r\nPL = " +
               Num(st, 2) + " , QL = " + Num(st, 3) + "\r\nIP = " + Num(st, 4) + " , IQ = " + Num(st, 5) +
               "\r\nYP = " + Num(st, 6) + " , YQ = " + Num(st, 7);
    }
    if (hit.kind == "Generator") {
        const ViewerGenerator& g = bus.generators[static_cast<std::size_t>(hit.index)];
        tq::db::Statement st = db.Prepare(
            "SELECT Generator.BusID, Generator.GeneratorID, Generator.GeneratorName, Generator.GeneratorType, "
            "Fuel.FuelName, Generator.CommissionDate, Generator.RetirementDate, Generator.InitialDispatch, "
            "Generator.PSSEMaxCap FROM Generator LEFT JOIN Fuel ON Generator.FuelID = Fuel.FuelID "
            "WHERE Generator.GeneratorKey = ?1");
        st.Bind(1, g.key);
        if (!st.Step()) return {};
        const int type = st.IsNull(3) ? 0 : st.GetInt(3);
        // Indexed by GeneratorType. Entry 0 only fills the gap, and the 1..4 check below keeps
        // NULL (read as 0) and unknown types from indexing the array.
        static const char* const names[] = {"", "Thermal", "Hydro", "Pumped Storage", "Hourly Resource"};
        std::string text = "Generator Information:\r\nBus ID = " + Num(st, 0) + " , Generator ID = '" +
                           st.GetText(1) + "'\r\nGenerator Name = " + st.GetText(2) +
                           "\r\nGenerator Type = " + (type >= 1 && type <= 4 ? names[type] : "");
        // Only thermal generators get a fuel. The left join leaves the name NULL when no Fuel row
        // matches, shown as "Not Defined".
        if (type == 1) text += " , Fuel Name = " + (st.IsNull(4) ? std::string("Not Defined") : st.GetText(4));
        // The dates as text: m/d/yyyy, the time only when it is not midnight.
        text += "\r\nCommission Date = " + FormatGeneralDate(st.GetDate(5)) +
                " , Retirement Date = " + FormatGeneralDate(st.GetDate(6)) +
                "\r\nInitial Dispatch = " + Num(st, 7) + " , PSSEMaxCap = " + Num(st, 8);
        item = {};
        item.kind = "Generator";
        item.busId = bus.busId;
        item.generatorId = g.generatorId;
        return text;
    }
    return {};
}

// True is stored as -1, and readers such as LoadViewerBus take any nonzero value as in service. A
// ViewerBus loaded earlier keeps its old inService flags until it is loaded again.
int SetBranchStatus(tq::db::Connection& db, long long bus, long long farBus, const std::string& ckt, bool inService) {
    return db.Execute(
        "UPDATE Branch SET Status = ?1 WHERE (FromBus = ?2 AND ToBus = ?3 AND CKT = ?4) OR "
        "(FromBus = ?3 AND ToBus = ?2 AND CKT = ?4)",
        {inService ? -1 : 0, bus, farBus, ckt});
}

}  // namespace tq::app
