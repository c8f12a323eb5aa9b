/*
 * A six-tab dialog edits one thermal unit whose data lives in m_editor: the fields in f, the
 * choice lists, the monthly schedules and the maintenance windows. Push copies that state into the
 * widgets and Pull copies the widgets back. Handlers that change fields follow the order Pull,
 * editor call, Push, so that typed text is not lost and the new values appear. Text and Check
 * record which widget belongs to which field, so both directions can loop over the pairs. The tabs
 * have to be built before the first Push, as it touches widgets on each of them.
 */
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/core/shell/ShellHost.h"
#include "app/core/units/UnitFieldText.h"
#include "app/prompt/Prompt.h"
#include "common/NumberText.h"
#include "app/ui/network/NetworkUi.h"
#include "app/ui/network/NetworkWidgets.h"
#include "app/ui/shell/FitColumns.h"
#include "app/ui/units/UnitFormsImpl.h"

namespace tq::ui {

namespace {

// Gives unpadded month/day/year, such as 12/1/2030, or an empty string for an invalid date.
QString DateText(const OleDateTime& d) {
    return d.IsValid() ? QString("%1/%2/%3").arg(d.GetMonth()).arg(d.GetDay()).arg(d.GetYear()) : QString();
}

// Refills a list and selects by position. The ids are not stored in the box, so the matching field
// holds an index into items, with -1 for no choice.
void Fill(QComboBox* box, const std::vector<std::pair<long long, std::string>>& items, int selected) {
    box->clear();
    for (const auto& [id, text] : items) box->addItem(Q(text));
    box->setCurrentIndex(selected);
}

}  // namespace

ThermalGeneratorForm::ThermalGeneratorForm(UnitsEnv& env)
    : CancelGuardedDialog(env.parent), m_env(env), m_editor(env.context, env.prompt) {
    setObjectName("ThermalGenerator");
    setWindowTitle("Thermal Generator Editor");
    m_loaded = Guarded(env.prompt, app::MsgIcon::None, [&] { m_loaded = m_editor.Load(); }) && m_editor.InEdit();
    // Without an open edit no tab or button is created, so Push, Pull and the other methods that
    // use the widgets must not be called on such a form.
    if (!m_loaded) return;
    setWindowTitle(Q(m_editor.Caption()));
    auto* layout = new QVBoxLayout(this);
    // The order of the tabs matters twice. BidsTab has to run before FuelSwitchTab, which appends
    // to the m_blockFields entries that BidsTab assigns, and the Use Inc. Bid handler knows the
    // bids page by its index, 1.
    m_tabs = new QTabWidget;
    m_tabs->setObjectName("SSTab1");
    m_tabs->addTab(GeneralTab(), "General Info");
    // The doubled ampersand shows as one; a single one would mark a shortcut key.
    m_tabs->addTab(BidsTab(), "Heat Rates && Bids");
    m_tabs->addTab(MonthlyTab(), "Monthly Variable");
    m_tabs->addTab(MaintenanceTab(), "Maintenance");
    m_tabs->addTab(FuelSwitchTab(), "Fuel Switch");
    m_tabs->addTab(StartupTab(), "Start-up Cost");
    layout->addWidget(m_tabs, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    AddButton(row, this, "cmdApply", "OK", [this] { Ok(); });
    AddButton(row, this, "cmdClose", "Cancel", [this] { reject(); });
    // Cancel, the window frame and Escape ask before the edit is undone.
    SetCancel([this] {
        // Brings the last typed values into m_editor before its Cancel decides what to do.
        Pull();
        return m_editor.Cancel();
    });
    layout->addLayout(row);
    // First fill of the widgets. The schedule grid has no rows before this, so its first row can
    // be made current only afterwards.
    Push();
    KeepCurrentRow(m_schedule, 0);
    resize(900, 600);
}

// Creates a box and ties it to a string field by address. The field must stay at that address as
// long as the form lives, because Push and Pull go through the pointer and Ok compares it with
// FailedField(). A string in a container that reallocates would break this.
QLineEdit* ThermalGeneratorForm::Text(std::string* field, const char* name) {
    auto* box = new QLineEdit;
    box->setObjectName(name);
    m_texts.emplace_back(field, box);
    return box;
}

// Does for a bool field what Text does for a string, with the same need for a fixed address.
QCheckBox* ThermalGeneratorForm::Check(bool* field, const char* caption, const char* name) {
    auto* box = new QCheckBox(caption);
    box->setObjectName(name);
    m_checks.emplace_back(field, box);
    return box;
}

// Pulls before the other form opens, because callers may Push afterwards, and that would overwrite
// typed but unsaved text with the older field values. The members are moved into the request, so
// the lambda can serve for one call only.
void ThermalGeneratorForm::OpenNamed(const char* form, const char* caption,
                                     std::vector<std::pair<std::string, std::string>> members) {
    Pull();
    Guarded(m_env.prompt, app::MsgIcon::None,
            [&] { m_env.openers.Open(app::FormRequest{form, caption, std::move(members)}, m_env.prompt); });
}

QWidget* ThermalGeneratorForm::GeneralTab() {
    app::ThermalFields& f = m_editor.f;
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    auto* a = new QFormLayout;
    a->addRow("Name:", Text(&f.name, "TxtUnitName"));
    a->addRow("SubType:", Text(&f.subType, "TxtType"));
    a->addRow("Long ID:", Text(&f.longId, "TxtUnitLongID"));
    a->addRow("Long Name:", Text(&f.longName, "TxtUnitLongName"));
    a->addRow("Bus:", Text(&f.bus, "txtBus"));
    a->addRow("Unit ID:", Text(&f.unitId, "TxtUnitID"));
    a->addRow("Initial Dispatch (MW):", Text(&f.initialDispatch, "TxtInitD"));
    auto* cap = Text(&f.capacity, "TxtCAP");
    // The box is shown-only but still registered through Text, so Push fills it and Pull writes
    // the same text back.
    ShowOnly(cap);
    a->addRow("Capacity (MW):", cap);
    m_dev = new QComboBox;
    m_dev->setObjectName("cmbDev");
    a->addRow("Development Status:", m_dev);
    m_commission = new DateField;
    m_commission->setObjectName("DTPicker1");
    m_commission->SetEmptyAllowed(true);
    m_retirement = new DateField;
    m_retirement->setObjectName("DTPicker2");
    m_retirement->SetEmptyAllowed(true);
    a->addRow("Commission Date:", m_commission);
    a->addRow("Retirement Date:", m_retirement);
    grid->addLayout(a, 0, 0);
    auto* b = new QFormLayout;
    b->addRow("Ramping Up Rate (MW/hr):", Text(&f.rampRate, "TxtRampRate"));
    b->addRow("Ramping Down Rate (MW/hr):", Text(&f.rampDownRate, "TxtRampDownRate"));
    b->addRow("Spinning Reserve (MW):", Text(&f.spinMW, "TxtSpinMW"));
    b->addRow("Summer Capacity Multiplier:", Text(&f.summer, "TxtSummer"));
    b->addRow("Outage Duration (hr):", Text(&f.outageDuration, "TxtOutDur"));
    b->addRow("Forced Outage Rate:", Text(&f.forcedOutageRate, "TxtFOR"));
    for (auto* c : {Check(&f.inService, "In Service", "chkService"), Check(&f.mustRun, "Must Run*", "chkMustRun"),
                    Check(&f.saveToBinary, "Save To Binary", "chkSaveToBinary"),
                    Check(&f.cogen, "Co-Generation", "chkCogen"), Check(&f.quickStart, "Quick Start", "chkQuickStart")})
        b->addRow(c);
    grid->addLayout(b, 0, 1);

    auto* areaBox = new QGroupBox("Commitment Area");
    auto* areaRow = new QHBoxLayout(areaBox);
    m_area = new QComboBox;
    m_area->setObjectName("cmbArea");
    areaRow->addWidget(new QLabel("Area Name:"));
    areaRow->addWidget(m_area, 1);
    // OpenNamed pulls while list and combo still agree. After RefreshAreas the selected position
    // may mean another area, so Push has to rebuild the combo before anything pulls again. The New
    // fuel button follows the same order.
    AddButton(areaRow, this, "cmdNewArea", "New Area", [this] {
        OpenNamed("frmLoadArea", "New Area");
        m_editor.RefreshAreas();
        Push();
    });
    grid->addWidget(areaBox, 1, 0);
    auto* fuelBox = new QGroupBox("Fuel");
    auto* fuelRow = new QHBoxLayout(fuelBox);
    m_fuel = new QComboBox;
    m_fuel->setObjectName("cmbFuel");
    fuelRow->addWidget(new QLabel("Default Fuel:"));
    fuelRow->addWidget(m_fuel, 1);
    AddButton(fuelRow, this, "cmdNewFuel", "New ", [this] {
        OpenNamed("AllFuelEditForm", "New ");
        m_editor.RefreshFuels();
        Push();
    });
    AddButton(fuelRow, this, "cmdCost", "Cost", [this] {
        // This Pull is needed although OpenNamed pulls as well: ShownFuel and the FuelCostMembers
        // argument are both evaluated before OpenNamed starts. With no fuel shown the button does
        // nothing.
        Pull();
        if (!m_editor.ShownFuel()) return;
        OpenNamed("FuelCostForm", "Cost", m_editor.FuelCostMembers());
    });
    grid->addWidget(fuelBox, 1, 1);
    auto* emission = new QGroupBox("Emission");
    auto* emissionRow = new QHBoxLayout(emission);
    AddButton(emissionRow, this, "cmdEmission", "Emission Data", [this] {
        Pull();
        if (!m_editor.ShownFuel()) return;
        OpenNamed("frmEmissionRate", "Emission Data", {{"setType", "1"}});
    });
    // Unlike Cost and Emission Data, this needs no chosen fuel. The unit's key travels as decimal
    // text in the request.
    AddButton(emissionRow, this, "cmdMultiFuel", "Define Multiple Fuel Options", [this] {
        OpenNamed("frmGenMultiFuel", "Define Multiple Fuel Options",
                  {{"GeneratorKey", std::to_string(m_editor.Key())}});
    });
    grid->addWidget(emission, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    return page;
}

QWidget* ThermalGeneratorForm::BidsTab() {
    app::ThermalFields& f = m_editor.f;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* top = new QGridLayout;
    m_numBlock = new QComboBox;
    m_numBlock->setObjectName("cmbNumBlock");
    // Entry 0 reads 1, so an index is the block count less one: 5 blocks are entry 4.
    for (int i = 1; i <= 7; ++i) m_numBlock->addItem(QString::number(i));
    top->addWidget(new QLabel("Number of Capacity Blocks:"), 0, 0);
    top->addWidget(m_numBlock, 0, 1);
    top->addWidget(new QLabel("Min. Capacity (MW) * :"), 1, 0);
    top->addWidget(Text(&f.minCap, "txtMinCap"), 1, 1);
    top->addWidget(new QLabel("Min. Fuel Input (MMBtu) * :"), 2, 0);
    top->addWidget(Text(&f.minFuel, "txtMinFuel"), 2, 1);
    top->addWidget(new QLabel("Min. Input Bid ($):"), 3, 0);
    // Slot 1 of m_bidFields is the minimum input bid, which takes the place of a base bid for the
    // first block. The loop below fills slots 2 to 7.
    m_bidFields[1] = Text(&f.minInputBid, "txtMinInputBid");
    top->addWidget(m_bidFields[1], 3, 1);
    // This box and the template and reserve lists are not registered; Push and Pull deal with them
    // by name.
    m_useTemplate = new QCheckBox("Use I/O Curve Template");
    m_useTemplate->setObjectName("ChkIOTemplate");
    m_template = new QComboBox;
    m_template->setObjectName("cmbIOTemplate");
    top->addWidget(m_useTemplate, 0, 2);
    top->addWidget(new QLabel("Template ID:"), 1, 2);
    top->addWidget(m_template, 1, 3);
    top->addWidget(Check(&f.useBid, "Use Inc. Bid", "ChkUseBid"), 2, 2);
    m_reserve = new QComboBox;
    m_reserve->setObjectName("cmdReserveType");
    for (const std::string& r : app::ReserveTypes()) m_reserve->addItem(Q(r));
    top->addWidget(new QLabel("Reserve Type Provided:"), 3, 2);
    top->addWidget(m_reserve, 3, 3);
    layout->addLayout(top);

    auto* blocks = new QGridLayout;
    const char* heads[] = {"", "Block Cap.", "Accrued Cap.", "Incremental Heat Rate", "Base Bid"};
    for (int c = 0; c < 5; ++c) blocks->addWidget(new QLabel(heads[c]), 0, c);
    // Arrays are indexed by block number, while the grid row is one less because the headings take
    // row 0: Block 2 sits in row 1 and Block 7 in row 6.
    for (int i = 2; i <= 7; ++i) {
        const auto k = static_cast<std::size_t>(i);
        blocks->addWidget(new QLabel(QString("Block %1*").arg(i)), i - 1, 0);
        auto* capBox = Text(&f.incCap[k], "TxtCapacity");
        auto* hr = Text(&f.heatRate[k], "TxtHeatRate");
        // Accrued capacity is a result, not input, so the box stays out of m_texts. ShowCapacities
        // writes it and Pull does not read it.
        m_accrued[i] = new QLineEdit;
        m_accrued[i]->setObjectName("TxtAccCap");
        ShowOnly(m_accrued[i]);
        m_bidFields[i] = Text(&f.baseBid[k], "TxtBaseBid");
        // This assignment discards whatever the entry held, so it must come before FuelSwitchTab
        // adds its boxes for the same block.
        m_blockFields[i] = {capBox, hr};
        blocks->addWidget(capBox, i - 1, 1);
        blocks->addWidget(m_accrued[i], i - 1, 2);
        blocks->addWidget(hr, i - 1, 3);
        blocks->addWidget(m_bidFields[i], i - 1, 4);
        // Runs when the user presses Enter or leaves the box, not at each keystroke. Showing just
        // the accrued boxes avoids refilling the whole form while the user moves from field to
        // field.
        connect(capBox, &QLineEdit::editingFinished, this, [this] {
            Pull();
            m_editor.UpdateAccrued();
            ShowCapacities();
        });
    }
    layout->addLayout(blocks);
    auto* times = new QFormLayout;
    times->addRow("Minimum Up Time (hr):", Text(&f.mut, "TxtMUT"));
    times->addRow("Minimum Down Time (hr):", Text(&f.mdt, "TxtMDT"));
    times->addRow("Bid Minimum Up Time (hr):", Text(&f.mutBid, "TxtMUTBid"));
    times->addRow("Bid Minimum Down Time (hr):", Text(&f.mdtBid, "TxtMDTBid"));
    layout->addLayout(times);
    auto* row = new QHBoxLayout;
    AddButton(row, this, "cmdDefaultBid", "Default Base Bid", [this] {
        Pull();
        m_editor.DefaultBaseBid();
        Push();
    });
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();

    // The combo already has its new index when activated arrives, so Pull stores the new count in
    // f.numBlock before SetBlockCount is called; the earlier count can't be read from that field
    // there. Push changes the combo by code, which does not raise activated, so this handler isn't
    // entered again.
    connect(m_numBlock, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        Pull();
        m_editor.SetBlockCount(index + 1);
        Push();
    });
    // Ticking sets just the flag, and Push then unlocks the template list through
    // ApplyBlockEnables; a curve is applied once a template is picked there. Unticking hands the
    // change to ClearTemplate.
    connect(m_useTemplate, &QCheckBox::clicked, this, [this](bool on) {
        Pull();
        if (on)
            m_editor.f.useTemplate = true;
        else
            m_editor.ClearTemplate();
        Push();
    });
    connect(m_template, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // Entry 0 is the "None" line that Push adds, and it has no template number to apply.
        if (index <= 0) return;
        Pull();
        m_editor.ApplyTemplate(m_template->itemText(index).toLongLong());
        Push();
    });
    // Check keeps its boxes in m_checks alone, so this one is found again by object name to give
    // it a handler. The box must have been created above, or the loop would connect nothing.
    for (const auto& [field, box] : m_checks)
        if (box->objectName() == "ChkUseBid")
            connect(box, &QCheckBox::clicked, this, [this](bool on) {
                Pull();
                // The second argument tells the editor whether the bids page, index 1 in the order
                // of addTab calls, is the one on screen.
                m_editor.UseBidChecked(on, m_tabs && m_tabs->currentIndex() == 1);
                Push();
            });
    return page;
}

QWidget* ThermalGeneratorForm::MonthlyTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    m_costType = new QComboBox;
    m_costType->setObjectName("cmbCostType");
    for (const app::ScheduleType& t : m_editor.Schedules().Types()) m_costType->addItem(Q(t.text));
    top->addWidget(new QLabel("Select a cost type:"));
    top->addWidget(m_costType);
    top->addStretch();
    m_scheduleCaption = new QLabel;
    top->addWidget(m_scheduleCaption);
    layout->addLayout(top);
    m_schedule = new QTableWidget(0, 13);
    m_schedule->setObjectName("costDataGrid");
    // The grid has 13 columns, the year and twelve months. If fewer than twelve month names are
    // supplied, blank headings fill the rest.
    QStringList heads{"Year"};
    for (const std::string& m : m_env.context.MonthNames) heads << Q(m);
    while (heads.size() < 13) heads << QString();
    m_schedule->setHorizontalHeaderLabels(heads);
    m_schedule->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_schedule->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Each month (grid width - 400 twips) / 13 wide.
    std::vector<double> monthShares(13, 1.0 / 13);
    monthShares[0] = -1;
    // Integer division turns the 400 twips into 26 pixels.
    KeepColumnShares(m_schedule, monthShares, 400 / 15);
    layout->addWidget(m_schedule, 1);
    auto* row = new QHBoxLayout;
    // A reopened grid stands on its first row (the Year 0 row), as after
    // opening the editor and choosing a type.
    AddButton(row, this, "costADD", "&Add", [this] {
        const bool added = m_editor.Schedules().Add();
        ShowSchedules();
        if (added) KeepCurrentRow(m_schedule, 0);
    });
    AddButton(row, this, "costDEL", "&Delete", [this] {
        // Grid row r is index r in Rows(), so the current row can be passed directly; it is -1
        // when there is none. When nothing is deleted the current row is not moved to the top.
        const bool deleted = m_editor.Schedules().Delete(m_schedule->currentRow());
        ShowSchedules();
        if (deleted) KeepCurrentRow(m_schedule, 0);
    });
    row->addStretch();
    layout->addLayout(row);
    connect(m_costType, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // ShowSchedules sets the combo from Selected() afterwards, so if the selection did not
        // take effect the box goes back to the type whose rows are shown.
        Guarded(m_env.prompt, app::MsgIcon::None, [&] { m_editor.Schedules().Select(index); });
        ShowSchedules();
        KeepCurrentRow(m_schedule, 0);
    });
    connect(m_schedule, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        // Pulls so that the caption text built from f.name uses the name as it now stands in the
        // box.
        Pull();
        m_editor.Schedules().DoubleClick(r, c, "Unit: '" + m_editor.f.name + "'");
        ShowSchedules();
    });
    connect(m_schedule->verticalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int r) {
        Pull();
        // A double-click on the row header has no column, so -1 is passed; cells pass 0 for the
        // year and 1 to 12 for the months.
        m_editor.Schedules().DoubleClick(r, -1, "Unit: '" + m_editor.f.name + "'");
        ShowSchedules();
    });
    return page;
}

