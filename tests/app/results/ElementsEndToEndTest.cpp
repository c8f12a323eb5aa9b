// Two days of the engine on a built network with every kind of monitored
// element (an interface, a nomogram over it, a contingency watching a line
// and the interface, a phase shifter and a DC line), run plainly and as
// three Monte Carlo trials, read back through the views: each kind's list
// holds the file's elements, and each kind's hourly export of every element
// holds the values ReadRecord gives for the hour.
#include <algorithm>
#include <cmath>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "app/core/results/ElementQueries.h"
#include "app/core/results/ElementViews.h"
#include "app/core/results/PlotOptions.h"
#include "app/core/results/PlotRequest.h"
#include "app/core/results/ResultFileAccess.h"
#include "app/core/results/StudySettings.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/simsetup/GeneralNumber.h"
#include "app/prompt/Prompt.h"
#include "common/db/Connection.h"
#include "ExportLines.h"
#include "NetworkRunCase.h"
#include "engine/fixtures/CaseBuilder.h"
#include "engine/fixtures/CaseRun.h"

namespace tq::app {
namespace {

using testing::FileLines;
using testing::CsvCells;

constexpr ElementKind kEveryKind[] = {ElementKind::Bus,      ElementKind::Line,        ElementKind::Interface,
                                     ElementKind::Nomogram, ElementKind::Contingency, ElementKind::Shifter,
                                     ElementKind::DCLine};

// The first of the lines that starts with `start` (lines.size() when none).
std::size_t LineStartingWith(const std::vector<std::string>& lines, const std::string& start) {
    return static_cast<std::size_t>(
        std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; }) -
        lines.begin());
}

class ElementsEndToEnd : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        testing::BuildNetworkCase(builder, GetParam());
        const CaseRun run = RunCase(TARVOLEN_PATH, builder);
        ASSERT_EQ(run.exitCode, 0) << run.log << run.console;
        folder = builder.Folder();
        db = std::make_unique<db::Connection>(builder.DatabasePath(), db::OpenMode::ReadOnly);
        context.CasePath = folder;
        tou.LoadHolidays(*db);
        tou.LoadSettings(*db);
    }

    bool Refresh(ElementKind kind, const RefreshContext& c, ElementListModel& model, std::string& error) {
        switch (kind) {
            case ElementKind::Bus: return RefreshBuses(*db, c, {}, {}, model, prompt, error);
            case ElementKind::Line: return RefreshLines(*db, c, true, {}, {}, model, prompt, error);
            case ElementKind::Interface: return RefreshInterfaces(c, model, prompt, error);
            case ElementKind::Nomogram: return RefreshNomograms(c, model, prompt, error);
            case ElementKind::Contingency: return RefreshContingencies(*db, c, "ALL", model, prompt, error);
            default: return RefreshShifters(*db, c, true, {}, {}, model, error);
        }
    }
    // The kind's list refreshed for `trial` (no row chosen yet), the view's
    // options on that trial and the period of the 2020 file.
    void Prepare(ElementKind kind, const StudySettings& s, const std::string& trial, ElementListModel& model,
                 PlotOptions& options, YearSelection& year) {
        std::string error;
        ASSERT_TRUE(Refresh(kind, {s, 2020, trial}, model, error)) << error;
        options.trial = trial;
        ASSERT_TRUE(SelectYear(s, 2020, year, error)) << error;
    }
    // Where each element's value of the one checked variable stands in a
    // record of `file`: record[lead + e * k + position - 1].
    struct ValuePlace {
        std::int64_t elements = 0;
        int k = 0, position = 0;
        std::size_t lead = 0;
        float Of(const std::vector<float>& record, std::int64_t e) const {
            return record[lead + static_cast<std::size_t>(e * k + position - 1)];
        }
    };
    void Place(const ResultFileAccess& file, const StudySettings& s, const PlotOptions& options, ValuePlace& place) {
        const std::vector<int> boxes = options.CheckedVariables();
        ASSERT_EQ(boxes.size(), 1u);
        place.position = s.map.values > 0 ? s.map.Position(boxes[0] + 1) : boxes[0] + 1;
        place.elements = file.ValueElements();
        place.k = file.ValuesPerElement();
        place.lead = static_cast<std::size_t>(file.RecordBytes() / 4 - place.elements * place.k);
    }
    bool Export(ElementKind kind, const ViewState& view, ViewServices& services) {
        switch (kind) {
            case ElementKind::Bus: return bus_view::ExportHourly(view, services);
            case ElementKind::Line: return line_view::ExportHourly(view, services);
            case ElementKind::Interface: return interface_view::ExportHourly(view, services);
            case ElementKind::Nomogram: return nomogram_view::ExportHourly(view, services);
            case ElementKind::Contingency: return contingency_view::ExportHourly(view, services);
            default: return shifter_view::ExportHourly(view, services);
        }
    }

    CaseBuilder builder;
    std::string folder;
    std::unique_ptr<db::Connection> db;
    AppContext context;
    ScriptedPrompt prompt;
    RecordedChartWindows charts;
    TimeOfUse tou;
};

