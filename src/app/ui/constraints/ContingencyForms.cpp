/*
 * Puts contingency editing on screen: the contingency list, the definition editor opened from it,
 * the substitute bus dialog opened from that editor, and a separate dialog that adds one
 * contingency from chosen branches. The widgets are a view, and a core object behind each form
 * holds the rows and has the database connection. In the editor a command runs as a fixed round:
 * widget state goes into the core, the core command runs, and the core is drawn again. Tree rows
 * find their core entry through the index in Qt::UserRole, so a command hits the right entry
 * whatever the sort order.
 */
#include "app/ui/constraints/ConstraintForms.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/ui/constraints/ConstraintWidgets.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/shell/CellKeys.h"
#include "app/ui/shell/FitColumns.h"

namespace tq::ui {

namespace {

QStringList Cells(const app::TextRow& r) {
    QStringList out;
    for (const std::string& c : r.cols) out << Qs(c);
    return out;
}

// The order is kept, because FillRows numbers rows by position and those numbers are later used as
// indexes into the same vector.
std::vector<QStringList> AllCells(const std::vector<app::TextRow>& rows) {
    std::vector<QStringList> out;
    for (const app::TextRow& r : rows) out.push_back(Cells(r));
    return out;
}

// The rows drawn again, each row selected as it was: a command selects
// nothing anew and leaves the other lists' selections as they are.
void ShowTextRows(QTreeWidget* list, const std::vector<app::TextRow>& rows) {
    // The refill drops the list's own selection, so the selected flags in rows have to be up to
    // date before this call; the editor's Pull brings them up to date through MarkRows.
    FillRows(list, AllCells(rows));
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        const int at = item->data(0, Qt::UserRole).toInt();
        // The list is sorted by now, so position and core index differ. If core row 2 sorts to the
        // top, i = 0 reads at = 2 and takes the flag of rows[2].
        if (at >= 0 && at < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(at)].selected)
            item->setSelected(true);
    }
}

// Cells go into the columns by position, so the order of a header list has to follow the order of
// cols in the rows shown under it.
const QStringList kBranchHeaders{"FrBusID", "FrBusName", "FrBusKV", "ToBusID", "ToBusName", "ToBusKV", "CKT"};
const QStringList kGenHeaders{"UnitName", "BusID", "BusName", "GenKey", "kV", "Type"};
const QStringList kLoadCandidateHeaders{"Bus ID", "Bus Name", "Load ID", "Load Name", "P", "MWAdderNILA"};
const QStringList kLoadHeaders{"BusID", "Bus Name", "Load ID", "Load Name", "P", "MWAdderNILA"};
const QStringList kInterfaceHeaders{"InterfaceName", "Monitored", "Defined", "Scope"};

}  // namespace

// ---------------------------------------------------------------- list

