/*
 * Builds the fuel list, monthly price, daily price and fuel group dialogs, and registers the
 * openers that show them and the folder's other forms. A request's form name picks the dialog, and
 * its members arrive as text. Each dialog here keeps its data in an editor object from the core
 * layer: a handler runs an editor command under GuardedCall, then refills the table from the
 * editor's rows. Table row numbers therefore double as editor row numbers, and a table must be
 * refilled after its rows change. The fuel list opens the other three dialogs through the same
 * openers and passes them the fuel held in the context's CurrentFuel.
 */
#include "app/ui/fuels/FuelForms.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "app/core/fuels/FuelCatalog.h"
#include "app/core/fuels/FuelGroups.h"
#include "app/core/fuels/FuelPrices.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/shell/ShellHost.h"
#include "app/prompt/Prompt.h"
#include "app/ui/fuels/FuelFormParts.h"
#include "app/ui/fuels/LoadForms.h"
#include "app/ui/shell/FitColumns.h"
#include "common/NumberText.h"

namespace tq::ui {

// ---- shared helpers --------------------------------------------------------------

bool GuardedCall(app::Prompt& prompt, app::MsgIcon icon, const std::function<void()>& fn, const std::string& prefix) {
    // Callers read a true result as "fn ran to its end"; the monthly price dialog closes on OK and
    // fills its group box only then. A value that fn computes has to leave through a captured
    // variable.
    return app::ShowingErrors(prompt, app::ErrorWording::Description, fn, icon, prefix);
}

// Errors raised while the form is being opened are shown through the prompt and don't reach the
// caller. For the forms registered below the call returns only after the dialog has closed, so a
// caller can refresh its own view right after it. The members are moved into the request, which
// allows for one run of the lambda.
void OpenFuelForm(FuelEnv& env, const std::string& form, const std::string& caption,
                  std::vector<std::pair<std::string, std::string>> members) {
    GuardedCall(env.prompt, app::MsgIcon::None, [&] { env.openers.Open(app::FormRequest{form, caption, std::move(members)}, env.prompt); });
}

// Selection stays at Qt's default of single cells. The price grids depend on that, because a
// double-click there means one month or day; the fuel list and the group table switch to whole
// rows themselves.
QTableWidget* MakeTable(QWidget* parent, const QStringList& headers, const char* objectName) {
    auto* t = new QTableWidget(parent);
    t->setObjectName(objectName);
    t->setColumnCount(static_cast<int>(headers.size()));
    t->setHorizontalHeaderLabels(headers);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->setDefaultSectionSize(20);
    return t;
}

// Reuses the cell's item if there is one, so a refill changes texts without replacing items. The
// table takes ownership of a new item. The row must already exist, which is why the refill methods
// set the row count first.
void SetCell(QTableWidget* t, int row, int column, const std::string& text) {
    auto* item = t->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        t->setItem(row, column, item);
    }
    item->setText(Qs(text));
}

// Appends the buttons to made in the order of the list, and callers connect them by index: b[0] is
// the first pair when made starts empty. Reordering the pairs without the indexes would attach
// handlers to the wrong buttons. With stretchFirst false the stretch comes last and the buttons
// sit at the left.
QHBoxLayout* ButtonRow(QWidget* parent, std::initializer_list<std::pair<const char*, const char*>> captionAndName,
                       std::vector<QPushButton*>& made, bool stretchFirst) {
    auto* row = new QHBoxLayout;
    if (stretchFirst) row->addStretch();
    for (const auto& [caption, name] : captionAndName) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(name);
        row->addWidget(b);
        made.push_back(b);
    }
    if (!stretchFirst) row->addStretch();
    return row;
}

// selectedRows() lists only rows selected across all their columns, so a single selected cell in a
// price grid doesn't count and the current cell's row is used instead. The result is -1 when there
// is neither.
int CurrentRow(const QTableWidget* t) {
    const auto rows = t->selectionModel() ? t->selectionModel()->selectedRows() : QModelIndexList{};
    if (!rows.isEmpty()) return rows.front().row();
    return t->currentRow();
}

