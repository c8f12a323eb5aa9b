// The area and region editors: the region list ("Region") and its editor,
// the load area editor ("frmLoadArea"), the combined areas and regions list
// and editor ("CombinedAreaRegion"), the reserve sharing groups of a region,
// and the bus and generator assignment dialogs.
#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/network/AreaRegionCommands.h"
#include "app/core/network/AssignmentDialogs.h"
#include "app/core/network/LoadAreaEditor.h"
#include "app/core/network/ReserveRequirements.h"
#include "app/core/network/TwoListModel.h"
#include "app/ui/network/NetworkWidgets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeWidget;

namespace tq::db {
class Connection;
}

namespace tq::ui {

struct NetworkEnv;
class ReservePanel;
class RequirementPanel;
class TwoListWidget;

// A list of named reserve holders ("Region List:") with "Add ", "Delete ",
// "Edit" and "Exit"; buttons that act on the selected row are enabled only
// while the list has rows. A row added becomes the selected one.
class NamedListForm : public QDialog {
public:
    struct Kind {
        const char* caption;
        const char* objectName;
        QStringList headers;
        const char* sql;  // key, then the columns shown
        const char* addPrompt;
        const char* addTitle;
        std::string (*add)(tq::db::Connection&, std::string_view);
        std::string (*deleteQuestion)(std::string_view);
        void (*remove)(tq::db::Connection&, long long);
        void (*edit)(NetworkEnv&, long long, const std::string&);
        // Shown when a command needs a row and none is selected (a double
        // click on an empty list included); nullptr: such a command does nothing.
        const char* noSelection = nullptr;
    };
    NamedListForm(NetworkEnv& env, const Kind& kind);
    QTreeWidget* List() const { return m_list; }
    void Refresh();
    void SelectFirst();
    void AddCommand();
    void DeleteCommand();
    void EditCommand();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The selected row's key, or 0 after the kind's no-selection message.
    long long SelectedOrSay();
    // A button acting on the selected row (id and name).
    void AddRowButton(const char* name, const char* caption, std::function<void(long long, const std::string&)> act);
    // Hides the list while show() runs another form modally, then shows it again.
    void StepAside(const std::function<void()>& show);
    NetworkEnv& m_env;

private:
    Kind m_kind;
    QTreeWidget* m_list;
    QHBoxLayout* m_buttons;
    std::vector<QPushButton*> m_rowButtons;
};

// "Region": the regions, with their reserve groups and the area load adjust.
class RegionListForm : public NamedListForm {
public:
    explicit RegionListForm(NetworkEnv& env);

protected:
    // The captions grow and shrink with the form's height; the list keeps its font.
    void resizeEvent(QResizeEvent* event) override;

private:
    double m_fontPerHeight = 0;  // font size over the form's height at load
};

// "CombinedAreaRegion": the combined areas and regions.
class CombinedListForm : public NamedListForm {
public:
    explicit CombinedListForm(NetworkEnv& env);
};

class RegionEditForm : public QDialog {
public:
    RegionEditForm(NetworkEnv& env, long long regionId, const std::string& name);
    QLineEdit* NameBox() const { return m_name; }
    QCheckBox* ExternalBox() const { return m_external; }
    QCheckBox* LossBox() const { return m_loss; }
    TwoListWidget* Lists() const { return m_listsWidget; }
    RequirementPanel* Reserve() const { return m_reserve; }
    // False when the region was not found (the message shown): the editor
    // is not to be shown.
    bool Loaded() const { return m_loaded; }
    // OK: the rename (written at once), the sixteen percent checks, then the
    // areas, the flags and the requirement in one transaction; false (with
    // the message shown) when something is refused.
    bool Apply();

private:
    NetworkEnv& m_env;
    long long m_id;
    std::string m_active;
    bool m_loaded = false;
    app::TwoListModel m_lists;
    app::ReserveRequirements m_requirements{app::ReserveOwner::Region};
    QLineEdit* m_name;
    QCheckBox* m_external;
    QCheckBox* m_loss;
    RequirementPanel* m_reserve;
    TwoListWidget* m_listsWidget;
};

// "frmLoadArea": the area tree and the selected area's fields over
// app::LoadAreaEditor. A node selection saves the area shown, then loads
// the node; "Close" selects the root (saving) and closes.
class LoadAreaForm : public QDialog {
public:
    explicit LoadAreaForm(NetworkEnv& env);
    ~LoadAreaForm() override;
    QTreeWidget* Areas() const { return m_areas; }
    QListWidget* Years() const { return m_years; }
    RequirementPanel* Reserve() const { return m_reserve; }
    QLineEdit* PercentileBox() const { return m_percentile; }
    app::LoadAreaEditor& Editor() { return m_editor; }
    long long CurrentArea() const { return m_editor.currentId; }
    // Selects the area's node (0: the root) as a click does; false when the
    // save or the load failed (the area shown stays).
    bool ShowArea(long long areaId);
    bool SelectNode(int node);
    void NewAreaCommand();
    void RenameCommand();
    void NewYearCommand();
    void EditYearCommand();
    void DeleteYearCommand();
    void DeleteAreaCommand();
    void SystemCommand();
    void CloseCommand();
    void AssignCommand(app::AssignmentDialog::Kind kind);
    void Refresh();

private:
    void Take();
    bool SaveShown();
    void Show();
    void ShowMessages(const std::vector<app::PanelMessage>& messages);

