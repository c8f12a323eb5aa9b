// The constraint editors' forms, registered with the main window's form
// openers by RegisterConstraintForms: "Contingency", "AddContingency",
// "frmMonitoredInterface", "frmNewInterface", "frmNomogramList",
// "frmOverLoadPenalty", "frmAreaRegionInterface", "MonitoredLine" and
// "frmBusEdit". Each form is a thin dialog over its core class, which the
// tests reach through Core().
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "app/core/constraints/ContingencyDialogs.h"
#include "app/core/constraints/ContingencyEditor.h"
#include "app/core/constraints/ContingencyList.h"
#include "app/core/constraints/Interfaces.h"
#include "app/core/constraints/Monitoring.h"
#include "app/core/constraints/Nomograms.h"
#include "app/core/constraints/Penalties.h"
#include "app/ui/shell/CancelGuardedDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTreeWidget;

namespace tq::app {
struct AppContext;
class Prompt;
class FormOpeners;
}  // namespace tq::app

namespace tq::ui {

void RegisterConstraintForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                             app::FormOpeners& openers);

// "Contingency Monitoring Configuration".
class ContingencyListForm : public QDialog {
public:
    ContingencyListForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
    app::ContingencyList& Core() { return m_core; }
    QTreeWidget* List() const { return m_list; }
    void Refresh();
    // Opens the definition editor on the current contingency (modal).
    void EditCurrent();

private:
    // "Select All" (on) and "Unselect All".
    void CheckAll(bool on);

    app::AppContext& m_context;
    app::Prompt& m_prompt;
    app::ContingencyList m_core;
    QTreeWidget* m_list;
    QPushButton* m_edit;
    QPushButton* m_delete;
};

// "Contingency Definition".
class ContingencyEditorForm : public QDialog {
public:
    ContingencyEditorForm(QWidget* parent, tq::db::Connection& db, app::CheckIslanding& graph,
                          const std::string& name, app::Prompt& prompt);
    app::ContingencyEditor& Core() { return m_core; }
    QTreeWidget* Candidates() const { return m_candidates; }
    QTreeWidget* Member(int i) const { return m_members[i]; }
    QTabWidget* Tabs() const { return m_tabs; }
    // Copies the boxes and selections into the core / shows the core again.
    void Pull();
    void Push();

private:
    tq::db::Connection& m_db;
    app::Prompt& m_prompt;
    app::ContingencyEditor m_core;
    QLineEdit* m_name;
    QCheckBox* m_active;
    QCheckBox* m_commit;
    QCheckBox* m_dispatch;
    QLabel* m_tips;
    QTreeWidget* m_candidates;
    int m_shownKind = -1;  // the candidate kind whose columns the list shows
    QTreeWidget* m_members[5];
    QTabWidget* m_tabs;
    QWidget* m_genControls;
    QLineEdit* m_genLimit;
};

// "Generator Substitute Bus List".
class SubstituteBusForm : public QDialog {
public:
    SubstituteBusForm(QWidget* parent, tq::db::Connection& db, long long contingencyId, app::Prompt& prompt);
    app::SubstituteBusList& Core() { return m_core; }

private:
    void Show();
    void PullCells();
    app::Prompt& m_prompt;
    app::SubstituteBusList m_core;
    QTableWidget* m_buses;
    QTableWidget* m_substitutes;
};

// "Add Contingency".
class AddContingencyForm : public QDialog {
public:
    AddContingencyForm(QWidget* parent, tq::db::Connection& db, app::Prompt& prompt);
    app::AddContingencyDialog& Core() { return m_core; }

private:
    void Show();
    app::Prompt& m_prompt;
    app::AddContingencyDialog m_core;
    QTreeWidget* m_left;
    QTreeWidget* m_right;
    QLineEdit* m_name;
    QCheckBox* m_active;
};

// "Interface Monitoring Configuration".
class InterfaceListForm : public QDialog {
public:
    InterfaceListForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
    app::InterfaceList& Core() { return m_core; }
    QTreeWidget* List() const { return m_list; }
    void Refresh();

private:
    void AssignBranches(long long id);
    app::AppContext& m_context;
    app::Prompt& m_prompt;
    app::InterfaceList m_core;
    QTreeWidget* m_list;
    QPushButton* m_buttons[4];
};

// The branch assignment of one interface.
class InterfaceBranchForm : public CancelGuardedDialog {
public:
    InterfaceBranchForm(QWidget* parent, tq::db::Connection& db, long long id, const std::string& name,
                        app::Prompt& prompt);
    app::InterfaceBranchDialog& Core() { return m_core; }
    QTreeWidget* Left() const { return m_left; }
    QTreeWidget* Right() const { return m_right; }
    void Show();
    void Pull();

private:
    app::Prompt& m_prompt;
    app::InterfaceBranchDialog m_core;
    QComboBox* m_method;
    QStackedWidget* m_panels;
    QComboBox* m_combos[7];
    QTreeWidget* m_left;
    QTreeWidget* m_right;
    QLabel* m_leftLabel;
    QLabel* m_rightLabel;
    QLineEdit* m_penalty;
    QCheckBox* m_commit;
    QCheckBox* m_dispatch;
    QCheckBox* m_direction;
};