TEST_P(ElementsEndToEnd, EveryKindsHourlyExportHoldsTheFilesValues) {
    const bool monteCarlo = GetParam();
    const std::string trial = monteCarlo ? "2" : "1";
    for (ElementKind kind : kEveryKind) {
        SCOPED_TRACE(static_cast<int>(kind));
        const StudySettings s = StudySettings::Read(folder, kind);
        ElementListModel model(kind);
        PlotOptions options(kind, s.map, s.TrialChoices());
        YearSelection year;
        ASSERT_NO_FATAL_FAILURE(Prepare(kind, s, trial, model, options, year));
        std::string error;
        ResultFileAccess file;
        ASSERT_TRUE(file.OpenHourly(s.HourlyPath(2020), kind, s.map.values, error)) << error;
        ASSERT_GT(file.Count(), 0);
        model.AddAll();
        const ViewState view{s, options, model, 2020, year.fileStart, year.fileEnd};
        const std::string out = folder + "/export_" + std::to_string(static_cast<int>(kind)) + ".csv";
        ViewServices services{context, prompt, charts, tou, {}, {}, out, {}};
        ASSERT_TRUE(Export(kind, view, services)) << ::testing::PrintToString(prompt.Messages());
        // The exported variable's place among the K values of an element.
        ValuePlace place;
        ASSERT_NO_FATAL_FAILURE(Place(file, s, options, place));
        ASSERT_GT(place.position, 0);
        const std::int64_t elements = place.elements;
        // Every hour line: date, hour, time of use, then one value per element.
        std::int64_t hour = 0;
        std::vector<float> record;
        for (const std::string& line : FileLines(out)) {
            const auto cells = CsvCells(line);
            if (cells.empty() || cells[0].find('/') == std::string::npos || !std::isdigit(cells[0][0])) continue;
            ASSERT_EQ(cells.size(), static_cast<std::size_t>(3 + elements)) << line;
            ASSERT_TRUE(file.ReadRecord(TrialHourOffset(year.file, std::stoi(trial)) + hour, record, error)) << error;
            std::vector<std::string> got(cells.begin() + 3, cells.end()), want;
            for (std::int64_t e = 0; e < elements; ++e) want.push_back(GeneralSingle(place.Of(record, e)));
            // The contingency list sorts its rows ("1-2" before "1-IF1");
            // the file keeps the definition's order (the interface first):
            // the hour's values are compared as a whole.
            if (kind == ElementKind::Contingency) {
                std::sort(got.begin(), got.end());
                std::sort(want.begin(), want.end());
            }
            EXPECT_EQ(got, want) << "hour " << hour + 1 << ": " << line;
            ++hour;
        }
        EXPECT_EQ(hour, 48);
        if (monteCarlo)  // three trials of 48 hours
            EXPECT_TRUE(file.ReadRecord(TrialHourOffset(year.file, 3) + 47, record, error)) << error;
    }
}

