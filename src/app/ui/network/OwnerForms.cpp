/*
 * Three dialogs that edit one case database through m_env: the owner list, the transmission
 * schedule and the bus load distributions. They differ in when a change is written. Owner commands
 * go straight to the connection, after which Refresh reads the list again. The schedule is edited
 * in m_rows and the list widget, which must stay in the same row order, and is written by OK or
 * ahead of adding multiple lines. Distributions live in m_model, whose item order matches the rows
 * of the name list; the connection is handed to it for loading, deleting, reading power flows and
 * closing.
 */
#include "app/ui/network/OwnerForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/ShellHost.h"
#include "app/ui/network/AreaForms.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/shell/FitColumns.h"
#include "app/ui/shell/ListSort.h"
#include "app/ui/shell/ShellDialogs.h"
#include "app/ui/shell/BusyPointer.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::ui {

namespace {

// Reads month first without padding, such as "7/4/2024", then falls back to the first ten
// characters as an ISO date, so "2024-07-04 00:00:00" loses its time part. Text that fits neither
// gives January 1, 2004, the same date AddCommand starts with, so the date boxes are handed a
// valid date in either case.
QDate ParseShownDate(const std::string& text) {
    QDate d = QDate::fromString(Q(text), "M/d/yyyy");
    if (!d.isValid()) d = QDate::fromString(Q(text).left(10), "yyyy-MM-dd");
    return d.isValid() ? d : QDate(2004, 1, 1);
}

}  // namespace

// Owner editor ----------------------------------------------------------------------

OwnerForm::OwnerForm(NetworkEnv& env) : QDialog(env.parent), m_env(env) {
    setWindowTitle("Owner");
    // Object names matter to the code as well: Refresh looks buttons up with findChild by the
    // names given below. Renaming one here without changing it there makes findChild return null,
    // and the setEnabled call then goes through a null pointer.
    setObjectName("frmEditOwner");
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* label = new QLabel("Owner List:");
    label->setObjectName("Label1");
    left->addWidget(label);
    m_list = MakeList({"Owner Name"}, this);
    m_list->setObjectName("ListView1");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    SetColumnTwips(m_list, {1850});
    // Sorted; the first header click sorts ascending, every further one reverses.
    EnableHeaderSort(m_list);
    left->addWidget(m_list, 1);
    layout->addLayout(left, 1);
    auto* buttons = new QVBoxLayout;
    AddButton(buttons, this, "cmdAdd", "Add ", [this] { AddCommand(); });
    AddButton(buttons, this, "cmdDel", "Delete ", [this] { DeleteCommand(); });
    AddButton(buttons, this, "cmdEditBus", "Edit Buses", [this] { EditBusesCommand(7); });
    AddButton(buttons, this, "cmdEditBranch", "Edit Branches", [this] { EditBusesCommand(8); });
    AddButton(buttons, this, "cmdEditGen", "Edit Generators", [this] { EditGeneratorsCommand(); });
    // Adding 3 to the pointer skips "cmd", so "cmdImport" gets the caption "Import". Both buttons
    // open the same form with the same category.
    for (const char* name : {"cmdImport", "cmdExport"})
        AddButton(buttons, this, name, name + 3, [this] {
            OpenForm(m_env, "frmTQImEx", "Import && Export", {{"strCat", "Ownership"}});
        });
    buttons->addStretch(1);
    AddButton(buttons, this, "cmdExit", "Exit", [this] { accept(); });
    layout->addLayout(buttons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { RenameCommand(); });
    // Has to come after the buttons are made, because Refresh enables and disables them.
    Refresh();
    resize(420, 380);
}

// Rebuilds the list from the database, then selects the row whose text equals select, or the first
// row when select is empty. The comparison is exact, so callers pass the trimmed name; a name that
// is not found leaves no row selected.
void OwnerForm::Refresh(const std::string& select) {
    m_list->clear();
    std::vector<std::pair<long long, std::string>> owners;
    // A list that cannot be read stays empty; the buttons keep their state.
    if (!Guarded(m_env.prompt, app::MsgIcon::None, [&] { owners = app::ListOwners(m_env.context.CaseConnection); }))
        return;
    for (const auto& [id, name] : owners) AddListRow(m_list, {Q(name)}, id);
    // These four commands work on a selected owner, so they are off while there is none. Add,
    // Import, Export and Exit stay usable on an empty list.
    for (const char* name : {"cmdDel", "cmdEditBus", "cmdEditBranch", "cmdEditGen"})
        findChild<QPushButton*>(name)->setEnabled(!owners.empty());
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        if (select.empty() ? i == 0 : m_list->topLevelItem(i)->text(0) == Q(select)) {
            m_list->setCurrentItem(m_list->topLevelItem(i));
            m_list->topLevelItem(i)->setSelected(true);
            break;
        }
}

