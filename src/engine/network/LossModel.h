// The transmission loss model of one network state: the loss coefficient
// matrix C (upper triangle) over the loss-model entries (bus entries, then one
// entry per load area) and the external-impact vector E, with the files that
// hold them (CMatrixForLoss.bin, ReferenceBuses.txt), the shift factors the
// hourly loss adjustment starts from, the delivery factors and the
// loss-adjusted shift factors.
//
// The per-entry and per-column work of the hourly update runs through a task
// runner (the data object's loss worker pool); each task writes only its own
// result, so results do not depend on the number of workers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/network/GSFMatrix.h"

struct NetworkData;

// Runs tasks 0 .. count - 1 through work(begin, end); returns when all are done.
using LossTaskRunner = std::function<void(int count, const std::function<void(int, int)>& work)>;
// Runs every task on the calling thread.
void RunLossTasksInline(int count, const std::function<void(int, int)>& work);

// What the hourly update knows of the hour besides the network.
struct DeliveryFactorInputs {
    bool m_hourly = true;
    int m_hour = 1;                          // hour of day 1..24
    bool m_firstHourOfStartDate = false;     // hour 1, month and day of the study start (any year)
    bool m_firstHourOfStudy = false;         // hour 1 of the study start date
    int m_dispatchCount = 0;
    std::vector<double> m_busInjections;     // net injection of the hour per bus (per unit)
    std::vector<double> m_prevBusInjections; // previous-hour injection per bus (per unit)
    std::vector<float> m_columnInjections;   // per shift-factor column
    std::vector<float> m_areaDispatchResults;  // per load area, latest dispatch
    double m_busLoadSum = 0;                 // bus-load records' load of hour h - 1 (hourly) or h, per unit
    std::vector<double> m_dcLineFlows;       // per internal DC line: sum of its section flows
    std::vector<double> m_shifterFlows;      // per internal phase shifter
    std::vector<std::vector<int>> m_psPlantBuses;  // per pumped-storage plant: its units' buses
    bool m_repeatDayHourOne = false;         // parameter 53 = 4, hour 1, no look-ahead logic
    bool m_dayRepeatPass = false;
    float m_band = 0.25f;                    // parameter 402
    float m_weight = 0.3f;                   // parameter 408
    bool m_marketType1 = true;
};

class LossModel {
public:
    std::vector<std::vector<float>> m_lossCoefficients;  // row i: C(i,i) .. C(i,N-1)
    std::int32_t m_entryCount = 0;                       // n bus entries
    std::vector<std::int32_t> m_entryBusIds;
    std::vector<float> m_externalImpact;                 // N values; only bus entries filled
    GSFMatrix m_storedGSF;

    float GetC(int i, int j) const;
    int EntryCount() const { return static_cast<int>(m_lossCoefficients.size()); }

    // CMatrixForLoss.bin of the case folder. 0; 1 (error logged) when the file
    // is missing, is not a loss matrix for this case's load areas, or lacks
    // the external-impact block while the case has external elements.
    int LoadLossMatrix(const NetworkData& net);
    // Whether CMatrixForLoss.bin can be loaded for this case (no message).
    static bool MatrixFileFits(const NetworkData& net);
    int StoreGSF(const NetworkData& net);
    void CalcAreaBranchLosses(NetworkData& net) const;

    // Loss terminals and loss-modelled branches (before the layout with loss elements).
    static void MarkLossElements(NetworkData& net);
    // Computes C and E for the current layout and writes both files. 0; 1
    // when CMatrixForLoss.bin cannot be created.
    static int CalculateLossMatrix(NetworkData& net);

    // Delivery factors of buses, load areas and distributed units.
    void CalcDeliveryFactor(NetworkData& net, const DeliveryFactorInputs& in, const LossTaskRunner& run) const;
    // The entry injections y: one per bus, then one per load area.
    static std::vector<double> BuildEntryInjections(const NetworkData& net, const DeliveryFactorInputs& in);
    // Shift factors referred to delivered power, from the stored ones. 0.
    int UpdateTQDataGSF(NetworkData& net, const LossTaskRunner& run) const;

    static constexpr const char* kMatrixFile = "CMatrixForLoss.bin";
    static constexpr const char* kReferenceFile = "ReferenceBuses.txt";
};
