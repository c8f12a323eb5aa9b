/*
 * Builds the dialogs for nomograms, overload penalties, loss areas and regions, monitored lines
 * and bus price tags. Each form owns an m_core object that holds the data and does the work, while
 * the form lays out widgets and passes values across. A handler typically pulls the widget
 * contents into the core, calls a core operation, then refills the list or grid from what the core
 * now holds. List items carry their row's core index as UserRole data. In the penalty, line and
 * bus price forms, leaving by Cancel ends in the core's Abandon.
 */
#include "app/ui/constraints/ConstraintForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/ui/constraints/ConstraintWidgets.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/shell/BusyPointer.h"
#include "app/ui/shell/FitColumns.h"
#include "app/ui/shell/GridPlaces.h"

namespace tq::ui {

namespace {

// Creates the combos first, then hands each to the page that names its index, so page n of the
// stack belongs to entry n of the method box. The caller's array needs room for count pointers and
// sources at least count entries. A combo can sit on one page only, because a layout makes the
// page its parent; one named on no page would stay without a parent.
QStackedWidget* ChoicePanels(QComboBox** combos, int count, const std::vector<std::vector<std::string>>& sources,
                             const std::vector<std::vector<std::pair<QString, int>>>& pages) {
    auto* panels = new QStackedWidget;
    for (int i = 0; i < count; ++i) {
        combos[i] = new QComboBox;
        combos[i]->setObjectName(kBranchChoiceNames[i]);
        for (const std::string& s : sources[static_cast<std::size_t>(i)]) combos[i]->addItem(Qs(s));
    }
    for (const auto& boxes : pages) {
        auto* w = new QWidget;
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        // Method 0 has no combos, but it still needs a page to keep page and method numbers equal.
        if (boxes.empty()) l->addWidget(new QLabel("No need to do anything here"));
        for (const auto& [caption, index] : boxes) {
            l->addWidget(new QLabel(caption));
            l->addWidget(combos[index], 1);
        }
        panels->addWidget(w);
    }
    return panels;
}

// The outer index is the method number and the ints are positions in the combo array, in the order
// of BranchSources and PullBranchFilter. Method 4, for example, shows combos 3 and 4, which are
// filled with areas and read back as fromArea and toArea. Reordering one of the three alone would
// send a choice to the wrong field.
const std::vector<std::vector<std::pair<QString, int>>> kBranchPages{
    {}, {{"Please Select an Area:", 0}}, {{"Please Select a Region:", 1}}, {{"Please Select a BasekV:", 2}},
    {{"From Area:", 3}, {"To Area:", 4}}, {{"From Region:", 5}, {"To Region:", 6}}};

// Gives the texts for combos 0 to 6. Areas and regions appear three times each because the single,
// From and To choices need separate combos.
std::vector<std::vector<std::string>> BranchSources(const app::BranchChoices& c) {
    return {c.areas, c.regions, c.kvs, c.areas, c.areas, c.regions, c.regions};
}

// Copies all seven texts whatever the method is, so the filter also carries choices from pages
// that are not showing. The fields follow the combo order: combos[5] goes to fromRegion. An empty
// combo gives an empty string, and an eighth combo, as the penalty form has, is not read here.
void PullBranchFilter(app::BranchFilter& f, int method, QComboBox** combos) {
    f.method = method;
    std::string* fields[] = {&f.area, &f.region, &f.kv, &f.fromArea, &f.toArea, &f.fromRegion, &f.toRegion};
    for (int i = 0; i < 7; ++i) *fields[i] = combos[i]->currentText().toStdString();
}

}  // namespace

// ---------------------------------------------------------------- nomogram list

NomogramListForm::NomogramListForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt)
    : QDialog(parent), m_context(context), m_prompt(prompt), m_core(context.CaseConnection, context.CasePath) {
    setObjectName("frmNomogramList");
    setWindowTitle("Nomogram Monitoring Configuration");
    resize(980, 500);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("List of nomograms:"));
    // The column order matters beyond the captions: ShowRows fills cells by position, column 0
    // carries the tick box, and the itemChanged handler writes to column 5, "Monitored".
    m_list = NewList({"Name", "Limit(UC)", "Limit(ED)", "Penalty(UC)", "Penalty(ED)", "Monitored", "Scope"}, false);
    m_list->setObjectName("ListView1");
    SetColumnTwips(m_list, {4300, 900, 900, 1050, 1050, 900, 800});
    layout->addWidget(m_list, 1);
    auto* row = new QHBoxLayout;
    AddButton(row, this, "cmdAdd", "Add", [this] {
        long long id = 0;
        // The editor works on the id returned by Add, so it opens only if Add succeeded. The name
        // is made from that id: id 7 opens as "Nomogram_7", with Monitored ticked.
        if (!Guarded(m_prompt, app::MsgIcon::None, [&] { id = m_core.Add(); })) return;
        // The definition's OK lists the new nomogram; after its Cancel the
        // row waits in the case for the next rebuild of the list.
        if (OpenEditor(id, "Nomogram_" + std::to_string(id), true)) Refresh();
    });
    m_edit = AddButton(row, this, "cmdEdit", "Edit", [this] {
        if (m_core.CanEdit(m_prompt)) OpenEditor(m_core.CurrentId(), m_core.CurrentName(), m_core.CurrentActive());
        Refresh();
    });
    m_delete = AddButton(row, this, "cmdDel", "Delete", [this] {
        // The deleted row leaves the list; Edit and Delete stay as they are.
        bool deleted = false;
        // deleted stays false when Delete throws or returns false, and the list is then left
        // untouched.
        Guarded(m_prompt, app::MsgIcon::None, [&] { deleted = m_core.Delete(m_prompt); });
        if (deleted) ShowRows();
    });
    row->addStretch();
    AddButton(row, this, "cmdClose", "Close", [this] {
        // The core gets the row indexes in the order on screen, which may differ from its own. A
        // false result keeps the dialog open.
        if (m_core.Close(m_prompt, ShownOrder(m_list))) accept();
    });
    layout->addLayout(row);
    connect(m_list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { m_core.Click(item->data(0, Qt::UserRole).toInt()); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        // Click must run first: the Current values passed to the editor describe the row the core
        // holds as current.
        m_core.Click(item->data(0, Qt::UserRole).toInt());
        OpenEditor(m_core.CurrentId(), m_core.CurrentName(), m_core.CurrentActive());
        Refresh();
    });
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // itemChanged also reports text changes; the tick box lives in column 0, so other columns
        // are ignored.
        if (column != 0) return;
        const bool on = item->checkState(0) == Qt::Checked;
        // A failed switch leaves "Monitored" as the case has it.
        if (!app::ShowingErrors(m_prompt, app::ErrorWording::NumberAndDescription,
                                [&] { m_core.SetMonitored(item->data(0, Qt::UserRole).toInt(), on); }))
            return;
        // Without the blocker, setText would raise itemChanged again from inside its own handler.
        const QSignalBlocker block(m_list);
        item->setText(5, on ? "Yes" : "No");
    });
    Refresh();
}

