#include "engine/pipeline/FlowPools.h"

#include "engine/core/TQData.h"
#include "engine/core/WorkerPool.h"

namespace {

// GeneratorType codes of the outaged-unit lists.
enum : int { kThermal = 1, kHydro = 2, kPumped = 3, kHourly = 4, kStorage = 5, kDispatchLoad = 6, kCAES = 8, kBid = 9 };

int BusColumn(const TQData& data, int busIndex) {
    if (busIndex < 0 || busIndex >= static_cast<int>(data.BusV.size())) return -1;
    return data.BusV[static_cast<std::size_t>(busIndex)].m_injectionColumn;
}

int BusIndexOf(const TQData& data, int busId) {
    return LookupKeyIndex(busId, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
}

float Value(const std::vector<float>* values, int i) {
    return values != nullptr && i >= 0 && i < static_cast<int>(values->size()) ? (*values)[static_cast<std::size_t>(i)]
                                                                              : 0.0f;
}

double Gsf(const std::vector<float>& row, int column) {
    return column >= 0 && column < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(column)] : 0.0f;
}

float Output(const TQData& data, int kind, int i) {
    const std::size_t u = static_cast<std::size_t>(i);
    switch (kind) {
        case kThermal: return data.TGenV[u].m_output;
        case kHydro: return data.HydroGenV[u].m_output;
        case kPumped: return data.PSGenV[u].m_output;
        case kHourly: return data.HourlyResourceV[u].m_output;
        case kStorage: return data.EnergyStorageV[u].m_output;
        case kDispatchLoad: return data.PHEVLoadV[u].m_output;
        case kCAES: return data.CAESV[u].m_output;
        case kBid: return data.VirtualBidV[u].m_output;
        default: return 0.0f;
    }
}

// Pumped-storage protection: pumping units carry their net pumping into the
// post-contingency flow (parameter 54, option 4, final pass).
bool PumpingProtection(const TQData& data, const LineFlowTask& task) {
    return data.TQControl.m_spsInPumpingMode && task.contingency >= 0 && data.m_finalPass && data.m_psOption == 4;
}

// Steps 4 to 6 of both tasks: bus columns, (DC-line columns), phase-shifter
// columns, load-area columns.
double InjectionSum(const TQData& data, const FlowInputs& in, const std::vector<float>& row,
                    const std::vector<float>& inj, const std::vector<int>* nonZero, bool dispatch) {
    double sum = 0.0;
    const int columns = static_cast<int>(std::min(row.size(), inj.size()));
    int c = 0;
    const int busEnd = std::min(columns, in.busColumns);
    if (nonZero != nullptr) {
        // The same sum: the terms left out are 0 (and the sum never -0).
        for (int k : *nonZero) {
            if (k >= busEnd) break;
            sum += row[static_cast<std::size_t>(k)] * inj[static_cast<std::size_t>(k)];
        }
        c = busEnd;
    }
    for (; c < busEnd; ++c) sum += row[static_cast<std::size_t>(c)] * inj[static_cast<std::size_t>(c)];
    const int dcEnd = std::min(columns, busEnd + in.dcColumns);
    if (dispatch) {
        for (; c < dcEnd; ++c) sum += row[static_cast<std::size_t>(c)] * inj[static_cast<std::size_t>(c)];
    }
    c = dcEnd;
    const bool withAngle = data.TQControl.m_parStartPrevAngle && in.shifterShift != nullptr;
    const int shifterEnd = std::min(columns, dcEnd + in.shifterColumns);
    for (int k = 0; c < shifterEnd; ++c, ++k) {
        const double shift = withAngle && k < static_cast<int>(in.shifterShift->size())
                                 ? (*in.shifterShift)[static_cast<std::size_t>(k)]
                                 : 0.0;
        if (dispatch) {
            const float value = static_cast<float>(inj[static_cast<std::size_t>(c)] + shift);
            sum += row[static_cast<std::size_t>(c)] * value;
        } else if (withAngle) {
            sum += row[static_cast<std::size_t>(c)] * static_cast<float>(shift);
        }
    }
    const int areaEnd = std::min(columns, shifterEnd + in.areaColumns);
    for (; c < areaEnd; ++c) {
        const float v = inj[static_cast<std::size_t>(c)];
        if (v != 0.0f) sum += row[static_cast<std::size_t>(c)] * v;
    }
    return sum;
}

double PumpingTerm(const TQData& data, const FlowInputs& in, const std::vector<float>& row, bool dispatch) {
    double sum = 0.0;
    for (std::size_t i = 0; i < data.PSGenV.size(); ++i) {
        const PumpedStorageUnit& unit = data.PSGenV[i];
        if (unit.m_output >= 0.0f) continue;
        const int column = BusColumn(data, BusIndexOf(data, unit.BusID));
        if (column < 0) continue;
        const float amount = dispatch ? unit.m_output + Value(in.psAdjustment, static_cast<int>(i)) : unit.m_output;
        sum -= Gsf(row, column) * amount;
    }
    return sum;
}

// The generation a contingency trips, seen on one row: per outaged unit
// (GSF of its bus - the check line's make-up factor) x its amount, a demand
// bid's term subtracted. `amount` gives a unit's amount, false for no term.
template <typename Amount>
double LostGeneration(const TQData& data, const std::vector<float>& row, const Contingency& contingency,
                      int checkLine, Amount amount) {
    const std::vector<float>* makeUp =
        checkLine < static_cast<int>(contingency.m_unitOutageFactors.size())
            ? &contingency.m_unitOutageFactors[static_cast<std::size_t>(checkLine)]
            : nullptr;
    double lost = 0.0;
    for (int i = 0; i < contingency.GeneratorOutageCount(); ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        const int kind = contingency.m_outagedUnitKind[k];
        const int unit = contingency.m_outagedUnitIndex[k];
        float value = 0.0f;
        if (!amount(kind, unit, i, value)) continue;
        const float factor =
            static_cast<float>(Gsf(row, BusColumn(data, contingency.m_outagedUnitBus[k])) - Value(makeUp, i));
        const double term = factor * value;
        const bool demandBid = kind == kBid && data.VirtualBidV[static_cast<std::size_t>(unit)].m_vbType == 2;
        lost += demandBid ? -term : term;
    }
    return lost;
}

}  // namespace

