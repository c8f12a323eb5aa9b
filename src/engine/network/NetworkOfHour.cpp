#include "engine/network/NetworkOfHour.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <numeric>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/Log.h"
#include "engine/network/ColumnInjections.h"
#include "engine/network/ContingencyGSF.h"
#include "engine/network/NetworkModel.h"
#include "engine/network/RowParts.h"
#include "engine/sparse/SparseMatrix.h"

namespace {

using Pattern = InjectionPattern;

bool Grounded(const NetworkData& net, int bus) { return net.m_buses[static_cast<size_t>(bus)].m_reference != 0; }

bool EndsValid(const NetworkData& net, const Branch& br) {
    const int n = static_cast<int>(net.m_buses.size());
    return br.m_fromBusIndex >= 0 && br.m_fromBusIndex < n && br.m_toBusIndex >= 0 && br.m_toBusIndex < n;
}

// Whether the branch is stamped into the B matrix of the hour.
bool InMatrix(const NetworkData& net, const Branch& br) {
    return br.m_type != kBranchDCLine && br.IsModeled(0, net.m_params.m_monteCarlo) && EndsValid(net, br);
}

double StampReactance(float x) { return std::fabs(x) < 1e-6f ? 1e-6 : static_cast<double>(x); }

// The injection pattern of every column of the table, as the base build forms
// its right-hand sides; an empty pattern for a column the build leaves zero.
// A bus column's distributed withdrawal is its island's, kept once in
// `withdrawals` (`shared` holds its index per column, -1 for none): a column
// is then its own pattern plus that withdrawal.
std::vector<Pattern> ColumnPatterns(const NetworkData& net, std::vector<int>& shared, std::vector<Pattern>& withdrawals) {
    const GSFLayout& layout = net.m_layout;
    std::vector<Pattern> patterns(static_cast<size_t>(std::max(layout.m_totalColumns, 0)));
    shared.assign(patterns.size(), -1);
    withdrawals.clear();
    std::vector<int> withdrawalOfIsland;  // by island position
    const bool distributed = UseDistributedReference(net);
    const auto& islands = net.m_sysTopo.Islands();
    for (int c = 0; c < layout.InjectionColumns() && c < static_cast<int>(patterns.size()); ++c) {
        const int bus = layout.m_injectionBuses[static_cast<size_t>(c)];
        const NetworkBus& b = net.m_buses[static_cast<size_t>(bus)];
        const int k = b.m_islandIndex;
        if (k < 0 || k >= static_cast<int>(islands.size()) || islands[static_cast<size_t>(k)].m_id != b.m_islandId) continue;
        if (b.m_reference != 0 && !net.m_params.m_distributedReference) continue;
        if (distributed) {
            if (withdrawalOfIsland.empty()) withdrawalOfIsland.assign(islands.size(), -1);
            int& w = withdrawalOfIsland[static_cast<size_t>(k)];
            if (w < 0) {
                w = static_cast<int>(withdrawals.size());
                withdrawals.push_back(IslandWithdrawal(net, b.m_islandId));
            }
            shared[static_cast<size_t>(c)] = w;
        }
        patterns[static_cast<size_t>(c)] = Pattern{{bus, 1.0}};
    }
    auto twoEnds = [&](int branchIndex, int column, double fromValue) {
        if (column < 0 || column >= static_cast<int>(patterns.size())) return;
        const Branch& br = net.m_branches[static_cast<size_t>(branchIndex)];
        if (!br.IsModeled(0, net.m_params.m_monteCarlo)) return;
        patterns[static_cast<size_t>(column)] = BranchEndsPattern(net, br, fromValue);
    };
    for (const DCLine& line : net.m_dcLines) twoEnds(line.m_branchIndex, line.m_column, -1.0);
    for (const PhaseShifter& shifter : net.m_phaseShifters) twoEnds(shifter.m_branchIndex, shifter.m_column, 1.0);
    // Load-area columns, as the base build forms them.
    for (size_t k = 0; k < net.m_loadAreas.size(); ++k) {
        const NetworkLoadArea& area = net.m_loadAreas[k];
        const bool external = area.m_region >= 0 && area.m_region < static_cast<int>(net.m_regions.size()) &&
                              net.m_regions[static_cast<size_t>(area.m_region)].ExternalSys != 0;
        const int column = area.m_column;
        if (external || column < 0 || column >= static_cast<int>(patterns.size())) continue;
        std::vector<double> rhs;
        int chosen = 0;
        if (AreaColumnWeights(net, static_cast<int>(k), [](const NetworkBusLoad& load) { return load.MW; }, rhs, chosen) < 0) {
            continue;
        }
        patterns[static_cast<size_t>(column)] = AreaColumnPattern(net, rhs, chosen);
    }
    return patterns;
}

// Solves B x = a for one pattern with the kept factorisation; grounded buses
// read 0 afterwards, as in the base build.
bool SolvePattern(const NetworkData& net, SparseMatrix& matrix, const Pattern& pattern, std::vector<double>& x) {
    x.assign(net.m_buses.size(), 0.0);
    for (const auto& [bus, value] : pattern) x[static_cast<size_t>(bus)] += value;
    if (matrix.Solve(x.data(), 1) != kSparseOkay) return false;
    for (size_t j = 0; j < net.m_buses.size(); ++j) {
        if (net.m_buses[j].m_reference != 0) x[j] = 0.0;
    }
    return true;
}

// The branch's incidence in the B matrix: +1 at its from-bus, -1 at its
// to-bus, nothing at a grounded bus.
Pattern Incidence(const NetworkData& net, const Branch& br) {
    Pattern a;
    if (!Grounded(net, br.m_fromBusIndex)) a.emplace_back(br.m_fromBusIndex, 1.0);
    if (!Grounded(net, br.m_toBusIndex)) a.emplace_back(br.m_toBusIndex, -1.0);
    return a;
}

double Dot(const std::vector<double>& x, const Pattern& pattern) {
    double sum = 0;
    for (const auto& [bus, value] : pattern) sum += x[static_cast<size_t>(bus)] * value;
    return sum;
}

double Across(const std::vector<double>& x, const Branch& br) {
    return x[static_cast<size_t>(br.m_fromBusIndex)] - x[static_cast<size_t>(br.m_toBusIndex)];
}

// In-place inverse of a small dense matrix by Gauss-Jordan with partial
// pivoting; false when a pivot is negligible against the matrix's scale.
bool InvertSmall(std::vector<double>& a, int k) {
    double scale = 0;
    for (double v : a) scale = std::max(scale, std::fabs(v));
    if (scale == 0) return false;
    std::vector<double> inv(static_cast<size_t>(k) * k, 0.0);
    for (int i = 0; i < k; ++i) inv[static_cast<size_t>(i) * k + i] = 1.0;
    auto at = [k](std::vector<double>& m, int r, int c) -> double& { return m[static_cast<size_t>(r) * k + c]; };
    for (int col = 0; col < k; ++col) {
        int pivot = col;
        for (int r = col + 1; r < k; ++r) {
            if (std::fabs(at(a, r, col)) > std::fabs(at(a, pivot, col))) pivot = r;
        }
        if (std::fabs(at(a, pivot, col)) < 1e-9 * scale) return false;
        if (pivot != col) {
            for (int c = 0; c < k; ++c) {
                std::swap(at(a, pivot, c), at(a, col, c));
                std::swap(at(inv, pivot, c), at(inv, col, c));
            }
        }
        const double d = at(a, col, col);
        for (int c = 0; c < k; ++c) {
            at(a, col, c) /= d;
            at(inv, col, c) /= d;
        }
        for (int r = 0; r < k; ++r) {
            if (r == col) continue;
            const double f = at(a, r, col);
            if (f == 0) continue;
            for (int c = 0; c < k; ++c) {
                at(a, r, c) -= f * at(a, col, c);
                at(inv, r, c) -= f * at(inv, col, c);
            }
        }
    }
    a.swap(inv);
    return true;
}

// Columns the rebuild cleans of values below 1e-6: injection buses, DC lines
// and phase shifters.
size_t CleanColumns(const NetworkData& net) {
    return static_cast<size_t>(net.m_layout.InjectionColumns()) + net.m_dcLines.size() + net.m_phaseShifters.size();
}

int RowThreads(const NetworkData& net, int rows) { return RowPartThreads(net.m_params.m_threadCount, rows, 64); }

// out[c] = in[c], or 0 where |in[c]| < limit (a NaN is kept), for c < n;
// `out` may be `in`. Four values at a time where the target has SSE2, as
// fast as a plain copy.
void CutBelow(const float* in, float* out, size_t n, float limit) {
    size_t c = 0;
#if defined(__SSE2__)
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 cut = _mm_set1_ps(limit);
    for (; c + 4 <= n; c += 4) {
        const __m128 v = _mm_loadu_ps(in + c);
        const __m128 keep = _mm_cmpnlt_ps(_mm_and_ps(v, magnitude), cut);
        _mm_storeu_ps(out + c, _mm_and_ps(v, keep));
    }
#endif
    for (; c < n; ++c) out[c] = std::fabs(in[c]) < limit ? 0.0f : in[c];
}

// A copy of `from` into `to`, row by row in parallel parts; with a threshold
// (>= 1e-6) every value below it is copied as 0. Without one the rows are
// shared, not copied.
void CopyTable(ThreadTeam* team, const GSFMatrix& from, GSFMatrix& to, int threads, float threshold = 0.0f) {
    to.ResizeRows(from.RowCount());
    if (threshold < 0.000001f) {
        for (int r = 0; r < from.RowCount(); ++r) to.ShareRow(r, from, r);
        return;
    }
    ForRowParts(team, from.RowCount(), threads, [&](int first, int last) {
        for (int r = first; r < last; ++r) {
            // One pass, as a copy.
            const std::vector<float>& in = from[r];
            std::vector<float>& out = to.RowToOverwrite(r);
            out.resize(in.size());
            const float* source = in.data();
            float* target = out.data();
            CutBelow(source, target, in.size(), threshold);
        }
    });
}

void ThresholdTable(ThreadTeam* team, GSFMatrix& table, float threshold, int threads) {
    if (threshold < 0.000001f) return;
    ForRowParts(team, table.RowCount(), threads, [&](int first, int last) {
        for (int r = first; r < last; ++r) CutBelow(table[r].data(), table[r].data(), table[r].size(), threshold);
    });
}

// A row of the table of the hour as a rebuild leaves it: cleaned of values
// below 1e-6 in the first `clean` columns (injection buses, DC lines, phase
// shifters), then cut at the threshold, which zeroes whatever the cleaning
// would.
void FinishRow(std::vector<float>& row, size_t clean, float threshold) {
    if (threshold >= 0.000001f) {
        CutBelow(row.data(), row.data(), row.size(), threshold);
        return;
    }
    CutBelow(row.data(), row.data(), std::min(clean, row.size()), 1e-6f);
}

// FinishRow over every row but those `finished` marks (branch rows finished
// as they were written, which no derived row reads); a rebuild cleans after
// the derived rows were formed, and so do these.
void FinishTable(NetworkData& net, float threshold, int threads, const std::vector<std::uint8_t>& finished) {
    const size_t clean = CleanColumns(net);
    GSFMatrix& table = net.m_gsf;
    ForRowParts(net.m_team, table.RowCount(), threads, [&](int first, int last) {
        for (int r = first; r < last; ++r) {
            if (r < static_cast<int>(finished.size()) && finished[static_cast<size_t>(r)] != 0) continue;
            FinishRow(table[r], clean, threshold);
        }
    });
}

}  // namespace

