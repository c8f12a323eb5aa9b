// Controllable flows: each phase-shifter shift and DC-line segment flow split
// into a positive and a negative part, the segments of a DC line filling in
// order, and the shifts of parallel phase shifters tied together.
#include <string>

#include "engine/core/TQData.h"
#include "engine/dispatch/DeviceRows.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"

namespace {

// (row, column, 1), (row, plus, -1), (row, minus, 1), (row, "FIX", 0): the
// column equals its positive minus its negative part. `column` is followed by
// its plus and minus columns.
void SplitRow(TQData& data, int row, int column) {
    MarkRow(data, row);
    const std::string name(RowName(data, row));
    AddColumnItem(data, name, column, 1.0);
    AddColumnItem(data, name, column + 1, -1.0);
    AddColumnItem(data, name, column + 2, 1.0);
    AddXAItem(data, name, "FIX", 0.0);
    for (int k = 0; k < 3; ++k) MarkColumn(data, column + k);
}

const Branch* BranchAt(const TQData& data, int index) {
    return index >= 0 && std::size_t(index) < data.BranchV.size() ? &data.BranchV[std::size_t(index)] : nullptr;
}

} // namespace

int AddPhaseShifterRows(TQData& data) {
    const NetworkNames& nn = data.m_dispatchRecords.m_network;
    for (int i = 0; i < data.m_internalShifterCount; ++i) {
        if (std::size_t(i) >= nn.m_shifterRow.size() || nn.m_shifterRow[std::size_t(i)] < 0) continue;
        SplitRow(data, nn.m_shifterRow[std::size_t(i)], nn.m_shifterColumn[std::size_t(i)]);
    }
    const bool monteCarlo = data.TQControl.m_monteCarlo;
    for (int k = 0; k < data.m_parallelShifterCount; ++k) {
        if (std::size_t(k) >= nn.m_parallelShifterRow.size()) break;
        const ParallelShifterPair& p = data.ParallelShifterV[std::size_t(k)];
        if (p.m_first < 0 || p.m_second < 0 || p.m_first >= data.m_internalShifterCount ||
            p.m_second >= data.m_internalShifterCount)
            continue;
        const Branch* first = BranchAt(data, data.InternalShifterV[std::size_t(p.m_first)].m_branchIndex);
        const Branch* second = BranchAt(data, data.InternalShifterV[std::size_t(p.m_second)].m_branchIndex);
        if (!first || !second) continue;
        if (!first->IsModeled(0, monteCarlo) || !second->IsModeled(0, monteCarlo)) continue;
        // A reactance read as 0 is held at its 1e-6 floor (Branch::SetReactance).
        const int row = nn.m_parallelShifterRow[std::size_t(k)];
        MarkRow(data, row);
        const std::string name(RowName(data, row));
        const double coefficient = -double(p.m_sign) * double(first->X) / double(second->X);
        AddColumnItem(data, name, nn.m_shifterColumn[std::size_t(p.m_first)], 1.0);
        AddColumnItem(data, name, nn.m_shifterColumn[std::size_t(p.m_second)], coefficient);
        AddXAItem(data, name, "FIX", 0.0);
    }
    return 0;
}

int AddDCLineRows(TQData& data) {
    const NetworkNames& nn = data.m_dispatchRecords.m_network;
    for (int i = 0; i < data.m_internalDCLineCount; ++i) {
        if (std::size_t(i) >= nn.m_dcRow.size() || std::size_t(i) >= nn.m_dcColumn.size()) break;
        const auto& rows = nn.m_dcRow[std::size_t(i)];
        const auto& columns = nn.m_dcColumn[std::size_t(i)];
        const std::size_t n = std::min(rows.size(), columns.size());
        for (std::size_t s = 0; s < n; ++s) {
            SplitRow(data, rows[s], columns[s]);
            if (s + 1 >= n) continue;
            // "DC%d_%d_1" / "_2": a segment's positive (negative) part is at
            // least the next segment's.
            for (int part = 1; part <= 2; ++part) {
                const int row = rows[s] + part;
                MarkRow(data, row);
                const std::string name(RowName(data, row));
                AddColumnItem(data, name, columns[s] + part, 1.0);
                AddColumnItem(data, name, columns[s + 1] + part, -1.0);
                AddXAItem(data, name, "MIN", 0.0);
            }
        }
    }
    return 0;
}
