// The multi-period study: the year/month/day walk with its day repeats, the
// day driver (black list, two commitment passes, member orders and reserve
// make-up, dispatch pass), the commitment and dispatch steps, the replay of a
// saved commitment, the black list's peak and valley trials and the minimum
// generation check of a trial hour.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "common/CalendarDate.h"
#include "common/Log.h"
#include "engine/core/CommitStatusFile.h"
#include "engine/core/GuardedStep.h"
#include "engine/core/LoopSteps.h"
#include "engine/core/RunFiles.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSteps.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/dispatch/ReserveSteps.h"
#include "engine/pipeline/MultiPeriod.h"
#include "common/OpenForReading.h"

namespace {

// Bounds the solve rounds of MultiPeriod_CheckPMin. The test comes after the solve and asks for
// more than 100, so the 101st round is the last.
constexpr int kMaxCheckIterations = 100;

using Clock = std::chrono::steady_clock;

// Carries the day over month and year ends: 31 December gives day 32, which becomes day 1 of month
// 13 and then 1 January of the next year. DaysInMonth takes the year, so it can tell a leap
// February.
CalendarDate NextDay(const CalendarDate& d) {
    int y = d.GetYear(), m = d.GetMonth(), day = d.GetDay() + 1;
    if (day > DaysInMonth(y, m)) {
        day = 1;
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    return CalendarDate(y, m, day);
}

// Moves only the four clock fields. The month's, day's and hour's data stay as loaded, so a caller
// that changes the date must run the matching update steps itself.
void SetClock(TQData& data, const CalendarDate& d, int hour) {
    data.m_year = d.GetYear();
    data.m_month = d.GetMonth();
    data.m_day = d.GetDay();
    data.m_hour = hour;
}

// The key must equal the text before the first colon of a status file line, character for
// character: day first and no leading zeros, as in 5-1-2030-7.
std::string HourKey(int day, int month, int year, int hour) {
    return std::to_string(day) + "-" + std::to_string(month) + "-" + std::to_string(year) + "-" + std::to_string(hour);
}

// The elapsed time is taken before the text is built, so formatting and logging are not counted.
// The date comes from the data's clock, which must still stand on the step being reported.
void TimingLine(TQData& data, const char* label, int hour, Clock::time_point started) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    std::string logLine, consoleLine;
    FormatMultiPeriodTiming(label, data.m_year, data.m_month, data.m_day, hour, ms, data.m_loopSteps->IslandCount(data),
                            logLine, consoleLine);
    LogConsole(consoleLine);
    LogQuiet(logLine);
}

// The inflexible units of the minimum-generation check: both minimum times
// at least a day, available capacity equal to minimum capacity.
bool Inflexible(const TQData& data, int i) {
    // Both minimum times must reach 24 hours. A unit with 30 hours up and 5 hours down is not
    // inflexible, nor is it flexible in MultiPeriod_CheckPMin, which wants both below 24, so that
    // check sets neither kind of bound on it.
    const ThermalUnit& u = data.TGenV[std::size_t(i)];
    const ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(i)];
    return u.MinimumDownTime >= 24.0f && u.MinimumUpTime >= 24.0f &&
           std::fabs(t.m_availableCapacity - t.m_minCapacity) <= 1e-6f;
}

// The commitment status file's hour lines by their date-hour key.
int IndexReplayFile(TQData& data) {
    // Reads the status file once and keeps its lines in m_replayLines; later steps return at the
    // flag. The name comes from the run's open status file when it has one, else it is built from
    // the case folder and the study dates.
    MultiPeriodState& mp = data.m_mpState;
    if (mp.m_replayIndexed) return 0;
    const std::string name =
        data.m_runFiles != nullptr && !data.m_runFiles->CommitStatus().FileName().empty()
            ? data.m_runFiles->CommitStatus().FileName()
            : CommitStatusFileName(data.TQControl.m_caseFolder, data.TQControl.m_startDate, data.TQControl.m_endDate);
    FileReader in(name);
    if (!in) {
        LogError("Unit commitment status file '" + name + "' cannot be read");
        return 1;
    }
    std::string line;
    while (std::getline(in, line)) {
        // getline leaves the carriage return of a file with Windows line ends, which would
        // otherwise stay at the end of the list.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string list = line.substr(colon + 1);
        // Only the text between the first and the second colon holds codes; anything after the
        // second colon is dropped.
        const std::size_t next = list.find(':');
        if (next != std::string::npos) list.resize(next);
        std::vector<int> codes;
        std::size_t from = 0;
        // A code is taken when a comma closes it, so "1,0,2," gives three codes. The position in
        // this vector is what a unit's file position refers to, so empty entries must stay in
        // place; atoi turns them into 0.
        for (std::size_t comma = list.find(','); comma != std::string::npos; comma = list.find(',', from)) {
            codes.push_back(std::atoi(list.substr(from, comma - from).c_str()));
            from = comma + 1;
        }
        // When two lines carry the same key, the later one replaces the earlier.
        mp.m_replayLines[line.substr(0, colon)] = std::move(codes);
    }
    // Set only after the whole file has been read, so a file that could not be opened does not
    // pass for an indexed one.
    mp.m_replayIndexed = true;
    return 0;
}

// Commit-all switches the look-ahead path off even when look-ahead is on. CommitPass, DispatchPass
// and ReplayOutageStates share this test so that they agree on which path a step takes.
bool LookAheadTakesStep(const TQData& data) { return data.TQControl.m_lookAheadOn && !data.TQControl.m_commitAll; }

// In a Monte Carlo run only pass 0 draws the outage states; the second pass
// and the dispatch pass give each step the states drawn at that step there,
// before the hourly update prices the units' capacity (a look-ahead or
// bid mark-up step draws none).
void ReplayOutageStates(TQData& data) {
    const TQControl& c = data.TQControl;
    const MultiPeriodState& mp = data.m_mpState;
    if (!c.m_monteCarlo || LookAheadTakesStep(data) || c.m_bidMarkupModel) return;
    // Pass 0 draws its states after its own commitment, so there is nothing to replay yet. The
    // dispatch mode is tested as well, because the dispatch pass must replay whatever the pass
    // counter says.
    if (!data.m_dispatchMode && mp.m_commitPass == 0) return;
    const std::size_t s = std::size_t(mp.m_stepIndex);
    for (std::size_t i = 0; i < data.TGenV.size() && i < mp.m_thermal.size(); ++i) {
        if (s < mp.m_thermal[i].m_stepOutageState.size()) data.TGenV[i].OutageState = mp.m_thermal[i].m_stepOutageState[s];
    }
}

