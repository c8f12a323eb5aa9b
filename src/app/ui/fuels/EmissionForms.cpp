// The emission type and group dialog and a unit's emission rate dialog.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <utility>

#include "app/core/csvx/EmissionKinds.h"
#include "app/core/fuels/EmissionCatalog.h"
#include "app/core/fuels/OlderEmissionRates.h"
#include "common/NumberText.h"
#include "app/core/fuels/UnitEmissionData.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicText.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/fuels/FuelFormParts.h"
#include "app/ui/shell/BusyPointer.h"

namespace tq::ui {

namespace {

// Gives the row numbers as the selection model holds them, in no promised order, so a caller that
// removes by position can't count on ascending numbers. With nothing selected the vector is empty.
std::vector<int> SelectedRows(const QTableWidget* t) {
    std::vector<int> rows;
    for (const QModelIndex& i : t->selectionModel()->selectedRows()) rows.push_back(i.row());
    return rows;
}

// The IDs (first column) of the selected rows.
std::set<QString> SelectedIds(const QTableWidget* t) {
    // IDs are kept as text rather than row numbers because adding or deleting shifts rows. The set
    // also makes the lookup in Reselect simple, and a row without an item in its first column is
    // passed over.
    std::set<QString> ids;
    for (const QModelIndex& i : t->selectionModel()->selectedRows())
        if (const auto* item = t->item(i.row(), 0)) ids.insert(item->text());
    return ids;
}

// Selects again the rows of these IDs after the list was redrawn.
void Reselect(QTableWidget* t, const std::set<QString>& ids) {
    // The old selection has to go first, since the Select flag used below only adds to what is
    // selected. That flag is also what lets several rows be restored one after another. An ID that
    // no longer exists matches no row and is dropped: with 2 and 3 remembered and 2 deleted, only
    // 3 is selected again.
    t->clearSelection();
    for (int r = 0; r < t->rowCount(); ++r)
        if (const auto* item = t->item(r, 0); item && ids.count(item->text()))
            t->selectionModel()->select(t->model()->index(r, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// ---- frmEmissionDef ------------------------------------------------------------------

class EmissionDefDialog : public QDialog {
public:
    // Builds the two lists, wires the buttons to m_catalog, then loads and draws. The widgets hold
    // no data of their own: each handler changes the catalogue first and lets Fill redraw from it.
    // The order at the end matters, because Fill shows whatever Load has put into the catalogue.
    explicit EmissionDefDialog(FuelEnv& env) : QDialog(env.parent), m_env(env), m_catalog(env.context.CaseConnection, env.prompt) {
        setObjectName("frmEmissionDef");
        setWindowTitle("Emission Type and Group");
        auto* layout = new QVBoxLayout(this);
        auto* lists = new QHBoxLayout;
        auto* left = new QVBoxLayout;
        left->addWidget(new QLabel("Emission Type:"));
        m_types = MakeTable(this, {"ID", "Name", "Type", "Monitor"}, "lvwEmissionType");
        m_types->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_types->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_types->verticalHeader()->hide();
        for (int c = 0; c < 4; ++c) m_types->setColumnWidth(c, c == 0 ? 56 : (c == 3 ? 70 : 90));
        left->addWidget(m_types, 1);
        // ButtonRow hands the buttons back in the order they are listed, and the connects below
        // rely on those positions: tb[0] is Add and tb[1] is Delete. Reordering a list without its
        // connects would swap the actions.
        std::vector<QPushButton*> tb;
        left->addLayout(ButtonRow(this, {{"Add", "cmdAdd_Type"}, {"Delete", "cmdDelete_Type"}}, tb));
        auto* right = new QVBoxLayout;
        right->addWidget(new QLabel("Emission Group:"));
        m_groups = MakeTable(this, {"ID", "Name"}, "lvwEmissionGroup");
        m_groups->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_groups->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // The ID column is hidden, not left out: SelectedIds and Reselect read the group's ID from
        // column 0.
        m_groups->setColumnHidden(0, true);
        m_groups->verticalHeader()->hide();
        m_groups->horizontalHeader()->setStretchLastSection(true);
        right->addWidget(m_groups, 1);
        std::vector<QPushButton*> gb;
        right->addLayout(ButtonRow(this, {{"Add", "cmdAdd_Group"}, {"Delete", "cmdDelete_Group"}}, gb));
        lists->addLayout(left, 1);
        lists->addLayout(right, 1);
        layout->addLayout(lists, 1);
        std::vector<QPushButton*> b;
        layout->addLayout(ButtonRow(this, {{"Import", "cmdImportEmGroup"}, {"Export", "cmdExportEmGroup"},
                                           {"Save", "cmdSave"}, {"Cancel", "cmdCancel"}},
                                    b));
        connect(tb[0], &QPushButton::clicked, this, [this] { Run([&] { m_catalog.AddType(); }); });
        // The row numbers are read inside the function that Run calls, before Fill redraws the
        // table, so they still match the positions in the catalogue's list.
        connect(tb[1], &QPushButton::clicked, this, [this] { Run([&] { m_catalog.DeleteType(SelectedRows(m_types)); }); });
        connect(gb[0], &QPushButton::clicked, this, [this] { Run([&] { m_catalog.AddGroup(); }); });
        connect(gb[1], &QPushButton::clicked, this, [this] { Run([&] { m_catalog.DeleteGroup(SelectedRows(m_groups)); }); });
        // The group file is read and written by the exchange's own reader and
        // writer, as from the Import and Export dialog.
        connect(b[0], &QPushButton::clicked, this, [this] {
            GuardedCall(m_env.prompt, app::MsgIcon::None, [&] {
                csvx::ExchangeEnv env = ExchangeEnvironment();
                csvx::ImportEmissionGroup(env);
            });
            // The import works on the case connection and not on m_catalog, so the catalogue must
            // be loaded again before the lists can show the result. This happens whether or not
            // the import succeeded.
            Run([&] { m_catalog.Load(); });
        });
        connect(b[1], &QPushButton::clicked, this, [this] {
            GuardedCall(m_env.prompt, app::MsgIcon::None, [&] {
                csvx::ExchangeEnv env = ExchangeEnvironment();
                csvx::ExportEmissionGroup(env);
            });
        });
        // The dialog closes only when GuardedCall reports that Save went through; otherwise it
        // stays open with the catalogue still in memory.
        connect(b[2], &QPushButton::clicked, this, [this] {
            if (GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { m_catalog.Save(); })) accept();
        });
        connect(b[3], &QPushButton::clicked, this, &QDialog::reject);
        // Every click in the type list switches the selected type's basis;
        // a click on a check box only sets the monitor flag.
        m_types->viewport()->installEventFilter(this);
        // A click on a check box raises itemChanged first and cellClicked after it. For example,
        // ticking a box sets m_checkClicked to true, then this handler reads true, resets it to
        // false and returns, so the basis stays as it was. A click elsewhere in the row finds
        // false and goes on to ToggleBasis.
        connect(m_types, &QTableWidget::cellClicked, this, [this](int row, int) {
            if (std::exchange(m_checkClicked, false)) return;
            m_catalog.ToggleBasis(row);
            Fill();
        });
        // Only the check box in column 0 matters here. The m_filling test is essential: Fill sets
        // check states itself, which raises this same signal, and without the test each redraw
        // would call SetMonitor and Fill again.
        connect(m_types, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            if (m_filling || item->column() != 0) return;
            m_checkClicked = true;
            m_catalog.SetMonitor(item->row(), item->checkState() == Qt::Checked);
            // Redraws so that the text in the Monitor column follows the new flag.
            Fill();
        });
        GuardedCall(env.prompt, app::MsgIcon::None, [&] { m_catalog.Load(); });
        Fill();
        resize(760, 420);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Clears a flag left over from a change that no click followed. Toggling the box with the
        // space bar raises itemChanged but not cellClicked, so the flag would stay true and the
        // next ordinary click would be swallowed.
        if (watched == m_types->viewport() && event->type() == QEvent::MouseButtonPress) m_checkClicked = false;
        // The press is only observed and goes on to the table, which needs it for selecting and
        // for the check box.
        return QDialog::eventFilter(watched, event);
    }

private:
    // Adding and deleting keep the rows that stay selected as they were.
    void Run(const std::function<void()>& fn) {
        // The selection must be read before fn runs and Fill redraws, because afterwards the row
        // numbers may belong to other entries. Fill runs even if fn failed, so the lists show the
        // state the catalogue was left in.
        const auto types = SelectedIds(m_types), groups = SelectedIds(m_groups);
        GuardedCall(m_env.prompt, app::MsgIcon::None, fn);
        Fill();
        Reselect(m_types, types);
        Reselect(m_groups, groups);
    }
    // Redraws both lists from the catalogue. Table row i is element i of Types() or Groups(), and
    // DeleteType, DeleteGroup, ToggleBasis and SetMonitor are called with plain row numbers, so
    // sorting or filtering the view would make them hit the wrong entry.
    void Fill() {
        m_filling = true;
        const auto& types = m_catalog.Types();
        m_types->setRowCount(static_cast<int>(types.size()));
        for (std::size_t i = 0; i < types.size(); ++i) {
            const int r = static_cast<int>(i);
            SetCell(m_types, r, 0, std::to_string(types[i].id));
            // The flags replace the item's whole set. Leaving out ItemIsEditable keeps the ID from
            // being typed over, while ItemIsUserCheckable makes the box respond to the user.
            m_types->item(r, 0)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            m_types->item(r, 0)->setCheckState(types[i].monitor ? Qt::Checked : Qt::Unchecked);
            SetCell(m_types, r, 1, types[i].name);
            SetCell(m_types, r, 2, app::EmissionCatalog::BasisText(types[i]));
            SetCell(m_types, r, 3, app::EmissionCatalog::MonitorText(types[i]));
        }
        const auto& groups = m_catalog.Groups();
        m_groups->setRowCount(static_cast<int>(groups.size()));
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const int r = static_cast<int>(i);
            SetCell(m_groups, r, 0, std::to_string(groups[i].id));
            SetCell(m_groups, r, 1, groups[i].name);
        }
        m_filling = false;
    }

    // The exchange on the open case: its log opens in the text viewer, the
    // written file in the spreadsheet.
    csvx::ExchangeEnv ExchangeEnvironment() {
        // The hooks start empty and are set below. Two of them capture this dialog, so the
        // returned environment must not outlive it; the callers keep it as a local variable for
        // one import or export.
        csvx::ExchangeEnv env{m_env.context.CaseConnection, m_env.prompt, m_env.context.CasePath, {}, {}, {}, {}};
        env.openInNotepad = [](const std::string& path) { app::OpenInNotepad(path); };
        env.openInExcel = [this](const std::string& path) { app::OpenInExcel(path, m_env.prompt); };
        // The main window's pointer.
        env.hourglass = [this](bool on) {
            // The busy pointer lasts as long as the object in m_mainBusy. Switching on twice
            // replaces the object instead of stacking a second one, and switching off when nothing
            // is on has no effect.
            if (on) m_mainBusy.emplace(m_env.parent);
            else m_mainBusy.reset();
        };
        return env;
    }

    FuelEnv& m_env;
    app::EmissionCatalog m_catalog;
    QTableWidget* m_types;
    QTableWidget* m_groups;
    // True while Fill writes cells, so that itemChanged can tell the program's own changes from
    // the user's.
    bool m_filling = false;
    bool m_checkClicked = false;  // the click under way set a check box
    // A member and not a local, because the pointer is switched on and off by separate calls of
    // the hourglass hook. If the dialog goes away in between, the object goes with it.
    std::optional<WindowBusy> m_mainBusy;
};

// ---- frmEmissionRate ---------------------------------------------------------------------

class EmissionRateDialog : public QDialog {
public:
    // The unit is the current generator, with 0 standing in when its first field is null. For
    // setType only the number 2 selects 2; everything else becomes 1. So "2" gives 2, while "3",
    // "abc" (which atoi reads as 0) and an empty text give 1.
    EmissionRateDialog(FuelEnv& env, const app::FormRequest& r)
        : QDialog(env.parent),
          m_env(env),
          m_data(env.context.CaseConnection, env.prompt,
                 env.context.CurrentGenerator[0].IsNull() ? 0 : env.context.CurrentGenerator[0].AsInt64(),
                 std::atoi(r.Member("setType").c_str()) == 2 ? 2 : 1) {
        setObjectName("frmEmissionRate");
        setWindowTitle("Emission Rate");
        auto* layout = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;
        top->addWidget(new QLabel("Unit Name:"));
        m_unit = new QLabel(this);
        QFont f = m_unit->font();
        f.setPointSize(10);
        m_unit->setFont(f);
        top->addWidget(m_unit, 1);
        layout->addLayout(top);
        auto* fuelBox = new QGroupBox("Fuel Based Emission Rate (lb/MMBtu):", this);
        auto* fl = new QVBoxLayout(fuelBox);
        m_fuelGrid = MakeTable(this, {"Fuel", "Emission Type", "Year", "Emission Rate"}, "MSFGEmission");
        fl->addWidget(m_fuelGrid);
        layout->addWidget(fuelBox, 1);
        auto* unitBox = new QGroupBox("Unit Based Emission Rate (Unit lb/MWh):", this);
        auto* ul = new QVBoxLayout(unitBox);
        QStringList curveHeaders;
        for (const auto& h : app::UnitEmissionData::CurveHeaders()) curveHeaders << Qs(h);
        m_curveGrid = MakeTable(this, curveHeaders, "MSFGEmissionForSingleUnit");
        m_curveGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                                     QAbstractItemView::SelectedClicked);
        AcceptCellKeys(m_curveGrid, "GridText", true);
        // The first two columns, type and fuel, get 130 pixels, the cost adder in column 3 gets
        // 70, and the year and the curve values get 50.
        for (int c = 0; c < curveHeaders.size(); ++c) m_curveGrid->setColumnWidth(c, c < 2 ? 130 : (c == 3 ? 70 : 50));
        ul->addWidget(m_curveGrid);
        layout->addWidget(unitBox, 1);
        auto* groupBox = new QGroupBox("Emission Group Assignments:", this);
        auto* gl = new QVBoxLayout(groupBox);
        m_groupGrid = MakeTable(this, {"Emission Group", "Emission Type", "Percentage"}, "EmissionGroupGrid");
        m_groupGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                                     QAbstractItemView::SelectedClicked);
        AcceptCellKeys(m_groupGrid, "EmissionGroupText", true);
        m_groupGrid->setColumnWidth(0, 180);
        m_groupGrid->setColumnWidth(1, 140);
        gl->addWidget(m_groupGrid);
        layout->addWidget(groupBox, 1);
        std::vector<QPushButton*> b;
        layout->addLayout(ButtonRow(this, {{"Add", "CmdAddEmissionGroup"}, {"Delete", "CmdDeleteEmissionGroup"},
                                           {"?", "cmdNote"}, {"OK", "cmdOK"}, {"Cancel", "cmdCancel"}},
                                    b));
        connect(b[0], &QPushButton::clicked, this, [this] { Run([&] { m_data.AddGroupRow(); }); });
        connect(b[1], &QPushButton::clicked, this, [this] { Run([&] { m_data.DeleteGroupRow(m_groupGrid->currentRow()); }); });
        connect(b[2], &QPushButton::clicked, this, [this] {
            m_env.prompt.MessageBox(app::UnitEmissionData::Note(), app::MsgButtons::OK, app::MsgIcon::Information);
        });
        // Ok can refuse by returning false, or fail inside GuardedCall, which leaves done at its
        // initial false. In both cases the dialog stays open and the group rows are drawn again
        // from m_data.
        connect(b[3], &QPushButton::clicked, this, [this] {
            bool done = false;
            GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { done = m_data.Ok(); });
            if (done) accept();
            else FillGroups();
        });
        connect(b[4], &QPushButton::clicked, this, &QDialog::reject);
        // Copies an edited cell into m_data as trimmed text, without checking that it is a number.
        // Column 2 is the year, 3 the cost adder, and from 4 on the values, shifted by four:
        // column 4 goes to values[0] and column 17 to values[13]. Type and fuel in columns 0 and 1
        // are not taken over.
        connect(m_curveGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            if (m_filling) return;
            auto& row = m_data.Curves()[static_cast<std::size_t>(item->row())];
            const std::string text = item->text().trimmed().toStdString();
            const int c = item->column();
            if (c == 2) row.year = text;
            else if (c == 3) row.costAdder = text;
            else if (c >= 4) row.values[static_cast<std::size_t>(c - 4)] = text;
        });
        // A click on a cell of the curve grid, or on a share cell, opens its editor.
        connect(m_curveGrid, &QTableWidget::cellClicked, this, [this](int r, int c) {
            // The flag test leaves out the type and fuel cells, which FillRates makes read-only.
            QTableWidgetItem* item = m_curveGrid->item(r, c);
            if (item && (item->flags() & Qt::ItemIsEditable)) m_curveGrid->editItem(item);
        });
        connect(m_groupGrid, &QTableWidget::cellClicked, this, [this](int r, int c) {
            if (c == 2 && m_groupGrid->item(r, c)) m_groupGrid->editItem(m_groupGrid->item(r, c));
        });
        // Only the share in column 2 is typed by the user. The group comes from the row's chooser
        // and the type follows from it, so changes to other columns are ignored.
        connect(m_groupGrid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
            if (m_filling || item->column() != 2) return;
            m_data.GroupRows()[static_cast<std::size_t>(item->row())].share = item->text().trimmed().toStdString();
        });
        // Loading comes before the name and the grids, which are all read from m_data. FillRates
        // is called only here, so curve row numbers keep matching Curves() as long as the dialog
        // is open.
        GuardedCall(env.prompt, app::MsgIcon::None, [&] { m_data.Load(); });
        m_unit->setText(Qs(m_data.UnitName()));
        FillRates();
        FillGroups();
        resize(1200, 640);
    }

