// The Monte Carlo draws of a trial and the trial log that records them.
#include "engine/core/MonteCarloDraws.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/Log.h"
#include "common/OpenForWriting.h"
#include "common/RandomGenerator.h"
#include "engine/core/TQData.h"
#include "engine/elements/LoadPattern.h"

namespace {

// Added to a cumulative probability before it is compared with a draw, so that a row whose float
// sum ends a hair under 1 still answers a draw of 1.
constexpr float kProbabilitySlack = 0.000001f;
constexpr int kLongStudyHours = 720;       // shorter studies never redraw a long first duration
// Bounds the scaling loop of SampleOutageHistory: whole-hour rounding and the limit set by the
// next change can keep the outage time from coming within the tolerance.
constexpr int kMaxAdjustPasses = 11;
constexpr double kAdjustTolerance = 0.05;

void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void AppendFormat(std::string& out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would need, not what it wrote, so a longer line
    // is cut to the 511 characters that fit. A negative return (a format error) appends nothing.
    if (n > 0) out.append(line, static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n) : sizeof line - 1);
}

// Whole days of a date difference, truncated toward zero.
int WholeDays(double days) { return static_cast<int>(days); }

StateHistory FromOutageHistory(const std::vector<std::pair<std::int32_t, std::int32_t>>& pairs) {
    StateHistory history;
    history.reserve(pairs.size());
    for (const auto& [state, hour] : pairs) history.push_back({state, hour});
    return history;
}

// Keeps the (state, hour) order that FromOutageHistory reads, since the next trial takes its
// carried-over change from the pairs stored here.
void ToOutageHistory(const StateHistory& history, std::vector<std::pair<std::int32_t, std::int32_t>>& pairs) {
    pairs.clear();
    pairs.reserve(history.size());
    for (const StateChange& change : history) pairs.emplace_back(change.m_state, change.m_hour);
}

}  // namespace

float DrawUnit(RandomGenerator& generator) {
    return static_cast<float>(generator.Next()) / static_cast<float>(RandomGenerator::kMax);
}

float DrawDurationUnit(RandomGenerator& generator) {
    const float u = DrawUnit(generator);
    // A draw of 0 would make the logarithm infinite. With the floor, -ln(u) is at most about 13.8,
    // so a mean time of 100 hours gives durations up to about 1382 hours.
    return u < 0.000001f ? 0.000001f : u;
}

int DurationHours(float hours) {
    constexpr float kCap = 1e9f;
    // The cap comes before the cast because converting a float beyond the range of int is
    // undefined; 1e9 also leaves room to add the result to an hour counter.
    return static_cast<int>(hours > kCap ? kCap : hours);
}

// With the row {0, 0.7, 0.3}, a draw of 0.5 gives state 1 with `before` 0, and a draw of 0.8 gives
// state 2 with `before` 0.7. The row of `current` must exist; entries missing at its end count as
// probability 0.
int ChooseNextState(const StateModel& model, int current, float k, float* before) {
    float sum = 0.0f;
    const std::vector<float>& row = model.m_probability[static_cast<std::size_t>(current)];
    for (int j = 0; j < model.m_states; ++j) {
        const float p = static_cast<std::size_t>(j) < row.size() ? row[static_cast<std::size_t>(j)] : 0.0f;
        if (sum + p + kProbabilitySlack >= k) {
            if (before != nullptr) *before = sum;
            return j;
        }
        sum += p;
    }
    if (before != nullptr) *before = sum;
    // One past the last state marks a row that sums to less than the draw. The samplers record it
    // but stay in their current state, so it never indexes the model.
    return model.m_states;
}

int StartStateHistory(StateHistory& history, int studyHours, int& hour) {
    // With 8760 study hours, a last change (1, 8800) becomes (1, 40) and the element starts in
    // state 1 at hour 40. A change exactly at the last study hour does not carry over. If the
    // carried hour is itself past the new study, the samplers draw nothing and the single change
    // stays.
    if (!history.empty() && history.back().m_hour > studyHours) {
        const StateChange carried{history.back().m_state, history.back().m_hour - studyHours};
        history.assign(1, carried);
        hour = carried.m_hour;
        return carried.m_state;
    }
    history.clear();
    hour = 1;
    return 0;
}

long long OutageHours(const StateHistory& history, int limitHour, int& outages) {
    long long hours = 0;
    outages = 0;
    // The last change has no successor to end its span, so it is not counted; an empty history
    // gives 0. For (1,100), (0,150), (1,300), (0,400) and limit 350 the result is 50 + 50 = 100
    // hours in 2 outages.
    for (std::size_t k = 0; k + 1 < history.size(); ++k) {
        if (history[k].m_state == 0) continue;
        ++outages;
        const int next = history[k + 1].m_hour;
        hours += next > limitHour ? limitHour - history[k].m_hour : next - history[k].m_hour;
    }
    return hours;
}

