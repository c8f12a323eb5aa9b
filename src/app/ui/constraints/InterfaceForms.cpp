/*
 * Builds the Qt dialogs for interface monitoring: the list of interfaces, the assignment of
 * branches to one, its monthly and hourly limit grids, and a small prompt for a new name. Each of
 * the four larger dialogs holds an m_core object with the data and the database work, while the
 * form only carries values between it and the widgets. A slot typically hands the user's action to
 * m_core and then redraws from it through Show or Refresh. The list dialog opens the other three
 * modally, on its own database connection. Those three end either through Ok and accept, or
 * through a guarded Cancel followed by Abandon once the dialog is rejected.
 */
#include "app/ui/constraints/ConstraintForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/ShellErrors.h"
#include "app/prompt/Prompt.h"
#include "app/ui/constraints/ConstraintWidgets.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/shell/FitColumns.h"
#include "app/ui/shell/BusyPointer.h"
#include "common/NumberText.h"
#include "common/TextCase.h"

namespace tq::ui {

namespace {

// Position matters: entry m heads grid column 2 + m, which MonthlyLimitForm::Show fills from v[m].
const char* const kMonthCaptions[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A limit as its single-precision column holds it.
QString Number(double v) { return Qs(SingleText(v)); }

// The filter panels of a branch dialog: one page per method; combos 0 area,
// 1 region, 2 kV, 3 from area, 4 to area, 5 from region, 6 to region.
QStackedWidget* FilterPanels(const app::BranchChoices& choices, bool nonSelected, QComboBox** combos) {
    // Created without a parent; the layout the caller adds it to takes over ownership, and the
    // pages and combos are owned through it.
    auto* panels = new QStackedWidget;
    // Appends one page to the stack. The lambda looks up combos[index] when it is called, so the
    // combos have to exist before the first page is built.
    const auto page = [&](std::vector<std::pair<QString, int>> boxes) {
        auto* w = new QWidget;
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        if (boxes.empty()) l->addWidget(new QLabel("No need to do anything here"));
        for (const auto& [caption, index] : boxes) {
            l->addWidget(new QLabel(caption));
            l->addWidget(combos[index], 1);
        }
        panels->addWidget(w);
    };
    // These indexes are a contract with PullFilter, which reads the same seven slots back by
    // position; changing the order here means changing its field table too.
    for (int i = 0; i < 7; ++i) {
        combos[i] = new QComboBox;
        combos[i]->setObjectName(kBranchChoiceNames[i]);
        // Index 2 takes the kV list, 0, 3 and 4 the areas, and what remains (1, 5 and 6) the
        // regions.
        const std::vector<std::string>& src = i == 2 ? choices.kvs : (i == 0 || i == 3 || i == 4) ? choices.areas
                                                                                                   : choices.regions;
        for (const std::string& s : src) combos[i]->addItem(Qs(s));
    }
    // The "Non Selected" entries close a list only when its table has rows.
    if (nonSelected && !choices.areas.empty()) {
        // Appended after the real areas and only to the from/to pair, so the single-area combo 0
        // never offers them.
        combos[3]->addItem(app::kNonSelectedToArea);
        combos[4]->addItem(app::kNonSelectedFromArea);
    }
    if (nonSelected && !choices.regions.empty()) {
        combos[5]->addItem(app::kNonSelectedToRegion);
        combos[6]->addItem(app::kNonSelectedFromRegion);
    }
    // The order of these calls fixes the page numbers, and the method combo's index selects the
    // page directly. Method 4, for example, shows the From Area and To Area pair. A new method
    // needs its page at the same position as its name in BranchFilterNames.
    page({});
    page({{"Please Select an Area:", 0}});
    page({{"Please Select a Region:", 1}});
    page({{"Please Select a BasekV:", 2}});
    page({{"From Area:", 3}, {"To Area:", 4}});
    page({{"From Region:", 5}, {"To Region:", 6}});
    return panels;
}

// Copies all seven combo texts whatever the method, including those on hidden pages, so it is
// f.method that tells which of them count. A combo without entries yields an empty string.
void PullFilter(app::BranchFilter& f, int method, QComboBox** combos) {
    f.method = method;
    // Same order as the combo indexes in FilterPanels: slot 3 is the from area, slot 6 the to
    // region.
    std::string* fields[] = {&f.area, &f.region, &f.kv, &f.fromArea, &f.toArea, &f.fromRegion, &f.toRegion};
    for (int i = 0; i < 7; ++i) *fields[i] = combos[i]->currentText().toStdString();
}

// Keeps the order of the input, so cell row i describes rows[i]. With coeff set, a sixth cell is
// added for the right-hand list; the left-hand list has only five columns.
std::vector<QStringList> BranchCells(const std::vector<app::BranchListRow>& rows, bool coeff) {
    std::vector<QStringList> out;
    for (const auto& r : rows) {
        QStringList c{Qs(r.from), Qs(r.fromName), Qs(r.to), Qs(r.toName), Qs(r.ckt)};
        if (coeff) c << Qs(r.coeff);
        out.push_back(c);
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- list

InterfaceListForm::InterfaceListForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt)
    : QDialog(parent), m_context(context), m_prompt(prompt), m_core(context.CaseConnection, context.CasePath, false) {
    setObjectName("frmMonitoredInterface");
    setWindowTitle("Interface Monitoring Configuration");
    resize(900, 520);
    auto* layout = new QVBoxLayout(this);
    m_list = NewList({"Name", "Monitored", "Defined", "Penalty($/MWh)", "Scope"}, false);
    m_list->setObjectName("ListView1");
    SetColumnTwips(m_list, {4700, 900, 800, 1400, 800});
    layout->addWidget(m_list, 1);
    auto* row = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    AddButton(row, this, "cmdAdd", "Add", [this] {
        // A new interface goes through three steps: creation, monthly limits, branches. The list
        // is refreshed even when no id comes back, and only then does the sequence stop.
        const std::optional<long long> id = m_core.Add(m_prompt);
        Refresh();
        if (!id) return;
        {
            // Passing the new id marks this as part of a creation; the "Monthly Limit Schedule"
            // button passes nullopt instead. The result of exec() is not looked at, so branch
            // assignment follows even if the monthly dialog is cancelled.
            MonthlyLimitForm monthly(this, m_context.CaseConnection, m_core.CurrentName(), id, m_prompt);
            monthly.exec();
        }
        AssignBranches(*id);
    });
    // The four buttons kept in m_buttons are the ones that act on a selected interface, and
    // Refresh switches them together.
    m_buttons[0] = AddButton(row, this, "cmdDelete", "Delete", [this] {
        m_core.Delete(m_prompt, FirstSelected(m_list));
        Refresh();
    });
    AddButton(row, this, "cmdSelectAll", "Select All", [this] {
        // Refresh follows whether or not the update succeeded, so the ticks are redrawn from what
        // m_core reads back.
        app::ShowingErrors(m_prompt, app::ErrorWording::NumberAndDescription, [this] { m_core.SetAllMonitored(true); });
        Refresh();
    });
    AddButton(row, this, "cmdUnSelectAll", "Unselect All", [this] {
        app::ShowingErrors(m_prompt, app::ErrorWording::NumberAndDescription,
                           [this] { m_core.SetAllMonitored(false); });
        Refresh();
    });
    m_buttons[1] = AddButton(row2, this, "cmdAllotBranch", "Branch Assignment", [this] {
        if (const auto id = m_core.PickSelected(m_prompt, FirstSelected(m_list))) AssignBranches(*id);
    });
    m_buttons[2] = AddButton(row2, this, "cmdEdit", "Monthly Limit Schedule", [this] {
        // CurrentName() is read only after PickSelected has accepted the row; without a result no
        // dialog opens.
        if (!m_core.PickSelected(m_prompt, FirstSelected(m_list))) return;
        MonthlyLimitForm form(this, m_context.CaseConnection, m_core.CurrentName(), std::nullopt, m_prompt);
        form.exec();
    });
    m_buttons[3] = AddButton(row2, this, "cmdHourlyLimit", "Hourly Limit (Optional) ", [this] {
        if (!m_core.PickSelected(m_prompt, FirstSelected(m_list))) return;
        HourlyLimitForm form(this, m_context.CaseConnection, m_core.CurrentName(), m_prompt);
        form.exec();
    });
    row->addStretch();
    row2->addStretch();
    AddButton(row2, this, "cmdClose", "Exit", [this] {
        // The order of the rows as displayed is handed over with the request, and the dialog stays
        // open when Close returns false.
        if (m_core.Close(m_prompt, ShownOrder(m_list))) accept();
    });
    layout->addLayout(row);
    layout->addLayout(row2);
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // itemChanged fires for a change in any column, but the check box sits in column 0.
        if (column != 0) return;
        const bool on = item->checkState(0) == Qt::Checked;
        // A statement that fails leaves the "Monitored" column as it was.
        if (!app::ShowingErrors(m_prompt, app::ErrorWording::NumberAndDescription,
                                [&] { m_core.SetMonitored(item->data(0, Qt::UserRole).toInt(), on); }))
            return;
        // setText emits itemChanged as well; blocking the list's signals keeps this write from
        // calling the handler again.
        const QSignalBlocker block(m_list);
        item->setText(1, on ? "Yes" : "No");
    });
    connect(m_list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { m_core.SetCurrent(item->data(0, Qt::UserRole).toInt()); });
    // The index comes from the clicked item itself, not from the selection as it does for the
    // buttons.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        if (const auto id = m_core.PickSelected(m_prompt, item->data(0, Qt::UserRole).toInt())) AssignBranches(*id);
    });
    // Must come before Refresh, which returns early on a failed read and leaves the buttons alone.
    // After a failed first load they therefore stay disabled.
    for (QPushButton* b : m_buttons) b->setEnabled(false);
    Refresh();
}