// The steps of a pass: runs `body` for steps 1..last with the clock on each
// step's day and hour; the daily update runs whenever the horizon enters a
// new day, and at step 1 when the horizon is longer than a day (an earlier
// pass left the next day's data).
template <class Body>
int ForSteps(TQData& data, const CalendarDate& today, int last, Body body) {
    // The loop counter is the shared m_stepNumber, which the bodies and the steps they call read
    // to find their place in the horizon. A body must therefore not change it. The first failing
    // update or body ends the pass with 1, leaving the counter and the clock at that step.
    MultiPeriodState& mp = data.m_mpState;
    LoopSteps& steps = *data.m_loopSteps;
    const int n = data.TQControl.m_multiPeriod58;
    CalendarDate date = today;
    for (mp.m_stepNumber = 1; mp.m_stepNumber <= last; ++mp.m_stepNumber) {
        mp.m_stepIndex = mp.m_stepNumber - 1;
        // Hours run from 1 to 24, so a multiple of 24 must give 24 and not 0: step 24 is hour 24,
        // step 25 is hour 1 of the next day and step 48 is hour 24 again.
        const int hour = mp.m_stepNumber % 24 == 0 ? 24 : mp.m_stepNumber % 24;
        const bool newDay = hour == 1 && mp.m_stepNumber > 1;
        if (newDay) date = NextDay(date);
        SetClock(data, date, hour);
        if (newDay || (mp.m_stepNumber == 1 && n > 24)) {
            if (GuardedStep("daily update", [&] { return steps.UpdateDailyData(data); }) != 0) return 1;
        }
        const Clock::time_point started = Clock::now();
        ReplayOutageStates(data);
        if (GuardedStep("hourly update", [&] { return steps.UpdateHourlyData(data); }) != 0) return 1;
        // The hourly update keeps the clock; a step never moves it.
        SetClock(data, date, hour);
        if (body(hour, started) != 0) return 1;
    }
    return 0;
}

// A pumped-storage plant whose units follow its price curve (option 4).
bool PriceCurvePlant(const PSPlant& plant) {
    // The test for an empty unit list matters to DispatchPass, which takes the plant's bus from
    // the first entry.
    return plant.ScheduleMode >= 4 && plant.NumUnits >= 1 && !plant.m_unitIndex.empty();
}


// The look-ahead commitment of a step. Its failure is named in the log and
// the day goes on with the next step.
void LookAheadStep(TQData& data, bool firstHourOfYear) {
    if (data.m_loopSteps->RunLookAheadHour(data, firstHourOfYear) == 0) return;
    LogError("Look-ahead commitment failed at " + std::to_string(data.m_year) + "/" + std::to_string(data.m_month) + "/" +
             std::to_string(data.m_day) + " Hour " + std::to_string(data.m_hour) + ".");
}

// The three hour values a repeated pass replays for a thermal unit: output,
// Monte Carlo outage state and available capacity.
std::array<float, 3> ThermalHourValues(const ThermalUnit& unit) {
    // The order is fixed, as both RecordOutageStates and DispatchPass write this array into
    // m_hourValues: 0 output, 1 outage state stored as a float, 2 available capacity.
    return {unit.m_output, float(unit.OutageState), unit.m_hour.AvailableCap};
}

// The outage states drawn at a step of pass 0, kept for the later passes of
// the day: per step, and in the day's hourly histories that the hourly update
// of a repeated day replays. Those hold one value per hour, so a step beyond
// the day (horizon above 24) leaves the day's own hour in place there.
void RecordOutageStates(TQData& data) {
    MultiPeriodState& mp = data.m_mpState;
    const int step = mp.m_stepNumber;
    for (std::size_t i = 0; i < data.TGenV.size() && i < mp.m_thermal.size(); ++i) {
        std::vector<int>& states = mp.m_thermal[i].m_stepOutageState;
        if (std::size_t(mp.m_stepIndex) < states.size()) states[std::size_t(mp.m_stepIndex)] = data.TGenV[i].OutageState;
    }
    if (step < 1 || step > 24) return;
    data.m_loopState.m_thermal.resize(data.TGenV.size());
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        data.m_loopState.m_thermal[i].m_hourValues[std::size_t(step - 1)] = ThermalHourValues(data.TGenV[i]);
    }
}

// One commitment pass over the horizon.
int CommitPass(TQData& data, const CalendarDate& today, bool firstDayOfYearLoop) {
    // Runs one of three paths per step: look-ahead, bid mark-up or the multi-period commitment.
    // Only the last one stores its result per step here, through the StorePeriod calls. The whole
    // choice sits inside GuardedStep, and a return of 1 from it stops the pass.
    MultiPeriodState& mp = data.m_mpState;
    LoopSteps& steps = *data.m_loopSteps;
    const TQControl& c = data.TQControl;
    return ForSteps(data, today, c.m_multiPeriod58, [&](int hour, Clock::time_point started) {
        // Statuses are set afresh at each step, before any path runs, so a step does not begin
        // with the statuses the preceding step decided. The black list applies here, unlike in the
        // trial hours that build it.
        InitMultiPeriodStatus(data, true);
        const bool firstHourOfYear = firstDayOfYearLoop && mp.m_stepNumber == 1;
        if (firstHourOfYear) SetCommitChangeFlags(data, true);
        return GuardedStep("UC and ED", [&] {
            if (LookAheadTakesStep(data)) {
                LookAheadStep(data, firstHourOfYear);
            } else if (c.m_bidMarkupModel) {
                if (steps.RunBidMarkupHour(data) != 0) return 1;
            } else {
                InitCommitmentOrderCost(data);
                if (MultiPeriod_Commit(data) != 0) return 1;
                // Outages are drawn after the commitment and before the reserve step, in pass 0
                // only. Recording them at once is what lets ReplayOutageStates give the later
                // passes the same outages; a second draw would have them work on different units.
                if (c.m_monteCarlo && mp.m_commitPass == 0) {
                    if (steps.UpdateMonteCarloOutages(data) != 0) return 1;
                    RecordOutageStates(data);
                }
                if (MultiPeriod_Reserve(data) != 0) return 1;
                // RunMultiPeriodDay raises the flags at the start of a pass, so on this path they
                // stay up through the first step only.
                SetCommitChangeFlags(data, false);
                // Both store calls come before ClearUncommittedStatus, so they see the statuses as
                // the commitment and reserve steps left them. The commit history and the hand-off
                // to the next step come after it and see the cleared ones.
                StorePeriodCommitment(data);
                StorePeriodDispatch(data);
                ClearUncommittedStatus(data);
                if (steps.UpdateCommitHistory(data) != 0) return 1;
                MultiPeriod_handOff(data);
            }
            TimingLine(data, "Commit Process", hour, started);
            return 0;
        });
    });
}

