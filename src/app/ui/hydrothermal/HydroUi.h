// Small widget helpers shared by the hydro-thermal forms.
#pragma once

#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QString>
#include <QStringList>
#include <QTableWidget>

#include <QApplication>
#include <QDialog>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>

#include "app/core/hydrothermal/CoordinationRun.h"
#include "app/core/hydrothermal/Stages.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicText.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "app/ui/shell/FitColumns.h"
#include "app/ui/shell/GridPlaces.h"
#include <vector>

namespace tq::ui::hydroui {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

// The case folder with a trailing slash (empty stays empty).
inline std::string CaseFolderOf(const app::AppContext& context) {
    return context.CasePath.empty() || context.CasePath.back() == '/' ? context.CasePath : context.CasePath + "/";
}

// The stages of the case's stage definition; a missing file is told and gives none.
inline std::vector<app::hydro::StageRecord> ReadStagesOrWarn(const std::string& folder, app::Prompt& prompt) {
    namespace hy = app::hydro;
    if (std::filesystem::exists(folder + hy::kStageDefFile))
        return hy::ParseStageDef(hy::ReadCaseFile(folder + hy::kStageDefFile)).Stages;
    prompt.MessageBox(hy::kStageDefMissing, app::MsgButtons::OK, app::MsgIcon::Exclamation);
    return {};
}

// A dialog that runs onUnload once, whichever way it closes.
class UnloadingDialog : public QDialog {
public:
    using QDialog::QDialog;
    std::function<void()> onUnload;
    void done(int r) override {
        if (onUnload) onUnload();
        onUnload = nullptr;
        QDialog::done(r);
    }
};

inline QPushButton* Button(QWidget* parent, QLayout* layout, const char* name, const char* caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    layout->addWidget(b);
    return b;
}

inline QTableWidget* Table(QWidget* parent, const char* name) {
    auto* t = new QTableWidget(parent);
    t->setObjectName(name);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return t;
}

// The radio buttons of the hydro input data types in the frame "Data Type",
// added to layout; the button ids are the type numbers.
inline QButtonGroup* AddInputTypes(QWidget* tab, QVBoxLayout* layout) {
    static const char* const kTypeNames[6] = {"optInflow",     "optWaterHead", "optMaxStorage",
                                              "optMinStorage", "optMaxSpill",  "optMinSpill"};
    auto* frame = new QGroupBox("Data Type", tab);
    frame->setObjectName("Frame1");
    auto* types = new QHBoxLayout(frame);
    auto* group = new QButtonGroup(tab);
    for (int k = 0; k < app::hydro::kNumHydroTypes; ++k) {
        auto* b = new QRadioButton(app::hydro::kHydroTypeLabels[static_cast<size_t>(k)], frame);
        b->setObjectName(kTypeNames[k]);
        group->addButton(b, k);
        types->addWidget(b);
    }
    layout->addWidget(frame);
    return group;
}

// The solution tabs of a scheduling form: the hydro result grid with its
// three result types (outflow, spillage, end storage), the area energy
// exchange and the area thermal generation, the last two in energyUnit.
struct SolutionTabs {
    QTabWidget* tabs;
    QButtonGroup* types;
    QTableWidget* hydro;
    QTableWidget* transfers;
    QTableWidget* thermal;
};

inline SolutionTabs AddSolutionTabs(QTabWidget* main, const char* energyUnit, const char* caption) {
    static const char* const kCaptions[3] = {"Hydro Outflow (kcfs)", "Spillage (kcfs)", "End Storage (kaf)"};
    static const char* const kNames[3] = {"optOptOutflow", "optOptSpill", "optOptStorage"};
    SolutionTabs s{};
    s.tabs = new QTabWidget(main);
    s.tabs->setObjectName("tabHYLTResult");
    auto* hydroPage = new QWidget(s.tabs);
    auto* hv = new QVBoxLayout(hydroPage);
    auto* frame = new QGroupBox("Result Data", hydroPage);
    frame->setObjectName("Frame2");
    auto* typeRow = new QHBoxLayout(frame);
    s.types = new QButtonGroup(hydroPage);
    for (int k = 0; k < 3; ++k) {
        auto* b = new QRadioButton(kCaptions[k], frame);
        b->setObjectName(kNames[k]);
        s.types->addButton(b, k);
        typeRow->addWidget(b);
    }
    hv->addWidget(frame);
    s.hydro = Table(hydroPage, "msgHYOptResult");
    hv->addWidget(s.hydro, 1);
    s.tabs->addTab(hydroPage, "Hydro Long-term Scheduling");
    const QString unit = QString("(Unit: %1)").arg(energyUnit);
    const auto energyPage = [&](const char* name, const char* pageCaption) {
        auto* page = new QWidget(s.tabs);
        auto* v = new QVBoxLayout(page);
        v->addWidget(new QLabel(unit, page));
        QTableWidget* grid = Table(page, name);
        v->addWidget(grid, 1);
        s.tabs->addTab(page, pageCaption);
        return grid;
    };
    s.transfers = energyPage("msgOptEnergyTrans", "Area Energy Exchange");
    FixColumns(s.transfers, 2);  // the two area names stay while the periods scroll
    s.thermal = energyPage("msgOptAreaTHGen", "Area Thermal Generation");
    main->addTab(s.tabs, caption);
    return s;
}

// Runs one coordination with the form's status line, after clearing the
// solution grids. A run that succeeds turns the form's main tabs to
// resultPage and the result tabs to their first page.
inline app::hydro::CoordinationOutcome RunCoordination(app::AppContext& context, app::Prompt& prompt,
                                                       const std::string& folder, QLabel* status,
                                                       const SolutionTabs& solution,
                                                       const app::hydro::CoordinationInputs& in,
                                                       std::function<void(const app::hydro::CoordinationOutcome&)> show,
                                                       QTabWidget* main, int resultPage) {
    app::hydro::CoordinationEnvironment env;
    env.caseFolder = folder;
    env.programPath = context.folders.programs + "/Selvane";
    env.status = [status](const std::string& t) {
        status->setText(Q(t));
        QApplication::processEvents();
    };
    env.openLog = [](const std::string& path) { app::OpenInNotepad(path); };
    env.clearResults = [solution] {
        solution.hydro->clear();
        solution.transfers->clear();
        solution.thermal->clear();
    };
    env.showResults = std::move(show);
    env.showResultPage = [main, resultPage, tabs = solution.tabs] {
        main->setCurrentIndex(resultPage);
        tabs->setCurrentIndex(0);
    };
    app::hydro::CoordinationRun coordination(context.CaseConnection, env, prompt);
    return coordination.Run(in);
}

// Double-clicking a cell, a column heading or a row heading of the input
// grid asks for a value and enters it (row or column -1 for a whole column
// or row); a refused value is told, an accepted one shown.
inline void ConnectCellEntry(QObject* self, QTableWidget* input, app::Prompt& prompt, std::function<bool()> ready,
                             std::function<std::string(int, int, const std::string&)> enterValue,
                             std::function<void()> show) {
    // The text of a cell, a stage heading (row -1) or a plant name (column -1).
    const auto textAt = [input](int row, int column) {
        const QTableWidgetItem* item = row < 0    ? input->horizontalHeaderItem(column)
                                       : column < 0 ? input->verticalHeaderItem(row)
                                                    : input->item(row, column);
        return item ? item->text() : QString();
    };
    auto enter = [=, &prompt](int row, int column, const char* question) {
        if (!ready()) return;
        // A cell without text takes no value.
        if (textAt(row, column).isEmpty()) return;
        auto typed = prompt.InputBox(question);
        if (!typed || typed->empty()) return;
        std::string message = enterValue(row, column, *typed);
        if (!message.empty()) {
            prompt.MessageBox(message, app::MsgButtons::OK, app::MsgIcon::Critical);
            return;
        }
        show();
    };
    QObject::connect(input, &QTableWidget::cellDoubleClicked, self,
                     [=](int r, int c) { enter(r, c, "Enter new value:"); });
    QObject::connect(input->horizontalHeader(), &QHeaderView::sectionDoubleClicked, self,
                     [=](int c) { enter(-1, c, "Enter new value for the whole column:"); });
    QObject::connect(input->verticalHeader(), &QHeaderView::sectionDoubleClicked, self,
                     [=](int r) { enter(r, -1, "Enter new value for the whole row:"); });
}

// The input grid's widths in twips (15 to a pixel): the plant names, which
// the row labels hold, 2000 and every period 1000.
inline void SetInputTwips(QTableWidget* t) {
    SetColumnTwips(t, {}, 1000);
    t->verticalHeader()->setFixedWidth(2000 / 15);
}

// Fills a read-only grid: headers and rows of texts.
inline void Fill(QTableWidget* t, const QStringList& headers, const std::vector<QStringList>& rows) {
    t->clear();
    t->setColumnCount(headers.size());
    t->setHorizontalHeaderLabels(headers);
    t->setRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) t->setItem(static_cast<int>(r), c, new QTableWidgetItem(rows[r][c]));
}

