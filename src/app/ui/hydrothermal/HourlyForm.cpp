/*
 * Builds the dialog that schedules one accepted stage by the hour, either for the whole stage or
 * for a single day. A stage is accepted when the file with its mid-term solution exists;
 * selectStage then loads that stage's daily storages and hourly inflows, and selectDay marks the
 * day in both grids. Run, day choice and result dates depend on the accepted index, not on what
 * the combo box shows. A run fills the shared outcome together with the list of its day numbers,
 * and the result tables are drawn from those two.
 */
#include "app/ui/hydrothermal/HydroThermalForms.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "app/core/hydrothermal/CoordinationRun.h"
#include "app/core/hydrothermal/InflowProfile.h"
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

// The handlers keep context and prompt by reference, so both must outlive the dialog. Data that
// changes later sits behind shared_ptrs, since each lambda copies its captures; plants, names and
// startVolume do not change after loading and are simply copied.
std::unique_ptr<QDialog> MakeHourlyForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt) {
    auto form = std::make_unique<QDialog>(parent);
    QDialog* self = form.get();
    self->setObjectName("frmHydroThermal_ST");
    self->setWindowTitle("Hydro Thermal Hourly Coordination");
    // Must end in a separator, since file names are appended to it as they are.
    const std::string folder = CaseFolderOf(context);
    auto stages = std::make_shared<std::vector<hy::StageRecord>>(ReadStagesOrWarn(folder, prompt));
    const int n = static_cast<int>(stages->size());
    const auto plants = hy::ScheduleGrid::ReadPlants(context.CaseConnection);
    std::vector<std::string> names;
    for (const auto& p : plants) names.push_back(p.PlantName);
    // Storage at the start of the first stage, by plant ID; later stages start from the end
    // storage of the stage before them.
    std::map<long, double> startVolume;
    {
        db::Statement st(context.CaseConnection, "SELECT PlantID, StartVolume FROM HydroPlant");
        while (st.Step()) startVolume[static_cast<long>(st.GetInt64(0))] = st.GetDouble(1);
    }
    auto days = std::make_shared<std::vector<hy::ScheduleGrid>>(static_cast<size_t>(n));
    // At least one period per stage, even where NumDays is 0, and sized before the mid-term input
    // is read into the grids.
    for (int s = 0; s < n; ++s)
        (*days)[static_cast<size_t>(s)].Reset(plants, std::max(1, (*stages)[static_cast<size_t>(s)].NumDays));
    // A missing file leaves the grids as Reset made them.
    if (std::filesystem::exists(folder + "Selvane_MidtermInput.csv"))
        hy::ReadMidtermInput(hy::ReadCaseFile(folder + "Selvane_MidtermInput.csv"), *days);
    // End storage of the stages by plant ID; element 0 belongs to the first stage.
    auto stageStorage = std::make_shared<std::map<long, std::vector<float>>>();
    // A failure ends the reading silently; what was read stays.
    if (std::filesystem::exists(folder + "Selvane_Longterm_Solution.csv")) try {
            *stageStorage = hy::ReadHorizonStorage(hy::ReadCaseFile(folder + "Selvane_Longterm_Solution.csv"), n,
                                                   nullptr, plants.size());
        } catch (const std::exception&) {
        }
    // Daily storages and hourly inflows belong to the accepted stage and are loaded again whenever
    // selectStage accepts one.
    auto dailyStorage = std::make_shared<std::map<long, std::vector<float>>>();
    auto inflows = std::make_shared<std::map<long, std::vector<float>>>();
    // Index of the last stage accepted, -1 while there is none. It can stay -1 after the form has
    // opened, so users of it must test for that or clamp it.
    auto accepted = std::make_shared<int>(-1);
    auto outcome = std::make_shared<hy::CoordinationOutcome>();
    // Day numbers, counted from 1, of the entries in outcome->days: element i here names the day
    // of element i there.
    auto resultDays = std::make_shared<std::vector<int>>();

    auto* v = new QVBoxLayout(self);
    auto* top = new QHBoxLayout;
    auto* stageFrame = new QGroupBox(self);
    stageFrame->setObjectName("Frame3");
    auto* stageRow = new QHBoxLayout(stageFrame);
    stageRow->addWidget(new QLabel("Stage: ", stageFrame));
    auto* stageList = new QComboBox(stageFrame);
    stageList->setObjectName("cmbStageNum");
    // The entry's position doubles as the index into stages and days.
    for (const auto& s : *stages) stageList->addItem(QString::number(s.StageNo));
    stageRow->addWidget(stageList);
    stageRow->addWidget(new QLabel("Start Date and End Date: ", stageFrame));
    auto* stageDate = new QLabel(stageFrame);
    stageDate->setObjectName("lblStageDate");
    stageRow->addWidget(stageDate);
    stageRow->addWidget(new QLabel("Number of Days: ", stageFrame));
    auto* stageDays = new QLabel(stageFrame);
    stageDays->setObjectName("lblStageNumOfDay");
    stageRow->addWidget(stageDays);
    top->addWidget(stageFrame);
    auto* dayFrame = new QGroupBox(self);
    dayFrame->setObjectName("Frame4");
    auto* dayRow = new QHBoxLayout(dayFrame);
    dayRow->addWidget(new QLabel("Day Number:", dayFrame));
    auto* dayList = new QComboBox(dayFrame);
    // Filled by selectStage with the days of the accepted stage, so it stays empty until one is
    // accepted. Entry d stands for day d + 1.
    dayList->setObjectName("cmbDay");
    dayRow->addWidget(dayList);
    dayRow->addWidget(new QLabel("Date:", dayFrame));
    auto* curDate = new QLabel(dayFrame);
    curDate->setObjectName("lblCurDate");
    dayRow->addWidget(curDate);
    top->addWidget(dayFrame);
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
    auto* runStage = Button(self, options, "cmdRunSTOneStage", "Short-term One-stage Scheduling");
    auto* runDay = Button(self, options, "cmdRunSTOneDay", "Short-term One-day Scheduling");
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
    auto* typeGroup = AddInputTypes(inputTab, iv);
    auto* input = Table(inputTab, "MSFGStageInput");
    // In this mode selecting a column keeps the earlier ones selected, which selectDay needs to
    // mark two storage columns at once.
    input->setSelectionMode(QAbstractItemView::MultiSelection);
    iv->addWidget(input, 1);
    main->addTab(inputTab, "Short-term Scheduling Data Input");
    auto* storageTab = new QWidget(main);
    auto* sv = new QVBoxLayout(storageTab);
    auto* storageHead = new QHBoxLayout;
    storageHead->addWidget(new QLabel("(Unit: kaf)", storageTab));
    storageHead->addStretch();
    Button(storageTab, storageHead, "cmdStageStroageNotes", "?");  // no action on this form
    sv->addLayout(storageHead);
    auto* storageGrid = Table(storageTab, "MSFGStorage");
    storageGrid->setSelectionMode(QAbstractItemView::MultiSelection);
    FixColumns(storageGrid);
    sv->addWidget(storageGrid, 1);
    main->addTab(storageTab, "Initial and Ending Storage");
    // Tab indexes 0 and 1 are taken by the input and storage tabs; RunCoordination is given 2, the
    // index after them.
    const SolutionTabs solution = AddSolutionTabs(main, "MWH", "Short-term Scheduling Solution");
    QButtonGroup* resultGroup = solution.types;
    QTableWidget* hydroResult = solution.hydro;
    QTableWidget* transfers = solution.transfers;
    QTableWidget* thermal = solution.thermal;

    // Storage of a plant at the start of a stage, as text. A stage starts where the one before it
    // ended: index 3 reads element 2, the end of the third stage. An unknown plant or a list that
    // is too short gives an empty cell.
    auto initialStorage = [=](long id, int stageIndex) -> std::string {
        // The first stage has none before it, so its value comes from the database.
        if (stageIndex == 0) {
            auto it = startVolume.find(id);
            return it == startVolume.end() ? "" : app::GeneralSingle(static_cast<float>(it->second));  // a Single
        }
        auto it = stageStorage->find(id);
        if (it == stageStorage->end() || static_cast<size_t>(stageIndex - 1) >= it->second.size()) return "";
        return app::GeneralSingle(it->second[static_cast<size_t>(stageIndex - 1)]);
    };
    // The daily inputs of the accepted stage; before any stage was accepted,
    // those of the first stage (the entry the form opens on).
    auto showInput = [=] {
        if (n == 0) return;
        // Turns -1 into 0; with n above 0 the index is then in range.
        auto& grid = (*days)[static_cast<size_t>(std::max(*accepted, 0))];
        if (typeGroup->checkedId() >= 0) grid.ShowInputType(typeGroup->checkedId());
        QStringList heads;
        for (int d = 1; d <= grid.NumPeriods(); ++d) heads << QString("D%1").arg(d);
        ShowCells(input, heads, names, grid.Cells());
    };
    // d counts from 0, so d = 0 is the stage's start date and d = 4 its fifth day. Both grids
    // should be filled beforehand, since columns are selected in them by position.
    auto selectDay = [=](int d) {
        // Without an accepted stage there is no start date to count from; a combo box without a
        // current entry has index -1.
        if (*accepted < 0 || d < 0) return;
        const auto& s = (*stages)[static_cast<size_t>(*accepted)];
        curDate->setText(Q(" " + app::FormatDateMDY(s.StartDate.AddDays(d))));
        // Selections add up in this mode, so the previous day's column would stay marked without
        // this.
        input->clearSelection();
        input->selectColumn(d);
        // The day's columns come first after the plant names.
        ShowColumnFirst(input, d);
        // Column 0 is the plant, column 1 the initial storage and Dk stands in column k + 1. For d
        // = 4 the loop marks column 6 (D5, the day's end) and then column 5 (D4, its start). The
        // test on columnCount covers a grid that is empty or was filled for a shorter stage.
        storageGrid->clearSelection();
        // The day's start column last: it becomes the grid's current cell.
        for (int c : {d + 2, d + 1})
            if (c < storageGrid->columnCount()) storageGrid->selectColumn(c);
        ShowColumnFirst(storageGrid, d + 1);
    };
    // Checks first and changes state afterwards: a stage without a solution file leaves the
    // accepted stage, its data and its grids as they were.
    auto selectStage = [=, &prompt](int index) {
        if (index < 0 || index >= n) return;
        const auto& s = (*stages)[static_cast<size_t>(index)];
        // The name carries the stage number, not the list position: stage number 3 looks for
        // Selvane_Midterm_Solution_ST3.csv.
        const std::string mid = folder + "Selvane_Midterm_Solution_ST" + std::to_string(s.StageNo) + ".csv";
        if (!std::filesystem::exists(mid)) {
            prompt.MessageBox("Mid-term solution for the selected stage cannot be found.\r\nPlease run the "
                              "scheduling for mid-term first.",
                              app::MsgButtons::OK, app::MsgIcon::Exclamation);
            // Back to the last stage taken, the first one while none was.
            stageList->setCurrentIndex(std::max(*accepted, 0));
            // Resetting the combo box in code does not emit activated, so this function is not
            // entered again.
            return;
        }
        *accepted = index;
        main->setCurrentIndex(0);
        // The day list is rebuilt for the new stage. Its changes do not emit activated either, so
        // selectDay is called by hand at the end.
        dayList->clear();
        for (int d = 1; d <= s.NumDays; ++d) dayList->addItem(QString::number(d));
        stageDate->setText(Q(" " + app::FormatDateMDY(s.StartDate) + " -- " + app::FormatDateMDY(s.EndDate)));
        stageDays->setText(QString::number(s.NumDays));
        // Needs the new *accepted, which picks the grid to draw.
        showInput();
        // Daily storage of the stage: one row per plant, the records in the
        // first rows in file order; a solution that cannot be read whole
        // leaves the grid as it was.
        bool whole = false;
        // The map serves the scheduling run, looked up by plant ID; the records keep the file's
        // order for the rows.
        std::vector<std::pair<long, std::vector<float>>> records;
        try {
            *dailyStorage = hy::ReadHorizonStorage(hy::ReadCaseFile(mid), s.NumDays, &whole, plants.size(), &records);
        } catch (const std::exception&) {
            // The flag may already have been set when the exception came.
            whole = false;
        }
        if (whole) {
            std::vector<QStringList> rows;
            for (const auto& [id, values] : records) {
                // Stays empty when no plant has the record's ID; the row is shown all the same.
                QString name;
                for (const auto& p : plants)
                    if (p.PlantID == id) {
                        name = Q(p.PlantName);
                        break;
                    }
                QStringList row{name, Q(initialStorage(id, index))};
                for (float x : values) row << Q(app::GeneralSingle(x));
                rows.push_back(row);
            }
            // One row per plant: missing records become blank rows and surplus ones are dropped.
            rows.resize(plants.size());
            QStringList heads{"Hydro Plant", "Init Storage"};
            for (int d = 1; d <= s.NumDays; ++d) heads << QString("D%1").arg(d);
            Fill(storageGrid, heads, rows);
            // Columns 1 to k are set; the last keeps the grid's default width.
            SetColumnTwips(storageGrid, {1500}, 1000);
            // With the plant and initial storage in front, a stage of 7 days has 9 columns, the
            // last at index 8.
            storageGrid->setColumnWidth(s.NumDays + 1, storageGrid->horizontalHeader()->defaultSectionSize());
        }
        // The plants' hourly inflows.
        inflows->clear();
        // Every plant gets an entry, even without a file name or a file; ReadHourlyInflow is then
        // called with an empty text.
        for (const auto& p : plants) {
            std::string file = hy::InflowFileName(p.PlantName);
            std::string text;
            if (!file.empty() && std::filesystem::exists(folder + file)) text = hy::ReadCaseFile(folder + file);
            (*inflows)[p.PlantID] = hy::ReadHourlyInflow(text, s.StartDate, s.EndDate, s.NumDays);
        }
        // Comes last because selectDay marks columns in grids that were refilled above.
        dayList->setCurrentIndex(0);
        selectDay(0);
    };
    QObject::connect(stageList, &QComboBox::activated, self, selectStage);
    QObject::connect(dayList, &QComboBox::activated, self, selectDay);
    // The id is ignored because showInput asks the group for the checked button itself.
    QObject::connect(typeGroup, &QButtonGroup::idClicked, self, [=](int) { showInput(); });

    // The date text of result day i: the stage's start date + its day number - 1.
    auto resultDate = [=](size_t i) {
        const auto& s = (*stages)[static_cast<size_t>(*accepted)];
        return Q(app::FormatDateMDY(s.StartDate.AddDays((*resultDays)[i] - 1)));
    };
    // Shared by the three result tables, each of which puts its own name columns in front: 25
    // headings here, 26 for plants and areas, 27 for transfers.
    QStringList hourHeads{"Date"};
    for (int h = 1; h <= 24; ++h) hourHeads << QString("HR%1").arg(h);
    // One result type of the hydro plants: P rows per result day.
    auto showResults = [=](int type) {
        // Reads the shared outcome, so switching the type redraws the last result without a new
        // run.
        std::vector<QStringList> hydroRows;
        for (size_t i = 0; i < outcome->days.size(); ++i) {
            const QString date = resultDate(i);
            const auto& r = outcome->days[i];
            // 0 is outflow, 1 spillage and any other type storage.
            const auto& store = type == 0 ? r.Outflow : type == 1 ? r.Spillage : r.Storage;
            for (const auto& row : store) {
                std::string name;
                for (const auto& p : plants)
                    if (p.PlantID == row.ID) name = p.PlantName;
                QStringList cells{Q(name), date};
                for (float x : row.Values) cells << Q(app::GeneralSingle(x));
                hydroRows.push_back(cells);
            }
        }
        Fill(hydroResult, QStringList{"Hydro Plant"} + hourHeads, hydroRows);
        SetColumnTwips(hydroResult, {1500, 1000}, 800);
    };
    // The area thermal generation (A rows per result day) and the energy transfers.
    auto showAreaResults = [=] {
        std::vector<QStringList> thermalRows, transferRows;
        // Gives an empty name for an unknown area. Both returns must have the same type for the
        // lambda, hence std::string() and not a bare literal.
        auto name = [&](long id) {
            for (const auto& a : outcome->areas)
                if (a.AreaID == id) return a.AreaName;
            return std::string();
        };
        for (size_t i = 0; i < outcome->days.size(); ++i) {
            const QString date = resultDate(i);
            // areaThermal is indexed by result day and then by position in outcome->areas, not by
            // area ID.
            for (size_t a = 0; a < outcome->areas.size(); ++a) {
                QStringList cells{Q(outcome->areas[a].AreaName), date};
                for (float x : outcome->areaThermal[i][a]) cells << Q(app::GeneralSingle(x));
                thermalRows.push_back(cells);
            }
        }
        // Transfers name their areas by ID, so both ends are looked up; the result day's date
        // becomes the third cell, under the Date heading.
        for (size_t i = 0; i < outcome->days.size(); ++i)
            for (const auto& t : outcome->days[i].Transfer) {
                QStringList cells{Q(name(t.ID)), Q(name(t.ToID)), resultDate(i)};
                for (float x : t.Values) cells << Q(app::GeneralSingle(x));
                transferRows.push_back(cells);
            }
        Fill(thermal, QStringList{"Area"} + hourHeads, thermalRows);
        SetColumnTwips(thermal, {1500}, 1000);
        Fill(transfers, QStringList{"From Area", "To Area"} + hourHeads, transferRows);
        SetColumnTwips(transfers, {1500, 1500}, 1000);
    };
    QObject::connect(resultGroup, &QButtonGroup::idClicked, self, showResults);
    auto runKind = [=, &context, &prompt](hy::RunKind kind) {
        // Without a stage whose daily solution was found there are neither
        // days nor daily storages to schedule from.
        if (*accepted < 0) return;
        // A run works on the accepted stage, whatever the combo box shows.
        const auto& s = (*stages)[static_cast<size_t>(*accepted)];
        // The callback below holds this local by reference, so it must not be called after runKind
        // has returned.
        hy::CoordinationInputs in;
        in.kind = kind;
        in.stages = *stages;
        in.stage = s.StageNo;
        // List positions start at 0 and day numbers at 1. The field is filled for a stage run too.
        in.day = dayList->currentIndex() + 1;
        in.plants = plants;
        auto& grid = (*days)[static_cast<size_t>(*accepted)];
        // Has to precede grid.Data(), as the inputs are taken from the grid on the next line.
        grid.ShowInputType(-1);
        in.daily = grid.Data();
        in.hourlyInflow = *inflows;
        in.stageEndStorage = *stageStorage;
        in.dailyEndStorage = *dailyStorage;
        in.numBlocksText = S(blocks->text());
        in.rampingRate = ramp->isChecked();
        in.cascadingDelay = delay->isChecked();
        *outcome = RunCoordination(context, prompt, folder, status, solution, in,
                                   [=, &in, &s](const hy::CoordinationOutcome& read) {
                                       *outcome = read;
                                       // The show functions read *outcome and *resultDays, not the
                                       // callback's argument, so both are set before they are
                                       // called. The numbers must pair up with the result days: a
                                       // run for day 5 gives just 5, a stage of 7 days gives 1 to
                                       // 7.
                                       resultDays->clear();
                                       if (kind == hy::RunKind::ShortTermDay)
                                           resultDays->push_back(in.day);
                                       else
                                           for (int d = 1; d <= s.NumDays; ++d) resultDays->push_back(d);
                                       // Checking the button in code does not emit idClicked, so
                                       // the tables are drawn by the calls that follow.
                                       resultGroup->button(0)->setChecked(true);
                                       showResults(0);
                                       showAreaResults();
                                   },
                                   main, 2);
    };
    QObject::connect(runStage, &QPushButton::clicked, self, [=] { runKind(hy::RunKind::ShortTermStage); });
    QObject::connect(runDay, &QPushButton::clicked, self, [=] { runKind(hy::RunKind::ShortTermDay); });
    QObject::connect(close, &QPushButton::clicked, self, &QDialog::accept);
    // Must come before the first showInput, which leaves the input type alone while no button is
    // checked.
    typeGroup->button(0)->setChecked(true);
    // May refuse the first stage with a message, even before the dialog is shown; *accepted then
    // stays -1.
    if (n > 0) selectStage(0);
    // Draws the first stage's inputs also when selectStage(0) turned back before reaching its own
    // showInput.
    showInput();
    self->resize(1150, 620);
    return form;
}

}  // namespace tq::ui