// Redraws combo, caption and grid from the schedules object. It leaves the choice of current row
// to its callers, which put it on the first row after an add, a delete or a change of type.
void ThermalGeneratorForm::ShowSchedules() {
    app::MonthlySchedules& s = m_editor.Schedules();
    m_costType->setCurrentIndex(s.Selected());
    m_scheduleCaption->setText(Q(s.Caption()));
    m_schedule->setRowCount(static_cast<int>(s.Rows().size()));
    for (int r = 0; r < static_cast<int>(s.Rows().size()); ++r) {
        const app::ScheduleRow& row = s.Rows()[static_cast<std::size_t>(r)];
        m_schedule->setItem(r, 0, new QTableWidgetItem(QString::number(row.year)));
        // Months count from 0 and column 0 is the year, so month 0 goes to column 1 and month 11
        // to column 12.
        for (int m = 0; m < 12; ++m) m_schedule->setItem(r, m + 1, new QTableWidgetItem(Q(row.MonthText(m))));
    }
}

// Builds the maintenance page. The headings, the nine width shares, the cells written by
// ShowWindows and the values of MaintColumn must all follow one column order, since they are
// matched by position alone.
QWidget* ThermalGeneratorForm::MaintenanceTab() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Maintenance Information"));
    QStringList heads;
    for (const std::string& h : app::MaintenanceHeaders()) heads << Q(h);
    m_windows = new QTableWidget(0, heads.size());
    m_windows->setObjectName("mtnDataGrid1");
    m_windows->setHorizontalHeaderLabels(heads);
    m_windows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_windows->setSelectionBehavior(QAbstractItemView::SelectRows);
    KeepColumnShares(m_windows, {0.12, 0.12, 0.09, 0.08, 0.12, 0.10, 0.12, 0.10, 0.11});
    left->addWidget(m_windows, 1);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    AddButton(right, this, "mtnADD", "&Add", [this] {
        m_editor.Windows().Add();
        ShowWindows();
        // AddedRow can be made current only after ShowWindows has created that row.
        KeepCurrentRow(m_windows, m_editor.Windows().AddedRow());
    });
    AddButton(right, this, "mtnDEL", "&Delete", [this] {
        m_editor.Windows().Delete(m_windows->currentRow());
        ShowWindows();
    });
    // The flag belongs to the windows object rather than to ThermalFields, so Push and Pull copy
    // it separately from the registered boxes.
    m_sync = new QCheckBox("Synchronize Maintenance Schedule with Maintenance Window");
    m_sync->setObjectName("chkSync");
    left->addWidget(m_sync);
    auto* note = new QTextEdit;
    note->setObjectName("txtMaintInfo");
    note->setReadOnly(true);
    note->setPlainText(Q(app::MaintenanceNote()).replace("\r\n", "\n"));
    note->setMaximumWidth(220);
    right->addWidget(note, 1);
    layout->addLayout(right);
    connect(m_windows, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) {
        // The clicked column number is cast straight to MaintColumn, so moving a grid column means
        // changing the enum with it.
        m_editor.Windows().DoubleClick(r, static_cast<app::MaintColumn>(c));
        ShowWindows();
    });
    return page;
}

