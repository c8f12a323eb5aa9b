// The boxes of the network and constraint exchanges as the user sees them:
// the buttons of a question and when it comes, the titles and icons of the
// format, success and error boxes, and the progress bar of writers and of
// readers that double their bar.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <set>

#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgButtons;
using app::MsgIcon;
using app::MsgResult;
using app::ShownPrompt;
using csvx::Outcome;

class ExchangeBoxes : public CsvxCase {
protected:
    void SetUp() override {
        CsvxCase::SetUp();
        m_db.ExecuteScript(
            "DELETE FROM Interface; DELETE FROM InterfaceBranches; DELETE FROM InterfaceLimitMonthly;"
            "DELETE FROM InterfaceRampingRate; DELETE FROM NomogramList; DELETE FROM NomogramDef;"
            "DELETE FROM Branch; DELETE FROM Bus; DELETE FROM ForcedOutage_Trans;"
            "INSERT INTO Bus (BusID, Name, BaseKV) VALUES (101, 'NORTH', 230), (102, 'SOUTH', 230);"
            "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT) VALUES (1, 101, 102, '1');"
            "INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty, Commitment, Dispatch)"
            " VALUES (4, 'A', -1, 250.5, -1, 0);"
            "INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) VALUES (4, 1, -1, 1);"
            "INSERT INTO InterfaceRampingRate (InterfaceID, IfUseRampingPenalty, HourReference, RampUpLimit,"
            " RampUpPenalty, RampDownLimit, RampDownPenalty) VALUES (4, -1, 1, 10, 5, 10, 5);"
            "INSERT INTO NomogramList (ID, Name, Active, C, C2, Penalty, Penalty2) VALUES (1, 'N1', -1, 100, 100, 1, 1);"
            "INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (1, 4, 1, 'A', 1);"
            "INSERT INTO ForcedOutage_Trans (ID, Name, Frequency, Duration) VALUES (1, 'Ev1', 0.5, 10);"
            "DELETE FROM PricingZone; INSERT INTO PricingZone (PricingZoneID, PricingZoneName) VALUES (1, 'Entire System');"
            "UPDATE Bus SET PricingZoneID = 1, PZLMPWeight = 1;"
            "DELETE FROM AreaRegionReserveShape; INSERT INTO AreaRegionReserveShape (ID, ShapeName) VALUES (1, 'S1');"
            "DELETE FROM CombinedAreaRegion; INSERT INTO CombinedAreaRegion (CombinedAreaRegionID, Name, ShapeAdderID)"
            " VALUES (1, 'C1', 1);");
    }
    // The message box shown last.
    const ShownPrompt& LastBox() const {
        const auto& shown = m_prompt.Shown();
        const auto it = std::find_if(shown.rbegin(), shown.rend(),
                                     [](const ShownPrompt& p) { return p.kind == ShownPrompt::Kind::Message; });
        EXPECT_NE(it, shown.rend());
        return *it;
    }
    // Runs the import of a kind: the answers to its questions in order, the file between them.
    Outcome Run(const std::string& kind, const std::string& file, const std::vector<MsgResult>& answers) {
        const auto* e = csvx::ExchangeCatalogue().FindKind(kind);
        EXPECT_NE(e, nullptr) << kind;
        for (auto a : answers) m_prompt.QueueAnswer(a);
        m_prompt.QueuePath(file);
        return csvx::StartImport(m_env, *e, e->item);
    }
};