namespace {

// Text that doesn't start with a number, an empty one included, gives 0 rather than an error.
long long MemberLong(const app::FormRequest& r, const char* name) { return std::atoll(r.Member(name).c_str()); }

// ---- AllFuelEditForm ----------------------------------------------------------------

class FuelListDialog : public QDialog {
public:
    FuelListDialog(FuelEnv& env) : QDialog(env.parent), m_env(env), m_list(env.context.CaseConnection, env.prompt, env.context.CurrentFuel) {
        setObjectName("AllFuelEditForm");
        setWindowTitle("Fuel Editor");
        auto* layout = new QVBoxLayout(this);
        auto* caption = new QLabel("Fuel List:");
        caption->setObjectName("Label1");
        layout->addWidget(caption);
        // A second list that stays empty and takes no clicks.
        auto* spare = new QListWidget(this);
        spare->setObjectName("ListView1");
        spare->setSelectionMode(QAbstractItemView::NoSelection);
        spare->hide();
        m_table = MakeTable(this, {"Fuel Name", "Fuel Group"}, "ListViewFuel");
        m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_table->setColumnWidth(0, 1800 / 15);  // twips
        m_table->setColumnWidth(1, 1000 / 15);
        layout->addWidget(m_table, 1);
        m_label = new QLabel(this);
        m_label->setObjectName("Label2");
        layout->addWidget(m_label);
        std::vector<QPushButton*> b;
        layout->addLayout(ButtonRow(this,
                                    {{"Add", "btnAdd"}, {"Delete", "btnDelete"}, {"Monthly Price", "btnEditCost"},
                                     {"Daily Price (Optional )", "Command1"}, {"Fuel Group", "cmdFuelGroup"},
                                     {"Exit", "btnClose"}},
                                    b, false));
        m_delete = b[1];
        m_cost = b[2];
        connect(b[0], &QPushButton::clicked, this, [this] { Add(); });
        // The refresh runs whether or not the deletion went through, so table, selection and
        // button states follow the list in both cases.
        connect(b[1], &QPushButton::clicked, this, [this] {
            GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { m_list.Delete(); });
            Refresh();
        });
        connect(b[2], &QPushButton::clicked, this, [this] { MonthlyPrice(false); });
        connect(b[3], &QPushButton::clicked, this, [this] {
            if (!m_list.CheckSelectedForPrice()) return;
            // Slots 0 to 3 of CurrentFuel are used as fuel id, fuel name, group id and group name.
            // They are read after the selection check, so the request describes the fuel that
            // passed it.
            const auto& c = m_env.context.CurrentFuel;
            OpenFuelForm(m_env, "frmDailyFuelPrice", "Daily Fuel Price",
                         {{"activeFuelID", c[0].AsText()}, {"activeFuelName", c[1].AsText()},
                          {"activeFuelGroupID", c[2].AsText()}});
        });
        // Unlike the two price buttons, this one asks for no selected fuel; the group name only
        // tells the group dialog what to load.
        connect(b[4], &QPushButton::clicked, this, [this] {
            OpenFuelForm(m_env, "frmFuelGroup", "Fuel Group",
                         {{"ActiveFuelGroupName", m_env.context.CurrentFuel[3].AsText()}});
        });
        connect(b[5], &QPushButton::clicked, this, &QDialog::accept);
        connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
            // Refilling the table changes its selection too, and that must not be taken for a
            // click and written back to the list.
            if (m_filling) return;
            m_list.Select(CurrentRow(m_table));
            ShowLabel();
        });
        // A database error while loading shows its description with the error icon.
        GuardedCall(env.prompt, app::MsgIcon::Critical, [&] { m_list.Load(); });
        Refresh();
        resize(480, 420);
    }