// Redraws the windows with grid row r equal to index r in Rows(), which deletion and double-clicks
// depend on. Invalid dates come out as blank cells.
void ThermalGeneratorForm::ShowWindows() {
    const auto& rows = m_editor.Windows().Rows();
    m_windows->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const app::MaintenanceRow& w = rows[static_cast<std::size_t>(r)];
        const QString cells[] = {DateText(w.windowStart),  DateText(w.windowEnd),       QString::number(w.duration),
                                 Q(w.option),              DateText(w.maintStart),      QString::number(w.maintStartHour),
                                 DateText(w.maintEnd),     QString::number(w.maintEndHour),
                                 Q(SingleText(w.deratedCap))};
        for (int c = 0; c < 9; ++c) m_windows->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    KeepCurrentRow(m_windows);
}

// Builds the fuel switch page. It must run after BidsTab, whose vectors of block boxes it extends.
QWidget* ThermalGeneratorForm::FuelSwitchTab() {
    app::ThermalFields& f = m_editor.f;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    auto* prim = new QLineEdit;
    prim->setObjectName("TxtPrimFuelName");
    ShowOnly(prim);
    if (const auto fuel = m_editor.ShownFuel()) prim->setText(Q(fuel->second));
    form->addRow("Primary Fuel", prim);
    m_fuel2 = new QComboBox;
    m_fuel2->setObjectName("cmbFuel2");
    form->addRow("Secondary Fuel", m_fuel2);
    form->addRow(Check(&f.fuelSwitch, "Fuel Switching Logic Enabled", "ChkFuelSwitch"));
    form->addRow("Fuel Switch Capacity Multiplier", Text(&f.fswCap, "TxtFSWCap"));
    form->addRow("Fuel Switch Heat Rate Multiplier", Text(&f.fswHR, "TxtFSWHR"));
    form->addRow("Fuel Switch Tolerance ($/MWh)", Text(&f.fswTol, "TxtFSW_TOL"));
    layout->addLayout(form);
    auto* blocks = new QGridLayout;
    blocks->addWidget(new QLabel("Block Cap."), 0, 1);
    blocks->addWidget(new QLabel("Primary Fuel"), 0, 2);
    blocks->addWidget(new QLabel("Secondary Fuel"), 0, 3);
    for (int i = 1; i <= 7; ++i) {
        const auto k = static_cast<std::size_t>(i);
        blocks->addWidget(new QLabel(i == 1 ? QString("Min. Block") : QString("Block %1").arg(i)), i, 0);
        auto* cap = Text(&f.blockCap[k], "txtCapacity2");
        // The block capacities are for display here, yet they are registered, so Push fills them
        // and Pull copies the text back unchanged.
        ShowOnly(cap);
        auto* p = Text(&f.primShare[k], "TxtPrimF");
        auto* s = Text(&f.secdShare[k], "TxtSecdF");
        blocks->addWidget(cap, i, 1);
        blocks->addWidget(p, i, 2);
        blocks->addWidget(s, i, 3);
        // Row 1, the minimum block, stays out of m_blockFields and so is not greyed or blackened
        // by the block count. Rows 2 to 7 join the capacity and heat rate boxes of the same block.
        if (i >= 2) {
            m_blockFields[i].push_back(p);
            m_blockFields[i].push_back(s);
            m_blockFields[i].push_back(cap);
        }
    }
    layout->addLayout(blocks);
    layout->addStretch();
    return page;
}

