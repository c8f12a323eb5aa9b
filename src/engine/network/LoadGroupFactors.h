// Load groups: the bus loads of a group (a load area) that are spread over
// their buses by fixed shares of the group's load. A shift-factor row's flow
// of such a group is the group's load times the row's group factor (the sum
// of the row's entries at the group's buses times their shares), so a flow
// run reads one factor per group in place of every load bus's column.
//
// The shares are made from reference loads (one value per bus load) and an
// hour's loads use them only where they fit: each load within a few float
// roundings of the group's total times its share. A group that does not fit
// keeps its loads in the bus columns for that hour.
#pragma once

#include <cstdint>
#include <vector>

class GSFMatrix;

class LoadGroupShares {
public:
    // Per bus load: its injection column (-1: none) and its group (-1: none);
    // `reference` the loads the shares are made from. A group is usable when
    // its reference loads are finite, none below 0 and their total above 0.
    void Make(const std::vector<int>& column, const std::vector<int>& group, const std::vector<float>& reference);
    // True when Make was last given exactly these (bit for bit).
    bool MadeFrom(const std::vector<int>& column, const std::vector<int>& group,
                  const std::vector<float>& reference) const;

    // Changes with every Make: what was derived from other shares is stale.
    std::uint64_t Generation() const { return m_generation; }
    int GroupCount() const { return static_cast<int>(m_columns.size()); }

    // Every group's columns (each once per group, the shares of its bus loads
    // there added) and shares in one list by column, then group: a row's
    // factors in one pass along it.
    struct Entry {
        int column;
        int group;
        double share;
    };
    const std::vector<Entry>& Entries() const { return m_entries; }

    // Whether an hour's `loads` (one per bus load) fit group g's shares; its
    // total (summed in bus-load order) goes to `total`.
    bool Fits(int g, const std::vector<float>& loads, double& total) const;

private:
    std::uint64_t m_generation = 0;
    std::vector<int> m_loadColumn, m_loadGroup;
    std::vector<float> m_reference;
    std::vector<double> m_loadShare;        // per bus load (0 outside a usable group)
    std::vector<std::uint8_t> m_usable;     // per group
    std::vector<std::vector<int>> m_groupLoads;  // per group, its bus loads
    std::vector<std::vector<int>> m_columns;
    std::vector<std::vector<double>> m_shares;
    std::vector<Entry> m_entries;
};

// Every group's factor of one shift-factor row (`factors`, one per group):
// sum over the group's columns of entry x share, in column order (a column
// past the row's end counts 0).
void LoadGroupRowFactors(const std::vector<float>& row, const LoadGroupShares& shares, double* factors);

// The group factors of a shift-factor table's rows (rows x groups), made row
// by row when first asked for and kept while the table (its stamp) and the
// shares stay. A row's factors are written by one thread; reading them needs
// them made first.
class LoadGroupFactors {
public:
    // Drops every row's factors when the table or the shares changed.
    void Use(std::uint64_t table, int rowCount, std::uint64_t shares, int groups);
    bool Made(int row) const { return m_made[static_cast<std::size_t>(row)] != 0; }
    void Make(const GSFMatrix& table, const LoadGroupShares& shares, int row);
    // The row's factors, one per group (made first).
    const double* Row(int row) const {
        return m_factors.data() + static_cast<std::size_t>(row) * static_cast<std::size_t>(m_groups);
    }
    int RowCount() const { return static_cast<int>(m_made.size()); }

private:
    std::uint64_t m_table = 0, m_sharesKey = 0;
    int m_groups = 0;
    std::vector<double> m_factors;
    std::vector<std::uint8_t> m_made;
};