void ApplyGSFThresholdToRows(GSFMatrix& rows, float threshold, int firstRow) {
    if (threshold < 0.000001f) return;
    for (int r = std::max(firstRow, 0); r < rows.RowCount(); ++r) {
        std::vector<float>& row = rows[r];
        CutBelow(row.data(), row.data(), row.size(), threshold);
    }
}

struct NetworkOfHour::Impl {
    bool m_captured = false;
    // The kept factorisation reproduces the start-up area columns.
    bool m_areaColumnsMatch = false;
    // The cleaned factors of the start-up rows: found (and the rank update
    // usable), not found (a row did not match: never usable), or not sought
    // yet. They are sought when an update first needs them: a run whose
    // branches never change never solves the rows.
    enum class Cleaned { NotSought, Found, NotFound };
    Cleaned m_cleaned = Cleaned::NotSought;
    // What the search reads of the start-up network, kept at the capture:
    // the branch rows of branches in the matrix (row order) with their ends
    // and reactance, the grounded buses, the columns the cleaning ran over,
    // the threads of the capture.
    struct ActiveRow {
        int m_row = 0;
        int m_from = 0, m_to = 0;
        float m_x = 0;
    };
    std::vector<ActiveRow> m_activeRows;
    std::vector<std::uint8_t> m_grounded;
    size_t m_cleanColumns = 0;
    ThreadTeam* m_team = nullptr;
    int m_rowThreads = 1;
    // Shares its rows with the table it was captured from: read only, never
    // written (a non-const access would copy the rows it reads).
    GSFMatrix m_startTable;
    float m_servedThreshold = -1.0f;            // the threshold the cache was cut at
    // The factors of the start-up branch rows that the cleaning zeroed (below
    // 1e-6 in the injection, DC-line and phase-shifter columns), as solved at
    // the capture: row r's entries are [m_cleanedStart[r], m_cleanedStart[r+1])
    // of the column and value lists. An update starts from the uncleaned value,
    // as a rebuild does, and cleans after.
    std::vector<std::size_t> m_cleanedStart;
    std::vector<int> m_cleanedColumn;
    std::vector<float> m_cleanedValue;
    std::unique_ptr<SparseMatrix> m_matrix;     // start-up B matrix, factored
    std::vector<std::uint8_t> m_inMatrix;       // per branch at the capture
    std::vector<float> m_reactance;             // per branch: reactance stamped at the capture
    std::vector<int> m_islands;                 // island labels at the capture
    std::vector<Pattern> m_patterns;            // per column: its own pattern (empty: not solved)
    std::vector<int> m_shared;                  // per column: its withdrawal, or -1
    std::vector<Pattern> m_withdrawals;         // distributed withdrawals, one per island