QWidget* ThermalGeneratorForm::StartupTab() {
    app::ThermalFields& f = m_editor.f;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* treatment = new QGroupBox("Startup Cost Treatment");
    auto* a = new QFormLayout(treatment);
    m_commit = new QComboBox;
    m_commit->setObjectName("cmbCommitType");
    // Patterns are numbered from 1 in f.commitType, so entry 0 stands for type 1 and the handler
    // below adds 1 to the index.
    for (const std::string& p : app::DispatchPatterns()) m_commit->addItem(Q(p));
    a->addRow("Dispatch Pattern:", m_commit);
    a->addRow("Estimated Capacity Factor:", Text(&f.estimatedCF, "TxtEstCF"));
    a->addRow("Startup Cost Allocation Time Period (hr):", Text(&f.stcap, "TxtSCATP"));
    layout->addWidget(treatment);
    auto* calc = new QGroupBox("Start-up Cost Calculation");
    auto* b = new QFormLayout(calc);
    m_startupFuel = new QComboBox;
    m_startupFuel->setObjectName("cmbStartupFuel");
    b->addRow("Start-up Fuel", m_startupFuel);
    b->addRow("Cold-start Cost (MMBTu)", Text(&f.coldStartCost, "txtColdStartCost"));
    b->addRow("Start-up Cost Fixed ($)", Text(&f.startupFixed, "txtStartupCostAdder"));
    b->addRow("Alpha", Text(&f.alpha, "txtStartupAlpha"));
    b->addRow("Bid Startup Cost ($):", Text(&f.startCostBid, "TxtStartCostBid"));
    auto* formula = new QHBoxLayout;
    AddButton(formula, this, "cmdFormula", "Formula", [this] {
        m_env.prompt.MessageBox(app::StartupCostFormula(), app::MsgButtons::OK, app::MsgIcon::Information);
    });
    formula->addStretch();
    b->addRow(formula);
    layout->addWidget(calc);
    layout->addStretch();
    connect(m_commit, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        Pull();
        m_editor.SetCommitType(index + 1);
        Push();
    });
    return page;
}

