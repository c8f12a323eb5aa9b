// Merge of distributed-run results: the source cases (consecutive periods,
// or one period with other random seeds), the merging rules, the list file
// Merge_Log.txt, and the rebuilt result files, TQStatus.txt and
// SimulationControl.txt of the open (target) case. Sources are only read.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tq::app {

struct AppContext;
class Prompt;

struct MergeRow {
    std::string folder, startDate, endDate, trials, seed;
};

// The thirteen kind boxes, in list-file order.
inline constexpr int kMergeKinds = 13;
const char* MergeKindWord(int box);     // "Bus", ..., "DCLine", "PhaseShifter", "LoadArea", ...
const char* MergeKindCaption(int box);  // "Bus", ..., "DC Line", "Phase Shifter", "Load Area", ...

class MergeCases {
public:
    MergeCases(AppContext& context, Prompt& prompt);

    std::vector<MergeRow> rows;
    std::array<bool, kMergeKinds> kinds{};
    bool monteCarlo = false;
    // Progress text (lblStatus); empty when idle.
    std::function<void(const std::string&)> status;
    // Lets the window process its pending events, after the status texts of
    // the deterministic hourly files and of the two case files.
    std::function<void()> yield;
    // The hourglass (true) and the pointer back (false), around each of the
    // result-file merges.
    std::function<void(bool)> hourglass;

    // Appends the case of a picked database after its checks (messages shown).
    bool Add(const std::string& databasePath);
    // Reads a case's rows 11, 12, 21-24 into row; false (message shown) when
    // its last run did not pass the success test.
    bool ReadCaseParameters(const std::string& databasePath, MergeRow& row);
    void Delete(const std::vector<std::size_t>& selectedRows);
    bool Move(std::size_t row, bool up);  // false when nothing moved
    static std::string RulesText();
    std::string Caption() const;  // Label2

    // The list file's text (Merge_Log.txt layout).
    std::string ListFileText() const;
    void Export(const std::string& path) const;
    // Replaces the rows and boxes from a list file (messages shown).
    void Import(const std::string& path);

    // The rule line of the first broken rule, or nullopt.
    std::optional<std::string> CheckMergingRules() const;
    // The whole merge; true when "Merge successfully completed." was shown.
    bool Merge();

private:
    bool MergeFiles(std::vector<std::string>& errors);

    AppContext& m_context;
    Prompt& m_prompt;
};

}  // namespace tq::app
