/*
 * Brings a data object to the start of a study year by clearing yearly sums, fixing the year's
 * random factors, loading the hourly files and moving the unit and interface cursors to the year.
 * Control runs through YearlyUpdater::update, and the data object is the only state its steps
 * share. The order matters for loads: a draw becomes an area factor, and the load reader
 * multiplies that factor into the hourly values, so the draws must be finished before any load
 * file is read. A file that fails ends the update before the cursors move.
 */
#include "engine/elements/updaters/YearlyUpdater.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/NormalDistribution.h"
#include "engine/core/TQData.h"
#include "engine/elements/updaters/YearFiles.h"

namespace {

// ---- Step 2: yearly result sums ----

// The yearly result sums of lines, interfaces, check lines, nomograms and
// units and the summary hour count belong to the output accumulator, which
// the year loop restarts; here the areas' Monte Carlo factors and sums, the
// regions' sums and the fuel groups' price factors.
void ResetYearlyResults(TQData& data) {
    // The factors must go back to 1 here because DrawMonteCarloFactors sets them only for the
    // variables that are switched on; otherwise an earlier year's factor would stay in force.
    for (LoadArea& area : data.LoadAreaV) {
        area.m_mcLoadFactor = 1.0;
        area.m_yearlyResult.ResetSums();
    }
    for (Region& region : data.RegionV) region.m_yearlyResult.ResetSums();
    for (FuelGroupRecord& group : data.FuelGroupV) group.m_priceMultiplier = 1.0;
}

// ---- Step 3: Monte Carlo draws ----

double Draw(RandomGenerator& generator, int distribution) {
    // Normal and lognormal both take a normal deviate, since the exponential is applied later when
    // the factor is formed. Another distribution code returns 0 and uses up no random number.
    if (distribution == 0) return RandUniform(generator);
    if (distribution == 1 || distribution == 2) return RandNormal(generator);
    return 0.0;
}

// The draw of a correlated element (1 load area, 2 fuel group), or nullptr.
double* CorrelatedDraw(TQData& data, int type, int position) {
    // Positions are indexes into the vectors, not ids. A position out of range, or another type,
    // gives nullptr, which the caller turns into a draw of 0 with weight 0.
    if (type == 1 && position >= 0 && position < static_cast<int>(data.LoadAreaV.size()))
        return &data.LoadAreaV[static_cast<std::size_t>(position)].m_mcDraw;
    if (type == 2 && position >= 0 && position < static_cast<int>(data.FuelGroupV.size()))
        return &data.FuelGroupV[static_cast<std::size_t>(position)].m_mcDeviate;
    return nullptr;
}

// Works in three passes: independent draws, then the correlations between them, then the factors.
// Area draws need both the load variable and uncertainty model 2.
void DrawMonteCarloFactors(TQData& data) {
    const TQControl& control = data.TQControl;
    const bool loads = control.m_mcVariables[2];
    const bool fuels = control.m_mcVariables[3];
    const bool areaDraws = loads && control.m_loadUncertaintyModel == 2;
    if (areaDraws)
        for (LoadArea& area : data.LoadAreaV) area.m_mcDraw = Draw(data.m_randomGenerator, area.m_mcDistribution);
    if (fuels)
        for (FuelGroupRecord& group : data.FuelGroupV) group.m_mcDeviate = Draw(data.m_randomGenerator, group.MCDistribution);

    // Pairs work in place and in list order, so an element that occurs in two pairs enters the
    // second one with the value the first one left. A pair is skipped when either side belongs to
    // a variable that is switched off.
    for (const MCCorrelation& pair : data.MCCorrelationV) {
        const bool involvesArea = pair.m_aTypeID == 1 || pair.m_bTypeID == 1;
        const bool involvesFuel = pair.m_aTypeID == 2 || pair.m_bTypeID == 2;
        if ((involvesArea && !loads) || (involvesFuel && !fuels)) continue;
        double* first = CorrelatedDraw(data, pair.m_aTypeID, pair.m_aID);
        double* second = CorrelatedDraw(data, pair.m_bTypeID, pair.m_bID);
        const double x1 = first != nullptr ? *first : 0.0;
        const double w1 = first != nullptr ? 1.0 : 0.0;
        const double x2 = second != nullptr ? *second : 0.0;
        const double w2 = second != nullptr ? 1.0 : 0.0;
        // The clamp keeps 1 - r * r from going negative, which would make the square root NaN.
        const double r = std::clamp(static_cast<double>(pair.m_colValue), -1.0, 1.0);
        if (first != nullptr) *first = x1 * w1;
        // Only the second element changes; it mixes its own draw with the first one's so that two
        // independent unit normals end up with correlation r and unit variance. With r = 0.6, x1 =
        // 1 and x2 = 0.5 the result is 0.8 * 0.5 + 0.6 * 1 = 1.0.
        if (second != nullptr) *second = w2 * (std::sqrt(1.0 - r * r) * x2 + r * x1 * w1);
    }

    // The factors are formed only after the last pair, so they follow the correlated draws and not
    // the raw ones.
    if (areaDraws)
        for (LoadArea& area : data.LoadAreaV) ApplyAreaLoadDraw(area);
    if (fuels)
        for (FuelGroupRecord& group : data.FuelGroupV) ApplyFuelGroupDraw(group);
}

// ---- Step 5: yearly cursors ----

void UpdateThermalYear(ThermalUnit& unit, int year, const TQData& data) {
    unit.UpdateVOMRow(year);
    unit.UpdateFOMRow(year);
    for (int slot = 0; slot < 3; ++slot) unit.SelectFuelYear(slot, year, data.FuelV);
    const bool switching = data.TQControl.m_fuelSwitching;
    // Several fuels or bidding data each rule out fuel switching. The flag is cleared on the unit
    // itself, so a unit with both gets only the first message, and DailyUpdater::update then skips
    // it in its switching step.
    if (unit.FuelSwitchEnabled && unit.HasMultiFuel && switching) {
        LogQuiet("Generator: " + unit.GeneratorName + " Has Multiple Fuel Assocaited, Fuel Switch is disabled!");
        unit.FuelSwitchEnabled = false;
    }
    if (unit.FuelSwitchEnabled && unit.UseBid && switching) {
        LogQuiet("Generator:" + unit.GeneratorName + " Use Bidding Data, Fuel Switch is disabled!");
        unit.FuelSwitchEnabled = false;
    }
    unit.ResetConstraintCounters('Y');
}

// Each unit type moves only the row cursors it has. Virtual bids take part only in market type 1,
// the same condition the daily in-service step uses.
void UpdateUnitRows(TQData& data, int year) {
    for (ThermalUnit& unit : data.TGenV) UpdateThermalYear(unit, year, data);
    for (HydroUnit& unit : data.HydroGenV) {
        unit.UpdateVOMRow(year);
        unit.UpdateFOMRow(year);
        unit.UpdateMaxCapRow(year);
        unit.UpdateMinCapRow(year);
        unit.UpdateEnergyRow(year);
        unit.UpdateKLoadFollowingRow(year);
        unit.UpdateDispatchCostRow(year);
    }
    for (PumpedStorageUnit& unit : data.PSGenV) {
        unit.UpdateVOMRow(year);
        unit.UpdateFOMRow(year);
        unit.UpdateCapacityFactorRow(year);
        unit.UpdateStorageLevelRow(year);
    }
    for (HourlyResourceUnit& unit : data.HourlyResourceV) {
        unit.UpdateVOMRow(year);
        unit.UpdateFOMRow(year);
        unit.UpdateDispatchCostRow(year);
    }
    for (EnergyStorageUnit& unit : data.EnergyStorageV) {
        unit.UpdateVOMRow(year);
        unit.UpdateFOMRow(year);
        unit.UpdateDispatchCostRow(year);
    }
    for (DispatchLoadPHEVUnit& unit : data.PHEVLoadV) {
        unit.UpdateVOMRow(year);
        unit.UpdateFOMRow(year);
    }
    for (CAESUnit& unit : data.CAESV) {
        // The position is set back to -1 here, whereas thermal units select their fuel record for
        // the year at once.
        unit.m_fuelCursor = -1;
        unit.UpdateVOMRow(year);
        unit.UpdateFOMRow(year);
    }
    if (data.TQControl.m_marketType == 1) {
        for (VirtualBidUnit& unit : data.VirtualBidV) {
            unit.UpdateVOMRow(year);
            unit.UpdateFOMRow(year);
        }
    }
}

}  // namespace