ContingencyListForm::ContingencyListForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt)
    : QDialog(parent), m_context(context), m_prompt(prompt), m_core(context.CaseConnection, context.CasePath) {
    setObjectName("Contingency");
    setWindowTitle("Contingency Monitoring Configuration");
    resize(820, 520);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Contingency Lists:"));
    // Single selection: FirstSelected gives the one chosen row, or -1 when there is none, and that
    // value goes to the core commands as it is.
    m_list = NewList({"Name", "Monitored", "Scope"}, false);
    m_list->setObjectName("ListView1");
    SetColumnTwips(m_list, {5500, 900, 900});
    layout->addWidget(m_list, 1);
    auto* row = new QHBoxLayout;
    AddButton(row, this, "cmdAdd", "Add", [this] {
        // An error ends Add without a message. The list is drawn again only
        // after a row was added: a cancelled or refused name keeps the rows
        // and the selection as they are.
        bool added = false;
        try {
            added = m_core.Add(m_prompt);
        } catch (const std::exception&) {
        }
        if (added) Refresh();
    });
    m_edit = AddButton(row, this, "cmdEdit", "Edit ", [this] {
        // A false Pick has two outcomes: with LostRow() set the whole dialog closes as cancelled,
        // otherwise it stays open and the list is not redrawn.
        if (m_core.Pick(m_prompt, FirstSelected(m_list))) EditCurrent();
        else if (m_core.LostRow()) reject();
    });
    // Made with an empty action and connected separately, because the handler needs the button
    // itself to give it the focus back when nothing was duplicated, and the pointer exists only
    // after AddButton returns.
    QPushButton* duplicate = AddButton(row, this, "cmdDuplicate", "Duplicate", [] {});
    connect(duplicate, &QPushButton::clicked, this, [this, duplicate] {
        if (m_core.Duplicate(m_prompt, FirstSelected(m_list))) Refresh();
        else duplicate->setFocus();
    });
    m_delete = AddButton(row, this, "cmdDel", "Delete ", [this] {
        // The result is kept until LostRow() has been asked, since a lost row closes the dialog
        // whatever Delete returned.
        const bool deleted = m_core.Delete(m_prompt, FirstSelected(m_list));
        if (m_core.LostRow()) reject();
        else if (deleted) Refresh();
    });
    AddButton(row, this, "cmdCheckAll", "Select All", [this] { CheckAll(true); });
    AddButton(row, this, "cmdUnCheckAll", "Unselect All", [this] { CheckAll(false); });
    row->addStretch();
    AddButton(row, this, "cmdExit", "Close", [this] {
        // The core gets the contingencies in the order on screen: three rows sorted in reverse are
        // passed as 2, 1, 0. A false result keeps the dialog open.
        if (m_core.Close(m_prompt, ShownOrder(m_list))) accept();
    });
    layout->addLayout(row);
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // itemChanged reports text changes as well as check boxes. The box sits in column 0, so a
        // change in another column carries no flag to store.
        if (column != 0) return;
        const int index = item->data(0, Qt::UserRole).toInt();
        const bool on = item->checkState(0) == Qt::Checked;
        // The column follows once the row took the flag.
        if (!app::ShowingErrors(m_prompt, app::ErrorWording::NumberAndDescription,
                                [&] { m_core.SetMonitored(index, on); }))
            return;
        // setText emits itemChanged too; the blocker keeps this handler from being entered again
        // for its own change.
        const QSignalBlocker block(m_list);
        item->setText(1, on ? "Yes" : "No");
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        // The index comes from the clicked item and not from the selection, and then takes the
        // same path as the Edit button.
        if (m_core.Pick(m_prompt, item->data(0, Qt::UserRole).toInt())) EditCurrent();
        else if (m_core.LostRow()) reject();
    });
    Refresh();
}

// Draws what m_core.Items() gives; after an edit, EditCurrent has the core refresh itself first.
// rows and checks grow in the same pass, so entry i of both belongs to item i, which is also the
// index stored in the list.
void ContingencyListForm::Refresh() {
    std::vector<QStringList> rows;
    std::vector<bool> checks;
    for (const app::ContingencyItem& i : m_core.Items()) {
        rows.push_back({Qs(i.name), i.active ? "Yes" : "No", Qs(i.scope)});
        checks.push_back(i.active);
    }
    FillRows(m_list, rows, &checks);
    m_edit->setEnabled(m_core.EditDeleteEnabled());
    m_delete->setEnabled(m_core.EditDeleteEnabled());
    // The refill dropped the selection, so it is set again from the core's current item; a
    // negative index leaves nothing selected.
    const int current = m_core.CurrentIndex();
    if (current >= 0) SelectIndex(m_list, current);
}

void ContingencyListForm::CheckAll(bool on) {
    // Every item in list order: its box, its column, then its row; the
    // selection and the order stay.
    const QSignalBlocker block(m_list);
    // One guard spans the whole loop, so the first error ends it. With three items and an error at
    // the second, the third keeps its box, its text and its flag.
    app::ShowingErrors(m_prompt, app::ErrorWording::NumberAndDescription, [&] {
        for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_list->topLevelItem(i);
            // If signals came through here, the itemChanged handler would run as well and store
            // the flag a second time.
            item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
            item->setText(1, on ? "Yes" : "No");
            m_core.SetMonitored(item->data(0, Qt::UserRole).toInt(), on);
        }
    });
}

