// A study on the RTS-GMLC demo week done the way an analyst does it in the
// main window, offscreen: two copies of the demo case in a project, every
// bus monitored for prices (Edit > Bus Monitoring), the base case run; in the
// other case the coal unit 123_STEAM_3 retired in the generator list's
// thermal editor and the natural gas prices of 2020 raised by 20 % in the fuel
// price editor, then run; the LMP contour of one hour and a bus read from its
// readout, the most congested line found by sorting its list and its study
// summary exported, and the comparison workbook of both cases. Each figure
// is checked against the engine's hourly result files. Slow: runs only with
// TQ_SLOW_TESTS=1 (ctest entry app_ui_demo_study); skipped without the
// public data.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <tuple>

#include "app/core/results/AggregateAccess.h"
#include "app/core/results/GeneratorAccess.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/StudySettings.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/Tarvolen.h"
#include "app/reports/ReportsFixture.h"
#include "app/ui/DateFieldTesting.h"
#include "app/ui/DemoCaseDriving.h"
#include "app/ui/MainWindowDriver.h"
#include "app/ui/gis/MapCanvas.h"
#include "app/ui/results/ElementViewForm.h"
#include "common/ListViewOrder.h"
#include "app/ui/results/ElementWidgets.h"
#include "app/ui/shell/TarvolenWindow.h"
#include "common/db/Connection.h"
#include "common/db/Recordset.h"

namespace fs = std::filesystem;
using namespace tq;
using tq::test::DateFieldNamed;
using tq::test::TypeDate;
using namespace tq::test::demo;

namespace {

constexpr int kYear = 2020;
constexpr int kHours = 7 * 24;  // July 1 to 7
const char* const kUnit = "123_STEAM_3";
// In service through July 3: off from the 73rd hour of the week on.
const char* const kRetirement = "7/3/2020";
constexpr int kFirstRetiredHour = 3 * 24;
// The contour's hour: July 2, hour 18 (the 42nd record of the week).
const char* const kContourDate = "7/2/2020";
constexpr int kContourHour = 18;
constexpr int kContourRecord = 24 + kContourHour - 1;

// |a - b| within `relative` of the larger, or 1e-6 absolute.
::testing::AssertionResult Near(double a, double b, double relative) {
    const double tolerance = std::max(1e-6, relative * std::max(std::fabs(a), std::fabs(b)));
    if (std::fabs(a - b) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " and " << b << " differ by more than " << tolerance;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0' || s.back() == '\r')) s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');) out.push_back(Trimmed(f));
    return out;
}

// What a case's hourly result files say over the week.
struct CaseFigures {
    double cost = 0;                       // $, every unit's production cost
    double unitOutput = 0;                 // MWh of kUnit
    double unitOutputRetired = 0;          // MWh of kUnit from its retirement on
    std::map<std::string, double> lmp;     // region: simple average of its hourly load-weighted LMP
    // Other averages, to say which one a figure is: the four hourly LMPs
    // averaged over the hours, then the load-weighted LMP weighted by the
    // hours' load and the generation-weighted one by their generation.
    std::map<std::string, std::array<double, 6>> lmps;
    std::map<std::string, double> regionCost;  // region: generation cost, k$
};