// The dispatch pass: steps 1..24 on the commitment of the passes; each is
// accumulated, written and handed on like an hour of the day.
int DispatchPass(TQData& data, const CalendarDate& today, bool firstDayOfYearLoop) {
    // Runs at most the first 24 steps, however long the horizon is. Each step loads the commitment
    // stored for it, dispatches, accumulates and hands on, and then keeps the hour's prices and
    // outputs in m_loopState for the day repeats. Results are written only when m_finalPass is
    // set, so a repeated day reaches the output files once.
    LoopSteps& steps = *data.m_loopSteps;
    const TQControl& c = data.TQControl;
    MultiPeriodState& mp = data.m_mpState;
    return ForSteps(data, today, std::min(24, c.m_multiPeriod58), [&](int hour, Clock::time_point started) {
        const bool firstHourOfYear = firstDayOfYearLoop && mp.m_stepNumber == 1;
        if (GuardedStep("MultiPeriod ED", [&] {
                // All hours but the year's first with the loss model leave after one run. That
                // hour clears m_useEstimatedLosses and runs once more, so both the commitment and
                // the capacity are loaded again before the second dispatch.
                for (int repeat = 0; repeat < 2; ++repeat) {
                    if (LookAheadTakesStep(data)) {
                        LookAheadStep(data, firstHourOfYear);
                    } else if (c.m_bidMarkupModel) {
                        if (steps.RunBidMarkupHour(data) != 0) return 1;
                    } else {
                        LoadPeriodCommitment(data);
                        LoadPeriodCapacity(data);
                        if (MultiPeriod_Dispatch(data) != 0) return 1;
                        SetCommitChangeFlags(data, false);
                    }
                    // The year's first step again, now with the loss model's losses.
                    if (!(firstHourOfYear && c.m_useLossModel) || repeat == 1) break;
                    data.m_useEstimatedLosses = false;
                }
                return 0;
            }) != 0) {
            return 1;
        }
        if (GuardedStep("output prosessor", [&] { return steps.AccumulateHour(data, data.m_finalPass); }) != 0) return 1;
        if (data.m_finalPass && GuardedStep("output writer", [&] { return steps.WriteHourlyOutput(data); }) != 0) {
            return 1;
        }
        // The history is updated before the hand-off, and the values saved further down are read
        // after both.
        if (steps.UpdateCommitHistory(data) != 0) return 1;
        if (steps.HandOff(data) != 0) return 1;

        LoopState& state = data.m_loopState;
        const std::size_t slot = std::size_t(hour - 1);
        // Kept only while another repeat is to come. The final pass does not overwrite the prices
        // that the day's price adjustment worked from.
        if (data.m_psOption == 4 && !data.m_finalPass) {
            state.m_thermal.resize(data.TGenV.size());
            for (std::size_t p = 0; p < data.PSPlantV.size() && p < state.m_psPlant.size(); ++p) {
                const PSPlant& plant = data.PSPlantV[p];
                if (!PriceCurvePlant(plant)) continue;
                // The bus of the plant's first unit stands for the whole plant. A bus that is not
                // found gives a price of 0.
                const int bus = LookupKeyIndex(data.PSGenV[std::size_t(plant.m_unitIndex.front())].BusID, data.m_minBusID,
                                               data.m_maxBusID, data.m_busIndex);
                const float lmp = bus < 0 ? 0.0f : steps.BusLMP(data, bus);
                // Rounds to cents with an exact half going down, because 0.49 is added instead of
                // 0.5: 23.456 becomes 23.46, while 23.455 stays at 23.45.
                state.m_psPlant[p].m_hourPrice[slot] = float(std::floor(double(lmp) * 100.0 + 0.49) / 100.0);
            }
            for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
                state.m_thermal[i].m_hourStatus[slot] = data.m_dispatchRecords.m_thermal[i].m_commitStatus;
                state.m_thermal[i].m_hourValues[slot] = ThermalHourValues(data.TGenV[i]);
                if (hour == 24) state.m_thermal[i].m_dayStartStatusHours = data.TGenV[i].HoursInState;
            }
        }
        // Hydro prices and outputs are kept in the final pass too, and without rounding, unlike
        // the plant prices above.
        if (c.m_hydroThermalCoordination) {
            state.m_hydro.resize(data.HydroGenV.size());
            for (std::size_t i = 0; i < data.HydroGenV.size(); ++i) {
                const int bus = LookupKeyIndex(data.HydroGenV[i].BusID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
                state.m_hydro[i].m_hourPrice[slot] = bus < 0 ? 0.0f : steps.BusLMP(data, bus);
                state.m_hydro[i].m_hourOutput[slot] = data.HydroGenV[i].m_output;
            }
        }
        // The total is in per unit; multiplying by the base gives MW.
        state.m_hourlyUnservedLoad[slot] = data.m_dispatchRecords.m_totalUnservedEnergy * c.m_baseMVA;
        TimingLine(data, "Dispatch Process", hour, started);
        return 0;
    });
}

// The trial commitment of one hour of the year for the black list; records
// the statuses (a unit left available counts as committed when it runs) and
// the units the minimum-generation check turned off.
// `hourOfYear` counts from 0; the date functions count the hours of the year
// from 1.
int TrialCommitment(TQData& data, int hourOfYear, std::vector<int>& statuses, std::vector<int>& offList) {
    // Moves the clock and possibly the month's and day's data to the trial hour and does not put
    // them back; MultiPeriod_BuildThermalBlackList does that after its trials. The results go out
    // through `statuses`, one entry per thermal unit, and `offList`.
    MultiPeriodState& mp = data.m_mpState;
    LoopSteps& steps = *data.m_loopSteps;
    CalendarDate date;
    // For hourOfYear 30 the date function gets 31, which falls on 2 January, and the hour is 30 %
    // 24 + 1 = 7.
    DateOfHourOfYear(data.m_year, hourOfYear + 1, date);
    const int hour = hourOfYear % 24 + 1;
    // Taken before SetClock overwrites them, since they tell which month and day the loaded data
    // belong to.
    const int month = data.m_month, day = data.m_day;
    SetClock(data, date, hour);
    data.m_dispatchMode = false;
    mp.m_commitPass = 0;
    data.m_hourlyState.m_multiPeriodPass = 0;
    // The month's data are loaded before the day's. A new month also reloads the day, even if the
    // day number is the same.
    if (date.GetMonth() != month && steps.UpdateMonthlyData(data) != 0) return 1;
    if ((date.GetMonth() != month || date.GetDay() != day) && steps.UpdateDailyData(data) != 0) return 1;
    if (steps.UpdateHourlyData(data) != 0) return 1;
    SetClock(data, date, hour);
    InitMultiPeriodStatus(data, false);
    SetCommitChangeFlags(data, true);
    // Cleared first, so that after the commitment the flag tells whether this trial built a model
    // and not whether an earlier hour did.
    mp.m_modelBuilt = false;
    InitCommitmentOrderCost(data);
    if (MultiPeriod_Commit(data) != 0) return 1;
    // The check works on the trial's commitment LP; a replayed or commit-all
    // hour has none.
    if (mp.m_modelBuilt) MultiPeriod_CheckPMin(data);
    else mp.m_checkPMinOffList.clear();
    statuses.assign(data.TGenV.size(), 0);
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        int s = data.m_dispatchRecords.m_thermal[i].m_commitStatus;
        // A candidate has no decision of its own yet, so its output decides: above 0 counts as
        // committed, 0 as off. The record itself is left unchanged.
        if (s == kCommitCandidate) s = data.TGenV[i].m_output > 0.0f ? kCommitOn : kCommitOff;
        statuses[i] = s;
    }
    offList = mp.m_checkPMinOffList;
    return 0;
}

}  // namespace