// Rereads the rows and brings the list and buttons in line with the core. The code after a failure
// still runs, so the form then shows whatever rows the core holds.
void NomogramListForm::Refresh() {
    // Under the hourglass; the normal pointer is back before an error box.
    Guarded(m_prompt, app::MsgIcon::None, [this] { WithHourglass([this] { m_core.Refresh(); }); },
            "NomogramListRefresh Error:");
    ShowRows();
    m_edit->setEnabled(m_core.EditDeleteEnabled());
    m_delete->setEnabled(m_core.EditDeleteEnabled());
}

// Redraws from Rows() as it stands, with no Refresh of its own. rows and checks grow in step, so
// checks[i] is the tick of row i. The core's current row is selected again after the refill.
void NomogramListForm::ShowRows() {
    std::vector<QStringList> rows;
    std::vector<bool> checks;
    for (const app::NomogramRow& r : m_core.Rows()) {
        rows.push_back({Qs(r.name), Qs(r.limitUC), Qs(r.limitED), Qs(r.penaltyUC), Qs(r.penaltyED),
                        r.active ? "Yes" : "No", Qs(r.scope)});
        checks.push_back(r.active);
    }
    FillRows(m_list, rows, &checks);
    SelectIndex(m_list, m_core.CurrentIndex());
}

// Runs the editor modally and returns true only when it closed with accept, that is after its OK
// went through. The form lives on the stack, so its widgets and core are gone on return.
bool NomogramListForm::OpenEditor(long long id, const std::string& name, bool active) {
    NomogramEditorForm form(this, m_context.CaseConnection, id, name, active, m_prompt);
    return form.exec() == QDialog::Accepted;
}

// ---------------------------------------------------------------- nomogram editor

