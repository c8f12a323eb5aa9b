// Post-contingency rows of the check lines. A check line's row after the loss
// of tripped branches t1..tk is its base row plus the base rows of the tripped
// branches weighted by the line outage distribution factors N = K (I - A)^-1,
// where A holds the tripped branches' mutual transfer factors and K the check
// lines' transfer factors for them. The network is never refactored.
//
// When (I - A) is singular or its inverse has huge elements, the outage cuts
// part of its island off: the rows are then the base rows with the cut-off
// buses' columns zeroed and the load-area columns corrected for their load
// (multi-branch outages one branch at a time, each step on the rows left by
// the previous one).
//
// Each contingency is computed into rows of its own (the base table is only
// read); rows are then written or appended in contingency and check-line
// order, so numbering, screening and values do not depend on the threads.
#include "engine/network/ContingencyGSF.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/Log.h"
#include "engine/network/NetworkModel.h"

namespace {

// Largest element accepted in (I - A)^-1. For a single tripped branch the inverse is 1 / (1 - t),
// so a transfer factor t of 0.99995 gives 20000 and the outage is handled as one that splits the
// island.
constexpr double kIllConditioned = 10000.0;
constexpr double kSameValue = 0.001;

using Row = std::vector<float>;

// A check line while its contingency is computed.
struct WorkLine {
    int m_type = kCheckLineBranch;
    // Index into m_interfaces or m_branches, depending on m_type. It comes unchecked from the
    // check line, so the helpers below test its range.
    int m_element = -1;
    int m_baseRow = -1;          // the element's row in the base table
    // Lines that are not selected get no post-outage row. Screening of a single-branch outage
    // clears this flag for good.
    bool m_selected = false;
    // Set by the first build for lines worth keeping. ScreenCheckLines reads it instead of
    // m_selected when two or more branches are tripped.
    bool m_kept = false;
    Row* m_out = nullptr;        // the row being built
    bool* m_touched = nullptr;   // set when m_out was written
    // Points at the check line's own flow field, which is written only when flows are asked for.
    float* m_baseFlow = nullptr;
};

// What does not change while the contingencies are computed.
struct SharedInputs {
    // Held by reference, so the network must outlive the inputs and every build made from them.
    const NetworkData& net;
    std::vector<std::vector<int>> busBranches;   // modelled AC branches per bus
    // On the first build rows are appended and numbered, and screening may drop lines; on later
    // builds existing rows are overwritten in place.
    bool first = false;
    bool screening = false;
    float tolerance = 0.01f;
    bool trace = false;
    // Stands in for a base row that does not exist, so that Base can return a reference in every
    // case. Transfer factors read from it are 0.
    Row emptyRow;
};

// Gives -1 for an element index out of range. Base turns that, and any other row number outside
// the table, into the empty row.
int BaseRowOfLine(const NetworkData& net, const ContingencyCheckLine& line) {
    if (line.CheckLineType == kCheckLineInterface) {
        if (line.m_elementIndex < 0 || line.m_elementIndex >= static_cast<int>(net.m_interfaces.size())) return -1;
        return net.m_interfaces[static_cast<size_t>(line.m_elementIndex)].m_gsfRow;
    }
    if (line.m_elementIndex < 0 || line.m_elementIndex >= static_cast<int>(net.m_branches.size())) return -1;
    return net.m_branches[static_cast<size_t>(line.m_elementIndex)].m_gsfRow;
}

// From-bus of a check line's element (an interface: of its first member).
int FromBusOfLine(const NetworkData& net, int type, int element) {
    // The result decides which island a check line is computed with when an outage touches several
    // islands. An interface is placed by its first member alone.
    int branch = element;
    if (type == kCheckLineInterface) {
        if (element < 0 || element >= static_cast<int>(net.m_interfaces.size())) return -1;
        const auto& members = net.m_interfaces[static_cast<size_t>(element)].m_members;
        if (members.empty()) return -1;
        branch = members.front().m_branchIndex;
    }
    if (branch < 0 || branch >= static_cast<int>(net.m_branches.size())) return -1;
    return net.m_branches[static_cast<size_t>(branch)].m_fromBusIndex;
}

// The element's base flow as it is held (a branch's in double), so that a
// post-outage flow is summed before it is rounded to the check line's float.
double ElementBaseFlow(const NetworkData& net, int type, int element) {
    if (type == kCheckLineInterface) {
        if (element < 0 || element >= static_cast<int>(net.m_interfaces.size())) return 0.0;
        return net.m_interfaces[static_cast<size_t>(element)].m_baseFlow;
    }
    if (element < 0 || element >= static_cast<int>(net.m_branches.size())) return 0.0;
    return net.m_branches[static_cast<size_t>(element)].m_baseFlow;
}

// The computation of one contingency.
class ContingencyBuild {
public:
    // Only references are stored for the inputs and the contingency. One object serves one
    // contingency, and its rows, flags and log stay available after Run for the caller to collect.
    ContingencyBuild(const SharedInputs& in, Contingency& cont, bool flows)
        : m_in(in), m_net(in.net), m_cont(cont), m_flows(flows) {}

    // 0, 1 (flows and the outage splits an island) or 2 (island not found).
    int Run();

    // Same index as m_checkLines. WorkLine holds pointers to these elements during Run, so the
    // vector must not be resized before Run ends.
    std::vector<Row> m_rows;           // per check line
    std::vector<char> m_touched;
    // Messages wait here until the caller emits them in contingency order; writing them from the
    // worker threads would mix the contingencies.
    std::vector<std::string> m_log;

private:
    // During a multi-branch outage the overlay hides the table, so each step sees the rows left by
    // the previous one. A returned reference may point into the overlay and does not outlive a
    // change to that entry or the final clear.
    const Row& Base(int row) const {
        auto found = m_overlay.find(row);
        if (found != m_overlay.end()) return found->second;
        if (row < 0 || row >= m_net.m_gsf.RowCount()) return m_in.emptyRow;
        return m_net.m_gsf[row];
    }
    const Row& BranchBase(int branch) const {
        return Base(m_net.m_branches[static_cast<size_t>(branch)].m_gsfRow);
    }
    // Transfer factor of a branch in a row: the from-bus column minus the to-bus column. With 0.5
    // at the from bus and -0.1 at the to bus the result is 0.6. A bus without a column counts as
    // 0. A row that is not empty must be long enough for all bus columns.
    double Transfer(const Row& row, int branch) const {
        if (row.empty()) return 0.0;
        const Branch& br = m_net.m_branches[static_cast<size_t>(branch)];
        const int f = m_net.ColumnOfBus(br.m_fromBusIndex);
        const int t = m_net.ColumnOfBus(br.m_toBusIndex);
        return (f >= 0 ? static_cast<double>(row[static_cast<size_t>(f)]) : 0.0) -
               (t >= 0 ? static_cast<double>(row[static_cast<size_t>(t)]) : 0.0);
    }
    // P = Rl + sum over j of N[j] x (base row of tj), summed in double per column.
    Row PostOutageRow(const Row& rl, const std::vector<int>& tripped, const std::vector<double>& lodf) const {
        // Built in a new vector because rl may be the very row that the result later replaces. For
        // example, a base value of 0.10, a factor of 0.75 and a tripped-branch value of 0.40 give
        // 0.10 + 0.30 = 0.40.
        Row p(rl.size());
        std::vector<const Row*> rows;
        for (int branch : tripped) rows.push_back(&BranchBase(branch));
        for (size_t c = 0; c < rl.size(); ++c) {
            double value = rl[c];
            for (size_t j = 0; j < rows.size(); ++j) {
                // A tripped branch without a base row, or with a shorter one, adds nothing in the
                // columns it lacks.
                if (c < rows[j]->size()) value += lodf[j] * static_cast<double>((*rows[j])[c]);
            }
            // Rounding to float happens once, after the whole sum.
            p[c] = static_cast<float>(value);
        }
        return p;
    }
    void WriteRow(WorkLine& line, Row value) {
        *line.m_out = std::move(value);
        if (line.m_touched != nullptr) *line.m_touched = true;
    }