// Status is settled in a fixed order. A unit that is out of service, on maintenance or unavailable
// is marked so whatever the file says, then must-run units go on, and only the rest take their
// code. A must-run unit keeps the reason it already had.
void ReplayMultiPeriodCodes(TQData& data, const std::vector<int>& codes) {
    for (int i = 0; i < data.m_thermalCount; ++i) {
        const ThermalUnit& u = data.TGenV[std::size_t(i)];
        ThermalDispatch& t = data.m_dispatchRecords.m_thermal[std::size_t(i)];
        // File positions count from 1. A unit without one keeps the status it had before the call,
        // which in this file comes from InitMultiPeriodStatus.
        if (t.m_commitFilePosition <= 0) continue;
        if (!u.InService || u.MaintenanceState == 0 || t.m_hourlyAvailability == 0) {
            t.m_commitStatus = kCommitUnavailable;
            t.m_commitReason = 0;
        } else if (u.MustRun) {
            t.m_commitStatus = kCommitOn;
        } else {
            DecodeCommitCode(CodeAtPosition(codes, t.m_commitFilePosition), t.m_commitStatus, t.m_commitReason);
        }
    }
}

// Commits the thermal units for the step the clock stands on, either by solving or by replaying
// the status file. It leaves m_modelBuilt set when a commitment LP was solved, which
// TrialCommitment needs to know before it runs the minimum-generation check.
int MultiPeriod_Commit(TQData& data) {
    LoopSteps& steps = *data.m_loopSteps;
    const TQControl& c = data.TQControl;
    MultiPeriodState& mp = data.m_mpState;
    data.m_dispatchMode = false;
    if (steps.UpdateHourlyResource(data) > 0) return 1;
    if (steps.SetTransmissionLimits(data) != 0) return 1;
    if (CommitStatusFile::IsSaveMode(c.m_readCommitment)) {
        if (c.m_useLossModel) EstimateIslandLosses(data);
        // With commit-all there is no commitment run, so m_modelBuilt stays as the caller left it.
        if (!c.m_commitAll) {
            if (steps.RunUnitCommitment(data) != 0) return 1;
            mp.m_modelBuilt = true;
        }
        return 0;
    }
    // Replay: the line of the step's own date and hour.
    if (IndexReplayFile(data) != 0) return 1;
    // The clock of a step beyond 24 is already on the following day, so step 25 of 5 January looks
    // for 6-1-2030-1. The file therefore needs lines for the horizon's later hours too, otherwise
    // the step fails.
    const std::string key = HourKey(data.m_day, data.m_month, data.m_year, data.m_hour);
    const auto line = mp.m_replayLines.find(key);
    if (line == mp.m_replayLines.end()) {
        const std::string name = data.m_runFiles != nullptr ? data.m_runFiles->CommitStatus().FileName() : std::string();
        LogError("Unit commitment status file '" + name + "' has no line for " + key);
        return 1;
    }
    ReplayMultiPeriodCodes(data, line->second);
    // In this market type a replayed hour still runs the commitment model, now with the replayed
    // statuses in place, and then checks the capacity and reserve accounts.
    if (c.m_marketType == 2 && !c.m_commitAll) {
        const auto accounts = [&] {
            return EstimateTransferAfterUC_AreaAndRegion(data) > 0 || AcctCapForReserveAndReport(data) > 0 ||
                   AdjustReserveObligation(data) > 0;
        };
        if (steps.RunUnitCommitment(data) != 0) LogError("Error: Unit commitment failed. Exit...");
        else mp.m_modelBuilt = true;
        if (accounts()) return 1;
        // Up to two rounds, the second only if the first still leaves CommitForCapacityShortage
        // asking for more. After each round the commitment runs again and the accounts are
        // recomputed, because the transfers and obligations they hold belong to the commitment
        // before it. The second round is marked in m_extraCommitment.
        if (CommitForCapacityShortage(data, 1)) {
            steps.RunUnitCommitment(data);
            if (accounts()) return 1;
            if (CommitForCapacityShortage(data, 2)) {
                data.m_dispatchRecords.m_extraCommitment = true;
                steps.RunUnitCommitment(data);
                if (accounts()) return 1;
            }
        }
    }
    return 0;
}

// Dispatches the step on the statuses already loaded. Resources, conditional constraints and
// transmission limits are set before the dispatch runs. Quick-start units are prepared before it
// and dispatched again after it, both only with that option on.
int MultiPeriod_Dispatch(TQData& data) {
    LoopSteps& steps = *data.m_loopSteps;
    const TQControl& c = data.TQControl;
    data.m_dispatchMode = true;
    if (steps.UpdateHourlyResource(data) > 0) return 1;
    if (steps.ApplyConditionalConstraints(data) != 0) return 1;
    if (steps.SetTransmissionLimits(data) != 0) return 1;
    if (c.m_quickStartUC && steps.PrepareQuickStartUnits(data) != 0) return 1;
    if (steps.RunEconomicDispatch(data) != 0) return 1;
    if (c.m_quickStartUC && steps.QuickStartReDispatch(data) != 0) return 1;
    return 0;
}

