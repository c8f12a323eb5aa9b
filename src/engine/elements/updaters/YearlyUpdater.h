// YearlyUpdater: prepares a data object for one study year: yearly result
// sums back to zero, the year's Monte Carlo load and fuel-price factors, the
// year's area load, shape and hydro curve files, every unit's monthly-row and
// fuel-record cursors, the yearly operating-constraint counters, fuel-switch
// conflicts, the interfaces' limit rows of the year, the dispatch's period
// sum and (with the look-ahead logic) the look-ahead year. Stateless; every
// stage copy of the pipeline runs it on its own data object.
#pragma once

struct FuelGroupRecord;
struct LoadArea;
class TQData;

class YearlyUpdater {
public:
    // 0 on success; 1 when a file of the year could not be read (after its
    // error line): the later steps of the year are not done.
    int update(int year, TQData& data);

    // The three file readers, in the order the update calls them. Each
    // returns 0 when every file was read, 1 after the error line of the first
    // file that failed (cannot be opened, ends early, or holds a line that is
    // not a day line).
    int ReadAreaLoadFiles(int year, TQData& data);
    int ReadShapeFiles(int year, TQData& data);
    int ReadHydroCurveFiles(int year, TQData& data);

    // Look-ahead year preparation (with m_lookAheadLogic).
    int PrepareLookAheadYear(int year, TQData& data);
};

// The year's Monte Carlo factor from the element's draw: the area's load
// factor (through the percentile of its draw) and percentile, the fuel
// group's price factor (from the draw itself) and percentile, by their
// distribution (0 uniform, 1 normal, 2 lognormal; 50 and 1 otherwise).
void ApplyAreaLoadDraw(LoadArea& area);
void ApplyFuelGroupDraw(FuelGroupRecord& group);