// Decides which block boxes can be edited, from numBlock, useBid, useTemplate and templateId. With
// numBlock 3, blocks 2 and 3 are on and blocks 4 to 7 are off. It reads the fields and not the
// widgets, so f must be up to date first.
void ThermalGeneratorForm::ApplyBlockEnables() {
    const app::ThermalFields& f = m_editor.f;
    // The boxes of blocks in use are white (shown-only boxes keep their
    // shade); the boxes of blocks above the count are black.
    const auto paint = [](QLineEdit* w, bool on) {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Base,
                         on ? (w->isReadOnly() ? palette.color(QPalette::Window) : QColor(Qt::white)) : QColor(Qt::black));
        w->setPalette(palette);
    };
    for (int i = 2; i <= 7; ++i) {
        const bool on = i <= f.numBlock;
        for (QLineEdit* w : m_blockFields[i]) {
            const bool curve = w->objectName() == "TxtCapacity" || w->objectName() == "TxtHeatRate";
            // While a template is applied, its capacity and heat rate boxes are locked, but the
            // fuel share boxes of a block in use stay open. The test relies on the object names
            // set in BidsTab.
            w->setEnabled(on && !(curve && f.templateId != 0));
            paint(w, on);
        }
        m_bidFields[i]->setEnabled(on && f.useBid);
        m_accrued[i]->setEnabled(on);
        // Colour follows the block count alone: a bid box in use stays white even when useBid is
        // off and the box is disabled.
        paint(m_bidFields[i], on);
        paint(m_accrued[i], on);
    }
    // The minimum input bid belongs to no counted block, so it depends on useBid alone.
    m_bidFields[1]->setEnabled(f.useBid);
    // The count and the template list exclude each other: with the template option on, the count
    // is locked. Without any templates, neither the option nor the list can be used.
    m_numBlock->setEnabled(!f.useTemplate);
    m_template->setEnabled(f.useTemplate && !m_editor.lists.templates.empty());
    m_useTemplate->setEnabled(!m_editor.lists.templates.empty());
}