NomogramEditorForm::NomogramEditorForm(QWidget* parent, tq::db::Connection& db, long long id,
                                       const std::string& name, bool active, app::Prompt& prompt)
    : QDialog(parent), m_prompt(prompt), m_core(db, id, name, active) {
    setObjectName("frmNomogramDefOne");
    setWindowTitle("Nomogram Definition");
    // Sizes written as n / 15 are twips turned into whole pixels: 4900 / 15 gives 326, the width
    // of the basic face, and 11700 / 15 gives 780, the width of the item face.
    resize(4900 / 15, 560);
    auto* layout = new QVBoxLayout(this);
    // Index 0 is the basic definition with the item list, index 1 the face for picking a new item.
    // Both work on the same m_core, so items added on the second face are already listed when the
    // user comes back.
    m_faces = new QStackedWidget;
    layout->addWidget(m_faces);

    auto* basic = new QGroupBox("Basic Definition");
    basic->setObjectName("Frame2");
    auto* b = new QVBoxLayout(basic);
    auto* form = new QGridLayout;
    m_name = new QLineEdit(Qs(m_core.name));
    m_name->setObjectName("NomogramName");
    m_active = new QCheckBox("Monitored");
    m_active->setObjectName("ChkActive");
    m_active->setChecked(m_core.active);
    form->addWidget(new QLabel("Name:"), 0, 0);
    form->addWidget(m_name, 0, 1);
    form->addWidget(m_active, 1, 1);
    // These three arrays run in step with m_boxes, and Pull uses the same order again. Box 2, for
    // instance, is filled from penaltyUC and read back into penaltyUC.
    const char* labels[] = {"Limit for Commitment*:", "Limit for Disptach*:", "Penalty for Commitment*:",
                            "Penalty for Disptach*:"};
    const std::string values[] = {m_core.limitUC, m_core.limitED, m_core.penaltyUC, m_core.penaltyED};
    const char* boxNames[] = {"txtLimitUC", "txtLimitED", "txtPenaltyUC", "txtPenaltyED"};
    for (int i = 0; i < 4; ++i) {
        m_boxes[i] = new QLineEdit(Qs(values[i]));
        m_boxes[i]->setObjectName(boxNames[i]);
        form->addWidget(new QLabel(labels[i]), 2 + i, 0);
        form->addWidget(m_boxes[i], 2 + i, 1);
    }
    b->addLayout(form);
    b->addWidget(new QLabel("List of nomogram items:"));
    m_items = NewList({"Name", "Type", "Coefficient"}, false);
    m_items->setObjectName("ListItem");
    SetColumnTwips(m_items, {2400, 1000, 1000});
    b->addWidget(m_items, 1);
    auto* brow = new QHBoxLayout;
    // Either face opens with the first option, the generators, chosen.
    const auto firstOption = [this] {
        // The radio buttons are created further down, so they are looked up by object name when
        // the lambda runs. Checking TypeOpt0 raises toggled, which sets m_option and the pick page
        // to 0; if it is checked already, nothing happens.
        if (auto* first = findChild<QRadioButton*>("TypeOpt0")) first->setChecked(true);
    };
    AddButton(brow, this, "cmdAdd", "Add", [this, firstOption] {
        Pull();
        firstOption();
        m_faces->setCurrentIndex(1);
        resize(11700 / 15, height());
    });
    m_delete = AddButton(brow, this, "cmdDel", "Delete", [this] {
        Pull();
        // m_clickedItem is an index into the items, with -1 for no choice. After a deletion the
        // same index could stand for another item, so it is dropped before the list is refilled.
        m_core.DeleteItem(m_prompt, m_clickedItem);
        m_clickedItem = -1;
        ShowItems();
    });
    brow->addStretch();
    AddButton(brow, this, "cmdOK", "OK", [this] {
        Pull();
        // The dialog stays open unless Ok returns true. The items are passed in the order on
        // screen.
        if (m_core.Ok(m_prompt, ShownOrder(m_items))) accept();
    });
    AddButton(brow, this, "cmdCancel", "Cancel", [this] { reject(); });
    b->addLayout(brow);
    connect(m_items, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        Pull();
        // The index comes from the double-clicked item itself, not from m_clickedItem, which
        // serves the Delete button.
        m_core.EditCoefficient(m_prompt, item->data(0, Qt::UserRole).toInt());
        ShowItems();
    });
    m_faces->addWidget(basic);

    auto* itemFace = new QGroupBox("Nomogram Item Definition");
    itemFace->setObjectName("Frame1");
    auto* it = new QHBoxLayout(itemFace);
    auto* options = new QVBoxLayout;
    const char* optionCaptions[] = {"Select a generator", "Select an interface ", "Select a load bus",
                                    "Select a load area", "Select a generator down ancillary service",
                                    "Select a generator up ancillary service"};
    m_pickPages = new QStackedWidget;
    const QStringList genHeaders{"UnitName", "BusID", "BusName", "UnitID", "BuskV"};
    // sources, headers, optionCaptions and pickNames are all indexed by option, as are the pages
    // of m_pickPages. Options 0, 4 and 5 list the same generators; the option number passed to
    // AddItem tells them apart.
    const std::vector<app::PickRow>* sources[] = {&m_core.generators, &m_core.interfaces, &m_core.loadBuses,
                                                  &m_core.areas,      &m_core.generators, &m_core.generators};
    const QStringList headers[] = {genHeaders, {"Name"}, {"BusName", "BusID", "KV"}, {"Area", "Region"},
                                   genHeaders, genHeaders};
    for (int i = 0; i < 6; ++i) {
        auto* radio = new QRadioButton(optionCaptions[i]);
        radio->setObjectName(QString("TypeOpt%1").arg(i));
        // Checked before toggled is connected, so this does not run the handler; the stack shows
        // its first page without it.
        if (i == 0) radio->setChecked(true);
        options->addWidget(radio);
        connect(radio, &QRadioButton::toggled, this, [this, i](bool on) {
            // A change of option raises toggled twice, once for the button going off and once for
            // the one going on. Only the second sets the option and its page.
            if (!on) return;
            m_option = i;
            m_pickPages->setCurrentIndex(i);
        });
        m_picks[i] = NewList(headers[i], false);
        static const char* const pickNames[] = {"ListGenerator", "ListInterface",        "ListLoadBus",
                                                "lvwLoadArea",   "ListGeneratorAS_Down", "ListGeneratorAS_Up"};
        m_picks[i]->setObjectName(pickNames[i]);
        std::vector<QStringList> rows;
        for (const app::PickRow& r : *sources[i]) {
            QStringList cells;
            for (const std::string& c : r.cols) cells << Qs(c);
            rows.push_back(cells);
        }
        FillRows(m_picks[i], rows);
        // One width for each header: one column for interfaces, three for load buses, two for load
        // areas and five for the generator lists.
        SetColumnTwips(m_picks[i], i == 1   ? std::initializer_list<int>{3000}
                                   : i == 2 ? std::initializer_list<int>{1500, 1500, 500}
                                   : i == 3 ? std::initializer_list<int>{2000, 2000}
                                            : std::initializer_list<int>{1200, 650, 1100, 700, 650});
        // Filling highlights the first row (not the load areas'); only a
        // choice of the user picks a row. The three generator lists share
        // the picked unit; the load areas are read at Add.
        if (i != 3) {
            if (m_picks[i]->topLevelItemCount() > 0) m_picks[i]->setCurrentItem(m_picks[i]->topLevelItem(0));
            // Connected only after the highlight above, so setCurrentItem does not reach pick. A
            // click on row 2 of a generator list sets pickedUnit to 2, whichever of the three
            // lists is showing.
            const auto pick = [this, i] {
                const int row = FirstSelected(m_picks[i]);
                if (row < 0) return;
                if (i == 1) m_core.pickedInterface = row;
                else if (i == 2) m_core.pickedBus = row;
                else m_core.pickedUnit = row;
            };
            // A click picks its row, the highlighted first row included.
            connect(m_picks[i], &QTreeWidget::itemSelectionChanged, this, pick);
            connect(m_picks[i], &QTreeWidget::itemClicked, this, pick);
        }
        m_pickPages->addWidget(m_picks[i]);
        connect(m_picks[i], &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
            // A double-click does the same as the Add button. Option and page are set together in
            // the toggled handler, so m_option belongs to the list that was clicked.
            Pull();
            m_core.AddItem(m_prompt, m_option);
            ShowItems();
        });
    }
    options->addStretch();
    auto* irow = new QHBoxLayout;
    AddButton(irow, this, "cmdOK2", "Add", [this] {
        Pull();
        m_core.AddItem(m_prompt, m_option);
        ShowItems();
    });
    AddButton(irow, this, "cmdCancel2", "Cancel", [this, firstOption] {
        // Items added so far stay in the core; this only resets the option and returns to the
        // basic face at its narrow width.
        firstOption();
        m_faces->setCurrentIndex(0);
        resize(4900 / 15, height());
    });
    options->addLayout(irow);
    it->addLayout(options);
    it->addWidget(m_pickPages, 1);
    m_faces->addWidget(itemFace);
    ShowItems();
    // The first item is highlighted; the item to delete is the one the user
    // chose (a click on the highlighted first item chooses it too). Delete
    // is offered when the nomogram opens with items.
    if (m_items->topLevelItemCount() > 0) m_items->setCurrentItem(m_items->topLevelItem(0));
    m_delete->setEnabled(m_items->topLevelItemCount() > 0);
    // Connected after the first fill and the highlight, so opening the form leaves m_clickedItem
    // alone.
    const auto choose = [this] {
        if (const int row = FirstSelected(m_items); row >= 0) m_clickedItem = row;
    };
    connect(m_items, &QTreeWidget::itemSelectionChanged, this, choose);
    connect(m_items, &QTreeWidget::itemClicked, this, choose);
    // Load failures are told while the form is still being constructed, so these messages come
    // before the dialog appears.
    for (const std::string& failure : m_core.loadErrors) m_prompt.MessageBox(failure);
}

