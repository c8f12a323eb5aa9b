/*
 * Builds the Qt dialogs for editing post-contingency events, listing them and managing monitored
 * territories, and registers openers so the forms can be started by name. Each dialog keeps the
 * widgets here and leaves the database work to app:: functions or to the event editor object. In
 * the editor, data goes round in a loop: selected rows are flagged in the core's lists, the core
 * acts on the flags, and the lists are drawn again from the result. The two list dialogs look the
 * selected name up in the database before acting on it, remember it, and use it to restore the
 * selection after a refresh. Errors derived from std::exception are mostly caught at the button
 * handlers and shown through the Prompt.
 */
#include "app/ui/postcont/PostContForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

#include "app/core/postcont/MonitoredTerritories.h"
#include "app/core/postcont/PostContCommon.h"
#include "app/core/postcont/PostContEvents.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/simsetup/ScriptRunner.h"
#include "app/prompt/Prompt.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/ListSort.h"

namespace tq::ui {

namespace {

// Q and S convert between the core's std::string and Qt's QString, both ways as UTF-8, so names
// with non-ASCII letters survive the round trip.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Returns the same pointer with its own type, so a widget can be created, named and stored in one
// expression.
template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

// The parent owns the button; the layout only places it. The returned pointer is for connecting
// signals or enabling the button later.
QPushButton* AddButton(QWidget* parent, QBoxLayout* layout, const char* name, const char* caption) {
    auto* b = Named(new QPushButton(caption, parent), name);
    layout->addWidget(b);
    return b;
}

// headerSort: a header click sorts by that column, ascending first, then
// reversing with each further click.
QTreeWidget* MakeList(QWidget* parent, const char* name, const QStringList& headers, bool multi,
                      bool headerSort = true) {
    auto* list = Named(new QTreeWidget(parent), name);
    list->setHeaderLabels(headers);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // ExtendedSelection lets one button press act on several rows; the single-selection lists
    // belong to dialogs that work on one name at a time.
    list->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    if (headerSort) EnableHeaderSort(list);
    return list;
}

// The list shows the core's rows, sorted as texts; each item keeps its row
// position so the selection goes back to the core.
void ShowList(QTreeWidget* view, const app::PostContList& rows) {
    // Clearing deletes the old items, so their selection is lost and any item pointer held from
    // before is invalid.
    view->clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QStringList cols;
        for (const std::string& c : rows[i].cols) cols << Q(c);
        QTreeWidgetItem* item = AddSortRow(view, cols);
        // Sorting can place an item anywhere, so its place in the view says nothing about its row.
        // If rows[2] sorts to the top, the item still carries 2 and leads back to rows[2].
        item->setData(0, Qt::UserRole, static_cast<int>(i));
    }
}

// Copies the view's selection into the rows' selected flags. It is only right while rows is the
// same list, in the same order, that ShowList last drew, because the stored positions are plain
// indexes.
void TakeSelection(QTreeWidget* view, app::PostContList& rows) {
    // Flags from an earlier action are dropped first; otherwise a row the user has since
    // deselected would still be acted on.
    for (auto& r : rows) r.selected = false;
    for (QTreeWidgetItem* item : view->selectedItems()) {
        const int i = item->data(0, Qt::UserRole).toInt();
        // A position outside the list is ignored. With three rows, an item holding 2 flags
        // rows[2], while one holding 3 would be skipped.
        if (i >= 0 && static_cast<std::size_t>(i) < rows.size()) rows[static_cast<std::size_t>(i)].selected = true;
    }
}

// ---- Event editor

class EditDialog : public QDialog {
public:
    // Builds the widgets and connections first and loads the event last. A failed load leaves the
    // dialog built but empty, with Loaded() false. activeName must not be null: it is read here,
    // and written when the event is new.
    EditDialog(QWidget* parent, app::AppContext& context, app::Prompt& prompt, std::string* activeName)
        : QDialog(parent), m_db(context.CaseConnection), m_prompt(prompt), m_activeName(activeName) {
        setWindowTitle("Post-Contingency Definition");
        setObjectName("frmEditPostContingency");
        auto* layout = new QVBoxLayout(this);
        auto* fields = new QGridLayout;
        m_name = Named(new QLineEdit(this), "txtName");
        m_desc = Named(new QLineEdit(this), "txtDesc");
        m_freq = Named(new QLineEdit(this), "txtFrequency");
        m_dur = Named(new QLineEdit(this), "txtDuration");
        m_active = Named(new QCheckBox("Active", this), "chkActive");
        m_terr = Named(new QComboBox(this), "cmbMonTerr");
        // The user may type a territory that is not in the list, so TakeFields reads the text of
        // the box and not an index.
        m_terr->setEditable(true);
        fields->addWidget(new QLabel("Contingency Name:", this), 0, 0);
        fields->addWidget(m_name, 0, 1);
        fields->addWidget(new QLabel("Contingency Description: ", this), 0, 2);
        fields->addWidget(m_desc, 0, 3);
        fields->addWidget(new QLabel("Frequency:", this), 1, 0);
        fields->addWidget(m_freq, 1, 1);
        fields->addWidget(new QLabel("Duration:", this), 1, 2);
        fields->addWidget(m_dur, 1, 3);
        fields->addWidget(m_active, 2, 0);
        fields->addWidget(new QLabel("Monitored System: ", this), 2, 2);
        fields->addWidget(m_terr, 2, 3);
        layout->addLayout(fields);

        // Circuits.
        auto* circuits = new QGroupBox("Circuit Outage/Close Event Definition", this);
        auto* cl = new QHBoxLayout(circuits);
        // The left list offers the circuits to choose from and the right one holds those in the
        // event. Only the left one sorts by header click.
        m_branches = MakeList(this, "lstBranches", {"FromBusID", "FromKV", "ToBusID", "ToKV", "CKT"}, true);
        m_eventBranches =
            MakeList(this, "lstPostContBranches", {"FromBusID", "FromKV", "ToBusID", "ToKV", "CKT", "Operation"}, true, false);
        auto* cb = new QVBoxLayout;
        auto* addBranch = AddButton(this, cb, "cmdAddBranch", "Add");
        auto* delBranch = AddButton(this, cb, "cmdDelBranch", "Remove");
        auto* openLine = AddButton(this, cb, "cmdOpenLine", "Open Line");
        auto* closeLine = AddButton(this, cb, "cmdCloseLine", "Close Line");
        cb->addStretch();
        cl->addWidget(m_branches, 1);
        cl->addLayout(cb);
        cl->addWidget(m_eventBranches, 1);
        layout->addWidget(circuits, 1);

        // Units.
        auto* unitsBox = new QGroupBox("Unit Outage Event Definition", this);
        auto* ul = new QHBoxLayout(unitsBox);
        m_units = MakeList(this, "lstUnits", {"BusID", "BusKV", "GenID"}, true);
        m_eventUnits =
            MakeList(this, "lstPostContUnits", {"BusID", "BusKV", "GenID", "Outage(%)", "Outage(MW)"}, true, false);
        auto* ub = new QVBoxLayout;
        auto* addUnit = AddButton(this, ub, "cmdAddUnit", "Add");
        auto* delUnit = AddButton(this, ub, "cmdDelUnit", "Remove");
        auto* capPer = AddButton(this, ub, "cmdOutagedCapInPer", "Set Outage Capacity in %");
        auto* capMW = AddButton(this, ub, "cmdOutageCapInMW", "Set Outaged Capacity in MW");
        ub->addStretch();
        ul->addWidget(m_units, 1);
        ul->addLayout(ub);
        ul->addWidget(m_eventUnits, 1);
        layout->addWidget(unitsBox, 1);

        // Load transfers.
        auto* loadBox = new QGroupBox("Load Transfer Event", this);
        auto* ll = new QHBoxLayout(loadBox);
        // Both bus lists belong to the same action: AddTransfers works from the flags that
        // TakeSelections sets on fromBuses and toBuses.
        m_from = MakeList(this, "lstBuses", {"FromBID", "KV"}, true, false);
        m_to = MakeList(this, "lstBuses2", {"ToBID", "KV"}, true, false);
        m_transfers =
            MakeList(this, "lstPostContBuses", {"FromBID", "FromKV", "ToBID", "ToKV", "Transfer(%)"}, true, false);
        auto* lb = new QVBoxLayout;
        auto* addBus = AddButton(this, lb, "cmdAddBus", "Add");
        auto* removeBus = AddButton(this, lb, "cmdRemoveBus", "Remove");
        auto* setTransfer = AddButton(this, lb, "cmdSetLoadTransf", "Set Load Transfer %");
        lb->addStretch();
        ll->addWidget(m_from, 1);
        ll->addWidget(m_to, 1);
        ll->addLayout(lb);
        ll->addWidget(m_transfers, 2);
        layout->addWidget(loadBox, 1);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        auto* ok = AddButton(this, buttons, "cmdApply", "OK");
        auto* cancel = AddButton(this, buttons, "cmdExit", "Cancel");
        layout->addLayout(buttons);
        resize(1000, 700);

        // The inner lambda captures by reference, which is fine because Move runs it before
        // returning and does not keep it.
        connect(addBranch, &QPushButton::clicked, this, [this] { Move("Error in adding contingency branches -- ", true, [&] { m_editor.AddBranches(); }); });
        // A double click takes the same path as the button. It acts on the whole current
        // selection, not on the item the signal carries.
        connect(m_branches, &QTreeWidget::itemDoubleClicked, this,
                [this] { Move("Error in adding contingency branches -- ", true, [&] { m_editor.AddBranches(); }); });
        connect(delBranch, &QPushButton::clicked, this, [this] { Move("Error in deleting contingency branches -- ", false, [&] { m_editor.RemoveBranches(); }); });
        connect(m_eventBranches, &QTreeWidget::itemDoubleClicked, this,
                [this] { Move("Error in deleting contingency branches -- ", false, [&] { m_editor.RemoveBranches(); }); });
        // SetOperation returns its complaint as text, and Say shows it only when there is one. The
        // argument is true for open and false for close.
        connect(openLine, &QPushButton::clicked, this, [this] { Act([&] { Say(m_editor.SetOperation(true)); }); });
        connect(closeLine, &QPushButton::clicked, this, [this] { Act([&] { Say(m_editor.SetOperation(false)); }); });
        connect(addUnit, &QPushButton::clicked, this, [this] { Move("Error in adding contingency units -- ", true, [&] { m_editor.AddUnits(); }); });
        connect(m_units, &QTreeWidget::itemDoubleClicked, this, [this] { Move("Error in adding contingency units -- ", true, [&] { m_editor.AddUnits(); }); });
        connect(delUnit, &QPushButton::clicked, this, [this] { Move("Error in deleting contingency units -- ", false, [&] { m_editor.RemoveUnits(); }); });
        connect(m_eventUnits, &QTreeWidget::itemDoubleClicked, this,
                [this] { Move("Error in deleting contingency units -- ", false, [&] { m_editor.RemoveUnits(); }); });
        // The flag picks the unit of the capacity: true for percent, false for MW. The prompt is
        // passed in so that the core can talk to the user itself.
        connect(capPer, &QPushButton::clicked, this,
                [this] { Act([&] { m_editor.SetCapacityChange(m_prompt, true); }); });
        connect(capMW, &QPushButton::clicked, this,
                [this] { Act([&] { m_editor.SetCapacityChange(m_prompt, false); }); });
        // AddTransfers can report a problem in two ways: a returned text, shown by Say, or an
        // exception, shown by Move with the prefix.
        connect(addBus, &QPushButton::clicked, this, [this] { Move("Error in adding contingency buses -- ", true, [&] { Say(m_editor.AddTransfers()); }); });
        connect(removeBus, &QPushButton::clicked, this, [this] { Move("Error in deleting contingency Loads -- ", false, [&] { m_editor.RemoveTransfers(); }); });
        connect(setTransfer, &QPushButton::clicked, this,
                [this] { Act([&] { m_editor.SetLoadTransfer(m_prompt); }); });
        connect(ok, &QPushButton::clicked, this, [this] {
            // The typed values reach the editor object only here, so this must come before Apply
            // or the old values would be used.
            TakeFields();
            // The dialog closes only when Apply returns true. Otherwise it stays open with the
            // input intact, and the cursor goes to the name if that is empty.
            if (m_editor.Apply(m_db, m_prompt)) accept();
            else if (m_editor.name.empty()) m_name->setFocus();  // the name is asked for
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

        try {
            // Load gets the caller's name, which is an empty string when the event list's Add
            // button is used.
            m_loaded = m_editor.Load(m_db, m_prompt, *m_activeName);
        } catch (const std::exception& e) {
            m_prompt.MessageBox("Error in Contingency table! " + app::ErrorDescription(e));
            m_loaded = false;
        }
        // Without a loaded event there is nothing to show. MakePostContEditForm checks Loaded()
        // and discards the dialog.
        if (!m_loaded) return;
        // Hands the new event's name back to the caller, which uses it to select the event in its
        // list. This happens at load time, before the user presses OK.
        if (m_editor.IsNew()) *m_activeName = m_editor.name;
        m_name->setText(Q(m_editor.name));
        m_desc->setText(Q(m_editor.description));
        m_freq->setText(Q(m_editor.frequency));
        m_dur->setText(Q(m_editor.duration));
        m_active->setChecked(m_editor.active);
        for (const std::string& t : m_editor.territories) m_terr->addItem(Q(t));
        // A combo box selects its first entry by itself when it is filled. Without this reset, an
        // event with no territory would show the first one, and OK would store it.
        m_terr->setCurrentIndex(-1);
        // The entry with the event's territory name (the last when several match).
        for (int i = 0; i < m_terr->count(); ++i)
            if (!m_editor.territory.empty() && m_terr->itemText(i) == Q(m_editor.territory)) m_terr->setCurrentIndex(i);
        ShowAll();
    }

    bool Loaded() const { return m_loaded; }

private:
    // Reads the single-value fields only. The row lists are already up to date in m_editor,
    // because each button changes them there directly.
    void TakeFields() {
        m_editor.name = S(m_name->text());
        m_editor.description = S(m_desc->text());
        m_editor.frequency = S(m_freq->text());
        m_editor.duration = S(m_dur->text());
        m_editor.active = m_active->isChecked();
        m_editor.territory = S(m_terr->currentText());
    }
    // Must run before any editor call that works on selected rows, and before ShowAll, which
    // throws the view's selection away. The pairs of view and list must match those in ShowAll.
    void TakeSelections() {
        TakeSelection(m_branches, m_editor.branches);
        TakeSelection(m_eventBranches, m_editor.eventBranches);
        TakeSelection(m_units, m_editor.units);
        TakeSelection(m_eventUnits, m_editor.eventUnits);
        TakeSelection(m_from, m_editor.fromBuses);
        TakeSelection(m_to, m_editor.toBuses);
        TakeSelection(m_transfers, m_editor.transfers);
    }
    // Redraws all the lists after each action, since one action can change more than one of them
    // and the row positions stored in the items must match the changed lists again.
    void ShowAll() {
        ShowList(m_branches, m_editor.branches);
        ShowList(m_eventBranches, m_editor.eventBranches);
        ShowList(m_units, m_editor.units);
        ShowList(m_eventUnits, m_editor.eventUnits);
        ShowList(m_from, m_editor.fromBuses);
        ShowList(m_to, m_editor.toBuses);
        ShowList(m_transfers, m_editor.transfers);
    }
    // Runs one editor action between taking the selection and redrawing. Used for changes to rows
    // already in the event; Move does the same with its own error prefix.
    template <class F>
    void Act(F&& f) {
        TakeSelections();
        try {
            f();
        } catch (const std::exception& e) {
            m_prompt.MessageBox("Eccor occured. Err=" + app::ErrorDescription(e));
        }
        // Runs after a caught error too, so the lists show whatever the action had changed before
        // it threw.
        ShowAll();
    }
    // Moving items between lists: an error is shown after the move's own
    // prefix as "<number> <description>"; the Add buttons show the hourglass.
    template <class F>
    void Move(const char* prefix, bool hourglass, F&& f) {
        // The flags are set before the call because the editor's add and remove methods take no
        // arguments and find their rows through them.
        TakeSelections();
        try {
            if (hourglass)
                WithHourglass(f);
            else
                f();
        } catch (const std::exception& e) {
            m_prompt.MessageBox(prefix + app::ErrorNumberAndDescription(e));
        }
        ShowAll();
    }
    // An empty text means there is nothing to report, so results can be passed in without a check.
    void Say(const std::string& message) {
        if (!message.empty()) m_prompt.MessageBox(message);
    }

    // The connection, the prompt and the name string belong to the caller and must outlive the
    // dialog.
    db::Connection& m_db;
    app::Prompt& m_prompt;
    std::string* m_activeName;
    // Holds the working copy of the event, including the row lists whose indexes the view items
    // carry. The lists change here with each button; Apply is called only on OK.
    app::PostContEventEditor m_editor;
    // Stays false unless Load succeeds, and decides whether the factory returns the dialog at all.
    bool m_loaded = false;
    QLineEdit *m_name, *m_desc, *m_freq, *m_dur;
    QCheckBox* m_active;
    QComboBox* m_terr;
    QTreeWidget *m_branches, *m_eventBranches, *m_units, *m_eventUnits, *m_from, *m_to, *m_transfers;
};

// ---- Event list

class EventListDialog : public QDialog {
public:
    // The itemChanged handler is connected before the first Refresh, so the list is already being
    // filled while the handler is live; m_filling keeps the two apart.
    EventListDialog(QWidget* parent, app::AppContext& context, app::Prompt& prompt)
        : QDialog(parent), m_context(context), m_db(context.CaseConnection), m_prompt(prompt) {
        setWindowTitle("Post-Contingency Event ");
        setObjectName("frmPostContDef");
        auto* layout = new QHBoxLayout(this);
        auto* left = new QVBoxLayout;
        left->addWidget(new QLabel("List of Post-Contingency", this));
        m_list = MakeList(this, "ListView1", {"Name", "Active"}, false);
        left->addWidget(m_list);
        layout->addLayout(left, 1);
        auto* buttons = new QVBoxLayout;
        auto* add = AddButton(this, buttons, "cmdAdd", "Add");
        m_edit = AddButton(this, buttons, "cmdEdit", "Edit ");
        m_del = AddButton(this, buttons, "cmdDel", "Delete ");
        m_delAll = AddButton(this, buttons, "cmdDelAll", "Delete All");
        m_selAll = AddButton(this, buttons, "cmdSelectAll", "Select All");
        m_unselAll = AddButton(this, buttons, "cmdUnselectAll", "Unselect All");
        buttons->addStretch();
        auto* exit = AddButton(this, buttons, "cmdExit", "Exit");
        layout->addLayout(buttons);
        resize(480, 400);

        // An empty name asks the editor for a new event; EditSelected passes an existing name
        // instead.
        connect(add, &QPushButton::clicked, this, [this] { EditEvent(""); });
        connect(m_edit, &QPushButton::clicked, this, [this] { EditSelected(); });
        connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
        connect(m_del, &QPushButton::clicked, this, [this] {
            try {
                // Besides finding the item, this sets m_remembered, which is passed to the delete
                // call below. The two must stay in this order.
                QTreeWidgetItem* item = FindSelectedEvent();
                if (!item) {
                    m_prompt.MessageBox("No Contingency selected! Please select one first");
                    return;
                }
                // The ID comes from the item, where Refresh stored it, and the name from the
                // lookup. The list is reloaded only when the call returns true.
                if (app::DeletePostContEvent(m_db, m_prompt, item->data(0, Qt::UserRole).toLongLong(), m_remembered))
                    Refresh();
            } catch (const std::exception& e) {
                m_prompt.MessageBox("In cmdDelete!  " + app::ErrorDescription(e));
            }
        });
        connect(m_delAll, &QPushButton::clicked, this, [this] {
            try {
                if (app::DeleteAllPostContEvents(m_db, m_prompt)) Refresh();
            } catch (const std::exception& e) {
                m_prompt.MessageBox("In cmdDelete!  " + app::ErrorDescription(e));
            }
        });
        connect(m_selAll, &QPushButton::clicked, this, [this] { SetAll(true); });
        connect(m_unselAll, &QPushButton::clicked, this, [this] { SetAll(false); });
        connect(exit, &QPushButton::clicked, this, &QDialog::reject);
        connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
            // Qt emits itemChanged for changes made by code as well as by the user. The tick box
            // sits in column 0, so changes to other columns are of no interest here.
            if (m_filling || column != 0) return;
            const bool on = item->checkState(0) == Qt::Checked;
            try {
                // The database is written first. If that throws, the Yes/No text is not touched.
                app::SetPostContEventActive(m_db, S(item->text(0)), on);
                // Setting the text emits itemChanged again, from inside this handler; the flag
                // makes that nested call return at once.
                m_filling = true;
                item->setText(1, on ? "Yes" : "No");
                m_filling = false;
            } catch (const std::exception& e) {
                m_prompt.MessageBox(app::ErrorNumberAndDescription(e));
            }
        });

        try {
            // The tables are prepared before the first listing reads them. If either step throws,
            // the message is shown and the dialog still opens.
            app::PreparePostContTables(m_db, m_prompt, m_context.CasePath);
            Refresh();
        } catch (const std::exception& e) {
            m_prompt.MessageBox(app::ErrorDescription(e));
        }
    }

private:
    // The list allows a single selection, so the first selected item is the only one. The result
    // is null when nothing is selected, and the pointer is valid only until the next Refresh.
    QTreeWidgetItem* Selected() const {
        const auto items = m_list->selectedItems();
        return items.isEmpty() ? nullptr : items.front();
    }
    // The selection lookup: the first selected event, its trimmed name
    // remembered. A name that no event has closes the form after "Error has
    // been detected in database!"; nullptr then, as without a selection.
    QTreeWidgetItem* FindSelectedEvent() {
        QTreeWidgetItem* item = Selected();
        if (!item) return nullptr;
        // Remembered before the database check, so it changes even when the name turns out not to
        // exist.
        m_remembered = app::Trimmed(S(item->text(0)));
        if (app::PostContNameFound(m_db, "PostContingency", m_remembered)) return item;
        m_prompt.MessageBox("Error has been detected in database!");
        reject();
        return nullptr;
    }
    // Reloads the list from the database and selects the remembered event again, or the first one
    // shown if that name is gone. Item pointers from before the call are dead afterwards.
    void Refresh() {
        // Storing the ID and setting the tick each emit itemChanged. Without the flag, filling the
        // list would write every event's state back to the database.
        m_filling = true;
        m_list->clear();
        std::vector<app::PostContEvent> events;
        try {
            events = app::ListPostContEvents(m_db);
        } catch (const std::exception& e) {
            // The list stays empty; the buttons keep their state.
            m_prompt.MessageBox("Error in ContingencyListRefresh!" + app::ErrorDescription(e));
            // The early return has to lower the flag as well, or later clicks on tick boxes would
            // be ignored.
            m_filling = false;
            return;
        }
        // These buttons need at least one event. Add and Exit are left out because they make sense
        // on an empty list.
        for (QPushButton* b : {m_del, m_edit, m_delAll, m_selAll, m_unselAll}) b->setEnabled(!events.empty());
        QTreeWidgetItem* current = nullptr;
        for (const auto& e : events) {
            QTreeWidgetItem* item = AddSortRow(m_list, {Q(e.name), e.active ? "Yes" : "No"});
            // Stored as qlonglong because the Delete handler reads it back with toLongLong; the ID
            // keeps its full 64 bits.
            item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(e.id));
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, e.active ? Qt::Checked : Qt::Unchecked);
            // The first event with the remembered name wins if there are several.
            if (!current && e.name == m_remembered) current = item;
        }
        if (!current && m_list->topLevelItemCount() > 0) current = m_list->topLevelItem(0);
        // In a single-selection list, making an item current also selects it, so Edit and Delete
        // work right after a refresh without another click.
        if (current) m_list->setCurrentItem(current);
        m_filling = false;
    }
    // One statement for every event, then every item ticks (or unticks);
    // the selection stays where it is.
    void SetAll(bool on) {
        try {
            // If the statement throws, the function returns before touching the items, so the
            // ticks keep showing the earlier state.
            app::SetAllPostContEventsActive(m_db, on);
        } catch (const std::exception& e) {
            m_prompt.MessageBox(app::ErrorNumberAndDescription(e));
            return;
        }
        // Without the flag, each tick set below would run the itemChanged handler and write to the
        // database once per event; with 50 events, that is up to 50 needless writes.
        m_filling = true;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_list->topLevelItem(i);
            item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
            item->setText(1, on ? "Yes" : "No");
        }
        m_filling = false;
    }
    void EditSelected() {
        QTreeWidgetItem* item = nullptr;
        try {
            // The lookup can throw as well as return null, so it has its own handler. The editor
            // is opened outside the try block.
            item = FindSelectedEvent();
        } catch (const std::exception& e) {
            m_prompt.MessageBox(app::ErrorDescription(e));
            return;
        }
        if (!item) {
            m_prompt.MessageBox("No Contingency selected! Please select one first");
            return;
        }
        EditEvent(m_remembered);
    }
    void EditEvent(const std::string& name) {
        // A local copy that the editor may overwrite. For an existing event it keeps the name
        // passed in; for a new one it comes back holding the new name, which Refresh then looks
        // for.
        std::string active = name;
        auto editor = MakePostContEditForm(this, m_context, m_prompt, &active);
        // The factory returns null when the event could not be loaded, in which case nothing
        // opens. The list is refreshed either way, also after Cancel.
        if (editor) editor->exec();
        m_remembered = active;
        Refresh();
    }

    app::AppContext& m_context;
    db::Connection& m_db;
    app::Prompt& m_prompt;
    QTreeWidget* m_list;
    QPushButton *m_edit, *m_del, *m_delAll, *m_selAll, *m_unselAll;
    std::string m_remembered;
    // True while code, not the user, is changing items. Every path that sets it must clear it
    // again.
    bool m_filling = false;
};

