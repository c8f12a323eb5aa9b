/*
 * Replaces the bus loads of a group that keep fixed proportions by one factor per table row.
 * LoadGroupShares::Make turns reference loads into shares and a list sorted by column, Fits tests
 * whether an hour's loads still follow those shares, and LoadGroupRowFactors runs one table row
 * along the list. LoadGroupFactors keeps the results: Use comes first with the current keys and
 * sizes, then Make for a row, and only then may the row be read.
 */
#include "engine/network/LoadGroupFactors.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/network/GSFMatrix.h"

namespace {

// An hour's load fits its share when it lies within four float roundings of
// the group's total times the share: the loads are float values of the
// group's load times fixed shares.
constexpr double kFitTolerance = 4.0 * 5.9604644775390625e-8;

// Comparing bytes makes 0.0 and -0.0 differ and a NaN match the same NaN. Empty vectors are
// settled first, as memcmp must not be given null pointers.
template <class T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

}  // namespace

void LoadGroupShares::Make(const std::vector<int>& column, const std::vector<int>& group,
                           const std::vector<float>& reference) {
    // Counting starts above 0, so 0 keeps meaning that no shares were made, which MadeFrom relies
    // on.
    ++m_generation;
    m_loadColumn = column;
    m_loadGroup = group;
    m_reference = reference;
    const std::size_t n = std::min({column.size(), group.size(), reference.size()});
    int groups = 0;
    // Group numbers serve as indexes, so the highest one sets the sizes. A number below it that no
    // load uses ends with a total of 0 and is marked unusable.
    for (std::size_t k = 0; k < n; ++k) groups = std::max(groups, group[k] + 1);
    std::vector<double> total(static_cast<std::size_t>(groups), 0.0);
    m_usable.assign(static_cast<std::size_t>(groups), 1);
    for (std::size_t k = 0; k < n; ++k) {
        if (group[k] < 0) continue;
        const std::size_t g = static_cast<std::size_t>(group[k]);
        const float v = reference[k];
        // One bad load rules out its whole group, since the other shares are fractions of a total
        // that includes it.
        if (!std::isfinite(v) || v < 0.0f || column[k] < 0) m_usable[g] = 0;
        total[g] += double(v);
    }
    m_loadShare.assign(n, 0.0);
    m_groupLoads.assign(static_cast<std::size_t>(groups), {});
    for (std::size_t k = 0; k < n; ++k) {
        if (group[k] >= 0) m_groupLoads[static_cast<std::size_t>(group[k])].push_back(static_cast<int>(k));
    }
    m_columns.assign(static_cast<std::size_t>(groups), {});
    m_shares.assign(static_cast<std::size_t>(groups), {});
    for (std::size_t g = 0; g < total.size(); ++g) {
        if (!(total[g] > 0.0) || !std::isfinite(total[g])) m_usable[g] = 0;
    }
    // Per group, its columns' shares: the bus loads' shares added per column.
    std::vector<std::vector<std::pair<int, double>>> entries(static_cast<std::size_t>(groups));
    for (std::size_t k = 0; k < n; ++k) {
        if (group[k] < 0 || !m_usable[static_cast<std::size_t>(group[k])]) continue;
        const std::size_t g = static_cast<std::size_t>(group[k]);
        // Reference loads of 30 and 10 total 40 and give the shares 0.75 and 0.25.
        m_loadShare[k] = double(reference[k]) / total[g];
        entries[g].emplace_back(column[k], m_loadShare[k]);
    }
    m_entries.clear();
    for (std::size_t g = 0; g < entries.size(); ++g) {
        // Stable: the shares of one column add in bus-load order.
        std::stable_sort(entries[g].begin(), entries[g].end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [c, share] : entries[g]) {
            // After the sort, loads on one column are neighbours, so looking at the last entry is
            // enough: shares 0.5 and 0.25 on column 7 become one entry of 0.75.
            if (!m_columns[g].empty() && m_columns[g].back() == c) {
                m_shares[g].back() += share;
            } else {
                m_columns[g].push_back(c);
                m_shares[g].push_back(share);
            }
        }
        for (std::size_t j = 0; j < m_columns[g].size(); ++j)
            m_entries.push_back({m_columns[g][j], static_cast<int>(g), m_shares[g][j]});
    }
    // The merge left each pair of column and group once, so there are no ties and the order is
    // fully determined.
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.column != b.column ? a.column < b.column : a.group < b.group; });
}

bool LoadGroupShares::MadeFrom(const std::vector<int>& column, const std::vector<int>& group,
                               const std::vector<float>& reference) const {
    return m_generation != 0 && SameBits(column, m_loadColumn) && SameBits(group, m_loadGroup) &&
           SameBits(reference, m_reference);
}

// The total is meant for use only when this returns true; a failure partway leaves a partial sum
// in it.
bool LoadGroupShares::Fits(int g, const std::vector<float>& loads, double& total) const {
    total = 0.0;
    if (g < 0 || g >= GroupCount() || !m_usable[static_cast<std::size_t>(g)]) return false;
    if (loads.size() != m_loadGroup.size()) return false;
    const std::vector<int>& members = m_groupLoads[static_cast<std::size_t>(g)];
    for (const int k : members) {
        const float v = loads[static_cast<std::size_t>(k)];
        if (!std::isfinite(v) || v < 0.0f) return false;
        total += double(v);
    }
    if (!(total > 0.0) || !std::isfinite(total)) return false;
    for (const int k : members) {
        const double v = loads[static_cast<std::size_t>(k)];
        // The margin scales with the load itself: about 7e-6 for a load of 30. A load above 0 at a
        // bus whose share is 0 therefore never fits.
        if (std::fabs(v - total * m_loadShare[static_cast<std::size_t>(k)]) > kFitTolerance * v) return false;
    }
    return true;
}

void LoadGroupRowFactors(const std::vector<float>& row, const LoadGroupShares& shares, double* factors) {
    for (int g = 0; g < shares.GroupCount(); ++g) factors[g] = 0.0;
    // Each group's sum takes its columns in ascending order.
    for (const LoadGroupShares::Entry& e : shares.Entries()) {
        const std::size_t c = static_cast<std::size_t>(e.column);
        // Entries ascend by column, so the ones that follow lie past the row's end as well.
        if (c >= row.size()) break;
        factors[e.group] += double(row[c]) * e.share;
    }
}

void LoadGroupFactors::Use(std::uint64_t table, int rowCount, std::uint64_t shares, int groups) {
    // Repeating a call with the same keys keeps the rows already made. The sizes count too,
    // because they fix where each row's slice of m_factors lies.
    if (table == m_table && shares == m_sharesKey && groups == m_groups &&
        m_made.size() == static_cast<std::size_t>(std::max(rowCount, 0)))
        return;
    m_table = table;
    m_sharesKey = shares;
    m_groups = groups;
    m_made.assign(static_cast<std::size_t>(std::max(rowCount, 0)), 0);
    m_factors.assign(m_made.size() * static_cast<std::size_t>(std::max(groups, 0)), 0.0);
}

void LoadGroupFactors::Make(const GSFMatrix& table, const LoadGroupShares& shares, int row) {
    const std::vector<float>& values = table.Row(row);
    double* out = m_factors.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_groups);
    // LoadGroupRowFactors writes one value per group of the shares, so with differing counts it
    // could run past this row's slice.
    if (shares.GroupCount() == m_groups) LoadGroupRowFactors(values, shares, out);
    m_made[static_cast<std::size_t>(row)] = 1;
}