void CalcDispatchFlow(const TQData& data, const FlowInputs& in, const LineFlowTask& task) {
    const std::vector<float>& row = data.m_network.m_gsf.Row(task.row);
    const Contingency* contingency =
        task.contingency >= 0 ? &data.ContingencyV[static_cast<std::size_t>(task.contingency)] : nullptr;
    const bool generatorOutage = contingency != nullptr && task.checkLine >= 0 && contingency->GeneratorOutageCount() > 0;
    const bool loadOutage = contingency != nullptr && task.checkLine >= 0 && contingency->LoadOutageCount() > 0;

    const std::vector<float>* inj = in.injections;
    const std::vector<int>* nonZero = in.busNonZero;
    if (data.TQControl.m_generatorExempt && task.exemptIndex >= 0 && in.exemptInjections != nullptr) {
        inj = in.exemptInjections;
        nonZero = in.exemptBusNonZero;
    }
    double sum = 0.0;
    if (PumpingProtection(data, task)) sum += PumpingTerm(data, in, row, true);
    if (inj != nullptr) sum += InjectionSum(data, in, row, *inj, nonZero, true);
    float result = static_cast<float>(task.baseFlow + sum);

    if (generatorOutage) {
        const bool useOutputs =
            in.useUnitOutputs == nullptr || task.contingency >= static_cast<int>(in.useUnitOutputs->size()) ||
            (*in.useUnitOutputs)[static_cast<std::size_t>(task.contingency)] != 0;
        const double lost = LostGeneration(data, row, *contingency, task.checkLine,
                                           [&](int kind, int unit, int i, float& amount) {
            if (kind != kThermal && kind != kHydro && kind != kPumped && kind != kHourly && kind != kStorage &&
                kind != kDispatchLoad && kind != kCAES && kind != kBid)
                return false;
            if (!useOutputs) {
                amount = Value(&contingency->m_outagedUnitLoss, i);
            } else {
                amount = Output(data, kind, unit);
                if (kind == kPumped) amount += Value(in.psAdjustment, unit);
            }
            return true;
        });
        result = static_cast<float>(result - lost);
    }
    if (loadOutage) {
        double shed = 0.0;
        const int hour = data.m_hour;
        for (int i = 0; i < contingency->LoadOutageCount(); ++i) {
            const std::size_t k = static_cast<std::size_t>(i);
            const int pos = contingency->m_droppedLoadPos[k];
            float value = 0.0f;
            if (pos >= 0 && pos < static_cast<int>(data.PSSELoadV.size())) {
                value = Value(&data.PSSELoadV[static_cast<std::size_t>(pos)].m_hourlyValues, hour - 1);
            }
            shed += Gsf(row, BusColumn(data, contingency->m_droppedLoadBus[k])) * value;
        }
        result = static_cast<float>(result + shed);
    }
    *task.result = result;
}

