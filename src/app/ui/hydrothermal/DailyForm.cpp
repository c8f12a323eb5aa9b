/*
 * Builds the dialog that edits the day-by-day hydro inputs of the stages, runs the mid-term
 * coordination for one stage and shows the result. The case files are read first into one
 * ScheduleGrid per stage, then the widgets are made, then lambdas are joined to their signals. The
 * lambdas share the grids and the index of the selected stage, and the input table is filled from
 * these. Choosing a stage or an input type refills that table, and a run takes its inputs from the
 * same grids. The inputs go back to their file through the dialog's onUnload hook.
 */
#include "app/ui/hydrothermal/HydroThermalForms.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "app/core/hydrothermal/CoordinationRun.h"
#include "app/core/hydrothermal/RelationEditors.h"
#include "app/core/hydrothermal/ScheduleGrid.h"
#include "app/core/hydrothermal/Stages.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/PublicText.h"
#include "app/ui/hydrothermal/HydroUi.h"
#include "app/ui/shell/GridPlaces.h"
#include "common/db/Statement.h"

namespace tq::ui {

namespace {

namespace hy = app::hydro;
using namespace hydroui;

}  // namespace

// context and prompt are captured by reference in handlers that outlive this call, so the caller
// must keep both alive as long as the dialog. The rest is captured by value: numbers, widget
// pointers and shared_ptrs.
std::unique_ptr<QDialog> MakeDailyForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    auto form = std::make_unique<UnloadingDialog>(parent);
    UnloadingDialog* self = form.get();
    self->setObjectName("frmHydroThermal_MT");
    self->setWindowTitle("Hydro Thermal Daily Coordination");
    // File names are appended without a separator, so the folder has to end in one.
    const std::string folder = CaseFolderOf(context);
    // Held by shared_ptr because the handlers copy their captures: the copies then point at one
    // vector, which lives until the last handler is gone.
    auto stages = std::make_shared<std::vector<hy::StageRecord>>(ReadStagesOrWarn(folder, prompt));
    const int n = static_cast<int>(stages->size());
    const auto plants = hy::ScheduleGrid::ReadPlants(context.CaseConnection);
    std::vector<std::string> names;
    for (const auto& p : plants) names.push_back(p.PlantName);
    auto lt = std::make_shared<hy::ScheduleGrid>();
    // One period per stage here, so period s of lt belongs to stage index s; loadLongTerm relies
    // on that.
    lt->Reset(plants, n);
    // Without the file, lt stays as Reset left it.
    if (std::filesystem::exists(folder + "Selvane_LongtermInput.csv"))
        lt->ReadLongtermInput(hy::ReadCaseFile(folder + "Selvane_LongtermInput.csv"));
    auto days = std::make_shared<std::vector<hy::ScheduleGrid>>(static_cast<size_t>(n));
    // A stage with zero or negative days still gets one period: NumDays 0 gives 1, NumDays 7 gives
    // 7. The grids are sized before the mid-term file is read into them.
    for (int s = 0; s < n; ++s) (*days)[static_cast<size_t>(s)].Reset(plants, std::max(1, (*stages)[static_cast<size_t>(s)].NumDays));
    const std::string midPath = folder + "Selvane_MidtermInput.csv";
    if (std::filesystem::exists(midPath)) hy::ReadMidtermInput(hy::ReadCaseFile(midPath), *days);
    // The stage end storages of the long-term solution; a file that cannot
    // be read whole keeps what was read and leaves the storage grid empty.
    auto storage = std::make_shared<std::map<long, std::vector<float>>>();
    // Starts false, so a missing solution file also leaves the storage grid empty.
    bool storageWhole = false;
    // The map is sorted by plant ID and loses the order of the file; this list keeps it for the
    // grid rows.
    std::vector<std::pair<long, std::vector<float>>> storageRecords;  // file order
    if (std::filesystem::exists(folder + "Selvane_Longterm_Solution.csv")) try {
            *storage = hy::ReadHorizonStorage(hy::ReadCaseFile(folder + "Selvane_Longterm_Solution.csv"), n,
                                              &storageWhole, plants.size(), &storageRecords);
        } catch (const std::exception&) {
            // The reader may have set the flag before it threw.
            storageWhole = false;
        }
    // Index into stages and days, not a stage number. With no stages 0 is out of range too, which
    // is why the handlers test n first.
    auto selected = std::make_shared<int>(0);
    auto outcome = std::make_shared<hy::CoordinationOutcome>();

