// The variable boxes and report options of a network-element result view:
// defaults, the recorded-variable rule, the Monte Carlo "All" rule, the
// aggregation and hourly-layout rules, and the limit box.
#pragma once

#include <string>
#include <vector>

#include "app/core/results/ElementListModel.h"
#include "app/core/results/StudySettings.h"

namespace tq::app {

class Prompt;

enum Aggregation : int { kNoAggregation = 0, kAverage = 1, kSum = 2 };
const std::vector<std::string>& AggregationCaptions();  // "No Aggregation", "Average", "Sum"

class PlotOptions {
public:
    // Opening defaults: the first variable box checked, the boxes of
    // variables the run did not record disabled and unchecked (bus, line,
    // contingency and shifter views), "No Aggregation", "Chronological",
    // trial "1", hourly layout 0, the limit box unchecked.
    PlotOptions(ElementKind kind, const VariableMap& map, std::vector<std::string> trialChoices);
    // The unit and aggregate views: their own captions, the first box
    // checked; the view applies the run's recorded flags with Restrict.
    PlotOptions(ElementKind kind, std::vector<std::string> captions, std::vector<std::string> trialChoices);

    ElementKind Kind() const { return m_kind; }
    const std::vector<std::string>& Captions() const { return m_captions; }
    // Disables and unchecks box i; the boxes enabled afterwards are those a
    // single trial enables again after "All" (aggregate view).
    void Restrict(int box);
    // Checks box i when it is enabled (and nothing else when `only`).
    void CheckIfEnabled(int box, bool only);
    int Variables() const { return static_cast<int>(checked.size()); }
    int CheckedCount() const;
    std::vector<int> CheckedVariables() const;  // 0-based boxes, in order

    std::vector<bool> checked, enabled;
    int aggregation = kNoAggregation;
    bool aggregationEnabled[3] = {true, true, true};
    bool duration = false;
    bool durationEnabled = true;
    int hourlyLayout = 0;  // 0 elements as columns, 1 hours as columns (bus and line views)
    bool hourlyLayoutEnabled = true;
    bool showBusName = false;  // line view: "Bus Name" instead of "Bus ID"
    std::vector<std::string> trialChoices;
    std::string trial = "1";
    bool plotEnabled = true;
    bool hourlyExportEnabled = true;
    int currentBox = 0;
    LimitBoxState limit;

    // The user presses box `box` to give it the state `check`, with
    // `selectedCount` entries in the selected list. False (nothing changed)
    // when the Monte Carlo "All" rule refuses it.
    bool PressBox(int box, bool check, int selectedCount, Prompt& prompt);
    // Unchecks every variable box (the aggregate exchange box excludes
    // them); when one was checked the options follow as after a box change.
    void ClearBoxes(int selectedCount);
    // A choice in the trial list.
    void ChooseTrial(const std::string& choice, Prompt& prompt);
    static const char* OneVariableWithAllMessage() {
        return "Only one variable can be selected with Monte Carlo 'All'.";
    }

private:
    void AfterBoxChange(int selectedCount);

    ElementKind m_kind;
    std::vector<std::string> m_captions;
    std::vector<bool> m_openingEnabled;
};

struct RecordingBlock;

// The recording block of a view's current settings for an action.
RecordingBlock MakeRecordingBlock(const PlotOptions& options, const ElementListModel& model, const std::string& year,
                                  const std::string& startDate, const std::string& endDate,
                                  const std::string& exportKind, const std::string& filePath);
// The picture name a recorded plot carries: "<prefix>_<MMDDYYYY-HHMMSS>.bmp"
// for the date and time given as text.
std::string PictureName(ElementKind kind, const std::string& dateTimeText);

}  // namespace tq::app