namespace {

// The percentile of a draw by its distribution: 0 uniform, 1 normal and 2
// lognormal (the normal deviate); 50 otherwise.
float PercentileOfDraw(int distribution, double z) {
    if (distribution == 0) return static_cast<float>(UnitRangeToPercent(z));
    if (distribution == 1 || distribution == 2) return static_cast<float>(PercentileOfNormalDeviate(z));
    return 50.0f;
}

}  // namespace

// For codes 0 and 1 the factor is rebuilt from the stored float percentile, so the two agree with
// each other. With v = 0.05 and a normal draw of 1.0 the percentile is about 84.1 and the factor
// about 1.05. Code 2 uses the draw directly, and v is then the median: a draw of 0 gives v.
void ApplyAreaLoadDraw(LoadArea& area) {
    const double v = area.m_mcVariation;
    area.m_mcPercentile = PercentileOfDraw(area.m_mcDistribution, area.m_mcDraw);
    switch (area.m_mcDistribution) {
        case 0: area.m_mcLoadFactor = 1.0 + v * PercentToUnitRange(area.m_mcPercentile); break;
        case 1: area.m_mcLoadFactor = 1.0 + v * NormalDeviateOfPercentile(area.m_mcPercentile); break;
        case 2: area.m_mcLoadFactor = v * std::exp(area.m_mcDraw); break;
        default: area.m_mcLoadFactor = 1.0;
    }
}