// Reloads the rows through m_core and rebuilds the list from them. It runs at start-up and after
// actions that may have changed the table.
void InterfaceListForm::Refresh() {
    // A list that cannot be read is told by its description; the list is
    // left empty, the buttons as they were, and the form stays open.
    m_list->clear();
    if (!Guarded(m_prompt, app::MsgIcon::None, [this] { m_core.Refresh(); })) return;
    std::vector<QStringList> rows;
    std::vector<bool> checks;
    // rows and checks grow in step, so entry i of both belongs to the same interface.
    for (const app::InterfaceRow& r : m_core.Rows()) {
        rows.push_back({Qs(r.name), r.monitored ? "Yes" : "No", r.defined ? "Yes" : "No", Qs(r.penalty), Qs(r.scope)});
        checks.push_back(r.monitored);
    }
    FillRows(m_list, rows, &checks);
    for (QPushButton* b : m_buttons) b->setEnabled(m_core.ButtonsEnabled());
    // Clearing the list dropped the selection, so it is set again from the index m_core keeps.
    SelectIndex(m_list, m_core.CurrentIndex());
}

void InterfaceListForm::AssignBranches(long long id) {
    // The hourglass from the branch check until the assignment dialog has
    // closed: over the application while the dialog loads, then over the
    // list while it is shown (the dialog keeps its own pointer).
    BusyPointer busy;
    // The callback lets the check drop the hourglass before it returns, for instance ahead of a
    // message. A false result ends here without a refresh.
    if (!m_core.CanAssignBranches(m_prompt, [&] { busy.Release(); })) return;
    {
        // The form loads its data while being constructed, which is why the application-wide
        // pointer is released only after it. The inner scope ends both the form and the list's
        // pointer before Refresh runs.
        InterfaceBranchForm form(this, m_context.CaseConnection, id, m_core.CurrentName(), m_prompt);
        const WindowBusy list(this);
        busy.Release();
        form.exec();
    }
    Refresh();
}