// When a reader creates its log anew: before it opens the chosen file,
// after it opened it, or once line 1 passed the keyword test. A file of
// another kind, or one that is not there, leaves an earlier log to the
// readers that create theirs later.
TEST_F(ExchangeBoxes, ReadersReplaceTheLogAtTheirStep) {
    enum At { BeforeFile, AfterFile, AfterKeyword };
    const std::pair<const char*, At> cases[] = {
        {"ThermalMonthlyVarScheduleCsv", AfterKeyword}, {"HydroMonthlyVarScheduleCsv", AfterKeyword},
        {"ThermalOperationalLimitationCsv", AfterKeyword}, {"ThermalBidCurveCsv", AfterKeyword},
        {"HydroGeneralCsv", AfterKeyword}, {"PumpedStorageMonthlyScheduleCsv", AfterKeyword},
        {"HourlyResourceMonthlyScheduleCsv", AfterKeyword}, {"BusCoordinateCsv", AfterFile},
        {"BusGeneralCsv", BeforeFile}, {"GeneratorMaintenanceCsv", BeforeFile},
        {"GeneratorMultiFuelOptionsCsv", BeforeFile}, {"HydroRegionSchedulingCsv", BeforeFile},
    };
    const std::string other = WriteFile("other.csv", {"\"OTHER\",\"x\"", "a", "b", "c", "d", "h"});
    for (const auto& [kind, at] : cases) {
        for (const bool missing : {false, true}) {
            WriteFile("Import_Log.txt", {"earlier"});
            m_prompt.ClearShown();
            EXPECT_EQ(Run(kind, missing ? Path("none.csv") : other, {MsgResult::Yes}), Outcome::Failed) << kind;
            const bool kept = missing ? at != BeforeFile : at == AfterKeyword;
            EXPECT_EQ(LogText(), kept ? "earlier\r\n" : "") << kind << (missing ? " (no file)" : " (other kind)");
        }
    }
}