int ScaledChangeHour(int previousHour, int hour, float factor) {
    // The scaled span is a float (hours times the factor); the half-hour
    // rounding constant is added in double.
    const float span = static_cast<float>(hour - previousHour) * factor;
    // Adding 0.49 rounds to the nearest hour with an exact half going down: a span of 3 scaled by
    // 0.5 gives 1.5 + 0.49 = 1.99, so 1 hour.
    const int scaled = previousHour + static_cast<int>(std::floor(static_cast<double>(span) + 0.49));
    return scaled <= previousHour ? previousHour + 1 : scaled;
}

OutageAdjustment SampleOutageHistory(RandomGenerator& generator, const StateModel& model, int studyHours,
                                     int maintenanceHours, StateHistory& history) {
    OutageAdjustment result;
    int t = 0;
    int current = StartStateHistory(history, studyHours, t);
    // Sampling runs on the hours outside maintenance only; ShiftForMaintenance later moves the
    // changes apart to make room for the windows.
    const int u = studyHours - maintenanceHours;
    const bool twoState = model.m_states == 2;
    if (twoState) {
        const float down = model.m_meanTime[1];
        const float up = model.m_meanTime[0];
        // The target is the share of time spent down: mean times of 900 hours up and 100 down over
        // 8760 hours give 0.1 x 8760 = 876. Models with another number of states keep target 0 and
        // are not scaled.
        result.m_target = static_cast<int>(down / (down + up) * static_cast<float>(u));
    }
    const int v = result.m_target;
    // A first duration covering all the hours the unit should run is drawn
    // again in long studies; when at most one hour is left to run, no draw
    // could qualify and the first draw stands.
    const bool redrawLong = studyHours >= kLongStudyHours && u - v > 1;
    while (t <= u) {
        const float draw = DrawDurationUnit(generator);
        // Inverse transform of an exponential duration: mean 100 and draw 0.5 give 1 + 69.3, cut
        // to 70 hours. The added 1 makes each duration at least one hour, so t advances with every
        // accepted draw.
        const int duration = DurationHours(1.0f - model.m_meanTime[static_cast<std::size_t>(current)] * std::log(draw));
        // A rejected draw changes neither t nor the history, but it uses up a generator number.
        // The test covers the draws made while the history holds at most one change, so also the
        // first one after a carried-over change. With u = 8760 and v = 876, durations of 7884
        // hours or more are rejected.
        if (redrawLong && duration >= u - v && history.size() <= 1) continue;
        t += duration;
        const int next = ChooseNextState(model, current, DrawUnit(generator));
        history.push_back({next, t});
        if (next < model.m_states) current = next;
    }

    result.m_final = OutageHours(history, u, result.m_outages);
    if (!twoState) return result;
    // Both values must be at least 1: the outage time is the divisor of the factor, and the target
    // is the divisor of the tolerance test.
    while (result.m_final >= 1 && v >= 1) {
        const float c = static_cast<float>(v) / static_cast<float>(result.m_final);
        result.m_factor = c;
        if (c != 1.0f) {
            for (std::size_t k = 1; k < history.size(); ++k) {
                // Only changes back into state 0 move, so outages keep their start hours and the
                // running time after them takes up the difference. The loop starts at 1 because
                // each change is scaled from the one before it.
                if (history[k].m_state != 0) continue;
                const int previous = history[k - 1].m_hour;
                int hour = ScaledChangeHour(previous, history[k].m_hour, c);
                // A lengthened outage must end before the next change. An outage from 100 to 150
                // scaled by 1.5 would end at 175; with the next change at 170 it ends at 169. This
                // loses outage time, which a further pass can make up elsewhere.
                if (c > 1.0f && k + 1 < history.size() && history[k + 1].m_hour <= hour) hour = history[k + 1].m_hour - 1;
                history[k].m_hour = hour;
            }
        }
        result.m_final = OutageHours(history, u, result.m_outages);
        ++result.m_passes;
        // The error is measured against the target: for 876 hours, results from 833 to 919 are
        // accepted. The test follows the scaling, so at least one pass is counted.
        if (std::fabs(static_cast<double>(result.m_final - v)) / v <= kAdjustTolerance || result.m_passes >= kMaxAdjustPasses) {
            break;
        }
    }
    return result;
}

