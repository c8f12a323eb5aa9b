// The shift-factor table and its layout lists.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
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
class GSFMatrix {
public:
    GSFMatrix() = default;
    GSFMatrix(const GSFMatrix& other) : m_rows(other.m_rows), m_stamp(other.m_stamp.load(std::memory_order_relaxed)) {}
    GSFMatrix(GSFMatrix&& other) noexcept
        : m_rows(std::move(other.m_rows)), m_stamp(other.m_stamp.exchange(0, std::memory_order_relaxed)) {}
    GSFMatrix& operator=(const GSFMatrix& other);
    GSFMatrix& operator=(GSFMatrix&& other) noexcept;

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    std::vector<float>& Row(int r) { return Changing().m_rows[static_cast<std::size_t>(r)]; }
    const std::vector<float>& Row(int r) const { return m_rows[static_cast<std::size_t>(r)]; }
    std::vector<float>& operator[](int r) { return Row(r); }
    const std::vector<float>& operator[](int r) const { return Row(r); }
    void Clear() { Changing().m_rows.clear(); }
    // rows x columns, all zero.
    void Resize(int rows, int columns);
    void AppendRow(std::vector<float> row) { Changing().m_rows.push_back(std::move(row)); }
    std::vector<std::vector<float>>& Rows() { return Changing().m_rows; }
    const std::vector<std::vector<float>>& Rows() const { return m_rows; }
    // The values alone are compared.
    bool operator==(const GSFMatrix& other) const { return m_rows == other.m_rows; }

    // Never 0.
    std::uint64_t Stamp() const;

private:
    GSFMatrix& Changing() {
        m_stamp.store(0, std::memory_order_relaxed);
        return *this;
    }

    std::vector<std::vector<float>> m_rows;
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