// Each kind's chart of its first listed element, chronological: 48 points
// equal to the element's values in the file.
TEST_P(ElementsEndToEnd, EveryKindsChartHoldsTheFilesValues) {
    const std::string trial = GetParam() ? "3" : "1";
    for (ElementKind kind : kEveryKind) {
        SCOPED_TRACE(static_cast<int>(kind));
        const StudySettings s = StudySettings::Read(folder, kind);
        ElementListModel model(kind);
        PlotOptions options(kind, s.map, s.TrialChoices());
        YearSelection year;
        ASSERT_NO_FATAL_FAILURE(Prepare(kind, s, trial, model, options, year));
        ASSERT_FALSE(model.Available().empty());
        model.Select(0, true);
        std::string error;
        const ViewState view{s, options, model, 2020, year.fileStart, year.fileEnd};
        PlotRequest request;
        bool built = false;
        switch (kind) {
            case ElementKind::Bus: built = bus_view::BuildPlot(view, request, error); break;
            case ElementKind::Line: built = line_view::BuildPlot(view, request, error); break;
            case ElementKind::Interface: built = interface_view::BuildPlot(view, request, error); break;
            case ElementKind::Nomogram: built = nomogram_view::BuildPlot(view, request, error); break;
            case ElementKind::Contingency: built = contingency_view::BuildPlot(view, request, error); break;
            default: built = shifter_view::BuildPlot(view, request, error); break;
        }
        ASSERT_TRUE(built) << error;
        ASSERT_GE(request.NumPlot(), 1);
        ASSERT_EQ(request.DataPoints(), 48);
        ResultFileAccess file;
        ASSERT_TRUE(file.OpenHourly(s.HourlyPath(2020), kind, s.map.values, error)) << error;
        ValuePlace place;
        ASSERT_NO_FATAL_FAILURE(Place(file, s, options, place));
        std::vector<std::vector<float>> series(static_cast<std::size_t>(place.elements));
        std::vector<float> record;
        for (std::int64_t h = 0; h < 48; ++h) {
            ASSERT_TRUE(file.ReadRecord(TrialHourOffset(year.file, std::stoi(trial)) + h, record, error)) << error;
            for (std::int64_t e = 0; e < place.elements; ++e)
                series[static_cast<std::size_t>(e)].push_back(place.Of(record, e));
        }
        // The contingency list is sorted: its first row is not the file's first.
        if (kind == ElementKind::Contingency)
            EXPECT_NE(std::find(series.begin(), series.end(), request.curves[0]), series.end());
        else
            EXPECT_EQ(request.curves[0], series[0]);
    }
}

// The phase-shifter and HVDC lists hold their branch of the run, the DC
// line's circuit ("DC1" in the case) as the file keeps it.
TEST_P(ElementsEndToEnd, ShifterAndHvdcListsHoldTheirBranch) {
    const std::pair<ElementKind, std::vector<std::string>> lists[] = {
        {ElementKind::Shifter, {"4", "1", "B1", "3", "B3", "2"}},
        {ElementKind::DCLine, {"5", "2", "B2", "3", "B3", "DC"}},
    };
    for (const auto& [kind, row] : lists) {
        SCOPED_TRACE(static_cast<int>(kind));
        const StudySettings s = StudySettings::Read(folder, kind);
        ElementListModel model(kind);
        std::string error;
        ASSERT_TRUE(Refresh(kind, {s, 2020, "1"}, model, error)) << error;
        ASSERT_EQ(model.Available().size(), 1u);
        EXPECT_EQ(model.Available()[0].cells, row);
    }
}

// The line study summary's congestion cost and hours equal the list's TCC
// and TCH, which come from the run's branch summary file.
TEST_P(ElementsEndToEnd, LineStudySummaryAgreesWithTheBranchSummary) {
    const std::string trial = GetParam() ? "2" : "1";
    const StudySettings s = StudySettings::Read(folder, ElementKind::Line);
    ElementListModel model(ElementKind::Line);
    PlotOptions options(ElementKind::Line, s.map, s.TrialChoices());
    YearSelection year;
    ASSERT_NO_FATAL_FAILURE(Prepare(ElementKind::Line, s, trial, model, options, year));
    model.AddAll();
    std::map<std::string, std::pair<double, double>> listed;  // "from,to,ckt" -> TCH, TCC
    for (const ElementRow& r : model.Selected())
        listed[r.cells[1] + "," + r.cells[3] + "," + r.cells[5]] = {std::stod(r.cells[6]), std::stod(r.cells[7])};
    const ViewState view{s, options, model, 2020, year.fileStart, year.fileEnd};
    ViewServices services{context, prompt, charts, tou, {}, {}, folder + "/StudySummary_Branch_.csv", {}};
    ASSERT_TRUE(line_view::ExportSummary(view, services, false, true)) << ::testing::PrintToString(prompt.Messages());
    const auto lines = FileLines(folder + "/StudySummary_Branch_.csv");
    std::size_t at = LineStartingWith(lines, "From_Bus_ID,");
    ASSERT_LT(at, lines.size());
    // The list's cost column is headed with the unit of the number it shows,
    // the export's thousands of dollars.
    EXPECT_EQ(ColumnOf(ElementKind::Line, "TCC(k$)"), 7);
    EXPECT_EQ(ColumnOf(ElementKind::Line, "TCC(M$)"), -1);
    EXPECT_EQ(CsvCells(lines[at]).at(7), "Congestion Cost (K$)");
    std::size_t rows = 0;
    for (++at; at < lines.size() && !lines[at].empty(); ++at, ++rows) {
        const auto c = CsvCells(lines[at]);
        ASSERT_GE(c.size(), 9u) << lines[at];
        // The circuit is written two characters wide ("1 ").
        EXPECT_EQ(c[4].size(), 2u) << lines[at];
        const auto it = listed.find(c[0] + "," + c[2] + "," + c[4].substr(0, c[4].find_last_not_of(' ') + 1));
        ASSERT_NE(it, listed.end()) << lines[at];
        EXPECT_EQ(std::stod(c[8]), it->second.first) << lines[at];
        // Both in k$.
        EXPECT_NEAR(std::stod(c[7]), it->second.second, 1e-2 + 1e-6 * std::abs(it->second.second))
            << lines[at];
    }
    EXPECT_EQ(rows, listed.size());
}