// Cancel and a blank answer both end quietly. After that there are two ways to fail: an exception,
// which ShowingErrors reports, and a refusal, which AddOwner returns as text. An empty message
// means the owner was added.
void OwnerForm::AddCommand() {
    const auto name = m_env.prompt.InputBox("Please input owner name(<=49 charactors):");
    if (!name || Q(*name).trimmed().isEmpty()) return;
    std::string message;
    if (!app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription,
                            [&] { message = app::AddOwner(m_env.context.CaseConnection, *name); }))
        return;
    // A refused name leaves the list as it is.
    if (!message.empty()) {
        m_env.prompt.MessageBox(message);
        return;
    }
    Refresh(S(Q(*name).trimmed()));
}

void OwnerForm::DeleteCommand() {
    // The key is 0 when nothing is selected; the check that follows returns before such a key
    // could reach DeleteOwner.
    const long long id = SelectedKey(m_list);
    if (m_list->selectedItems().isEmpty()) {
        m_env.prompt.MessageBox("No owner selected! Please select one first");
        return;
    }
    if (m_env.prompt.MessageBox(app::DeleteOwnerQuestion(S(SelectedText(m_list).trimmed())), app::MsgButtons::YesNo,
                                app::MsgIcon::None, "Confirm delete") != app::MsgResult::Yes)
        return;
    if (Guarded(
            m_env.prompt, app::MsgIcon::None,
            [&] {
                // Commit is reached only when DeleteOwner returns normally. An exception leaves
                // the transaction uncommitted, Guarded shows it after the prefix, and the list is
                // not reloaded.
                tq::db::Transaction tx(m_env.context.CaseConnection);
                app::DeleteOwner(m_env.context.CaseConnection, id);
                tx.Commit();
            },
            "Error Occured. Err = "))
        Refresh();
}

// Also runs on a double click in the list. The owner is passed to RenameOwner by its shown,
// trimmed name and not by its key, so the old text is taken before the user is asked for the new
// one.
void OwnerForm::RenameCommand() {
    if (m_list->selectedItems().isEmpty()) return;
    const std::string old = S(SelectedText(m_list).trimmed());
    const auto name = m_env.prompt.InputBox("Please enter a new name (<=50 charactors) for Owner '" + old + "'");
    if (!name || Q(*name).trimmed().isEmpty()) return;
    std::string message;
    if (!app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription,
                            [&] { message = app::RenameOwner(m_env.context.CaseConnection, old, *name); }))
        return;
    // A refused name leaves the list as it is.
    if (!message.empty()) {
        m_env.prompt.MessageBox(message);
        return;
    }
    Refresh(S(Q(*name).trimmed()));
}

// The mode is handed to the filter form as setType: 7 comes from the bus button and 8 from the
// branch button, and any value but 7 gets the line title. The owner goes along as setArg, its key
// written as text.
void OwnerForm::EditBusesCommand(int mode) {
    if (m_list->selectedItems().isEmpty()) {
        m_env.prompt.MessageBox("No Owner selected! Please select one first");
        return;
    }
    // The hourglass from before the dialog loads until it is closed.
    const BusyPointer busy;
    OpenForm(m_env, "frmFilter", mode == 7 ? "Select Bus for Owner" : "Select Line for Owner",
             {{"setType", std::to_string(mode)}, {"setArg", std::to_string(SelectedKey(m_list))}});
}

void OwnerForm::EditGeneratorsCommand() {
    if (m_list->selectedItems().isEmpty()) {
        m_env.prompt.MessageBox("Please select an owner.", app::MsgButtons::OK, app::MsgIcon::Exclamation);
        return;
    }
    // The dialog is built inside Guarded so that an error in its constructor is shown; form is
    // then still null, which is why exec depends on the result. As form is declared before busy,
    // the pointer is restored on return before the dialog is destroyed.
    std::unique_ptr<AssignmentForm> form;
    // The hourglass from before the dialog loads until it is closed.
    const BusyPointer busy;
    if (Guarded(m_env.prompt, app::MsgIcon::None, [&] {
            form = std::make_unique<AssignmentForm>(m_env, app::AssignmentDialog::Kind::GeneratorToOwner,
                                                    SelectedKey(m_list), S(SelectedText(m_list).trimmed()));
        }))
        form->exec();
}

// Transmission scheduling ------------------------------------------------------------