// ---------------------------------------------------------------- branches

InterfaceBranchForm::InterfaceBranchForm(QWidget* parent, tq::db::Connection& db, long long id,
                                         const std::string& name, app::Prompt& prompt)
    : CancelGuardedDialog(parent), m_prompt(prompt), m_core(db, id, name) {
    // m_core is already constructed at this point, so the widgets below take their starting values
    // straight from it.
    setObjectName("frmInterfaceBranch");
    setWindowTitle(Qs(m_core.Caption()));
    resize(1100, 600);
    auto* layout = new QVBoxLayout(this);
    auto* settings = new QHBoxLayout;
    settings->addWidget(new QLabel("Penalty ($/MWh):"));
    m_penalty = new QLineEdit(Qs(m_core.penalty));
    m_penalty->setObjectName("txtPenalty");
    settings->addWidget(m_penalty);
    m_commit = new QCheckBox("Commitment");
    m_commit->setObjectName("chkCommitment");
    m_commit->setChecked(m_core.commitment);
    m_dispatch = new QCheckBox("Dispatch");
    m_dispatch->setObjectName("chkDispatch");
    m_dispatch->setChecked(m_core.dispatch);
    settings->addWidget(m_commit);
    settings->addWidget(m_dispatch);
    settings->addStretch();
    layout->addLayout(settings);
    auto* filterRow = new QHBoxLayout;
    m_method = new QComboBox;
    m_method->setObjectName("cmbSelect");
    for (const std::string& n : app::BranchFilterNames()) m_method->addItem(Qs(n));
    filterRow->addWidget(m_method);
    // Fills m_combos as a side effect. Pull reads all seven entries, so this has to happen before
    // any slot can run.
    m_panels = FilterPanels(m_core.choices, true, m_combos);
    m_panels->setObjectName("InterfaceSelect");
    filterRow->addWidget(m_panels, 1);
    // Pull comes first because Show rebuilds both lists from m_core: direction ticks changed since
    // the last redraw would otherwise be lost.
    AddButton(filterRow, this, "cmdShowList", "Show Branch", [this] {
        Pull();
        WithHourglass([this] {
            m_core.ShowBranch(m_prompt);
            Show();
        });
    });
    layout->addLayout(filterRow);
    // The combo index is used unchanged as the page number, so BranchFilterNames and the pages in
    // FilterPanels must stay in the same order.
    connect(m_method, &QComboBox::currentIndexChanged, m_panels, &QStackedWidget::setCurrentIndex);

    auto* lists = new QGridLayout;
    m_leftLabel = new QLabel;
    m_leftLabel->setObjectName("lblLeft");
    m_rightLabel = new QLabel;
    m_rightLabel->setObjectName("lblRight");
    lists->addWidget(m_leftLabel, 0, 0);
    lists->addWidget(m_rightLabel, 0, 2);
    m_left = NewList({"FrBusID", "FrBusName", "ToBusID", "ToBusName", "CKT"});
    m_right = NewList({"FrBusID", "FrBusName", "ToBusID", "ToBusName", "CKT", "Coeff"});
    m_left->setObjectName("ListView1");
    m_right->setObjectName("ListView2");
    SetColumnTwips(m_left, {800, 1100, 820, 1100, 500});
    SetColumnTwips(m_right, {900, 1100, 820, 1100, 500, 700});
    lists->addWidget(m_left, 1, 0);
    lists->addWidget(m_right, 1, 2);
    auto* moves = new QVBoxLayout;
    // Makes a slot from one of the dialog's move methods: pull the widget state, run the method,
    // redraw. The returned lambda copies f, since it outlives both this call and the constructor.
    const auto move = [this](void (app::InterfaceBranchDialog::*f)()) {
        return [this, f] {
            Pull();
            WithHourglass([&] {
                (m_core.*f)();
                Show();
            });
        };
    };
    AddButton(moves, this, "cmdAdd", ">", move(&app::InterfaceBranchDialog::MoveRight));
    AddButton(moves, this, "cmdAddAll", ">>", move(&app::InterfaceBranchDialog::MoveAllRight));
    AddButton(moves, this, "cmdDel", "<", move(&app::InterfaceBranchDialog::MoveLeft));
    AddButton(moves, this, "cmdDelAll", "<<", move(&app::InterfaceBranchDialog::MoveAllLeft));
    moves->addStretch();
    lists->addLayout(moves, 1, 1);
    layout->addLayout(lists, 1);
    connect(m_left, &QTreeWidget::itemDoubleClicked, this, move(&app::InterfaceBranchDialog::MoveRight));
    // A double-click edits the coefficient of the first selected row, in the
    // order the list shows.
    connect(m_right, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*, int) {
        // Saves selection and ticks before the edit, because the Show at the end recreates the
        // rows.
        Pull();
        for (int i = 0; i < m_right->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = m_right->topLevelItem(i);
            if (!row->isSelected()) continue;
            // The row's stored index is passed, not its position i. If the top row carries index 3
            // and is selected, the third argument-free position 0 is irrelevant and 3 is what
            // EditCoefficient receives.
            m_core.EditCoefficient(m_prompt, row->data(0, Qt::UserRole).toInt());
            break;
        }
        Show();
    });

    auto* bottom = new QHBoxLayout;
    // The caption for the ticked state is set by hand, since toggled is connected only after
    // setChecked(true) and would not deliver it.
    m_direction = new QCheckBox(Qs(app::InterfaceBranchDialog::DirectionCaption(true)));
    m_direction->setObjectName("ChkDirection");
    m_direction->setChecked(true);
    connect(m_direction, &QCheckBox::toggled, this,
            [this](bool on) { m_direction->setText(Qs(app::InterfaceBranchDialog::DirectionCaption(on))); });
    bottom->addWidget(m_direction);
    bottom->addStretch();
    // Ok receives the displayed order of the right-hand list and a callback to drop the hourglass
    // early. The dialog closes only when it returns true.
    AddButton(bottom, this, "cmdOK", "OK", [this] {
        Pull();
        BusyPointer busy;
        if (m_core.Ok(m_prompt, ShownOrder(m_right), [&busy] { busy.Release(); })) accept();
    });
    AddButton(bottom, this, "cmdCancel", "Cancel", [this] { reject(); });
    // Cancel, the window frame and Escape ask before rolling back.
    SetCancel([this] { return m_core.Cancel(m_prompt); });
    layout->addLayout(bottom);
    // QDialog emits rejected only when the dialog ends by rejection, so Abandon does not run after
    // OK. Guarded keeps an error in it from escaping the slot.
    connect(this, &QDialog::rejected, this, [this] {
        Guarded(m_prompt, app::MsgIcon::None, [this] { m_core.Abandon(); });
    });
    // The first fill comes before the load error is reported, so the form is complete by the time
    // the message box opens.
    Show();
    if (!m_core.loadError.empty()) m_prompt.MessageBox(m_core.loadError);
}