// Works on the LP of the trial commitment. Phase 1 fixes the inflexible units at full available
// capacity or turns them off, repeating until a solve succeeds. Phase 2 then puts the running
// flexible units at or above their minimum. The result is true when phase 2 settles, and false
// when the results cannot be computed or the rounds run out. Units turned off on the way are left
// in m_checkPMinOffList.
bool MultiPeriod_CheckPMin(TQData& data) {
    MultiPeriodState& mp = data.m_mpState;
    DispatchRecords& dr = data.m_dispatchRecords;
    const double base = BaseMVA(data);
    const int n = data.m_thermalCount;
    mp.m_checkPMinOffList.clear();
    const auto status = [&](int i) -> int& { return dr.m_thermal[std::size_t(i)].m_commitStatus; };
    const auto candidate = [&](int i) { return status(i) == kCommitOn || status(i) == kCommitCandidate; };
    const auto column = [&](int i) { return dr.m_thermal[std::size_t(i)].m_blockColumns[0]; };
    const auto output = [&](int i) { return data.TGenV[std::size_t(i)].m_output; };
    const auto minMW = [&](int i) { return dr.m_thermal[std::size_t(i)].m_minCapacity; };
    const auto availMW = [&](int i) { return dr.m_thermal[std::size_t(i)].m_availableCapacity; };
    // Output is that of the latest results, so a flexible unit that ran at zero is left alone and
    // not forced up to its minimum.
    const auto flexible = [&](int i) {
        const ThermalUnit& u = data.TGenV[std::size_t(i)];
        return candidate(i) && u.MinimumDownTime < 24.0f && u.MinimumUpTime < 24.0f && minMW(i) >= 1e-6f &&
               output(i) >= 1e-6f;
    };
    // Besides fixing the column at zero, this lists the unit, and the list goes into the black
    // list. The status change also takes the unit out of candidate(), so later rounds skip it.
    const auto turnOff = [&](int i) {
        MarkColumn(data, column(i));
        AddColumnItem(data, "FIX", column(i), 0.0);
        status(i) = kCommitOff;
        AddToUnitList(mp.m_checkPMinOffList, i);
    };
    const auto negativePrice = [&](int i) {
        const int bus = LookupKeyIndex(data.TGenV[std::size_t(i)].BusID, data.m_minBusID, data.m_maxBusID, data.m_busIndex);
        return bus >= 0 && data.m_loopSteps->BusLMP(data, bus) < 0.0f;
    };
    // Unlike turnOff, this does not list the unit. Only a candidate changes to off; a unit that is
    // already committed keeps its status while its column is held at zero.
    const auto fixAtZeroForPrice = [&](int i) {
        MarkColumn(data, column(i));
        AddColumnItem(data, "FIX", column(i), 0.0);
        if (status(i) == kCommitCandidate) status(i) = kCommitOff;
    };

    bool phase1 = true, failedEver = false, result = false;
    int iteration = 0, phase2Iterations = 0;
    std::vector<float> previous(std::size_t(n), 0.0f);
    for (;;) {
        ++iteration;
        if (phase1) {
            for (int i = 0; i < n; ++i) {
                if (!candidate(i) || !Inflexible(data, i)) continue;
                MarkColumn(data, column(i));
                // Output is in per unit and capacity in MW. With base 100 and 500 MW available, an
                // output of 4.98 pu is 498 MW, more than 1 MW short, and the unit goes off; 4.995
                // pu is 499.5 MW and the unit is fixed at 5 pu.
                if (std::fabs(double(output(i)) * base - availMW(i)) > 1.0) turnOff(i);
                else AddColumnItem(data, "FIX", column(i), availMW(i) / base);
            }
        } else {
            ++phase2Iterations;
            for (int i = 0; i < n; ++i) {
                if (!flexible(i)) continue;
                MarkColumn(data, column(i));
                // Once any solve has failed, in either phase, minimums are no longer forced on
                // units running below them. With a minimum of 50 MW and 0.3 pu at base 100, the
                // unit runs at 30 MW and is turned off instead.
                if (failedEver) {
                    if (double(minMW(i)) > double(output(i)) * base) turnOff(i);
                    else AddColumnItem(data, "MIN", column(i), minMW(i) / base);
                } else if (std::fabs(availMW(i) - minMW(i)) <= 1e-6f) {
                    // Minimum and available capacity are equal, so there is no range left to
                    // dispatch and the column is fixed.
                    AddColumnItem(data, "FIX", column(i), minMW(i) / base);
                } else {
                    AddColumnItem(data, "MIN", column(i), minMW(i) / base);
                }
            }
        }
        // The solve is tried only if Finalize succeeded. A failure of either counts as an
        // unsolvable round: it sets failedEver and goes round again with the outputs of the last
        // good results.
        const bool solved = Finalize(data) == 0 && SolveDispatch(data) == 0;
        if (solved) {
            if (GetDispResults(data) != 0 || CalcBusInjections(data) != 0 || DualSolution(data) > 0 ||
                Perturbation(data) > 0) {
                break;
            }
            // Prices come from the solve just made, and a bound set here is first felt by the next
            // solve. Phase 1 always has one, since its success leads on to phase 2.
            for (int i = 0; i < n; ++i) {
                if (!candidate(i) || !negativePrice(i)) continue;
                if (phase1 && Inflexible(data, i) && output(i) >= 1e-6f) fixAtZeroForPrice(i);
                else if (failedEver && flexible(i)) fixAtZeroForPrice(i);
            }
            if (!phase1) {
                bool changed = false;
                for (int i = 0; i < n; ++i) changed = changed || std::fabs(output(i) - previous[std::size_t(i)]) > 1e-6f;
                // A first phase 2 round that solves is accepted at once. After a failed round, the
                // outputs must match those of the last successful solve within 1e-6 pu, because
                // units may still be changing between rounds.
                if (phase2Iterations == 1 || !changed) {
                    result = true;
                    break;
                }
            }
            phase1 = false;
            for (int i = 0; i < n; ++i) previous[std::size_t(i)] = output(i);
        } else {
            failedEver = true;
        }
        if (iteration > kMaxCheckIterations) {
            LogInfo("MultiPeriod_CheckPMin Error! Can't make Valley hour solvable!");
            break;
        }
    }
    // Reached from every exit of the loop. It sets a lower bound of zero on the first block column
    // of each thermal unit, so the minimums forced during the check do not remain.
    for (int i = 0; i < n; ++i) {
        MarkColumn(data, column(i));
        AddColumnItem(data, "MIN", column(i), 0.0);
    }
    return result;
}