TransSchedForm::TransSchedForm(NetworkEnv& env) : QDialog(env.parent), m_env(env) {
    setWindowTitle("Transmission Scheduling");
    setObjectName("frmTransSched");
    auto* layout = new QVBoxLayout(this);
    // These eleven columns are addressed by number, 0 to 10, in ScheduleCell, ShowList,
    // ScreenRows, EditCommand and DoneCommand. Inserting or moving a column means changing all of
    // them together.
    m_list = MakeList({"BranchID", "FrBusName", "FrBusID", "ToBusName", "ToBusID", "CKT", "Mode", "Date1", "Hour1",
                       "Date2", "Hour2"},
                      this);
    m_list->setObjectName("ListView1");
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own sorting stays off because ShowList sorts m_rows and redraws from it. If the widget
    // sorted itself, its row numbers would no longer match m_rows, and DeleteCommand would erase a
    // different entry from the one it removes on screen.
    m_list->setSortingEnabled(false);
    SetColumnTwips(m_list, {0, 1200, 1200, 1200, 1200, 600, 600, 1100, 800, 1100, 800});
    // The branch number is hidden but still needed: ScreenRows reads it back from this column when
    // the schedule is saved.
    m_list->setColumnHidden(0, true);
    m_list->header()->setSectionsClickable(true);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, [this](int column) {
        // The first click sorts ascending, every further one reverses.
        m_sortColumn = column;
        // One direction flag serves all columns. A first click on column 1 sorts it ascending, and
        // a next click on column 3 sorts that one descending.
        m_sortAscending = !m_descendingNext;
        m_descendingNext = !m_descendingNext;
        ShowList();
    });
    layout->addWidget(m_list, 1);
    layout->addWidget(new QLabel("Note: Mode 1 = Line Maintenance; 2 = Line Expansion; 3 = Line Retirement."));
    auto* browse = new QHBoxLayout;
    AddButton(browse, this, "cmdAdd", "Add", [this] { AddCommand(); });
    AddButton(browse, this, "cmdEdit", "Edit", [this] { EditCommand(); });
    AddButton(browse, this, "cmdDel", "Delete", [this] { DeleteCommand(); });
    AddButton(browse, this, "cmdAddMultiple", "Add Multiple Lines", [this] { AddMultipleCommand(); });
    browse->addStretch(1);
    // The dialog closes only after a successful save; when saving fails the rows stay on screen.
    AddButton(browse, this, "cmdOK", "OK", [this] {
        if (OkCommand()) accept();
    });
    AddButton(browse, this, "cmdCancel", "Cancel", [this] { reject(); });
    layout->addLayout(browse);

    m_panel = new QGroupBox("For Editing");
    auto* grid = new QGridLayout(m_panel);
    m_from = new QComboBox;
    m_from->setObjectName("comboFromBus");
    m_to = new QComboBox;
    m_to->setObjectName("comboToBus");
    m_ckt = new QComboBox;
    m_ckt->setObjectName("comboCKT");
    m_mode = new QComboBox;
    m_mode->setObjectName("comboMode");
    m_mode->addItems({"1", "2", "3"});
    m_date1 = new DateField;
    m_date1->setObjectName("DTPicker1");
    m_date2 = new DateField;
    m_date2->setObjectName("DTPicker2");
    m_hour1 = new QComboBox;
    m_hour1->setObjectName("cmbHour1");
    m_hour2 = new QComboBox;
    m_hour2->setObjectName("cmbHour2");
    for (int h = 1; h <= 24; ++h) {
        m_hour1->addItem(QString::number(h));
        m_hour2->addItem(QString::number(h));
    }
    m_fromInfo = new QLabel;
    m_toInfo = new QLabel;
    m_fromKV = new QLabel;
    m_toKV = new QLabel;
    m_fromInfo->setObjectName("LabelName1");
    m_fromKV->setObjectName("LabelKV1");
    m_toInfo->setObjectName("LabelName2");
    m_toKV->setObjectName("LabelKV2");
    // The frame's boxes stand without labels of their own; only the bus
    // labels show "ID=" and "KV=".
    grid->addWidget(m_from, 0, 0);
    grid->addWidget(m_fromInfo, 0, 1);
    grid->addWidget(m_fromKV, 0, 2);
    grid->addWidget(m_to, 1, 0);
    grid->addWidget(m_toInfo, 1, 1);
    grid->addWidget(m_toKV, 1, 2);
    grid->addWidget(m_ckt, 2, 0);
    grid->addWidget(m_mode, 2, 1);
    grid->addWidget(m_date1, 3, 0);
    grid->addWidget(m_hour1, 3, 1);
    grid->addWidget(m_date2, 4, 0);
    grid->addWidget(m_hour2, 4, 1);
    auto* panelButtons = new QHBoxLayout;
    panelButtons->addStretch(1);
    AddButton(panelButtons, this, "cmdDone", "Done", [this] { DoneCommand(); });
    // Leaving the panel needs no undo, since the list is not changed before Done. The old
    // m_editRow may stay as it is, because both Add and Edit set it anew.
    AddButton(panelButtons, this, "cmdEditCancel", "Cancel", [this] { SetEditing(false); });
    grid->addLayout(panelButtons, 5, 0, 1, 3);
    layout->addWidget(m_panel);

    // The activated signal comes from a pick by the user and not from setCurrentText. Code that
    // sets these boxes therefore has to call FromPicked and ToPicked itself, as AddCommand and
    // EditCommand do.
    connect(m_from, &QComboBox::activated, this, [this] { FromPicked(); });
    connect(m_to, &QComboBox::activated, this, [this] { ToPicked(); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { EditCommand(); });
    // The list reports its own failure; the frame is filled all the same.
    Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_rows = app::LoadScheduleList(m_env.context.CaseConnection); });
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        tq::db::Statement st = m_env.context.CaseConnection.Prepare("SELECT Name FROM Bus ORDER BY Name");
        while (st.Step()) m_from->addItem(Q(st.GetText(0)));
    });
    // The frame starts on the first bus (its to-buses and circuits listed),
    // mode 1 and the hours 1 to 24.
    if (m_from->count() > 0) FromPicked();
    m_hour2->setCurrentText("24");
    // The list is filled before SetEditing, which counts its rows to decide whether Edit and
    // Delete are enabled.
    ShowList();
    SetEditing(false);
    resize(900, 560);
}