// The percentile is only recorded here and takes no part in the multiplier. With v = 0.1 and z =
// -0.5, codes 0 and 1 give 0.95.
void ApplyFuelGroupDraw(FuelGroupRecord& group) {
    const double z = group.m_mcDeviate;
    const double v = group.MCVariation;
    group.MCPercentile = PercentileOfDraw(group.MCDistribution, z);
    switch (group.MCDistribution) {
        case 0:
        case 1: group.m_priceMultiplier = 1.0 + v * z; break;
        case 2: group.m_priceMultiplier = v * std::exp(z); break;
        default: group.m_priceMultiplier = 1.0;
    }
}

int YearlyUpdater::update(int year, TQData& data) {
    LogInfo("Starting year " + std::to_string(year) + " ...");
    ResetYearlyResults(data);
    if (data.TQControl.m_monteCarlo) DrawMonteCarloFactors(data);

    if (ReadAreaLoadFiles(year, data) != 0) return 1;
    if (ReadShapeFiles(year, data) != 0) return 1;
    if (ReadHydroCurveFiles(year, data) != 0) return 1;

    UpdateUnitRows(data, year);
    // Each interface gets its own copy of the year, so a change to the argument cannot reach the
    // next one.
    for (Interface& itf : data.InterfaceV) {
        int y = year;
        itf.SelectLimitYear(y);
    }
    data.m_periodAccumulator = 0.0f;
    data.m_periodStartDate = data.TQControl.m_startDate;
    // Remembered limit violations start afresh every year.
    data.m_violationHistory.Violations.clear();
    data.m_violationHistory.NumViolations = 0;
    // DailyUpdater::update counts its parameter-102 interval from this date.
    data.m_dailyUpdate.m_violationResetDate = data.TQControl.m_startDate;
    data.m_hourlyState.m_dispatchCount = 0;

    // A failed preparation has logged its line and leaves the year's hour
    // classes as they were; the month loop meets the same monthly steps again.
    if (data.TQControl.m_lookAheadLogic) PrepareLookAheadYear(year, data);
    return 0;
}