// Finds the horizon's peak and valley hours, fills the step loads of areas and regions, and then
// runs a trial commitment at both hours. The black list collects the units the trials turned off
// and the inflexible ones that only the peak needs. The order options are the same as in
// commitment pass 0.
int MultiPeriod_BuildThermalBlackList(TQData& data) {
    MultiPeriodState& mp = data.m_mpState;
    LoopSteps& steps = *data.m_loopSteps;
    const TQControl& c = data.TQControl;
    mp.m_commitOrderOptions = 66;
    const int year = data.m_year, month = data.m_month, day = data.m_day;
    const int n = c.m_multiPeriod58;
    // Hours of the year count from 0 here. 1 February is day 32, so the horizon starts at hour 744
    // and with N = 48 ends before hour 792.
    const int first = (DayOfYear(year, month, day) - 1) * 24;
    const int yearHours = DaysInYear(year) * 24;
    // A horizon that crosses the end of the year is cut there: on 31 December of a 365-day year
    // with N = 48, first is 8736 and last is 8760.
    const int last = std::min(first + n, yearHours);  // one past the horizon's last hour

    // Peak and valley of the system load over the horizon.
    int peak = first, valley = first;
    // The comparisons are strict, so of several hours with the same load the earliest is taken.
    double peakLoad = -1e300, valleyLoad = 1e300;
    for (int h = first; h < last; ++h) {
        double load = 0.0;
        for (const LoadArea& area : data.LoadAreaV) {
            // Load of external regions does not count towards the peak and valley. An area without
            // a valid region position counts as internal.
            const bool external = area.m_regionPosition >= 0 && std::size_t(area.m_regionPosition) < data.RegionV.size() &&
                                  data.RegionV[std::size_t(area.m_regionPosition)].m_externalSys;
            if (!external && std::size_t(h) < area.m_hourlyLoad.size()) load += area.m_hourlyLoad[std::size_t(h)];
        }
        if (load > peakLoad) peakLoad = load, peak = h;
        if (load < valleyLoad) valleyLoad = load, valley = h;
    }
    // The step loads of areas and regions.
    for (std::size_t a = 0; a < data.LoadAreaV.size() && a < mp.m_loadAreas.size(); ++a) {
        // Steps past the end of the year or of the load data get 0. This loop comes before the
        // parameter test below, so the step loads are filled even when no trials run.
        for (int s = 0; s < n; ++s) {
            const int h = first + s;
            const std::vector<float>& loads = data.LoadAreaV[a].m_hourlyLoad;
            mp.m_loadAreas[a].m_stepHorizonLoad[std::size_t(s)] = h < last && std::size_t(h) < loads.size() ? loads[std::size_t(h)] : 0.0;
        }
    }
    for (std::size_t r = 0; r < data.RegionV.size() && r < mp.m_regions.size(); ++r) {
        const Region& region = data.RegionV[r];
        for (int s = 0; s < n; ++s) {
            double load = 0.0;
            for (int k = 0; k < region.m_areaCount && std::size_t(k) < region.m_areaPositions.size(); ++k) {
                const int a = region.m_areaPositions[std::size_t(k)];
                if (a >= 0 && std::size_t(a) < mp.m_loadAreas.size()) load += mp.m_loadAreas[std::size_t(a)].m_stepHorizonLoad[std::size_t(s)];
            }
            mp.m_regions[r].m_stepHorizonLoad[std::size_t(s)] = load;
        }
    }
    // The black list is left as it stands.
    if (!c.m_flag96) return 0;

    // The trials move the clock and the month's and day's data; put both back.
    bool monthMoved = false, dayMoved = false, ran = false;
    // Reloads only what a trial moved. The month's data go first, and the results are combined so
    // that a failing monthly update does not keep the daily one from running.
    const auto restore = [&] {
        SetClock(data, CalendarDate(year, month, day), 1);
        int r = 0;
        if (monthMoved) r |= steps.UpdateMonthlyData(data);
        if (dayMoved) r |= steps.UpdateDailyData(data);
        return r;
    };
    // A trial of the hour of the year that the last trial ran for is not
    // repeated: its lists stand for the rest of the run.
    const auto trial = [&](int hour, bool& checked, int& checkedHour, std::vector<int>& statuses,
                           std::vector<int>& offList) {
        // Horizons longer than a day overlap, so the next day can have the same peak hour. The
        // status and off lists of the earlier trial are then used again.
        if (checked && checkedHour == hour) return 0;
        CalendarDate date;
        DateOfHourOfYear(year, hour + 1, date);
        // The data loaded now: the day (and month) of the last trial, else today.
        const bool otherMonth = date.GetMonth() != data.m_month;
        // Compared with the clock before the trial moves it, so for the valley this means the day
        // the peak trial left behind.
        const bool otherDay = otherMonth || date.GetDay() != data.m_day;
        if (TrialCommitment(data, hour, statuses, offList) != 0) return 1;
        monthMoved = monthMoved || otherMonth;
        dayMoved = dayMoved || otherDay;
        checked = true;
        checkedHour = hour;
        ran = true;
        return 0;
    };
    int failed = trial(peak, mp.m_peakChecked, mp.m_checkedPeakHour, mp.m_peakStatus, mp.m_peakOffList);
    if (failed == 0) failed = trial(valley, mp.m_valleyChecked, mp.m_checkedValleyHour, mp.m_valleyStatus, mp.m_valleyOffList);
    // The list is rebuilt when at least one trial ran and none failed; otherwise the earlier list
    // stays. A trial that was not repeated still contributes through its kept lists. AddToUnitList
    // drops a unit that both hours turned off.
    if (ran && failed == 0) {
        mp.m_thermalBlackList.clear();
        for (int i : mp.m_valleyOffList) AddToUnitList(mp.m_thermalBlackList, i);
        for (int i : mp.m_peakOffList) AddToUnitList(mp.m_thermalBlackList, i);
        // An inflexible unit wanted at the peak but not at the valley would have to cycle, which
        // minimum times of a day or more hardly allow. This runs before restore(), so Inflexible
        // sees the capacities of the last trial hour.
        for (int i = 0; i < data.m_thermalCount; ++i) {
            if (std::size_t(i) < mp.m_peakStatus.size() && std::size_t(i) < mp.m_valleyStatus.size() &&
                Inflexible(data, i) && mp.m_peakStatus[std::size_t(i)] == kCommitOn &&
                mp.m_valleyStatus[std::size_t(i)] == kCommitOff) {
                AddToUnitList(mp.m_thermalBlackList, i);
            }
        }
    }
    for (std::size_t k = 0; k < mp.m_thermalBlackList.size(); ++k) {
        const int i = mp.m_thermalBlackList[k];
        LogQuiet(" Thermal black list : " + std::to_string(k) + " iG = " + std::to_string(i) +
                 " Name = " + data.TGenV[std::size_t(i)].GeneratorName);
    }
    // The clock and data are put back even after a failed trial, and only then is the failure
    // reported.
    if (restore() != 0) return 1;
    return failed;
}

void FormatMultiPeriodTiming(const char* label, int year, int month, int day, int hour, double milliseconds, int islands,
                             std::string& logLine, std::string& consoleLine) {
    char text[160];
    std::snprintf(text, sizeof text, "%s - %d/%d/%d Hour %d done in %.2f ms", label, year, month, day, hour, milliseconds);
    std::string note;
    if (islands >= 2) {
        char count[64];
        std::snprintf(count, sizeof count, "...%d systems in this hour.", islands);
        note = count;
    }
    logLine = text + note;
    consoleLine = std::string(text) + " " + note;
}

// Runs one day from the state the records hold on entry. That state is saved first and restored
// before every stage that needs the day start: after the trials, before each later commitment
// pass, before the reserve make-up and before the dispatch pass. Without the restores a stage
// would begin with whatever the end of the preceding one left.
int RunMultiPeriodDay(TQData& data, int day, int month, int year, int firstDay, int firstMonth) {
    MultiPeriodState& mp = data.m_mpState;
    const TQControl& c = data.TQControl;
    // The arrays are sized again only when the number of thermal units has changed.
    if (mp.m_thermal.size() != data.TGenV.size() && AllocateMultiPeriodArrays(data) != 0) return 1;
    const CalendarDate today(year, month, day);
    SetClock(data, today, 1);
    // This is the day on which the year's loop begins: the study's start date in the first year, 1
    // January in the later ones.
    const bool firstDayOfYearLoop = month == firstMonth && day == firstDay;
    // True in the second and later runs of a coordinated day. These skip the black list and pass 0
    // and begin at pass 1, so they make no outage draw of their own.
    const bool laterCoordination = c.m_hydroThermalCoordination && c.m_htcPass > 0;

    // 1. Black list, from the state at the day start.
    data.m_violationHistory.Violations.clear();
    data.m_violationHistory.NumViolations = 0;
    data.m_hourlyState.m_dispatchCount = 0;
    // Cleared before the trials, and once more after them, so that neither the day before nor a
    // trial hour leaves values in the step arrays.
    ClearMultiPeriodArrays(data);
    SaveThermalCommitState(data);
    SaveStorageState(data);
    if (!laterCoordination) MultiPeriod_BuildThermalBlackList(data);
    RestoreThermalCommitState(data);
    RestoreStorageState(data);
    SetClock(data, today, 1);

    // 2. Adders and the passes' start state.
    mp.m_commitPass = 0;
    ResetCommitmentAdders(data);
    if (laterCoordination) mp.m_commitPass = 1;
    else SaveThermalCommitState(data);
    SaveStorageState(data);
    // The passes start from cleared step arrays, whatever the black list's
    // trial hours left in them.
    ClearMultiPeriodArrays(data);

    // 3. Commitment passes.
    for (; mp.m_commitPass < mp.m_commitPassCount; ++mp.m_commitPass) {
        data.m_dispatchMode = false;
        // The hourly state gets its own copy of the pass number, which has to be kept equal to
        // m_commitPass here.
        data.m_hourlyState.m_multiPeriodPass = mp.m_commitPass;
        SetCommitChangeFlags(data, true);
        mp.m_modelBuilt = false;
        if (mp.m_commitPass == 0) {
            mp.m_commitOrderOptions = 66;
        } else {
            mp.m_commitOrderOptions = 195;
            // The pass before has walked the whole horizon, so statuses and storage now stand at
            // its end. The new pass covers the same hours and must begin at the day start again.
            RestoreThermalCommitState(data);
            RestoreStorageState(data);
        }
        if (CommitPass(data, today, firstDayOfYearLoop) != 0) return 1;
        if (mp.m_commitPass == 0) {
            // Drawn once, from the commitment that pass 0 stored, and only while the pass number
            // is still 0. The passes after it run with these adders in place.
            CalcStartupCostAdder(data);
            CalcCapacityFactorAdder(data);
            CalcRampTimeAdder(data);
        }
    }

    // 4. Member orders and reserve make-up on the day-start state.
    RestoreThermalCommitState(data);
    // The minimum up time adder is computed before the order is built, and the order before the
    // reserve make-up.
    CalcMinUpTimeAdder(data);
    mp.m_commitOrderOptions = 131;
    MultiPeriod_ConstructCommitmentOrder(data);
    MultiPeriod_MakeupReserve(data);
    data.m_dispatchMode = true;
    // One past the last commitment pass, which sets the dispatch pass apart from the commitment
    // passes.
    data.m_hourlyState.m_multiPeriodPass = mp.m_commitPassCount;
    SetCommitChangeFlags(data, true);
    mp.m_modelBuilt = false;
    // Restored again so that the dispatch pass starts at the day start, whatever the make-up did
    // to the records.
    RestoreThermalCommitState(data);
    RestoreStorageState(data);

    // 5. Dispatch pass.
    return DispatchPass(data, today, firstDayOfYearLoop);
}

