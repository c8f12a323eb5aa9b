// Rewriting a folder's area load files ("Load_<area>_<year>.dat") so that
// every month of the year reaches the peak and energy of a CSV file of
// monthly targets (a MONTHLYPEAK and a MONTHLYENERGY row per area): each
// month is reshaped around the median load, retrying with an energy ratio
// moving towards the peak ratio (at most 200 retries), then around the
// smallest load. Months that fail keep their values; the log
// "LoadDataAdjust_Log.txt" in the folder tells which.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace tq::app {

class Prompt;

struct MonthlyTargetRow {
    std::string area, type;
    std::array<float, 12> values{};
    // A month cell's typed text that is no number ("" when the value holds):
    // shown as typed, an error when the row is used.
    std::array<std::string, 12> badText{};
    bool apply = true;
};

class MonthlyLoadAdjust {
public:
    static constexpr int kMaxRetries = 200;

    explicit MonthlyLoadAdjust(Prompt& prompt, std::string caseFolder = {});

    // The CSV file: a heading, then records of area, type and 12 values.
    // Throws EEIFormatError naming the file and line of a bad record.
    static std::vector<MonthlyTargetRow> ParseCsv(const std::string& text, const std::string& where);
    // The same, appending each record to `out` as it is read: at a bad
    // record `out` holds the records before it.
    static void ParseCsvInto(const std::string& text, const std::string& where, std::vector<MonthlyTargetRow>& out);
    // "##,##0.00".
    static std::string FormatValue(float value);
    // "Load Montnly Peak and Energy": asks the file and fills the rows; a
    // bad record stops the reading with the records before it loaded. True
    // when the rows were replaced.
    bool LoadCsv();
    std::vector<MonthlyTargetRow> rows;
    void CheckAll(bool apply) {
        for (auto& r : rows) r.apply = apply;
    }

    std::string folder;
    std::string year = "2020", peakPct = "100", energyPct = "100";
    // "Load Adjust"; false when it did not run (messages shown).
    bool Adjust();
    // After a run: whether some month or area failed, and the log's path.
    bool Partial() const { return m_partial; }
    std::string LogPath() const;
    // How the log is shown when the user asks (Notepad by default).
    std::function<void(const std::string&)> showLog;

private:
    Prompt& m_prompt;
    std::string m_caseFolder;
    bool m_partial = false;
};

}  // namespace tq::app