private:
    // The selected fuel's name; without a selection the label keeps its text
    // (after the last fuel is deleted, that fuel's name).
    void ShowLabel() {
        // Selected() is negative when no fuel is selected, so it has to be tested before it serves
        // as an index.
        const int s = m_list.Selected();
        if (s >= 0) m_label->setText(Qs(m_list.Rows()[static_cast<std::size_t>(s)].name));
    }
    // Copies the list into the table, with the list's selection as the master. The label is
    // updated explicitly at the end because the selection handler does nothing while m_filling is
    // set.
    void Refresh() {
        m_filling = true;
        const auto& rows = m_list.Rows();
        m_table->setRowCount(static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SetCell(m_table, static_cast<int>(i), 0, rows[i].name);
            SetCell(m_table, static_cast<int>(i), 1, rows[i].groupName);
        }
        // Has to come before m_filling is cleared, or the selection handler would call Select
        // again for a row the list already holds.
        if (m_list.Selected() >= 0) m_table->selectRow(m_list.Selected());
        m_delete->setEnabled(m_list.EditEnabled());
        m_cost->setEnabled(m_list.EditEnabled());
        m_filling = false;
        ShowLabel();
    }
    // With newMode the selection check is skipped, as Add calls this straight after a fuel was
    // added. The cost dialog works on the same CurrentFuel, so once it has closed the list takes
    // the group from there and the table is refilled to show it.
    void MonthlyPrice(bool newMode) {
        if (!newMode && !m_list.CheckSelectedForPrice()) return;
        const auto& c = m_env.context.CurrentFuel;
        // newOrEdit travels as text: "1" makes FuelCostDialog start its editor in new mode, "0" in
        // edit mode.
        OpenFuelForm(m_env, "FuelCostForm", "Fuel Cost Editor",
                     {{"activeFuelID", c[0].AsText()}, {"activeFuelName", c[1].AsText()},
                      {"activeFuelGroupID", c[2].AsText()}, {"newOrEdit", newMode ? "1" : "0"}});
        m_list.TakeGroupFromCurrentFuel();
        Refresh();
    }
    // added stays false both when Add fails and when it returns no value, and then no price dialog
    // opens. The refresh comes first so that the new fuel is already in the table behind the price
    // dialog.
    void Add() {
        bool added = false;
        // Add reports an error by its number and description, no icon.
        app::ShowingErrors(m_env.prompt, app::ErrorWording::NumberAndDescription,
                           [&] { added = m_list.Add().has_value(); });
        Refresh();
        if (added) MonthlyPrice(true);
    }

    // Only a reference, so the environment must outlive the dialog. The opener made in
    // RegisterFuelForms shares ownership of it and holds it during exec().
    FuelEnv& m_env;
    app::FuelCatalog m_list;
    QTableWidget* m_table;
    QLabel* m_label;
    QPushButton* m_delete;
    QPushButton* m_cost;
    bool m_filling = false;
};

// Runs a command of a price grid and keeps the cell the user was at (the next
// row when that row was deleted, the last row when it was the last one), so
// that the next double-click lands where the user looks.
void RunKeepingCell(FuelEnv& env, QTableWidget* table, const std::function<void()>& fn,
                    const std::function<void()>& refresh) {
    // The position is taken before fn runs, because the refill can remove rows and move the
    // current cell.
    const int row = table->currentRow();
    const int column = std::max(table->currentColumn(), 0);
    // The result is ignored on purpose of the refill: after an error the table still has to match
    // what the editor now holds.
    GuardedCall(env.prompt, app::MsgIcon::None, fn);
    refresh();
    const int rows = table->rowCount();
    // With 5 rows and the user on row 4, a deletion leaves 4 rows and min(4, 3) picks row 3.
    // Deleting row 1 keeps index 1, where the following row now stands. Without a current cell at
    // the start (row -1) or with an empty table, nothing is set.
    if (row >= 0 && rows > 0) table->setCurrentCell(std::min(row, rows - 1), column);
}

// ---- FuelCostForm ----------------------------------------------------------------