    // x's product with every withdrawal, then with column c's whole pattern.
    std::vector<double> WithdrawalDots(const std::vector<double>& x) const {
        std::vector<double> dots(m_withdrawals.size());
        for (size_t w = 0; w < dots.size(); ++w) dots[w] = Dot(x, m_withdrawals[w]);
        return dots;
    }
    double ColumnDot(const std::vector<double>& x, size_t c, const std::vector<double>& withdrawalDots) const {
        const int w = m_shared[c];
        return (w >= 0 ? withdrawalDots[static_cast<size_t>(w)] : 0.0) + Dot(x, m_patterns[c]);
    }
    std::vector<std::uint8_t> m_shifterOrDC;    // per branch
    int m_rows = 0, m_columns = 0, m_branchRows = 0;

    // The table of a set of differing branches as a rank-k correction of the
    // start-up branch rows (g: branch rows x k, q and own: k x columns) and
    // its derived rows; a rebuilt table is kept whole.
    struct Entry {
        std::vector<int> m_differing;
        bool m_lowRank = false;
        int m_k = 0;
        std::vector<double> m_g, m_q, m_own;
        GSFMatrix m_table;  // rebuilt: every row; low rank: the rows after the branch rows
    };
    // Tables of earlier availability sets, most recent first.
    std::list<Entry> m_cache;