// Copies the basic face into the core as typed, with no check of the numbers here. Handlers that
// call into the core run this first, so it works on what is on screen. The load areas have no pick
// handler, so their selection is read here; FirstSelected gives a negative number when nothing is
// selected.
void NomogramEditorForm::Pull() {
    m_core.name = m_name->text().toStdString();
    m_core.active = m_active->isChecked();
    std::string* fields[] = {&m_core.limitUC, &m_core.limitED, &m_core.penaltyUC, &m_core.penaltyED};
    for (int i = 0; i < 4; ++i) *fields[i] = m_boxes[i]->text().toStdString();
    m_core.selectedArea = FirstSelected(m_picks[3]);
}

// Refills the item list in the core's order. The enabled state of Delete is not touched here.
void NomogramEditorForm::ShowItems() {
    std::vector<QStringList> rows;
    for (const app::NomogramItem& i : m_core.items) rows.push_back({Qs(i.name), Qs(i.type), Qs(i.coeff)});
    FillRows(m_items, rows);
}

// ---------------------------------------------------------------- penalties

PenaltyForm::PenaltyForm(QWidget* parent, tq::db::Connection& db, app::Prompt& prompt)
    : CancelGuardedDialog(parent), m_prompt(prompt), m_core(db, ShowLoading(parent, "Loading penalty data...", 10)) {
    // The core is already built at this point and has reported its reading to the parent's loading
    // display. HideLoading at the end removes that display once the form is filled.
    setObjectName("frmOverLoadPenalty");
    setWindowTitle("Assign Overloading Penalty");
    resize(1120, 7440 / 15);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Please choose a selection method:"));
    m_method = new QComboBox;
    m_method->setObjectName("cmbSelect");
    for (const std::string& n : app::PenaltyMethodNames()) m_method->addItem(Qs(n));
    top->addWidget(m_method);
    // The branch choices take combos 0 to 6. The interface names become source 7 and their page
    // becomes page 6, since kBranchPages holds pages 0 to 5; that is why method 6 means interfaces
    // throughout this form. names keeps the order of m_core.interfaces, so a combo index is also
    // an interface index.
    std::vector<std::vector<std::string>> sources = BranchSources(m_core.choices);
    std::vector<std::string> names;
    for (const auto& [id, name] : m_core.interfaces) names.push_back(name);
    sources.push_back(names);
    auto pages = kBranchPages;
    pages.push_back({{"Interface:", 7}});
    m_panels = ChoicePanels(m_combos, 8, sources, pages);
    m_panels->setObjectName("PenaltySelect");
    m_interfacePenalty = new QLineEdit;
    m_interfacePenalty->setObjectName("txtInterfacePenalty");
    // ChoicePanels gives each page a QHBoxLayout, which makes this cast valid.
    static_cast<QHBoxLayout*>(m_panels->widget(6)->layout())->addWidget(new QLabel("Interface penalty:"));
    m_panels->widget(6)->layout()->addWidget(m_interfacePenalty);
    top->addWidget(m_panels, 1);
    m_show = AddButton(top, this, "cmdShowList", "Show", [this] {
        Pull();
        // The hourglass while the rows are read and shown, after the check
        // of a tie choice.
        std::optional<BusyPointer> busy;
        // The core calls the first function to put the hourglass on and the second to take it off.
        // busy is local, so a pointer still on goes off when the handler returns, after Show has
        // filled the grid.
        m_core.Show(m_prompt, [&busy] { busy.emplace(); }, [&busy] { busy.reset(); });
        Show();
    });
    layout->addLayout(top);
    // Two grids of the same shape: the first serves method 0, the second the other branch methods.
    // m_grid points to the one in use, and Show fills only that one.
    for (int g = 0; g < 2; ++g) {
        QTableWidget* grid = new QTableWidget(0, 10);
        m_grids[g] = grid;
        grid->setObjectName(g == 0 ? "DataGrid1" : "DataGrid2");
        grid->setHorizontalHeaderLabels(
            {"FromBus", "ToBus", "CKT", "FrKV", "ToKV", "FrArea", "ToArea", "FrRegion", "ToRegion", "Penalty"});
        const int twips[] = {900, 900, 500, 600, 600, 1000, 1000, 1000, 1000, 700};
        for (int c = 0; c < 10; ++c) grid->setColumnWidth(c, twips[c] / 15);
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, grid](int column) {
            // Sorting happens in the core and not in the widget, because grid row numbers must
            // stay equal to the indexes of m_core.rows; the edit handler below passes its row
            // straight on.
            m_core.SortRows(column);
            Show();
            FirstRowCurrent(grid);  // the re-sorted rows stand on their first row
        });
        layout->addWidget(grid, 1);
        connect(grid, &QTableWidget::cellChanged, this, [this, grid](int row, int column) {
            // cellChanged also fires for cells written by Show. Without m_filling a refill would
            // be taken for user edits and start further refills. Column 9 is the penalty, the only
            // editable column.
            if (m_filling || column != 9 || grid != m_grid) return;
            Guarded(m_prompt, app::MsgIcon::None,
                    [&] { m_core.EditPenalty(m_prompt, row, grid->item(row, 9)->text().toStdString()); });
            // Runs whether or not the edit went through, so a penalty the core did not take is
            // replaced by the one it holds.
            Show();
        });
    }
    // Must be set before the first Show or method change, as both use m_grid.
    m_grid = m_grids[0];
    m_grids[1]->hide();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel("Penalty:"));
    m_penalty = new QLineEdit(Qs(m_core.penalty));
    m_penalty->setObjectName("txtPenalty");
    bottom->addWidget(m_penalty);
    bottom->addWidget(new QLabel("$/MWh"));
    m_apply = AddButton(bottom, this, "cmdApply", "Apply", [this] {
        Pull();
        // Noted before the call because Apply can clear applyEnabled. With the interfaces or an
        // empty list there is no first row to go back to.
        const bool walks = m_core.applyEnabled && m_method->currentIndex() != 6 && !m_core.rows.empty();
        m_core.Apply(m_prompt);
        Show();
        // Written row by row, the grid is back on its first row.
        if (walks && !m_core.applyEnabled) FirstRowCurrent(m_grid);
    });
    bottom->addStretch();
    AddButton(bottom, this, "cmdOK", "OK", [this] {
        WithHourglass([this] { m_core.Ok(); });
        accept();
    });
    AddButton(bottom, this, "cmdCancel", "Cancel", [this] { reject(); });
    // Cancel, the window frame and Escape ask before rolling back.
    SetCancel([this] { return m_core.Cancel(m_prompt); });
    layout->addLayout(bottom);
    connect(m_method, &QComboBox::currentIndexChanged, this, [this](int m) {
        m_panels->setCurrentIndex(m);
        m_show->setVisible(m != 6);
        m_core.ChooseMethod(m);
        // The interfaces take a low dialog without a grid (2900 twips), the
        // branch methods 7440 twips with the grid of their method emptied.
        if (m != 6) {
            // The grid being left is emptied before m_grid moves on. Going from method 0 to 3
            // clears DataGrid1 and makes DataGrid2 current; from 3 to 5 DataGrid2 is cleared and
            // stays. For the interfaces m_grid keeps its old target, now hidden, so Show still has
            // a grid to work on.
            m_grid->setRowCount(0);
            m_grid = m_grids[m == 0 ? 0 : 1];
        }
        m_grids[0]->setVisible(m == 0);
        m_grids[1]->setVisible(m != 0 && m != 6);
        // 2900 / 15 gives 193 pixels and 7440 / 15 gives 496. The width stays as the user left it.
        resize(width(), (m == 6 ? 2900 : 7440) / 15);
        Show();
    });
    // The listed rows were read for the former choice, so the core resets them before the grid is
    // redrawn. The combos were filled before these connections, so filling them did not trigger a
    // reset.
    for (int i = 0; i < 7; ++i)
        connect(m_combos[i], &QComboBox::currentIndexChanged, this, [this] {
            m_core.ResetGrid();
            Show();
        });
    // Connected after the combo was filled, so the signal for its first entry was not heard; the
    // constructor makes that first call itself further down.
    connect(m_combos[7], &QComboBox::currentIndexChanged, this, [this](int i) {
        m_core.ChooseInterface(m_prompt, i);
        m_interfacePenalty->setText(Qs(m_core.interfacePenalty));
    });
    // reject raises this signal and accept does not, so Abandon runs when the dialog is cancelled
    // and not after OK.
    connect(this, &QDialog::rejected, this, [this] {
        Guarded(m_prompt, app::MsgIcon::None, [this] { m_core.Abandon(); });
    });
    // The first interface is chosen as the box is filled.
    if (!m_core.interfaces.empty()) m_core.ChooseInterface(m_prompt, 0);
    Show();
    HideLoading(parent);
}

