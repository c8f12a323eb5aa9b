// The multiple fuel options, heat-rate template and maintenance scheduler
// forms.
#pragma once

#include <QDialog>

#include <memory>

#include "app/core/units/IOTemplates.h"
#include "app/core/units/MaintenanceScheduler.h"
#include "app/core/units/MultiFuelPeriods.h"
#include "app/ui/shell/CancelGuardedDialog.h"
#include "app/ui/units/UnitFormsImpl.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace tq::ui {

// "Define Multiple Fuel Options". The close box ends it as Cancel answered
// Yes: its level is rolled back when the form goes (so for the other two).
class GenMultiFuelForm : public CancelGuardedDialog {
public:
    GenMultiFuelForm(UnitsEnv& env, long long key);
    app::MultiFuelPeriods& Periods() { return *m_periods; }
    QTableWidget* Grid() const { return m_grid; }

private:
    void Show();

    UnitsEnv& m_env;
    std::unique_ptr<app::MultiFuelPeriods> m_periods;
    QTableWidget* m_grid;
};

// "Heat Rate Template Editor".
class IOTemplateForm : public QDialog {
public:
    explicit IOTemplateForm(UnitsEnv& env);
    app::IOTemplateEditor& Editor() { return *m_editor; }
    QTableWidget* Grid() const { return m_grid; }

private:
    void Show();

    UnitsEnv& m_env;
    std::unique_ptr<app::IOTemplateEditor> m_editor;
    QTableWidget* m_grid;
    bool m_showing = false;
};

// "Maintenance Scheduler".
class MaintenanceForm : public CancelGuardedDialog {
public:
    explicit MaintenanceForm(UnitsEnv& env);
    app::MaintenanceScheduler& Scheduler() { return *m_scheduler; }
    QChart* Chart() const { return m_chart; }
    void Schedule();

private:
    // The region refresh under the hourglass (index -1: the current region
    // again), then the region shown.
    void RefreshRegion(int index);
    void ShowRegion();
    void Draw(int series, int firstHour, int lastHour);
    void Enable();

    UnitsEnv& m_env;
    std::unique_ptr<app::MaintenanceScheduler> m_scheduler;
    QComboBox* m_region;
    QComboBox* m_year;
    QPushButton* m_schedule;
    QPushButton* m_ok;
    QPushButton* m_area;
    QChart* m_chart;
    QChartView* m_view;
    QProgressBar* m_progress;
    QLabel* m_status;
};

}  // namespace tq::ui