// Shows a scheduling grid's texts with its period headings and plant names.
inline void ShowCells(QTableWidget* t, const QStringList& heads, const std::vector<std::string>& names,
                      const std::vector<std::vector<std::string>>& cells) {
    t->setColumnCount(heads.size());
    t->setHorizontalHeaderLabels(heads);
    t->setRowCount(static_cast<int>(cells.size()));
    QStringList rows;
    for (size_t i = 0; i < cells.size(); ++i) {
        rows << Q(i < names.size() ? names[i] : std::string());
        for (size_t j = 0; j < cells[i].size(); ++j)
            t->setItem(static_cast<int>(i), static_cast<int>(j), new QTableWidgetItem(Q(cells[i][j])));
    }
    t->setVerticalHeaderLabels(rows);
    SetInputTwips(t);
}

// The hydro result grid of one result type (0 outflow, 1 spillage, 2
// storage) and, with all set, the area thermal generation and transfers.
inline void ShowHydroResult(const app::hydro::CoordinationOutcome& outcome,
                            const std::vector<app::hydro::HydroPlantItem>& plants, const QStringList& heads,
                            int type, QTableWidget* hydro) {
    if (outcome.days.empty()) return;
    const auto& s = outcome.days[0];
    const auto& store = type == 0 ? s.Outflow : type == 1 ? s.Spillage : s.Storage;
    std::vector<QStringList> rows;
    for (const auto& r : store) {
        // The first plant of the ID names the row.
        std::string name;
        for (const auto& p : plants)
            if (p.PlantID == r.ID) {
                name = p.PlantName;
                break;
            }
        QStringList row{Q(name)};
        for (float x : r.Values) row << Q(app::GeneralSingle(x));
        rows.push_back(row);
    }
    Fill(hydro, QStringList{"Hydro Plant"} + heads, rows);
    SetColumnTwips(hydro, {2000}, 1000);
}

