// NetworkOfHour: the shift-factor table of the hour's branch availability.
//
// A table depends only on which branches are in the network, so the hourly
// refresh does not rebuild it from scratch. It keeps the start-up table, the
// start-up B matrix's factorisation and each column's injection pattern, and
// derives the table of k differing branches by a rank-k update of the start-up
// state (one solve per differing branch with the kept factorisation, then a
// k x k system), followed by the rows derived from the branch rows (interfaces,
// contingencies, nomograms) and the cleaning of a rebuild. Updates are never
// chained: every table is derived from the start-up one, and a small cache
// keyed by the set of differing branches serves repeated availability sets
// (the end of a maintenance window returns the start-up table itself). A
// cached rank update keeps only its correction (k columns per branch row, k
// rows per column) and the rows derived from the branch rows, so a repeated
// set costs one pass over the table, as a copy would, and the cache costs
// little memory; a rebuilt table is kept whole. The start-up table is kept
// once, as captured, and served with the threshold applied as it is copied.
//
// The start-up table was cleaned of factors below 1e-6; an update from the
// cleaned values would miss by up to 2e-6 where a cleaned factor crosses the
// cleaning band. Each branch row is therefore solved once with the kept
// factorisation and the cleaned factors kept (column and value, only those: a
// small part of the table), so an update starts from the same uncleaned values
// a rebuild solves for and agrees with it to float rounding. The rows are
// solved when an update first needs them, from what the capture kept (the
// start-up table shares its rows with the table captured, which a write to
// that table does not change): a run whose branches never change never solves
// them.
//
// The full rebuild (BuildGSF mode 1) runs when islands split or join, when
// more than kMaxRank branches differ, when a phase shifter or DC line
// changes, with bus-load distributions, or when the start-up table could not
// be matched by the kept factorisation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class GSFMatrix;
struct NetworkData;

class NetworkOfHour {
public:
    enum class Path { None, StartUp, Cache, LowRank, Rebuild };
    static constexpr int kMaxRank = 8;
    static constexpr int kCacheSize = 4;

    NetworkOfHour();
    ~NetworkOfHour();
    NetworkOfHour(const NetworkOfHour&) = delete;
    NetworkOfHour& operator=(const NetworkOfHour&) = delete;

    bool Captured() const;
    // Takes the table in `net` (built for the branch availability now in
    // `net`) as the start-up table and factorises its B matrix. 0, or 1 when
    // the matrix cannot be built (the refresh then always rebuilds).
    int Capture(NetworkData& net);
    // Brings net.m_gsf to the branch availability now in `net`, logging what
    // the rebuild logs, with factors below `threshold` set to 0 (none below
    // 1e-6). 0, or 1 when the rebuild failed (the table is then unusable and
    // the caller fails the hour).
    int Refresh(NetworkData& net, float threshold = 0.0f);
    // Forgets the start-up state and the cache (a new case layout).
    void Clear();
    // The tables of the same network with the second reference bus as swing
    // bus (a case with a bus of Type 0), kept apart from these.
    NetworkOfHour& SecondReference();

    Path LastPath() const { return m_lastPath; }
    // Bytes held for the refresh: start-up table, cleaned factors, column
    // patterns, cache (the second reference's tables included).
    std::size_t KeptBytes() const;
    // How many start-up factors the cleaning zeroed that the capture kept
    // (sought now when no update has sought them yet).
    std::size_t CleanedFactors() const;
    // How many times each path ran since the capture.
    int Count(Path path) const { return m_counts[static_cast<int>(path)]; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::unique_ptr<NetworkOfHour> m_second;
    Path m_lastPath = Path::None;
    int m_counts[5] = {0, 0, 0, 0, 0};
};

// Every element of every row with |value| < threshold becomes 0 (nothing
// below a threshold of 1e-6). Rows [firstRow, end) only.
void ApplyGSFThresholdToRows(GSFMatrix& rows, float threshold, int firstRow = 0);
