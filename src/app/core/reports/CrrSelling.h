// The CRR selling option: a selling gain per candidate source of each CRR
// from the simulated hours, the CRR's MW allocated to the best sources, and
// the CRR valued with that source mix by day, month, quarter or year.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/core/reports/CrrForm.h"

namespace tq::app {

struct AllocatedSource {
    std::size_t index = 0;  // in the CRR's source list
    float mw = 0;
};

// Places `mw` on the sources with the largest gain above 0, best first
// (the first of equal gains wins), each up to its weight. Returns the chosen
// sources in list order; `mw` becomes the MW placed, rounded to a whole
// number with a half to the even neighbour, when the sources cannot take
// all of it.
std::vector<AllocatedSource> AllocateSellingSources(const std::vector<float>& gains, const std::vector<float>& weights,
                                                    std::int32_t& mw);

inline constexpr const char* kSellingHeader =
    "CRR_ID,CRR_Name,Period,MW,Source_LMP_Ave($/MWh),Sink_LMP_Ave($/MWh),CRR_Value_Ave($),"
    "Source_LMP_OnPeak($/MWh),Sink_LMP_OnPeak($/MWh),CRR_Value_OnPeak($),Source_LMP_OffPeak($/MWh),"
    "Sink_LMP_OffPeak($/MWh),CRR_Value_OffPeak($)";

// The "Selling Opt" run: gains from the simulated hours, the valuation
// from them or, with `externalPrices`, from the imported day figures of the
// nodes named like the sources and sinks. False with `refusal` (a CRR
// with several sinks) before anything is written. CRRs with missing
// definitions are left out and named in `log` (written to the case's
// OutputCRR_Log.txt).
bool RunSellingOption(db::Connection& db, const TimeOfUse& tou, const CrrValuationRun& run, std::string& refusal,
                      std::vector<std::string>& log, const std::function<void(const std::string&)>& status = {});

// CRR optimisation: the header of its report file, and the run. Each
// trial scores every source of each CRR (sink minus source congestion of a
// 1 MW right over the CRR's period and pattern), fills the CRR's MW from
// the best positive scores, writes the source congestion list beside the
// case and the CRR's optimised source list and valuation rows into the
// report file. With `externalPrices` the scores and the valuation come from
// the imported day figures of the nodes named like the sources and the
// sink (no option hours). False with `refusal` or `log` when the
// definitions fail.
std::string OptimisedValuationHeader(bool ercot);
// A side file of the optimisation in the case folder:
// <report file name without its last four characters>_<suffix>.<extension>
// ("Full_Source_Congestion_List", "MC_Summary").
std::string CrrOptimizationSideFile(const CrrValuationRun& run, const std::string& suffix);
inline constexpr const char* kSourceCongestionHeader =
    "MC_Trial, Source_Name, Source_Capacity(MW), Source_Congestion($-SR_SK_1MW_Diff), Avg_Source_Congestion(TOU)";
bool RunCrrOptimization(db::Connection& db, const TimeOfUse& tou, const CrrValuationRun& run, std::string& refusal,
                        std::vector<std::string>& log, const std::function<void(const std::string&)>& status = {});

}  // namespace tq::app