// "Interface Limit Schedule Editor".
class MonthlyLimitForm : public CancelGuardedDialog {
public:
    MonthlyLimitForm(QWidget* parent, tq::db::Connection& db, const std::string& name,
                     std::optional<long long> creationId, app::Prompt& prompt);
    app::MonthlyLimitDialog& Core() { return m_core; }
    void Show();

private:
    app::Prompt& m_prompt;
    app::MonthlyLimitDialog m_core;
    QTableWidget* m_grid;
};

// "Hourly Interface Limit".
class HourlyLimitForm : public CancelGuardedDialog {
public:
    HourlyLimitForm(QWidget* parent, tq::db::Connection& db, const std::string& name, app::Prompt& prompt);
    app::HourlyLimitDialog& Core() { return m_core; }
    void Show();

private:
    app::Prompt& m_prompt;
    app::HourlyLimitDialog m_core;
    QTableWidget* m_grid;
};

// "Nomogram Monitoring Configuration".
class NomogramListForm : public QDialog {
public:
    NomogramListForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt);
    app::NomogramList& Core() { return m_core; }
    QTreeWidget* List() const { return m_list; }
    void Refresh();
    // True when the definition was saved (OK).
    bool OpenEditor(long long id, const std::string& name, bool active);

private:
    // The rows as read last, the current one selected.
    void ShowRows();

    app::AppContext& m_context;
    app::Prompt& m_prompt;
    app::NomogramList m_core;
    QTreeWidget* m_list;
    QPushButton* m_edit;
    QPushButton* m_delete;
};

// "Nomogram Definition".
class NomogramEditorForm : public QDialog {
public:
    NomogramEditorForm(QWidget* parent, tq::db::Connection& db, long long id, const std::string& name, bool active,
                       app::Prompt& prompt);
    app::NomogramEditor& Core() { return m_core; }
    void ShowItems();
    void Pull();
    QStackedWidget* Faces() const { return m_faces; }
    // The pick list of option 0..5.
    QTreeWidget* Pick(int option) const { return m_picks[option]; }

private:
    app::Prompt& m_prompt;
    app::NomogramEditor m_core;
    QStackedWidget* m_faces;
    QLineEdit* m_name;
    QCheckBox* m_active;
    QLineEdit* m_boxes[4];
    QTreeWidget* m_items;
    QPushButton* m_delete;
    QStackedWidget* m_pickPages;
    QTreeWidget* m_picks[6];
    int m_option = 0;
    int m_clickedItem = -1;  // the item the user chose in the item list
};

// "Assign Overloading Penalty".
class PenaltyForm : public CancelGuardedDialog {
public:
    PenaltyForm(QWidget* parent, tq::db::Connection& db, app::Prompt& prompt);
    app::OverloadPenalty& Core() { return m_core; }
    void Show();
    void Pull();
    QComboBox* Method() const { return m_method; }

private:
    app::Prompt& m_prompt;
    app::OverloadPenalty m_core;
    QComboBox* m_method;
    QStackedWidget* m_panels;
    QComboBox* m_combos[8];
    // DataGrid1 lists every branch (method 0), DataGrid2 the branches of the
    // other methods; m_grid is the one of the chosen method.
    QTableWidget* m_grids[2];
    QTableWidget* m_grid;
    QLineEdit* m_penalty;
    QLineEdit* m_interfacePenalty;
    QPushButton* m_apply;
    QPushButton* m_show;
    bool m_filling = false;
};

// "Area, Region Interface For Loss Configuration".
class LossForm : public QDialog {
public:
    LossForm(QWidget* parent, tq::db::Connection& db, app::Prompt& prompt);
    app::LossMonitoring& Core() { return m_core; }
    QTreeWidget* List() const { return m_list; }
    void Show();

private:
    app::LossMonitoring m_core;
    QTreeWidget* m_list;
};

// "Line Monitoring Configuration".
class LineMonitoringForm : public CancelGuardedDialog {
public:
    LineMonitoringForm(QWidget* parent, tq::db::Connection& db, app::Prompt& prompt);
    app::LineMonitoring& Core() { return m_core; }
    void Show();
    void Pull();

private:
    app::Prompt& m_prompt;
    app::LineMonitoring m_core;
    QComboBox* m_method;
    QStackedWidget* m_panels;
    QComboBox* m_combos[7];
    QTreeWidget* m_left;
    QTreeWidget* m_right;
};

// "Bus Clearing Price Tag Editor".
class BusPriceForm : public CancelGuardedDialog {
public:
    BusPriceForm(QWidget* parent, tq::db::Connection& db, app::Prompt& prompt);
    app::BusPriceTags& Core() { return m_core; }
    void Show();
    void Pull();

private:
    app::Prompt& m_prompt;
    app::BusPriceTags m_core;
    QComboBox* m_method;
    QStackedWidget* m_panels;
    QListWidget* m_areas;
    QComboBox* m_region;
    QComboBox* m_fromKV;
    QComboBox* m_toKV;
    QCheckBox* m_monitor;
    QTableWidget* m_grid;
    QPushButton* m_apply;
    bool m_filling = false;
};

// "New Interface": the name and the Monitored flag; nullopt on Cancel.
struct NewInterfaceAnswer {
    std::string name;
    bool monitored = true;
};
std::optional<NewInterfaceAnswer> AskNewInterface(QWidget* parent);

}  // namespace tq::ui
