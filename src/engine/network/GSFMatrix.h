// The shift-factor table and its layout lists.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One row per constraint (branch rows, interfaces, selected check lines,
// nomograms), one float32 per column (injection buses, internal DC lines,
// internal phase shifters, load areas).
//
// Stamp() names the table's contents: two tables with the same stamp hold the
// same values (a copy keeps the stamp of its source). Every access that can
// change the table (the non-const accessors) drops the stamp, and the next
// Stamp() hands out a new one, so what is derived from the table can be kept
// for as long as the stamp stays.
//
// Rows are shared between copies: a copy of a table (a data object's stage
// copy, the start-up table the network of the hour keeps, a saved network
// state) costs a pointer per row, and a row is copied only when one of the
// tables sharing it is written through a non-const accessor. That accessor
// makes the row the table's own first, so a reference it returns never writes
// into another table; a reference taken before the table was copied may.
// Several threads may take non-const accessors of the same table at once,
// also of the same row (a row is made the table's own once).
class GSFMatrix {
public:
    using Values = std::vector<float>;

    // One row of the table: its values, possibly shared with other tables.
    class Slot {
    public:
        Slot();
        explicit Slot(Values values);
        Slot(const Slot& other);
        Slot(Slot&& other) noexcept;
        Slot& operator=(const Slot& other);
        Slot& operator=(Slot&& other) noexcept;
        operator const Values&() const { return *m_values; }
        const Values& Get() const { return *m_values; }

    private:
        friend class GSFMatrix;
        std::shared_ptr<Values> m_values;
        // True while no other table holds m_values (a copy clears it on both sides).
        mutable std::atomic<bool> m_own{true};
    };

    GSFMatrix() = default;
    explicit GSFMatrix(std::vector<Values> rows) { Assign(std::move(rows)); }
    GSFMatrix(const GSFMatrix& other);
    GSFMatrix(GSFMatrix&& other) noexcept
        : m_rows(std::move(other.m_rows)), m_stamp(other.m_stamp.exchange(0, std::memory_order_relaxed)) {}
    GSFMatrix& operator=(const GSFMatrix& other);
    GSFMatrix& operator=(GSFMatrix&& other) noexcept;

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    Values& Row(int r) { return OwnRow(Changing().m_rows[static_cast<std::size_t>(r)]); }
    const Values& Row(int r) const { return *m_rows[static_cast<std::size_t>(r)].m_values; }
    Values& operator[](int r) { return Row(r); }
    const Values& operator[](int r) const { return Row(r); }
    // Row r for a writer that sets every value of it: the table's own, with
    // its values as they were when it already was, empty when it was shared
    // (nothing is copied).
    Values& RowToOverwrite(int r);
    // Row r takes the values of `source`'s row (shared until one of them is
    // written); `source` may be this table.
    void ShareRow(int r, const GSFMatrix& source, int sourceRow);
    void Clear() { Changing().m_rows.clear(); }
    // rows x columns, all zero.
    void Resize(int rows, int columns);
    // Rows added are empty; rows kept keep their values.
    void ResizeRows(int rows);
    void AppendRow(Values row) { Changing().m_rows.emplace_back(std::move(row)); }
    // The table becomes `rows`.
    void Assign(std::vector<Values> rows);
    // The rows, moved out (copied where shared); the table is left empty.
    std::vector<Values> TakeRows();
    // The row slots, each read as a `const std::vector<float>&`.
    const std::vector<Slot>& Rows() const { return m_rows; }
    // Whether row r holds the same values object as `other`'s row (shared).
    bool SharesRow(int r, const GSFMatrix& other, int otherRow) const;
    // The values compared.
    bool operator==(const GSFMatrix& other) const;

    // Never 0.
    std::uint64_t Stamp() const;

private:
    GSFMatrix& Changing() {
        m_stamp.store(0, std::memory_order_relaxed);
        return *this;
    }
    static Values& OwnRow(Slot& slot) {
        if (slot.m_own.load(std::memory_order_acquire)) return *slot.m_values;
        return MakeOwn(slot);
    }
    static Values& MakeOwn(Slot& slot);

    std::vector<Slot> m_rows;
    mutable std::atomic<std::uint64_t> m_stamp{0};  // 0: none handed out since the last change
};

struct MonitoredLine {
    std::int32_t m_branchIndex = -1;
    std::int32_t m_work1 = -1;
    std::int32_t m_work2 = -1;
    float m_limit = 0;  // per unit
    std::vector<std::int32_t> m_work;
    float m_baseFlow = 0;  // per unit, from external systems
};

struct RecordedLine {
    std::int32_t m_branchIndex = -1;
    std::int32_t m_work1 = 0;
    float m_limit = 0;  // per unit
    std::int32_t m_work2 = 0;
    float m_baseFlow = 0;  // per unit, from external systems
};

struct TariffBranch {
    std::int32_t m_branchIndex = -1;
    std::int32_t m_work1 = -1;
    std::int32_t m_work2 = -1;
    float m_value1 = 0, m_value2 = 0, m_value3 = 0;
    std::int32_t m_work3 = 0;
    float m_baseFlow = 0;  // per unit, from external systems
};

// Row and column numbering of the shift-factor table.
struct GSFLayout {
    std::vector<MonitoredLine> m_monitoredLines;
    std::vector<RecordedLine> m_recordedLines;
    std::vector<TariffBranch> m_tariffBranches;
    std::vector<int> m_gsfBranches;     // branch index per branch row
    std::vector<int> m_injectionBuses;  // bus index per injection column
    std::vector<int> m_priceBuses;      // price-monitored buses, ascending
    int m_selectedCheckLines = 0;
    int m_totalRows = 0;
    int m_totalColumns = 0;
    std::vector<float> m_columnWork1;
    std::vector<float> m_columnWork2;

    int BranchRows() const { return static_cast<int>(m_gsfBranches.size()); }
    int InjectionColumns() const { return static_cast<int>(m_injectionBuses.size()); }
};