    auto* v = new QVBoxLayout(self);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel("Stage: ", self));
    auto* stageList = new QComboBox(self);
    stageList->setObjectName("cmbStageNum");
    // Entries stand in the order of stages, so the list index serves directly as the index into
    // stages and days.
    for (const auto& s : *stages) stageList->addItem(QString::number(s.StageNo));
    top->addWidget(stageList);
    top->addWidget(new QLabel("Start Date and End Date: ", self));
    auto* stageDate = new QLabel(self);
    stageDate->setObjectName("lblStageDate");
    top->addWidget(stageDate);
    top->addWidget(new QLabel("Number of Days: ", self));
    auto* stageDays = new QLabel(self);
    stageDays->setObjectName("lblStageNumOfDay");
    top->addWidget(stageDays);
    top->addStretch();
    v->addLayout(top);
    auto* options = new QHBoxLayout;
    auto* blocksLabel = new QLabel("Maximum number of aggregated thermal blocks for each area: ", self);
    blocksLabel->setObjectName("Label1");
    options->addWidget(blocksLabel);
    auto* blocks = new QLineEdit("10", self);
    blocks->setObjectName("txtNumTHBlock");
    blocks->setMaximumWidth(60);
    options->addWidget(blocks);
    auto* delay = new QCheckBox("Cascading Delay", self);
    delay->setObjectName("chkCascadDelay");
    auto* ramp = new QCheckBox("Ramping Rate Constraint", self);
    ramp->setObjectName("chkRampingRate");
    options->addWidget(delay);
    options->addWidget(ramp);
    options->addStretch();
    auto* run = Button(self, options, "cmdRunMTOneStage", "Mid-term Scheduling");
    auto* close = Button(self, options, "cmdClose", "Close");
    v->addLayout(options);
    auto* main = new QTabWidget(self);
    main->setObjectName("sstMain");
    v->addWidget(main, 1);
    auto* status = new QLabel(self);
    status->setObjectName("lblStatus");
    v->addWidget(status);

    auto* inputTab = new QWidget(main);
    auto* iv = new QVBoxLayout(inputTab);
    auto* loadRow = new QHBoxLayout;
    auto* loadLabel = new QLabel("Load long-term stage data as mid-term input data: ", inputTab);
    loadLabel->setObjectName("Label5");
    loadRow->addWidget(loadLabel);
    auto* loadAll = Button(inputTab, loadRow, "cmdLoadLTAllStage", "For All Stages");
    auto* loadOne = Button(inputTab, loadRow, "cmdLoadLTSeleStage", "For Selected Stage");
    loadRow->addStretch();
    iv->addLayout(loadRow);
    auto* typeGroup = AddInputTypes(inputTab, iv);
    auto* input = Table(inputTab, "MSFGStageInput");
    iv->addWidget(input, 1);
    main->addTab(inputTab, "Mid-term Scheduling Data Input");
    auto* storageTab = new QWidget(main);
    auto* sv = new QVBoxLayout(storageTab);
    auto* storageHead = new QHBoxLayout;
    auto* storageUnit = new QLabel("(Unit: kaf)", storageTab);
    storageUnit->setObjectName("Label3");
    storageHead->addWidget(storageUnit);
    storageHead->addStretch();
    auto* storageNotes = Button(storageTab, storageHead, "cmdStageStroageNotes", "?");
    sv->addLayout(storageHead);
    QObject::connect(storageNotes, &QPushButton::clicked, self, [&prompt] {
        prompt.MessageBox("- In mid-term hydro thermal scheduling, each stage stroage volumes of hydro plants \r\n"
                          "  are based on the solution of long-term hydro thermal scheduling.",
                          app::MsgButtons::OK, app::MsgIcon::Information);
    });
    auto* storageGrid = Table(storageTab, "MSFGStorage");
    FixColumns(storageGrid);
    sv->addWidget(storageGrid, 1);
    main->addTab(storageTab, "Initial and Ending Storage");
    // The input and storage tabs hold indexes 0 and 1; the 2 handed to RunCoordination along with
    // main is the next one.
    const SolutionTabs solution = AddSolutionTabs(main, "MWH", "Mid-term Scheduling Solution");
    QButtonGroup* resultGroup = solution.types;
    QTableWidget* hydroResult = solution.hydro;
    QTableWidget* transfers = solution.transfers;
    QTableWidget* thermal = solution.thermal;

    // Storage at the start and end of every stage, from the long-term
    // solution: one row per plant, the records in the first rows in file order.
    if (storageWhole) {
        std::map<long, std::pair<QString, QString>> info;  // PlantID -> name, StartVolume as a Single
        db::Statement st(context.CaseConnection, "SELECT PlantID, PlantName, StartVolume FROM HydroPlant ORDER BY PlantID");
        while (st.Step())
            info.emplace(static_cast<long>(st.GetInt64(0)),
                         std::make_pair(Q(st.GetText(1)), Q(app::GeneralSingle(static_cast<float>(st.GetDouble(2))))));
        std::vector<QStringList> rows;
        for (const auto& [id, values] : storageRecords) {
            auto it = info.find(id);
            QStringList row;
            // A record whose plant is not in the database gets two blank cells, so that its stage
            // values stay under their headings.
            if (it != info.end()) row << it->second.first << it->second.second;
            else row << QString() << QString();
            for (float x : values) row << Q(app::GeneralSingle(x));
            rows.push_back(row);
        }
        // Makes the row count equal to the number of plants: 3 records for 5 plants gain two blank
        // rows, and records beyond the plant count are cut off.
        rows.resize(plants.size());
        QStringList heads{"Hydro Plant", "Init Storage"};
        // Column 0 is the plant and column 1 the initial storage, so STj stands in column j + 1.
        for (int j = 1; j <= n; ++j) heads << QString("ST%1").arg(j);
        Fill(storageGrid, heads, rows);
        // Columns 1 to N are set; the last keeps the grid's default width.
        SetColumnTwips(storageGrid, {2000}, 1000);
        storageGrid->setColumnWidth(n + 1, storageGrid->horizontalHeader()->defaultSectionSize());
    }
    // Reads *selected at the time of the call, so the headings follow the stage: 7 periods give D1
    // to D7, and no stages give none.
    auto dayHeads = [=] {
        QStringList heads;
        int k = n > 0 ? (*days)[static_cast<size_t>(*selected)].NumPeriods() : 0;
        for (int d = 1; d <= k; ++d) heads << QString("D%1").arg(d);
        return heads;
    };
    // Names and cells both follow the order of plants, so a table row is also the row in the
    // ScheduleGrid.
    auto showGrid = [=] {
        if (n == 0) return;
        ShowCells(input, dayHeads(), names, (*days)[static_cast<size_t>(*selected)].Cells());
    };
    // The order matters: ShowInputType(-1) must reach the stage being left before *selected moves
    // on, and the grid is redrawn last, from the new stage.
    auto selectStage = [=](int index) {
        if (index < 0 || index >= n) return;
        main->setCurrentIndex(0);
        (*days)[static_cast<size_t>(*selected)].ShowInputType(-1);
        *selected = index;
        const auto& s = (*stages)[static_cast<size_t>(index)];
        stageDate->setText(Q(app::FormatDateMDY(s.StartDate) + " -- " + app::FormatDateMDY(s.EndDate)));
        stageDays->setText(QString::number(s.NumDays));
        // Start and end storage of the stage stand side by side. Index 0 marks columns 1 and 2
        // (Init Storage and ST1); index 2 marks columns 3 and 4 (ST2 and ST3).
        SelectColumns(storageGrid, index + 1, index + 2);
        ShowColumnFirst(storageGrid, index + 1);
        // checkedId is -1 while no type button is checked.
        if (typeGroup->checkedId() >= 0) (*days)[static_cast<size_t>(index)].ShowInputType(typeGroup->checkedId());
        showGrid();
    };
    // activated comes from the user's choice, not from changes made in code, so the first stage
    // has to be selected by a direct call below.
    QObject::connect(stageList, &QComboBox::activated, self, selectStage);
    QObject::connect(typeGroup, &QButtonGroup::idClicked, self, [=](int k) {
        if (n == 0) return;
        (*days)[static_cast<size_t>(*selected)].ShowInputType(k);
        showGrid();
    });
    // Typed text goes to the ScheduleGrid of the selected stage, not just into the table; showGrid
    // is passed along to refill the cells from there.
    ConnectCellEntry(
        self, input, prompt, [n] { return n > 0; },
        [=](int row, int column, const std::string& typed) {
            return (*days)[static_cast<size_t>(*selected)].EnterValue(row, column, typed);
        },
        showGrid);
    // Overwrites daily inputs in memory after a confirmation; any answer but Yes leaves them
    // alone. The file is written later, in onUnload.
    auto loadLongTerm = [=, &prompt](bool all) {
        if (n == 0) return;
        std::string what = all ? "for all stages." : "for the selected stage.";
        if (prompt.MessageBox("All daily data of mid-term will be overwritten by the data from long-term " + what +
                                  "\r\nContinue?",
                              app::MsgButtons::YesNo, app::MsgIcon::Exclamation) != app::MsgResult::Yes)
            return;
        // Stage s takes period s of the long-term grid, whether one stage or all are loaded.
        for (int s = 0; s < n; ++s)
            if (all || s == *selected) (*days)[static_cast<size_t>(s)].FillFromStage(*lt, s);
        showGrid();
    };
    QObject::connect(loadAll, &QPushButton::clicked, self, [=] { loadLongTerm(true); });
    QObject::connect(loadOne, &QPushButton::clicked, self, [=] { loadLongTerm(false); });
    QObject::connect(resultGroup, &QButtonGroup::idClicked, self,
                     [=](int k) { ShowHydroResult(*outcome, plants, dayHeads(), k, hydroResult); });
    QObject::connect(run, &QPushButton::clicked, self, [=, &context, &prompt] {
        if (n == 0) return;
        auto& grid = (*days)[static_cast<size_t>(*selected)];
        // Has to come before grid.Data() is taken below.
        grid.ShowInputType(-1);
        hy::CoordinationInputs in;
        in.kind = hy::RunKind::MidTerm;
        in.stages = *stages;
        // The run wants the stage's number, whereas *selected is a position in the list.
        in.stage = (*stages)[static_cast<size_t>(*selected)].StageNo;
        in.plants = plants;
        in.daily = grid.Data();
        in.stageEndStorage = *storage;
        in.numBlocksText = S(blocks->text());
        in.rampingRate = ramp->isChecked();
        in.cascadingDelay = delay->isChecked();
        *outcome = RunCoordination(context, prompt, folder, status, solution, in,
                                   [=](const hy::CoordinationOutcome& read) {
                                       // setChecked does not emit idClicked, so type 0 is drawn by
                                       // hand. The callback uses read because *outcome is assigned
                                       // only once RunCoordination has returned.
                                       resultGroup->button(0)->setChecked(true);
                                       ShowHydroResult(read, plants, dayHeads(), 0, hydroResult);
                                       ShowAreaResults(read, dayHeads(), thermal, transfers);
                                   },
                                   main, 2);
    });
    QObject::connect(close, &QPushButton::clicked, self, &QDialog::accept);
    self->onUnload = [=, &prompt] {
        // A failed write is reported in a message box, and the exception does not travel on into
        // the dialog's closing.
        try {
            hy::WriteCaseFile(midPath, hy::MidtermInputOf(*days));
        } catch (const std::exception& e) {
            prompt.MessageBox(std::string(hy::kWriteErrorPrefix) + e.what());
        }
    };
    // Checked before selectStage(0), which asks for the checked type. No idClicked follows from
    // this, hence the direct ShowInputType(0) below.
    typeGroup->button(0)->setChecked(true);
    if (n > 0) {
        (*days)[0].ShowInputType(0);
        selectStage(0);
        // The first stage is chosen before the storage grid is filled, and
        // filling it clears the grid: no storage columns stand selected.
        storageGrid->clearSelection();
        // clearSelection leaves the current cell in place; the invalid position removes that as
        // well.
        storageGrid->setCurrentCell(-1, -1);
    }
    self->resize(1100, 620);
    // The widgets are children of the dialog and the connections use it as context, so both end
    // when the caller destroys it.
    return form;
}

}  // namespace tq::ui