// The schedule asks with OK and Cancel (Cancel changes nothing); the forced
// outages choose the file before they ask.
TEST_F(ExchangeBoxes, QuestionsTakeTheirButtonsAndComeInTheirOrder) {
    const std::string schedule = WriteFile("s.csv", {"\"TRANSMISSION_SCHEDULING\"", "a", "b", "c", "d", "h"});
    const std::string before = Dump();
    EXPECT_EQ(Run("TransmissionSchedulingCsv", schedule, {MsgResult::Cancel}), Outcome::Cancelled);
    ASSERT_FALSE(m_prompt.Shown().empty());
    const ShownPrompt& ask = m_prompt.Shown().front();
    EXPECT_EQ(ask.buttons, MsgButtons::OKCancel);
    EXPECT_EQ(ask.icon, MsgIcon::Exclamation);
    EXPECT_EQ(ask.title, "Import Transmission Scheduling");
    EXPECT_EQ(m_prompt.Shown().size(), 1u) << "Cancel ends before the file is chosen";
    EXPECT_EQ(DumpDifference(before, Dump()), "");

    m_prompt.ClearShown();
    const std::string outages = WriteFile("o.csv", {"\"TRANSMISSION_FORCED_OUTAGE\",\"x\"", "a", "b", "c", "d", "h"});
    EXPECT_EQ(Run("TransmissionForcedOutageCsv", outages, {MsgResult::No}), Outcome::Cancelled);
    ASSERT_EQ(m_prompt.Shown().size(), 2u);
    EXPECT_EQ(m_prompt.Shown()[0].kind, ShownPrompt::Kind::OpenFile);
    EXPECT_EQ(m_prompt.Shown()[1].text,
              "Continue to import may change all the existing Transmission Forced Outage Data!\r\nAre you sure to "
              "continue?");
    EXPECT_EQ(m_prompt.Shown()[1].title, "Import Transmission Forced Outage ");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

// The forced outages tell a case without branches before they look at the
// file's keyword.
TEST_F(ExchangeBoxes, ForcedOutagesTellACaseWithoutBranchesFirst) {
    m_db.ExecuteScript("DELETE FROM Branch;");
    const std::string before = Dump();
    const std::string other = WriteFile("o.csv", {"\"OTHER\",\"x\"", "a", "b", "c", "d", "h"});
    EXPECT_EQ(Run("TransmissionForcedOutageCsv", other, {MsgResult::Yes}), Outcome::Failed);
    EXPECT_EQ(LastBox().text, "Table 'Branch' of the case database is empty. Importing aborted!");
    EXPECT_EQ(LastBox().title, "Import Transmission Forced Outage");
    EXPECT_EQ(DumpDifference(before, Dump()), "");
}

// Title, icon and text of the box that ends an import, per kind: a file of
// another kind, a record that does not convert or ends early (refused with
// the warning icon before the reader stores it), and a file the kind wrote.
TEST_F(ExchangeBoxes, ClosingBoxesCarryTheirKindsTitleAndIcon) {
    struct Case {
        const char* kind;
        std::vector<std::string> lines;  // none: the file the kind's writer writes
        Outcome outcome;
        const char* text;  // the box's text begins so
        const char* title;
        MsgIcon icon;
    };
    const Case cases[] = {
        {"InterfaceLimitHourlyCsv", {"\"OTHER\",\"x\"", "a", "b", "h"}, Outcome::Failed,
         "Selected file is not in the proper format!", "Import Interface Limit - Hourly", MsgIcon::Information},
        {"InterfaceLimitMonthlyCsv", {"\"OTHER\",\"x\"", "a", "b", "h"}, Outcome::Failed,
         "Selected file is not in the proper format!", "Import Interface Limit Schedules", MsgIcon::Information},
        {"OwnerDefinitionCsv", {"\"OTHER\",\"x\"", "a", "b", "h"}, Outcome::Failed,
         "Selected file is not in the proper format!", "Import Ownership Definition", MsgIcon::Information},
        {"TemporalDataCsv", {"OTHER", "h"}, Outcome::Failed, "The selected import file is not in proper format.", "",
         MsgIcon::Exclamation},
        {"ContingencyNameCsv", {"\"CONTINGENCY_NAME\",\"x\"", "a", "b", "c", "h", "1,\"C\",YES,YES,YES,0", "2,"},
         Outcome::Failed, "System error:", "Import Contingnecy Name", MsgIcon::Exclamation},
        {"N1ContingencyCsv", {"k", "a", "b", "c", "h", "x,\"NORTH\",230,102,\"SOUTH\",230,\"1\""}, Outcome::Failed,
         "Import N-1 Contingency Error: ", "", MsgIcon::None},
        {"TransmissionForcedOutageCsv",
         {"\"TRANSMISSION_FORCED_OUTAGE\",\"x\"", "a", "b", "c", "d", "h",
          "\"Ev1\",0.5,10,101,\"NORTH\",230,102,\"SOUTH\",230,\"1\",\"OPEN\"", "\"Ev2\""},
         Outcome::Failed, "System error:", "Import", MsgIcon::Exclamation},
        {"PricingZoneLMPWeightCsv", {}, Outcome::Imported, "Importing successful!", "Import Data", MsgIcon::Information},
        {"CombinedAreaRegionGeneralCsv", {}, Outcome::Imported, "Importing successful!", "Import Area General",
         MsgIcon::Information},
    };
    for (const Case& c : cases) {
        m_prompt.ClearShown();
        std::string file = Path("f.csv");
        if (c.lines.empty())
            ASSERT_EQ(Export(c.kind, file), Outcome::Exported) << c.kind;
        else
            WriteFile("f.csv", c.lines);
        const auto* e = csvx::ExchangeCatalogue().FindKind(c.kind);
        ASSERT_NE(e, nullptr) << c.kind;
        // The one question: the confirmation, or the N-1 import's choice (Yes: append).
        m_prompt.QueueAnswer(MsgResult::Yes);
        m_prompt.QueuePath(file);
        EXPECT_EQ(csvx::StartImport(m_env, *e, e->item == "*" ? "All" : e->item), c.outcome)
            << c.kind << ": " << (m_prompt.Messages().empty() ? "" : m_prompt.Messages().back());
        EXPECT_EQ(m_prompt.PendingAnswers(), 0u) << c.kind;
        const ShownPrompt& box = LastBox();
        EXPECT_EQ(box.text.rfind(c.text, 0), 0u) << c.kind << ": " << box.text;
        EXPECT_EQ(box.title, c.title) << c.kind;
        EXPECT_EQ(box.icon, c.icon) << c.kind;
    }
}

// Writers of interfaces and nomograms move the bar once per row; readers of
// interface limits double the bar's maximum when it is reached.
TEST_F(ExchangeBoxes, WritersShowTheirRowsAndLimitReadersDoubleTheBar) {
    for (const char* kind : {"InterfaceGeneralCsv", "InterfaceBranchAssignmentCsv", "InterfaceRampingCsv",
                             "NomogramGeneralCsv", "NomogramDefinitionCsv"}) {
        m_progress.clear();
        ASSERT_EQ(Export(kind, Path(std::string(kind) + ".csv")), Outcome::Exported) << kind;
        ASSERT_GE(m_progress.size(), 2u) << kind;
        EXPECT_TRUE(m_progress.front().visible) << kind;
        EXPECT_EQ(m_progress.front().maximum, 1) << kind;
        EXPECT_FALSE(m_progress.back().visible) << kind;
    }

    m_progress.clear();
    const std::string file = WriteFile(
        "m.csv", {"\"INTERFACELIMITSCHEDULE_MONTHLY\",\"x\"", "a", "b", "h",
                  "\"A\",2020,\"MAX\",1,1,1,1,1,1,1,1,1,1,1,1", "\"A\",2021,\"MAX\",1,1,1,1,1,1,1,1,1,1,1,1",
                  "\"A\",2022,\"MAX\",1,1,1,1,1,1,1,1,1,1,1,1"});
    ASSERT_EQ(Import("InterfaceLimitMonthlyCsv", file), Outcome::Imported) << m_prompt.Messages().back();
    std::vector<int> maxima;
    for (const auto& s : m_progress)
        if (s.visible && (maxima.empty() || maxima.back() != s.maximum)) maxima.push_back(s.maximum);
    EXPECT_EQ(maxima, (std::vector<int>{1, 2, 4}));
}

// An error while the rows or records are under way: the error box comes
// over the bar as they left it and the bar is hidden after it; the pattern
// and conditional constraint writers hide the bar before their box.
TEST_F(ExchangeBoxes, ErrorBoxesComeOverTheRunningBar) {
    m_db.ExecuteScript(
        "DELETE FROM LoadAreaLoadPattern; DELETE FROM ConditionalConstraint; DELETE FROM LoadArea; DELETE FROM Region;"
        "INSERT INTO Region (RegionID, RegionName) VALUES (1, 'R');"
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID, ShapeAdderID) VALUES (1, 'A', 1, 1);"
        "INSERT INTO LoadAreaLoadPattern (AreaName, PatternName, M1, M2, M3, M4, M5, M6, M7, M8, M9, M10, M11, M12)"
        " VALUES ('A', 'P', 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1);"
        "INSERT INTO ConditionalConstraint (Name, IFTHEN, EquationID, ElementType, ElementAttribute, ElementName,"
        " Coefficient) VALUES ('CC', 'IF', 1, 'INTERFACE', 'FLOW', 'A', 1);");
    struct Event {
        bool visible;
        std::size_t shown;  // boxes and dialogs shown so far
    };
    std::vector<Event> bar;
    bool armed = false;
    std::size_t failedAt = 0;  // what was shown when the fault came
    m_env.progress = [&](const csvx::ProgressState& st) {
        bar.push_back({st.visible, m_prompt.Shown().size()});
        // The first step of the rows fails, as a full disk would.
        if (armed && st.visible && st.value == 1) {
            armed = false;
            failedAt = m_prompt.Shown().size();
            throw std::runtime_error("disk full");
        }
    };
    struct Case {
        const char* kind;
        bool import;          // the reader (of the file its writer wrote), else the writer
        bool hiddenFirst;     // the bar is hidden before the box
        const char* prefix;   // the box's text begins so
        bool asks = false;    // a question that offers the log follows the box
    };
    const Case cases[] = {
        {"InterfaceLimitMonthlyCsv", true, false, "System error:"},
        {"InterfaceBranchAssignmentCsv", true, false, "System error:"},
        {"AreaGeneralCsv", true, false, "System error: ", true},
        {"InterfaceGeneralCsv", false, false, "System error: "},
        {"NomogramGeneralCsv", false, false, "System error: "},
        {"AreaLoadUncertaintyPatternCsv", false, true, "Export error: "},
        {"ConditionalConstraintCsv", false, true, "Export error: "},
    };
    for (const Case& c : cases) {
        const std::string file = Path("e.csv");
        if (c.import) ASSERT_EQ(Export(c.kind, file), Outcome::Exported) << c.kind;
        bar.clear();
        m_prompt.ClearShown();
        armed = true;
        Outcome outcome;
        if (c.import) {
            std::vector<MsgResult> answers{MsgResult::Yes};
            if (c.asks) answers.push_back(MsgResult::No);
            outcome = Run(c.kind, file, answers);
        } else {
            outcome = Export(c.kind, file);
        }
        EXPECT_NE(outcome, Outcome::Imported) << c.kind;
        EXPECT_NE(outcome, Outcome::Exported) << c.kind;
        ASSERT_FALSE(armed) << c.kind << ": no row moved the bar";
        ASSERT_EQ(m_prompt.Shown().size(), failedAt + (c.asks ? 2 : 1)) << c.kind;
        const ShownPrompt& box = m_prompt.Shown()[failedAt];
        EXPECT_EQ(box.text.rfind(c.prefix, 0), 0u) << c.kind << ": " << box.text;
        EXPECT_NE(box.text.find("disk full"), std::string::npos) << c.kind << ": " << box.text;
        // The bar as the box found it, and as it was left.
        std::optional<bool> underBox;
        for (const Event& e : bar)
            if (e.shown == failedAt) underBox = e.visible;
        ASSERT_TRUE(underBox.has_value()) << c.kind;
        EXPECT_EQ(*underBox, !c.hiddenFirst) << c.kind;
        EXPECT_FALSE(bar.back().visible) << c.kind;
        if (!c.hiddenFirst) EXPECT_EQ(bar.back().shown, failedAt + 1) << c.kind;
    }
    m_env.progress = [this](const csvx::ProgressState& st) { m_progress.push_back(st); };
}