protected:
    // A chooser lies over its cell and takes the mouse and focus itself, so the grid would not
    // move its current cell. The gridRow property, set in FillGroups, identifies the choosers and
    // carries the row. The event is then passed on, so the list still opens.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) &&
            watched->property("gridRow").isValid())
            m_groupGrid->setCurrentCell(watched->property("gridRow").toInt(), 0);
        return QDialog::eventFilter(watched, event);
    }

private:
    // Serves adding and deleting group rows, so only the group grid is redrawn. That also renews
    // the choosers, whose stored row numbers would be out of date after a deletion.
    void Run(const std::function<void()>& fn) {
        GuardedCall(m_env.prompt, app::MsgIcon::None, fn);
        FillGroups();
    }
    // Fills the read-only fuel rates and the editable unit curves. m_filling is held throughout
    // because each SetCell and flag change in the curve grid would otherwise be written back to
    // m_data as if typed.
    void FillRates() {
        m_filling = true;
        const auto& rates = m_data.FuelRates();
        m_fuelGrid->setRowCount(static_cast<int>(rates.size()));
        for (std::size_t i = 0; i < rates.size(); ++i) {
            const int r = static_cast<int>(i);
            SetCell(m_fuelGrid, r, 0, rates[i].fuel);
            SetCell(m_fuelGrid, r, 1, rates[i].type);
            SetCell(m_fuelGrid, r, 2, std::to_string(rates[i].year));
            SetCell(m_fuelGrid, r, 3, SingleText(rates[i].rate));
        }
        auto& curves = m_data.Curves();
        m_curveGrid->setRowCount(static_cast<int>(curves.size()));
        for (std::size_t i = 0; i < curves.size(); ++i) {
            const int r = static_cast<int>(i);
            SetCell(m_curveGrid, r, 0, curves[i].type);
            SetCell(m_curveGrid, r, 1, curves[i].fuel);
            // Without ItemIsEditable, neither a key nor the click handler can open an editor on
            // the type or fuel.
            for (int c : {0, 1}) m_curveGrid->item(r, c)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            SetCell(m_curveGrid, r, 2, curves[i].year);
            SetCell(m_curveGrid, r, 3, curves[i].costAdder);
            // The 14 values take columns 4 to 17, so the grid needs at least 18 headers. The
            // itemChanged handler undoes the same shift of four, and both have to change together.
            for (int v = 0; v < 14; ++v) SetCell(m_curveGrid, r, 4 + v, curves[i].values[static_cast<std::size_t>(v)]);
        }
        // Every cell of both rate grids is centred.
        for (QTableWidget* grid : {m_fuelGrid, m_curveGrid})
            for (int r = 0; r < grid->rowCount(); ++r)
                for (int c = 0; c < grid->columnCount(); ++c)
                    if (auto* item = grid->item(r, c)) item->setTextAlignment(Qt::AlignCenter);
        m_filling = false;
    }
    // Rebuilds the group grid from m_data with a new chooser for each row. The grid owns the
    // widgets given to setCellWidget and disposes of the ones they replace.
    void FillGroups() {
        m_filling = true;
        auto& rows = m_data.GroupRows();
        const auto choices = m_data.GroupChoices();
        m_groupGrid->setRowCount(static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int r = static_cast<int>(i);
            auto* chooser = new QComboBox;
            chooser->setObjectName("ComboEmissionGroup");
            for (const auto& c : choices) chooser->addItem(Qs(c));
            chooser->setCurrentText(Qs(rows[i].group));
            // The activated signal comes only from a choice by the user, so setCurrentText above
            // does not reach ChooseGroup. The row is captured by value and holds until the next
            // FillGroups. Only the type cell is updated here, since a full redraw would replace
            // the very chooser whose signal is being handled.
            connect(chooser, &QComboBox::activated, this, [this, r, chooser](int) {
                m_data.ChooseGroup(r, chooser->currentText().toStdString());
                m_filling = true;
                m_groupGrid->item(r, 1)->setText(Qs(m_data.GroupRows()[static_cast<std::size_t>(r)].type));
                m_filling = false;
            });
            // Using a row's chooser makes its cell the grid's current one
            // (the row "Delete" removes).
            chooser->setProperty("gridRow", r);
            chooser->installEventFilter(this);
            m_groupGrid->setCellWidget(r, 0, chooser);
            SetCell(m_groupGrid, r, 1, rows[i].type);
            m_groupGrid->item(r, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            SetCell(m_groupGrid, r, 2, rows[i].share);
        }
        m_filling = false;
    }

    FuelEnv& m_env;
    app::UnitEmissionData m_data;
    QLabel* m_unit;
    QTableWidget* m_fuelGrid;
    QTableWidget* m_curveGrid;
    QTableWidget* m_groupGrid;
    // One flag serves both editable grids: FillRates, FillGroups and the chooser's handler set it,
    // and both itemChanged handlers test it.
    bool m_filling = false;
};

