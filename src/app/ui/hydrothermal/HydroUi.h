// Small widget helpers shared by the hydro-thermal forms.
#pragma once

#include <QButtonGroup>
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

#include <string>

#include "app/core/hydrothermal/CoordinationRun.h"
#include "app/core/simsetup/GeneralNumber.h"
#include <vector>

namespace tq::ui::hydroui {

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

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
    auto* typeRow = new QHBoxLayout;
    s.types = new QButtonGroup(hydroPage);
    for (int k = 0; k < 3; ++k) {
        auto* b = new QRadioButton(kCaptions[k], hydroPage);
        b->setObjectName(kNames[k]);
        s.types->addButton(b, k);
        typeRow->addWidget(b);
    }
    hv->addLayout(typeRow);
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
    s.thermal = energyPage("msgOptAreaTHGen", "Area Thermal Generation");
    main->addTab(s.tabs, caption);
    return s;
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
        std::string name;
        for (const auto& p : plants)
            if (p.PlantID == r.ID) name = p.PlantName;
        QStringList row{Q(name)};
        for (float x : r.Values) row << Q(app::GeneralSingle(x));
        rows.push_back(row);
    }
    Fill(hydro, QStringList{"Hydro Plant"} + heads, rows);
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
    rows.clear();
    for (const auto& t : outcome.days[0].Transfer) {
        QStringList row{Q(areaName(t.ID)), Q(areaName(t.ToID))};
        for (float x : t.Values) row << Q(app::GeneralSingle(x));
        rows.push_back(row);
    }
    Fill(transfers, QStringList{"From Area", "To Area"} + heads, rows);
}

}  // namespace tq::ui::hydroui