// Works on the core's current contingency, so both callers in this form run Pick first and come
// here only when it succeeded.
void ContingencyListForm::EditCurrent() {
    ContingencyEditorForm editor(this, m_context.CaseConnection, m_core.Graph(), m_core.CurrentName(), m_prompt);
    // An editor whose core did not load is not shown. The refresh below follows in either case,
    // also after Cancel, so the list shows the state the core reads then.
    if (editor.Core().Loaded()) editor.exec();
    m_core.Refresh(m_prompt);
    Refresh();
}

// ---------------------------------------------------------------- editor

ContingencyEditorForm::ContingencyEditorForm(QWidget* parent, tq::db::Connection& db, app::CheckIslanding& graph,
                                             const std::string& name, app::Prompt& prompt)
    : QDialog(parent), m_db(db), m_prompt(prompt), m_core(db, graph, name, prompt) {
    setObjectName("EditContingency");
    setWindowTitle("Contingency Definition");
    resize(1300, 680);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Contingency Name:"));
    m_name = new QLineEdit;
    m_name->setObjectName("txtName");
    top->addWidget(m_name, 1);
    m_active = new QCheckBox("Monitored");
    m_commit = new QCheckBox("Commitment");
    m_dispatch = new QCheckBox("Dispatch");
    m_active->setObjectName("chkActive");
    m_commit->setObjectName("ChkCommit");
    m_dispatch->setObjectName("ChkDispatch");
    for (QCheckBox* c : {m_active, m_commit, m_dispatch}) top->addWidget(c);
    layout->addLayout(top);
    // Switching Monitored off only disables the two boxes. Their checks stay and Pull still copies
    // them, so switching it on again brings back the earlier choice.
    connect(m_active, &QCheckBox::toggled, this, [this](bool on) {
        m_commit->setEnabled(on);
        m_dispatch->setEnabled(on);
    });

    auto* body = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    m_tips = new QLabel;
    m_tips->setObjectName("TipsForSelection");
    left->addWidget(m_tips);
    m_candidates = NewList(kBranchHeaders);
    m_candidates->setObjectName("ListView1");
    left->addWidget(m_candidates, 1);
    auto* shows = new QHBoxLayout;
    // Wraps a core command in the round of Pull, command and Push. Push draws from the core, so a
    // typed generation limit or a selection that was not pulled first would be lost. f is copied
    // into the handler because the buttons outlive this constructor.
    const auto act = [this](const std::function<void()>& f) {
        return [this, f] {
            Pull();
            f();
            Push();
        };
    };
    AddButton(shows, this, "cmdShowAllBranch", "Show Branches", act([this] { m_core.ShowBranches(m_prompt); }));
    AddButton(shows, this, "cmdShowAllGens", "Show Generators", act([this] { m_core.ShowGenerators(m_prompt); }));
    AddButton(shows, this, "cmdShowAllLoads", "Show Loads", act([this] { m_core.ShowLoads(m_prompt); }));
    AddButton(shows, this, "cmdShowInterfaces", "Show Interfaces", act([this] { m_core.ShowInterfaces(m_prompt); }));
    left->addLayout(shows);
    body->addLayout(left, 1);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName("SSTab1");
    // Builds one member list with its column of buttons. buttons[b] runs commands[b], so both
    // vectors need the same length and order. The commands pass through act and get its Pull and
    // Push.
    const auto memberBlock = [&](QVBoxLayout* page, int i, const QString& caption, const QStringList& headers,
                                 std::vector<std::pair<const char*, const char*>> buttons,
                                 std::vector<std::function<void()>> commands) {
        auto* row = new QHBoxLayout;
        auto* buttonColumn = new QVBoxLayout;
        for (std::size_t b = 0; b < buttons.size(); ++b) {
            auto* h = new QHBoxLayout;
            AddButton(h, this, buttons[b].first, buttons[b].second, act(commands[b]));
            buttonColumn->addLayout(h);
        }
        buttonColumn->addStretch();
        row->addLayout(buttonColumn);
        auto* col = new QVBoxLayout;
        col->addWidget(new QLabel(caption));
        // Slot i ties the list to a core vector: Pull, Push and the OK handler all take slots 0 to
        // 4 as outBranches, outGenerators, outLoads, monBranches and monInterfaces. A new order
        // here has to be made in all of them.
        m_members[i] = NewList(headers);
        // The candidate list is ListView1, so slots 0 to 4 become ListView2 to ListView6.
        m_members[i]->setObjectName(QString("ListView%1").arg(i + 2));
        col->addWidget(m_members[i], 1);
        row->addLayout(col, 1);
        page->addLayout(row, 1);
    };
    auto* outage = new QWidget;
    auto* outageLayout = new QVBoxLayout(outage);
    // AddOutBranches is also given the order in which the candidates are shown; the other commands
    // of these blocks get only the prompt and work from the rows that Pull marked.
    memberBlock(outageLayout, 0, "Outage branches in this contingency", kBranchHeaders,
                {{"cmdAdd1", ">"}, {"cmdDel1", "<"}},
                {[this] { m_core.AddOutBranches(m_prompt, ShownOrder(m_candidates)); }, [this] { m_core.RemoveOutBranches(m_prompt); }});
    memberBlock(outageLayout, 1, "Outage generators in this contingency", kGenHeaders,
                {{"cmdAdd2", ">"}, {"cmdDel2", "<"}},
                {[this] { m_core.AddOutGenerator(m_prompt); }, [this] { m_core.RemoveOutGenerator(m_prompt); }});
    memberBlock(outageLayout, 2, "Outage bus loads in this contingency", kLoadHeaders,
                {{"cmdAddLoad", ">"}, {"cmdRemoveLoad", "<"}},
                {[this] { m_core.AddOutLoads(m_prompt); }, [this] { m_core.RemoveOutLoads(m_prompt); }});
    // memberBlock makes its lists multi-select; the outage generators are narrowed to one row
    // afterwards, as Push does for generator candidates.
    m_members[1]->setSelectionMode(QAbstractItemView::SingleSelection);
    SetColumnTwips(m_members[0], {700, 1000, 700, 700, 1000, 700, 450});
    SetColumnTwips(m_members[1], {1800, 700, 1000, 800, 600, 700});
    SetColumnTwips(m_members[2], {900, 1200, 800, 1000, 900, 1000});
    auto* monitored = new QWidget;
    auto* monitoredLayout = new QVBoxLayout(monitored);
    // Both monitored blocks call the same AddMonitored and AddMonitoredAll, while the remove
    // commands differ by kind. The flag of a remove command is false for "<" and true for "<<".
    memberBlock(monitoredLayout, 3, "Monitored branches in this contingency", kBranchHeaders + QStringList{"Rating"},
                {{"cmdAdd", ">"}, {"cmdDel", "<"}, {"cmdAddAll", ">>"}, {"cmdDelAll", "<<"}},
                {[this] { m_core.AddMonitored(m_prompt); }, [this] { m_core.RemoveMonBranches(m_prompt, false); },
                 [this] { m_core.AddMonitoredAll(m_prompt); }, [this] { m_core.RemoveMonBranches(m_prompt, true); }});
    memberBlock(monitoredLayout, 4, "Monintored interface in this contingency",
                kInterfaceHeaders + QStringList{"Rating"},
                {{"AddInterface", ">"}, {"DelInterface", "<"}, {"AddInterfaceAll", ">>"}, {"DelInterfacesAll", "<<"}},
                {[this] { m_core.AddMonitored(m_prompt); }, [this] { m_core.RemoveMonInterfaces(m_prompt, false); },
                 [this] { m_core.AddMonitoredAll(m_prompt); },
                 [this] { m_core.RemoveMonInterfaces(m_prompt, true); }});
    // Rating is appended to the shared headers, so the branch list has 7 + 1 = 8 columns and the
    // interface list 4 + 1 = 5, with one width given for each.
    SetColumnTwips(m_members[3], {700, 1000, 700, 700, 1000, 700, 450, 500});
    SetColumnTwips(m_members[4], {2200, 900, 800, 800, 700});
    m_tabs->addTab(outage, "Outage Items");
    m_tabs->addTab(monitored, "Monitored Items");
    body->addWidget(m_tabs, 1);
    layout->addLayout(body, 1);
    for (int i : {3, 4})
        connect(m_members[i], &QTreeWidget::itemDoubleClicked, this, [this, i](QTreeWidgetItem* item, int) {
            // Pull and Push are called by hand because the commands made by act take no item. The
            // item's index has to be read before Push, which clears the list and deletes the item.
            Pull();
            m_core.EditRating(m_prompt, i == 4, item->data(0, Qt::UserRole).toInt());
            Push();
        });
    // Connected after both pages are in place: the first addTab makes page 0 current, and that
    // change is not meant for the core.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int t) { m_core.SetTab(t); });

    auto* bottom = new QHBoxLayout;
    m_genControls = new QWidget;
    auto* gen = new QHBoxLayout(m_genControls);
    gen->setContentsMargins(0, 0, 0, 0);
    AddButton(gen, this, "cmdGenSubstituteList", "Substitute Bus List", [this] {
        // This dialog has a core of its own and needs only the contingency's id. Nothing is pulled
        // or pushed around it, so pending edits in the editor stay as they are.
        SubstituteBusForm form(this, m_db, m_core.Id(), m_prompt);
        form.exec();
    });
    auto* genLimitLabel = new QLabel("Max Generation Outage (MW):");
    genLimitLabel->setObjectName("Label6");
    gen->addWidget(genLimitLabel);
    m_genLimit = new QLineEdit;
    m_genLimit->setObjectName("txtGenLimit");
    gen->addWidget(m_genLimit);
    bottom->addWidget(m_genControls);
    bottom->addStretch();
    AddButton(bottom, this, "cmdApply", "OK", [this] {
        // Has to come before the reordering below: MarkRows goes by the stored indexes, which fit
        // the core vectors only until these are rearranged.
        Pull();
        // The save reads each member list in the order it shows (rows
        // written and positions told).
        std::vector<app::TextRow>* lists[] = {&m_core.outBranches, &m_core.outGenerators, &m_core.outLoads,
                                              &m_core.monBranches, &m_core.monInterfaces};
        for (int i = 0; i < 5; ++i) {
            // Collects the core rows in screen order. Core rows A, B, C shown as C, A, B give the
            // indexes 2, 0, 1, and the vector becomes C, A, B.
            std::vector<app::TextRow> shown;
            for (const int at : ShownOrder(m_members[i]))
                if (at >= 0 && at < static_cast<int>(lists[i]->size()))
                    shown.push_back((*lists[i])[static_cast<std::size_t>(at)]);
            // The vector is replaced only when each of its rows was found in the list; otherwise
            // it keeps its old order and loses no row.
            if (shown.size() == lists[i]->size()) *lists[i] = std::move(shown);
        }
        if (m_core.Save(m_prompt)) {
            accept();
            return;
        }
        // The vectors may have been reordered above, which makes the indexes in the lists stale.
        // Push numbers the rows afresh before another command reads them.
        Push();
        if (m_core.name.empty()) m_name->setFocus();  // the name is asked for
    });
    AddButton(bottom, this, "cmdExit", "Cancel", [this] { reject(); });
    layout->addLayout(bottom);

    // Push writes neither the name nor the three boxes, so they are filled once here and stay in
    // the user's hands afterwards.
    m_name->setText(Qs(m_core.name));
    m_active->setChecked(m_core.active);
    m_commit->setChecked(m_core.commitment);
    m_dispatch->setChecked(m_core.dispatch);
    // toggled fires only on a change. A new box is unchecked, so a contingency that is not active
    // causes no signal and would leave these two enabled without the explicit calls.
    m_commit->setEnabled(m_core.active);
    m_dispatch->setEnabled(m_core.active);
    m_genLimit->setText(Qs(m_core.genLimit));
    Push();
}