    int Rows(std::vector<WorkLine*>& lines, const std::vector<int>& tripped, bool top,
             const std::vector<std::vector<int>>* subIslands);
    void RemoveTrippedShare(const WorkLine& line, const std::vector<int>& tripped, const DenseMatrix& x,
                            std::vector<double>& lodf) const;
    int IslandingTop(std::vector<WorkLine*>& lines, const std::vector<int>& tripped);
    void SingleBranch(std::vector<WorkLine*>& lines, int branch, bool top, const std::vector<std::vector<int>>& subs);
    void MultiBranch(std::vector<WorkLine*>& lines, const std::vector<int>& tripped);
    void CutOff(Row& row, const std::vector<std::vector<int>>& subs, int far) const;
    void MarkProcessed(const std::vector<std::vector<int>>& subs);
    std::vector<std::vector<int>> SubIslands(const std::vector<int>& removed) const;
    void GenOutageFactors(std::vector<WorkLine>& lines);
    void Trace(const WorkLine& line, const std::vector<int>& tripped, const std::vector<double>& lodf);

    const SharedInputs& m_in;
    const NetworkData& m_net;
    Contingency& m_cont;
    bool m_flows;
    int m_island = -1;                  // island of the first tripped branch
    std::map<int, Row> m_overlay;       // base rows replaced during a multi-branch outage
    std::vector<char> m_processed;      // buses already cut off by an earlier step
};

// The parts of island m_island cut off by the removed branches: element 0
// stands for the main part (the one holding the island's first bus, whose id
// the island carries) and is left empty; the cut-off parts follow in the order
// of their first bus, each in ascending bus order. Searches start at the ends
// of the removed branches and grow in turn, so the cost follows the size of
// the cut-off parts, not of the island: once every search but one is
// exhausted, the one left is the main part.
std::vector<std::vector<int>> ContingencyBuild::SubIslands(const std::vector<int>& removed) const {
    // The searches form groups through a small union-find: label gives the search that first
    // reached a bus, parent links searches that met, and main marks the group known to be the main
    // part. m_island must be set first.
    const int island = m_island;
    std::vector<int> label(m_net.m_buses.size(), -1);
    // The queue is never shortened, only head moves on. When the searches end it therefore still
    // lists all buses the search reached, which is what the parts are assembled from.
    struct Search {
        std::vector<int> queue;
        size_t head = 0;
    };
    std::vector<Search> searches;
    std::vector<int> parent;
    auto root = [&parent](int v) {
        while (parent[static_cast<size_t>(v)] != v) v = parent[static_cast<size_t>(v)] = parent[static_cast<size_t>(parent[static_cast<size_t>(v)])];
        return v;
    };
    for (int branch : removed) {
        const Branch& br = m_net.m_branches[static_cast<size_t>(branch)];
        for (int end : {br.m_fromBusIndex, br.m_toBusIndex}) {
            // An end in another island is ignored, and branches sharing a bus start one search
            // there, not two.
            if (m_net.m_buses[static_cast<size_t>(end)].m_islandId != island || label[static_cast<size_t>(end)] >= 0) continue;
            label[static_cast<size_t>(end)] = static_cast<int>(searches.size());
            parent.push_back(static_cast<int>(searches.size()));
            searches.push_back(Search{{end}, 0});
        }
    }
    std::vector<char> main(searches.size(), 0);
    for (;;) {
        // Groups still growing, and whether the main part is known.
        int open = 0;
        // Groups already known as main are left out of the count, since their buses are not needed
        // in the result. Several searches can belong to one group, which is why the group grows as
        // long as one of its queues has buses left.
        bool mainKnown = false;
        std::vector<char> seen(searches.size(), 0);
        for (size_t g = 0; g < searches.size(); ++g) {
            const int r = root(static_cast<int>(g));
            if (main[static_cast<size_t>(r)] != 0) mainKnown = true;
            if (main[static_cast<size_t>(r)] != 0 || seen[static_cast<size_t>(r)] != 0) continue;
            bool growing = false;
            for (size_t h = 0; h < searches.size(); ++h) {
                if (root(static_cast<int>(h)) == r && searches[h].head < searches[h].queue.size()) growing = true;
            }
            seen[static_cast<size_t>(r)] = 1;
            open += growing ? 1 : 0;
        }
        // If the main part is still unknown and one group is left growing, that group must be it.
        // If the main part is already known, the last growing group is a cut-off part and has to
        // be searched to its end, or its bus list would be incomplete.
        if (open == 0 || (open == 1 && !mainKnown)) {
            if (open == 1) {
                for (size_t g = 0; g < searches.size(); ++g) {
                    const int r = root(static_cast<int>(g));
                    if (searches[g].head < searches[g].queue.size() && main[static_cast<size_t>(r)] == 0) main[static_cast<size_t>(r)] = 1;
                }
            }
            break;
        }
        for (size_t g = 0; g < searches.size(); ++g) {
            Search& search = searches[g];
            int r = root(static_cast<int>(g));
            // One bus per search and round keeps the searches in step, so a large main part is not
            // explored much further than the small parts need.
            if (main[static_cast<size_t>(r)] != 0 || search.head >= search.queue.size()) continue;
            const int bus = search.queue[search.head++];
            // The island carries the id of its first bus, so reaching that bus proves that the
            // group is the main part and its search can stop.
            if (bus == island) {
                main[static_cast<size_t>(r)] = 1;
                continue;
            }
            for (int branch : m_in.busBranches[static_cast<size_t>(bus)]) {
                // The removed branches are still in the bus lists; following one would join the
                // parts its outage separates.
                if (std::find(removed.begin(), removed.end(), branch) != removed.end()) continue;
                const Branch& br = m_net.m_branches[static_cast<size_t>(branch)];
                const int other = br.m_fromBusIndex == bus ? br.m_toBusIndex : br.m_fromBusIndex;
                const int owner = label[static_cast<size_t>(other)];
                if (owner < 0) {
                    label[static_cast<size_t>(other)] = static_cast<int>(g);
                    search.queue.push_back(other);
                } else {
                    const int o = root(owner);
                    if (o != r) {
                        // Two searches met, so they are in the same part. The main mark has to
                        // move to the surviving root, and r is updated so that the bus's remaining
                        // neighbours are compared with the merged group.
                        const int keep = std::min(o, r), drop = std::max(o, r);
                        parent[static_cast<size_t>(drop)] = keep;
                        main[static_cast<size_t>(keep)] = main[static_cast<size_t>(keep)] | main[static_cast<size_t>(drop)];
                        r = keep;
                    }
                }
            }
        }
    }
    // Element 0 stays empty for the main part, so a size of 1 means that nothing was cut off.
    // Callers start their loops at 1.
    std::vector<std::vector<int>> subs(1);
    std::vector<int> partOfRoot(searches.size(), -1);
    for (size_t g = 0; g < searches.size(); ++g) {
        const int r = root(static_cast<int>(g));
        if (main[static_cast<size_t>(r)] != 0) continue;
        // Several searches can share a root; the first one met creates the part and the others add
        // their buses to it.
        if (partOfRoot[static_cast<size_t>(r)] < 0) {
            partOfRoot[static_cast<size_t>(r)] = static_cast<int>(subs.size());
            subs.emplace_back();
        }
        std::vector<int>& part = subs[static_cast<size_t>(partOfRoot[static_cast<size_t>(r)])];
        part.insert(part.end(), searches[g].queue.begin(), searches[g].queue.end());
    }
    // Ascending order is required by the binary search in SingleBranch.
    for (size_t p = 1; p < subs.size(); ++p) std::sort(subs[p].begin(), subs[p].end());
    // Each part holds at least the bus its search started from, so front() exists. The main part's
    // empty element is kept out of the sort.
    std::sort(subs.begin() + 1, subs.end(), [](const std::vector<int>& a, const std::vector<int>& b) { return a.front() < b.front(); });
    return subs;
}

// The factors logged are those left after RemoveTrippedShare, numbered from 1 in the order of the
// tripped branches.
void ContingencyBuild::Trace(const WorkLine& line, const std::vector<int>& tripped, const std::vector<double>& lodf) {
    std::ostringstream out;
    out << "Contingency name: " << m_cont.Name;
    if (line.m_type == kCheckLineInterface) {
        out << " Check interface name: " << m_net.m_interfaces[static_cast<size_t>(line.m_element)].Name;
    } else {
        out << " Checkline name: " << m_net.m_branches[static_cast<size_t>(line.m_element)].m_nameKey;
    }
    for (size_t i = 0; i < tripped.size(); ++i) {
        out << " Outageline name: " << m_net.m_branches[static_cast<size_t>(tripped[i])].m_nameKey << " LODF"
            << i + 1 << ": " << lodf[i];
    }
    m_log.push_back(out.str());
}

// A tripped branch carries nothing after the outage: its own factor is -1.
// K (I - A)^-1 gives a tripped branch ti the factors X[i] - I instead, which
// would count its flow (scaled by 1 / (1 - its own transfer factor)) in a
// check line that is, or is an interface holding, a tripped branch. With w_i
// the weight of ti in the check line (1 for the branch itself, direction x
// coefficient summed over an interface's members), the line's factors lose
// sum over i of w_i x X[i]; the post-outage row is then the sum of its other
// members' post-outage rows.
void ContingencyBuild::RemoveTrippedShare(const WorkLine& line, const std::vector<int>& tripped, const DenseMatrix& x,
                                          std::vector<double>& lodf) const {
    // Take a check line that is itself the tripped branch, with a transfer factor of 0.6. X is 1 /
    // 0.4 = 2.5 and K X is 0.6 x 2.5 = 1.5; taking off 1 x 2.5 leaves -1, so its post-outage row
    // and flow become zero.
    for (size_t i = 0; i < tripped.size(); ++i) {
        double weight = 0.0;
        if (line.m_type == kCheckLineInterface) {
            if (line.m_element < 0 || line.m_element >= static_cast<int>(m_net.m_interfaces.size())) return;
            for (const InterfaceMember& member : m_net.m_interfaces[static_cast<size_t>(line.m_element)].m_members) {
                if (member.m_branchIndex == tripped[i]) {
                    // Summed because a branch may appear more than once in an interface. A member
                    // with direction -1 and coefficient 0.5 weighs -0.5.
                    weight += static_cast<double>(member.m_direction) * static_cast<double>(member.m_coefficient);
                }
            }
        } else if (line.m_element == tripped[i]) {
            weight = 1.0;
        }
        if (weight == 0.0) continue;
        for (size_t j = 0; j < lodf.size() && j < x[i].size(); ++j) lodf[j] -= weight * x[i][j];
    }
}

// Computes the rows of the given lines for one set of tripped branches. With top set, a split
// island goes on to IslandingTop; without it the call is one step of MultiBranch, which passes a
// single branch and must supply subIslands. Returns 0, or 1 or 2 as Run does.
int ContingencyBuild::Rows(std::vector<WorkLine*>& lines, const std::vector<int>& tripped, bool top,
                           const std::vector<std::vector<int>>* subIslands) {
    const int k = static_cast<int>(tripped.size());
    // Without tripped branches the post-outage rows and flows are simply the base ones.
    if (k == 0) {
        for (WorkLine* line : lines) {
            WriteRow(*line, Base(line->m_baseRow));
            if (m_flows && line->m_baseFlow != nullptr) {
                *line->m_baseFlow = static_cast<float>(ElementBaseFlow(m_net, line->m_type, line->m_element));
            }
        }
        return 0;
    }
    // This is I - A: row i is read from the base row of tripped branch i, column j at the ends of
    // tripped branch j. For one branch with its own transfer factor 0.6 it is the single number
    // 0.4.
    DenseMatrix l(static_cast<size_t>(k), std::vector<double>(static_cast<size_t>(k), 0.0));
    for (int i = 0; i < k; ++i) {
        const Row& ri = BranchBase(tripped[static_cast<size_t>(i)]);
        for (int j = 0; j < k; ++j) {
            l[static_cast<size_t>(i)][static_cast<size_t>(j)] =
                (i == j ? 1.0 : 0.0) - Transfer(ri, tripped[static_cast<size_t>(j)]);
        }
    }
    DenseMatrix x;
    const int status = InvertDenseMatrix(l, x);
    // An exact zero pivot is rare in floating point, so a nearly singular matrix is recognised by
    // the size of its inverse instead.
    const bool ill = status == 0 && IsIllConditioned(x);
    if (status == kDenseSingular || ill) {
        // Flows after a split cannot be had from these factors. Nothing has been written at this
        // point, so the caller finds the lines of this call untouched.
        if (m_flows) return 1;
        if (top) return IslandingTop(lines, tripped);
        SingleBranch(lines, tripped.front(), false, *subIslands);
        return 0;
    }
    if (status != 0) return 0;

    const size_t n = lines.size();
    // One row per check line, one column per tripped branch. Continuing the example, a line with
    // transfer factor 0.3 gets 0.3 x 2.5 = 0.75 as its LODF.
    DenseMatrix kt(n, std::vector<double>(static_cast<size_t>(k), 0.0));
    for (size_t li = 0; li < n; ++li) {
        const Row& rl = Base(lines[li]->m_baseRow);
        for (int j = 0; j < k; ++j) kt[li][static_cast<size_t>(j)] = Transfer(rl, tripped[static_cast<size_t>(j)]);
    }
    DenseMatrix lodf;
    if (MultiplyDenseMatrices(kt, x, lodf) != 0) {
        m_log.push_back("Error: Error to Get the Contingency Transfer PTDF Matrix - Using New Method. ");
        return 0;
    }
    // Filled in check-line order, so of several lines with nearly the same factor the first one
    // stays. It starts empty in every call, including each step of a multi-branch outage.
    std::vector<double> kept;  // |LODF| values kept by the screening of this call
    auto nearKept = [&kept](double a) {
        return std::any_of(kept.begin(), kept.end(), [a](double v) { return std::fabs(a - v) < kSameValue; });
    };
    const bool screening = m_in.screening;
    const double tolerance = m_in.tolerance;
    for (size_t li = 0; li < n; ++li) {
        WorkLine& line = *lines[li];
        if (!line.m_selected) continue;
        // Must come before the screening, the row and the flow, which all use the corrected
        // factors.
        RemoveTrippedShare(line, tripped, x, lodf[li]);
        const std::vector<double>& f = lodf[li];
        if (m_in.trace) Trace(line, tripped, f);
        if (k == 1 && m_in.first && top && screening) {
            // The line is dropped when the outage hardly affects it or when a line with nearly the
            // same factor was kept already. It gets no row, and ScreenCheckLines removes it
            // afterwards.
            const double a = std::fabs(f[0]);
            if (a < tolerance || nearKept(a)) {
                line.m_selected = false;
                continue;
            }
            kept.push_back(a);
        } else if (k == 1 && m_in.first && screening) {
            // A step of a multi-branch outage only marks the line and still writes its row,
            // because the following steps build on that row. One step that passes the test is
            // enough for the line to be kept.
            const double a = std::fabs(f[0]);
            if (a > tolerance && !nearKept(a)) {
                kept.push_back(a);
                line.m_kept = true;
            }
        } else if (k >= 2 && m_in.first) {
            if (screening) {
                // A line is passed over here only if every one of its factors is small. It stays
                // selected but without the kept mark, and with several tripped branches it is the
                // mark that ScreenCheckLines goes by.
                const bool small = std::all_of(f.begin(), f.end(), [tolerance](double v) { return std::fabs(v) <= tolerance; });
                int pairs = 0;
                for (double v : kept) {
                    for (double a : f) pairs += std::fabs(std::fabs(a) - v) < kSameValue ? 1 : 0;
                }
                if (small || pairs == k) continue;
                for (double a : f) kept.push_back(std::fabs(a));
            }
            line.m_kept = true;
        }
        // In a multi-branch step the row read and the row written can be the same overlay entry;
        // the new row is complete before it is moved in.
        WriteRow(line, PostOutageRow(Base(line.m_baseRow), tripped, f));
        // Interface check lines too: their flow is linear in the branch flows alike.
        if (m_flows && line.m_baseFlow != nullptr) {
            // With a base flow of 100, a factor of 0.75 and 200 on the tripped branch, the flow
            // after the outage is 100 + 0.75 x 200 = 250.
            double flow = ElementBaseFlow(m_net, line.m_type, line.m_element);
            for (int j = 0; j < k; ++j) {
                flow += f[static_cast<size_t>(j)] * m_net.m_branches[static_cast<size_t>(tripped[static_cast<size_t>(j)])].m_baseFlow;
            }
            *line.m_baseFlow = static_cast<float>(flow);
        }
    }
    return 0;
}

// Reached only when flows are not asked for, since Rows returns earlier otherwise. It sets
// m_island, which SubIslands relies on, and sizes m_processed, which CutOff and MarkProcessed
// index by bus.
int ContingencyBuild::IslandingTop(std::vector<WorkLine*>& lines, const std::vector<int>& tripped) {
    m_island = m_net.m_buses[static_cast<size_t>(m_net.m_branches[static_cast<size_t>(tripped.front())].m_fromBusIndex)].m_islandId;
    if (m_net.m_sysTopo.FindIsland(m_island) == nullptr) {
        m_log.push_back("Error: Error in setting up the topo elements - Using New Method. ");
        return 2;
    }
    m_processed.assign(m_net.m_buses.size(), 0);
    if (tripped.size() == 1) {
        SingleBranch(lines, tripped.front(), true, SubIslands(tripped));
    } else {
        MultiBranch(lines, tripped);
    }
    return 0;
}

// Subtracts the cut-off buses' area shares, then zeroes their columns (a bus
// without a column of its own uses the far column).
void ContingencyBuild::CutOff(Row& row, const std::vector<std::vector<int>>& subs, int far) const {
    // The subtraction and the zeroing are separate passes because several buses without a column
    // can share the far column. Zeroing it for the first bus would lose the shares of the others.
    for (size_t s = 1; s < subs.size(); ++s) {
        for (int bus : subs[s]) {
            // A bus cut off by an earlier step has had its share taken out already and must not be
            // counted twice.
            if (m_processed[static_cast<size_t>(bus)] != 0) continue;
            const int busLoad = m_net.m_buses[static_cast<size_t>(bus)].m_busLoad;
            if (busLoad < 0 || busLoad >= static_cast<int>(m_net.m_busLoads.size())) continue;
            const NetworkBusLoad& load = m_net.m_busLoads[static_cast<size_t>(busLoad)];
            // Written as a negated comparison so that a share that is not a number is passed over
            // too.
            if (!(load.m_share > 0) || load.m_loadArea < 0 || load.m_loadArea >= static_cast<int>(m_net.m_loadAreas.size())) continue;
            const int column = m_net.ColumnOfBus(bus) >= 0 ? m_net.ColumnOfBus(bus) : far;
            const int areaColumn = m_net.m_loadAreas[static_cast<size_t>(load.m_loadArea)].m_column;
            if (column < 0 || areaColumn < 0 || areaColumn >= static_cast<int>(row.size())) continue;
            // With a share of 0.2, a bus value of 0.5 and an area value of 0.3, the area column
            // becomes 0.3 - 0.1 = 0.2.
            row[static_cast<size_t>(areaColumn)] -= load.m_share * row[static_cast<size_t>(column)];
        }
    }
    for (size_t s = 1; s < subs.size(); ++s) {
        for (int bus : subs[s]) {
            if (m_processed[static_cast<size_t>(bus)] != 0) continue;
            const int column = m_net.ColumnOfBus(bus) >= 0 ? m_net.ColumnOfBus(bus) : far;
            if (column >= 0 && column < static_cast<int>(row.size())) row[static_cast<size_t>(column)] = 0.0f;
        }
    }
}

void ContingencyBuild::MarkProcessed(const std::vector<std::vector<int>>& subs) {
    for (size_t s = 1; s < subs.size(); ++s) {
        for (int bus : subs[s]) m_processed[static_cast<size_t>(bus)] = 1;
    }
}

// Rows for a branch whose loss splits the island: each line keeps its base row apart from the
// columns CutOff changes. In a multi-branch outage that base row is the overlay's, so earlier
// steps are included.
void ContingencyBuild::SingleBranch(std::vector<WorkLine*>& lines, int branch, bool top,
                                    const std::vector<std::vector<int>>& subs) {
    const Branch& br = m_net.m_branches[static_cast<size_t>(branch)];
    // The from end counts as main unless it is found in one of the cut-off parts. The other end is
    // then the far one, and its column stands for cut-off buses that have none of their own.
    bool fromInMain = true;
    for (size_t p = 1; p < subs.size(); ++p) {
        if (std::binary_search(subs[p].begin(), subs[p].end(), br.m_fromBusIndex)) fromInMain = false;
    }
    const int far = m_net.ColumnOfBus(fromInMain ? br.m_toBusIndex : br.m_fromBusIndex);
    for (WorkLine* line : lines) {
        if (!line->m_selected) continue;
        if (m_in.first && m_in.screening && top) {
            // In a screened first build, a single-branch outage that splits its island keeps none
            // of these lines.
            line->m_selected = false;
            continue;
        }
        // A copy, because CutOff changes the row while the base must stay as it is for the other
        // lines.
        Row row = Base(line->m_baseRow);
        if (subs.size() >= 2) CutOff(row, subs, far);
        WriteRow(*line, std::move(row));
    }
    // Only after the last line: CutOff skips marked buses, so marking them earlier would leave the
    // remaining lines uncorrected.
    MarkProcessed(subs);
}

void ContingencyBuild::MultiBranch(std::vector<WorkLine*>& lines, const std::vector<int>& tripped) {
    const size_t n = lines.size();
    const size_t k = tripped.size();
    // The check lines work on copies; the later tripped branches follow them as
    // extra check lines writing into their own base rows.
    std::vector<WorkLine> work;
    work.reserve(n + k);
    for (WorkLine* line : lines) {
        work.push_back(*line);
        // The steps set this mark afresh, and it is copied back to the caller's lines at the end.
        work.back().m_kept = false;
    }
    // Added in descending order so that the next branch to trip is always the last entry.
    // Shortening the active list by one per step then takes out exactly that branch. The first
    // tripped branch needs no entry, as no step comes before it.
    for (size_t j = k; j-- > 1;) {
        const int branch = tripped[j];
        const int row = m_net.m_branches[static_cast<size_t>(branch)].m_gsfRow;
        auto [slot, inserted] = m_overlay.try_emplace(row, Base(row));
        WorkLine extra;
        extra.m_type = kCheckLineBranch;
        extra.m_element = branch;
        extra.m_baseRow = row;
        extra.m_selected = true;
        // The pointer stays valid while more rows are added, since inserting into a std::map does
        // not move its elements.
        extra.m_out = &slot->second;
        work.push_back(extra);
    }
    std::vector<std::vector<int>> last;
    std::vector<int> removed;
    for (size_t i = 0; i < k; ++i) {
        removed.push_back(tripped[i]);
        // Computed from all branches removed so far, not just the current one, because a branch
        // may split the island only after others are gone.
        last = SubIslands(removed);
        std::vector<WorkLine*> active;
        // For n = 5 lines and k = 3 tripped branches, the steps work on 7, 6 and 5 entries. The
        // branch being tripped is not among them, so its row does not change while the others read
        // it.
        for (size_t w = 0; w < n + k - 1 - i; ++w) active.push_back(&work[w]);
        // The status needs no check: without flows and with top false, Rows returns 0 on every
        // path.
        Rows(active, {tripped[i]}, false, &last);
        for (size_t w = 0; w < n; ++w) {
            // The new rows become the base of the next step only after the whole step is done, so
            // that all lines of a step start from the same state.
            if (work[w].m_selected && work[w].m_baseRow >= 0 && *work[w].m_touched) m_overlay[work[w].m_baseRow] = *work[w].m_out;
        }
    }
    // Clears the columns of all buses that the complete outage cuts off, including those marked as
    // processed by earlier steps, which CutOff passes over.
    if (last.size() >= 2) {
        for (size_t w = 0; w < n; ++w) {
            if (!work[w].m_selected || !*work[w].m_touched) continue;
            Row& row = *work[w].m_out;
            for (size_t s = 1; s < last.size(); ++s) {
                for (int bus : last[s]) {
                    const int column = m_net.ColumnOfBus(bus);
                    if (column >= 0 && column < static_cast<int>(row.size())) row[static_cast<size_t>(column)] = 0.0f;
                }
            }
        }
    }
    // The same object may go on to the tripped branches of another island, which must read the
    // base table again.
    m_overlay.clear();
    for (size_t w = 0; w < n; ++w) {
        // Only the flags are copied back. The rows were written through m_out, which points at the
        // same rows as the caller's lines.
        lines[w]->m_kept = work[w].m_kept;
        lines[w]->m_selected = work[w].m_selected;
    }
}

// For each check line and outaged unit, works out the weighted value at the substitute buses. It
// reads the rows just built, so Run calls it after m_touched has been filled.
void ContingencyBuild::GenOutageFactors(std::vector<WorkLine>& lines) {
    const size_t units = m_cont.m_outagedUnitBus.size();
    if (lines.empty() || units == 0) return;
    m_cont.m_unitOutageFactors.assign(lines.size(), std::vector<float>(units, 0.0f));
    // Only for contingencies without a tripped branch; otherwise the branch factors have already
    // decided the selection.
    const bool screening = m_in.screening && m_in.first && m_cont.OutagedBranchCount() == 0;
    for (size_t li = 0; li < lines.size(); ++li) {
        WorkLine& line = lines[li];
        const Row* row = nullptr;
        if (m_touched[li] != 0) {
            row = &m_rows[li];
        } else {
            const int r = m_cont.m_checkLines[li].m_gsfRow;
            // A line without a new row falls back on the row it was given by an earlier build. On
            // the first build there is none, and its factors stay 0.
            if (!m_in.first && r >= 0 && r < m_net.m_gsf.RowCount()) row = &m_net.m_gsf[r];
        }
        // Selection starts again from nothing, and one unit above the tolerance brings the line
        // back. With 0.30 at the unit's bus and 0.10 and 0.20 at two substitutes weighted 0.5
        // each, the difference is 0.15, which passes a tolerance of 0.01.
        if (screening) line.m_selected = false;
        if (row == nullptr) continue;
        auto valueAt = [row, this](int bus) {
            const int c = m_net.ColumnOfBus(bus);
            return c >= 0 && c < static_cast<int>(row->size()) ? static_cast<double>((*row)[static_cast<size_t>(c)]) : 0.0;
        };
        for (size_t j = 0; j < units; ++j) {
            const double a = valueAt(m_cont.m_outagedUnitBus[j]);
            double b = 0.0;
            for (size_t p = 0; p < m_cont.m_substituteBuses.size(); ++p) {
                // A substitute bus without a weight contributes nothing.
                const double weight = p < m_cont.m_substituteWeights.size() ? m_cont.m_substituteWeights[p] : 0.0;
                b += valueAt(m_cont.m_substituteBuses[p]) * weight;
            }
            m_cont.m_unitOutageFactors[li][j] = static_cast<float>(b);
            if (screening && std::fabs(b - a) > m_in.tolerance) line.m_selected = true;
        }
    }
}

// Prepares a work line per check line, computes the rows, then the unit factors, and finally
// writes the flags back. It changes only its own contingency and reads the network, which lets the
// builds run side by side.
int ContingencyBuild::Run() {
    const size_t n = m_cont.m_checkLines.size();
    m_rows.assign(n, Row());
    m_touched.assign(n, 0);
    if (n == 0) return 0;
    const std::vector<int>& tripped = m_cont.m_outagedBranches;
    std::vector<WorkLine> lines(n);
    // A plain array because std::vector<bool> cannot hand out the bool pointers that WorkLine
    // needs.
    std::unique_ptr<bool[]> touchedFlags(new bool[n]());
    for (size_t i = 0; i < n; ++i) {
        ContingencyCheckLine& source = m_cont.m_checkLines[i];
        WorkLine& line = lines[i];
        line.m_type = source.CheckLineType == kCheckLineInterface ? kCheckLineInterface : kCheckLineBranch;
        line.m_element = source.m_elementIndex;
        line.m_baseRow = BaseRowOfLine(m_net, source);
        line.m_selected = source.m_selected != 0;
        // Without tripped branches there is no branch screening to set the mark, so the earlier
        // value is carried over.
        line.m_kept = tripped.empty() ? source.m_kept != 0 : false;
        line.m_out = &m_rows[i];
        line.m_touched = &touchedFlags[i];
        line.m_baseFlow = &source.m_baseFlow;
    }
    int status = 0;
    if (tripped.empty()) {
        std::vector<WorkLine*> all;
        for (WorkLine& line : lines) all.push_back(&line);
        status = Rows(all, tripped, true, nullptr);
    } else {
        // In order of first appearance among the tripped branches, each branch being placed by its
        // from bus.
        std::vector<int> islands;
        for (int branch : tripped) {
            const int id = m_net.m_buses[static_cast<size_t>(m_net.m_branches[static_cast<size_t>(branch)].m_fromBusIndex)].m_islandId;
            if (std::find(islands.begin(), islands.end(), id) == islands.end()) islands.push_back(id);
        }
        if (islands.size() == 1) {
            std::vector<WorkLine*> all;
            for (WorkLine& line : lines) all.push_back(&line);
            status = Rows(all, tripped, true, nullptr);
        } else {
            // Island by island; a check line keeps its own row and position.
            std::vector<char> covered(n, 0);
            for (int island : islands) {
                // Transfer factors between islands play no part here, so each island gets its own
                // smaller matrix, and a split in one does not force the splitting path on the
                // others.
                std::vector<int> part;
                for (int branch : tripped) {
                    const int from = m_net.m_branches[static_cast<size_t>(branch)].m_fromBusIndex;
                    if (m_net.m_buses[static_cast<size_t>(from)].m_islandId == island) part.push_back(branch);
                }
                std::vector<WorkLine*> partLines;
                for (size_t i = 0; i < n; ++i) {
                    const int from = FromBusOfLine(m_net, lines[i].m_type, lines[i].m_element);
                    if (from < 0 || m_net.m_buses[static_cast<size_t>(from)].m_islandId != island) continue;
                    partLines.push_back(&lines[i]);
                    covered[i] = 1;
                }
                m_processed.clear();
                const int result = Rows(partLines, part, true, nullptr);
                // A non-zero status is not reset by a later island that succeeds.
                if (result != 0) status = result;
                if (status == 2) break;
            }
            // A part whose outage splits its island (with `flows`) leaves its
            // lines to the caller's full solution; the others are done.
            for (size_t i = 0; i < n && status != 2; ++i) {
                // What remains are lines outside the affected islands, or without a known from
                // bus. The outage does not change them, so they take their base rows.
                if (covered[i] != 0) continue;
                WriteRow(lines[i], Base(lines[i].m_baseRow));
                if (m_flows && lines[i].m_type == kCheckLineBranch) {
                    *lines[i].m_baseFlow = static_cast<float>(ElementBaseFlow(m_net, kCheckLineBranch, lines[i].m_element));
                }
            }
        }
    }
    // Has to precede GenOutageFactors, which looks at m_touched to choose its rows.
    for (size_t i = 0; i < n; ++i) m_touched[i] = touchedFlags[i] ? 1 : 0;
    if (status != 2 && !m_cont.m_outagedUnitBus.empty()) GenOutageFactors(lines);
    for (size_t i = 0; i < n; ++i) {
        // This is how the screening result reaches the contingency and, through it,
        // ScreenCheckLines.
        m_cont.m_checkLines[i].m_selected = lines[i].m_selected ? 1 : 0;
        m_cont.m_checkLines[i].m_kept = lines[i].m_kept ? 1 : 0;
    }
    return status;
}

// Expands branch-group check lines into their members (without the tripped
// branches) and drops branch check lines naming a tripped branch. Runs once: the
// expanded identifiers are all non-negative. A group that does not exist adds
// its line to `log`, which the caller writes where the contingency's own log
// lines go.
void ExpandCheckLines(NetworkData& net, Contingency& cont, std::vector<std::string>& log) {
    if (cont.m_outagedBranches.empty()) return;
    // Clears marks left by an earlier build, even when there is nothing to expand.
    for (ContingencyCheckLine& line : cont.m_checkLines) line.m_kept = 0;
    // Without a group the list stays as it is, so a check line naming a tripped branch can remain.
    // RemoveTrippedShare then brings its own factor to -1.
    if (std::none_of(cont.m_checkLineIds.begin(), cont.m_checkLineIds.end(), [](int id) { return id < 0; })) return;
    const std::vector<ContingencyCheckLine> oldLines = std::move(cont.m_checkLines);
    const std::vector<int> oldIds = std::move(cont.m_checkLineIds);
    // A moved-from vector has no guaranteed content, so both lists are emptied explicitly before
    // they are filled again.
    cont.m_checkLines.clear();
    cont.m_checkLineIds.clear();
    // Compares branch identifiers, not the indices held in m_outagedBranches.
    auto tripped = [&cont](int id) {
        return std::find(cont.m_outagedBranchIds.begin(), cont.m_outagedBranchIds.end(), id) != cont.m_outagedBranchIds.end();
    };
    for (size_t i = 0; i < oldLines.size(); ++i) {
        const int id = i < oldIds.size() ? oldIds[i] : 0;
        if (id < 0) {
            // A group is named by its negated identifier: -7 refers to group 7.
            auto group = net.m_branchGroups.find(-id);
            if (group == net.m_branchGroups.end()) {
                log.push_back("Error to find branch group: - " + std::to_string(-id));
                continue;
            }
            for (int member : group->second.m_members) {
                if (member < 0 || member >= static_cast<int>(net.m_branches.size())) continue;
                const int branchId = net.m_branches[static_cast<size_t>(member)].BranchID;
                if (tripped(branchId)) continue;
                ContingencyCheckLine line;
                line.m_elementIndex = member;
                line.m_selected = 1;
                line.Rating = -1.0f;
                line.CheckLineType = kCheckLineBranch;
                // Both lists grow together, since an identifier belongs to the check line at the
                // same position.
                cont.m_checkLineIds.push_back(branchId);
                cont.m_checkLines.push_back(std::move(line));
            }
        } else if (oldLines[i].CheckLineType == kCheckLineInterface || !tripped(id)) {
            // An interface's identifier is an interface id: only a branch
            // check line can name a tripped branch.
            ContingencyCheckLine line = oldLines[i];
            line.m_selected = 1;
            cont.m_checkLineIds.push_back(id);
            cont.m_checkLines.push_back(std::move(line));
        }
    }
}

// Lists each branch under both of its end buses, so a search can cross it from either side. DC
// lines and branches that are not modelled are left out, because they do not hold an AC island
// together.
std::vector<std::vector<int>> ModelledBusBranches(const NetworkData& net) {
    std::vector<std::vector<int>> lists(net.m_buses.size());
    const int busCount = static_cast<int>(net.m_buses.size());
    for (size_t i = 0; i < net.m_branches.size(); ++i) {
        const Branch& br = net.m_branches[i];
        if (br.m_type == kBranchDCLine || !br.IsModeled(0, net.m_params.m_monteCarlo)) continue;
        if (br.m_fromBusIndex < 0 || br.m_toBusIndex < 0 || br.m_fromBusIndex >= busCount || br.m_toBusIndex >= busCount) continue;
        lists[static_cast<size_t>(br.m_fromBusIndex)].push_back(static_cast<int>(i));
        lists[static_cast<size_t>(br.m_toBusIndex)].push_back(static_cast<int>(i));
    }
    return lists;
}

// Copies the flags and settings, so the builds keep using these values when the network's
// screening flag is cleared later. The branch lists reflect the network at the time of the call.
SharedInputs MakeInputs(const NetworkData& net) {
    SharedInputs in{net, ModelledBusBranches(net), false, false, 0.01f, false, Row()};
    in.first = net.m_gsfFirstBuild;
    in.screening = net.m_params.m_screenContingencies;
    in.tolerance = net.m_params.m_odfTolerance;
    in.trace = net.m_params.m_param9008 != 0;
    return in;
}

void EmitLog(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (line.rfind("Error: ", 0) == 0) {
            // Removes the 7 characters of the prefix and the last character, which in this file's
            // error messages is a trailing space.
            LogError(line.substr(7, line.size() - 8));
        } else {
            LogQuiet(line);
        }
    }
}