    NetworkEnv& m_env;
    app::LoadAreaEditor m_editor;
    QTreeWidget* m_areas;
    QListWidget* m_years;
    RequirementPanel* m_reserve;
    QLineEdit* m_variation;
    QLineEdit* m_percentile;
    QComboBox* m_distribution;
    QLineEdit* m_loss;
    QLineEdit* m_baseLoadMW;
    QLineEdit* m_scalar;
    QLabel* m_status[3];  // the status bar's panels
    QPushButton* m_system;
    QPushButton* m_yearNew;
    QPushButton* m_yearEdit;
    QPushButton* m_yearDelete;
    std::vector<QPushButton*> m_areaButtons;
};

class CombinedEditForm : public QDialog {
public:
    CombinedEditForm(NetworkEnv& env, long long combinedId, const std::string& name);
    QTreeWidget* AreaList() const { return m_areaView; }
    QTreeWidget* AssignedList() const { return m_assignedView; }
    QTreeWidget* RegionList() const { return m_regionView; }
    app::CombinedLists& Lists() { return m_lists; }
    QPushButton* Button(const char* name) const;
    RequirementPanel* Reserve() const { return m_reserve; }
    bool Loaded() const { return m_loaded; }
    bool Apply();

private:
    void Show();
    void Mark();

    NetworkEnv& m_env;
    long long m_id;
    std::string m_active;
    bool m_loaded = false;
    app::CombinedLists m_lists;
    app::ReserveRequirements m_requirements{app::ReserveOwner::Combined};
    QLineEdit* m_name;
    RequirementPanel* m_reserve;
    QTreeWidget* m_areaView;
    QTreeWidget* m_assignedView;
    QTreeWidget* m_regionView;
    HeaderSortState m_areaSort, m_assignedSort;
};

// "EditGroup": the reserve sharing groups of a region. The group list
// (Add, Delete, Edit, Exit) and one group's requirement and areas (OK saves
// and returns to the list, Cancel returns without saving) take turns.
class ReserveGroupForm : public QDialog {
public:
    ReserveGroupForm(NetworkEnv& env, long long regionId, const std::string& regionName);
    QTreeWidget* Groups() const { return m_groups; }
    TwoListWidget* Lists() const { return m_listsWidget; }
    ReservePanel* Reserve() const { return m_reserve; }
    // True while one group is being edited.
    bool Editing() const { return m_group != 0; }
    // "Edit": the selected group's fields and areas; false with "Please
    // select a group to edit!" when none is selected.
    bool EditCommand();
    void AddGroupCommand();
    void DeleteGroupCommand();
    // OK of the group: false (the group stays open) after a refused box.
    bool Apply();

private:
    void RefreshGroups();
    void ShowGroupList();

    NetworkEnv& m_env;
    long long m_region;
    // The current group's name: the row last clicked or selected, the name
    // Add asked for (also a refused one), empty after a refill.
    std::string m_current;
    long long m_group = 0;
    QString m_regionName;
    app::TwoListModel m_lists;
    QStackedWidget* m_faces;
    QTreeWidget* m_groups;
    QLabel* m_groupName;
    ReservePanel* m_reserve;
    TwoListWidget* m_listsWidget;
};

// The bus and generator assignment dialogs over app::AssignmentDialog: OK
// commits, Cancel and the window frame roll back.
class AssignmentForm : public QDialog {
public:
    AssignmentForm(NetworkEnv& env, app::AssignmentDialog::Kind kind, long long targetId, const std::string& targetName);
    ~AssignmentForm() override;
    app::AssignmentDialog& Dialog() { return *m_dialog; }
    TwoListWidget* Lists() const { return m_listsWidget; }
    QListWidget* AreaFilter() const { return m_areaFilter; }
    QListWidget* ZoneFilter() const { return m_zoneFilter; }
    void OkCommand();
    void ResetFilterCommand();
    void ExecuteFilterCommand();

protected:
    void reject() override;

private:
    void ShowLabels();

    NetworkEnv& m_env;
    std::unique_ptr<app::AssignmentDialog> m_dialog;
    bool m_bus = false;  // buses to a load area (else units)
    // A bus move's hourglass: on from the move until the lists and their
    // labels are drawn again.
    void MoveHourglass(bool on);
    bool m_moveBusy = false;
    TwoListWidget* m_listsWidget;
    QListWidget* m_areaFilter = nullptr;
    QListWidget* m_zoneFilter = nullptr;
    QProgressBar* m_searchBar = nullptr;  // "ProgressBar2": a search of Execute Filter
    QComboBox* m_kvFrom = nullptr;
    QComboBox* m_kvTo = nullptr;
    QLineEdit* m_busFrom = nullptr;
    QLineEdit* m_busTo = nullptr;
    QProgressBar* m_progress = nullptr;  // "ProgressBar1": the rows OK writes
};

}  // namespace tq::ui