// The bus writer that fails among its rows: the box, then the pointer
// restored, then the bar hidden; the spreadsheet is not opened. The same
// failure in the coordinate and limit writers opens no spreadsheet either,
// since their file was never put into place.
TEST_F(ExchangeBoxes, FailingWritersRestoreThePointerBeforeTheBar) {
    // Each event with the number of boxes and dialogs shown before it (the
    // save dialog is the first, the error box the second).
    std::vector<std::string> events;
    bool armed = false;
    const auto note = [&](const std::string& what) { events.push_back(what + "@" + std::to_string(m_prompt.Shown().size())); };
    m_env.hourglass = [&](bool on) { note(on ? "on" : "off"); };
    m_env.openInExcel = [&](const std::string&) { note("excel"); };
    m_env.progress = [&](const csvx::ProgressState& st) {
        note(st.visible ? "bar" : "bar hidden");
        if (armed && st.visible && st.value == 1) {
            armed = false;
            throw std::runtime_error("disk full");
        }
    };
    const struct {
        const char* kind;
        std::vector<std::string> events;
    } cases[] = {
        {"BusGeneralCsv", {"on@1", "bar@1", "bar@1", "off@2", "bar hidden@2"}},
        {"BusCoordinateCsv", {"bar@1", "bar@1", "bar hidden@2"}},
        {"InterfaceLimitMonthlyCsv", {"bar@1", "bar@1", "bar hidden@2"}},
    };
    m_db.Execute("INSERT INTO InterfaceLimitMonthly (InterfaceID, Year, Mode) VALUES (4, 2020, 'MAX')");
    for (const auto& c : cases) {
        events.clear();
        m_prompt.ClearShown();
        armed = true;
        EXPECT_EQ(Export(c.kind, Path("w.csv")), Outcome::Failed) << c.kind;
        EXPECT_EQ(events, c.events) << c.kind;
        ASSERT_EQ(m_prompt.Shown().size(), 2u) << c.kind;
        EXPECT_NE(LastBox().text.find("disk full"), std::string::npos) << c.kind;
    }
    m_env.progress = [this](const csvx::ProgressState& st) { m_progress.push_back(st); };
    m_env.hourglass = {};
}