namespace {

// Every thermal unit's state at the start of the run: from the data with
// parameter 79, else committed for 999 hours.
void TakeRunStartState(TQData& data) {
    // The previous status is set equal to the status, so the first hour sees no change of state
    // from before the run. The same values go into the day-start fields.
    const bool fromData = data.TQControl.m_updateInitialCommitment;
    data.m_loopState.m_thermal.resize(data.TGenV.size());
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        ThermalUnit& u = data.TGenV[i];
        ThermalDispatch& t = data.m_dispatchRecords.m_thermal[i];
        ThermalLoopState& day = data.m_loopState.m_thermal[i];
        t.m_commitStatus = fromData ? u.InitialCommitStatus : kCommitOn;
        u.HoursInState = fromData ? u.InitialAccumulateCommitHours : 999;
        t.m_prevStatus = t.m_commitStatus;
        if (i < data.m_hourlyState.m_thermal.size()) data.m_hourlyState.m_thermal[i].m_prevStatus = t.m_commitStatus;
        day.m_dayStartStatus = t.m_commitStatus;
        day.m_dayStartStatusHours = u.HoursInState;
        day.m_dayStartOutput = 0.0f;
    }
}

// Copies status, hours in state and output into the loop state, from which BackToDayStart takes
// them for a repeat. The loop state must already have an entry for each unit; TakeRunStartState
// gives it that size.
void KeepDayStart(TQData& data) {
    for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
        ThermalLoopState& day = data.m_loopState.m_thermal[i];
        day.m_dayStartStatus = data.m_dispatchRecords.m_thermal[i].m_commitStatus;
        day.m_dayStartStatusHours = data.TGenV[i].HoursInState;
        day.m_dayStartOutput = data.TGenV[i].m_output;
    }
}

// The study's first day goes back to the run's start state, the others to what KeepDayStart saved.
void BackToDayStart(TQData& data, bool firstStudyDay) {
    if (firstStudyDay) {
        TakeRunStartState(data);
    } else {
        for (std::size_t i = 0; i < data.TGenV.size(); ++i) {
            const ThermalLoopState& day = data.m_loopState.m_thermal[i];
            ThermalDispatch& t = data.m_dispatchRecords.m_thermal[i];
            t.m_commitStatus = day.m_dayStartStatus;
            // The previous status and output are set along with the current ones, otherwise the
            // first repeated hour would be compared with the last hour of the run before.
            t.m_prevStatus = day.m_dayStartStatus;
            data.TGenV[i].HoursInState = day.m_dayStartStatusHours;
            data.TGenV[i].m_output = day.m_dayStartOutput;
            data.TGenV[i].m_prevOutput = day.m_dayStartOutput;
        }
    }
    // Every repeat, the study's first day included, starts on the day's
    // network and with no interface violation remembered.
    for (Branch& branch : data.BranchV) {
        branch.m_availablePrevPass = branch.m_savedAvailable1;
        branch.m_availableThisHour = branch.m_savedAvailable2;
    }
    for (auto& flags : data.m_loopState.m_interfaceViolated) flags = {false, false};
}

// The first pass's prices at the price-curve plants and the system's
// unserved load, hour by hour (dispatch debug level above 0).
void LogPumpedStoragePrices(const TQData& data) {
    const LoopState& state = data.m_loopState;
    // The plants are picked once, so that the header and all 24 rows have the same columns.
    std::vector<std::size_t> plants;
    for (std::size_t p = 0; p < data.PSPlantV.size() && p < state.m_psPlant.size(); ++p) {
        if (PriceCurvePlant(data.PSPlantV[p])) plants.push_back(p);
    }
    std::ostringstream header;
    header << " Hour ,  ";
    for (std::size_t p : plants) header << data.PSPlantV[p].PlantName << " ,   ";
    header << " ,  System Unserved Load ";
    LogQuiet(header.str());
    for (int hour = 1; hour <= 24; ++hour) {
        const std::size_t slot = std::size_t(hour - 1);
        std::ostringstream row;
        row << hour << " ,  ";
        for (std::size_t p : plants) row << state.m_psPlant[p].m_hourPrice[slot] << " ,    ";
        row << state.m_hourlyUnservedLoad[slot] << " ,    ";
        LogQuiet(row.str());
    }
}

// Every plant's storage and price lines after the day's price adjustment
// (dispatch debug level above 0).
void LogPumpedStorageLines(const TQData& data, int day, int month, int year) {
    const LoopState& state = data.m_loopState;
    const std::size_t count = std::min(data.PSPlantV.size(), state.m_psPlant.size());
    LogQuiet(std::to_string(day) + "/" + std::to_string(month) + "/" + std::to_string(year));
    std::ostringstream storage, pump, gen;
    storage << "Storage ,  ";
    pump << "PumpLine ,  ";
    gen << "GenLine ,  ";
    for (std::size_t p = 0; p < count; ++p) {
        const PSPlantLoopState& plant = state.m_psPlant[p];
        // Each plant's cell holds three numbers: storage volume, storage change and start volume.
        storage << plant.m_storageVolume << "," << plant.m_storageChange << "," << data.PSPlantV[p].StartVolume
                << " ,    ";
        pump << plant.m_pumpLine << " ,    ";
        gen << plant.m_genLine << " ,    ";
    }
    LogQuiet(storage.str());
    LogQuiet(pump.str());
    LogQuiet(gen.str());
}