class FuelCostDialog : public QDialog {
public:
    // The ids come in as text and go through MemberLong. Both "1" and "True" in newOrEdit mean new
    // mode; any other text, a missing flag's empty text included, means edit mode.
    FuelCostDialog(FuelEnv& env, const app::FormRequest& r)
        : QDialog(env.parent),
          m_env(env),
          m_editor(env.context.CaseConnection, env.prompt, env.context.CurrentFuel, env.context.MonthNames,
                   MemberLong(r, "activeFuelID"), r.Member("activeFuelName"), MemberLong(r, "activeFuelGroupID"),
                   r.Member("newOrEdit") == "1" || r.Member("newOrEdit") == "True") {
        setObjectName("FuelCostForm");
        setWindowTitle("Fuel Cost Editor");
        auto* layout = new QVBoxLayout(this);
        auto* top = new QHBoxLayout;
        top->addWidget(new QLabel("Fuel Name:"));
        auto* name = new QLabel(Qs(r.Member("activeFuelName")));
        name->setObjectName("lblFuelName");
        top->addWidget(name);
        top->addSpacing(20);
        top->addWidget(new QLabel("Fuel Group:"));
        m_groups = new QComboBox(this);
        m_groups->setObjectName("cmbFuelGroup");
        top->addWidget(m_groups, 1);
        layout->addLayout(top);
        QStringList headers{"Year"};
        // The context may hold fewer than twelve month names. With ten of them the last two
        // headers read "11" and "12".
        for (int m = 0; m < 12; ++m)
            headers << (m < static_cast<int>(env.context.MonthNames.size()) ? Qs(env.context.MonthNames[m])
                                                                           : QString::number(m + 1));
        m_table = MakeTable(this, headers, "DataGrid1");
        // Each month (grid width - 450 twips) / 13 wide.
        std::vector<double> monthShares(13, 1.0 / 13);
        // Entry 0 is the Year column, which gets -1 in place of a share; the twelve months keep
        // 1/13 each. The 450 twips passed on the next line come to 30 pixels.
        monthShares[0] = -1;
        KeepColumnShares(m_table, monthShares, 450 / 15);
        layout->addWidget(m_table, 1);
        std::vector<QPushButton*> b;
        layout->addLayout(ButtonRow(this, {{"&Add", "cmdAdd"}, {"&Delete", "cmdDelete"}, {"OK", "cmdOK"},
                                           {"Cancel", "cmdCancel"}},
                                    b));
        connect(b[0], &QPushButton::clicked, this, [this] {
            // AddYear can end without a new row, so the row count decides. Run has by then put the
            // user back on the old cell, and only a grown list moves the cell on to the last row,
            // in the same column.
            const std::size_t before = m_editor.Rows().size();
            Run([&] { m_editor.AddYear(); });
            // The added year is the grid's last row.
            if (m_editor.Rows().size() > before) m_table->setCurrentCell(m_table->rowCount() - 1, CurrentColumn());
        });
        connect(b[1], &QPushButton::clicked, this, [this] { Run([&] { m_editor.DeleteRow(m_table->currentRow()); }); });
        connect(b[2], &QPushButton::clicked, this, [this] {
            // The combo box has no change handler, so its choice reaches the editor only here and
            // in reject(). It must be set before Ok() runs. If Ok() raises an error, the dialog
            // stays open with the entries intact.
            m_editor.SetGroupIndex(m_groups->currentIndex());
            if (GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { m_editor.Ok(); })) QDialog::accept();
        });
        connect(b[3], &QPushButton::clicked, this, [this] { reject(); });
        // Column 0 is replaced by kYearColumn, while columns 1 to 12 go through unchanged as month
        // numbers: a double-click in column 3 edits the third month.
        connect(m_table, &QTableWidget::cellDoubleClicked, this,
                [this](int row, int column) { Run([&] { m_editor.ApplyPrice(row, column == 0 ? app::kYearColumn : column); }); });
        // A double-click on the row header stands for the whole row, which kRowSelector tells the
        // editor in place of a column.
        connect(m_table->verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
                [this](int row) { Run([&] { m_editor.ApplyPrice(row, app::kRowSelector); }); });
        // The groups are added in the editor's order, so a combo index and GroupIndex() mean the
        // same group. After a failed load the box stays empty.
        if (GuardedCall(env.prompt, app::MsgIcon::None, [&] { m_editor.Load(); })) {
            for (const auto& g : m_editor.Groups()) m_groups->addItem(Qs(g.name));
            m_groups->setCurrentIndex(m_editor.GroupIndex());
        }
        Refresh();
        // The grid opens on its first row, the one Delete or a double-click
        // on the row selector then takes.
        if (m_table->rowCount() > 0) m_table->setCurrentCell(0, 0);
        resize(900, 360);
    }
    // Cancel, the close box and Esc ask "Discard all the changes?".
    void reject() override {
        // Hands over the group now shown, so that Cancel() decides with the same choice OK would
        // have used.
        m_editor.SetGroupIndex(m_groups->currentIndex());
        // Stays false if Cancel() raises an error, so the dialog then remains open just as when
        // the user declines.
        bool done = false;
        GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { done = m_editor.Cancel(); });
        if (done) QDialog::reject();
    }

