// Interface ramp steps: the interface flow of the hour may rise above, or fall
// below, its flow g hours earlier by at most a ramp limit; beyond that a
// penalised slack takes the rest.
#include <string>

#include "engine/core/TQData.h"
#include "engine/dispatch/DeviceRows.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/core/LimitViolation.h"

// Adds soft rows that hold an interface's flow near its flow g hours earlier. AddInterfaceRampRows
// walks the listed interfaces, gives each ramp step in use an up row and a down row with a slack
// of its own, and asks InterfaceReferenceFlow for the earlier flow. That lookup counts back from
// the hour and turns to the previous day's list past midnight: hour 5 with g 3 reads today's entry
// 1, hour 2 with g 3 reads entry 22 of the day before. An entry that is not stored reads as 0.
float InterfaceReferenceFlow(const Interface& f, int hour, int reference) {
    const int d = hour - reference - 1;
    const std::vector<float>& flows = d >= 0 ? f.m_dayFlows : f.m_previousDayFlows;
    const int at = d >= 0 ? d : d + 24;
    return at >= 0 && std::size_t(at) < flows.size() ? flows[std::size_t(at)] : 0.0f;
}

int AddInterfaceRampRows(TQData& data) {
    const CalendarDate& start = data.TQControl.m_startDate;
    const bool startDay = data.m_month == start.GetMonth() && data.m_day == start.GetDay();
    // The study has no earlier hour yet, so there is nothing to ramp from.
    if (startDay && data.m_hour == 1) return 0;
    const NetworkNames& nn = data.m_dispatchRecords.m_network;
    const float base = BaseMVA(data);
    for (int k : data.m_rampPenaltyInterfaces) {
        if (k < 0 || k >= data.m_interfaceCount || std::size_t(k) >= nn.m_interfaceRampRow.size()) continue;
        const Interface& f = data.InterfaceV[std::size_t(k)];
        const int firstRow = nn.m_interfaceRampRow[std::size_t(k)];
        const int firstColumn = nn.m_interfaceRampColumn[std::size_t(k)];
        if (firstRow < 0 || firstColumn < 0 || f.m_gsfRow < 0) continue;
        const bool enforced = data.m_dispatchMode ? f.m_dispatch : f.m_commitment;
        const float maxLimit = enforced ? f.m_hourMaxLimit : 99999.0f;
        const float minLimit = enforced ? f.m_hourMinLimit : -99999.0f;
        const float c = data.m_dispatchRecords.m_interfaceFlows[std::size_t(k)].m_baseLineFlow;
        for (int m = 0; m < f.m_rampEntryCount; ++m) {
            const std::size_t e = std::size_t(m);
            const int g = f.m_hourReference[e];
            // A step whose reference hour is not within the two stored days
            // was refused (with its warning) when the case was read.
            if (!f.m_ifUseRampingPenalty[e] || g < 1 || g > 24) continue;
            // On the first day a step may not reach back before the study: at hour 3 a step of 2
            // hours is kept and one of 3 is skipped.
            if (startDay && g >= data.m_hour) continue;
            // Positions go by the step's index, so a skipped step does not move the others.
            const int up = firstRow + 2 * m, down = up + 1;
            const int upSlack = firstColumn + 2 * m, downSlack = upSlack + 1;
            MarkRow(data, up);
            MarkRow(data, down);
            const std::string upName(RowName(data, up)), downName(RowName(data, down));
            AddViolationCoefficients(data, upName, f.m_gsfRow, nullptr, -1, false, LimitViolation::Interface);
            AddViolationCoefficients(data, downName, f.m_gsfRow, nullptr, -1, false, LimitViolation::Interface);
            const float reference = InterfaceReferenceFlow(f, data.m_hour, g);

            MarkColumn(data, upSlack);
            AddColumnItem(data, upName, upSlack, -1.0);
            AddColumnItem(data, "OBJ", upSlack, f.m_rampUpPenalty[e]);
            // The base line flow c goes to the right side: a limit of 50 on a base of 100, a
            // reference of 1.2 and c of 0.9 give 0.8.
            float upper = f.m_rampUpLimit[e] / base + reference - c;
            // If the interface's own minimum lies less than 0.01 above the ramp bound, the bound
            // moves up to it, so that such a small conflict costs no slack.
            if (minLimit - c > upper && minLimit - c - upper < 0.01) upper = minLimit - c;
            AddXAItem(data, upName, "MAX", upper);

            MarkColumn(data, downSlack);
            AddColumnItem(data, downName, downSlack, 1.0);
            AddColumnItem(data, "OBJ", downSlack, f.m_rampDownPenalty[e]);
            float lower = reference - f.m_rampDownLimit[e] / base - c;
            if (maxLimit - c < lower && lower - (maxLimit - c) < 1e-6) lower = maxLimit - c;
            AddXAItem(data, downName, "MIN", lower);
        }
    }
    return 0;
}