CaseFigures ReadHourlyFigures(const std::string& folder) {
    CaseFigures f;
    std::string error;
    const app::StudySettings gen = app::StudySettings::Read(folder, app::ElementKind::Generator);
    app::GeneratorFile units;
    if (!units.Open(gen.HourlyPath(kYear), app::ReadExpandedVariables(folder, app::ExpandedKind::Generator), error)) {
        ADD_FAILURE() << error;
        return f;
    }
    std::int64_t unit = -1;
    for (std::size_t u = 0; u < units.Units().size(); ++u)
        if (Trimmed(units.Units()[u].name) == kUnit) unit = static_cast<std::int64_t>(u);
    EXPECT_GE(unit, 0) << kUnit << " is not in " << units.Path();
    // The cost is recorded, or derived from the revenue and net revenue.
    const app::ExpandedVariables& v = units.Variables();
    const bool totalCost = v.Position(6) > 0;
    EXPECT_TRUE(totalCost || (v.Position(7) > 0 && v.Position(8) > 0));
    EXPECT_GT(v.Position(5), 0);
    std::vector<float> values;
    float price = 0;
    for (int h = 0; h < kHours; ++h) {
        if (!units.ReadRecord(h, price, values, error)) {
            ADD_FAILURE() << error;
            return f;
        }
        for (std::int64_t u = 0; u < units.Count(); ++u)
            f.cost += totalCost ? units.Value(values, u, 6) : units.Value(values, u, 7) - units.Value(values, u, 8);
        if (unit < 0) continue;
        const double output = units.Value(values, unit, 5);
        f.unitOutput += output;
        if (h >= kFirstRetiredHour) f.unitOutputRetired += output;
    }

    const app::AggregateKind& kind = *app::AggregateKindOf(3);
    const app::StudySettings region = app::StudySettings::Read(folder, kind);
    app::AggregateFile regions;
    if (!regions.Open(region.HourlyPath(kYear), kind, app::ReadExpandedVariables(folder, app::ExpandedKind::Aggregate),
                      error)) {
        ADD_FAILURE() << error;
        return f;
    }
    std::map<std::string, double> load, generation;
    for (int h = 0; h < kHours; ++h) {
        if (!regions.ReadRecord(h, values, error)) {
            ADD_FAILURE() << error;
            return f;
        }
        for (std::size_t e = 0; e < regions.Elements().size(); ++e) {
            const std::string name = Trimmed(regions.Elements()[e].name);
            f.lmp[name] += regions.Value(values, static_cast<std::int64_t>(e), 2) / kHours;
            const auto value = [&](int x) { return regions.Value(values, static_cast<std::int64_t>(e), x); };
            auto& other = f.lmps[name];
            for (int x = 1; x <= 4; ++x) other[static_cast<std::size_t>(x - 1)] += value(x) / kHours;
            other[4] += value(2) * value(11);
            other[5] += value(1) * value(5);
            load[name] += value(11);
            generation[name] += value(5);
            f.regionCost[name] += regions.Value(values, static_cast<std::int64_t>(e), 12);
        }
    }
    for (auto& [name, other] : f.lmps) {
        other[4] /= load[name];
        other[5] /= generation[name];
    }
    return f;
}

// One value of one element of a case's hourly file of `kind`.
std::vector<float> HourlySeries(const std::string& folder, app::ElementKind kind, std::int64_t element, int variable,
                                std::int64_t first, std::int64_t hours) {
    const app::StudySettings s = app::StudySettings::Read(folder, kind);
    app::ResultFileAccess file;
    std::string error;
    std::vector<float> out;
    EXPECT_TRUE(file.OpenHourly(s.HourlyPath(kYear), kind, s.map.values, error)) << error;
    EXPECT_GT(s.map.Position(variable), 0) << variable;
    EXPECT_TRUE(file.ReadSeries(element, s.map.Position(variable), first, hours, out, error)) << error;
    return out;
}

// The workbook's cells of one sheet.
using Cells = std::map<std::string, std::string>;

const Cells& SheetOf(const app::testing::XlsxSheets& book, const std::string& name) {
    static const Cells none;
    for (const auto& [sheet, cells] : book)
        if (sheet == name) return cells;
    ADD_FAILURE() << "no sheet " << name;
    return none;
}

// The row whose column A reads `name` (and column B `type`, when given); 0
// when none.
int RowOf(const Cells& cells, const std::string& name, const std::string& type = {}) {
    for (int r = 2; r < 1000; ++r) {
        const auto a = cells.find("A" + std::to_string(r));
        if (a == cells.end()) continue;
        if (a->second != name) continue;
        if (!type.empty()) {
            const auto b = cells.find("B" + std::to_string(r));
            if (b == cells.end() || b->second != type) continue;
        }
        return r;
    }
    return 0;
}

double NumberAt(const Cells& cells, char column, int row) {
    const auto it = cells.find(std::string(1, column) + std::to_string(row));
    if (it == cells.end()) {
        ADD_FAILURE() << "no cell " << column << row;
        return std::nan("");
    }
    return std::stod(it->second);
}

