// "Track Change" (frmTrackChange): the open case's list of tracked changes
// (table TrackChange), Start Track with the tracking copy, End Track into a
// change database of the case folder, Review, Delete, comments, and a
// scenario of the project made from a change.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/scenario/ScenarioList.h"

namespace tq::app {

struct AppContext;
class Prompt;

inline constexpr const char* kTrackCopyName = "TQ Case Template_TrackChange.mdb";
inline constexpr const char* kTracking = "Tracking";

struct TrackedChange {
    std::string name, periodStart, periodEnd, author, recoveryTime, originalDb, comment;
    // Column 0 Name ... 6 Comment, as the list shows them.
    std::string Column(int column) const;
};

class TrackChange {
public:
    TrackChange(AppContext& context, Prompt& prompt, std::function<void(const std::string&)> openFile = {});

    // Reads the table in the order of the start times; gives the Tracking row.
    std::optional<std::size_t> Load();
    std::vector<TrackedChange>& Rows() { return m_rows; }
    // Start Track is enabled exactly when no row is Tracking (End Track the
    // reverse).
    std::optional<std::size_t> TrackingRow() const;

    // The focus to Start Track (after a refused name) and to Review Change
    // (after refusing a change that is being tracked).
    std::function<void()> focusStart, focusReview;

    void StartTrack();
    // The hourglass (on, off) covers the comparison and its closing message,
    // after the backup question and file dialog.
    void EndTrack(const DiffEngineFn& engine, const std::function<void(const std::string&)>& progress = {},
                  const std::function<void(bool)>& hourglass = {});
    std::optional<std::string> ReviewPath(std::optional<std::size_t> selected);
    void Delete(std::optional<std::size_t> selected);
    void CreateScenario(std::optional<std::size_t> selected);
    void EditComment(std::optional<std::size_t> selected);
    void Sort(int column);
    // The table from the list, as one transaction.
    void WriteBack();

private:
    std::string CaseDatabase() const;
    std::string CopyPath() const;

    AppContext& m_context;
    Prompt& m_prompt;
    std::function<void(const std::string&)> m_openFile;
    std::vector<TrackedChange> m_rows;
    SortToggle m_sort;
};

}  // namespace tq::app
