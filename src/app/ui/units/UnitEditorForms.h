// The editors of the units that are not thermal and the type change dialog.
#pragma once

#include <QDialog>
#include <QGroupBox>

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <optional>

#include "app/core/units/HourlyResourceEditor.h"
#include "app/core/units/HydroUnitEditor.h"
#include "app/core/units/PSOptionTables.h"
#include "app/core/units/PowerDatMapper.h"
#include "app/core/units/PSPlants.h"
#include "app/core/units/PumpedStorageEditor.h"
#include "app/core/units/StorageUnitEditor.h"
#include "app/core/units/VirtualBidEditor.h"
#include "app/ui/shell/DateField.h"
#include "app/ui/units/UnitFormsImpl.h"
#include "common/OleDateTime.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QTableView;
class QTreeWidget;

namespace tq::ui {

// "Change Generator Type": the type list with the unit's own type selected
// (none for a demand-response unit). Chosen() is the code picked at "OK".
class ChangeTypeDialog : public QDialog {
public:
    ChangeTypeDialog(QWidget* parent, int oldType);
    QComboBox* TypeBox() const { return m_type; }
    std::optional<int> Chosen() const { return m_chosen; }
    void Ok();

private:
    QComboBox* m_type;
    std::optional<int> m_chosen;
};

// A unit's monthly schedules: the data-type list, the unit label, the
// year-by-month grid and its "&Add" and "&Delete" buttons.
class ScheduleGridBox : public QWidget {
public:
    // title: the input boxes' title, asked when a cell is double-clicked.
    ScheduleGridBox(app::MonthlySchedules& schedules, const std::vector<std::string>& monthNames,
                    std::function<std::string()> title, app::Prompt& prompt);
    QComboBox* TypeBox() const { return m_type; }
    QTableWidget* Grid() const { return m_grid; }
    void Show();

private:
    app::MonthlySchedules& m_schedules;
    QComboBox* m_type;
    QLabel* m_unit;
    QTableWidget* m_grid;
};

// The general data every unit editor shows: its text boxes (in the order
// given), the commitment area (with "Edit Area" when a command is given),
// the commission and retirement dates and the service and binary boxes.
class GeneralUnitBox : public QGroupBox {
public:
    struct Text {
        std::string* field;
        const char* name;
        const char* caption;
    };
    // areaFrame: the area list (and its "Edit Area") stands in the frame
    // "Commitment Area" instead of beside the label "Commitment Area:".
    GeneralUnitBox(const std::vector<Text>& texts, const char* serviceCaption, std::function<void()> editArea = {},
                   bool areaFrame = false);
    QFormLayout* Form() const { return m_form; }
    QLineEdit* Box(const char* name) const;
    QComboBox* Area() const { return m_area; }

    template <class Fields>
    void Push(const Fields& f, const std::vector<std::pair<long long, std::string>>& areas);
    template <class Fields>
    void Pull(Fields& f) const;

private:
    void PushCommon(bool inService, bool saveToBinary, const OleDateTime& commission, const OleDateTime& retirement);
    void PullCommon(bool& inService, bool& saveToBinary, OleDateTime& commission, OleDateTime& retirement) const;

    QFormLayout* m_form;
    std::vector<std::pair<std::string*, QLineEdit*>> m_texts;
    QComboBox* m_area;
    DateField* m_commission;
    DateField* m_retirement;
    QCheckBox* m_service;
    QCheckBox* m_binary;
};

void FillAreas(QComboBox* box, const std::vector<std::pair<long long, std::string>>& items, int selected);

template <class Fields>
void GeneralUnitBox::Push(const Fields& f, const std::vector<std::pair<long long, std::string>>& areas) {
    PushCommon(f.inService, f.saveToBinary, f.commission, f.retirement);
    FillAreas(m_area, areas, f.area);
}

template <class Fields>
void GeneralUnitBox::Pull(Fields& f) const {
    PullCommon(f.inService, f.saveToBinary, f.commission, f.retirement);
    f.area = m_area->currentIndex();
}

// "Hydro Generator Editor". The close box is Cancel.
class HydroGeneratorForm : public QDialog {
public:
    explicit HydroGeneratorForm(UnitsEnv& env);
    bool Loaded() const { return m_loaded; }
    app::HydroUnitEditor& Editor() { return m_editor; }
    ScheduleGridBox* Schedules() const { return m_schedules; }
    void Ok();

private:
    void Push();
    void Pull();
    void ShowRegions();
    void EnableForMode();