// Copies everything the user can change into m_core: filter, selection marks, directions,
// settings. Call it before any m_core operation that depends on them, and before Show.
void InterfaceBranchForm::Pull() {
    PullFilter(m_core.filter, m_method->currentIndex(), m_combos);
    MarkRows(m_left, m_core.candidates);
    MarkRows(m_right, m_core.selected);
    for (int i = 0; i < m_right->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_right->topLevelItem(i);
        // The item carries the index of its entry in m_core.selected, so ticks reach the right
        // branch even if the display order differs from the vector's. The bound check skips an
        // index past the end.
        const int index = item->data(0, Qt::UserRole).toInt();
        if (index < static_cast<int>(m_core.selected.size()))
            m_core.selected[static_cast<std::size_t>(index)].direction = item->checkState(0) == Qt::Checked;
    }
    // The penalty travels as raw text; nothing is parsed or checked at this point.
    m_core.penalty = m_penalty->text().toStdString();
    m_core.commitment = m_commit->isChecked();
    m_core.dispatch = m_dispatch->isChecked();
    m_core.defaultDirection = m_direction->isChecked();
}

// Redraws the two lists and their labels only; penalty, check boxes and filters keep what the user
// entered. Not to be confused with QWidget::show.
void InterfaceBranchForm::Show() {
    FillRows(m_left, BranchCells(m_core.candidates, false));
    std::vector<bool> checks;
    for (const auto& r : m_core.selected) checks.push_back(r.direction);
    FillRows(m_right, BranchCells(m_core.selected, true), &checks);
    m_leftLabel->setText(Qs(m_core.LeftLabel()));
    m_rightLabel->setText(Qs(m_core.RightLabel()));
}