namespace {

// What Edit and Delete tell when no row of the list is selected.
constexpr const char* kNoListRow = "Index out of bounds";

// The text of a list row's column, as the list shows it.
QString ScheduleCell(const app::ScheduleListRow& r, int column) {
    // The cases follow the column order of the list, with the default standing for column 10.
    // Numbers are turned into text here, which is what makes the sort in ShowList a text sort.
    switch (column) {
    case 0: return QString::number(r.row.branchId);
    case 1: return Q(r.fromName);
    case 2: return QString::number(r.fromBus);
    case 3: return Q(r.toName);
    case 4: return QString::number(r.toBus);
    case 5: return Q(r.ckt);
    case 6: return QString::number(r.row.mode);
    case 7: return Q(r.row.date1);
    case 8: return QString::number(r.row.hour1);
    case 9: return Q(r.row.date2);
    default: return QString::number(r.row.hour2);
    }
}

}  // namespace

void TransSchedForm::ShowList() {
    // The list stays sorted as text by its sort column (the branch at
    // first), in the direction of the last header click.
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](const app::ScheduleListRow& a, const app::ScheduleListRow& b) {
        // Compared as text, "10" sorts before "9" and "10/1/2024" before "9/1/2024". Both
        // directions use a strict comparison, so equal cells count as equal and stable_sort keeps
        // their earlier order; using the negation of c < 0 for descending would break the ordering
        // that the sort requires.
        const int c = QString::compare(ScheduleCell(a, m_sortColumn), ScheduleCell(b, m_sortColumn), Qt::CaseInsensitive);
        return m_sortAscending ? c < 0 : c > 0;
    });
    m_list->clear();
    // The row key is 0 throughout, because this form finds rows by position. Nothing in
    // DoneCommand stops the same branch from being listed twice, so a branch number would not tell
    // rows apart.
    for (const app::ScheduleListRow& r : m_rows)
        AddListRow(m_list,
                   {QString::number(r.row.branchId), Q(r.fromName), QString::number(r.fromBus), Q(r.toName),
                    QString::number(r.toBus), Q(r.ckt), QString::number(r.row.mode), Q(r.row.date1),
                    QString::number(r.row.hour1), Q(r.row.date2), QString::number(r.row.hour2)},
                   0);
    if (m_list->topLevelItemCount() > 0) m_list->topLevelItem(0)->setSelected(true);
}

// Turns the shown text back into rows, using column 0 and columns 6 to 10. Bus names, bus numbers
// and the circuit are left out, as the branch number stands for them; DoneCommand reads those
// columns separately.
std::vector<app::ScheduleRow> TransSchedForm::ScreenRows() const {
    // The list may have been sorted by a header click: its order is the one saved.
    std::vector<app::ScheduleRow> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        app::ScheduleRow r;
        r.branchId = item->text(0).toLongLong();
        r.mode = item->text(6).toInt();
        r.date1 = S(item->text(7));
        r.hour1 = item->text(8).toInt();
        r.date2 = S(item->text(9));
        r.hour2 = item->text(10).toInt();
        rows.push_back(std::move(r));
    }
    return rows;
}

// Switches between two exclusive states: browsing with the list and its buttons, or editing in the
// panel. While editing, the list and its header are disabled, so rows can be neither sorted nor
// deleted and m_editRow keeps pointing at the right one. Call it with false after the list has
// been redrawn, since Edit and Delete depend on the row count.
void TransSchedForm::SetEditing(bool editing) {
    for (const char* name : {"cmdAdd", "cmdEdit", "cmdDel", "cmdAddMultiple", "cmdOK", "cmdCancel"})
        findChild<QPushButton*>(name)->setEnabled(!editing);
    m_list->setEnabled(!editing);
    m_panel->setEnabled(editing);
    if (!editing) {
        const bool any = m_list->topLevelItemCount() > 0;
        findChild<QPushButton*>("cmdEdit")->setEnabled(any);
        findChild<QPushButton*>("cmdDel")->setEnabled(any);
    }
}

namespace {

// The base kV of the first bus of that name ("" when there is none).
std::string BusKV(tq::db::Connection& db, const std::string& name) {
    // The name is bound as a parameter, so an apostrophe in a bus name needs no escaping.
    const tq::db::Value kv = db.Scalar("SELECT BaseKV FROM Bus WHERE Name = ?1", {name});
    return kv.IsNull() ? std::string() : app::FormatSingle(kv.AsDouble());
}

}  // namespace

