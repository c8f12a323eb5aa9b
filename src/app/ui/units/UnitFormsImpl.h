// The unit forms' classes, for the forms and their tests.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/units/PSPlants.h"
#include "app/core/units/ThermalUnitEditor.h"
#include "app/core/units/UnitList.h"
#include "app/ui/shell/CancelGuardedDialog.h"
#include "app/ui/shell/DateField.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QTreeWidget;

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

struct UnitsEnv {
    QWidget* parent;
    app::AppContext& context;
    app::Prompt& prompt;
    app::FormOpeners& openers;
    // The pumped storage plant record handed between the plant list and its
    // edit dialog; it keeps its values for the whole run.
    app::PSPlantRecord plantRecord{};
};

// A field that shows what the form works out or keeps elsewhere (a sum of
// blocks, a name chosen on another tab): read-only, drawn on the window's
// background so that it does not look typed into, and passed over by Tab.
void ShowOnly(QLineEdit* box);

// A grid of a unit's rows has a current row while it holds rows, as a grid
// bound to its recordset does: `row` when given, else the current one, else
// the first.
void KeepCurrentRow(QTableWidget* grid, int row = -1);

// "Add Generator": the new unit's name, unit ID, type and bus. For a
// duplicate the type is the source's and cannot be changed.
class AddGeneratorDialog : public QDialog {
public:
    AddGeneratorDialog(UnitsEnv& env, bool duplicating, int sourceType);
    // The checked answer after OK.
    std::optional<app::NewUnit> Result() const { return m_result; }
    QLineEdit* NameBox() const { return m_name; }
    QLineEdit* IdBox() const { return m_id; }
    QComboBox* TypeBox() const { return m_type; }
    QTreeWidget* BusList() const { return m_buses; }
    void Ok();

private:
    UnitsEnv& m_env;
    QLineEdit* m_name;
    QLineEdit* m_id;
    QComboBox* m_type;
    QTreeWidget* m_buses;
    bool m_busesAscending = false;  // flipped at each header click: the first sorts ascending
    std::optional<app::NewUnit> m_result;
};

// "Generator Editor": the unit list.
class GeneratorListForm : public QDialog {
public:
    // busId/unitId: the unit picked in the connectivity viewer (0: none).
    GeneratorListForm(UnitsEnv& env, long long viewerBus = 0, const std::string& viewerUnit = {});
    app::UnitList& List() { return *m_list; }
    QTreeWidget* View() const { return m_view; }
    QLabel* CountLabel() const { return m_count; }
    void Edit();
    void Add();
    void Duplicate();
    void Delete();

private:
    void Redraw();
    void ShowSelection();  // the selected unit's label and the buttons it enables
    std::optional<app::NewUnit> AskNewUnit(bool duplicating, int sourceType);

    UnitsEnv& m_env;
    std::unique_ptr<app::UnitList> m_list;
    QTreeWidget* m_view;
    QLabel* m_count;
    QLabel* m_selected;
    QPushButton* m_showAll;
    QPushButton* m_edit;
    QPushButton* m_delete;
};

// "Thermal Generator Editor". The close box ends the edit as a confirmed
// Cancel: the editor's level is rolled back when the form goes.
class ThermalGeneratorForm : public CancelGuardedDialog {
public:
    explicit ThermalGeneratorForm(UnitsEnv& env);
    // False when the unit could not be loaded (the form is not to be shown).
    bool Loaded() const { return m_loaded; }
    app::ThermalUnitEditor& Editor() { return m_editor; }
    QTabWidget* Tabs() const { return m_tabs; }
    void Ok();

private:
    void Push();  // fields to widgets
    void Pull();  // widgets to fields
    void ShowSchedules();
    void ShowWindows();
    void ApplyBlockEnables();
    void ShowCapacities();  // accrued capacities and the unit's capacity
    QWidget* GeneralTab();
    QWidget* BidsTab();
    QWidget* MonthlyTab();
    QWidget* MaintenanceTab();
    QWidget* FuelSwitchTab();
    QWidget* StartupTab();
    QLineEdit* Text(std::string* field, const char* name);
    QCheckBox* Check(bool* field, const char* caption, const char* name);
    void OpenNamed(const char* form, const char* caption,
                   std::vector<std::pair<std::string, std::string>> members = {});

    UnitsEnv& m_env;
    app::ThermalUnitEditor m_editor;
    bool m_loaded = false;
    QTabWidget* m_tabs = nullptr;
    std::vector<std::pair<std::string*, QLineEdit*>> m_texts;
    std::vector<std::pair<bool*, QCheckBox*>> m_checks;
    QComboBox* m_area = nullptr;
    QComboBox* m_dev = nullptr;
    QComboBox* m_fuel = nullptr;
    QComboBox* m_fuel2 = nullptr;
    QComboBox* m_numBlock = nullptr;
    QComboBox* m_reserve = nullptr;
    QComboBox* m_template = nullptr;
    QCheckBox* m_useTemplate = nullptr;
    QComboBox* m_commit = nullptr;
    QComboBox* m_startupFuel = nullptr;
    QComboBox* m_costType = nullptr;
    DateField* m_commission = nullptr;
    DateField* m_retirement = nullptr;
    QTableWidget* m_schedule = nullptr;
    QTableWidget* m_windows = nullptr;
    QCheckBox* m_sync = nullptr;
    std::vector<QLineEdit*> m_blockFields[8];  // widgets of block i, enabled with it
    QLineEdit* m_bidFields[8] = {};
    QLineEdit* m_accrued[8] = {};
    QLabel* m_scheduleCaption = nullptr;
};

// "Dispatchable Load: Demand Response": the fields the unit forms share;
// nothing fills or saves them.
class DispatchLoadDRForm : public QDialog {
public:
    explicit DispatchLoadDRForm(QWidget* parent);
};

}  // namespace tq::ui