// Keeps, under screening, what the first build selected: one tripped branch
// (or none) its selected lines, several their kept lines.
void ScreenCheckLines(Contingency& cont, std::vector<Row>& rows, std::vector<char>& touched) {
    // After a single-branch outage the dropped lines are no longer selected. With several branches
    // they stay selected and only lack the kept mark.
    const bool byKept = cont.OutagedBranchCount() >= 2;
    std::vector<ContingencyCheckLine> lines;
    std::vector<int> ids;
    std::vector<Row> keptRows;
    std::vector<char> keptTouched;
    std::vector<std::vector<float>> factors;
    // Unit factors exist only for contingencies with outaged units. The sizes have to be compared
    // before the check lines are replaced below.
    const bool withFactors = cont.m_unitOutageFactors.size() == cont.m_checkLines.size();
    for (size_t i = 0; i < cont.m_checkLines.size(); ++i) {
        const ContingencyCheckLine& line = cont.m_checkLines[i];
        if ((byKept ? line.m_kept : line.m_selected) == 0) continue;
        lines.push_back(line);
        lines.back().m_selected = 1;
        if (withFactors) factors.push_back(std::move(cont.m_unitOutageFactors[i]));
        if (i < cont.m_checkLineIds.size()) ids.push_back(cont.m_checkLineIds[i]);
        // Rows, flags, identifiers and factors are filtered in the same pass, so an index still
        // means the same line in all of them.
        keptRows.push_back(std::move(rows[i]));
        keptTouched.push_back(touched[i]);
    }
    cont.m_checkLines = std::move(lines);
    cont.m_checkLineIds = std::move(ids);
    if (withFactors) cont.m_unitOutageFactors = std::move(factors);
    rows = std::move(keptRows);
    touched = std::move(keptTouched);
}