// Refills everything that depends on the from-bus: its labels, the to-buses and, through ToPicked,
// the circuits. It empties m_to and m_ckt, so a caller that wants a certain to-bus must set it
// after this call and then run ToPicked again. The two guards are separate, so a failed label
// lookup still lets the to-buses load.
void TransSchedForm::FromPicked() {
    const std::string from = S(m_from->currentText());
    m_to->clear();
    m_ckt->clear();
    tq::db::Connection& db = m_env.context.CaseConnection;
    // The from-bus labels first, then its to-buses (the first chosen).
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        const tq::db::Value id = db.Scalar("SELECT BusID FROM Bus WHERE Name = ?1", {from});
        m_fromInfo->setText(Q("ID=" + id.AsText()));
        m_fromKV->setText(Q("KV=" + BusKV(db, from)));
    }, "Error Occured. Err=");
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        for (const std::string& t : app::ScheduleToBuses(db, from)) m_to->addItem(Q(t));
    });
    // The first item added to an empty combo box becomes current, so this lists the circuits of
    // the first to-bus. With no to-bus it still runs, using an empty name.
    ToPicked();
}

// The circuits depend on both ends, so both boxes must hold their final choice before this is
// called.
void TransSchedForm::ToPicked() {
    m_ckt->clear();
    tq::db::Connection& db = m_env.context.CaseConnection;
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        for (const std::string& c : app::ScheduleCircuits(db, S(m_from->currentText()), S(m_to->currentText())))
            m_ckt->addItem(Q(c));
    });
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        const tq::db::Value id = db.Scalar("SELECT BusID FROM Bus WHERE Name = ?1", {S(m_to->currentText())});
        m_toInfo->setText(Q("ID=" + id.AsText()));
        m_toKV->setText(Q("KV=" + BusKV(db, S(m_to->currentText()))));
    }, "Error Occured. Err=");
}

void TransSchedForm::AddCommand() {
    BusyPointer busy;  // until the panel is in its edit state; the normal pointer before any box
    // Marks a new row: DoneCommand inserts at the front when this is -1 and otherwise replaces the
    // row with that index. Nothing is added to the list until then.
    m_editRow = -1;
    app::ScheduleListRow first;
    if (!Guarded(m_env.prompt, app::MsgIcon::None, [&] {
            try {
                first = app::FirstScheduleBranch(m_env.context.CaseConnection);
            } catch (...) {
                // busy outlives the Guarded call, so the pointer has to be released here, before
                // the rethrow lets Guarded show its box.
                busy.Release();
                throw;
            }
        }))
        return;
    // A branch number of 0 stands for "no branch found", as it does in DoneCommand.
    if (first.row.branchId == 0) {
        busy.Release();
        m_env.prompt.MessageBox("There is no branch defined. Please check your branch data.");
        return;
    }
    // No row of the list stays highlighted while a new one is made.
    m_list->clearSelection();
    // The order matters. These boxes are not editable, so setCurrentText can only choose an entry
    // already in the list: the from-bus fills the to-buses, and the two together fill the
    // circuits. Setting the circuit earlier would have no effect or be cleared again.
    m_from->setCurrentText(Q(first.fromName));
    FromPicked();
    m_to->setCurrentText(Q(first.toName));
    ToPicked();
    m_ckt->setCurrentText(Q(first.ckt));
    m_mode->setCurrentText("1");
    m_date1->setDate(QDate(2004, 1, 1));
    m_date2->setDate(QDate(2004, 1, 1));
    m_hour1->setCurrentText("1");
    m_hour2->setCurrentText("24");
    SetEditing(true);
}

void TransSchedForm::EditCommand() {
    if (m_list->topLevelItemCount() == 0) return;
    const auto selected = m_list->selectedItems();
    // No selected row: the list has no row at index 0 to take.
    if (selected.isEmpty()) {
        m_env.prompt.MessageBox(kNoListRow);
        return;
    }
    // The position in the list is kept, not the item, because DoneCommand copies the list row by
    // row and replaces the entry at this index.
    m_editRow = m_list->indexOfTopLevelItem(selected.front());
    const QTreeWidgetItem* item = selected.front();
    m_from->setCurrentText(item->text(1));
    FromPicked();
    m_to->setCurrentText(item->text(3));
    ToPicked();
    m_ckt->setCurrentText(item->text(5));
    m_mode->setCurrentText(item->text(6));
    m_date1->setDate(ParseShownDate(S(item->text(7))));
    m_hour1->setCurrentText(item->text(8));
    m_date2->setDate(ParseShownDate(S(item->text(9))));
    m_hour2->setCurrentText(item->text(10));
    SetEditing(true);
}

