// The owner editor ("frmEditOwner"), the transmission scheduling editor
// ("frmTransSched") and the bus load distribution editor
// ("frmBusLoadDistribution").
#pragma once

#include <QDialog>

#include <vector>

#include "app/core/network/BusLoadDistribution.h"
#include "app/core/network/OwnerScheduleCommands.h"
#include "app/ui/shell/DateField.h"

// Pointers need no more than these declarations, so a source file that calls into one of the
// widgets handed out below must include the Qt header itself.
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace tq::ui {

struct NetworkEnv;

class OwnerForm : public QDialog {
public:
    explicit OwnerForm(NetworkEnv& env);
    QTreeWidget* List() const { return m_list; }
    void Refresh(const std::string& select = {});
    void AddCommand();
    void DeleteCommand();
    void RenameCommand();
    void EditBusesCommand(int mode);  // 7 buses, 8 branches
    void EditGeneratorsCommand();

private:
    // Held by reference, so the environment must outlive the form.
    NetworkEnv& m_env;
    QTreeWidget* m_list;
};

class TransSchedForm : public QDialog {
public:
    explicit TransSchedForm(NetworkEnv& env);
    QTreeWidget* List() const { return m_list; }
    // Returns the form's own vector by reference, not a copy, so a caller that holds on to it sees
    // later changes to the list.
    const std::vector<app::ScheduleListRow>& Rows() const { return m_rows; }
    // The list in its on-screen order.
    std::vector<app::ScheduleRow> ScreenRows() const;
    void AddCommand();
    void EditCommand();
    bool DoneCommand();
    void DeleteCommand();
    bool OkCommand();
    void AddMultipleCommand();
    QComboBox* FromBox() const { return m_from; }
    QComboBox* ToBox() const { return m_to; }
    QComboBox* CktBox() const { return m_ckt; }
    QComboBox* ModeBox() const { return m_mode; }
    DateField* Date1() const { return m_date1; }
    DateField* Date2() const { return m_date2; }

protected:
    // Qt calls reject() for Escape and for the window's close button alike, so this override
    // catches both ways out.
    void reject() override;  // "You may lose the changes. Continue?"

private:
    void ShowList();
    void SetEditing(bool editing);
    void FromPicked();
    void ToPicked();

    NetworkEnv& m_env;
    std::vector<app::ScheduleListRow> m_rows;  // in the list's order
    int m_sortColumn = 0;
    bool m_sortAscending = true;
    bool m_descendingNext = false;  // the direction of the next header click
    int m_editRow = -1;  // -1: adding
    QTreeWidget* m_list;
    QGroupBox* m_panel;
    QComboBox* m_from;
    QComboBox* m_to;
    QComboBox* m_ckt;
    QComboBox* m_mode;
    DateField* m_date1;
    DateField* m_date2;
    QComboBox* m_hour1;
    QComboBox* m_hour2;
    QLabel* m_fromInfo;
    QLabel* m_toInfo;
    QLabel* m_fromKV;
    QLabel* m_toKV;
};

class BusLoadDistForm : public QDialog {
public:
    explicit BusLoadDistForm(NetworkEnv& env);
    QListWidget* Names() const { return m_names; }
    QListWidget* Periods() const { return m_periods; }
    // The reference is writable: a caller changes the form's own model, and nothing in this
    // accessor redraws the lists.
    app::BusLoadDistributions& Model() { return m_model; }
    // Months count from 1: Month(1) is m_months[0] and Month(12) is m_months[11]. The number is
    // not checked, so it must lie in 1 to 12.
    QCheckBox* Month(int month) const { return m_months[month - 1]; }
    // Counts from 0, unlike Month: the valid choices are 0, 1 and 2.
    QRadioButton* Period(int choice) const { return m_choices[choice]; }
    void AddCommand();
    void DeleteCommand();
    void AddPeriodCommand();
    void DeletePeriodCommand();
    void ReadPowerFlowCommand(bool epc);
    void CloseCommand();

protected:
    void reject() override;  // the frame: Close

private:
    void ShowNames(int select);
    void ShowSelected();

    NetworkEnv& m_env;
    app::BusLoadDistributions m_model;
    QListWidget* m_names;
    QListWidget* m_periods;
    // The empty braces null the twelve pointers, so Month returns null for a box that has not been
    // made yet.
    QCheckBox* m_months[12] = {};
    QRadioButton* m_choices[3] = {};
    QGroupBox* m_powerFlowFrame;
    QLabel* m_powerFlow;
    bool m_closed = false;
};

}  // namespace tq::ui