// ---------------------------------------------------------------- monthly

MonthlyLimitForm::MonthlyLimitForm(QWidget* parent, tq::db::Connection& db, const std::string& name,
                                   std::optional<long long> creationId, app::Prompt& prompt)
    : CancelGuardedDialog(parent), m_prompt(prompt), m_core(db, name, creationId, prompt) {
    setObjectName("frmEditInterface");
    setWindowTitle("Interface Limit Schedule Editor");
    resize(1200, 420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Qs(m_core.Caption())));
    // Fourteen columns: Year, Mode and the twelve months. Rows are added by Show.
    m_grid = new QTableWidget(0, 14);
    m_grid->setObjectName("DataGrid1");
    QStringList headers{"Year", "Mode"};
    for (const char* m : kMonthCaptions) headers << m;
    m_grid->setHorizontalHeaderLabels(headers);
    // Cells are never edited in place. A double-click passes the position to m_core.EditCell, and
    // Show then redraws the result.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each month (grid width - the Year column's width - 1050 twips) / 12 wide.
    std::vector<double> monthShares(14, 1.0 / 12);
    // Year and Mode get no share of their own. The reserved width is the Year column plus 1050 /
    // 15 = 70 pixels, at 15 twips to the pixel. With a Year column of 100 pixels and a grid of
    // 1370, each month gets (1370 - 170) / 12 = 100.
    monthShares[0] = monthShares[1] = -1;
    KeepColumnShares(m_grid, monthShares, m_grid->columnWidth(0) + 1050 / 15);
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        m_core.EditCell(m_prompt, row, column);
        Show();
    });
    // A double-click on the row header passes column -1, a value no cell can have, so EditCell can
    // tell it from a double-click on a cell.
    connect(m_grid->verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int row) {
        m_core.EditCell(m_prompt, row, -1);
        Show();
    });
    auto* bottom = new QHBoxLayout;
    AddButton(bottom, this, "cmdAdd", "&Add", [this] {
        m_core.Add(m_prompt);
        Show();
    });
    AddButton(bottom, this, "cmdDelete", "&Delete", [this] {
        // currentRow() is -1 when no cell is current, and that value is passed on as it is.
        Guarded(m_prompt, app::MsgIcon::None, [this] { m_core.Delete(m_prompt, m_grid->currentRow()); });
        Show();
    });
    bottom->addStretch();
    AddButton(bottom, this, "cmdOK", "OK", [this] {
        // Ok gives no result to test, so the dialog closes unless it throws.
        m_core.Ok();
        accept();
    });
    AddButton(bottom, this, "cmdCancel", "Cancel", [this] { reject(); });
    // Cancel, the window frame and Escape ask before rolling back; an error
    // is told as "<number>: <description>" and keeps the dialog open.
    SetCancel([this] {
        try {
            return m_core.Cancel(m_prompt);
        } catch (const std::exception& e) {
            m_prompt.MessageBox(std::to_string(app::ErrorNumber(e)) + ": " + app::ErrorDescription(e));
            return false;
        }
    });
    layout->addLayout(bottom);
    connect(this, &QDialog::rejected, this, [this] {
        Guarded(m_prompt, app::MsgIcon::None, [this] { m_core.Abandon(); });
    });
    Show();
}