// Checks the dates, looks up the branch, then puts the row into the list; a failure in the first
// two steps returns false with the panel still open and the list unchanged. The database is only
// read here, and the row is written later by OkCommand.
bool TransSchedForm::DoneCommand() {
    app::ScheduleListRow r;
    r.row.mode = m_mode->currentText().toInt();
    r.row.date1 = S(m_date1->date().toString("M/d/yyyy"));
    r.row.date2 = S(m_date2->date().toString("M/d/yyyy"));
    if (const std::string m = app::CheckScheduleDates(r.row); !m.empty()) {
        m_env.prompt.MessageBox(m, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        return false;
    }
    // Stays false when the lookup throws as well as when it finds no branch, so both cases leave
    // by the same exit.
    bool found = false;
    Guarded(m_env.prompt, app::MsgIcon::None, [&] {
        r = app::FindScheduleBranch(m_env.context.CaseConnection, S(m_from->currentText()), S(m_to->currentText()),
                                    S(m_ckt->currentText()));
        found = r.row.branchId != 0;
    });
    if (!found) {
        m_env.prompt.MessageBox("The line does not exist. ", app::MsgButtons::OK, app::MsgIcon::Exclamation);
        return false;
    }
    // The lookup replaced the whole of r, including the mode and dates set for the check above, so
    // they have to be taken from the boxes again.
    r.row.mode = m_mode->currentText().toInt();
    r.row.date1 = S(m_date1->date().toString("M/d/yyyy"));
    r.row.hour1 = m_hour1->currentText().toInt();
    // Only mode 1 uses the second date box. A row of mode 3 starting 5/1/2030 is given the end
    // date 12/31/2099 whatever that box shows, while its end hour still comes from the hour box.
    r.row.date2 = r.row.mode == 1 ? S(m_date2->date().toString("M/d/yyyy")) : "12/31/2099";
    r.row.hour2 = m_hour2->currentText().toInt();
    // The rows as shown (after any header sort) become the model's order.
    std::vector<app::ScheduleListRow> shown;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_list->topLevelItem(i);
        app::ScheduleListRow s;
        s.row = ScreenRows()[static_cast<std::size_t>(i)];
        s.fromName = S(item->text(1));
        s.fromBus = item->text(2).toLongLong();
        s.toName = S(item->text(3));
        s.toBus = item->text(4).toLongLong();
        s.ckt = S(item->text(5));
        shown.push_back(std::move(s));
    }
    // With m_editRow at 2 the third shown row is replaced; with -1 the new row goes in front.
    // ShowList then sorts, so neither has to stay at that position.
    if (m_editRow >= 0 && m_editRow < static_cast<int>(shown.size())) shown[static_cast<std::size_t>(m_editRow)] = r;
    else shown.insert(shown.begin(), r);
    m_rows = std::move(shown);
    ShowList();
    // The row just added or changed becomes the selected one.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // Sorting may have moved the row, so it is found again by comparing all six saved fields.
        // If two rows are identical, the first one is selected.
        const app::ScheduleRow& x = m_rows[i].row;
        if (x.branchId == r.row.branchId && x.mode == r.row.mode && x.date1 == r.row.date1 &&
            x.hour1 == r.row.hour1 && x.date2 == r.row.date2 && x.hour2 == r.row.hour2) {
            m_list->clearSelection();
            m_list->setCurrentItem(m_list->topLevelItem(static_cast<int>(i)));
            m_list->topLevelItem(static_cast<int>(i))->setSelected(true);
            break;
        }
    }
    SetEditing(false);
    return true;
}

void TransSchedForm::DeleteCommand() {
    const auto selected = m_list->selectedItems();
    if (m_env.prompt.MessageBox("Are you sure you want to delete the selected row?", app::MsgButtons::YesNo,
                                app::MsgIcon::None, "Confirm delete") != app::MsgResult::Yes)
        return;
    if (selected.isEmpty()) {
        m_env.prompt.MessageBox(kNoListRow);
        return;
    }
    const int at = m_list->indexOfTopLevelItem(selected.front());
    // The same index is removed from m_rows and from the widget, which keeps the two in step. The
    // deletion reaches the database when the schedule is saved.
    if (at >= 0 && at < static_cast<int>(m_rows.size())) m_rows.erase(m_rows.begin() + at);
    // Deleting a QTreeWidgetItem also takes it out of its tree, so the row count is already right
    // for SetEditing.
    delete selected.front();
    SetEditing(false);
    if (m_list->topLevelItemCount() > 0) m_list->topLevelItem(0)->setSelected(true);
}

bool TransSchedForm::OkCommand() {
    return Guarded(m_env.prompt, app::MsgIcon::None, [&] { app::SaveSchedule(m_env.context.CaseConnection, ScreenRows()); });
}

void TransSchedForm::AddMultipleCommand() {
    // The rows are saved first because the list is loaded anew from the database afterwards, and
    // unsaved edits would be lost. A later Cancel does not take back what was saved here. If
    // saving fails, the filter form is not opened.
    if (!OkCommand()) return;
    OpenForm(m_env, "frmFilter", "Transmission Maintenance - Choose Lines", {{"setType", "5"}});
    // If loading throws, the assignment does not happen and m_rows keeps the rows it had, which
    // ShowList then draws again.
    Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_rows = app::LoadScheduleList(m_env.context.CaseConnection); });
    ShowList();
    SetEditing(false);
}