void ShiftForMaintenance(StateHistory& history, const std::vector<MaintenanceSpan>& windows, double studyStart,
                         double studyEnd, int studyHours) {
    // Each window works on hours already moved by the windows before it, so the order of the list
    // affects the result.
    for (const auto& [start, end] : windows) {
        const int a = WholeDays(end - studyStart);
        const int b = WholeDays(start - studyEnd);
        const int c = WholeDays(start - studyStart);
        const int d = WholeDays(end - studyEnd);
        if (a < 0 || b >= 1) continue;
        int firstHour = c * 24 + 1;
        double days = 0.0;
        // A window from 3 days before the study start to 4 days after it shifts from hour 1 by (4
        // + 1) x 24 = 120 hours, since only its days from the study start count.
        if (c < 0 && d < 0) {
            firstHour = 1;
            days = end - studyStart;
        } else if (c < 0 && d > 0) {
            firstHour = 1;
            days = studyEnd - studyStart;
        } else if (c >= 1 && d >= 1) {
            days = studyEnd - start;
        } else {
            days = end - start;
        }
        // The end day counts as a full day. A window from day 10 to day 12 after the study start
        // has firstHour 241 and moves the changes from there on by (2 + 1) x 24 = 72 hours.
        const int shift = (static_cast<int>(days) + 1) * 24;
        std::size_t k = 0;
        while (k < history.size() && history[k].m_hour < firstHour) ++k;
        for (; k < history.size(); ++k) history[k].m_hour += shift;
    }
    for (std::size_t k = 0; k < history.size(); ++k) {
        if (history[k].m_hour > studyHours) {
            // The first change beyond the study is kept because StartStateHistory carries it into
            // the next trial.
            history.resize(k + 1);
            break;
        }
    }
}

void SampleLimitStateHistory(RandomGenerator& generator, const StateModel& model, int index, int studyHours,
                             StateHistory& history, std::string& log) {
    int t = 0;
    int current = StartStateHistory(history, studyHours, t);
    while (t <= studyHours) {
        const float draw = DrawDurationUnit(generator);
        const float meanTime = model.m_meanTime[static_cast<std::size_t>(current)];
        // Adding 0.5 rounds to the nearest hour, so unlike a unit's duration this one can be 0:
        // mean 2 and draw 0.9 give 0.71, cut to 0.
        const int duration = DurationHours(0.5f - std::log(draw) * meanTime);
        t += duration;
        AppendFormat(log, "i = %diHR = %d RN1 = %g Duration = %d CurState = %d MeanTimeToState = %g\n", index, t,
                     static_cast<double>(draw), duration, current, static_cast<double>(meanTime));
        const float k = DrawUnit(generator);
        float before = 0.0f;
        const int next = ChooseNextState(model, current, k, &before);
        // A state held for 0 hours is dropped, and the change pushed below takes its place at the
        // same hour.
        if (duration == 0 && !history.empty()) history.pop_back();
        AppendFormat(log, "i = %d iHR = %d RN2 = %g Duration = %d CurState = %d PrevProb = %g\n", index, t,
                     static_cast<double>(k), duration, next, static_cast<double>(before));
        history.push_back({next, t});
        if (next < model.m_states) current = next;
    }
}

int ChooseLoadPattern(const std::vector<LoadPatternProbability>& patterns, float k) {
    float sum = 0.0f;
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        sum += patterns[i].m_probability;
        // Probabilities 0.2, 0.5 and 0.3 with a draw of 0.6 choose position 1, where the sum
        // reaches 0.7. An empty list gives -1.
        if (sum + kProbabilitySlack >= k) return static_cast<int>(i);
    }
    return -1;
}

void AppendHistoryLines(std::string& log, int trial, const char* kind, const std::string& name,
                        const StateHistory& history, int states) {
    for (const StateChange& change : history) {
        AppendFormat(log, "%d,%s,%s,%d,%d\n", trial, kind, name.c_str(), change.m_state, change.m_hour);
        if (change.m_state >= states) log += "Data error!!!!!!!!!!!!!!!!!!!!!!!\n";
    }
}

// ---- The draws of a trial on the data object ----

int TQData::InitTrialZero() { return InitTrial(0); }