// Rebuilds the whole grid from m_core. setRowCount drops surplus rows, and setItem deletes the
// item it replaces, so repeated calls do not pile up items.
void MonthlyLimitForm::Show() {
    const auto& rows = m_core.Rows();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        m_grid->setItem(r, 0, new QTableWidgetItem(QString::number(row.year)));
        m_grid->setItem(r, 1, new QTableWidgetItem(Qs(row.mode)));
        // The two leading columns shift the months: v[0] lands in column 2 under "Jan", v[11] in
        // column 13 under "Dec".
        for (int m = 0; m < 12; ++m) m_grid->setItem(r, 2 + m, new QTableWidgetItem(Number(row.v[m])));
    }
}

// ---------------------------------------------------------------- hourly

HourlyLimitForm::HourlyLimitForm(QWidget* parent, tq::db::Connection& db, const std::string& name,
                                 app::Prompt& prompt)
    : CancelGuardedDialog(parent), m_prompt(prompt), m_core(db, name, prompt) {
    setObjectName("frmHourlyInterfaceLimit");
    setWindowTitle("Hourly Interface Limit");
    resize(1340, 420);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(Qs(m_core.Caption())));
    m_grid = new QTableWidget(0, 26);
    m_grid->setObjectName("DataGrid1");
    QStringList headers{"Date", "Mode"};
    // Captions count from 1 while the values count from 0, so "Hour1" heads h[0] and "Hour24"
    // heads h[23].
    for (int h = 1; h <= 24; ++h) headers << QString("Hour%1").arg(h);
    m_grid->setHorizontalHeaderLabels(headers);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The date 10 % of the grid's width, the mode and every hour 5 %.
    std::vector<double> shares(26, 0.05);
    // The shares add up to 0.10 + 25 × 0.05 = 1.35, more than the grid's width, so the columns run
    // past its edge and it scrolls sideways. At 1000 pixels the date gets 100 and each other
    // column 50.
    shares[0] = 0.10;
    KeepColumnShares(m_grid, shares);
    layout->addWidget(m_grid, 1);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        m_core.EditCell(m_prompt, row, column);
        Show();
    });
    connect(m_grid->verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int row) {
        m_core.EditCell(m_prompt, row, -1);
        Show();
    });
    auto* bottom = new QHBoxLayout;
    AddButton(bottom, this, "cmdAdd", "Add", [this] {
        m_core.Add(m_prompt);
        Show();
    });
    AddButton(bottom, this, "cmdDelete", "Delete", [this] {
        // As in the monthly grid, the row may be -1 when nothing is current. Show runs afterwards
        // even if the deletion failed.
        Guarded(m_prompt, app::MsgIcon::None, [this] { m_core.Delete(m_grid->currentRow()); });
        Show();
    });
    bottom->addStretch();
    AddButton(bottom, this, "cmdOK", "OK", [this] {
        m_core.Ok();
        accept();
    });
    AddButton(bottom, this, "cmdCancel", "Cancel", [this] { reject(); });
    // Cancel, the window frame and Escape ask; No saves as OK does.
    SetCancel([this] { return m_core.Cancel(m_prompt); });
    layout->addLayout(bottom);
    // Reached only by rejection; the OK path ends with accept and skips Abandon.
    connect(this, &QDialog::rejected, this, [this] {
        Guarded(m_prompt, app::MsgIcon::None, [this] { m_core.Abandon(); });
    });
    Show();
}