// The main window's hourglass of the readers and writers that show it: from
// the save dialog, the choice of the file or the records on; the closing box
// comes after it, or under it where the kind closes its files after the box;
// a reader's own error box under it; a keyword refused before the records
// leaves the pointer alone, and so do kinds that show none.
TEST_F(ExchangeBoxes, MainWindowHourglassSpansTheKindsSteps) {
    std::vector<std::string> events;
    m_env.hourglass = [&](bool on) {
        events.push_back((on ? "on@" : "off@") + std::to_string(m_prompt.Shown().size()));
    };
    m_env.openInExcel = [&](const std::string&) { events.push_back("excel"); };
    struct Case {
        const char* kind;
        bool exported;                   // the file the kind's writer writes, else a file of another kind
        std::vector<std::string> write;  // the writer's events
        std::vector<std::string> read;   // the reader's events
        Outcome outcome;
    };
    const std::vector<std::string> none;
    const Case cases[] = {
        // From the choice of the file (question, open dialog) to the end.
        {"BusGeneralCsv", true, {"on@1", "off@1", "excel"}, {"on@2", "off@2"}, Outcome::Imported},
        {"BusGeneralCsv", false, none, {"on@2", "off@3"}, Outcome::Failed},
        // From the records (after the keyword test).
        {"PricingZoneLMPWeightCsv", true, {"excel"}, {"on@2", "off@3"}, Outcome::Imported},
        {"PricingZoneLMPWeightCsv", false, none, none, Outcome::Failed},
        {"CRR_GeneralCsv", true, {"excel"}, {"on@2", "off@3"}, Outcome::Imported},
        {"CRRDefCsv", true, {"excel"}, {"on@2", "off@3"}, Outcome::Imported},
        {"AreaLoadUncertaintyPatternCsv", true, {"excel"}, {"on@2", "off@3"}, Outcome::Imported},
        {"InterfaceGeneralCsv", true, {"excel"}, none, Outcome::Imported},
        // Closing boxes under the hourglass.
        {"InterfaceTransitionRateCsv", true, {"excel"}, {"on@2", "off@3"}, Outcome::Imported},
        {"BusCoordinateCsv", true, {"excel"}, {"on@2", "off@3"}, Outcome::Imported},
        {"ConditionalConstraintCsv", true, {"excel"}, {"on@2", "off@3"}, Outcome::Imported},
    };
    for (const Case& c : cases) {
        m_prompt.ClearShown();
        events.clear();
        const std::string file = Path("h.csv");
        if (c.exported)
            ASSERT_EQ(Export(c.kind, file), Outcome::Exported) << c.kind;
        else
            WriteFile("h.csv", {"\"OTHER\",\"x\"", "a", "b", "c", "d", "h"});
        EXPECT_EQ(events, c.write) << c.kind;
        events.clear();
        m_prompt.ClearShown();
        const auto* e = csvx::ExchangeCatalogue().FindKind(c.kind);
        ASSERT_NE(e, nullptr) << c.kind;
        m_prompt.QueueAnswer(MsgResult::Yes);
        m_prompt.QueuePath(file);
        EXPECT_EQ(csvx::StartImport(m_env, *e, e->item), c.outcome)
            << c.kind << ": " << (m_prompt.Messages().empty() ? "" : m_prompt.Messages().back());
        EXPECT_EQ(events, c.read) << c.kind << ": " << LastBox().text;
    }
    // The contingency, outage, interface assignment and limit, and nomogram
    // definition readers show their closing box over their full bar, the
    // wheeling charge assignment, conditional constraint and N-1 contingency
    // readers over the bar as the records left it; all hide the bar after it.
    std::vector<std::pair<std::string, std::size_t>> bar;  // state, boxes shown so far
    m_env.progress = [&](const csvx::ProgressState& st) {
        bar.emplace_back(!st.visible ? "hidden" : st.value == st.maximum ? "full" : "running", m_prompt.Shown().size());
    };
    const std::set<std::string> leftAsRead = {"WheelingChargeAssignmentCsv", "ConditionalConstraintCsv",
                                              "N1ContingencyCsv"};
    for (const char* kind : {"BranchOutageDefinitionCsv", "ContingencyMonitoredInterfacesCsv", "N1ContingencyCsv",
                             "GeneratorOutageDefinitionCsv", "LoadOutageDefinitionCsv",
                             "GeneratorSubstituteBusListCsv", "InterfaceBranchAssignmentCsv",
                             "InterfaceLimitMonthlyCsv", "InterfaceLimitHourlyCsv", "NomogramDefinitionCsv",
                             "WheelingChargeAssignmentCsv", "ConditionalConstraintCsv"}) {
        const std::string file = Path("c.csv");
        ASSERT_EQ(Export(kind, file), Outcome::Exported) << kind;
        if (std::string(kind) == "N1ContingencyCsv") {
            std::ofstream(file, std::ios::app) << "101,\"NORTH\",230,102,\"SOUTH\",230,1\r\n";
        }
        bar.clear();
        m_prompt.ClearShown();
        EXPECT_NE(Run(kind, file, {MsgResult::Yes}), Outcome::Failed) << kind << ": " << LastBox().text;
        const std::size_t shown = m_prompt.Shown().size();
        ASSERT_GE(bar.size(), 2u) << kind;
        if (leftAsRead.contains(kind)) {
            EXPECT_NE(bar[bar.size() - 2].first, "hidden") << kind;
            EXPECT_EQ(bar[bar.size() - 2].second, shown - 1) << kind;
        } else {
            EXPECT_EQ(bar[bar.size() - 2], (std::pair<std::string, std::size_t>{"full", shown - 1})) << kind;
        }
        EXPECT_EQ(bar.back(), (std::pair<std::string, std::size_t>{"hidden", shown})) << kind;
    }
    m_env.progress = [this](const csvx::ProgressState& st) { m_progress.push_back(st); };
    // A case without buses: the pricing-zone reader's box comes before any hourglass.
    {
        const std::string file = Path("h.csv");
        ASSERT_EQ(Export("PricingZoneLMPWeightCsv", file), Outcome::Exported);
        m_db.ExecuteScript("DELETE FROM Bus;");
        m_prompt.ClearShown();
        events.clear();
        EXPECT_EQ(Run("PricingZoneLMPWeightCsv", file, {MsgResult::Yes}), Outcome::Failed);
        EXPECT_EQ(LastBox().text, "There is no bus defined in the system. Please check your data. ");
        EXPECT_EQ(events, none);
    }
    // The load statistics writer and the uncertainty pattern reader put the
    // pointer back before their error box.
    m_db.ExecuteScript(
        "DELETE FROM Region; DELETE FROM LoadArea; DELETE FROM LoadAreaLoad;"
        "INSERT INTO Region (RegionID, RegionName) VALUES (1, 'R');"
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (1, 'A', 1);"
        "INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (1, 2021, 'short.txt');");
    WriteFile("short.txt", {std::string(20, ' ') + "1"});
    m_prompt.ClearShown();
    events.clear();
    EXPECT_EQ(Export("AreaLoadStatisticsCsv", Path("h.csv")), Outcome::Failed);
    EXPECT_EQ(events, (std::vector<std::string>{"on@1", "off@1"}));
    EXPECT_EQ(LastBox().text.rfind("ExportAreaLoadStatistics: ", 0), 0u) << LastBox().text;
    WriteFile("p.csv", {"Area Name, Pattern, M1", "\"A\",\"P\",1,2,3,4,5,6,7,8,9,10,11,x"});
    m_prompt.ClearShown();
    events.clear();
    EXPECT_EQ(Run("AreaLoadUncertaintyPatternCsv", Path("p.csv"), {MsgResult::Yes}), Outcome::Failed);
    EXPECT_EQ(events, (std::vector<std::string>{"on@2", "off@2"}));
    EXPECT_EQ(LastBox().text.rfind("System error:", 0), 0u) << LastBox().text;
    // The loss monitor writer keeps it until the spreadsheet has the file;
    // its reader leaves the pointer alone.
    m_prompt.ClearShown();
    events.clear();
    EXPECT_EQ(Export("LossMonitorCsv", Path("h.csv")), Outcome::Exported);
    EXPECT_EQ(events, (std::vector<std::string>{"on@1", "excel", "off@1"}));
    m_prompt.ClearShown();
    events.clear();
    EXPECT_EQ(Run("LossMonitorCsv", Path("h.csv"), {MsgResult::Yes}), Outcome::Imported) << LastBox().text;
    EXPECT_EQ(events, none);
    // The emission type and rate writers keep it to their end, Excel
    // included, and put it back before their error box.
    m_prompt.ClearShown();
    events.clear();
    EXPECT_EQ(Export("EmissionTypeCsv", Path("h.csv")), Outcome::Exported);
    EXPECT_EQ(events, (std::vector<std::string>{"on@1", "excel", "off@1"}));
    m_prompt.ClearShown();
    events.clear();
    EXPECT_EQ(Export("EmissionTypeCsv", Path("missing/h.csv")), Outcome::Failed);
    EXPECT_EQ(events, (std::vector<std::string>{"on@1", "off@1"}));
    EXPECT_EQ(m_prompt.Shown().size(), 2u);
    // The five emission readers and the four fuel readers leave the pointer alone.
    for (const char* kind : {"EmissionTypeCsv", "FuelEmissionRateCsv", "UnitEmissionRateCsv", "EmissionGroupCsv",
                             "EmissionAllowanceCsv", "FuelListCsv", "FuelGroupCsv", "FuelCostMonthlyCsv",
                             "FuelCostDailyCsv"}) {
        ASSERT_EQ(Export(kind, Path("h.csv")), Outcome::Exported) << kind;
        m_prompt.ClearShown();
        events.clear();
        const auto* e = csvx::ExchangeCatalogue().FindKind(kind);
        ASSERT_NE(e, nullptr) << kind;
        m_prompt.QueueAnswer(MsgResult::Yes);
        m_prompt.QueuePath(Path("h.csv"));
        csvx::StartImport(m_env, *e, e->item);
        EXPECT_EQ(events, none) << kind << ": " << LastBox().text;
    }
}

}  // namespace
}  // namespace tq::test