// Reads the branch filter and the penalty box. The interface combo is left out because its handler
// tells the core of each change at once.
void PenaltyForm::Pull() {
    PullBranchFilter(m_core.filter, m_method->currentIndex(), m_combos);
    m_core.penalty = m_penalty->text().toStdString();
}

// Rebuilds the current grid, row r from m_core.rows[r], and enables Apply and the penalty box as
// the core says. m_filling is true while cells are written, so the cellChanged handler ignores
// them. The order of cells must match the header labels.
void PenaltyForm::Show() {
    m_filling = true;
    m_grid->setRowCount(static_cast<int>(m_core.rows.size()));
    for (int r = 0; r < static_cast<int>(m_core.rows.size()); ++r) {
        const app::PenaltyRow& p = m_core.rows[static_cast<std::size_t>(r)];
        const std::string cells[] = {p.fromBus, p.toBus, p.ckt, p.frKV, p.toKV,
                                     p.frArea,  p.toArea, p.frRegion, p.toRegion, p.penalty};
        for (int c = 0; c < 10; ++c) {
            // The table takes ownership in setItem and deletes the item it replaces, so repeated
            // refills do not pile up items.
            auto* item = new QTableWidgetItem(Qs(cells[c]));
            if (c != 9) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_grid->setItem(r, c, item);
        }
    }
    m_filling = false;
    m_apply->setEnabled(m_core.applyEnabled);
    m_penalty->setEnabled(m_core.applyEnabled);
    m_interfacePenalty->setText(Qs(m_core.interfacePenalty));
}