    UnitsEnv& m_env;
    app::HydroUnitEditor m_editor;
    bool m_loaded = false;
    GeneralUnitBox* m_general = nullptr;
    std::vector<std::pair<std::string*, QLineEdit*>> m_texts;  // the other text boxes
    QCheckBox* m_spillage = nullptr;
    QComboBox* m_curve = nullptr;
    QComboBox* m_region = nullptr;
    QLineEdit* m_weight = nullptr;
    QTreeWidget* m_regions = nullptr;
    QRadioButton* m_modes[4] = {};
    QWidget* m_curveBox = nullptr;
    ScheduleGridBox* m_schedules = nullptr;
};

// "Hourly Resource". The close box is Cancel.
class HourlyResourceForm : public QDialog {
public:
    explicit HourlyResourceForm(UnitsEnv& env);
    bool Loaded() const { return m_loaded; }
    app::HourlyResourceEditor& Editor() { return m_editor; }
    void Ok();

private:
    void Push();
    void Pull();

    UnitsEnv& m_env;
    app::HourlyResourceEditor m_editor;
    bool m_loaded = false;
    GeneralUnitBox* m_general = nullptr;
    std::vector<std::pair<std::string*, QLineEdit*>> m_texts;  // the other text boxes
    QCheckBox* m_spillage = nullptr;
    QComboBox* m_type = nullptr;
    QComboBox* m_shape[2] = {};
    QComboBox* m_pdf[2] = {};
    DateField* m_commission = nullptr;
    DateField* m_retirement = nullptr;
};

// "Virtual Bid".
class VirtualBidForm : public QDialog {
public:
    explicit VirtualBidForm(UnitsEnv& env);
    bool Loaded() const { return m_loaded; }
    app::VirtualBidEditor& Editor() { return m_editor; }
    QCheckBox* Block(int i) const { return m_block[i]; }
    void Ok();

private:
    void Push();
    void Pull();

    UnitsEnv& m_env;
    app::VirtualBidEditor m_editor;
    bool m_loaded = false;
    GeneralUnitBox* m_general = nullptr;
    std::vector<std::pair<std::string*, QLineEdit*>> m_texts;  // the other text boxes
    QRadioButton* m_supply = nullptr;
    QRadioButton* m_demand = nullptr;
    QCheckBox* m_block[10] = {};
    QLineEdit* m_cap[10] = {};
    QLineEdit* m_price[10] = {};
    DateField* m_commission = nullptr;
    DateField* m_retirement = nullptr;
};

// "EnergyStorage", "EnergyStorage_CAES" and "DispatchLoadPHEV": the storage
// frame of the kind.
class StorageUnitForm : public QDialog {
public:
    StorageUnitForm(UnitsEnv& env, const app::StorageKind& kind);
    bool Loaded() const { return m_loaded; }
    app::StorageUnitEditor& Editor() { return m_editor; }
    void Ok();

private:
    void ShowTargets();
    void Pull();