// One day with its repeats (pumped-storage price lines, hydro-thermal
// coordination).
int RunStudyDay(TQData& data, int day, int month, int year, int firstDay, int firstMonth) {
    // Runs the day, then repeats it while price lines or hydro-thermal coordination call for it.
    // With the price-curve option alone, the second run is the final one. With coordination and
    // m_htcIterations = 3, the counter goes 1, 2, 3 and the day runs four times in all, the last
    // as the final pass.
    LoopSteps& steps = *data.m_loopSteps;
    TQControl& c = data.TQControl;
    const CalendarDate& start = c.m_startDate;
    const bool firstStudyDay = year == start.GetYear() && month == start.GetMonth() && day == start.GetDay();
    data.ResetForDay();
    data.m_loopState.m_psUnit.resize(data.PSGenV.size());
    // Keeps each pumped-storage unit's energy from before the first run, while m_energy still
    // holds the day's opening value.
    for (PSUnitLoopState& unit : data.m_loopState.m_psUnit) unit.m_dayStartEnergy = unit.m_energy;
    KeepDayStart(data);
    data.m_hourlyState.m_dayRepeatPass = data.m_finalPass;
    if (RunMultiPeriodDay(data, day, month, year, firstDay, firstMonth) != 0) return 1;
    for (;;) {
        data.StoreDayEndState();
        if (data.m_psOption != 4 && !c.m_hydroThermalCoordination) break;
        const bool debug = c.m_xaDebugLevel > 0;
        if (debug && !data.m_finalPass) LogPumpedStoragePrices(data);
        if (data.m_psOption == 4 && !data.m_finalPass) {
            if (steps.AdjustPSPriceDay(data) != 0) return 1;
        } else if (c.m_hydroThermalCoordination && steps.HydroReDispatchDay(data) != 0) {
            return 1;
        }
        if (debug && data.m_psOption == 4) LogPumpedStorageLines(data, day, month, year);
        if (c.m_hydroThermalCoordination) {
            if (++c.m_htcPass >= c.m_htcIterations) data.m_finalPass = true;
        } else {
            data.m_finalPass = true;
        }
        // The statuses, network and clock go back after the adjustment, which works on the
        // finished day's results, and before the rerun.
        BackToDayStart(data, firstStudyDay);
        SetClock(data, CalendarDate(year, month, day), 1);
        // The final-pass flag may just have changed, so the hourly state's copy is renewed before
        // the day runs again.
        data.m_hourlyState.m_dayRepeatPass = data.m_finalPass;
        data.m_hourlyState.m_htcIteration = c.m_htcPass;
        if (RunMultiPeriodDay(data, day, month, year, firstDay, firstMonth) != 0) return 1;
        if (data.m_finalPass) {
            data.StoreDayEndState();
            // The hydro re-dispatch of the next day ramps from the last hour's output.
            for (std::size_t i = 0; i < data.HydroGenV.size() && i < data.m_loopState.m_hydro.size(); ++i) {
                data.m_loopState.m_hydro[i].m_lastHourOutput = data.HydroGenV[i].m_output;
            }
            break;
        }
    }
    // The day's end is the next day's start.
    KeepDayStart(data);
    return 0;
}

}  // namespace

// Walks the study by year, month and day, loading each level's data before the level below it. The
// arrays are sized before PrepareRun, so a horizon below 24 steps is refused before anything else
// starts. The first failing step ends the run with 1.
int RunMultiPeriodSimulation(TQData& data) {
    LoopSteps& steps = *data.m_loopSteps;
    TQControl& c = data.TQControl;
    if (AllocateMultiPeriodArrays(data) != 0) return 1;
    if (data.PrepareRun() != 0) return 1;
    c.m_writesResults = true;
    data.m_stageNumber = 1;
    TakeRunStartState(data);
    // Hydro loop state begins the run at its defaults, so nothing from an earlier run carries
    // over.
    for (auto& h : data.m_loopState.m_hydro) h = HydroLoopState{};
    const CalendarDate& start = c.m_startDate;
    const CalendarDate& end = c.m_endDate;
    for (int year = start.GetYear(); year <= end.GetYear(); ++year) {
        data.m_year = year;
        if (data.RunAnnualUpdate(year) != 0) return 1;
        if (GuardedStep("opening hourly output files", [&] { return steps.OpenOutputFiles(data); }) != 0) return 1;
        // Only the first trial writes headers, although the files are opened for each year of
        // every trial.
        if (data.m_trial == 1 &&
            GuardedStep("writing headers into output files", [&] { return steps.WriteOutputHeaders(data); }) != 0) {
            return 1;
        }
        data.ResetStorageForYear();
        // Only the first and last years are cut. A study from 15 March 2030 to 10 February 2031
        // runs months 3 to 12 and then 1 to 2, starting on day 15 in March 2030 and stopping on
        // day 10 in February 2031.
        const int firstMonth = year == start.GetYear() ? start.GetMonth() : 1;
        const int lastMonth = year == end.GetYear() ? end.GetMonth() : 12;
        for (int month = firstMonth; month <= lastMonth; ++month) {
            SetClock(data, CalendarDate(year, month, 1), 1);
            if (GuardedStep("monthly data update", [&] { return steps.UpdateMonthlyData(data); }) != 0) return 1;
            // The regions' monthly update comes first, and its failure keeps the hydro and
            // pumped-storage dispatch from running.
            if (GuardedStep("hydro ps dispatch", [&] {
                    if (steps.UpdateRegionsMonthly(data) != 0) return 1;
                    return steps.HydroPSDispatch(data);
                }) != 0) {
                return 1;
            }
            if (GuardedStep("Dispatchable Load PHEV dispatch", [&] { return steps.PHEVDispatch(data); }) != 0) return 1;
            const int firstDay = (year == start.GetYear() && month == firstMonth) ? start.GetDay() : 1;
            const int lastDay = (year == end.GetYear() && month == lastMonth) ? end.GetDay() : DaysInMonth(year, month);
            for (int day = firstDay; day <= lastDay; ++day) {
                SetClock(data, CalendarDate(year, month, day), 1);
                if (GuardedStep("daily update", [&] { return steps.UpdateDailyData(data); }) != 0) return 1;
                // The counter goes back to 0 for each day; RunStudyDay only counts up, and a
                // leftover count would make RunMultiPeriodDay skip pass 0.
                if (c.m_hydroThermalCoordination) c.m_htcPass = 0;
                if (c.m_modelEmission == 3 && steps.UpdateEmissionDaily(data) != 0) return 1;
                if (RunStudyDay(data, day, month, year, firstDay, firstMonth) != 0) return 1;
                SetClock(data, CalendarDate(year, month, day), 24);
            }
        }
        // The yearly summaries are written before the hourly files are closed.
        if (GuardedStep("closing hourly output files", [&] {
                if (steps.WriteYearlySummaries(data) != 0) return 1;
                return steps.CloseOutputFiles(data);
            }) != 0) {
            return 1;
        }
    }
    return 0;
}