// ---- Monitored territories

class TerritoryDialog : public QDialog {
public:
    // Nearly every action starts with Need, which checks the selection and sets m_remembered and
    // m_rememberedId; Add is the exception, as it needs no selection. The openers are kept so that
    // Edit can start another form.
    TerritoryDialog(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers)
        : QDialog(parent), m_db(context.CaseConnection), m_prompt(prompt), m_openers(openers) {
        setWindowTitle("Monitored Area for Post-Contingency");
        setObjectName("frmPostContMonDef");
        auto* layout = new QHBoxLayout(this);
        auto* left = new QVBoxLayout;
        left->addWidget(new QLabel("List of Monitored Areas", this));
        m_list = MakeList(this, "ListView2", {"Name"}, false);
        left->addWidget(m_list);
        layout->addLayout(left, 1);
        auto* buttons = new QVBoxLayout;
        auto* add = AddButton(this, buttons, "cmdAddMon", "Add");
        auto* rename = AddButton(this, buttons, "cmdRenameMon", "Rename");
        m_del = AddButton(this, buttons, "cmdDelMon", "Delete");
        m_edit = AddButton(this, buttons, "cmdEditMon", "Edit");
        auto* applyAll = AddButton(this, buttons, "cmdApplyAll", "Apply to All Post-Cont");
        buttons->addStretch();
        auto* exit = AddButton(this, buttons, "cmdExit", "Exit");
        layout->addLayout(buttons);
        resize(460, 360);

        connect(add, &QPushButton::clicked, this, [this] {
            Guard([&] {
                // The result is empty when no territory was added, and then the list stays as it
                // is. Otherwise the new name is remembered first so that Refresh selects it.
                if (auto name = app::AddMonitoredTerritory(m_db, m_prompt)) {
                    m_remembered = *name;
                    Refresh();
                }
            });
        });
        connect(rename, &QPushButton::clicked, this, [this] {
            Guard([&] {
                // Need must come first: the ID and name passed to the rename are those it has just
                // set.
                if (Need("No Contingency selected! Please select one first"))
                    if (app::RenameMonitoredTerritory(m_db, m_prompt, m_rememberedId, m_remembered)) Refresh();
            });
        });
        connect(m_del, &QPushButton::clicked, this, [this] {
            // Has its own try block instead of Guard because its error text carries a prefix.
            try {
                if (Need("No Monitored System selected! Please select one first."))
                    if (app::DeleteMonitoredTerritory(m_db, m_prompt, m_remembered)) Refresh();
            } catch (const std::exception& e) {
                m_prompt.MessageBox("In cmdDelMon!  Error = " + app::ErrorDescription(e));
            }
        });
        // One handler shared by the Edit button and the double click, so both make the same
        // checks.
        auto edit = [this] {
            // Zero stands for "do not open". It stays zero if nothing is selected, the name is not
            // found or the lookup throws.
            long long id = 0;
            Guard([&] {
                if (Need("No Contingency selected! Please select one first")) id = m_rememberedId;
            });
            if (id != 0)
                m_openers.Open(app::FormRequest{"frmFilter",
                                                "Monitored System Definition ",
                                                {{"setType", "3"}, {"setArg", std::to_string(id)}}},
                               m_prompt);
        };
        connect(m_edit, &QPushButton::clicked, this, edit);
        connect(m_list, &QTreeWidget::itemDoubleClicked, this, edit);
        connect(applyAll, &QPushButton::clicked, this, [this] {
            Guard([&] {
                if (Need("No Contingency selected! Please select one first"))
                    WithHourglass([&] { app::ApplyTerritoryToAllEvents(m_db, m_rememberedId); });
            });
        });
        connect(exit, &QPushButton::clicked, this, &QDialog::reject);
        try {
            app::PreparePostContTables(m_db, m_prompt, context.CasePath);
            Refresh();
        } catch (const std::exception& e) {
            m_prompt.MessageBox(app::ErrorDescription(e));
        }
    }

private:
    // The selection lookup: the first selected territory, whose trimmed name
    // the list remembers (a refresh selects it again while it has that name)
    // together with the ID of the first territory of that name. A name that
    // no territory has closes the form after "Error has been detected in
    // database!".
    bool Need(const char* message) {
        // Returns true only when both remembered fields describe a territory that was just found
        // in the database. On false a message has already been shown, so callers simply stop.
        const auto items = m_list->selectedItems();
        if (items.isEmpty()) {
            m_prompt.MessageBox(message);
            return false;
        }
        m_remembered = app::Trimmed(S(items.front()->text(0)));
        if (const auto id = app::FindMonitoredTerritory(m_db, m_remembered)) {
            m_rememberedId = *id;
            return true;
        }
        m_prompt.MessageBox("Error has been detected in database!");
        reject();
        return false;
    }
    // The common error handling for this dialog's actions: the exception ends the action and its
    // description is shown. Work after the Guard call still runs, so results needed there must
    // have a default.
    template <class F>
    void Guard(F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            m_prompt.MessageBox(app::ErrorDescription(e));
        }
    }
    // Reloads the territories and restores the selection by name. Unlike the event list it needs
    // no guard flag, since nothing here listens for item changes.
    void Refresh() {
        m_list->clear();
        std::vector<app::MonitoredTerritory> rows;
        try {
            rows = app::ListMonitoredTerritories(m_db);
        } catch (const std::exception& e) {
            // The list stays empty; the buttons keep their state.
            m_prompt.MessageBox("Error in ContingencyListRefresh!" + app::ErrorDescription(e));
            return;
        }
        // Rename and Apply to All are not disabled on an empty list; Need stops them with a
        // message instead.
        m_del->setEnabled(!rows.empty());
        m_edit->setEnabled(!rows.empty());
        QTreeWidgetItem* current = nullptr;
        for (const auto& t : rows) {
            QTreeWidgetItem* item = AddSortRow(m_list, {Q(t.name)});
            item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(t.id));
            if (!current && t.name == m_remembered) current = item;
        }
        // Falls back to the first row shown when the remembered name is empty or no longer in the
        // list, so a filled list always has a selection.
        if (!current && m_list->topLevelItemCount() > 0) current = m_list->topLevelItem(0);
        if (current) m_list->setCurrentItem(current);
    }

    db::Connection& m_db;
    app::Prompt& m_prompt;
    app::FormOpeners& m_openers;
    QTreeWidget* m_list;
    QPushButton *m_del, *m_edit;
    std::string m_remembered;
    // Valid only after Need has returned true. Refresh does not update it, so it must not be used
    // without a new lookup.
    long long m_rememberedId = 0;
};

}  // namespace

