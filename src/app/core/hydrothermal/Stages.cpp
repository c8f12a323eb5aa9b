/*
 * Reads the stage definition text into records, writes records back as text, and moves a stage's
 * start date while keeping the stage before it adjacent. Day counts are derived from the dates
 * through DaysBetween, both when parsing and after a move. Parsing also keeps the date fields as
 * the file had them, and the two-argument StageDefText can write such texts back unchanged.
 */
#include "app/core/hydrothermal/Stages.h"

#include "app/core/hydrothermal/CoordinationFiles.h"
#include "app/core/shell/PublicCalendar.h"

#include <cmath>
#include <stdexcept>

namespace tq::app::hydro {

namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Both end days count: a stage from the 1st to the 7th gives 6 + 1 = 7.
int NumDaysOf(const StageRecord& s) { return DaysBetween(s.StartDate, s.EndDate) + 1; }

}  // namespace

// Times of day are dropped by flooring each date first. The 1e-9 keeps a date stored a hair below
// a whole number, such as 44999.9999999999, from falling back to the day before.
int DaysBetween(const OleDateTime& a, const OleDateTime& b) {
    return static_cast<int>(std::lround(std::floor(b.Linear() + 1e-9) - std::floor(a.Linear() + 1e-9)));
}

StageRead ParseStageDef(const std::string& text) {
    StageRead r;
    auto lines = SplitLines(text);
    if (lines.empty() || Trim(SplitFields(lines[0])[0]) != "STAGEDEFINITION") return r;
    r.KeywordOk = true;
    for (size_t i = 2; i < lines.size(); ++i) {
        if (Trim(lines[i]).empty()) continue;
        auto f = SplitFields(lines[i]);
        // Set before the line is checked, so a rejected line also counts as the last one.
        r.LastStageField = Trim(f[0]);
        StageRecord s;
        bool ok = f.size() >= 3;
        if (ok) {
            try {
                // stoi throws on text without a leading number and on overflow; both mark the line
                // as no stage.
                s.StageNo = std::stoi(Trim(f[0]));
            } catch (const std::exception&) {
                ok = false;
            }
            s.StartDate = ParseDateText(Trim(f[1]));
            s.EndDate = ParseDateText(Trim(f[2]));
            ok = ok && s.StartDate.IsValid() && s.EndDate.IsValid();
        }
        if (!ok) {
            r.Problems.push_back(std::string(kStageDefFile) + ", line " + std::to_string(i + 1) +
                                 ": \"" + lines[i] + "\" is no stage");
            continue;
        }
        // NumDays comes from the dates; the file's own count survives only in Texts.
        s.NumDays = NumDaysOf(s);
        r.Stages.push_back(s);
        r.Texts.push_back({Trim(f[1]), Trim(f[2]), f.size() > 3 ? Trim(f[3]) : std::string()});
    }
    return r;
}

std::array<std::string, 3> StageTexts(const StageRecord& s) {
    return {FormatDateMDY(s.StartDate), FormatDateMDY(s.EndDate), std::to_string(NumDaysOf(s))};
}

std::string StageDefText(const std::vector<StageRecord>& stages) {
    std::vector<std::array<std::string, 3>> texts;
    for (const auto& s : stages) texts.push_back(StageTexts(s));
    return StageDefText(stages, texts);
}

std::string StageDefText(const std::vector<StageRecord>& stages,
                         const std::vector<std::array<std::string, 3>>& texts) {
    std::string t = "STAGEDEFINITION\r\nStage,Start_Date,End_Date,Num_of_Days\r\n";
    for (size_t i = 0; i < stages.size(); ++i) {
        // Stages without an entry in texts are written from their record.
        const auto f = i < texts.size() ? texts[i] : StageTexts(stages[i]);
        t += std::to_string(stages[i].StageNo) + "," + f[0] + "," + f[1] + "," + f[2] + "\r\n";
    }
    return t;
}

std::string SetStageStart(std::vector<StageRecord>& stages, size_t i, const OleDateTime& date) {
    // An index past the end changes nothing and gives the same "" as a date that was taken.
    if (i >= stages.size()) return "";
    // All refusals come before the first write, so a refused date leaves both stages as they were.
    // A start equal to the end date is allowed and gives a one-day stage.
    if (DaysBetween(stages[i].EndDate, date) > 0)
        return "Start date of current stage cannot be later than end date of current stage.";
    if (i > 0) {
        int fromPrevious = DaysBetween(stages[i - 1].StartDate, date);
        if (fromPrevious < 0)
            return "Start date of current stage cannot be earlier than one of previous stage.";
        // A stage needs a day at least: the daily and hourly forms schedule
        // every day of a stage.
        if (fromPrevious == 0)
            return "Start date of current stage cannot be the start date of previous stage.";
        // With the previous stage starting on the 1st and date on the 2nd, the previous stage ends
        // on the 1st and has 1 day.
        stages[i - 1].EndDate = date.AddDays(-1);
        stages[i - 1].NumDays = NumDaysOf(stages[i - 1]);
    }
    stages[i].StartDate = date;
    stages[i].NumDays = NumDaysOf(stages[i]);
    return "";
}

}  // namespace tq::app::hydro
