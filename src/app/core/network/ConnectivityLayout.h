// The connectivity viewer's geometry and the commands that do not draw:
// slot positions (twips; 15 twips = 1 pixel), paging, hit tests, the walk
// from bus to bus and the branch status switch.
#pragma once

#include <string>
#include <vector>

namespace tq::db {
class Connection;
}

namespace tq::app {

namespace viewer {
constexpr int kX0 = 2800;          // left side of the main bus box
constexpr int kY0 = 1200;          // top of the main bus box
constexpr int kUnit = 1000;
constexpr int kRadius = 210;       // symbol radius
constexpr int kBranchLength = 2500;
constexpr int kBoxWidth = 2 * kUnit;
constexpr int kBoxHeight = 32 * kRadius;
constexpr int kBarX = kX0 + 9 * kUnit / 2;  // far-bus bars
constexpr int kBranchX = kX0 + 2 * kUnit;   // branch symbols start
constexpr int kSlotsPerPage = 8;
constexpr int kTwipsPerPixel = 15;
constexpr int kBarWidthPixels = 20;
}  // namespace viewer

// y of slot k (1..8): 1620, 2460, ..., 7500.
int SlotY(int slot);
// Pages for n elements on a side (at least 1).
int PageCount(int elements);
struct PageButtons {
    bool up = false;
    bool down = false;
    std::string label;  // "Page\r\n2/3"
};
PageButtons SetPage(int page, int pageCount);

// Whether P lies in the triangle V1 V2 V3 (areas by Heron's formula, summed
// within 0.001).
bool IsPointInTriangle(double x1, double y1, double x2, double y2, double x3, double y3, double px, double py);

// The element (0-based, over all pages) whose far-bus bar is under (x, y),
// or -1: x within half a bar width of the bars, y within a slot's bar.
int FarBusBarHit(int x, int y, int page, int branchCount);

// Current and previous bus: Show moves on, Backward swaps the two.
class ViewerNavigation {
public:
    void Show(long long bus) {
        m_previous = m_current;
        m_current = bus;
    }
    void Backward() { Show(m_previous); }
    long long Current() const { return m_current; }
    long long Previous() const { return m_previous; }

private:
    long long m_current = 0;
    long long m_previous = 0;
};

// What the viewer draws of one bus: the bus, its branches (right side), its
// loads and then its generators (left side), in database order.
enum class BranchSymbol { Line, Transformer, DCLine, PhaseShifter };
struct ViewerBranch {
    long long farBus = 0;
    std::string farName;
    double farKV = 0.0;
    int farType = 0;
    bool inService = true;
    BranchSymbol symbol = BranchSymbol::Line;
    std::string ckt;
};
struct ViewerLoad {
    std::string loadId;
    bool inService = true;
};
struct ViewerGenerator {
    std::string generatorId;
    long long key = 0;
    std::string name;
    bool inService = true;
};
struct ViewerBus {
    bool found = false;
    long long busId = 0;
    std::string name;
    double baseKV = 0.0;
    int type = 0;
    std::string caption;  // the box's label: name, ID, kV, Type, Area, Region
    std::string info;     // "MainBus Information: " ...
    std::vector<ViewerBranch> branches;
    std::vector<ViewerLoad> loads;
    std::vector<ViewerGenerator> generators;
    // Pages of the larger side (branches, or loads and generators).
    int Pages() const;
};
// Transformer (Ratio not 0, no phase shift), else DC line, else phase
// shifter, else a plain line.
BranchSymbol SymbolOf(double ratio, double phaseShiftUB, long long dcLineNumber);
ViewerBus LoadViewerBus(tq::db::Connection& db, long long busId);

// The element under a click on page `page` (twips): branches first, then
// loads, then generators; the last one tested wins. kind "" when none.
struct ViewerHit {
    std::string kind;  // "Branch", "Load", "Generator"
    int index = -1;    // into the bus's branches, loads or generators
};
ViewerHit HitTest(const ViewerBus& bus, int page, int x, int y);
// The text the information box shows for a hit, and the element it names
// (ConnViewerItem); empty text when the row is gone.
struct ViewerItem {
    std::string kind;  // "Bus", "Branch", "Load", "Generator" or ""
    long long busId = 0;
    std::string generatorId;
    std::string loadId;
    long long fromBus = 0;
    long long toBus = 0;
    std::string ckt;
};
std::string ComponentInfo(tq::db::Connection& db, const ViewerBus& bus, const ViewerHit& hit, ViewerItem& item);

// Switches every branch with that CKT between the two buses, in either
// direction, in (Status true) or out of service.
int SetBranchStatus(tq::db::Connection& db, long long bus, long long farBus, const std::string& ckt, bool inService);

}  // namespace tq::app