// The interface's yearly summary (the interface holds its flow at its
// 130 MW limit): congestion hours and cost equal the list's TCH and TCC from
// the interface summary file.
TEST_P(ElementsEndToEnd, InterfaceSummaryAgreesWithTheInterfaceSummaryFile) {
    const std::string trial = GetParam() ? "2" : "1";
    const StudySettings s = StudySettings::Read(folder, ElementKind::Interface);
    ElementListModel model(ElementKind::Interface);
    PlotOptions options(ElementKind::Interface, s.map, s.TrialChoices());
    YearSelection year;
    ASSERT_NO_FATAL_FAILURE(Prepare(ElementKind::Interface, s, trial, model, options, year));
    model.AddAll();
    ASSERT_EQ(model.Selected().size(), 1u);
    const ElementRow& row = model.Selected()[0];  // ID, name, TCH, TCC
    ASSERT_GE(row.cells.size(), 4u);
    const ViewState view{s, options, model, 2020, year.fileStart, year.fileEnd};
    ViewServices services{context, prompt, charts, tou, {}, {}, folder + "/YearSummary_Interface.csv", {}};
    ASSERT_TRUE(interface_view::ExportSummary(view, services, false, false))
        << ::testing::PrintToString(prompt.Messages());
    const auto lines = FileLines(folder + "/YearSummary_Interface.csv");
    const std::size_t at = LineStartingWith(lines, "Interface Name,");
    ASSERT_LT(at + 1, lines.size());
    const auto c = CsvCells(lines[at + 1]);
    ASSERT_EQ(c.size(), 6u) << lines[at + 1];
    EXPECT_EQ(c[0], "IF1");
    EXPECT_NEAR(std::stod(c[1]), 130.0, 1e-3) << "the limit holds the flow";
    EXPECT_EQ(std::stod(c[4]), std::stod(row.cells[2])) << lines[at + 1];
    // Both in k$.
    EXPECT_NEAR(std::stod(c[3]), std::stod(row.cells[3]), 0.01) << lines[at + 1];
    EXPECT_LT(std::stod(c[2]), -1.0) << "the upper limit's price: " << lines[at + 1];
}