inline void ShowAreaResults(const app::hydro::CoordinationOutcome& outcome, const QStringList& heads,
                            QTableWidget* thermal, QTableWidget* transfers) {
    if (outcome.days.empty()) return;
    auto areaName = [&](long id) {
        for (const auto& a : outcome.areas)
            if (a.AreaID == id) return a.AreaName;
        return std::string();
    };
    std::vector<QStringList> rows;
    for (size_t a = 0; a < outcome.areas.size(); ++a) {
        QStringList row{Q(outcome.areas[a].AreaName)};
        for (float x : outcome.areaThermal[0][a]) row << Q(app::GeneralSingle(x));
        rows.push_back(row);
    }
    Fill(thermal, QStringList{"Area"} + heads, rows);
    SetColumnTwips(thermal, {2000}, 1000);
    rows.clear();
    for (const auto& t : outcome.days[0].Transfer) {
        QStringList row{Q(areaName(t.ID)), Q(areaName(t.ToID))};
        for (float x : t.Values) row << Q(app::GeneralSingle(x));
        rows.push_back(row);
    }
    Fill(transfers, QStringList{"From Area", "To Area"} + heads, rows);
    SetColumnTwips(transfers, {2000, 2000}, 1000);
}

}  // namespace tq::ui::hydroui
