// The load profile dialogs, for the area editor's buttons and the tests.
#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

#include "app/ui/fuels/FuelForms.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTableView;

namespace tq::app {
class AreaLoadProfile;
class LoadAdjustTargets;
class LoadImport;
}  // namespace tq::app

namespace tq::ui {

class HalfDayModel;
class WeekChart;

class ImportLoadDialog : public QDialog {
public:
    ImportLoadDialog(FuelEnv& env, long long areaId, int year, const std::string& combinedPath,
                     const std::string& sourcePath, const std::vector<float>& editorHours);
    ~ImportLoadDialog() override;
    bool imported = false;

private:
    FuelEnv& m_env;
    std::unique_ptr<app::LoadImport> m_import;
    QRadioButton* m_add;
    QRadioButton* m_replace;
};

// Works on the profile it is given; Accept writes the result into it.
class LoadAdjustDialog : public QDialog {
public:
    LoadAdjustDialog(FuelEnv& env, std::vector<float>& areaLoadData);
    ~LoadAdjustDialog() override;
    bool accepted = false;

private:
    void Show();

    FuelEnv& m_env;
    std::vector<float>& m_profile;
    std::unique_ptr<app::LoadAdjustTargets> m_targets;
    QLineEdit *m_histPeak, *m_histEnergy, *m_histLF, *m_targetPeak, *m_targetEnergy, *m_targetLF, *m_peakPct,
        *m_energyPct, *m_resultPeak, *m_resultEnergy, *m_resultLF;
    QScrollBar *m_peakBar, *m_energyBar;
    QRadioButton* m_smallest;
    QPushButton* m_accept;
    WeekChart* m_chart;
    bool m_showing = false;
};

class LoadAreaEditDialog : public QDialog {
public:
    LoadAreaEditDialog(FuelEnv& env, long long areaId, const std::string& areaName, int year);
    ~LoadAreaEditDialog() override;
    void reject() override;
    app::AreaLoadProfile& Profile();
    void Adjust();
    void Import();

private:
    void DrawLoad(int start);
    void ToggleSupply();

    FuelEnv& m_env;
    std::unique_ptr<app::AreaLoadProfile> m_profile;
    HalfDayModel* m_model;
    QTableView* m_view;
    WeekChart* m_chart;
    QPushButton* m_supplyButton;
    bool m_supplyShown = false;
    // The first hour of the chart's window as the last drawing set it;
    // scrolling the grid moves the window and leaves it.
    int m_chartStart = 0;
};

std::unique_ptr<QDialog> MakeLoadDialog(FuelEnv& env, const app::FormRequest& request);

}  // namespace tq::ui