void ContingencyEditorForm::Pull() {
    m_core.name = m_name->text().toStdString();
    m_core.active = m_active->isChecked();
    m_core.commitment = m_commit->isChecked();
    m_core.dispatch = m_dispatch->isChecked();
    m_core.genLimit = m_genLimit->text().toStdString();
    m_core.SetTab(m_tabs->currentIndex());
    // Clears the flags of the rows and sets those of the selected ones through the stored index.
    // This needs lists that still match the core vectors, as the last Push left them.
    MarkRows(m_candidates, m_core.candidates);
    std::vector<app::TextRow>* lists[] = {&m_core.outBranches, &m_core.outGenerators, &m_core.outLoads,
                                          &m_core.monBranches, &m_core.monInterfaces};
    for (int i = 0; i < 5; ++i) MarkRows(m_members[i], *lists[i]);
}

void ContingencyEditorForm::Push() {
    // The candidate list takes the columns of its kind (and their widths)
    // when the kind changes; interfaces keep the selection the previous kind left.
    if (m_shownKind != static_cast<int>(m_core.Kind())) {
        // The field starts at -1 so that the first Push, made by the constructor, sets the columns
        // as well. While the kind stays the same this block is skipped, and column widths changed
        // by the user survive a redraw.
        m_shownKind = static_cast<int>(m_core.Kind());
        QStringList headers;
        switch (m_core.Kind()) {
        case app::CandidateKind::Branches: headers = kBranchHeaders; break;
        case app::CandidateKind::Generators: headers = kGenHeaders; break;
        case app::CandidateKind::Loads: headers = kLoadCandidateHeaders; break;
        case app::CandidateKind::Interfaces: headers = kInterfaceHeaders; break;
        }
        // setHeaderLabels adds missing columns but removes none, so the count is set first.
        // Otherwise going from 7 branch columns to 4 interface columns would leave 3 old ones
        // behind.
        m_candidates->setColumnCount(static_cast<int>(headers.size()));
        m_candidates->setHeaderLabels(headers);
        switch (m_core.Kind()) {
        case app::CandidateKind::Branches:
            SetColumnTwips(m_candidates, {700, 1000, 700, 700, 1000, 700, 450});
            // Generators and loads leave the list on single selection, so branches have to set it
            // back.
            m_candidates->setSelectionMode(QAbstractItemView::ExtendedSelection);
            break;
        case app::CandidateKind::Generators:
            SetColumnTwips(m_candidates, {1800, 700, 1000, 800, 600, 1000});
            m_candidates->setSelectionMode(QAbstractItemView::SingleSelection);
            break;
        case app::CandidateKind::Loads:
            SetColumnTwips(m_candidates, {900, 1000, 800, 1000, 800, 1000});
            m_candidates->setSelectionMode(QAbstractItemView::SingleSelection);
            break;
        case app::CandidateKind::Interfaces: SetColumnTwips(m_candidates, {2700, 900, 800, 800}); break;
        }
    }
    ShowTextRows(m_candidates, m_core.candidates);
    m_tips->setText(Qs(m_core.TipsLabel()));
    const std::vector<app::TextRow>* lists[] = {&m_core.outBranches, &m_core.outGenerators, &m_core.outLoads,
                                                &m_core.monBranches, &m_core.monInterfaces};
    for (int i = 0; i < 5; ++i) ShowTextRows(m_members[i], *lists[i]);
    m_genControls->setVisible(m_core.genControlsShown);
    m_genLimit->setText(Qs(m_core.genLimit));
    // A core command can choose the page, and the tabs follow it here. The currentChanged this
    // causes only tells the core the page it already has.
    if (m_tabs->currentIndex() != m_core.Tab()) m_tabs->setCurrentIndex(m_core.Tab());
}