void CalcBaseLineFlow(const TQData& data, const FlowInputs& in, const LineFlowTask& task) {
    const std::vector<float>& row = data.m_network.m_gsf.Row(task.row);
    const Contingency* contingency =
        task.contingency >= 0 ? &data.ContingencyV[static_cast<std::size_t>(task.contingency)] : nullptr;
    const bool generatorOutage = contingency != nullptr && task.checkLine >= 0 && contingency->GeneratorOutageCount() > 0;

    double sum = 0.0;
    if (PumpingProtection(data, task)) sum += PumpingTerm(data, in, row, false);
    if (in.injections != nullptr) sum += InjectionSum(data, in, row, *in.injections, in.busNonZero, false);
    float result = static_cast<float>(sum) + task.baseFlow;

    if (generatorOutage) {
        const float mva = data.TQControl.m_baseMVA;
        const double lost = LostGeneration(data, row, *contingency, task.checkLine,
                                           [&](int kind, int unit, int, float& amount) {
            switch (kind) {
                case kThermal: {
                    const float baseLine = Value(in.thermalBaseLineMW, unit) / mva;
                    amount = baseLine;
                    return data.m_dispatchMode && Output(data, kind, unit) >= 1e-6f && baseLine >= 1e-6f;
                }
                case kHydro: amount = Value(in.hydroBaseLine, unit); return true;
                case kPumped: case kHourly: case kStorage: case kDispatchLoad: case kCAES: case kBid:
                    amount = Output(data, kind, unit);
                    return true;
                default: return false;
            }
        });
        result = static_cast<float>(result - lost);
    }
    *task.result = result;
}

int RunDispatchFlowPool(TQData& data, const FlowInputs& in) {
    const std::vector<LineFlowTask>& tasks = data.m_lineWorkItems;
    data.LinePool().RunTasks(static_cast<int>(tasks.size()), [&](int begin, int end) {
        for (int i = begin; i < end; ++i) CalcDispatchFlow(data, in, tasks[static_cast<std::size_t>(i)]);
    });
    return 0;
}

int RunBaseLineFlowPool(TQData& data, const FlowInputs& in) {
    const std::vector<LineFlowTask>& tasks = data.m_dynLineWorkItems;
    data.DynLinePool().RunTasks(static_cast<int>(tasks.size()), [&](int begin, int end) {
        for (int i = begin; i < end; ++i) CalcBaseLineFlow(data, in, tasks[static_cast<std::size_t>(i)]);
    });
    return 0;
}