// ---- frmEmisRate ---------------------------------------------------------------------------

class EmisRateDialog : public QDialog {
public:
    // Unlike the other two dialogs, this one loads before building its widgets, because the unit
    // name goes straight into a label that is not kept for later. The unit is again the current
    // generator, or 0 when its first field is null.
    explicit EmisRateDialog(FuelEnv& env)
        : QDialog(env.parent),
          m_env(env),
          m_grid(env.context.CaseConnection, env.prompt,
                 env.context.CurrentGenerator[0].IsNull() ? 0 : env.context.CurrentGenerator[0].AsInt64()) {
        setObjectName("frmEmisRate");
        setWindowTitle("Emission Rate Editor");
        GuardedCall(env.prompt, app::MsgIcon::None, [&] { m_grid.Load(); });
        auto* layout = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;
        top->addWidget(new QLabel("Unit Name:"));
        top->addWidget(new QLabel(Qs(m_grid.UnitName())), 1);
        layout->addLayout(top);
        QStringList headers;
        for (const auto& h : app::OlderEmissionRates::Headers()) headers << Qs(h);
        m_table = MakeTable(this, headers, "DataGrid1");
        layout->addWidget(m_table, 1);
        std::vector<QPushButton*> b;
        layout->addLayout(ButtonRow(this, {{"Add for Prim Fuel", "cmdAddP"}, {"Add for Secd.Fuel", "cmdAddS"},
                                           {"Delete", "cmdDelete"}, {"OK", "cmdOK"}, {"Cancel", "cmdCancel"}},
                                    b));
        // The argument is the fuel slot handed to the grid object: 0 for the primary fuel and 1
        // for the secondary.
        connect(b[0], &QPushButton::clicked, this, [this] { AddYearRow(0); });
        connect(b[1], &QPushButton::clicked, this, [this] { AddYearRow(1); });
        // Acts on the current cell's row, not on a selection. Qt gives -1 when no cell is current,
        // and that value is passed on as it is.
        connect(b[2], &QPushButton::clicked, this, [this] { Run([&] { m_grid.DeleteRow(m_table->currentRow()); }); });
        // Closing through accept does not pass through reject, so the question about discarding
        // changes is not asked after OK.
        connect(b[3], &QPushButton::clicked, this, [this] {
            if (GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { m_grid.Ok(); })) accept();
        });
        connect(b[4], &QPushButton::clicked, this, [this] { reject(); });
        // A double click hands the cell's row and column to Apply; the column is the table's own
        // number, as laid out in Fill. Run then redraws whatever Apply changed.
        connect(m_table, &QTableWidget::cellDoubleClicked, this,
                [this](int row, int column) { Run([&] { m_grid.Apply(row, column); }); });
        // Double-clicking a row's header uses the same path, with kWholeRow in place of a column
        // number.
        connect(m_table->verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
                [this](int row) { Run([&] { m_grid.Apply(row, app::OlderEmissionRates::kWholeRow); }); });
        Fill();
        // The grid opens on its first row, the one Delete then takes.
        if (m_table->rowCount() > 0) m_table->setCurrentCell(0, 0);
        resize(620, 360);
    }
    // Cancel, the close box and Esc ask "Discard all the changes?".
    void reject() override {
        // The dialog closes only if Cancel returns true. A refusal, or a failure inside
        // GuardedCall, leaves done false and the dialog open.
        bool done = false;
        GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { done = m_grid.Cancel(); });
        if (done) QDialog::reject();
    }