int ThreadCount(const NetworkData& net, int items) {
    int threads = net.m_params.m_threadCount;
    // hardware_concurrency may return 0 when the number is unknown, hence the lower limit of 1.
    if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // No more threads than contingencies: 16 available threads and 3 contingencies give 3.
    return std::max(1, std::min(threads, items));
}

}  // namespace

// Gauss-Jordan elimination with row pivoting: the steps that turn a copy of m into the identity
// turn the identity in x into the inverse. Returns 0, 1 if m is not square, or kDenseSingular, in
// which case x is only partly worked out.
int InvertDenseMatrix(const DenseMatrix& m, DenseMatrix& x) {
    const size_t n = m.size();
    for (const auto& row : m) {
        if (row.size() != n) {
            LogError("The Size of Source and Inverse Matrix is Different.");
            return 1;
        }
    }
    DenseMatrix a = m;
    x.assign(n, std::vector<double>(n, 0.0));
    for (size_t i = 0; i < n; ++i) x[i][i] = 1.0;
    for (size_t c = 0; c < n; ++c) {
        // Taking the largest remaining element of the column keeps the rounding errors small and
        // avoids dividing by zero as long as the column has another non-zero value.
        size_t pivot = c;
        for (size_t r = c + 1; r < n; ++r) {
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        }
        // Only an exact zero is caught here. Callers use IsIllConditioned on the result for
        // matrices that are nearly singular.
        if (a[pivot][c] == 0.0) return kDenseSingular;
        std::swap(a[c], a[pivot]);
        std::swap(x[c], x[pivot]);
        // Saved because the loop overwrites a[c][c] itself; dividing by the element directly would
        // divide the later columns by 1.
        const double d = a[c][c];
        for (size_t k = 0; k < n; ++k) {
            a[c][k] /= d;
            x[c][k] /= d;
        }
        for (size_t r = 0; r < n; ++r) {
            if (r == c || a[r][c] == 0.0) continue;
            // Saved for the same reason: the element becomes 0 when k reaches c.
            const double f = a[r][c];
            for (size_t k = 0; k < n; ++k) {
                a[r][k] -= f * a[c][k];
                x[r][k] -= f * x[c][k];
            }
        }
    }
    return 0;
}