    UnitsEnv& m_env;
    app::StorageUnitEditor m_editor;
    bool m_loaded = false;
    GeneralUnitBox* m_general = nullptr;
    std::vector<std::pair<std::string*, QLineEdit*>> m_texts;  // the other text boxes
    std::vector<QLineEdit*> m_numbers;
    QComboBox* m_mode = nullptr;
    QComboBox* m_target = nullptr;
    QComboBox* m_profile = nullptr;
    QComboBox* m_fuel = nullptr;
    QComboBox* m_start = nullptr;
    QComboBox* m_end = nullptr;
};

// "Pumped Storage Generator".
class PumpedStorageForm : public QDialog {
public:
    explicit PumpedStorageForm(UnitsEnv& env);
    bool Loaded() const { return m_loaded; }
    app::PumpedStorageEditor& Editor() { return m_editor; }
    void Ok();

protected:
    // The cycle efficiency taking the focus: the plant's efficiency is
    // changed with the plant, so the focus goes on to OK with a warning.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Push();
    void Pull();
    void FocusRefused();  // the field a refusal names

    UnitsEnv& m_env;
    app::PumpedStorageEditor m_editor;
    bool m_loaded = false;
    GeneralUnitBox* m_general = nullptr;
    std::vector<std::pair<std::string*, QLineEdit*>> m_texts;  // the other text boxes
    QComboBox* m_plant = nullptr;
    QLineEdit* m_cycle = nullptr;
    QPushButton* m_ok = nullptr;
};

// "Pumped Storage Plant": the plant list.
class PSPlantListForm : public QDialog {
public:
    explicit PSPlantListForm(UnitsEnv& env);
    app::PSPlants& Plants() { return m_plants; }
    QTableWidget* Grid() const { return m_grid; }

private:
    void Show();
    app::PSPlantRecord AskPlant(const app::PSPlantRecord& record);

    UnitsEnv& m_env;
    app::PSPlants m_plants;
    QTableWidget* m_grid;
};

// "Pumped Storage Plant": the edit dialog of one plant.
class PSPlantEditForm : public QDialog {
public:
    PSPlantEditForm(UnitsEnv& env, const app::PSPlantRecord& record);
    app::PSPlantEdit& Edit() { return m_edit; }
    void Ok();

private:
    app::PSPlantEdit m_edit;
    std::vector<QLineEdit*> m_boxes;
    QRadioButton* m_load;
    QRadioButton* m_price;
    QCheckBox* m_fixed;
};

// "frmPSOption2": either option table of the current unit. The close box
// is Close.
class PSOptionForm : public QDialog {
public:
    PSOptionForm(UnitsEnv& env, const app::OptionTableSpec& spec);
    app::PSOptionTables& Tables() { return m_tables; }
    QTableWidget* Grid() const { return m_grid; }

    // Escape ends the dialog as Close does.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Redraws the rows; `current` >= 0 makes that row current (the first
    // row when there is no current one).
    void Show(int current = -1);
    void SetWidths();  // the table's column widths

    UnitsEnv& m_env;
    app::PSOptionTables m_tables;
    QTableWidget* m_grid;
};

class TextRowsModel;

// "Mapping TQ Generators to Generation Plant in RDI PowerDat": the bus,
// unit and candidate lists over models (the data set may hold tens of
// thousands of plants).
class PowerDatForm : public QDialog {
public:
    PowerDatForm(UnitsEnv& env, const std::string& path);
    ~PowerDatForm() override;
    app::PowerDatMapper& Mapper() { return m_mapper; }
    QTableView* Buses() const { return m_buses; }
    QTableView* Units() const { return m_units; }
    QTableView* Candidates() const { return m_candidates; }
    void ShowAll();

private:
    UnitsEnv& m_env;
    app::PowerDatMapper m_mapper;
    QTableView* m_buses;
    QTableView* m_units;
    QTableView* m_candidates;
    TextRowsModel* m_busModel;
    TextRowsModel* m_unitModel;
    TextRowsModel* m_candidateModel;
    QLineEdit* m_search;
    QComboBox* m_range;
};

// The type change dialog as the list shows it.
std::optional<int> AskUnitType(QWidget* parent, int oldType);

// The forms of this header, by their names.
void RegisterUnitEditorForms(const std::shared_ptr<UnitsEnv>& env, app::FormOpeners& openers);

}  // namespace tq::ui