private:
    // Qt reports -1 when there is no current cell; column 0 stands in for it.
    int CurrentColumn() const { return std::max(m_table->currentColumn(), 0); }
    void Run(const std::function<void()>& fn) { RunKeepingCell(m_env, m_table, fn, [this] { Refresh(); }); }
    // Price index m goes to column m + 1, since the year takes column 0: prices[0] lands in column
    // 1 and prices[11] in column 12. The double-click handler relies on this layout.
    void Refresh() {
        const auto& rows = m_editor.Rows();
        m_table->setRowCount(static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SetCell(m_table, static_cast<int>(i), 0, std::to_string(rows[i].year));
            for (int m = 0; m < 12; ++m) SetCell(m_table, static_cast<int>(i), m + 1, SingleText(rows[i].prices[m]));
        }
    }

    FuelEnv& m_env;
    // Table row i shows Rows()[i], which is why row numbers from the grid are passed to it without
    // conversion.
    app::FuelPriceSchedule m_editor;
    QComboBox* m_groups;
    QTableWidget* m_table;
};

// ---- frmDailyFuelPrice ----------------------------------------------------------------

class DailyPriceDialog : public QDialog {
public:
    DailyPriceDialog(FuelEnv& env, const app::FormRequest& r)
        : QDialog(env.parent), m_env(env), m_editor(env.context.CaseConnection, env.prompt, MemberLong(r, "activeFuelID")) {
        setObjectName("frmDailyFuelPrice");
        setWindowTitle("Daily Fuel Price");
        auto* layout = new QVBoxLayout(this);
        QStringList headers{"Year", "Month"};
        for (int d = 1; d <= 31; ++d) headers << QString("Day%1").arg(d);
        m_table = MakeTable(this, headers, "DataGrid1");
        // Year, Month and each day 5 % of the grid's width.
        KeepColumnShares(m_table, std::vector<double>(33, 0.05));
        layout->addWidget(m_table, 1);
        std::vector<QPushButton*> b;
        layout->addLayout(
            ButtonRow(this, {{"Add", "cmdAdd"}, {"Delete", "cmdDelete"}, {"OK", "cmdOK"}, {"Cancel", "cmdCancel"}}, b));
        connect(b[0], &QPushButton::clicked, this, [this] {
            // As in the monthly grid, a larger row count is the sign that a row was really added.
            const std::size_t before = m_editor.Rows().size();
            Run([&] { m_editor.Add(); });
            // The added row is the grid's last row.
            if (m_editor.Rows().size() > before)
                m_table->setCurrentCell(m_table->rowCount() - 1, std::max(m_table->currentColumn(), 0));
        });
        connect(b[1], &QPushButton::clicked, this, [this] { Run([&] { m_editor.DeleteRow(m_table->currentRow()); }); });
        connect(b[2], &QPushButton::clicked, this, [this] {
            // Ok() reports by its result whether the dialog may close. Both false and an error
            // leave it open.
            bool done = false;
            GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { done = m_editor.Ok(); });
            if (done) QDialog::accept();
        });
        connect(b[3], &QPushButton::clicked, this, [this] { reject(); });
        // Only column 0 is translated. Month is passed as column 1 and day d as column d + 1, so
        // Day5 arrives as 6.
        connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
            Run([&] { m_editor.Edit(row, column == 0 ? app::kYearColumn : column); });
        });
        connect(m_table->verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
                [this](int row) { Run([&] { m_editor.Edit(row, app::kRowSelector); }); });
        GuardedCall(env.prompt, app::MsgIcon::None, [&] { m_editor.Load(); });
        Refresh();
        // The grid opens on its first row, the one Delete or a double-click
        // on the row selector then takes.
        if (m_table->rowCount() > 0) m_table->setCurrentCell(0, 0);
        resize(1200, 400);
    }
    // Cancel, the close box and Esc ask "Discard all the changes?".
    void reject() override {
        // The dialog closes only when Cancel() returns true; an error leaves done false and keeps
        // it open.
        bool done = false;
        GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { done = m_editor.Cancel(); });
        if (done) QDialog::reject();
    }