class DemoStudyUi : public DemoProjectWindow {
protected:
    void SetUp() override {
        const char* slow = std::getenv("TQ_SLOW_TESTS");
        if (!slow || std::string(slow) != "1") GTEST_SKIP() << "slow: set TQ_SLOW_TESTS=1";
        if (!fs::is_directory(RtsDataFolder() + "/SourceData"))
            GTEST_SKIP() << "RTS-GMLC data not found at " << RtsDataFolder();
        MakeProject("tq_demo_study_");
        if (HasFatalFailure()) return;
        // The demo week, copied twice into the project as from a file manager.
        const std::string built = BuildDemoCase(m_root, "built", "7/1/2020", "7/7/2020");
        ASSERT_FALSE(built.empty());
        for (const char* name : {"Base", "Retired"}) fs::copy(built, m_project + "/" + name, fs::copy_options::recursive);
        fs::remove_all(built);
        // The programs folder as installed: the engine and the contour calculator.
        const fs::path programs = m_root / "bin", engineFolder = fs::path(TARVOLEN_PATH).parent_path();
        fs::create_directories(programs);
        for (const char* program : {"Tarvolen", "Dorimble"}) fs::create_symlink(engineFolder / program, programs / program);
        ShowWindow();
        OpenProjectAndCase(*m_window, m_prompt, m_project + "/TQ Project.mdb", CaseDb("Base"));
        if (HasFatalFailure()) return;
        // The second case: Case > Load with the project selected.
        QTreeWidget* tree = m_window->Tree();
        ClickItem(tree, ProjectItem());
        m_prompt.QueuePath(CaseDb("Retired"));
        m_window->Action("mnuCaseLoadItem")->trigger();
        tree->expandItem(tree->topLevelItem(0)->child(0));
        ClickItem(tree, ProjectItem());
        ASSERT_EQ(ProjectItem()->childCount(), 2) << ::testing::PrintToString(m_prompt.Messages());
    }

    std::string CaseFolder(const std::string& name) const { return m_project + "/" + name; }
    std::string CaseDb(const std::string& name) const { return CaseFolder(name) + "/" + app::kCaseDBName; }
    QTreeWidgetItem* ProjectItem() const { return m_window->Tree()->topLevelItem(0)->child(0)->child(0); }
    db::Connection& Db() { return m_context.CaseConnection; }

    // Clicks the case in the tree, which opens it.
    void OpenCase(const std::string& name) {
        m_window->Tree()->expandItem(m_window->Tree()->topLevelItem(0)->child(0));
        m_window->Tree()->expandItem(ProjectItem());
        // The expansion rebuilds the tree: the project's item is looked up again.
        QTreeWidgetItem* project = ProjectItem();
        QTreeWidgetItem* item = nullptr;
        for (int i = 0; i < project->childCount(); ++i)
            if (project->child(i)->text(0).toStdString() == name) item = project->child(i);
        ASSERT_NE(item, nullptr) << name;
        ClickItem(m_window->Tree(), item);
        ASSERT_TRUE(m_window->Logic().CaseIsOpen()) << ::testing::PrintToString(m_prompt.Messages());
        ASSERT_EQ(fs::path(m_context.CasePath).filename().string(), name);
    }

    // Runs `driven` on the form the menu entry opens.
    void FromMenu(const char* entry, const std::function<void(QDialog&)>& driven) {
        EXPECT_TRUE(DriveModal([&] { m_window->Action(entry)->trigger(); }, driven)) << entry;
    }

    // Edit > Bus Monitoring: "Search" with no query lists every bus, ">>"
    // monitors them all, OK.
    void MonitorEveryBus() {
        FromMenu("mnuBusCLP", [](QDialog& form) {
            Click(form, "cmdSearch");
            Click(form, "btnAddall");
            Click(form, "cmdOK");
        });
        EXPECT_EQ(Db().Scalar("SELECT COUNT(*) FROM Bus WHERE ClearingPriceMonitored <> 0").AsInt64(),
                  Db().Scalar("SELECT COUNT(*) FROM Bus").AsInt64());
    }

    // Simulation > Start Simulation, "Go", and the wait for its message.
    void RunCase() {
        m_prompt.ClearShown();
        FromMenu("mnuStartSimulationItem", [](QDialog& form) { Click(form, "cmdUpdate"); });
        // The run has ended once the window is no longer busy and has said
        // how it went.
        const auto ended = [this] { return !m_prompt.Messages().empty() && m_window->Tree()->isEnabled(); };
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(QTest::qWaitFor(ended, 20 * 60 * 1000)) << ::testing::PrintToString(m_prompt.Messages());
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
        std::cout << fs::path(m_context.CasePath).filename().string() << ": the week ran in " << seconds << " s"
                  << std::endl;
        ASSERT_FALSE(m_prompt.Messages().empty());
        ASSERT_EQ(m_prompt.Messages().back().rfind("Simulation successfully completed on ", 0), 0u)
            << ::testing::PrintToString(m_prompt.Messages());
        EXPECT_TRUE(m_window->Tree()->isEnabled());
    }