// Copies the accrued texts for blocks 2 to 7; there is no such box for block 1.
void ThermalGeneratorForm::ShowCapacities() {
    for (int j = 2; j <= 7; ++j) m_accrued[j]->setText(Q(m_editor.f.accrued[static_cast<std::size_t>(j)]));
}

// Writes the editor's state into all tabs, rebuilding the lists because a handler may just have
// refreshed them. The setters used here do not raise the clicked, activated or editingFinished
// signals that the handlers listen to, so a Push does not set off another Pull. Text typed since
// the last Pull is lost.
void ThermalGeneratorForm::Push() {
    app::ThermalFields& f = m_editor.f;
    for (const auto& [field, box] : m_texts) box->setText(Q(*field));
    for (const auto& [field, box] : m_checks) box->setChecked(*field);
    Fill(m_area, m_editor.lists.areas, f.area);
    Fill(m_dev, m_editor.lists.devStatus, f.devStatus);
    Fill(m_fuel, m_editor.lists.fuels, f.fuel);
    Fill(m_fuel2, m_editor.lists.fuels2, f.fuel2);
    m_commission->SetOleDate(f.commission);
    m_retirement->SetOleDate(f.retirement);
    // The fields count from 1 and the entries from 0. A field of 0 becomes index -1, no choice,
    // and Pull turns that back into 0.
    m_numBlock->setCurrentIndex(f.numBlock - 1);
    m_reserve->setCurrentIndex(f.reserveType - 1);
    m_template->clear();
    m_template->addItem("None");
    for (long long id : m_editor.lists.templates) m_template->addItem(QString::number(id));
    // Starts on "None" and moves if the template is found. Template i is entry i + 1: with
    // templates 4 and 9, id 9 selects entry 2. An id that isn't in the list leaves "None"
    // selected.
    m_template->setCurrentIndex(0);
    for (int i = 0; i < static_cast<int>(m_editor.lists.templates.size()); ++i)
        if (m_editor.lists.templates[static_cast<std::size_t>(i)] == f.templateId) m_template->setCurrentIndex(i + 1);
    m_useTemplate->setChecked(f.useTemplate);
    m_commit->setCurrentIndex(f.commitType - 1);
    m_startupFuel->clear();
    for (const std::string& s : m_editor.lists.startupFuels) m_startupFuel->addItem(Q(s));
    // The start-up fuel is kept as text, not as a position, so it is selected by its wording.
    m_startupFuel->setCurrentText(Q(f.startupFuel));
    m_sync->setChecked(m_editor.Windows().synchronize);
    ShowCapacities();
    ApplyBlockEnables();
    ShowSchedules();
    ShowWindows();
}