// ---------------------------------------------------------------- substitute buses

SubstituteBusForm::SubstituteBusForm(QWidget* parent, tq::db::Connection& db, long long contingencyId,
                                     app::Prompt& prompt)
    : QDialog(parent), m_prompt(prompt), m_core(db, contingencyId) {
    setObjectName("FormSubstituteBusList");
    setWindowTitle("Generator Substitute Bus List");
    resize(900, 520);
    auto* layout = new QVBoxLayout(this);
    auto* grids = new QGridLayout;
    grids->addWidget(new QLabel("Bus list:"), 0, 0);
    grids->addWidget(new QLabel("Bus substitute list:"), 0, 2);
    m_buses = new QTableWidget(0, 3);
    m_buses->setObjectName("MSFlexGrid_Bus");
    m_buses->setHorizontalHeaderLabels({"BusName", "BusID", "BusKV"});
    m_buses->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_substitutes = new QTableWidget(0, 4);
    m_substitutes->setObjectName("MSFlexGrid_BusList");
    m_substitutes->setHorizontalHeaderLabels({"BusName", "BusID", "BusKV", "Weight"});
    // Every column of the substitute grid is edited in place, taking only
    // digits, letters, "-", "." and "/".
    AcceptCellKeys(m_substitutes, "GridText");
    // A click on a cell, or a key typed on the grid, edits the cell.
    m_substitutes->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                                   QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
    // selectedRows() reports only rows selected in all their columns, so both grids select whole
    // rows for the range lookup below.
    for (QTableWidget* t : {m_buses, m_substitutes}) t->setSelectionBehavior(QAbstractItemView::SelectRows);
    grids->addWidget(m_buses, 1, 0);
    auto* moves = new QVBoxLayout;
    // Reduces the selection to its lowest and highest row, which is all that Add and Remove
    // receive: rows 5 and 2 give first = 2 and last = 5. Without a selection both stay -1. The
    // test for first < 0 is needed because std::min would otherwise hold on to the -1.
    const auto block = [](QTableWidget* t, int& first, int& last) {
        first = -1;
        last = -1;
        for (const QModelIndex& i : t->selectionModel()->selectedRows()) {
            first = first < 0 ? i.row() : std::min(first, i.row());
            last = std::max(last, i.row());
        }
    };
    AddButton(moves, this, "cmdAdd", ">", [this, block] {
        // An edited cell lives only in the grid until it is pulled; without this the Show below
        // would write the core's older text over it.
        PullCells();
        int a, b;
        block(m_buses, a, b);
        m_core.Add(a, b);
        Show();
    });
    AddButton(moves, this, "cmdDel", "<", [this, block] {
        // Pulled before Remove, while grid row r still stands for substitute r; afterwards the
        // core rows may have moved up.
        PullCells();
        int a, b;
        block(m_substitutes, a, b);
        m_core.Remove(a, b);
        Show();
    });
    // ">>" and "<<" stand on the form without an action of their own.
    AddButton(moves, this, "cmdAddAll", ">>", [] {});
    AddButton(moves, this, "cmdDelAll", "<<", [] {});
    moves->addStretch();
    grids->addLayout(moves, 1, 1);
    grids->addWidget(m_substitutes, 1, 2);
    layout->addLayout(grids, 1);
    auto* bottom = new QHBoxLayout;
    AddButton(bottom, this, "amdNormalizeWeight", "Normalize Weight", [this] {
        // Normalize takes no cells as arguments, so the weights on screen have to be in the core
        // before it runs, and Show then brings its result back.
        PullCells();
        m_core.Normalize(m_prompt);
        Show();
    });
    bottom->addStretch();
    AddButton(bottom, this, "cmdApply", "OK", [this] {
        // The grid is pulled before Ok for the same reason. When Ok returns false the dialog stays
        // open, and the grid is not redrawn.
        PullCells();
        if (m_core.Ok(m_prompt)) accept();
    });
    AddButton(bottom, this, "cmdExit", "Cancel", [this] { reject(); });
    layout->addLayout(bottom);
    Show();
}