    int Derive(NetworkData& net, Entry& entry, float threshold, int threads);
    void ApplyBranchRows(NetworkData& net, const Entry& entry, const std::vector<std::uint8_t>& finishNow, float threshold) const;
    bool VerifyAreaColumns(const NetworkData& net);
    void KeepCleaningInputs(const NetworkData& net);
    bool FindCleaned(ThreadTeam* team, int rowThreads);
    bool CleanedFound(ThreadTeam* team, int rowThreads) {
        if (m_cleaned == Cleaned::NotSought) m_cleaned = FindCleaned(team, rowThreads) ? Cleaned::Found : Cleaned::NotFound;
        return m_cleaned == Cleaned::Found;
    }
};

NetworkOfHour::NetworkOfHour() : m_impl(std::make_unique<Impl>()) {}
NetworkOfHour::~NetworkOfHour() = default;

bool NetworkOfHour::Captured() const { return m_impl->m_captured; }

namespace {

// Rows shared with the table in force are counted too.
size_t TableBytes(const GSFMatrix& table) {
    size_t bytes = table.Rows().capacity() * sizeof(GSFMatrix::Slot);
    for (int r = 0; r < table.RowCount(); ++r) bytes += table[r].capacity() * sizeof(float);
    return bytes;
}

}  // namespace

size_t NetworkOfHour::KeptBytes() const {
    const Impl& s = *m_impl;
    size_t bytes = TableBytes(s.m_startTable) + s.m_cleanedStart.capacity() * sizeof(size_t) +
                   s.m_cleanedColumn.capacity() * sizeof(int) + s.m_cleanedValue.capacity() * sizeof(float);
    for (const Pattern& p : s.m_patterns) bytes += sizeof(Pattern) + p.capacity() * sizeof(p[0]);
    for (const Pattern& p : s.m_withdrawals) bytes += sizeof(Pattern) + p.capacity() * sizeof(p[0]);
    bytes += s.m_shared.capacity() * sizeof(int);
    for (const Impl::Entry& e : s.m_cache) {
        bytes += (e.m_g.capacity() + e.m_q.capacity() + e.m_own.capacity()) * sizeof(double) + TableBytes(e.m_table);
    }
    if (m_second) bytes += m_second->KeptBytes();
    return bytes;
}

size_t NetworkOfHour::CleanedFactors() const {
    Impl& s = *m_impl;
    if (s.m_captured && s.m_matrix != nullptr && s.m_areaColumnsMatch) s.CleanedFound(s.m_team, s.m_rowThreads);
    return s.m_cleanedValue.size();
}

NetworkOfHour& NetworkOfHour::SecondReference() {
    if (!m_second) m_second = std::make_unique<NetworkOfHour>();
    return *m_second;
}

void NetworkOfHour::Clear() {
    m_impl = std::make_unique<Impl>();
    m_second.reset();
    m_lastPath = Path::None;
    std::fill(std::begin(m_counts), std::end(m_counts), 0);
}

int NetworkOfHour::Capture(NetworkData& net) {
    // A new start-up state of this reference; the second reference's tables stay.
    std::unique_ptr<NetworkOfHour> second = std::move(m_second);
    Clear();
    m_second = std::move(second);
    Impl& s = *m_impl;
    s.m_captured = true;
    s.m_startTable = net.m_gsf;
    s.m_rows = net.m_gsf.RowCount();
    s.m_columns = net.m_layout.m_totalColumns;
    s.m_branchRows = net.m_layout.BranchRows();
    const size_t branches = net.m_branches.size();
    s.m_inMatrix.assign(branches, 0);
    s.m_reactance.assign(branches, 0.0f);
    s.m_shifterOrDC.assign(branches, 0);
    for (size_t b = 0; b < branches; ++b) {
        const Branch& br = net.m_branches[b];
        s.m_inMatrix[b] = InMatrix(net, br) ? 1 : 0;
        s.m_reactance[b] = br.X;
        s.m_shifterOrDC[b] = br.m_type != kBranchAC ? 1 : 0;
    }
    s.m_islands = MatrixIslandLabels(net);
    if (net.m_buses.empty() || s.m_rows == 0 || net.m_params.m_busLoadDistribution) return 0;
    if (BuildBMatrix(net, s.m_matrix, true, false) != 0) {
        s.m_matrix.reset();
        return 1;
    }
    s.m_patterns = ColumnPatterns(net, s.m_shared, s.m_withdrawals);
    s.m_areaColumnsMatch = s.VerifyAreaColumns(net);
    if (s.m_areaColumnsMatch) s.KeepCleaningInputs(net);
    return 0;
}

void NetworkOfHour::Impl::KeepCleaningInputs(const NetworkData& net) {
    m_activeRows.clear();
    for (int r = 0; r < m_branchRows; ++r) {
        const Branch& row = net.m_branches[static_cast<size_t>(net.m_layout.m_gsfBranches[static_cast<size_t>(r)])];
        if (row.m_type == kBranchDCLine || !InMatrix(net, row)) continue;
        m_activeRows.push_back(ActiveRow{r, row.m_fromBusIndex, row.m_toBusIndex, row.X});
    }
    m_grounded.assign(net.m_buses.size(), 0);
    for (size_t b = 0; b < net.m_buses.size(); ++b) m_grounded[b] = Grounded(net, static_cast<int>(b)) ? 1 : 0;
    m_cleanColumns = std::min(CleanColumns(net), static_cast<size_t>(m_columns));
    m_team = net.m_team;
    m_rowThreads = RowThreads(net, m_branchRows);
}