int TQData::DrawTrial(int trial) {
    const ::TQControl& control = TQControl;
    const std::string path = control.m_caseFolder + "LogFile_" + std::to_string(trial) + ".csv";
    std::string log = std::string(kTrialLogHeader) + "\n";
    // The samplers append to this local string through the member, which must be reset before the
    // string goes out of scope.
    m_trialLog = &log;
    // The three draws share one generator, so changing their order or skipping one changes the
    // numbers the later ones get.
    if (control.m_mcVariables[0]) SampleUnitOutages(trial);
    if (control.m_interfaceLimitTransitionRate) SampleInterfaceStates(trial);
    if (control.m_loadUncertaintyModel == 1) DrawLoadPattern(trial);
    m_trialLog = nullptr;

    std::string openError;
    std::FILE* file = OpenStdioForWriting(path, "w", openError);
    if (file == nullptr) {
        LogOpenError(openError);
        LogError("Can't open file: " + path);
        return 1;
    }
    const bool written = std::fwrite(log.data(), 1, log.size(), file) == log.size();
    // fclose is evaluated first so the file is closed even after a short write; it also reports
    // errors that only show when the buffer is flushed.
    if (std::fclose(file) != 0 || !written) {
        LogError("Can't write file: " + path);
        return 1;
    }
    return 0;
}

int TQData::SampleUnitOutages(int trial) {
    std::string scratch;
    // Without an open trial log the lines go to a scratch string, so the draws are the same either
    // way.
    std::string& log = m_trialLog != nullptr ? *m_trialLog : scratch;
    const int studyHours = TQControl.m_numStudyHours;
    const double studyStart = TQControl.m_startDate.ToOleDateTime().Value();
    const double studyEnd = TQControl.m_endDate.ToOleDateTime().Value();
    std::vector<MaintenanceSpan> windows;
    for (ThermalUnit& unit : TGenV) {
        const int states = static_cast<int>(unit.OutageStateCapacity.size());
        if (states < 1) continue;
        log += "\n";
        // The model holds references into the unit, and its number of states comes from the
        // capacities; the hold times and transition rows must cover that many states.
        const StateModel model{unit.m_stateHoldTime, unit.m_transitionProbability, states};
        StateHistory history = FromOutageHistory(unit.OutageHistory);
        const int maintenanceHours = unit.m_hasMaintenance ? unit.m_maintHours : 0;
        const OutageAdjustment adjustment =
            SampleOutageHistory(m_randomGenerator, model, studyHours, maintenanceHours, history);
        AppendFormat(log, "%s, target, %d, final, %lld, adj, %g, numAdj, %d, outages,%d\n", unit.GeneratorName.c_str(),
                     adjustment.m_target, adjustment.m_final, static_cast<double>(adjustment.m_factor),
                     adjustment.m_passes, adjustment.m_outages);
        AppendHistoryLines(log, trial, "Generator with adj", unit.GeneratorName, history, states);
        if (unit.m_hasMaintenance && !unit.m_maintWindows.empty()) {
            windows.clear();
            for (const MaintenanceWindow& w : unit.m_maintWindows) {
                windows.emplace_back(w.m_maintStart.Value(), w.m_maintEnd.Value());
            }
            ShiftForMaintenance(history, windows, studyStart, studyEnd, studyHours);
            log += "Adjusted by Maintenance:\n";
            AppendHistoryLines(log, trial, "Generator", unit.GeneratorName, history, states);
        }
        // The history is stored after the maintenance shift, so the next trial carries over the
        // shifted hour.
        ToOutageHistory(history, unit.OutageHistory);
    }
    return 0;
}

int TQData::SampleInterfaceStates(int trial) {
    std::string scratch;
    std::string& log = m_trialLog != nullptr ? *m_trialLog : scratch;
    const int studyHours = TQControl.m_numStudyHours;
    for (std::size_t i = 0; i < InterfaceV.size(); ++i) {
        Interface& item = InterfaceV[i];
        const int states = static_cast<int>(item.m_stateLevels.size());
        if (states < 1) continue;
        log += "\n";
        const StateModel model{item.m_meanStateDuration, item.m_transitionProbabilities, states};
        // StateSchedule is passed in directly: it supplies the previous trial's last change and
        // receives the new history.
        SampleLimitStateHistory(m_randomGenerator, model, static_cast<int>(i), studyHours, item.StateSchedule, log);
        AppendHistoryLines(log, trial, "Interface", item.m_interfaceName, item.StateSchedule, states);
    }
    return 0;
}

int TQData::DrawLoadPattern(int trial) {
    const int chosen = ChooseLoadPattern(m_loadPatternProbabilities, DrawUnit(m_randomGenerator));
    // When no pattern is reached, the name already held stays in force and is the one logged.
    if (chosen >= 0) m_trialLoadPattern = m_loadPatternProbabilities[static_cast<std::size_t>(chosen)].m_patternName;
    LogInfo("T" + std::to_string(trial) + " Load Pattern: " + m_trialLoadPattern);
    return 0;
}