// Grid row r is core substitute r: sorting is not enabled on this grid, so unlike the tree lists
// it needs no stored index. A cell without an item is skipped, and its core value stays.
void SubstituteBusForm::PullCells() {
    for (int r = 0; r < m_substitutes->rowCount(); ++r)
        for (int c = 0; c < 4; ++c)
            if (const QTableWidgetItem* item = m_substitutes->item(r, c))
                m_core.SetCell(r, c, item->text().toStdString());
}

void SubstituteBusForm::Show() {
    // Rows go in by vector position, which PullCells and the selected row range rely on. weight
    // picks the columns: false stops after the three bus columns, true adds Weight as the fourth.
    const auto fill = [](QTableWidget* t, const std::vector<app::BusGridRow>& rows, bool weight) {
        t->clearContents();
        t->setRowCount(static_cast<int>(rows.size()));
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const app::BusGridRow& row = rows[static_cast<std::size_t>(r)];
            const std::string cells[] = {row.name, row.busId, row.kv, row.weight};
            for (int c = 0; c < (weight ? 4 : 3); ++c) t->setItem(r, c, new QTableWidgetItem(Qs(cells[c])));
        }
    };
    fill(m_buses, m_core.buses, false);
    // A refill opens no cell for editing.
    const QAbstractItemView::EditTriggers triggers = m_substitutes->editTriggers();
    // CurrentChanged is one of the grid's triggers, so a current cell that moves during the refill
    // would otherwise start an edit. The saved triggers are put back once the rows stand.
    m_substitutes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fill(m_substitutes, m_core.substitutes, true);
    m_substitutes->setEditTriggers(triggers);
}