// Solves every start-up branch row with the kept factorisation (the row is
// the branch's incidence solved, dotted with each column's pattern, over its
// reactance; rows in blocks, in parallel parts, each part with its own copy of
// the factorisation, bit for bit the same) and keeps the factors the cleaning
// zeroed. A row that does not match the start-up table (a table cut at a
// threshold or read from a file of another network) makes the rank update
// unusable. Reads only what the capture kept, so it may run at any later hour.
bool NetworkOfHour::Impl::FindCleaned(ThreadTeam* team, int rowThreads) {
    constexpr int kBlock = 16;
    const size_t clean = m_cleanColumns;
    const size_t n = m_grounded.size();
    const GSFMatrix& startTable = m_startTable;
    std::vector<std::vector<std::pair<int, float>>> cleaned(static_cast<size_t>(m_branchRows));
    std::atomic<bool> matched{true};
    const int blocks = (static_cast<int>(m_activeRows.size()) + kBlock - 1) / kBlock;
    ForRowParts(team, blocks, std::max(1, std::min(rowThreads, blocks)), [&](int firstBlock, int lastBlock) {
        if (firstBlock >= lastBlock) return;
        std::unique_ptr<SparseSolveContext> context = m_matrix->MakeSolveContext();
        if (context == nullptr) {
            matched = false;
            return;
        }
        std::vector<double> x(n * kBlock);
        std::vector<double> f(n);
        for (int block = firstBlock; block < lastBlock && matched; ++block) {
            const int first = block * kBlock;
            const int count = std::min(kBlock, static_cast<int>(m_activeRows.size()) - first);
            std::fill(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n) * count, 0.0);
            for (int j = 0; j < count; ++j) {
                const ActiveRow& row = m_activeRows[static_cast<size_t>(first + j)];
                // The branch's incidence: +1 at its from-bus, -1 at its to-bus, nothing at a grounded bus.
                if (m_grounded[static_cast<size_t>(row.m_from)] == 0) x[static_cast<size_t>(j) * n + static_cast<size_t>(row.m_from)] += 1.0;
                if (m_grounded[static_cast<size_t>(row.m_to)] == 0) x[static_cast<size_t>(j) * n + static_cast<size_t>(row.m_to)] += -1.0;
            }
            if (context->Solve(x.data(), count) != kSparseOkay) {
                matched = false;
                return;
            }
            for (int j = 0; j < count; ++j) {
                const ActiveRow& row = m_activeRows[static_cast<size_t>(first + j)];
                const int r = row.m_row;
                f.assign(x.begin() + static_cast<std::ptrdiff_t>(n) * j, x.begin() + static_cast<std::ptrdiff_t>(n) * (j + 1));
                for (size_t b = 0; b < n; ++b) {
                    if (m_grounded[b] != 0) f[b] = 0.0;
                }
                const std::vector<double> withdrawalDots = WithdrawalDots(f);
                const std::vector<float>& start = startTable[r];
                const size_t end = std::min(clean, start.size());
                std::vector<std::pair<int, float>>& out = cleaned[static_cast<size_t>(r)];
                for (size_t c = 0; c < end; ++c) {
                    if (m_patterns[c].empty()) continue;
                    const double value = ColumnDot(f, c, withdrawalDots) / row.m_x;
                    const double kept = start[c];
                    if (std::fabs(value - kept) > 1e-5 * std::max(1.0, std::fabs(value))) {
                        matched = false;
                        return;
                    }
                    // Below 1e-9 a factor moves no result by more than that
                    // (and the factors that are 0, in rows of radial branches,
                    // solve to noise there): those are not kept.
                    if (kept == 0.0 && std::fabs(value) >= 1e-9) out.emplace_back(static_cast<int>(c), static_cast<float>(value));
                }
            }
        }
    });
    if (!matched) return false;
    m_cleanedStart.assign(static_cast<size_t>(m_branchRows) + 1, 0);
    size_t total = 0;
    for (const auto& row : cleaned) total += row.size();
    m_cleanedColumn.clear();
    m_cleanedValue.clear();
    m_cleanedColumn.reserve(total);
    m_cleanedValue.reserve(total);
    for (int r = 0; r < m_branchRows; ++r) {
        m_cleanedStart[static_cast<size_t>(r)] = m_cleanedColumn.size();
        for (const auto& [column, value] : cleaned[static_cast<size_t>(r)]) {
            m_cleanedColumn.push_back(column);
            m_cleanedValue.push_back(value);
        }
    }
    m_cleanedStart[static_cast<size_t>(m_branchRows)] = m_cleanedColumn.size();
    return true;
}