    // Edit > Generator: the unit's "Edit", its retirement date
    // typed, OK, Close.
    void RetireUnit() {
        FromMenu("mnuEditGenerationItem", [this](QDialog& list) {
            auto* units = list.findChild<QTreeWidget*>("ListView1");
            ASSERT_NE(units, nullptr);
            const auto found = units->findItems(kUnit, Qt::MatchExactly, 0);
            ASSERT_EQ(found.size(), 1);
            ClickItem(units, found.front());
            EXPECT_TRUE(DriveModal([&] { Click(list, "btnEDIT"); },
                                   [](QDialog& editor) {
                                       TypeDate(DateFieldNamed(&editor, "DTPicker2"), kRetirement);
                                       ClickOk(editor);
                                   },
                                   &list));
            Click(list, "btnCLOSE");
        });
        EXPECT_EQ(Db().Scalar("SELECT RetirementDate FROM Generator WHERE GeneratorName = ?1", {std::string(kUnit)})
                      .AsText()
                      .substr(0, 10),
                  "2020-07-03");
    }

    // Edit > Fuel: "NG", "Monthly Price", each month of 2020 double-clicked
    // and its price typed 20 % higher, OK, Exit; each is stored as typed.
    // Returns the prices typed.
    std::vector<std::string> RaiseGasPrices() {
        std::vector<std::string> typed;
        FromMenu("mnuEditFuelItem", [&](QDialog& fuels) {
            auto* list = fuels.findChild<QTableWidget*>("ListViewFuel");
            ASSERT_NE(list, nullptr);
            const auto gas = list->findItems("NG", Qt::MatchExactly);
            ASSERT_FALSE(gas.isEmpty());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(gas.front()).center());
            EXPECT_TRUE(DriveModal([&] { Click(fuels, "btnEditCost"); },
                                   [&](QDialog& editor) {
                                       auto* grid = editor.findChild<QTableWidget*>("DataGrid1");
                                       ASSERT_NE(grid, nullptr);
                                       const auto year = grid->findItems(QString::number(kYear), Qt::MatchExactly);
                                       ASSERT_FALSE(year.isEmpty());
                                       const int row = year.front()->row();
                                       for (int month = 1; month <= 12; ++month) {
                                           QTableWidgetItem* cell = grid->item(row, month);
                                           ASSERT_NE(cell, nullptr);
                                           const double now = cell->text().toDouble();
                                           ASSERT_GT(now, 0) << month;
                                           typed.push_back(QString::number(now * 1.2, 'f', 4).toStdString());
                                           m_prompt.QueueText(typed.back());
                                           grid->scrollToItem(cell);
                                           DoubleClick(grid->viewport(), grid->visualItemRect(cell).center());
                                           EXPECT_EQ(cell->text().toStdString(), typed.back()) << month;
                                       }
                                       Click(editor, "cmdOK");
                                   },
                                   &fuels));
            Click(fuels, "btnClose");
        });
        db::Recordset prices;
        prices.Open(Db(),
                    "SELECT V1, V2, V3, V4, V5, V6, V7, V8, V9, V10, V11, V12 FROM FuelCostSchedule WHERE Year = ?1 AND FuelID = "
                    "(SELECT FuelID FROM Fuel WHERE FuelName = 'NG')",
                    {static_cast<long long>(kYear)});
        EXPECT_FALSE(prices.IsEOF());
        if (!prices.IsEOF() && typed.size() == 12) {
            for (int m = 0; m < 12; ++m)
                EXPECT_EQ(prices.GetValue(m).AsDouble(), std::stod(typed[static_cast<std::size_t>(m)])) << m + 1;
        }
        return typed;
    }

};

}  // namespace