int YearlyUpdater::ReadAreaLoadFiles(int year, TQData& data) {
    const TQControl& control = data.TQControl;
    const int days = DaysInYear(year);
    const int startYear = control.m_startDate.GetYear();
    for (LoadArea& area : data.LoadAreaV) {
        const int region = area.m_regionPosition;
        // Areas of an external region carry no load, so their hours are zeroed and no file is
        // needed for them.
        if (region >= 0 && region < static_cast<int>(data.RegionV.size()) &&
            data.RegionV[static_cast<std::size_t>(region)].m_externalSys) {
            std::fill(area.m_hourlyLoad.begin(), area.m_hourlyLoad.begin() + days * 24, 0.0f);
            continue;
        }
        AreaLoadScaling scaling;
        // The two uncertainty models exclude each other: model 2 scales the whole year by one
        // drawn factor, model 1 scales each month by the trial's load pattern.
        if (control.m_monteCarlo && control.m_loadUncertaintyModel == 2) scaling.factor = area.m_mcLoadFactor;
        scaling.profileScalar = area.m_loadProfileScalar;
        if (control.m_monteCarlo && control.m_loadUncertaintyModel == 1) {
            // The first pattern with the trial's name is used; when none matches, the month
            // factors stay at 1.
            for (const LoadPattern& pattern : area.m_loadPatterns) {
                if (pattern.m_patternName != data.m_trialLoadPattern) continue;
                std::copy(pattern.m_monthlyMultipliers.begin(), pattern.m_monthlyMultipliers.end(),
                          scaling.monthFactors.begin());
                break;
            }
        }
        // Files are listed one per study year from the start year: a run starting in 2020 reads
        // index 2 for 2022.
        const int file = year - startYear;
        if (file < 0 || file >= static_cast<int>(area.m_loadFiles.size())) {
            LogError("No load file of year " + std::to_string(year) + " for load area " + area.m_loadAreaName);
            return 1;
        }
        // The peak returned is taken before scaling, so m_yearPeakLoad does not contain the Monte
        // Carlo or profile factors.
        if (ReadAreaLoadFile(control.m_caseFolder, area.m_loadFiles[static_cast<std::size_t>(file)], days, scaling,
                             area.m_hourlyLoad, area.m_yearPeakLoad) != 0)
            return 1;
    }
    return 0;
}

int YearlyUpdater::ReadShapeFiles(int year, TQData& data) {
    const int days = DaysInYear(year);
    for (ShapeRecord& shape : data.ShapeV) {
        YearProfile profile;
        if (ReadProfileFileYear(data.TQControl.m_caseFolder, shape.m_shapeFile, year, days, shape.m_values, profile) != 0)
            return 1;
        shape.m_peak = profile.peak;
        shape.m_energy = profile.energy;
        if (!data.TQControl.m_lookAheadLogic) {
            // This is the mean value over the peak: energy 438000 and peak 100 over 365 days give
            // 0.5. The threshold avoids dividing by a zero or negative peak.
            const float factor = profile.peak > 0.01f ? profile.energy / profile.peak / days / 24 : 0.0f;
            std::ostringstream line;
            line << "Shape File  =" << profile.path << ",  Peak=" << profile.peak << ", Energy=" << profile.energy
                 << ",  factor=" << factor;
            LogQuiet(line.str());
        }
    }
    return 0;
}

int YearlyUpdater::ReadHydroCurveFiles(int year, TQData& data) {
    const int days = DaysInYear(year);
    for (HydroCurve& curve : data.HydroCurveV) {
        // A file name of "0" marks a curve without a file; its values stay as they are.
        if (curve.CurveFile == "0") continue;
        YearProfile profile;
        if (ReadProfileFileYear(data.TQControl.m_caseFolder, curve.CurveFile, year, days, curve.m_hourlyValue, profile) != 0)
            return 1;
        curve.LargestValue = profile.peak;
        curve.m_sumValue = profile.energy;
    }
    return 0;
}