// ---------------------------------------------------------------- add contingency

AddContingencyForm::AddContingencyForm(QWidget* parent, tq::db::Connection& db, app::Prompt& prompt)
    : QDialog(parent), m_prompt(prompt), m_core(db, prompt) {
    setObjectName("AddContingency");
    setWindowTitle("Add Contingency");
    resize(820, 480);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Contingency Name:"));
    // The name and the Active box live in the widgets until OK copies them into the core. Show
    // redraws only the two lists, so moving branches does not disturb a typed name.
    m_name = new QLineEdit(Qs(m_core.name));
    m_name->setObjectName("txtName");
    top->addWidget(m_name, 1);
    m_active = new QCheckBox("Active");
    m_active->setObjectName("chkActive");
    m_active->setChecked(true);
    top->addWidget(m_active);
    layout->addLayout(top);
    const QStringList headers{"FromBusID", "FromBusKV", "ToBusID", "ToBusKV", "CKT"};
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel("Branches to select:"), 0, 0);
    lists->addWidget(new QLabel("Selected branches:"), 0, 2);
    m_left = NewList(headers, false);
    m_right = NewList(headers, false);
    m_left->setObjectName("ListView1");
    m_right->setObjectName("ListView2");
    for (QTreeWidget* list : {m_left, m_right}) SetColumnTwips(list, {1000, 1000, 900, 900, 500});
    lists->addWidget(m_left, 1, 0);
    lists->addWidget(m_right, 1, 2);
    auto* moves = new QVBoxLayout;
    // A refused move leaves both lists and their selections as they are.
    AddButton(moves, this, "cmdAdd", "Add", [this] {
        // The left list's index points into m_core.candidates and the right list's into
        // m_core.chosen, so the two must not be mixed up. With nothing selected the core receives
        // -1.
        if (m_core.Add(m_prompt, FirstSelected(m_left))) Show();
    });
    AddButton(moves, this, "cmdDel", "Delete", [this] {
        if (m_core.Remove(m_prompt, FirstSelected(m_right))) Show();
    });
    moves->addStretch();
    lists->addLayout(moves, 1, 1);
    layout->addLayout(lists, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    AddButton(bottom, this, "cmdApply", "OK", [this] {
        // Ok is not given the name or the flag, so both go into the core first; the focus test
        // after a refusal reads the same copied name.
        m_core.name = m_name->text().toStdString();
        m_core.active = m_active->isChecked();
        if (m_core.Ok(m_prompt, ShownOrder(m_right))) accept();
        else if (m_core.name.empty()) m_name->setFocus();  // the name is asked for
    });
    AddButton(bottom, this, "cmdClose", "Cancel", [this] { reject(); });
    layout->addLayout(bottom);
    connect(m_left, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        // The index is taken from the item before Show runs, because the refill deletes the item
        // that was clicked.
        if (m_core.Add(m_prompt, item->data(0, Qt::UserRole).toInt())) Show();
    });
    connect(m_right, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        if (m_core.Remove(m_prompt, item->data(0, Qt::UserRole).toInt())) Show();
    });
    Show();
}

// Both lists are refilled after a move, since a move can shift the indexes stored in either of
// them. The five cells follow the order of the constructor's headers: from bus and its kV, to bus
// and its kV, then the circuit.
void AddContingencyForm::Show() {
    const auto cells = [](const std::vector<app::AddContingencyBranch>& rows) {
        std::vector<QStringList> out;
        for (const auto& b : rows) out.push_back({Qs(b.fromBus), Qs(b.fromKV), Qs(b.toBus), Qs(b.toKV), Qs(b.ckt)});
        return out;
    };
    FillRows(m_left, cells(m_core.candidates));
    FillRows(m_right, cells(m_core.chosen));
    // The chosen list stays sorted by its first column; its headers sort nothing.
    m_right->header()->setSectionsClickable(false);
}

}  // namespace tq::ui