// Escape and the window's close button reach this too, not just Cancel, so all three ask first. OK
// closes through accept and skips the question.
void TransSchedForm::reject() {
    if (m_env.prompt.MessageBox("You may lose the changes. Continue?", app::MsgButtons::YesNo, app::MsgIcon::None,
                                "Confirm Cancel") == app::MsgResult::Yes)
        QDialog::reject();
}

// Bus load distribution -------------------------------------------------------------------

BusLoadDistForm::BusLoadDistForm(NetworkEnv& env) : QDialog(env.parent), m_env(env) {
    setWindowTitle("Bus Load Distribution");
    setObjectName("frmBusLoadDistribution");
    auto* layout = new QGridLayout(this);
    m_names = new QListWidget;
    m_names->setObjectName("lstName");
    m_periods = new QListWidget;
    m_periods->setObjectName("lstTime");
    auto* nameButtons = new QHBoxLayout;
    AddButton(nameButtons, this, "cmdAdd", "Add", [this] { AddCommand(); });
    AddButton(nameButtons, this, "cmdDelete", "Delete", [this] { DeleteCommand(); });
    auto* periodButtons = new QHBoxLayout;
    AddButton(periodButtons, this, "cmdAddTime", "Add", [this] { AddPeriodCommand(); });
    AddButton(periodButtons, this, "cmdDeleteTime", "Delete", [this] { DeletePeriodCommand(); });
    layout->addWidget(m_names, 1, 0);
    layout->addLayout(nameButtons, 2, 0);
    layout->addWidget(m_periods, 1, 1);
    layout->addLayout(periodButtons, 2, 1);
    auto* time = new QGroupBox("Time Selection");
    auto* timeGrid = new QGridLayout(time);
    for (int m = 1; m <= 12; ++m) {
        // Months count from 1 while the array counts from 0. The boxes fill two rows of six: month
        // 7 goes to row 1, column 0.
        m_months[m - 1] = new QCheckBox(Q(app::BusLoadDistributions::GetMonthName(m)));
        m_months[m - 1]->setObjectName(QString("chkMonth_%1").arg(m));
        timeGrid->addWidget(m_months[m - 1], (m - 1) / 6, (m - 1) % 6);
    }
    const char* choices[3] = {"24 Hours", "On-peak", "Off-peak"};
    for (int i = 0; i < 3; ++i) {
        // Each choice spans two of the six month columns, so the second one takes columns 2 and 3.
        // AddPeriodCommand relies on the index: 1 is on-peak, 2 is off-peak and 0 is all hours.
        m_choices[i] = new QRadioButton(choices[i]);
        m_choices[i]->setObjectName(QString("OptTOU_%1").arg(i));
        timeGrid->addWidget(m_choices[i], 2, i * 2, 1, 2);
    }
    m_choices[0]->setChecked(true);
    layout->addWidget(time, 3, 0, 1, 2);
    m_powerFlowFrame = new QGroupBox("Import");
    m_powerFlowFrame->setObjectName("framePF");
    auto* pf = new QHBoxLayout(m_powerFlowFrame);
    auto* psse = new QRadioButton("PSS/E (raw)");
    psse->setObjectName("OptPSSE");
    psse->setChecked(true);
    auto* pslf = new QRadioButton("PSLF (epc)");
    pslf->setObjectName("OptPSLF");
    // Captioned "Power Flow Case:" until a distribution is shown, then the
    // name of the file last read into it.
    m_powerFlow = new QLabel("Power Flow Case:");
    m_powerFlow->setObjectName("lblPowerFlow");
    pf->addWidget(psse);
    pf->addWidget(pslf);
    // The two format buttons exclude each other, so the state of pslf alone decides which reader
    // runs.
    AddButton(pf, this, "cmdPowerFlow", "Read Power Flow", [this, pslf] { ReadPowerFlowCommand(pslf->isChecked()); });
    pf->addWidget(m_powerFlow, 1);
    layout->addWidget(m_powerFlowFrame, 4, 0, 1, 2);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    AddButton(closeRow, this, "cmdClose", "Close", [this] { CloseCommand(); });
    layout->addLayout(closeRow, 5, 0, 1, 2);
    connect(m_names, &QListWidget::currentRowChanged, this, [this] { ShowSelected(); });
    Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model.Load(m_env.context.CaseConnection); });
    // An empty case keeps the label's caption until a distribution is shown.
    if (!m_model.Items().empty()) ShowNames(0);
    resize(620, 520);
}

// Rows are added in the order of m_model.Items(), and the row number is later used as the index
// into it, so this list must not be sorted on its own. A select outside the list, such as -1,
// chooses no row. The closing call redraws the periods even when the current row did not change.
void BusLoadDistForm::ShowNames(int select) {
    m_names->clear();
    for (const auto& d : m_model.Items()) m_names->addItem(Q(d.name));
    if (select >= 0 && select < m_names->count()) m_names->setCurrentRow(select);
    ShowSelected();
}