// The area patterns were formed apart from the build: a solve of each must
// give the start-up table's area columns, otherwise the rank update is not used.
bool NetworkOfHour::Impl::VerifyAreaColumns(const NetworkData& net) {
    std::vector<double> x;
    for (const NetworkLoadArea& area : net.m_loadAreas) {
        const int c = area.m_column;
        if (c < 0 || c >= m_columns) continue;
        if (!SolvePattern(net, *m_matrix, m_patterns[static_cast<size_t>(c)], x)) return false;
        for (int r = 0; r < m_branchRows; ++r) {
            const Branch& br = net.m_branches[static_cast<size_t>(net.m_layout.m_gsfBranches[static_cast<size_t>(r)])];
            if (!InMatrix(net, br)) continue;
            const double value = Across(x, br) / br.X;
            if (std::fabs(value - std::as_const(m_startTable)[r][static_cast<size_t>(c)]) > 1e-5 * std::max(1.0, std::fabs(value))) {
                return false;
            }
        }
    }
    return true;
}

int NetworkOfHour::Refresh(NetworkData& net, float threshold) {
    if (!m_impl->m_captured) Capture(net);  // renews the state: bind it after
    Impl& s = *m_impl;
    if (threshold < 0.000001f) threshold = 0.0f;
    if (threshold != s.m_servedThreshold) {
        // The tables kept were cut at another threshold.
        s.m_cache.clear();
        s.m_servedThreshold = threshold;
    }
    const auto finish = [this, &net](Path path) {
        if (net.m_hasGenerationDistribution) BuildUnitDistributionGSF(net);
        m_lastPath = path;
        ++m_counts[static_cast<int>(path)];
    };
    const bool layoutKept = net.m_layout.m_totalColumns == s.m_columns && net.m_layout.BranchRows() == s.m_branchRows &&
                            net.m_branches.size() == s.m_inMatrix.size();
    std::vector<int> differing;
    if (layoutKept) {
        for (size_t b = 0; b < net.m_branches.size(); ++b) {
            if ((InMatrix(net, net.m_branches[b]) ? 1 : 0) != s.m_inMatrix[b]) differing.push_back(static_cast<int>(b));
        }
    }
    const bool cacheable = layoutKept && !net.m_params.m_busLoadDistribution && s.m_rows == net.m_gsf.RowCount();
    const int threads = RowThreads(net, net.m_gsf.RowCount());
    auto keep = [&](Impl::Entry entry) {
        if (!cacheable) return;
        s.m_cache.push_front(std::move(entry));
        if (static_cast<int>(s.m_cache.size()) > kCacheSize) s.m_cache.pop_back();
    };
    auto rebuild = [&]() {
        GSFMatrix previous = net.m_gsf;
        const int result = BuildGSF(net, 1);  // logs the update line itself
        if (result != 0) {
            // No half-built table stays in force: the hour fails on the
            // previous one.
            net.m_gsf = std::move(previous);
            m_lastPath = Path::Rebuild;
            ++m_counts[static_cast<int>(Path::Rebuild)];
            return 1;
        }
        ThresholdTable(net.m_team, net.m_gsf, threshold, threads);
        if (cacheable) {
            Impl::Entry entry;
            entry.m_differing = differing;
            CopyTable(net.m_team, net.m_gsf, entry.m_table, threads);
            keep(std::move(entry));
        }
        finish(Path::Rebuild);
        return 0;
    };
    if (!cacheable) return rebuild();
    const bool logs = net.m_layout.m_totalRows > 0;
    if (differing.empty()) {
        if (logs) LogInfo("Updating GSF (Generation Shift Factors) ....");
        CopyTable(net.m_team, s.m_startTable, net.m_gsf, threads, threshold);
        finish(Path::StartUp);
        return 0;
    }
    for (auto it = s.m_cache.begin(); it != s.m_cache.end(); ++it) {
        if (it->m_differing != differing) continue;
        if (logs) LogInfo("Updating GSF (Generation Shift Factors) ....");
        s.m_cache.splice(s.m_cache.begin(), s.m_cache, it);
        const Impl::Entry& entry = s.m_cache.front();
        if (entry.m_lowRank) {
            // The branch rows again from their correction, the derived rows as kept.
            const std::vector<std::uint8_t> branchRows(static_cast<size_t>(s.m_branchRows), 1);
            s.ApplyBranchRows(net, entry, branchRows, threshold);
            for (int r = s.m_branchRows; r < s.m_rows; ++r) net.m_gsf.ShareRow(r, entry.m_table, r - s.m_branchRows);
            FinishTable(net, threshold, threads, branchRows);
        } else {
            CopyTable(net.m_team, entry.m_table, net.m_gsf, threads);
        }
        finish(Path::Cache);
        return 0;
    }
    bool lowRank = s.m_areaColumnsMatch && s.m_matrix != nullptr && static_cast<int>(differing.size()) <= kMaxRank;
    for (int b : differing) lowRank = lowRank && s.m_shifterOrDC[static_cast<size_t>(b)] == 0;
    if (lowRank && MatrixIslandLabels(net) != s.m_islands) lowRank = false;
    if (lowRank && !s.CleanedFound(net.m_team, RowThreads(net, s.m_branchRows))) lowRank = false;
    if (!lowRank) return rebuild();
    if (logs) LogInfo("Updating GSF (Generation Shift Factors) ....");
    Impl::Entry entry;
    entry.m_differing = differing;
    const int result = s.Derive(net, entry, threshold, threads);
    if (result == 2) return rebuild();  // near-singular: the islands changed after all
    if (result != 0) return 1;
    keep(std::move(entry));
    finish(Path::LowRank);
    return 0;
}