private:
    void Run(const std::function<void()>& fn) { RunKeepingCell(m_env, m_table, fn, [this] { Refresh(); }); }
    // Two columns precede the days, so prices[0] goes to column 2, headed Day1, and prices[30] to
    // column 32. All 31 day cells are filled whatever the month's length.
    void Refresh() {
        const auto& rows = m_editor.Rows();
        m_table->setRowCount(static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int r = static_cast<int>(i);
            SetCell(m_table, r, 0, std::to_string(rows[i].year));
            SetCell(m_table, r, 1, std::to_string(rows[i].month));
            for (int d = 0; d < 31; ++d) SetCell(m_table, r, d + 2, SingleText(rows[i].prices[d]));
        }
    }

    FuelEnv& m_env;
    app::DailyFuelPrices m_editor;
    QTableWidget* m_table;
};

// ---- frmFuelGroup ----------------------------------------------------------------

class FuelGroupDialog : public QDialog {
public:
    FuelGroupDialog(FuelEnv& env, const app::FormRequest& r)
        : QDialog(env.parent), m_env(env), m_groups(env.context.CaseConnection, env.prompt) {
        setObjectName("frmFuelGroup");
        setWindowTitle("Fuel Group");
        auto* layout = new QHBoxLayout(this);
        m_table = MakeTable(this, {"Fuel Group ID", "Fuel Group Name", "Variation", "Percentile", "Distribution *"},
                            "dgdFuelGroup");
        m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
        const int widths[] = {1200, 1400, 1000, 1000, 1500};  // twips
        // In pixels the widths are 80, 93, 66, 66 and 100, with fractions dropped.
        for (int c = 0; c < 5; ++c) m_table->setColumnWidth(c, widths[c] / 15);
        auto* left = new QVBoxLayout;
        left->addWidget(m_table, 1);
        auto* note = new QLabel(
            "*  Probability Distribution Function Options: 0 - Uniform; 1 - Normal; 2 - LogNormal");
        note->setObjectName("Label7");
        left->addWidget(note);
        layout->addLayout(left, 1);
        m_frame = new QGroupBox("Fuel Group:", this);
        m_frame->setObjectName("Frame1");
        auto* form = new QGridLayout(m_frame);
        m_id = new QLabel(this);
        m_id->setObjectName("lblFuelGroupID");
        m_name = new QLineEdit(this);
        m_name->setObjectName("txtFuelGroupName");
        // Qt applies this limit to text set by the program as well as to typing.
        m_name->setMaxLength(50);
        m_variation = new QLineEdit(this);
        m_variation->setObjectName("txtVariation");
        m_percentile = new QLineEdit(this);
        m_percentile->setObjectName("txtPercentile");
        m_pdf = new QComboBox(this);
        m_pdf->setObjectName("cmbMCpdf");
        // The position in this box is the distribution code itself: ShowCurrent sets the index
        // from the code and Update sends the index back. The names must therefore keep the order
        // given in the note, 0 to 2.
        for (const auto& n : app::FuelGroups::DistributionNames()) m_pdf->addItem(Qs(n));
        m_fuels = new QListWidget(this);
        m_fuels->setObjectName("lstFuel");
        form->addWidget(m_id, 0, 0);
        form->addWidget(m_name, 1, 0);
        form->addWidget(m_variation, 2, 0);
        form->addWidget(m_percentile, 3, 0);
        form->addWidget(m_pdf, 4, 0);
        form->addWidget(m_fuels, 5, 0);
        auto* right = new QVBoxLayout;
        right->addWidget(m_frame, 1);
        std::vector<QPushButton*> b;
        right->addLayout(ButtonRow(this, {{"Add", "cmdADD"}, {"Update", "cmdUpdate"}, {"Delete", "cmdDelete"},
                                          {"Close", "cmdClose"}},
                                   b));
        layout->addLayout(right);
        connect(b[0], &QPushButton::clicked, this, [this] { Run([&] { m_groups.Add(); }); });
        // Doesn't go through Run, because Run would reload the edit fields. Here they keep what
        // the user typed, so a rejected value can be corrected instead of entered again.
        connect(b[1], &QPushButton::clicked, this, [this] {
            GuardedCall(m_env.prompt, app::MsgIcon::None, [&] {
                // The numbers are passed on as typed text; this dialog neither parses nor checks
                // them.
                m_groups.Update(m_name->text().toStdString(), m_variation->text().toStdString(),
                                m_percentile->text().toStdString(), m_pdf->currentIndex());
            });
            FillTable();
        });
        connect(b[2], &QPushButton::clicked, this, [this] { Run([&] { m_groups.Delete(); }); });
        connect(b[3], &QPushButton::clicked, this, &QDialog::accept);
        connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
            // FillTable selects the current row itself, which must not reach SetCurrent or
            // overwrite the edit fields.
            if (m_filling) return;
            // The group is made current before ShowCurrent reads it. The fields are then loaded
            // from it, replacing any typed text that wasn't sent with Update.
            GuardedCall(m_env.prompt, app::MsgIcon::None, [&] { m_groups.SetCurrent(CurrentRow(m_table)); });
            ShowCurrent();
        });
        GuardedCall(env.prompt, app::MsgIcon::None, [&] { m_groups.Load(r.Member("ActiveFuelGroupName")); });
        FillTable();
        ShowCurrent();
        resize(1000, 420);
    }