void BusLoadDistForm::ShowSelected() {
    m_periods->clear();
    const int i = m_names->currentRow();
    if (i < 0 || i >= static_cast<int>(m_model.Items().size())) {
        // No distribution left: the frame keeps the caption it last showed.
        m_powerFlow->clear();
        return;
    }
    // Lines are added in model order, because DeletePeriodCommand passes the row number on as the
    // period index.
    for (const std::string& line : m_model.PeriodLines(i)) m_periods->addItem(Q(line));
    m_powerFlowFrame->setTitle(Q(m_model.Items()[static_cast<std::size_t>(i)].name));
    const std::string& pf = m_model.Items()[static_cast<std::size_t>(i)].powerFlow;
    m_powerFlow->setText(Q(pf));
}

void BusLoadDistForm::AddCommand() {
    const auto name = m_env.prompt.InputBox("Load distribution name:");
    // An empty or cancelled answer ends without touching the lists.
    if (!name || Q(*name).trimmed().isEmpty()) return;
    // Add works on the model without the connection and returns an empty text on success. The new
    // entry is then found by its trimmed name so that it can be selected.
    const std::string message = m_model.Add(*name);
    if (!message.empty()) {
        m_env.prompt.MessageBox(message, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        // A name already in the list sends the user back to "Add".
        if (m_model.Find(S(Q(*name).trimmed())) >= 0) findChild<QPushButton*>("cmdAdd")->setFocus();
        return;
    }
    ShowNames(m_model.Find(S(Q(*name).trimmed())));
}

void BusLoadDistForm::DeleteCommand() {
    const int i = m_names->currentRow();
    if (i < 0) return;
    if (m_env.prompt.MessageBox("Program will delete all related information, including bus load values.\r\nContinue?",
                                app::MsgButtons::YesNo, app::MsgIcon::Exclamation) != app::MsgResult::Yes)
        return;
    // Unlike Add, this is handed the connection. The names are redrawn from the model whether or
    // not it succeeds, with the first one selected.
    Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model.Delete(m_env.context.CaseConnection, i); });
    ShowNames(0);
}

void BusLoadDistForm::AddPeriodCommand() {
    const int i = m_names->currentRow();
    if (i < 0) return;
    std::array<bool, 12> months{};
    // Index 0 holds month 1, matching the way the constructor fills m_months.
    for (int m = 0; m < 12; ++m) months[static_cast<std::size_t>(m)] = m_months[m]->isChecked();
    const app::PeriodChoice choice = m_choices[1]->isChecked()   ? app::PeriodChoice::OnPeak
                                     : m_choices[2]->isChecked() ? app::PeriodChoice::OffPeak
                                                                 : app::PeriodChoice::AllHours;
    const std::string message = m_model.AddPeriods(i, months, choice);
    if (!message.empty()) {
        // A refused period leaves both lists and their selections as they were.
        m_env.prompt.MessageBox(message, app::MsgButtons::OK, app::MsgIcon::Exclamation);
        return;
    }
    // The names have not changed, so redrawing just the periods keeps the selected distribution.
    ShowSelected();
}

void BusLoadDistForm::DeletePeriodCommand() {
    const int i = m_names->currentRow();
    const int k = m_periods->currentRow();
    // Both lists need a current row, since the period index counts within the chosen distribution.
    if (i < 0 || k < 0) return;
    m_model.ClearPeriod(i, k);
    ShowSelected();
}

// The flag picks both the file filter and the reader, so they cannot disagree. Cancelling the file
// box changes nothing, and the success message appears only after the reader has returned and the
// label has been redrawn.
void BusLoadDistForm::ReadPowerFlowCommand(bool epc) {
    const int i = m_names->currentRow();
    if (i < 0) return;
    const auto path = m_env.prompt.OpenFileDialog("", epc ? "(*.epc)|*.epc" : "(*.raw)|*.raw", m_env.context.CasePath);
    if (!path) return;
    if (!Guarded(m_env.prompt, app::MsgIcon::None, [&] {
            if (epc) m_model.ReadPSLFLoads(m_env.context.CaseConnection, i, *path);
            else m_model.ReadPSSELoads(m_env.context.CaseConnection, i, *path);
        }))
        return;
    ShowSelected();
    m_env.prompt.MessageBox("Import successfully.", app::MsgButtons::OK, app::MsgIcon::Information);
}

void BusLoadDistForm::CloseCommand() {
    // Keeps the model from being closed a second time. The flag is set only after Close succeeds,
    // so after an error the dialog stays open and the user can try again.
    if (m_closed) return;
    if (!Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_model.Close(m_env.context.CaseConnection); })) return;
    m_closed = true;
    accept();
}

// Escape and the window's close button take the same path as the Close button, so the model is
// closed in those cases too and the dialog ends through accept.
void BusLoadDistForm::reject() { CloseCommand(); }

}  // namespace tq::ui