// Same full rebuild as the monthly grid, with the date already held as text.
void HourlyLimitForm::Show() {
    const auto& rows = m_core.Rows();
    m_grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const auto& row = rows[static_cast<std::size_t>(r)];
        m_grid->setItem(r, 0, new QTableWidgetItem(Qs(row.date)));
        m_grid->setItem(r, 1, new QTableWidgetItem(Qs(row.mode)));
        for (int h = 0; h < 24; ++h) m_grid->setItem(r, 2 + h, new QTableWidgetItem(Number(row.h[h])));
    }
}

// ---------------------------------------------------------------- new interface

std::optional<NewInterfaceAnswer> AskNewInterface(QWidget* parent) {
    // The dialog lives on the stack and owns its widgets through the layout, so they are all
    // released on return.
    QDialog d(parent);
    d.setObjectName("frmNewInterface");
    d.setWindowTitle("New Interface");
    auto* layout = new QGridLayout(&d);
    auto* name = new QLineEdit;
    name->setObjectName("txtName");
    auto* monitored = new QCheckBox("Monitored");
    monitored->setObjectName("Check1");
    layout->addWidget(new QLabel("Name:"), 0, 0);
    layout->addWidget(name, 0, 1);
    layout->addWidget(monitored, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // Explicit captions replace the button texts the platform style or a translation would supply.
    buttons->button(QDialogButtonBox::Ok)->setObjectName("cmdOK");
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cmdCancel");
    buttons->button(QDialogButtonBox::Cancel)->setText("Cancel");
    layout->addWidget(buttons, 2, 0, 1, 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // Cancel, Escape and closing the window all give nullopt. An accepted dialog returns its name
    // even when that is empty, so the caller has to deal with an empty name. The fields can still
    // be read because d outlives exec().
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    // Only spaces are cut from the ends of the name; a tab stays part of it.
    return NewInterfaceAnswer{std::string(TrimBlanks(name->text().toStdString())), monitored->isChecked()};
}

}  // namespace tq::ui