// The table of the start-up state with the branches `differing` switched:
// B' = B + A S A^T with A the masked incidence columns of those branches and
// S = -1/x for a branch taken out, +1/x for one put in; by the Woodbury
// identity every column's angles move by -Phi (S^-1 + A^T Phi)^-1 A^T theta,
// Phi = B^-1 A, and A^T theta of a column is Phi^T times its pattern (B is
// symmetric). The correction of branch row r in column c is then
// sum_i g[r][i] q[i][c] with g[r][i] = (A_r^T Phi_i) / x_r and q = Z P. The
// entry keeps g, q and P (the own rows of the branches put back) and the
// derived rows. 0 done, 1 failed, 2 singular (islands changed).
int NetworkOfHour::Impl::Derive(NetworkData& net, Entry& entry, float threshold, int threads) {
    const std::vector<int>& differing = entry.m_differing;
    const int k = static_cast<int>(differing.size());
    std::vector<std::vector<double>> phi(static_cast<size_t>(k));
    std::vector<const Branch*> br(static_cast<size_t>(k));
    std::vector<double> invS(static_cast<size_t>(k));
    for (int i = 0; i < k; ++i) {
        const size_t b = static_cast<size_t>(differing[static_cast<size_t>(i)]);
        br[static_cast<size_t>(i)] = &net.m_branches[b];
        const Branch& branch = net.m_branches[b];
        if (!SolvePattern(net, *m_matrix, Incidence(net, branch), phi[static_cast<size_t>(i)])) {
            LogError("Error in solving the shift-factor columns.");
            return 1;
        }
        // Out now (in the start-up matrix): S = -1/x with the reactance stamped
        // then; in now: S = +1/x with the reactance of the hour.
        invS[static_cast<size_t>(i)] = m_inMatrix[b] != 0 ? -StampReactance(m_reactance[b]) : StampReactance(branch.X);
    }
    // M = S^-1 + A^T Phi, then Z = M^-1.
    std::vector<double> z(static_cast<size_t>(k) * k);
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            z[static_cast<size_t>(i) * k + j] = Across(phi[static_cast<size_t>(j)], *br[static_cast<size_t>(i)]) +
                                               (i == j ? invS[static_cast<size_t>(i)] : 0.0);
        }
    }
    if (!InvertSmall(z, k)) return 2;
    // P[i][c] = A_i^T theta_c of the start-up state, for every column.
    const size_t columns = static_cast<size_t>(m_columns);
    entry.m_k = k;
    entry.m_own.assign(static_cast<size_t>(k) * columns, 0.0);
    for (int i = 0; i < k; ++i) {
        const std::vector<double>& f = phi[static_cast<size_t>(i)];
        double* out = entry.m_own.data() + static_cast<size_t>(i) * columns;
        const std::vector<double> withdrawalDots = WithdrawalDots(f);
        for (size_t c = 0; c < columns; ++c) out[c] = ColumnDot(f, c, withdrawalDots);
    }
    // Q = Z P (k x columns): the correction of each column's A^T theta.
    entry.m_q.assign(static_cast<size_t>(k) * columns, 0.0);
    for (int i = 0; i < k; ++i) {
        double* qi = entry.m_q.data() + static_cast<size_t>(i) * columns;
        for (int j = 0; j < k; ++j) {
            const double zij = z[static_cast<size_t>(i) * k + j];
            if (zij == 0) continue;
            const double* pj = entry.m_own.data() + static_cast<size_t>(j) * columns;
            for (size_t c = 0; c < columns; ++c) qi[c] += zij * pj[c];
        }
    }
    // g of every branch row that is in the matrix this hour.
    entry.m_g.assign(static_cast<size_t>(m_branchRows) * k, 0.0);
    for (int r = 0; r < m_branchRows; ++r) {
        const Branch& row = net.m_branches[static_cast<size_t>(net.m_layout.m_gsfBranches[static_cast<size_t>(r)])];
        if (row.m_type == kBranchDCLine || !InMatrix(net, row)) continue;
        for (int i = 0; i < k; ++i) {
            entry.m_g[static_cast<size_t>(r) * k + i] = Across(phi[static_cast<size_t>(i)], row) / row.X;
        }
    }
    entry.m_lowRank = true;
    // Rows after the branch rows are derived again below; the contingency rows
    // start from the start-up table (a build writes the rows it touches), the
    // interface and nomogram rows are written whole.
    GSFMatrix& table = net.m_gsf;
    if (table.RowCount() != m_rows) table.ResizeRows(m_rows);
    const int interfaceEnd = std::min(m_rows, m_branchRows + static_cast<int>(net.m_interfaces.size()));
    for (int r = m_branchRows; r < interfaceEnd; ++r) table.RowToOverwrite(r).resize(std::as_const(m_startTable)[r].size());
    for (int r = interfaceEnd; r < m_rows; ++r) table.ShareRow(r, m_startTable, r);
    // The branch rows no derived row reads are finished as they are written;
    // the others and the derived rows once these are formed.
    std::vector<std::uint8_t> finishNow(static_cast<size_t>(m_branchRows), 1);
    if (std::any_of(net.m_contingencies.begin(), net.m_contingencies.end(), [](const Contingency& cont) { return cont.HasOutage(); })) {
        std::fill(finishNow.begin(), finishNow.end(), 0);
    }
    for (const NetworkInterface& itf : net.m_interfaces) {
        for (const InterfaceMember& member : itf.m_members) {
            if (member.m_branchIndex < 0 || member.m_branchIndex >= static_cast<int>(net.m_branches.size())) continue;
            const int row = net.m_branches[static_cast<size_t>(member.m_branchIndex)].m_gsfRow;
            if (row >= 0 && row < m_branchRows) finishNow[static_cast<size_t>(row)] = 0;
        }
    }
    ApplyBranchRows(net, entry, finishNow, threshold);
    BuildInterfaceGSF(net);
    if (BuildContGSF(net) != 0) return 1;
    BuildNomogramGSF(net, false);
    entry.m_table.ResizeRows(m_rows - m_branchRows);
    for (int r = m_branchRows; r < m_rows; ++r) entry.m_table.ShareRow(r - m_branchRows, table, r);
    FinishTable(net, threshold, threads, finishNow);
    return 0;
}