private:
    // For commands that can change which group is current: table and edit fields are both
    // reloaded, even after an error.
    void Run(const std::function<void()>& fn) {
        GuardedCall(m_env.prompt, app::MsgIcon::None, fn);
        FillTable();
        ShowCurrent();
    }
    void FillTable() {
        m_filling = true;
        const auto& rows = m_groups.Rows();
        m_table->setRowCount(static_cast<int>(rows.size()));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int r = static_cast<int>(i);
            SetCell(m_table, r, 0, std::to_string(rows[i].id));
            SetCell(m_table, r, 1, rows[i].name);
            SetCell(m_table, r, 2, SingleText(rows[i].variation));
            SetCell(m_table, r, 3, SingleText(rows[i].percentile));
            SetCell(m_table, r, 4, std::to_string(rows[i].distribution));
        }
        // Done while m_filling is still set, so the table follows the current group without
        // triggering the selection handler.
        if (m_groups.Current() >= 0) m_table->selectRow(m_groups.Current());
        m_filling = false;
    }
    // Without a current group only the fuel list is emptied; the other fields and the frame title
    // keep their text.
    void ShowCurrent() {
        const int c = m_groups.Current();
        m_fuels->clear();
        if (c < 0) return;
        const auto& g = m_groups.Rows()[static_cast<std::size_t>(c)];
        m_id->setText(QString::number(g.id));
        m_name->setText(Qs(g.name));
        m_variation->setText(Qs(SingleText(g.variation)));
        m_percentile->setText(Qs(SingleText(g.percentile)));
        m_pdf->setCurrentIndex(g.distribution);
        m_frame->setTitle(Qs("Fuel Group:" + g.name));
        // Fuels() is given no group, so the names depend on the group that was made current
        // beforehand.
        for (const auto& f : m_groups.Fuels()) m_fuels->addItem(Qs(f));
    }

    FuelEnv& m_env;
    app::FuelGroups m_groups;
    QTableWidget* m_table;
    QGroupBox* m_frame;
    QLabel* m_id;
    QLineEdit *m_name, *m_variation, *m_percentile;
    QComboBox* m_pdf;
    QListWidget* m_fuels;
    bool m_filling = false;
};

}  // namespace

