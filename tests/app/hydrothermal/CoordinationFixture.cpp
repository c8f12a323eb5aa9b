/*
 * Builds a small case that runs end to end: load files, database rows and stage, cascade and
 * exchange files, then the matching run inputs. BuildCoordinationCase must come first, because
 * Inputs reads the stage file back from the case folder to size its series. Plant IDs and names
 * are written out in both functions and have to agree. AreaLoad is a pure function, so expected
 * loads can be recomputed from it without reading the files.
 */
#include "CoordinationFixture.h"

#include "app/core/fuels/LoadModule.h"

using namespace tq::app::hydro;
using tq::db::Value;

namespace hydrofixture {

float AreaLoad(int area, int hourOfYear) {
    // Hours of the year count from 1, so hour 1 gives h = 0 and hour 25 gives 0 again.
    int h = (hourOfYear - 1) % 24;
    float base = area == 1 ? 300.0f : 200.0f;
    // For example, area 1 at hour 10 has h = 9 and gets 300 + 60 + 0 = 360.
    return base + static_cast<float>(h < 8 ? 0 : h < 20 ? 60 : 20) + static_cast<float>((hourOfYear / 24) % 3);
}

void BuildCoordinationCase(CaseBuilder& b) {
    b.AddRegion(1, "R1");
    for (int area : {1, 2}) {
        std::string name = area == 1 ? "North" : "South";
        b.AddLoadArea(area, name, 1, 100, 2011);
        // 2011 is not a leap year: 365 * 24 = 8760 hours.
        std::vector<float> hours(8760);
        for (int i = 0; i < 8760; ++i) hours[static_cast<size_t>(i)] = AreaLoad(area, i + 1);
        tq::app::WriteEEIYearFile(b.Files().File(name + ".dat"), 2011, hours, tq::app::EEIWidthRule::Always5);
    }
    b.AddFuel(2, "Gas", 2011, 3.0);
    b.AddThermal(10, "N1", 1, 2, {100, 100}, 1, 2011);
    b.AddThermal(11, "N2", 1, 2, {50, 150}, 1, 2011);
    b.AddThermal(12, "S1", 1, 2, {80, 80}, 2, 2011);
    b.AddThermal(13, "S2", 1, 2, {60, 100}, 2, 2011);
    // Without a WHERE this reaches only the units added above; one added later needs its own
    // capacity factor.
    b.Exec("UPDATE IOCurve SET [Estimated CF]=0.9");
    b.Exec("UPDATE IOCurve SET MinInput=1000, IncHR2=9 WHERE GeneratorKey IN (10, 12)");
    b.Exec("UPDATE IOCurve SET MinInput=600, IncHR2=11 WHERE GeneratorKey IN (11, 13)");
    b.Exec("INSERT INTO HydroPlant (PlantID, PlantName, MaxHydroCap, MinHydroCap, StartVolume, EndVolume, "
           "Efficiency, LoadAreaID, RampingRate) VALUES (1, 'Upper', 8, 0, 200, 190, 0.9, 1, 3)");
    b.Exec("INSERT INTO HydroPlant (PlantID, PlantName, MaxHydroCap, MinHydroCap, StartVolume, EndVolume, "
           "Efficiency, LoadAreaID, RampingRate) VALUES (2, 'Lower', 10, 0.5, 100, 100, 0.85, 2, 4)");
    const auto& f = b.Files();
    // Day counts include both end dates, and each stage starts the day after the previous one
    // ends.
    f.Write(kStageDefFile,
            "STAGEDEFINITION\r\nStage,Start_Date,End_Date,Num_of_Days\r\n1,1/1/2011,1/2/2011,2\r\n"
            "2,1/3/2011,1/5/2011,3\r\n3,1/6/2011,1/7/2011,2\r\n");
    f.Write(kCascadeFile, CascadeFileText({{"Lower", 2, "Upper", 1, "1", "2"}}));
    f.Write(kExchangeFile, ExchangeFileText({{"North", 1, "South", 2, "2", "50", "1", "1", "1"},
                                            {"South", 2, "North", 1, "2", "50", "1", "1", "1"}}));
}

CoordinationInputs Inputs(const CaseBuilder& b, RunKind kind) {
    CoordinationInputs in;
    in.kind = kind;
    in.stages = ParseStageDef(b.Files().Read(kStageDefFile)).Stages;
    in.plants = {{1, "Upper"}, {2, "Lower"}};
    // inflow, head, max storage, min storage, max spill, min spill
    const float upper[6] = {3, 150, 400, 20, 50, 0};
    const float lower[6] = {1, 90, 300, 10, 50, 0};
    for (const auto& p : in.plants) {
        const float* v = p.PlantID == 1 ? upper : lower;
        PlantStageData lt{p.PlantID, p.PlantName, {}};
        for (int k = 0; k < kNumHydroTypes; ++k) lt.Values[k].assign(in.stages.size(), v[k]);
        in.longTerm.push_back(lt);
        // The daily and hourly series fit the stage set by default; changing in.stage afterwards
        // does not resize them.
        int days = in.stages[static_cast<size_t>(in.stage - 1)].NumDays;
        PlantStageData daily{p.PlantID, p.PlantName, {}};
        for (int k = 0; k < kNumHydroTypes; ++k) daily.Values[k].assign(static_cast<size_t>(days), v[k]);
        in.daily.push_back(daily);
        std::vector<float> hours(static_cast<size_t>(days) * 24);
        // The factors average 1 over a day: inflow 3 becomes 2.4, then 3.6, so the hourly mean
        // equals the daily value.
        for (size_t h = 0; h < hours.size(); ++h) hours[h] = v[0] * (h % 24 < 12 ? 0.8f : 1.2f);
        in.hourlyInflow[p.PlantID] = hours;
    }
    return in;
}

}  // namespace hydrofixture