// The caller owns the dialog through the unique_ptr, even though it has a parent. Qt allows this:
// a child that is deleted first removes itself from its parent.
std::unique_ptr<QDialog> MakePostContDefForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    return std::make_unique<EventListDialog>(parent, context, prompt);
}

std::unique_ptr<QDialog> MakePostContEditForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                              std::string* activeName) {
    auto dialog = std::make_unique<EditDialog>(parent, context, prompt, activeName);
    // Returns null when the event could not be loaded, so callers must check before exec. The
    // error message, if Load threw, was already shown by the constructor.
    if (!dialog->Loaded()) return nullptr;
    return dialog;
}

std::unique_ptr<QDialog> MakePostContMonDefForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                                app::FormOpeners& openers) {
    return std::make_unique<TerritoryDialog>(parent, context, prompt, openers);
}

// Ties form names to functions that build and run the dialogs. The functions keep references to
// context and prompt and a copy of the parent pointer, so these must live as long as the openers
// may be used.
void RegisterPostContForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                           app::FormOpeners& openers) {
    openers.Register("frmPostContDef", [=, &context, &prompt](const app::FormRequest&) {
        // The temporary unique_ptr lives until the end of the statement. The dialog therefore
        // exists throughout exec, which blocks until it is closed, and is then destroyed.
        MakePostContDefForm(parent, context, prompt)->exec();
    });
    // The openers are captured too, because this dialog's Edit button opens a further form through
    // the same registry.
    openers.Register("frmPostContMonDef", [=, &context, &prompt, &openers](const app::FormRequest&) {
        MakePostContMonDefForm(parent, context, prompt, openers)->exec();
    });
    openers.Register("frmPostContImportPSSE", [=, &context, &prompt](const app::FormRequest&) {
        MakePostContImportForm(parent, context, prompt)->exec();
    });
    openers.Register("frmPostContingency", [=, &context, &prompt, &openers](const app::FormRequest&) {
        // The cast gives null when the parent is not a ShellHost, so the form may be made without
        // a host. The form itself may also be null, hence the check before exec.
        if (auto form = MakePostContingencyForm(parent, context, prompt, openers, app::SystemLauncher(),
                                                dynamic_cast<app::ShellHost*>(parent)))
            form->exec();
    });
    openers.Register("frmGSFOutput", [=, &context, &prompt](const app::FormRequest&) {
        MakeGSFOutputForm(parent, context, prompt)->exec();
    });
}

}  // namespace tq::ui
