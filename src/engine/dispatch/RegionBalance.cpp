// Control areas: the limit rows of the transactions between regions (their
// balance rows "EBR%d" are built with the other energy balances).
#include "engine/core/TQData.h"
#include "engine/dispatch/DeviceRows.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"

int AddTransactionLimitRows(TQData& data) {
    const NetworkNames& nn = data.m_dispatchRecords.m_network;
    const float base = BaseMVA(data);
    const double penalty = data.TQControl.m_multiAreaPenalty;
    for (int k = 0; k < data.m_multiMarketTransactionCount; ++k) {
        if (std::size_t(k) >= nn.m_transactionColumn.size() || std::size_t(k) >= nn.m_transactionRow.size()) break;
        const MultiMarketTransaction& t = data.MultiMarketTransactionV[std::size_t(k)];
        const int column = nn.m_transactionColumn[std::size_t(k)];
        const int upper = nn.m_transactionRow[std::size_t(k)];
        if (!t.m_active || column < 0 || upper < 0) continue;
        // "TR%d", "TR%dP", "TR%dM"; rows "TRP%d", "TRM%d".
        const int plus = column + 1, minus = column + 2, lower = upper + 1;
        MarkRow(data, upper);
        AddXAItem(data, RowName(data, upper), ColumnName(data, column), 1.0);
        AddXAItem(data, RowName(data, upper), ColumnName(data, plus), -1.0);
        AddRowItem(data, upper, "MAX", double(t.m_amountMax / base));
        MarkColumn(data, column);
        MarkColumn(data, plus);
        MarkRow(data, lower);
        AddXAItem(data, RowName(data, lower), ColumnName(data, column), 1.0);
        AddXAItem(data, RowName(data, lower), ColumnName(data, minus), 1.0);
        AddRowItem(data, lower, "MIN", double(t.m_amountMin / base));
        MarkColumn(data, minus);
        // The flow pays the wheeling charge, each slack the penalty.
        AddColumnItem(data, "OBJ", column, t.m_wheelingCharge);
        AddColumnItem(data, "OBJ", plus, penalty);
        AddColumnItem(data, "OBJ", minus, penalty);
    }
    return 0;
}