// Returns 1 if the columns of a do not match the rows of b. c is cleared before a and b are read,
// so it must not be either of them.
int MultiplyDenseMatrices(const DenseMatrix& a, const DenseMatrix& b, DenseMatrix& c) {
    const size_t inner = b.size();
    for (const auto& row : a) {
        if (row.size() != inner) {
            LogError("Matrix A and B can not be multiplied.");
            return 1;
        }
    }
    const size_t columns = inner == 0 ? 0 : b.front().size();
    c.assign(a.size(), std::vector<double>(columns, 0.0));
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t p = 0; p < inner; ++p) {
            for (size_t j = 0; j < columns && j < b[p].size(); ++j) c[i][j] += a[i][p] * b[p][j];
        }
    }
    return 0;
}

bool IsIllConditioned(const DenseMatrix& m) {
    for (const auto& row : m) {
        for (double v : row) {
            if (std::fabs(v) > kIllConditioned) return true;
        }
    }
    return false;
}

// Works in three stages: check lines are expanded one after the other, the contingencies are
// computed on several threads, and the results go into the table in contingency order. Returns 1
// if an island could not be found, otherwise 0.
int BuildContGSF(NetworkData& net) {
    const int count = static_cast<int>(net.m_contingencies.size());
    // Contingencies without a tripped branch have no rows to build (the
    // inputs shared by the builds cost a pass over the network).
    if (std::none_of(net.m_contingencies.begin(), net.m_contingencies.end(), [](const Contingency& cont) { return cont.HasOutage(); })) {
        // Screening belongs to the first build alone, so it is switched off even when there was
        // nothing to build.
        if (net.m_gsfFirstBuild) net.m_params.m_screenContingencies = false;
        return 0;
    }
    std::vector<std::vector<std::string>> expansionLogs(static_cast<size_t>(count));
    // The messages are held back so that they come out together with those of the same
    // contingency's build.
    for (int j = 0; j < count; ++j) {
        Contingency& cont = net.m_contingencies[static_cast<size_t>(j)];
        if (cont.HasOutage()) ExpandCheckLines(net, cont, expansionLogs[static_cast<size_t>(j)]);
    }
    const SharedInputs in = MakeInputs(net);
    std::vector<std::unique_ptr<ContingencyBuild>> builds(static_cast<size_t>(count));
    std::vector<int> results(static_cast<size_t>(count), 0);
    // Each index is handed to exactly one worker, so a contingency and its entries in results and
    // builds are written by a single thread and need no lock.
    std::atomic<int> next{0};
    auto worker = [&] {
        for (int j = next++; j < count; j = next++) {
            Contingency& cont = net.m_contingencies[static_cast<size_t>(j)];
            if (!cont.HasOutage()) continue;
            auto build = std::make_unique<ContingencyBuild>(in, cont, false);
            results[static_cast<size_t>(j)] = build->Run();
            builds[static_cast<size_t>(j)] = std::move(build);
        }
    };
    const int threads = ThreadCount(net, count);
    if (threads <= 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        std::vector<std::exception_ptr> errors(static_cast<size_t>(threads));
        for (int t = 0; t < threads; ++t) {
            // t is captured by value because the loop changes it while the threads are already
            // running.
            pool.emplace_back([&, t] {
                try {
                    worker();
                } catch (...) {
                    // An exception leaving a thread's function would end the program, so it is
                    // stored and thrown again on the calling thread.
                    errors[static_cast<size_t>(t)] = std::current_exception();
                }
            });
        }
        // All threads are joined before an error is thrown on, since destroying a std::thread that
        // is still joinable ends the program.
        for (std::thread& thread : pool) thread.join();
        for (const std::exception_ptr& error : errors) {
            if (error) std::rethrow_exception(error);
        }
    }
    // From here on a single thread changes the table. If a contingency stops the run, the rows of
    // those before it stay in the table and those after it are not written.
    for (int j = 0; j < count; ++j) {
        Contingency& cont = net.m_contingencies[static_cast<size_t>(j)];
        ContingencyBuild* build = builds[static_cast<size_t>(j)].get();
        // Contingencies without an outage were never built.
        if (build == nullptr) continue;
        EmitLog(expansionLogs[static_cast<size_t>(j)]);
        EmitLog(build->m_log);
        // The topology of the island could not be prepared: the run stops at
        // this contingency (its log already names the failure).
        if (results[static_cast<size_t>(j)] == 2) return 1;
        std::vector<Row>& rows = build->m_rows;
        std::vector<char>& touched = build->m_touched;
        // Done before rows are numbered, so that dropped lines leave no gaps in the table.
        if (in.first && in.screening) ScreenCheckLines(cont, rows, touched);
        for (size_t i = 0; i < cont.m_checkLines.size(); ++i) {
            ContingencyCheckLine& line = cont.m_checkLines[i];
            if (in.first) {
                // Lines that are not selected keep -1, which later builds take as having no row to
                // update.
                line.m_gsfRow = -1;
                if (line.m_selected == 0) continue;
                if (touched[i] == 0) {
                    // A selected line whose row was not computed still needs a row of its own. It
                    // gets a copy of its base row, or zeros over the full width if it has none.
                    const int base = BaseRowOfLine(net, line);
                    rows[i] = base >= 0 && base < net.m_gsf.RowCount() ? std::as_const(net.m_gsf)[base]
                                                                        : Row(static_cast<size_t>(net.m_layout.m_totalColumns), 0.0f);
                }
                // The number has to be taken before the append: in a table of 120 rows the new row
                // gets number 120 and the next one 121.
                line.m_gsfRow = net.m_gsf.RowCount();
                net.m_gsf.AppendRow(std::move(rows[i]));
            } else if (line.m_selected != 0 && touched[i] != 0 && line.m_gsfRow >= 0 && line.m_gsfRow < net.m_gsf.RowCount()) {
                // The row number does not change on later builds, so other users of it need no
                // update. Lines that were not computed keep their old row.
                net.m_gsf[line.m_gsfRow] = std::move(rows[i]);
            }
        }
    }
    if (in.first) net.m_params.m_screenContingencies = false;
    return 0;
}

