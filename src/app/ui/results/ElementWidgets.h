// The widgets the network-element result forms are built of: the available
// and selected lists with their move buttons and counts, the variable and
// option frames, the year, trial and date boxes, and the selection-file
// buttons. Each works on its headless model; a form assembles them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QWidget>

#include "app/core/results/ElementListModel.h"
#include "app/core/results/ElementQueries.h"
#include "app/core/results/PlotOptions.h"
#include "app/core/results/PlotRequest.h"
#include "app/core/results/StudySettings.h"
#include "app/ui/shell/DateField.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QVBoxLayout;

namespace tq::app {
class Prompt;
}

namespace tq::db {
class Connection;
}

namespace tq::ui {

// A caption above a widget.
QVBoxLayout* Labelled(const char* caption, QWidget* widget, QWidget* parent);

// A form's progress bar (hidden until a procedure moves it).
QProgressBar* MakeProgressBar(const char* name, QWidget* parent);
// The progress callback of a view procedure on `bar`: its range and value,
// painted at once (clicks wait until the procedure has ended).
std::function<void(std::int64_t done, std::int64_t total)> ProgressOf(QProgressBar* bar);

// A bar cleared when a procedure starts and hidden when it ends, however
// it ends.
class BarInUse {
public:
    explicit BarInUse(QProgressBar* bar);
    ~BarInUse();
    BarInUse(const BarInUse&) = delete;
    BarInUse& operator=(const BarInUse&) = delete;

private:
    QProgressBar* m_bar;
};

// The form's charts, shown once the values are read: the bar is hidden
// before a chart window opens.
class ChartsAfterReading : public app::ChartWindows {
public:
    ChartsAfterReading(app::ChartWindows& charts, QProgressBar* bar) : m_charts(charts), m_bar(bar) {}
    void Show(const app::PlotRequest& request) override;

private:
    app::ChartWindows& m_charts;
    QProgressBar* m_bar;
};

// A filter list: "All" and the rows of an (ID, name) query, each entry
// carrying its ID; several entries selectable, "All" selected. A query
// without rows leaves the list as it is.
void FillIdFilter(QListWidget* list, db::Connection& db, const char* sql);
// The chosen entries of a filter list.
app::IdFilter IdFilterOf(const QListWidget* list);

class ElementListsPanel : public QWidget {
public:
    ElementListsPanel(app::ElementListModel& model, QWidget* parent = nullptr);
    // Shows the model's lists and counts again; keepHighlighted keeps the
    // highlighted rows of each list that are still in it (a list read afresh
    // starts without).
    void Refill(bool keepHighlighted = false);
    QTreeWidget* AvailableList() const { return m_available; }
    QTreeWidget* SelectedList() const { return m_selected; }
    QLabel* AvailableLabel() const { return m_availableLabel; }
    QLabel* SelectedLabel() const { return m_selectedLabel; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* AddAllButton() const { return m_addAll; }
    QPushButton* RemoveButton() const { return m_remove; }
    QPushButton* RemoveAllButton() const { return m_removeAll; }
    // Called after the lists changed (toggled: a "Plot" toggle).
    std::function<void(bool toggled)> listsChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Changed(bool toggled);
    // ">" (and a double click on the available list).
    void AddHighlighted();
    // A double click on the selected list: toggles "Plot" of its first
    // highlighted row (none: only the limit-box rule).
    void ToggleFirstHighlighted();
    std::vector<int> SelectedRows(QTreeWidget* list) const;

    app::ElementListModel& m_model;
    QTreeWidget* m_available = nullptr;
    QTreeWidget* m_selected = nullptr;
    QLabel* m_availableLabel = nullptr;
    QLabel* m_selectedLabel = nullptr;
    QPushButton *m_add = nullptr, *m_addAll = nullptr, *m_remove = nullptr, *m_removeAll = nullptr;
};

class VariableOptionsPanel : public QWidget {
public:
    // selectedCount gives the entries of the selected list.
    VariableOptionsPanel(app::PlotOptions& options, app::Prompt& prompt, std::function<int()> selectedCount,
                         QWidget* parent = nullptr);
    // Shows the options' state again.
    void Sync();
    QCheckBox* VariableBox(int i) const { return m_boxes[static_cast<std::size_t>(i)]; }
    QCheckBox* LimitBox() const { return m_limit; }
    QRadioButton* AggregationChoice(int i) const { return m_aggregation[static_cast<std::size_t>(i)]; }
    std::function<void()> optionsChanged;

private:
    app::PlotOptions& m_options;
    app::Prompt& m_prompt;
    std::function<int()> m_selectedCount;
    std::vector<QCheckBox*> m_boxes;
    std::vector<QRadioButton*> m_aggregation;
    QRadioButton *m_chronological = nullptr, *m_duration = nullptr;
    QRadioButton *m_layoutElements = nullptr, *m_layoutHours = nullptr;
    QCheckBox* m_limit = nullptr;
};

class StudyBoxesPanel : public QWidget {
public:
    StudyBoxesPanel(const app::StudySettings& settings, app::PlotOptions& options, app::Prompt& prompt,
                    QWidget* parent = nullptr);
    QComboBox* YearBox() const { return m_year; }
    QComboBox* TrialBox() const { return m_trial; }
    DateField* StartDate() const { return m_start; }
    DateField* EndDate() const { return m_end; }
    int Year() const;
    // Selects a year: reads its file period and limits both date boxes to
    // it. False (with the message shown) when the file cannot be read.
    bool SelectYear(int index);
    std::function<void()> trialChanged;
    // After the user chose another year and its file period was read.
    std::function<void()> yearChanged;

private:
    const app::StudySettings& m_settings;
    app::PlotOptions& m_options;
    app::Prompt& m_prompt;
    QComboBox* m_year = nullptr;
    QComboBox* m_trial = nullptr;
    DateField* m_start = nullptr;
    DateField* m_end = nullptr;
};

// "Save Selection" and "Load Selection".
class SelectionButtons : public QWidget {
public:
    // reopen runs the form's opening steps again before a file is loaded.
    SelectionButtons(app::ElementListModel& model, const std::string& caseFolder, app::Prompt& prompt,
                     std::function<void()> reopen, std::function<void()> loaded, QWidget* parent = nullptr);
    QPushButton* SaveButton() const { return m_save; }
    QPushButton* LoadButton() const { return m_load; }
    // Runs after loaded when the whole file was read, before the pointer
    // comes back.
    std::function<void()> afterLoad;

private:
    QPushButton* m_save = nullptr;
    QPushButton* m_load = nullptr;
};

}  // namespace tq::ui