TEST_F(DemoStudyUi, RetiringACoalUnitAndDearerGasOnTheDemoWeekSlow) {
    if (HasFatalFailure() || IsSkipped()) return;

    // The base case: prices recorded at every bus, then the run.
    OpenCase("Base");
    ASSERT_FALSE(HasFatalFailure());
    MonitorEveryBus();
    RunCase();
    ASSERT_FALSE(HasFatalFailure());

    // The changed case: the unit retired, gas 20 % dearer, the run.
    OpenCase("Retired");
    ASSERT_FALSE(HasFatalFailure());
    RetireUnit();
    const std::vector<std::string> gas = RaiseGasPrices();
    ASSERT_EQ(gas.size(), 12u);
    MonitorEveryBus();
    RunCase();
    ASSERT_FALSE(HasFatalFailure());
    const std::string retired = CaseFolder("Retired"), base = CaseFolder("Base");

    // Output > Visualization of System Utilization: the LMP contour of one
    // hour, then the pointer on a bus (zoomed in on it) fills the readout.
    long long bus = 0;
    double lon = 0, lat = 0;
    {
        // A bus with no other bus within 0.05 degrees.
        db::Recordset places;
        places.Open(Db(), "SELECT BusID, Longitude, Latitude FROM Bus WHERE Longitude IS NOT NULL ORDER BY BusID");
        std::vector<std::tuple<long long, double, double>> all;
        for (; !places.IsEOF(); places.MoveNext())
            all.emplace_back(places.GetValue(0).AsInt64(), places.GetValue(1).AsDouble(), places.GetValue(2).AsDouble());
        for (const auto& [id, x, y] : all) {
            bool alone = true;
            for (const auto& [other, ox, oy] : all)
                if (other != id && std::hypot(ox - x, oy - y) < 0.05) alone = false;
            if (alone) {
                bus = id, lon = x, lat = y;
                break;
            }
        }
        ASSERT_NE(bus, 0) << "every bus has a neighbour within 0.05 degrees";
    }
    QString readId, readValue;
    m_prompt.ClearShown();
    FromMenu("mnuGIS", [&](QDialog& map) {
        EXPECT_TRUE(DriveModal([&] { Click(map, "cmdContourMap"); },
                               [&](QDialog& contour) {
                                   TypeDate(DateFieldNamed(&contour, "DateStart"), kContourDate);
                                   contour.findChild<QComboBox*>("comboHour")->setCurrentIndex(kContourHour - 1);
                                   Click(contour, "cmbGetData");
                                   EXPECT_EQ(m_prompt.Messages(), std::vector<std::string>{});
                                   Click(contour, "cmdDraw");
                               },
                               &map));
        auto* canvas = map.findChild<ui::MapCanvas*>("Map1");
        ASSERT_NE(canvas, nullptr);
        const auto at = [&] { return canvas->mapFromScene(QPointF(lon, -lat)); };
        map.findChild<QToolButton*>("Toolbar1_ZoomIn")->click();
        // Close enough that the pointer on the bus's pixel lies within
        // 0.001 degree of it.
        for (int i = 0; i < 12 && canvas->DegreesPerPixel() > 0.0005; ++i)
            QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {}, at());
        map.findChild<QToolButton*>("Toolbar1_Arrow")->click();
        // The pointer comes to rest on the bus (a move without a button).
        QMouseEvent move(QEvent::MouseMove, QPointF(at()), canvas->viewport()->mapToGlobal(QPointF(at())), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(canvas->viewport(), &move);
        readId = map.findChild<QLineEdit*>("TxtBusID")->text();
        readValue = map.findChild<QLineEdit*>("TxtBusValue")->text();
        map.reject();
    });
    EXPECT_EQ(readId.toLongLong(), bus);
    {
        const app::StudySettings s = app::StudySettings::Read(retired, app::ElementKind::Bus);
        app::ResultFileAccess file;
        std::string error;
        ASSERT_TRUE(file.OpenHourly(s.HourlyPath(kYear), app::ElementKind::Bus, s.map.values, error)) << error;
        std::int64_t element = -1;
        for (std::size_t i = 0; i < file.Directory().buses.size(); ++i)
            if (file.Directory().buses[i].busId == bus) element = static_cast<std::int64_t>(i);
        ASSERT_GE(element, 0);
        const std::vector<float> lmp = HourlySeries(retired, app::ElementKind::Bus, element, 1, kContourRecord, 1);
        ASSERT_EQ(lmp.size(), 1u);
        // The contour takes the hour's prices to the cent.
        EXPECT_TRUE(Near(readValue.toDouble(), std::nearbyint(lmp[0] * 100.0) / 100.0, 1e-9))
            << readValue.toStdString() << " " << lmp[0];
        std::cout << "Contour " << kContourDate << " hour " << kContourHour << ": bus " << bus << " LMP "
                  << readValue.toStdString() << " $/MWh" << std::endl;
    }

    // Output > Transmission Line: the list sorted by its congestion hours
    // (two clicks: descending, by their text), the top line's study summary.
    const std::string summary = retired + "/StudySummary_Branch_2020.csv";
    std::string from, to, circuit, listedHours, listedCost;
    FromMenu("mnuPlotLine", [&](QDialog& dialog) {
        auto* form = dynamic_cast<ui::ElementViewForm*>(&dialog);
        ASSERT_NE(form, nullptr);
        QTreeWidget* lines = form->Lists()->AvailableList();
        ASSERT_GT(lines->topLevelItemCount(), 0);
        int hoursColumn = -1;
        for (int c = 0; c < lines->columnCount(); ++c)
            if (lines->headerItem()->text(c) == "TCH(Hr)") hoursColumn = c;
        ASSERT_GE(hoursColumn, 0);
        QHeaderView* header = lines->header();
        const QPoint title(header->sectionViewportPosition(hoursColumn) + header->sectionSize(hoursColumn) / 2,
                           header->height() / 2);
        for (int i = 0; i < 2; ++i) QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
        QTreeWidgetItem* top = lines->topLevelItem(0);
        for (int c = 0; c < lines->columnCount(); ++c) {
            const QString caption = lines->headerItem()->text(c);
            if (caption == "FrBusID") from = top->text(c).toStdString();
            if (caption == "ToBusID") to = top->text(c).toStdString();
            if (caption == "CKT") circuit = top->text(c).trimmed().toStdString();
            if (caption == "TCC(k$)") listedCost = top->text(c).remove(',').toStdString();
        }
        EXPECT_FALSE(listedCost.empty()) << "the list's cost column is headed TCC(k$)";
        listedHours = top->text(hoursColumn).toStdString();
        EXPECT_FALSE(ListTextLess(lines->topLevelItem(0)->text(hoursColumn).toStdString(),
                                  lines->topLevelItem(1)->text(hoursColumn).toStdString()));
        ClickItem(lines, top);
        form->Lists()->AddButton()->click();
        ASSERT_EQ(form->Lists()->SelectedList()->topLevelItemCount(), 1);
        m_prompt.QueuePath(summary);
        form->StudyButton()->click();
    });
    ASSERT_TRUE(fs::exists(summary));
    {
        std::ifstream in(summary, std::ios::binary);
        std::vector<std::string> row;
        for (std::string line; std::getline(in, line);) {
            const auto f = Fields(line);
            if (f.size() >= 11 && f[0] == from && f[2] == to) {
                row = f;
                break;  // the first block: on- and off-peak hours mixed
            }
        }
        ASSERT_FALSE(row.empty()) << from << "-" << to << " not in " << summary;
        const app::StudySettings s = app::StudySettings::Read(retired, app::ElementKind::Line);
        app::ResultFileAccess file;
        std::string error;
        ASSERT_TRUE(file.OpenHourly(s.HourlyPath(kYear), app::ElementKind::Line, s.map.values, error)) << error;
        std::int64_t element = -1;
        for (std::size_t i = 0; i < file.Directory().branches.size(); ++i) {
            const auto& b = file.Directory().branches[i].branch;
            if (std::to_string(b.fromBus) == from && std::to_string(b.toBus) == to && Trimmed(b.circuit) == circuit)
                element = static_cast<std::int64_t>(i);
        }
        ASSERT_GE(element, 0);
        const std::vector<float> flow = HourlySeries(retired, app::ElementKind::Line, element, 1, 0, kHours);
        const std::vector<float> cost = HourlySeries(retired, app::ElementKind::Line, element, 3, 0, kHours);
        double flowSum = 0, costSum = 0;
        int congested = 0;
        for (int h = 0; h < kHours; ++h) {
            flowSum += flow[static_cast<std::size_t>(h)];
            costSum += cost[static_cast<std::size_t>(h)];
            if (cost[static_cast<std::size_t>(h)] > 0) ++congested;
        }
        EXPECT_TRUE(Near(std::stod(row[5]), flowSum / kHours, 1e-5)) << "average flow";
        EXPECT_TRUE(Near(std::stod(row[7]), costSum / 1000, 1e-5)) << "congestion cost";
        EXPECT_EQ(std::stod(row[8]), congested) << "congestion hours";
        EXPECT_EQ(std::stod(listedHours), congested) << "TCH(Hr) of the list";
        // The list's cost and the study export's are the same number of k$.
        ASSERT_FALSE(listedCost.empty());
        EXPECT_NEAR(std::stod(listedCost), std::stod(row[7]), 0.01) << "TCC(k$) of the list";
        EXPECT_GT(congested, 0);
        std::cout << "Most congested line " << from << "-" << to << " (" << circuit << "): average flow " << row[5]
                  << " MW, congestion cost " << row[7] << " k$, " << row[8] << " congested hours" << std::endl;
    }

    // Utility > Multiple Cases Result Summary: both cases added by their
    // case databases, the unit's generation and cost, the regions' prices
    // and cost ticked, Create Report.
    const std::string book = retired + "/MultipleCaseResultSummary.xlsx";
    FromMenu("mnuMultipleCase", [&](QDialog& form) {
        for (const char* name : {"Base", "Retired"}) {
            m_prompt.QueuePath(CaseDb(name));
            Click(form, "cmdAdd");
        }
        for (const char* box : {"chkGenerator_3", "chkARZ_0", "chkARZ_10"}) {
            auto* b = form.findChild<QCheckBox*>(box);
            ASSERT_NE(b, nullptr) << box;
            b->click();
        }
        m_prompt.QueuePath(book);
        Click(form, "cmdCreateReport");
    });
    ASSERT_TRUE(fs::exists(book)) << ::testing::PrintToString(m_prompt.Messages());
    const app::testing::XlsxSheets sheets = app::testing::ReadXlsx(book);
    const CaseFigures before = ReadHourlyFigures(base), after = ReadHourlyFigures(retired);

    // The unit's generation: the hourly sum; none from its retirement on.
    const Cells& generation = SheetOf(sheets, "Gen_TotGen");
    const int unitRow = RowOf(generation, kUnit);
    ASSERT_GT(unitRow, 0);
    EXPECT_TRUE(Near(NumberAt(generation, 'D', unitRow), before.unitOutput, 1e-4));
    EXPECT_TRUE(Near(NumberAt(generation, 'E', unitRow), after.unitOutput, 1e-4));
    EXPECT_GT(before.unitOutputRetired, 0);
    EXPECT_EQ(after.unitOutputRetired, 0);
    EXPECT_LT(after.unitOutput, before.unitOutput);

    // The cost: the regions' rows their hourly generation cost, together the
    // units' hourly cost summed (M$).
    const Cells& cost = SheetOf(sheets, "ARS_TotGenCost");
    double costBefore = 0, costAfter = 0;
    for (const auto& [name, k] : before.regionCost) {
        const int row = RowOf(cost, name, "Region");
        ASSERT_GT(row, 0) << name;
        EXPECT_TRUE(Near(NumberAt(cost, 'C', row), k / 1000, 1e-4)) << name;
        EXPECT_TRUE(Near(NumberAt(cost, 'D', row), after.regionCost.at(name) / 1000, 1e-4)) << name;
        costBefore += NumberAt(cost, 'C', row);
        costAfter += NumberAt(cost, 'D', row);
    }
    EXPECT_EQ(RowOf(cost, "System", "System"), 0);
    EXPECT_TRUE(Near(costBefore, before.cost / 1e6, 1e-4));
    EXPECT_TRUE(Near(costAfter, after.cost / 1e6, 1e-4));
    EXPECT_GT(costAfter, costBefore);

    // The regions' average LMP: the hours' average of their load-weighted LMP.
    const Cells& prices = SheetOf(sheets, "ARS_AvgLMP");
    std::ostringstream lmps;
    for (const auto& [name, lmp] : before.lmp) {
        const int row = RowOf(prices, name, "Region");
        ASSERT_GT(row, 0) << name;
        EXPECT_TRUE(Near(NumberAt(prices, 'C', row), lmp, 1e-4))
            << name << ::testing::PrintToString(before.lmps.at(name));
        EXPECT_TRUE(Near(NumberAt(prices, 'D', row), after.lmp.at(name), 1e-4)) << name;
        lmps << " " << name << " " << NumberAt(prices, 'C', row) << " -> " << NumberAt(prices, 'D', row);
    }
    std::cout << "Production cost " << costBefore << " -> " << costAfter << " M$ (" << std::showpos
              << costAfter - costBefore << " M$, " << 100 * (costAfter - costBefore) / costBefore << " %)"
              << std::noshowpos << "\n"
              << kUnit << " generation " << before.unitOutput << " -> " << after.unitOutput << " MWh\n"
              << "Average LMP ($/MWh):" << lmps.str() << std::endl;
}