// Reverse of Push. After an editor call has changed a field that is read here, Push must run
// before the next Pull, or the old widget contents would overwrite the new value. templateId is
// not read from its list; it changes through the editor, as do the accrued capacities, schedule
// rows and window rows.
void ThermalGeneratorForm::Pull() {
    app::ThermalFields& f = m_editor.f;
    for (const auto& [field, box] : m_texts) *field = S(box->text());
    for (const auto& [field, box] : m_checks) *field = box->isChecked();
    // Stores positions in the lists that the last Push used, not ids.
    f.area = m_area->currentIndex();
    f.devStatus = m_dev->currentIndex();
    f.fuel = m_fuel->currentIndex();
    f.fuel2 = m_fuel2->currentIndex();
    f.commission = m_commission->OleDate();
    f.retirement = m_retirement->OleDate();
    f.numBlock = m_numBlock->currentIndex() + 1;
    f.reserveType = m_reserve->currentIndex() + 1;
    f.useTemplate = m_useTemplate->isChecked();
    f.commitType = m_commit->currentIndex() + 1;
    f.startupFuel = S(m_startupFuel->currentText());
    m_editor.Windows().synchronize = m_sync->isChecked();
}

// Saves through the editor and closes on success. closed starts as false, so if the guarded call
// ends before assigning it, the form stays open.
void ThermalGeneratorForm::Ok() {
    Pull();
    bool closed = false;
    Guarded(m_env.prompt, app::MsgIcon::None, [&] { closed = m_editor.Ok(); });
    if (closed) {
        accept();
        return;
    }
    // The form stays open, so the windows grid is drawn again from the rows as Ok left them.
    ShowWindows();
    // The field a check sends the focus to gets it, on its tab (a box on a
    // hidden page cannot take the focus); a disabled box cannot take it.
    if (const std::string* failed = m_editor.FailedField())
        for (const auto& [field, box] : m_texts) {
            // Compares addresses, not texts: FailedField() has to point at the very string in
            // m_editor.f that was registered through Text, or no box matches and the focus stays
            // where it is.
            if (field != failed || !box->isEnabled()) continue;
            for (int t = 0; t < m_tabs->count(); ++t)
                if (m_tabs->widget(t)->isAncestorOf(box)) m_tabs->setCurrentIndex(t);
            box->setFocus(Qt::OtherFocusReason);
            break;
        }
}

}  // namespace tq::ui