// Recomputes one contingency into the rows it already has, without screening or numbering. Returns
// 1 if flows were asked for and the outage splits an island, which leaves the affected lines for a
// full solution. An index out of range, a contingency without check lines and an island not found
// all return 0.
int BuildOneContGSF(NetworkData& net, int contingency, bool flows) {
    if (contingency < 0 || contingency >= static_cast<int>(net.m_contingencies.size())) return 0;
    Contingency& cont = net.m_contingencies[static_cast<size_t>(contingency)];
    if (cont.m_checkLines.empty()) return 0;
    std::vector<std::string> expansionLog;
    ExpandCheckLines(net, cont, expansionLog);
    EmitLog(expansionLog);
    SharedInputs in = MakeInputs(net);
    // Set regardless of the network's state, because this function never appends rows and must not
    // drop lines.
    in.first = false;
    in.screening = false;
    ContingencyBuild build(in, cont, flows);
    const int result = build.Run();
    EmitLog(build.m_log);
    // Leaves the table as it was; the error has been logged just above.
    if (result == 2) return 0;
    for (size_t i = 0; i < cont.m_checkLines.size(); ++i) {
        ContingencyCheckLine& line = cont.m_checkLines[i];
        if (line.m_selected != 0 && build.m_touched[i] != 0 && line.m_gsfRow >= 0 && line.m_gsfRow < net.m_gsf.RowCount()) {
            net.m_gsf[line.m_gsfRow] = std::move(build.m_rows[i]);
        }
    }
    return result;
}

// Adders of up to 1e-6 in size count as zero. With no bus loads at all the flag is true.
void SetNoNILAAdderFlag(NetworkData& net) {
    net.m_noNILAAdder = std::none_of(net.m_busLoads.begin(), net.m_busLoads.end(),
                                     [](const NetworkBusLoad& load) { return std::fabs(load.m_nilaAdder) > 1e-6f; });
}

// True when each bus load has an adder of about 0 and a factor of about 1, or when there are no
// bus loads. A single factor of 1.01 is enough to make it false.
void SetConformingLoadFlag(NetworkData& net) {
    net.m_conformingBusLoads = std::all_of(net.m_busLoads.begin(), net.m_busLoads.end(), [](const NetworkBusLoad& load) {
        return std::fabs(load.m_nilaAdder) <= 1e-6f && std::fabs(load.m_nilaFactor - 1.0f) <= 1e-6f;
    });
}