// ---------------------------------------------------------------- losses

LossForm::LossForm(QWidget* parent, tq::db::Connection& db, app::Prompt& prompt) : QDialog(parent), m_core(db) {
    setObjectName("frmAreaRegionInterface");
    setWindowTitle("Area, Region Interface For Loss Configuration");
    resize(700, 480);
    auto* layout = new QVBoxLayout(this);
    m_list = NewList({"Area/Region Name", "Type", "Region Name", "Monitored"}, false);
    m_list->setObjectName("ListView1");
    layout->addWidget(m_list, 1);
    auto* row = new QHBoxLayout;
    // The handlers hold a reference to the constructor's prompt, so that object must outlive the
    // dialog.
    AddButton(row, this, "cmdSelectAll", "Select All", [this, &prompt] {
        Guarded(prompt, app::MsgIcon::None, [this] { m_core.SetAllMonitored(true); });
        // Runs after a failure too, so the ticks then show what the core holds.
        Show();
    });
    AddButton(row, this, "cmdUnSelectAll", "Unselect All", [this, &prompt] {
        Guarded(prompt, app::MsgIcon::None, [this] { m_core.SetAllMonitored(false); });
        Show();
    });
    row->addStretch();
    AddButton(row, this, "cmdClose", "Exit", [this] { accept(); });
    layout->addLayout(row);
    connect(m_list, &QTreeWidget::itemChanged, this, [this, &prompt](QTreeWidgetItem* item, int column) {
        if (column != 0) return;
        m_list->setCurrentItem(item);  // the ticked item becomes the selected one
        const bool on = item->checkState(0) == Qt::Checked;
        // A flag that could not be stored keeps its "Monitored" text.
        if (!app::ShowingErrors(prompt, app::ErrorWording::NumberAndDescription,
                                [&] { m_core.SetMonitored(item->data(0, Qt::UserRole).toInt(), on); }))
            return;
        // Column 3 is "Monitored". The blocker keeps this text change from raising itemChanged a
        // second time.
        const QSignalBlocker block(m_list);
        item->setText(3, on ? "Yes" : "No");
    });
    Show();
    // A list that could not be filled says so; the form opens with what it holds.
    if (!m_core.loadError.empty()) prompt.MessageBox(m_core.loadError);
}

// Fills the list from m_core.rows. The tick and the Yes/No text come from the same flag, so they
// agree after each refill.
void LossForm::Show() {
    std::vector<QStringList> rows;
    std::vector<bool> checks;
    for (const app::LossRow& r : m_core.rows) {
        rows.push_back({Qs(r.name), Qs(r.type), Qs(r.region), r.monitored ? "Yes" : "No"});
        checks.push_back(r.monitored);
    }
    // Showing the stored ticks is no change: only a user's tick is saved.
    const QSignalBlocker quiet(m_list);
    FillRows(m_list, rows, &checks);
}

// ---------------------------------------------------------------- lines