// Each kind's list of congested hours (TCH) and congestion cost (TCC, k$),
// which come from the run's summary files, against the hourly files of the
// same trial: an hour counts where the element's shadow price is not 0, and
// its congestion costs add up. The interface must bind every hour with a
// price: the cheap unit behind it cannot reach the load otherwise.
TEST_P(ElementsEndToEnd, CongestionColumnsAgreeWithTheHourlyFiles) {
    const std::string trial = GetParam() ? "3" : "1";
    for (ElementKind kind : {ElementKind::Line, ElementKind::Interface, ElementKind::Nomogram, ElementKind::Contingency}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const StudySettings s = StudySettings::Read(folder, kind);
        ElementListModel model(kind);
        std::string error;
        ASSERT_TRUE(Refresh(kind, {s, 2020, trial}, model, error)) << error;
        ResultFileAccess file;
        ASSERT_TRUE(file.OpenHourly(s.HourlyPath(2020), kind, s.map.values, error)) << error;
        YearSelection year;
        ASSERT_TRUE(SelectYear(s, 2020, year, error)) << error;
        const auto position = [&](int variable) { return s.map.values > 0 ? s.map.Position(variable) : variable; };
        const int shadowAt = position(2), costAt = position(3);
        ASSERT_GT(shadowAt, 0);
        ASSERT_GT(costAt, 0);
        const std::int64_t elements = file.ValueElements();
        const int k = file.ValuesPerElement();
        const std::size_t lead = static_cast<std::size_t>(file.RecordBytes() / 4 - elements * k);
        std::vector<std::pair<double, double>> fromHours(static_cast<std::size_t>(elements), {0.0, 0.0});
        std::vector<float> record;
        for (std::int64_t h = 0; h < 48; ++h) {
            ASSERT_TRUE(file.ReadRecord(TrialHourOffset(year.file, std::stoi(trial)) + h, record, error)) << error;
            for (std::int64_t e = 0; e < elements; ++e) {
                const std::size_t at = lead + static_cast<std::size_t>(e * k);
                if (std::fabs(record[at + static_cast<std::size_t>(shadowAt - 1)]) > 1e-6f)
                    fromHours[static_cast<std::size_t>(e)].first += 1.0;
                fromHours[static_cast<std::size_t>(e)].second += record[at + static_cast<std::size_t>(costAt - 1)] / 1000.0;
            }
        }
        // The list's TCH and TCC columns (the last two), as numbers.
        const auto number = [](std::string text) {
            text.erase(std::remove(text.begin(), text.end(), ','), text.end());
            return std::stod(text);
        };
        std::vector<std::pair<double, double>> listed;
        for (const ElementRow& r : model.Available()) {
            ASSERT_GE(r.cells.size(), 4u);
            listed.emplace_back(number(r.cells[r.cells.size() - 2]), number(r.cells.back()));
        }
        ASSERT_EQ(listed.size(), fromHours.size());
        // The contingency list is sorted, the file is not: compared as sets.
        if (kind == ElementKind::Contingency) {
            std::sort(listed.begin(), listed.end());
            std::sort(fromHours.begin(), fromHours.end());
        }
        for (std::size_t e = 0; e < listed.size(); ++e) {
            EXPECT_EQ(listed[e].first, fromHours[e].first) << "element " << e;
            EXPECT_NEAR(listed[e].second, fromHours[e].second, 0.01 + 1e-4 * std::fabs(fromHours[e].second))
                << "element " << e;
        }
        // The interface's price is the units' cost difference (9 $/MWh) on
        // its 130 MW, every hour.
        if (kind == ElementKind::Interface) {
            EXPECT_EQ(listed[0].first, 48.0) << "the interface binds with a price every hour";
            EXPECT_NEAR(listed[0].second, 9.0 * 130.0 * 48.0 / 1000.0, 0.05);
        }
    }
}

// Contingency C1 takes out line 3, a member of IF1, which is everything bus 1
// sends out: after the outage lines 1 and the shifter carry the same export,
// so the check line on IF1 has IF1's own flow (130 MW) every hour, not more.
TEST_P(ElementsEndToEnd, AnInterfaceCheckedWithoutItsTrippedMemberKeepsItsFlow) {
    const std::string trial = GetParam() ? "2" : "1";
    // Flow (the first variable) of every element of a kind's hourly file, per hour.
    auto flows = [&](ElementKind kind, std::vector<std::vector<float>>& out) {
        const StudySettings s = StudySettings::Read(folder, kind);
        std::string error;
        ResultFileAccess file;
        ASSERT_TRUE(file.OpenHourly(s.HourlyPath(2020), kind, s.map.values, error)) << error;
        YearSelection year;
        ASSERT_TRUE(SelectYear(s, 2020, year, error)) << error;
        const int position = s.map.values > 0 ? s.map.Position(1) : 1;
        ASSERT_GT(position, 0);
        const std::int64_t elements = file.ValueElements();
        const int k = file.ValuesPerElement();
        const std::size_t lead = static_cast<std::size_t>(file.RecordBytes() / 4 - elements * k);
        std::vector<float> record;
        for (std::int64_t h = 0; h < 48; ++h) {
            ASSERT_TRUE(file.ReadRecord(TrialHourOffset(year.file, std::stoi(trial)) + h, record, error)) << error;
            out.emplace_back();
            for (std::int64_t e = 0; e < elements; ++e)
                out.back().push_back(record[lead + static_cast<std::size_t>(e * k + position - 1)]);
        }
    };
    std::vector<std::vector<float>> interfaces, checks;
    ASSERT_NO_FATAL_FAILURE(flows(ElementKind::Interface, interfaces));
    ASSERT_NO_FATAL_FAILURE(flows(ElementKind::Contingency, checks));
    ASSERT_EQ(interfaces.size(), 48u);
    ASSERT_EQ(checks.size(), 48u);
    for (std::size_t h = 0; h < 48; ++h) {
        ASSERT_GE(interfaces[h].size(), 1u);
        ASSERT_EQ(checks[h].size(), 2u);
        EXPECT_NEAR(interfaces[h][0], 130.0, 1e-3) << "hour " << h + 1;
        // The file keeps the definition's order: IF1's check line first.
        EXPECT_NEAR(checks[h][0], interfaces[h][0], 0.01) << "hour " << h + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(PlainAndMonteCarlo, ElementsEndToEnd, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("ThreeTrials") : std::string("Plain"); });

}  // namespace
}  // namespace tq::app
