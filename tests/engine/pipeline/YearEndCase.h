#pragma once

#include <string>

#include "engine/fixtures/CaseBuilder.h"

// The smallest two-bus case from 30 December 2019 to 2 January 2020, with
// the pipeline on, `lookAheadDays` look-ahead days and commit-all off. Load
// area 1 reads each year's load from `loadText(year)` (buses 1 and 2 take 60
// and 40 % of it); the thermal units 10 and 11 have no fixed O&M and get
// dearer fuel in 2020, so that the year end changes the prices.
template <class LoadText>
void BuildTwoBusYearEndCase(CaseBuilder& c, int lookAheadDays, LoadText loadText) {
    c.BuildMinimalCase(2019);
    c.SetParameter(11, "12/30/2019");
    c.SetParameter(12, "1/2/2020");
    c.SetParameter(1106, "1");
    c.SetParameter(1108, std::to_string(lookAheadDays));
    c.SetParameter(71, "0");
    c.Exec("DELETE FROM LoadAreaLoad");
    for (int year : {2019, 2020}) {
        const std::string file = "A1_" + std::to_string(year) + ".dat";
        c.Files().Write(file, loadText(year));
        c.Exec("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (1, ?, ?)", {year, file});
    }
    c.AddBusLoad(1, "1", 60);
    c.AddBusLoad(2, "1", 40);
    c.Exec("INSERT INTO FuelCostSchedule (FuelID, Year, V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12) "
           "VALUES (2, 2020, 3.5, 3.5, 3.5, 3.5, 3.5, 3.5, 3.5, 3.5, 3.5, 3.5, 3.5, 3.5)");
    for (int key : {10, 11}) {
        for (int year : {2019, 2020}) {
            c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, "
                   "V8, V9, V10, V11, V12) VALUES (?, 2, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)",
                   {key, year});
        }
        c.Exec("INSERT INTO MonthlyVariableSchedule (GeneratorKey, DataTypeID, Year, V1, V2, V3, V4, V5, V6, V7, V8, "
               "V9, V10, V11, V12) VALUES (?, 1, 2020, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2)",
               {key});
    }
}