LineMonitoringForm::LineMonitoringForm(QWidget* parent, tq::db::Connection& db, app::Prompt& prompt)
    : CancelGuardedDialog(parent), m_prompt(prompt), m_core(db) {
    setObjectName("MonitoredLine");
    setWindowTitle("Line Monitoring Configuration");
    resize(1000, 560);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Branches to be listed:"));
    m_method = new QComboBox;
    m_method->setObjectName("cmbSelect");
    for (const std::string& n : app::BranchFilterNames()) m_method->addItem(Qs(n));
    top->addWidget(m_method);
    // Seven combos on the shared branch pages, with no interface page here. The method box picks
    // the page by index, so BranchFilterNames has to follow the order of kBranchPages.
    m_panels = ChoicePanels(m_combos, 7, BranchSources(m_core.choices), kBranchPages);
    m_panels->setObjectName("InterfaceSelect");
    top->addWidget(m_panels, 1);
    // A new method only turns the page; the core hears of it at the next Pull.
    connect(m_method, &QComboBox::currentIndexChanged, m_panels, &QStackedWidget::setCurrentIndex);
    AddButton(top, this, "cmdShowList", "Show List", [this] {
        Pull();
        // The hourglass while the candidates are read and shown, after the
        // check of a tie choice.
        std::optional<BusyPointer> busy;
        m_core.ShowList(m_prompt, [&busy] { busy.emplace(); }, [&busy] { busy.reset(); });
        Show();
    });
    layout->addLayout(top);
    const QStringList headers{"FrBusID", "FrBusName", "ToBusID", "ToBusName", "CKT"};
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel("Branches/Lines not to be monitored:"), 0, 0);
    lists->addWidget(new QLabel("Branches/Lines to be monitored:"), 0, 2);
    m_left = NewList(headers);
    m_right = NewList(headers);
    m_left->setObjectName("ListView1");
    m_right->setObjectName("ListView2");
    SetColumnTwips(m_left, {750, 1100, 820, 1100, 500});
    SetColumnTwips(m_right, {750, 1100, 820, 1100, 500});
    lists->addWidget(m_left, 1, 0);
    lists->addWidget(m_right, 1, 2);
    auto* moves = new QVBoxLayout;
    // The moves take the rows in the order the lists show them.
    const auto move = [this](void (app::LineMonitoring::*f)(const std::vector<int>&), QTreeWidget* list) {
        // Makes a handler from a core method and the list it reads. The inner lambda copies f and
        // list, since the outer call is over when a click arrives. Pull marks the highlighted rows
        // in the core before f runs. Having no parameters, the handler also fits
        // itemDoubleClicked, as Qt lets a functor take fewer arguments than the signal sends.
        return [this, f, list] {
            Pull();
            (m_core.*f)(ShownOrder(list));
            Show();
        };
    };
    connect(m_left, &QTreeWidget::itemDoubleClicked, this, move(&app::LineMonitoring::MoveFirstRight, m_left));
    connect(m_right, &QTreeWidget::itemDoubleClicked, this, move(&app::LineMonitoring::RemoveFirst, m_right));
    AddButton(moves, this, "btnAdd", ">", move(&app::LineMonitoring::MoveFirstRight, m_left));
    AddButton(moves, this, "btnAddall", ">>", move(&app::LineMonitoring::MoveAllRight, m_left));
    AddButton(moves, this, "btnDelete", "<", move(&app::LineMonitoring::RemoveFirst, m_right));
    AddButton(moves, this, "btnDeleteAll", "<<", [this] {
        Pull();
        // RemoveAll is called without a row order, unlike the other moves, so it does not fit the
        // helper above.
        m_core.RemoveAll();
        Show();
    });
    moves->addStretch();
    lists->addLayout(moves, 1, 1);
    layout->addLayout(lists, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    AddButton(bottom, this, "cmdOK", "OK", [this] {
        std::optional<BusyPointer> busy;
        // The hourglass goes on before the core starts, and Ok gets a function to take it off
        // early. The reset after the call covers the path where Ok did not use it, so the pointer
        // is normal before the dialog closes. A false result leaves the dialog open.
        busy.emplace();
        const bool ok = m_core.Ok(m_prompt, [&busy] { busy.reset(); });
        busy.reset();
        if (ok) accept();
    });
    AddButton(bottom, this, "cmdCancel", "Cancel", [this] { reject(); });
    // Cancel, the window frame and Escape ask before rolling back.
    SetCancel([this] { return m_core.Cancel(m_prompt); });
    layout->addLayout(bottom);
    // Only reject leads here; a successful OK closes with accept and abandons nothing.
    connect(this, &QDialog::rejected, this, [this] {
        Guarded(m_prompt, app::MsgIcon::None, [this] { m_core.Abandon(); });
    });
    Show();
}

// Besides the filter, this copies the highlighted rows of both lists into the core's rows. Show
// restores the highlight from their selected flags, so a handler that skipped Pull would bring
// back an outdated selection.
void LineMonitoringForm::Pull() {
    PullBranchFilter(m_core.filter, m_method->currentIndex(), m_combos);
    MarkRows(m_left, m_core.candidates);
    MarkRows(m_right, m_core.selection);
}

// Refills both lists and then puts the highlight back. An item is traced to its core row by the
// UserRole index and not by its position, since the list may show another order. The range check
// keeps an index outside the vector from being used.
void LineMonitoringForm::Show() {
    const auto cells = [](const std::vector<app::BranchListRow>& rows) {
        std::vector<QStringList> out;
        for (const auto& r : rows) out.push_back({Qs(r.from), Qs(r.fromName), Qs(r.to), Qs(r.toName), Qs(r.ckt)});
        return out;
    };
    FillRows(m_left, cells(m_core.candidates));
    FillRows(m_right, cells(m_core.selection));
    // The rows still selected stay selected after a move.
    const auto reselect = [](QTreeWidget* list, const std::vector<app::BranchListRow>& rows) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            const int index = item->data(0, Qt::UserRole).toInt();
            if (index >= 0 && index < static_cast<int>(rows.size()) && rows[static_cast<std::size_t>(index)].selected)
                item->setSelected(true);
        }
    };
    reselect(m_left, m_core.candidates);
    reselect(m_right, m_core.selection);
}

// ---------------------------------------------------------------- bus prices

namespace {

// The main window's loading text and bar while the three choice lists are
// read, hidden again before the dialog's transaction and first list.
std::function<void(int)> PriceTagLoading(QWidget* parent) {
    std::function<void(int)> shown = ShowLoading(parent, "Loading penalty data...", 3);
    // Passes each step on and hides the display right after step 3. shown may be empty, hence the
    // test. It is copied into the returned function and so lives as long as that does; parent is a
    // bare pointer and must stay valid for the same time.
    return [shown, parent](int step) {
        if (shown) shown(step);
        if (step == 3) HideLoading(parent);
    };
}

}  // namespace

