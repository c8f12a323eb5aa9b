// The GSF report from shift-factor files written by the test: flags, the CSV
// in both orientations, recorded hours and the recording block.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "app/core/postcont/GSFReplay.h"
#include "app/core/postcont/GSFReport.h"
#include "app/core/shell/AppContext.h"
#include "app/prompt/Prompt.h"
#include "app/network/NetworkFixture.h"
#include "common/OleDateTime.h"
#include "common/db/Connection.h"

using namespace tq;
using namespace tq::app;
namespace fs = std::filesystem;

namespace {

// A GSF.bin of `branches` monitored lines (from 1000+i to 2000+i), the given
// interfaces, one bus 101 "Alpha" and one load area; the factor of row r and
// column c is base + r - 0.5 c.
class GSFWriter {
public:
    std::string bytes;
    void Int(std::int32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
    void Float(float v) { bytes.append(reinterpret_cast<const char*>(&v), 4); }
    void Text(const std::string& s, std::size_t width) {
        std::string f(width, '\0');
        std::memcpy(f.data(), s.data(), std::min(width, s.size()));
        bytes += f;
    }
    void Write(const fs::path& path, int branches, const std::vector<std::string>& interfaces, float base) {
        bytes.clear();
        const int rows = branches + static_cast<int>(interfaces.size());
        for (std::int32_t v : {1, 0, branches, static_cast<int>(interfaces.size()), 0, 0, 1, 0, 0, 1}) Int(v);
        for (int i = 0; i < branches; ++i) {
            Int(1000 + i), Text("F", 20), Int(2000 + i), Text("T", 20), Text("1", 3);
        }
        for (const auto& n : interfaces) Text(n, 50);
        Int(101), Text("Alpha", 20), Float(230.0f);
        Text("N1", 20), Text("North", 20);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 2; ++c) Float(base + static_cast<float>(r) - 0.5f * static_cast<float>(c));
        std::ofstream(path, std::ios::binary) << bytes;
    }
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class GSFReportTest : public tq::test::NetworkCase {
protected:
    void Flag(GSFReport& r, int list, std::initializer_list<std::string> firsts) {
        for (auto& i : r.lists[static_cast<std::size_t>(list)])
            for (const auto& f : firsts)
                if (i.cols.at(0) == f) i.report = true;
    }
    GSFWriter m_writer;
};

// A GSF.bin cut short is told with the advice to run the calculation again,
// and the lists keep the records read before the cut.
TEST_F(GSFReportTest, ACutFileListsTheRecordsBeforeTheCut) {
    const struct {
        std::size_t keep;  // bytes kept of the 342-byte file
        std::size_t branches, interfaces, buses, areas;
        const char* error;
    } cases[] = {
        {20, 0, 0, 0, 0, "Input past end of file"},
        {40 + 2 * 51 + 50 + 10, 2, 1, 0, 0, "Input past end of file"},
        {40 + 2 * 51 + 2 * 50 + 28 + 40 + 4, 2, 2, 1, 1, "holds 314 bytes where its header gives 342"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keep);
        m_writer.Write(m_folder / "GSF.bin", 2, {"Path A", "Path,B"}, -1.0f);
        ASSERT_EQ(m_writer.bytes.size(), 342u);
        fs::resize_file(m_folder / "GSF.bin", c.keep);
        GSFReport report;
        const std::string message = report.Load(m_db, m_folder.string());
        EXPECT_EQ(message.rfind("Error Occured. Err = ", 0), 0u) << message;
        EXPECT_NE(message.find(c.error), std::string::npos) << message;
        EXPECT_EQ(report.lists[0].size(), c.branches);
        EXPECT_EQ(report.lists[1].size(), c.interfaces);
        EXPECT_EQ(report.lists[4].size(), c.buses);
        EXPECT_EQ(report.lists[7].size(), c.areas);
        if (c.interfaces == 1) EXPECT_EQ(report.lists[1][0].cols.at(0), "Path A");
        // No report is read from such a file.
        for (auto& l : report.lists)
            for (auto& i : l) i.report = true;
        if (c.branches > 0 && c.buses > 0)
            EXPECT_THROW(report.Write((m_folder / "out.csv").string(), "Default"), std::runtime_error);
    }
}

TEST_F(GSFReportTest, ReportsFlaggedFactorsInBothOrientations) {
    // Rows: branch 1000-2000 (factors -1, -1.5), interfaces "Path A" (0, -0.5)
    // and "Path,B" (1, 0.5); columns BUS:101 and AREA:N1.
    m_writer.Write(m_folder / "GSF.bin", 1, {"Path A", "Path,B"}, -1.0f);
    GSFReport report;
    ASSERT_EQ(report.Load(m_db, m_folder.string()), "");
    ASSERT_EQ(report.lists[0].size(), 1u);
    EXPECT_EQ(report.lists[0][0].cols, (std::vector<std::string>{"1000", "F", "2000", "T", "1"}));
    ASSERT_EQ(report.lists[1].size(), 2u);
    EXPECT_EQ(report.lists[4][0].cols, (std::vector<std::string>{"101", "Alpha", "230"}));
    EXPECT_EQ(report.lists[4][0].key, "I1");
    EXPECT_EQ(report.lists[7][0].key, "I2");
    EXPECT_EQ(report.selections, std::vector<std::string>{"Default"});
    EXPECT_EQ(report.CheckFlags(), "There is no constraint to report. Please make your selection.");
    Flag(report, 1, {"Path A", "Path,B"});
    EXPECT_EQ(report.StatusLabel(1), "  2 in total , 2 reported items.");
    EXPECT_EQ(report.CheckFlags(), "There is no injection to report. Please make your selection.");
    Flag(report, 4, {"101"});
    EXPECT_EQ(report.CheckFlags(), "");

    const fs::path csv = m_folder / "GSF_Report.csv";
    EXPECT_EQ(report.Write(csv.string(), "Default"), "");
    const std::string head =
        "Generation Shift Factors\r\n"
        "Note 1: The GSF corresponding to Area-Level Load presented here is based on the assumption that all loads "
        "are modeled at the bus level.\r\n"
        "Note 2: The GSF corresponding Nomogram is based on interfaces only. Generator and load coefficients are not "
        "considered.\r\n\r\n";
    EXPECT_EQ(ReadAll(csv), head + ",Path A,\"Path,B\",\r\nBUS:101,0.0000,1.0000,\r\n");

    Flag(report, 0, {"1000"});
    Flag(report, 7, {"N1"});
    report.constraintsAsRows = true;
    EXPECT_EQ(report.Write(csv.string(), "Default"), "");
    EXPECT_EQ(ReadAll(csv), head + ",BUS:101,AREA:N1,\r\n1000_2000_1,-1.0000,-1.5000,\r\nPath A,0.0000,-0.5000,\r\n"
                                   "\"Path,B\",1.0000,0.5000,\r\n");
}

// "#0.0000": a zero factor is 0.0000, a negative one that rounds to zero
// keeps its sign.
TEST_F(GSFReportTest, FactorsRoundingToZeroKeepTheirSign) {
    struct Case {
        float base;  // P1's factor on bus 101 is base + 1
        const char* line;
    };
    for (const Case& c : {Case{-1.0f, "\r\nBUS:101,0.0000,\r\n"}, Case{-1.00003f, "\r\nBUS:101,-0.0000,\r\n"},
                          Case{-0.99996f, "\r\nBUS:101,0.0000,\r\n"}}) {
        SCOPED_TRACE(c.line);
        m_writer.Write(m_folder / "GSF.bin", 1, {"P1"}, c.base);
        GSFReport report;
        ASSERT_EQ(report.Load(m_db, m_folder.string()), "");
        Flag(report, 1, {"P1"});
        Flag(report, 4, {"101"});
        const fs::path csv = m_folder / "z.csv";
        report.Write(csv.string(), "Default");
        EXPECT_NE(ReadAll(csv).find(c.line), std::string::npos) << ReadAll(csv);
    }
}

TEST_F(GSFReportTest, RecordedHoursAreReadFromTheirOwnFile) {
    m_writer.Write(m_folder / "GSF.bin", 1, {"P1"}, 0.0f);
    m_writer.Write(m_folder / "GSF_2012-7-15-17.bin", 1, {"P1"}, 5.0f);
    m_writer.Write(m_folder / "GSF_2012-7-15-18.bin", 2, {"P1"}, 5.0f);
    m_db.Execute("DELETE FROM GSFRecordTime");
    m_db.Execute("INSERT INTO GSFRecordTime (Date, Hour) VALUES (?1, 18), (?1, 17)", {OleDateTime(2012, 7, 15)});
    GSFReport report;
    ASSERT_EQ(report.Load(m_db, m_folder.string()), "");
    EXPECT_EQ(report.selections, (std::vector<std::string>{"Default", "2012-7-15-17", "2012-7-15-18"}));
    Flag(report, 1, {"P1"});
    Flag(report, 4, {"101"});
    const fs::path csv = m_folder / "r.csv";
    report.Write(csv.string(), "2012-7-15-17");
    EXPECT_NE(ReadAll(csv).find("\r\nBUS:101,6.0000,\r\n"), std::string::npos);
    try {
        report.Write(csv.string(), "2012-7-15-18");
        FAIL() << "a file of other counts was read";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("GSF_2012-7-15-18.bin"), std::string::npos) << e.what();
    }
    // A missing GSF.bin is reported; the form opens with empty lists.
    fs::remove(m_folder / "GSF.bin");
    GSFReport empty;
    EXPECT_NE(empty.Load(m_db, m_folder.string()).find("you need to re-run the GSF calculation."), std::string::npos);
    EXPECT_TRUE(empty.lists[0].empty());
}

TEST_F(GSFReportTest, ThreeHundredConstraintsWarnAboutExcelColumns) {
    m_writer.Write(m_folder / "GSF.bin", 300, {}, 0.0f);
    GSFReport report;
    ASSERT_EQ(report.Load(m_db, m_folder.string()), "");
    for (auto& i : report.lists[0]) i.report = true;
    report.lists[4][0].report = true;
    const fs::path csv = m_folder / "r.csv";
    EXPECT_EQ(report.Write(csv.string(), "Default"),
              "There are 300 constarints. Excel can display no more than 256 columns.\r\n"
              "Some constraints will not be displayed in spreadsheet. ");
    const std::string text = ReadAll(csv);
    const std::string header = text.substr(text.find("\r\n\r\n") + 4);
    EXPECT_EQ(std::count(header.begin(), header.begin() + static_cast<long>(header.find("\r\n")), ','), 301);
}

TEST_F(GSFReportTest, RecordingBlockByteForByte) {
    m_writer.Write(m_folder / "GSF.bin", 1, {"P1"}, 0.0f);
    GSFReport report;
    ASSERT_EQ(report.Load(m_db, m_folder.string()), "");
    Flag(report, 4, {"101"});
    EXPECT_EQ(report.RecordingBlock("Report", "/tmp/x/GSF_Report.csv"),
              "<GSF Start>\r\n"
              "\t@Reporting Format:\r\n\t\tInjections as Rows\r\n"
              "\t@Export:\r\n\t\tReport\r\n"
              "\t@File Name:\r\n\t\tGSF_Report.csv\r\n"
              "\t@Constraint Branch:\r\n"
              "\t\tC1\t,\t\t1000\t,F\t,2000\t,T\t,1\t,No\r\n"
              "\t@Constraint Interface:\r\n"
              "\t\tC2\t,\t\tP1\t,No\r\n"
              "\t@Constraint Contingency:\r\n"
              "\t@Constraint Nomogram:\r\n"
              "\t@Injection Bus:\r\n"
              "\t\tI1\t,\t\t101\t,Alpha\t,230\t,Yes\r\n"
              "\t@Injection DC Line:\r\n"
              "\t@Injection Phase Shifter:\r\n"
              "\t@Injection Area-Level Load:\r\n"
              "\t\tI2\t,\t\tN1\t,North\t,No\r\n"
              "<GSF End>\r\n");
}

// A recorded block replayed without the form: the block's order, flags and
// format over GSF.bin give the form's own report; labels come from GSF.bin,
// so a name holding a comma survives the block's comma-separated items. An
// item GSF.bin does not hold ends the replay; the form's own refusal and a
// report that cannot be written are the form's boxes, and the replay goes
// on (unattended, log lines of a block not completed).
TEST_F(GSFReportTest, ReplayOfARecordedBlockWritesTheFormsReport) {
    m_writer.Write(m_folder / "GSF.bin", 1, {"Path A", "Path,B"}, -1.0f);
    GSFReport form;
    ASSERT_EQ(form.Load(m_db, m_folder.string()), "");
    std::reverse(form.lists[1].begin(), form.lists[1].end());  // the form's display order
    Flag(form, 1, {"Path A", "Path,B"});
    Flag(form, 4, {"101"});
    Flag(form, 7, {"N1"});
    form.constraintsAsRows = true;
    const fs::path direct = m_folder / "direct.csv";
    form.Write(direct.string(), "Default");
    const std::string block = form.RecordingBlock("Report", (m_folder / "GSF_Report.csv").string());

    AppContext context;
    context.CaseConnection = std::move(m_db);
    context.CasePath = m_folder.string();
    ScriptedPrompt prompt;
    ReplayRegistry registry;
    RegisterGSFReplay(registry, context, prompt);
    const fs::path macro = m_folder / "m.rec";
    auto replay = [&](const std::string& text, bool unattended) {
        std::ofstream(macro, std::ios::binary) << "//" << m_folder.string() << "\r\n//now\r\n\r\n" << text;
        return RunAutomaticOutput(context, registry, macro.string(), false, {}, unattended);
    };
    ASSERT_TRUE(replay(block, false)) << ReadAll(m_folder / "OutputRecording_Log.txt");
    EXPECT_EQ(ReadAll(m_folder / "GSF_Report.csv"), ReadAll(direct));
    EXPECT_NE(ReadAll(direct).find("\r\n\"Path,B\",1.0000,0.5000,\r\nPath A,"), std::string::npos);
    EXPECT_TRUE(prompt.Messages().empty());

    const std::string refused = "There is no injection to report. Please make your selection.";
    struct Case {
        std::string from, to;
        bool unattended;
        bool ends;            // the replay ends with the error
        std::string error;    // of an ended replay
        std::string box;      // the box shown ("" none)
        std::string log;
    } cases[] = {
        {"\t\tC2\t,", "\t\tC9\t,", false, true, "The recorded item 'C9' of 'Constraint: Interface' is not in GSF.bin.", "", ""},
        {"I1\t,\t\t101\t,Alpha\t,230\t,Yes", "I1\t,\t\t101\t,Alpha\t,230\t,No", false, false, "", refused, ""},
        {"I1\t,\t\t101\t,Alpha\t,230\t,Yes", "I1\t,\t\t101\t,Alpha\t,230\t,No", true, false, "", "",
         "GSF block: " + refused + "\r\n"},
        // A file in a folder that does not exist.
        {"\t\tGSF_Report.csv", "\t\t" + (m_folder / "missing" / "GSF_Report.csv").string(), false, false, "",
         "Error Occured. Err=", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        fs::remove(m_folder / "GSF_Report.csv");
        prompt.ClearShown();
        std::string text = block;
        ASSERT_NE(text.find(c.from), std::string::npos) << c.from;
        text.replace(text.find(c.from), c.from.size(), c.to);
        if (c.to.find(",No") != std::string::npos) {  // the area too
            const std::string yes = "North\t,Yes";
            text.replace(text.find(yes), yes.size(), "North\t,No");
        }
        // A second block after it runs unless the replay ended.
        const ReplayOutcome outcome = replay(text + block, c.unattended);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(fs::exists(m_folder / "GSF_Report.csv"), !c.ends);
        EXPECT_EQ(ReadAll(m_folder / "OutputRecording_Log.txt"), c.log);
        if (c.box.empty()) {
            EXPECT_TRUE(prompt.Messages().empty());
        } else {
            ASSERT_EQ(prompt.Messages().size(), 1u);
            EXPECT_EQ(prompt.Messages()[0].rfind(c.box, 0), 0u) << prompt.Messages()[0];
        }
        // Attended, a box is no failure of the replay; unattended the block counts as failed.
        EXPECT_EQ(static_cast<bool>(outcome), !c.ends && !c.unattended);
        if (c.unattended) EXPECT_EQ(outcome.failedBlocks, 1);
    }
    m_db = std::move(context.CaseConnection);
}

// A replayed block lays the report out with the injections as rows only
// when it says "Injections as Rows"; any other format, or none, puts the
// constraints as rows. Only the export "Report" writes the report.
TEST_F(GSFReportTest, ReplayedFormatAndExportOfABlock) {
    m_writer.Write(m_folder / "GSF.bin", 1, {"Path A"}, -1.0f);
    GSFReport form;
    ASSERT_EQ(form.Load(m_db, m_folder.string()), "");
    Flag(form, 1, {"Path A"});
    Flag(form, 4, {"101"});
    std::string layout[2];  // injections as rows, constraints as rows
    for (const bool constraints : {false, true}) {
        form.constraintsAsRows = constraints;
        const fs::path direct = m_folder / "direct.csv";
        form.Write(direct.string(), "Default");
        layout[constraints ? 1 : 0] = ReadAll(direct);
    }
    ASSERT_NE(layout[0], layout[1]);
    form.constraintsAsRows = false;
    const std::string block = form.RecordingBlock("Report", (m_folder / "GSF_Report.csv").string());
    const std::string format = "\t@Reporting Format:\r\n\t\tInjections as Rows\r\n";
    const std::string report = "\t@Export:\r\n\t\tReport\r\n";
    ASSERT_NE(block.find(format), std::string::npos);
    ASSERT_NE(block.find(report), std::string::npos);

    AppContext context;
    context.CaseConnection = std::move(m_db);
    context.CasePath = m_folder.string();
    struct Case {
        std::string from, to;
        int layout;  // -1: no report written
    } cases[] = {
        {format, format, 0},
        {format, "", 1},
        {format, "\t@Reporting Format:\r\n\t\tinjections as rows\r\n", 1},
        {format, "\t@Reporting Format:\r\n\t\tConstraints as Rows\r\n", 1},
        {report, "\t@Export:\r\n\t\tPlot\r\n", -1},
        {report, "", -1},
    };
    for (const Case& c : cases) {
        fs::remove(m_folder / "GSF_Report.csv");
        std::string text = block;
        text.replace(text.find(c.from), c.from.size(), c.to);
        // A registry of its own: no format carried over from another replay.
        ReplayRegistry registry;
        ScriptedPrompt prompt;
        RegisterGSFReplay(registry, context, prompt);
        const fs::path macro = m_folder / "m.rec";
        std::ofstream(macro, std::ios::binary) << "//" << m_folder.string() << "\r\n//now\r\n\r\n" << text;
        EXPECT_TRUE(RunAutomaticOutput(context, registry, macro.string(), false)) << c.to;
        EXPECT_EQ(ReadAll(m_folder / "OutputRecording_Log.txt"), "") << c.to;
        if (c.layout < 0)
            EXPECT_FALSE(fs::exists(m_folder / "GSF_Report.csv")) << c.to;
        else
            EXPECT_EQ(ReadAll(m_folder / "GSF_Report.csv"), layout[c.layout]) << c.to;
    }
    m_db = std::move(context.CaseConnection);
}

// Every GSF block opens GSF.bin as the form does: without the file its box
// is shown whatever the export, nothing is written and the replay goes on.
TEST_F(GSFReportTest, ReplayedBlockWithoutGSFFileShowsTheFormsBox) {
    m_writer.Write(m_folder / "GSF.bin", 1, {"Path A"}, -1.0f);
    GSFReport form;
    ASSERT_EQ(form.Load(m_db, m_folder.string()), "");
    Flag(form, 1, {"Path A"});
    Flag(form, 4, {"101"});
    const std::string block = form.RecordingBlock("Report", (m_folder / "GSF_Report.csv").string());
    fs::remove(m_folder / "GSF.bin");
    AppContext context;
    context.CaseConnection = std::move(m_db);
    context.CasePath = m_folder.string();
    for (const std::string& exportKind : {std::string("Report"), std::string("Plot")}) {
        SCOPED_TRACE(exportKind);
        std::string text = block;
        const std::string report = "\t@Export:\r\n\t\tReport\r\n";
        text.replace(text.find(report), report.size(), "\t@Export:\r\n\t\t" + exportKind + "\r\n");
        ScriptedPrompt prompt;
        ReplayRegistry registry;
        RegisterGSFReplay(registry, context, prompt);
        const fs::path macro = m_folder / "m.rec";
        std::ofstream(macro, std::ios::binary) << "//" << m_folder.string() << "\r\n//now\r\n\r\n" << text;
        EXPECT_TRUE(RunAutomaticOutput(context, registry, macro.string(), false));
        ASSERT_EQ(prompt.Messages().size(), 1u);
        EXPECT_NE(prompt.Messages()[0].find("you need to re-run the GSF calculation."), std::string::npos);
        EXPECT_FALSE(fs::exists(m_folder / "GSF_Report.csv"));
    }
    m_db = std::move(context.CaseConnection);
}

}  // namespace