private:
    // Redraws after each action, successful or not. No filling flag is needed in this dialog,
    // because nothing listens to the table's itemChanged signal.
    void Run(const std::function<void()>& fn) {
        GuardedCall(m_env.prompt, app::MsgIcon::None, fn);
        Fill();
    }
    // The added row comes last and becomes the current one.
    void AddYearRow(int fuelSlot) {
        // The count tells whether a row was really added, since the call may fail or add nothing.
        // Going from 3 rows to 4 makes row 3 current, in the column that was current before. With
        // no current cell the column is -1, which std::max turns into 0.
        const std::size_t before = m_grid.Rows().size();
        Run([&] { m_grid.AddYearRow(fuelSlot); });
        if (m_grid.Rows().size() > before)
            m_table->setCurrentCell(m_table->rowCount() - 1, std::max(m_table->currentColumn(), 0));
    }
    // Table row i is element i of Rows(), which DeleteRow and Apply depend on. Year and fuel ID
    // take columns 0 and 1, the three rates 2 to 4 and the cost adder 5.
    void Fill() {
        const auto& rows = m_grid.Rows();
        m_table->setRowCount(static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int r = static_cast<int>(i);
            SetCell(m_table, r, 0, std::to_string(rows[i].year));
            SetCell(m_table, r, 1, std::to_string(rows[i].fuelId));
            for (int k = 0; k < 3; ++k) SetCell(m_table, r, 2 + k, SingleText(rows[i].rates[static_cast<std::size_t>(k)]));
            SetCell(m_table, r, 5, SingleText(rows[i].costAdder));
        }
    }

    FuelEnv& m_env;
    app::OlderEmissionRates m_grid;
    QTableWidget* m_table;
};

}  // namespace

// Picks the dialog by the exact form name and returns null for a name it doesn't know, so the
// caller has to test the result. The dialogs keep a reference to env, which must outlive them,
// while r is used only during construction. The dialog is also a Qt child of env.parent, so the
// returned pointer should be released before that parent is destroyed.
std::unique_ptr<QDialog> MakeEmissionDialog(FuelEnv& env, const app::FormRequest& r) {
    if (r.form == "frmEmissionDef") return std::make_unique<EmissionDefDialog>(env);
    if (r.form == "frmEmissionRate") return std::make_unique<EmissionRateDialog>(env, r);
    if (r.form == "frmEmisRate") return std::make_unique<EmisRateDialog>(env);
    return nullptr;
}

}  // namespace tq::ui