// The branch rows of an entry's table, before cleaning and threshold: each
// from the start-up row and the correction alone, so the table does not
// depend on the number of threads.
void NetworkOfHour::Impl::ApplyBranchRows(NetworkData& net, const Entry& entry, const std::vector<std::uint8_t>& finishNow,
                                          float threshold) const {
    const int k = entry.m_k;
    const size_t columns = static_cast<size_t>(m_columns);
    GSFMatrix& table = net.m_gsf;
    if (table.RowCount() != m_rows) table.ResizeRows(m_rows);
    std::vector<int> position(net.m_branches.size(), -1);
    for (int i = 0; i < k; ++i) position[static_cast<size_t>(entry.m_differing[static_cast<size_t>(i)])] = i;
    const double* q = entry.m_q.data();
    auto rowOf = [&](int r) {
        const size_t b = static_cast<size_t>(net.m_layout.m_gsfBranches[static_cast<size_t>(r)]);
        const Branch& row = net.m_branches[b];
        const std::vector<float>& start = m_startTable[r];
        // Every value of the row is written below.
        std::vector<float>& out = table.RowToOverwrite(r);
        const size_t n = std::min(columns, start.size());
        out.resize(start.size());
        const int own = position[b];
        if (row.m_type == kBranchDCLine || !InMatrix(net, row) || own >= 0) {
            // A DC line's row holds only its own constant; a branch out
            // this hour has no factors in the solved columns; a branch put
            // back gets its own row from its angles.
            std::copy(start.begin(), start.end(), out.begin());
            if (row.m_type == kBranchDCLine) return;
            if (!InMatrix(net, row)) {
                if (m_inMatrix[b] == 0) return;
                for (size_t c = 0; c < n; ++c) {
                    if (!m_patterns[c].empty()) out[c] = 0.0f;
                }
                return;
            }
            const double* g = entry.m_g.data() + static_cast<size_t>(r) * k;
            const double* p = entry.m_own.data() + static_cast<size_t>(own) * columns;
            for (size_t c = 0; c < n; ++c) {
                if (m_patterns[c].empty()) continue;
                double value = p[c] / row.X;
                for (int i = 0; i < k; ++i) value -= g[i] * q[static_cast<size_t>(i) * columns + c];
                out[c] = static_cast<float>(value);
            }
            return;
        }
        // A row of the start-up matrix: the start-up values less the
        // correction (q is 0 in the columns without a solve).
        const double* g = entry.m_g.data() + static_cast<size_t>(r) * k;
        const float* from = start.data();
        float* to = out.data();
        if (k == 1) {
            const double g0 = g[0];
            for (size_t c = 0; c < n; ++c) to[c] = static_cast<float>(static_cast<double>(from[c]) - g0 * q[c]);
        } else {
            for (size_t c = 0; c < n; ++c) {
                double value = from[c];
                for (int i = 0; i < k; ++i) value -= g[i] * q[static_cast<size_t>(i) * columns + c];
                to[c] = static_cast<float>(value);
            }
        }
        for (size_t c = n; c < start.size(); ++c) to[c] = from[c];
        // The factors the start-up cleaning zeroed, from their solved values.
        const size_t cleanedEnd = m_cleanedStart[static_cast<size_t>(r) + 1];
        for (size_t j = m_cleanedStart[static_cast<size_t>(r)]; j < cleanedEnd; ++j) {
            const size_t c = static_cast<size_t>(m_cleanedColumn[j]);
            double value = m_cleanedValue[j];
            for (int i = 0; i < k; ++i) value -= g[i] * q[static_cast<size_t>(i) * columns + c];
            to[c] = static_cast<float>(value);
        }
    };
    const size_t clean = CleanColumns(net);
    ForRowParts(net.m_team, m_branchRows, RowThreads(net, m_branchRows), [&](int first, int last) {
        for (int r = first; r < last; ++r) {
            rowOf(r);
            if (finishNow[static_cast<size_t>(r)] != 0) FinishRow(table[r], clean, threshold);
        }
    });
}