// Returns null for a form name it doesn't know, which lets MakeFuelForm go on to the next factory.
// FuelListDialog takes no request, as it needs no members.
std::unique_ptr<QDialog> MakeFuelDialog(FuelEnv& env, const app::FormRequest& r) {
    if (r.form == "AllFuelEditForm") return std::make_unique<FuelListDialog>(env);
    if (r.form == "FuelCostForm") return std::make_unique<FuelCostDialog>(env, r);
    if (r.form == "frmDailyFuelPrice") return std::make_unique<DailyPriceDialog>(env, r);
    if (r.form == "frmFuelGroup") return std::make_unique<FuelGroupDialog>(env, r);
    return nullptr;
}

// The first factory that returns a dialog ends the search. The result of the last one is passed on
// as it is, so callers must expect null.
std::unique_ptr<QDialog> MakeFuelForm(FuelEnv& env, const app::FormRequest& r) {
    if (auto d = MakeFuelDialog(env, r)) return d;
    if (auto d = MakeEmissionDialog(env, r)) return d;
    if (auto d = MakeLoadDialog(env, r)) return d;
    if (auto d = MakeToolDialog(env, r)) return d;
    return MakeShapeDialog(env, r);
}

void RegisterFuelForms(QWidget* parent, app::AppContext& context, app::Prompt& prompt, app::FormOpeners& openers) {
    // Each registered opener holds a copy of this shared pointer, so the environment outlives this
    // function. It should be borne in mind that parent, context, prompt and openers are only
    // referred to and must live as long as the openers are used.
    auto env = std::make_shared<FuelEnv>(FuelEnv{parent, context, prompt, openers});
    // Every form is made from its request (the name chooses the dialog).
    const auto open = [env](const app::FormRequest& r) {
        // The dialog is destroyed when the opener returns, not when its parent window goes; Qt
        // takes a deleted child off its parent's list.
        std::unique_ptr<QDialog> dialog = MakeFuelForm(*env, r);
        // exec() blocks until the dialog closes, which callers of OpenFuelForm build on. A name
        // that no factory knows opens nothing and reports nothing.
        if (dialog) dialog->exec();
    };
    // These names must match the strings the factories compare with. A new form needs both a
    // factory branch and a registration here.
    openers.Register("AllFuelEditForm", open);
    openers.Register("FuelCostForm", open);
    openers.Register("frmDailyFuelPrice", open);
    openers.Register("frmFuelGroup", open);
    openers.Register("frmEmissionDef", open);
    openers.Register("frmEmissionRate", open);
    openers.Register("frmEmisRate", open);
    openers.Register("ShapeEditForm", open);
    openers.Register("CurveEditForm", open);
    openers.Register("LoadAreaEditForm", open);
    openers.Register("frmAreaLoadAdjust", open);
    openers.Register("frmLoadDataAdjust", open);
    openers.Register("frmLoadAreaLoadCreating", open);
}

}  // namespace tq::ui
