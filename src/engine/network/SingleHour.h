// The single-hour tools on a stored hour of a finished run: the DC power flow
// of the hour with its losses (run mode 3, BusAngle.bin and GenForLoss.bin)
// and the post-contingency analysis of the case's events (run mode 1,
// PostContResults.bin).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct NetworkData;
struct PostContingencyEvent;

// One hour of a finished run, as the stored-hour reader restores it.
struct StoredHour {
    std::vector<float> m_generation;         // per network unit, per unit (0 when not recorded)
    std::vector<std::uint8_t> m_committed;   // per network unit: commitment value 1
    std::vector<std::uint8_t> m_marginal;    // per network unit: marginal-unit value 1
    std::vector<double> m_shifterFlows;      // per internal phase shifter, per unit
    std::vector<double> m_dcLineFlows;       // per internal DC line, per unit
    std::vector<float> m_busLoad;            // per bus, per unit
    std::vector<float> m_systemValues;       // the system record of the hour
    double m_loadOfHour = 0;                 // MW
};

// The result of a tool that failed to build the base B matrix: the process
// ends with exit code 1 and writes no status file.
constexpr int kSingleHourFatal = -1;

struct SingleHourFlow {
    std::vector<double> m_angles;            // radians
    std::vector<double> m_flows;             // per branch, per unit (losses path)
    double m_totalLoss = 0;                  // MW
    std::vector<float> m_unitLoss;           // per thermal unit, MW
};

// Run mode 3 after the stored hour was read: scales the initial dispatch to
// the load and builds the injections, then `setClock` sets the clock to the
// hour and applies its branch availability, then the flow is solved. 0 done,
// 1 a result file could not be written, kSingleHourFatal.
int RunSingleHourPF(NetworkData& net, const StoredHour& hour, SingleHourFlow& out,
                    const std::function<void()>& setClock = {});

struct PostContRequest {
    int m_hourOfYear = 0;
    int m_year = 0;
    int m_rating = 0;                        // 1 RateA, 2 RateB, 3 RateC
    float m_multiplier = 0;
    float m_threshold = 0;                   // percent
    int m_daysInYear = 365;
    std::string m_resultPath;                // "<case folder>PostContResults.bin"
};

// 0 when the request is usable, else 1 after an error line.
int CheckPostContRequest(const PostContRequest& request);

// Run mode 1. `readStoredHour` fills `hour` right after the result file is
// created (0 read, 1 failed: the file stays empty; none: `hour` is read
// already). `setClock` sets the clock to the hour and applies its branch
// availability. 0 done, 1 failed, kSingleHourFatal.
int RunPostCont(NetworkData& net, const StoredHour& hour, const std::vector<PostContingencyEvent>& events,
                const PostContRequest& request, const std::function<void()>& setClock,
                const std::function<int()>& readStoredHour = {});

// An area load of the hour less its share of the estimated branch losses E:
// P - (q o^2 + l o + 1 - q - l) E with o = P / T (1 when T <= 0.01).
double RemoveLossesFromLoad(double p, double t, double q, double l, double e);
