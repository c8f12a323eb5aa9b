/*
 * Keeps the check boxes and options of a result view consistent as the user changes them. A
 * constructor sets the opening state, and Restrict may then shut further boxes; after that
 * PressBox, ClearBoxes and ChooseTrial take the user's input. Box changes go through
 * AfterBoxChange, which derives the enabled options from the view's kind, the number of checked
 * variables and the number of selected rows. MakeRecordingBlock finally copies the settings into a
 * block for the macro.
 */
#include "app/core/results/PlotOptions.h"

#include "app/core/results/MacroFormat.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/prompt/Prompt.h"

namespace tq::app {

const std::vector<std::string>& AggregationCaptions() {
    static const std::vector<std::string> captions = {"No Aggregation", "Average", "Sum"};
    return captions;
}

PlotOptions::PlotOptions(ElementKind kind, std::vector<std::string> captions, std::vector<std::string> choices)
    : trialChoices(std::move(choices)), m_kind(kind), m_captions(std::move(captions)) {
    checked.assign(m_captions.size(), false);
    enabled.assign(m_captions.size(), true);
    if (!checked.empty()) checked[0] = true;
    // The state ChooseTrial restores when the aggregate view goes from "All" to a single trial.
    m_openingEnabled = enabled;
    if (!trialChoices.empty()) trial = trialChoices.front();
}

void PlotOptions::Restrict(int box) {
    if (box < 0 || box >= Variables()) return;
    enabled[static_cast<std::size_t>(box)] = false;
    checked[static_cast<std::size_t>(box)] = false;
    // The whole enabled list becomes the state to restore, so restrictions belong before "All" is
    // chosen; afterwards the boxes shut by "All" would enter the snapshot and stay disabled.
    m_openingEnabled = enabled;
}

void PlotOptions::CheckIfEnabled(int box, bool only) {
    // A disabled box returns before anything is cleared, so `only` cannot wipe the existing checks
    // without setting a new one.
    if (box < 0 || box >= Variables() || !enabled[static_cast<std::size_t>(box)]) return;
    if (only) checked.assign(checked.size(), false);
    checked[static_cast<std::size_t>(box)] = true;
}

PlotOptions::PlotOptions(ElementKind kind, const VariableMap& map, std::vector<std::string> choices)
    : trialChoices(std::move(choices)), m_kind(kind), m_captions(VariableCaptions(kind)) {
    const int n = static_cast<int>(VariableCaptions(kind).size());
    checked.assign(static_cast<std::size_t>(n), false);
    enabled.assign(static_cast<std::size_t>(n), true);
    // Only these kinds follow the run's recorded flags; for the others the map is ignored and
    // every box stays enabled.
    const bool fromFlags = kind == ElementKind::Bus || kind == ElementKind::Line || kind == ElementKind::Contingency;
    // Checked before the flags are applied: an unrecorded first variable loses its check again, no
    // other box takes its place, and the view opens with none checked.
    checked[0] = true;
    if (fromFlags)
        for (int v = 0; v < n; ++v)
            if (!map.Recorded(v + 1)) {
                enabled[static_cast<std::size_t>(v)] = false;
                checked[static_cast<std::size_t>(v)] = false;
            }
    if (!trialChoices.empty()) trial = trialChoices.front();
    if (kind == ElementKind::Bus) limit.visible = false;
    m_openingEnabled = enabled;
}

int PlotOptions::CheckedCount() const {
    int n = 0;
    for (bool c : checked) n += c ? 1 : 0;
    return n;
}

std::vector<int> PlotOptions::CheckedVariables() const {
    std::vector<int> out;
    for (int i = 0; i < Variables(); ++i)
        if (checked[static_cast<std::size_t>(i)]) out.push_back(i);
    return out;
}

bool PlotOptions::PressBox(int box, bool check, int selectedCount, Prompt& prompt) {
    if (box < 0 || box >= Variables() || !enabled[static_cast<std::size_t>(box)]) return false;
    // Set before AfterBoxChange, which keeps this box when it unchecks the others.
    currentBox = box;
    // Only a further variable is refused: with box 0 checked under "All", pressing box 2 stops
    // here, while unchecking box 0 or checking it again passes.
    if (trial == "All" && check && CheckedCount() >= 1 && !checked[static_cast<std::size_t>(box)]) {
        prompt.MessageBox(OneVariableWithAllMessage());
        return false;
    }
    checked[static_cast<std::size_t>(box)] = check;
    AfterBoxChange(selectedCount);
    return true;
}

void PlotOptions::ClearBoxes(int selectedCount) {
    const bool changed = CheckedCount() > 0;
    checked.assign(checked.size(), false);
    if (changed) AfterBoxChange(selectedCount);
}

void PlotOptions::AfterBoxChange(int selectedCount) {
    if (m_kind == ElementKind::Generator || m_kind == ElementKind::Aggregate) {
        // Several variables: no average or sum (and no layout choice for
        // units); the chart refuses several variables of several rows.
        // Fewer than two enable them again, also while the trial list reads "All".
        const bool several = CheckedCount() >= 2;
        aggregationEnabled[kAverage] = aggregationEnabled[kSum] = !several;
        if (m_kind == ElementKind::Generator) hourlyLayoutEnabled = !several;
        if (!several) durationEnabled = true;
        return;
    }
    // For the kinds that get here, except buses, several rows allow one variable: with three lines
    // selected and box 0 checked, pressing box 1 clears box 0. This must precede the count below,
    // which then finds at most one.
    if (m_kind != ElementKind::Bus && selectedCount > 1)
        for (int i = 0; i < Variables(); ++i)
            if (i != currentBox) checked[static_cast<std::size_t>(i)] = false;
    const bool several = CheckedCount() >= 2;
    aggregationEnabled[kAverage] = aggregationEnabled[kSum] = !several;
    if (m_kind == ElementKind::Bus || m_kind == ElementKind::Line) hourlyLayoutEnabled = !several;
    if (!several) durationEnabled = true;
    if (m_kind != ElementKind::Bus) {
        const int last = m_kind == ElementKind::Contingency || m_kind == ElementKind::Nomogram ? 2 : 3;
        // The limit needs exactly one row and the first variable without its neighbours up to
        // `last`. For a line, boxes 0 and 2 together rule it out, while boxes 0 and 4 still allow
        // it.
        bool ok = selectedCount == 1 && checked[0];
        for (int i = 1; i <= last && i < Variables(); ++i) ok = ok && !checked[static_cast<std::size_t>(i)];
        limit.enabled = ok;
        // Unchecked as well as disabled, because MakeRecordingBlock copies the check without
        // looking at `enabled`.
        if (!ok) limit.checked = false;
    }
}

void PlotOptions::ChooseTrial(const std::string& choice, Prompt& prompt) {
    trial = choice;
    if (choice == "All" && CheckedCount() > 1) {
        prompt.MessageBox(OneVariableWithAllMessage());
        // The fallback is set before the flags below are derived, so they describe the trial in
        // force and not the refused choice.
        trial = trialChoices.empty() ? "1" : trialChoices.front();
    }
    plotEnabled = trial != "All";
    hourlyExportEnabled = m_kind == ElementKind::Interface || m_kind == ElementKind::Generator ||
                          m_kind == ElementKind::Aggregate || trial != "All";
    if (m_kind == ElementKind::Aggregate) {
        // "All": no chart, no aggregation, the capacity variables (13-15)
        // disabled; a single trial enables again what the opening enabled.
        const bool all = trial == "All";
        for (int i = 0; i < 3; ++i) aggregationEnabled[i] = !all;
        if (all) {
            // Disabled; a checked one keeps its check.
            for (int box : {12, 13, 14})
                if (box < Variables()) enabled[static_cast<std::size_t>(box)] = false;
        } else {
            // Brings back the snapshot, so boxes shut by Restrict stay disabled.
            enabled = m_openingEnabled;
        }
    }
}

RecordingBlock MakeRecordingBlock(const PlotOptions& options, const ElementListModel& model, const std::string& year,
                                  const std::string& startDate, const std::string& endDate,
                                  const std::string& exportKind, const std::string& filePath) {
    RecordingBlock b;
    b.kind = options.Kind();
    b.year = year;
    b.trial = options.trial;
    b.startDate = startDate;
    b.endDate = endDate;
    b.exportKind = exportKind;
    b.filePath = filePath;
    b.hourlyLayout = options.hourlyLayout;
    b.showLimit = options.limit.checked;
    b.aggregation = options.aggregation;
    b.duration = options.duration;
    // Variables are recorded by caption in box order, not by index.
    for (int v : options.CheckedVariables()) b.variables.push_back(options.Captions()[static_cast<std::size_t>(v)]);
    b.rows = model.Selected();
    return b;
}

std::string PictureName(ElementKind kind, const std::string& dateTimeText) {
    return PicturePrefix(kind) + "_" + FormatTimeStamp(dateTimeText, 1) + ".bmp";
}

}  // namespace tq::app
