/*
 * Builds the dialog that edits the long-term hydro input and shows the results of a coordination
 * run. The stages and plants are read once while the dialog is built, and a shared ScheduleGrid
 * then holds the input that the table on the first tab displays. The handlers capture shared
 * pointers by value, so grid, stages and outcome live as long as the connections that use them. A
 * run collects its inputs from the grid and leaves its outcome for the result tabs. When the
 * dialog unloads, the cells go back into the grid and from there to the case's input file.
 */
#include "app/ui/hydrothermal/HydroThermalForms.h"
#include "app/ui/hydrothermal/HydroUi.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "app/core/hydrothermal/CoordinationRun.h"
#include "app/core/hydrothermal/RelationEditors.h"
#include "app/core/hydrothermal/ScheduleGrid.h"
#include "app/core/hydrothermal/Stages.h"
#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/GeneralNumber.h"

namespace tq::ui {

namespace {

namespace hy = app::hydro;
using namespace hydroui;

}  // namespace

std::unique_ptr<QDialog> MakeLongTermForm(QWidget* parent, app::AppContext& context, app::Prompt& prompt,
                                          app::FormOpeners& openers) {
    auto form = std::make_unique<UnloadingDialog>(parent);
    UnloadingDialog* self = form.get();
    self->setObjectName("frmHydroThermal_LT");
    self->setWindowTitle("Hydro Thermal Long-term Coordination");
    const std::string folder = CaseFolderOf(context);
    // Without the stage file the loading stops after its warning: the form
    // opens empty.
    const bool stageFile = std::filesystem::exists(folder + hy::kStageDefFile);
    // The stage list is read once: the columns, their headings and the text written on unload all
    // use the count n taken from it.
    auto stages = std::make_shared<std::vector<hy::StageRecord>>(ReadStagesOrWarn(folder, prompt));
    const int n = static_cast<int>(stages->size());
    // Reset gives the grid its plants and stage count before the input file is read into it.
    // Without a stage file the plant list is empty, so the table gets no rows.
    auto grid = std::make_shared<hy::ScheduleGrid>();
    grid->Reset(stageFile ? hy::ScheduleGrid::ReadPlants(context.CaseConnection) : std::vector<hy::HydroPlantItem>{},
                n);
    const std::string inputPath = folder + "Selvane_LongtermInput.csv";
    if (stageFile && std::filesystem::exists(inputPath)) grid->ReadLongtermInput(hy::ReadCaseFile(inputPath));
    auto outcome = std::make_shared<hy::CoordinationOutcome>();

    auto* v = new QVBoxLayout(self);
    auto* top = new QHBoxLayout;
    auto* blocksLabel = new QLabel("Maximum number of aggregated thermal blocks for each area: ", self);
    blocksLabel->setObjectName("Label1");
    top->addWidget(blocksLabel);
    auto* blocks = new QLineEdit("10", self);
    blocks->setObjectName("txtNumTHBlock");
    blocks->setMaximumWidth(60);
    top->addWidget(blocks);
    top->addStretch();
    auto* stageDef = Button(self, top, "cmdLTStageDef", "Stage Definition");
    auto* run = Button(self, top, "cmdRunLT", "Long-term Scheduling");
    auto* close = Button(self, top, "cmdClose", "Close");
    v->addLayout(top);
    auto* main = new QTabWidget(self);
    main->setObjectName("sstMain");
    v->addWidget(main, 1);
    auto* status = new QLabel(self);
    status->setObjectName("lblStatus");
    v->addWidget(status);

    // Tab 0: the input grid and its data types.
    auto* inputTab = new QWidget(main);
    auto* iv = new QVBoxLayout(inputTab);
    auto* typeGroup = AddInputTypes(inputTab, iv);
    auto* input = Table(inputTab, "MSFGLTInput");
    iv->addWidget(input, 1);
    main->addTab(inputTab, "Long-term Scheduling Data Input");

    // Tab 1: the results.
    const SolutionTabs solution = AddSolutionTabs(main, "GWH", "Long-term Scheduling Solution");
    QButtonGroup* resultGroup = solution.types;
    QTableWidget* hydroResult = solution.hydro;
    QTableWidget* transfers = solution.transfers;
    QTableWidget* thermal = solution.thermal;

    // The headings must be complete before the lambdas below are made, because they copy the list.
    // With n = 3 it holds ST1, ST2 and ST3.
    QStringList stageHeads;
    for (int j = 1; j <= n; ++j) stageHeads << QString("ST%1").arg(j);
    // Rebuilds the table from the grid's cells, which makes the grid and not the table the source
    // of what is shown. setItem owns the new item and deletes the one it replaces, so repeated
    // calls do not pile up items.
    auto showGrid = [=] {
        input->setColumnCount(n);
        input->setHorizontalHeaderLabels(stageHeads);
        input->setRowCount(static_cast<int>(grid->Plants().size()));
        QStringList names;
        for (size_t i = 0; i < grid->Plants().size(); ++i) {
            names << Q(grid->Plants()[i].PlantName);
            for (int j = 0; j < n; ++j)
                input->setItem(static_cast<int>(i), j, new QTableWidgetItem(Q(grid->Cells()[i][static_cast<size_t>(j)])));
        }
        input->setVerticalHeaderLabels(names);
        SetInputTwips(input);
    };
    // The grid has to switch to type k first, since showGrid copies whatever Cells() holds at that
    // moment.
    QObject::connect(typeGroup, &QButtonGroup::idClicked, self, [=](int k) {
        grid->ShowInputType(k);
        showGrid();
    });
    ConnectCellEntry(
        self, input, prompt, [] { return true; },
        [grid](int row, int column, const std::string& typed) { return grid->EnterValue(row, column, typed); },
        showGrid);

    // The outcome is read through its pointer at each click, so a later run shows up without
    // connecting again.
    auto showResults = [=](int k) { ShowHydroResult(*outcome, grid->Plants(), stageHeads, k, hydroResult); };
    QObject::connect(resultGroup, &QButtonGroup::idClicked, self, showResults);
    // openers and prompt are held by reference here and must outlive the dialog.
    QObject::connect(stageDef, &QPushButton::clicked, self, [&openers, &prompt] {
        openers.Open(app::FormRequest{"frmHydroThermal_StageDef", "Stage Definition", {}}, prompt);
    });
    QObject::connect(run, &QPushButton::clicked, self, [=, &context, &prompt] {
        // Both places that read Data(), this one and onUnload, call ShowInputType(-1) first; keep
        // that order.
        grid->ShowInputType(-1);
        hy::CoordinationInputs in;
        in.kind = hy::RunKind::LongTerm;
        in.stages = *stages;
        in.plants = grid->Plants();
        in.longTerm = grid->Data();
        // The block count is passed on as typed; no check or conversion happens in this form.
        in.numBlocksText = S(blocks->text());
        *outcome = RunCoordination(context, prompt, folder, status, solution, in,
                                   [=](const hy::CoordinationOutcome& read) {
                                       // setChecked does not emit idClicked, so the hydro table
                                       // for type 0 is filled by the explicit call that follows.
                                       resultGroup->button(0)->setChecked(true);
                                       ShowHydroResult(read, grid->Plants(), stageHeads, 0, hydroResult);
                                       ShowAreaResults(read, stageHeads, thermal, transfers);
                                   },
                                   main, 1);
    });
    // While the input file is reported open the click does nothing, and the dialog stays with its
    // data, because that same file is written on unload.
    QObject::connect(close, &QPushButton::clicked, self, [self, inputPath] {
        if (app::IsFileOpen(inputPath)) return;
        self->accept();
    });
    // The callback is stored in the dialog itself, and the widgets it reads are children of that
    // dialog.
    self->onUnload = [=, &prompt] {
        // Edits in the grid that are not yet stored.
        for (int i = 0; i < input->rowCount(); ++i)
            for (int j = 0; j < input->columnCount(); ++j)
                if (auto* item = input->item(i, j)) grid->SetCell(i, j, S(item->text()));
        grid->ShowInputType(-1);
        // A form opened without the stage file shows none of the input file's
        // plants: writing it back would lose them.
        if (!stageFile && std::filesystem::exists(inputPath)) return;
        // A failed write ends in a message box, so the exception does not leave the unload
        // callback.
        try {
            hy::WriteCaseFile(inputPath, hy::LongtermInputText(grid->Data(), n));
        } catch (const std::exception& e) {
            prompt.MessageBox(std::string(hy::kWriteErrorPrefix) + e.what());
        }
    };
    // Checking the button does not emit idClicked, so the grid is switched to type 0 by hand.
    // showGrid runs in either case and, without a stage file, shows a table with no rows.
    if (stageFile) {
        typeGroup->button(0)->setChecked(true);
        grid->ShowInputType(0);
    }
    showGrid();
    self->resize(1000, 600);
    return form;
}

}  // namespace tq::ui