BusPriceForm::BusPriceForm(QWidget* parent, tq::db::Connection& db, app::Prompt& prompt)
    : CancelGuardedDialog(parent), m_prompt(prompt), m_core(db, PriceTagLoading(parent), &prompt) {
    setObjectName("frmBusEdit");
    setWindowTitle("Bus Clearing Price Tag Editor");
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Bus selection method:"));
    m_method = new QComboBox;
    m_method->setObjectName("cmbSelect");
    for (const std::string& n : app::BusSelectionMethods()) m_method->addItem(Qs(n));
    top->addWidget(m_method);
    m_panels = new QStackedWidget;
    m_panels->setObjectName("PenaltySelect");
    m_panels->addWidget(new QLabel("No need to do anything here"));
    m_areas = new QListWidget;
    m_areas->setObjectName("ListArea");
    // In this mode each click switches one area on or off without touching the others; Pull
    // collects the selected ones.
    m_areas->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const std::string& a : m_core.areas) m_areas->addItem(Qs(a));
    m_areas->setMaximumHeight(80);
    m_region = new QComboBox;
    m_region->setObjectName("cmbRegion");
    for (const std::string& r : m_core.regions) m_region->addItem(Qs(r));
    m_fromKV = new QComboBox;
    m_fromKV->setObjectName("cmbFrKV");
    m_toKV = new QComboBox;
    m_toKV->setObjectName("cmbToKV");
    for (const std::string& k : m_core.kvs) {
        m_fromKV->addItem(Qs(k));
        m_toKV->addItem(Qs(k));
    }
    // Adds one page to the stack, so the order of the calls fixes the page numbers: the label
    // above is 0, areas 1, region 2, voltages 3. The method box switches by index, so
    // BusSelectionMethods has to keep this order. An empty caption adds no label, which puts both
    // voltage boxes behind a single "Base KV:".
    const auto page = [&](std::vector<std::pair<QString, QWidget*>> items) {
        auto* w = new QWidget;
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        for (auto& [c, widget] : items) {
            if (!c.isEmpty()) l->addWidget(new QLabel(c));
            l->addWidget(widget, 1);
        }
        m_panels->addWidget(w);
    };
    page({{"Area:", m_areas}});
    page({{"Region:", m_region}});
    page({{"Base KV:", m_fromKV}, {"", m_toKV}});
    top->addWidget(m_panels, 1);
    AddButton(top, this, "cmdShowList", "Show List", [this] {
        Pull();
        m_core.ShowList(m_prompt);
        Show();
    });
    layout->addLayout(top);
    m_grid = new QTableWidget(0, 4);
    m_grid->setObjectName("DataGrid1");
    m_grid->setHorizontalHeaderLabels({"BusID", "Name", "BaseKV", "CLP Monitored (0/No,-1/Yes)"});
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (m_filling || column != 3) return;
        Guarded(m_prompt, app::MsgIcon::None, [&] {
            // The text goes to the core as typed. If SetFlagText refuses it, the Show that follows
            // writes the stored flag back over it.
            const std::string text = m_grid->item(row, 3)->text().toStdString();
            if (!m_core.SetFlagText(row, text))
                m_prompt.MessageBox("Bus " + std::to_string(m_core.rows[static_cast<std::size_t>(row)].busId) +
                                    ": \"" + text + "\" is no value of CLP Monitored (0/No,-1/Yes).");
        });
        Show();
    });
    auto* bottom = new QHBoxLayout;
    m_monitor = new QCheckBox("Monitor bus clearing price");
    m_monitor->setObjectName("ChkMonitor");
    bottom->addWidget(m_monitor);
    m_apply = AddButton(bottom, this, "cmdApply", "Apply", [this] {
        Pull();
        Guarded(m_prompt, app::MsgIcon::None, [this] { m_core.Apply(); });
        Show();
    });
    bottom->addStretch();
    AddButton(bottom, this, "cmdOK", "OK", [this] {
        // The dialog closes also when the commit fails; that failure is
        // told (with the normal pointer), and what it left uncommitted is
        // rolled back.
        std::optional<std::string> failure;
        {
            // The braces end the hourglass before the message box below, which is why the failure
            // is kept in a variable and not shown in the catch block.
            const BusyPointer busy;
            try {
                m_core.Ok();
            } catch (const std::exception& e) {
                failure = app::ErrorDescription(e);
            }
        }
        if (failure) {
            m_prompt.MessageBox(*failure);
            // accept does not raise rejected, so the Abandon connected to that signal would not
            // run on this path and is called here.
            Guarded(m_prompt, app::MsgIcon::None, [this] { m_core.Abandon(); });
        }
        accept();
    });
    AddButton(bottom, this, "cmdCancel", "Cancel", [this] { reject(); });
    // Cancel, the window frame and Escape ask before rolling back.
    SetCancel([this] { return m_core.Cancel(m_prompt); });
    layout->addLayout(bottom);
    connect(m_method, &QComboBox::currentIndexChanged, this, [this](int m) {
        m_panels->setCurrentIndex(m);
        m_core.ChooseMethod(m);
        Show();
    });
    connect(this, &QDialog::rejected, this, [this] {
        Guarded(m_prompt, app::MsgIcon::None, [this] { m_core.Abandon(); });
    });
    Show();
}

// Reads all choices, whatever page is showing. The area list is cleared first, since otherwise
// each Pull would append the same areas again; with nothing selected it stays empty.
void BusPriceForm::Pull() {
    m_core.method = m_method->currentIndex();
    m_core.selectedAreas.clear();
    for (int i = 0; i < m_areas->count(); ++i)
        if (m_areas->item(i)->isSelected()) m_core.selectedAreas.push_back(m_areas->item(i)->text().toStdString());
    m_core.region = m_region->currentText().toStdString();
    m_core.fromKV = m_fromKV->currentText().toStdString();
    m_core.toKV = m_toKV->currentText().toStdString();
    m_core.monitor = m_monitor->isChecked();
}

// Writes row r from m_core.rows[r]; the edit handler relies on this when it uses the grid row as
// an index. m_filling keeps that handler quiet meanwhile. A monitored bus shows -1 and any other
// 0, the two values named in the header, and only that column can be edited.
void BusPriceForm::Show() {
    m_filling = true;
    m_grid->setRowCount(static_cast<int>(m_core.rows.size()));
    for (int r = 0; r < static_cast<int>(m_core.rows.size()); ++r) {
        const app::PriceTagRow& p = m_core.rows[static_cast<std::size_t>(r)];
        const QString cells[] = {QString::number(p.busId), Qs(p.name), Qs(p.kv), p.monitored ? "-1" : "0"};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c != 3) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_grid->setItem(r, c, item);
        }
    }
    m_filling = false;
    m_apply->setEnabled(m_core.applyEnabled);
}

}  // namespace tq::ui
