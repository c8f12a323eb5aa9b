/*
 * Runs MergeCases on small source cases built on disk and compares what it writes byte for byte or
 * value by value. Source makes a case folder with its database, status file and settings; a test
 * then saves result files into it, lists the folder with Add and calls Merge, which writes into
 * context.CasePath. Deterministic cases are joined along time, Monte Carlo cases along trials.
 * Settings and result files have to agree, since the selection flags tell how many values a record
 * holds. The fixture's prompt records the boxes, so texts, icons and their order can be checked.
 */
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

#include <gtest/gtest.h>

#include "BinaryFixture.h"
#include "SimsetupFixture.h"
#include "app/core/shell/ResultChecks.h"
#include "app/core/simsetup/MergeCases.h"
#include "app/schema/TemplateDatabases.h"
#include "common/db/Connection.h"

namespace fs = std::filesystem;

namespace tq::app::testing {
namespace {

class MergeCasesTest : public SimsetupFixture {
protected:
    // A source case that ran from start to end, with trials (0: deterministic) and a seed.
    std::string Source(const std::string& name, const std::string& start, const std::string& end, int trials = 0,
                       const std::string& seed = "100") {
        const std::string folder = (root / "src" / name).string();
        schema::CreateCaseDatabase(folder);
        db::Connection c(folder + "/TQ Case Template.mdb");
        auto set = [&](long id, const std::string& value) {
            // The new database may already hold the row, so an existing one is updated and only a
            // missing one is inserted, with a made-up name. Either way the value ends up under its
            // ID.
            if (c.Scalar("SELECT 1 FROM SimulationControl WHERE ParameterID = ?1", {id}).IsNull())
                c.Execute("INSERT INTO SimulationControl (ParameterID, Name, Value) VALUES (?1, ?2, ?3)",
                          {id, "P" + std::to_string(id), value});
            else
                c.Execute("UPDATE SimulationControl SET Value = ?2 WHERE ParameterID = ?1", {id, value});
        };
        set(11, start);
        set(12, end);
        set(21, trials > 0 ? "1" : "0");
        set(22, std::to_string(trials > 0 ? trials : 1));
        set(23, seed == "R.S." ? "1" : "0");
        set(24, seed == "R.S." ? "1" : seed);
        // Four zero bytes mark a finished run. Add refuses the folder once this file is gone, as
        // the list test shows.
        WriteFile(folder + "/TQStatus.txt", std::string(4, '\0'));
        // The selection flags fix the record layout that the tests build by hand: a single 1 for
        // buses means one value a bus, 1100 for lines means two values a branch, and 100 means one
        // value a monitored line. After a change of a flag the matching result files no longer
        // fit.
        WriteFile(folder + "/SimulationControl.txt",
                  "\"Monte Carlo Simulation\" " + std::string(trials > 0 ? "1" : "0") +
                      "\r\n\"Number of Monte Carlo Trials\" " + std::to_string(trials > 0 ? trials : 1) +
                      "\r\n\"Hour Var Selection Bus\" 10000000\r\n\"Hour Var Selection Line\" 1100\r\n"
                      "\"Hour Var Selection Con. Mon. Line\" 100\r\n");
        return folder;
    }
    // HourlyBus file of two buses (record: lead + one value a bus = 12 bytes),
    // records filled with `fill`.
    static Bytes BusFile(int y1, int m1, int d1, int y2, int m2, int d2, std::size_t records, float fill) {
        // Six date numbers of 4 bytes and the bus count make 28 bytes, and each bus entry adds 4 +
        // 4 + 20 = 28, so the data starts at byte 84. With 0 records the result is the bare header
        // and directory, to which a test can append summary values.
        Bytes b;
        b.Header(y1, m1, d1, y2, m2, d2).I32(2);
        b.I32(1).F32(230).Field("B1", 20).I32(2).F32(230).Field("B2", 20);
        for (std::size_t r = 0; r < records * 3; ++r) b.F32(fill);
        return b;
    }
    // Turns all kinds off and then Bus on, so a test has to supply bus files only. The flag has to
    // match those files, since Monte Carlo results have a name suffix and hold one block for each
    // trial.
    MergeCases Merger(bool monteCarlo) {
        MergeCases m(context, prompt);
        m.kinds.fill(false);
        m.kinds[0] = true;  // Bus
        m.monteCarlo = monteCarlo;
        return m;
    }
};

TEST_F(MergeCasesTest, Rules) {
    MergeCases m(context, prompt);
    // July 1 follows June 30, so the second row starts the day after the first one ends and the
    // deterministic rule has nothing to report.
    m.rows = {{"A", "1/1/2020", "6/30/2020", "N/A", "N/A"}, {"B", "7/1/2020", "12/31/2020", "N/A", "N/A"}};
    EXPECT_EQ(m.CheckMergingRules(), std::nullopt);
    // Now the July half stands above the January half, which breaks the order. The queued No
    // answers the question Merge asks about it, so Merge returns false and the log holds the
    // rule's text alone.
    std::swap(m.rows[0], m.rows[1]);
    prompt.QueueAnswer(MsgResult::No);
    int hourglassCalls = 0;
    m.hourglass = [&](bool) { ++hourglassCalls; };
    EXPECT_FALSE(m.Merge());
    EXPECT_EQ(hourglassCalls, 0);  // no hourglass over the rule's question
    EXPECT_EQ(ReadFile(context.CasePath + "/Merge_Log.txt"),
              "For deterministic simulation, the simulation dates of distributed cases from top to bottom must be "
              "descensively consecutive.\r\n");
    // Monte Carlo rows are judged the other way round: they have to share one period and differ in
    // seed. Equal fixed seeds are refused, two "R.S." rows are accepted although their texts are
    // equal, and a different end date is refused.
    m.monteCarlo = true;
    m.rows = {{"A", "1/1/2020", "12/31/2020", "10", "100"}, {"B", "1/1/2020", "12/31/2020", "10", "100"}};
    EXPECT_EQ(m.CheckMergingRules(), "A and B have the same random seeds.");
    m.rows[0].seed = m.rows[1].seed = "R.S.";
    EXPECT_EQ(m.CheckMergingRules(), std::nullopt);
    m.rows[1].endDate = "6/30/2020";
    EXPECT_EQ(m.CheckMergingRules(), "A and B have different simulation peroids.");
}

TEST_F(MergeCasesTest, ListEditingExportImport) {
    MergeCases m(context, prompt);
    const std::string a = Source("A", "1/1/2020", "6/30/2020"), b = Source("B", "7/1/2020", "12/31/2020");
    EXPECT_TRUE(m.Add(a + "/TQ Case Template.mdb"));
    // The same folder a second time and the case that is merged into are both refused, each with
    // its own message. Neither leaves a row behind, so B lands at index 1.
    EXPECT_FALSE(m.Add(a + "/TQ Case Template.mdb"));
    EXPECT_FALSE(m.Add(context.CasePath + "/TQ Case Template.mdb"));
    EXPECT_TRUE(m.Add(b + "/TQ Case Template.mdb"));
    EXPECT_EQ(prompt.Messages(), (std::vector<std::string>{"The selected case exists in the list.",
                                                           "Program does not allow to merge the case self."}));
    EXPECT_EQ(m.rows[1].startDate, "7/1/2020");
    EXPECT_EQ(m.rows[1].trials, "N/A");
    // With true the row moves up and takes its dates along with its folder: B goes from index 1 to
    // 0.
    EXPECT_TRUE(m.Move(1, true));
    EXPECT_EQ(m.rows[0].folder, b);
    EXPECT_EQ(m.rows[0].startDate, "7/1/2020");
    // One kind is cleared before the export, so the comparison after the import covers a cleared
    // kind as well as the order of the rows.
    m.kinds[3] = false;
    const std::string list = (root / "list.txt").string();
    m.Export(list);
    MergeCases other(context, prompt);
    other.Import(list);
    ASSERT_EQ(other.rows.size(), 2u);
    EXPECT_EQ(other.rows[0].folder, b);
    EXPECT_EQ(other.kinds, m.kinds);
    // A kind line names its kind whole, letter case aside.
    const std::string kindsOnly = (root / "kinds.txt").string();
    // The lower-case "bus" is taken as Bus, but "Branch " with its trailing blank is no whole
    // match and leaves kind 1 off.
    WriteFile(kindsOnly, "Selected Binary Files:\r\nbus\r\nBranch \r\n");
    MergeCases kindsRead(context, prompt);
    kindsRead.Import(kindsOnly);
    EXPECT_TRUE(kindsRead.kinds[0]);
    EXPECT_FALSE(kindsRead.kinds[1]);
    fs::remove(a + "/TQStatus.txt");
    MergeCases third(context, prompt);
    EXPECT_FALSE(third.Add(a + "/TQ Case Template.mdb"));
    EXPECT_EQ(prompt.Messages().back(),
              "The simulation of the seleced case is not successfully completed.\r\nMerge cannot be processed for the case.");
    // A finished case whose database cannot be read is not added, and
    // nothing is said.
    const std::string broken = (root / "Broken").string();
    fs::create_directories(broken);
    // By its status file the folder passes for a finished run, but it holds no database, so it is
    // the reading of the database that stops Add.
    WriteFile(broken + "/TQStatus.txt", std::string(4, '\0'));
    WriteFile(broken + "/SimulationControl.txt", "1\r\n");
    const std::size_t said = prompt.Messages().size();
    EXPECT_FALSE(third.Add(broken + "/TQ Case Template.mdb"));
    EXPECT_EQ(prompt.Messages().size(), said);
    EXPECT_TRUE(third.rows.empty());

    // A list file that cannot be read and a log that cannot be written are
    // errors as VB words them: "Error:" (information) for Import, "Error
    // Occured. Err=" (no icon) for the merge, which then writes nothing.
    prompt.ClearShown();
    other.Import((root / "missing.txt").string());
    // A directory of the log's name stands where the file should go, so the log cannot be opened
    // for writing. Merge gives up there, which is why no HourlyBus file appears.
    fs::create_directories(context.CasePath + "/Merge_Log.txt");
    EXPECT_FALSE(other.Merge());
    ASSERT_EQ(prompt.Shown().size(), 2u) << ::testing::PrintToString(prompt.Messages());
    // With position 0, rfind can match only at the very start, so a result of 0 means that the
    // message begins with this text. The rest is left open, as it holds a path.
    EXPECT_EQ(prompt.Messages()[0].rfind("Error:File not found (Cannot read", 0), 0u) << prompt.Messages()[0];
    EXPECT_EQ(prompt.Shown()[0].icon, MsgIcon::Information);
    EXPECT_EQ(prompt.Messages()[1].rfind("Error Occured. Err=", 0), 0u) << prompt.Messages()[1];
    EXPECT_EQ(prompt.Shown()[1].icon, MsgIcon::None);
    EXPECT_FALSE(fs::exists(context.CasePath + "/HourlyBus_2020.bin"));
}

TEST_F(MergeCasesTest, DeterministicHalvesOfALeapYear) {
    const std::string a = Source("A", "1/1/2020", "6/30/2020"), b = Source("B", "7/1/2020", "12/31/2020");
    // The halves of 2020 have 31 + 29 + 31 + 30 + 31 + 30 = 182 days and 184 days, hence 4368 and
    // 4416 hourly records, 8784 together.
    const Bytes fa = BusFile(2020, 1, 1, 2020, 6, 30, 4368, 1.0f), fb = BusFile(2020, 7, 1, 2020, 12, 31, 4416, 2.0f);
    fa.Save(a + "/HourlyBus_2020.bin");
    fb.Save(b + "/HourlyBus_2020.bin");
    for (const auto& [folder, avg] : {std::pair{a, 20.0f}, std::pair{b, 30.0f}}) {
        Bytes s;
        s.Header(2020, 1, 1, 2020, 1, 1).I32(2).I32(1).F32(230).Field("B1", 20).I32(2).F32(230).Field("B2", 20);
        // One average a bus. The halves get 20 and 30, so that a wrong weight shows in the merged
        // value.
        s.F32(avg).F32(avg);
        s.Save(folder + "/SummaryBus_2020.bin");
    }
    // Give the summaries their own periods.
    Bytes sa, sb;
    sa.data = ReadFile(a + "/SummaryBus_2020.bin");
    sb.data = ReadFile(b + "/SummaryBus_2020.bin");
    // The six dates fill the first 24 bytes. Replacing just these leaves the directory and the
    // averages as they were saved and gives each summary the period of its hourly file.
    sa.data.replace(0, 24, Bytes().Header(2020, 1, 1, 2020, 6, 30).data);
    sb.data.replace(0, 24, Bytes().Header(2020, 7, 1, 2020, 12, 31).data);
    sa.Save(a + "/SummaryBus_2020.bin");
    sb.Save(b + "/SummaryBus_2020.bin");

    MergeCases m = Merger(false);
    ASSERT_TRUE(m.Add(a + "/TQ Case Template.mdb"));
    ASSERT_TRUE(m.Add(b + "/TQ Case Template.mdb"));
    // A deterministic merge reads no trial count: the second case's settings
    // file is not needed.
    fs::rename(b + "/SimulationControl.txt", b + "/SimulationControl.txt.away");
    // Each status text with the number of boxes shown before it.
    std::vector<std::pair<std::string, std::size_t>> statuses;
    // The box count kept with each text shows how texts and boxes follow each other: the first
    // four texts come before a box is shown, the empty one after exactly one more.
    m.status = [&](const std::string& t) { statuses.push_back({t, prompt.Messages().size()}); };
    const std::size_t before = prompt.Messages().size();
    // The hourglass is on during each of the two file merges only.
    std::vector<bool> hourglass;
    m.hourglass = [&](bool on) { hourglass.push_back(on); };
    ASSERT_TRUE(m.Merge()) << prompt.Messages().back();
    EXPECT_EQ(prompt.Messages().back(), "Merge successfully completed.");
    EXPECT_EQ(hourglass, (std::vector<bool>{true, false, true, false}));
    // The last step's text stays until the closing box is answered.
    EXPECT_EQ(statuses, (std::vector<std::pair<std::string, std::size_t>>{
                            {"Creating HourlyBus_2020.bin file...", before},
                            {"Creating SummaryBus_2020.bin file...", before},
                            {"Creating TQStatus.txt file...", before},
                            {"Creating SimulationControl.txt file...", before},
                            {"", before + 1}}));
    const std::string merged = ReadFile(context.CasePath + "/HourlyBus_2020.bin");
    // The data starts at byte 84 in the sources and in the merged file alike, because the
    // directory is written once. Behind it come A's 4368 records and then B's 4416, in the order
    // of the rows, 12 bytes each.
    const std::size_t head = 28 + 2 * 28;
    EXPECT_EQ(merged.substr(0, 24), Bytes().Header(2020, 1, 1, 2020, 12, 31).data);
    EXPECT_EQ(merged.size(), head + 8784u * 12);
    EXPECT_EQ(merged.substr(head), fa.data.substr(head) + fb.data.substr(head));
    const std::string summary = ReadFile(context.CasePath + "/SummaryBus_2020.bin");
    float v;
    // Copying the 4 bytes avoids reading a float through a char pointer. The average is weighted
    // by hours: (20 x 4368 + 30 x 4416) / 8784 = 219840 / 8784 = 25.0273, not the plain mean of
    // 25.
    std::memcpy(&v, summary.data() + head, 4);
    EXPECT_NEAR(v, (20.0 * 4368 + 30.0 * 4416) / 8784, 1e-4);
    EXPECT_NEAR(v, 25.0273, 1e-4);
    // The merged case has to look like a finished run itself, with a status file of its own and
    // settings whose period goes from the first start to the last end.
    EXPECT_TRUE(IsSimulationSuccessfulIn(context.CasePath));
    const std::string control = ReadFile(context.CasePath + "/SimulationControl.txt");
    EXPECT_NE(control.find("\"Simulation Start Date\" 1/1/2020\r\n"), std::string::npos);
    EXPECT_NE(control.find("\"Simulation End Date\" 12/31/2020\r\n"), std::string::npos);
}

// Area and region summaries: the three prices are weighted by the hours of
// each half, the twelve energies and money amounts are added.
TEST_F(MergeCasesTest, AreaAndRegionSummariesOfTwoHalves) {
    const std::string a = Source("A", "1/1/2020", "6/30/2020"), b = Source("B", "7/1/2020", "12/31/2020");
    // An area entry takes 4 + 20 + 20 = 44 bytes and a region entry 4 + 20 = 24, behind the 28
    // bytes of dates and count. The expected file sizes below are built from these numbers.
    const auto areaDir = [](Bytes& f) { f.I32(1).I32(1).Field("North", 20).Field("R1", 20); };
    const auto regionDir = [](Bytes& f) { f.I32(1).I32(1).Field("R1", 20); };
    for (const auto& [folder, half, scale] : {std::tuple{a, 0, 1.0f}, std::tuple{b, 1, 2.0f}}) {
        const auto header = [&](Bytes& f) {
            if (half == 0) f.Header(2020, 1, 1, 2020, 6, 30);
            else f.Header(2020, 7, 1, 2020, 12, 31);
        };
        // No area variable is selected: the hourly files hold their headers only.
        Bytes ha, hr, hc;
        header(ha), areaDir(ha), ha.Save(folder + "/HourlyArea_2020.bin");
        header(hr), regionDir(hr), hr.Save(folder + "/HourlyRegion_2020.bin");
        header(hc), regionDir(hc), hc.Save(folder + "/HourlyCombinedAreaRegion_2020.bin");
        Bytes sa, sr;
        header(sa), areaDir(sa);
        header(sr), regionDir(sr);
        // Value v is v in A and 2v in B for the area, and ten times that for the region. The 15
        // positions thus hold different numbers, so a swapped or misread one shows.
        for (int v = 1; v <= 15; ++v) sa.F32(scale * static_cast<float>(v)), sr.F32(scale * static_cast<float>(10 * v));
        sa.Save(folder + "/SummaryArea_2020.bin");
        sr.Save(folder + "/SummaryRegion_2020.bin");
    }
    MergeCases m(context, prompt);
    m.kinds.fill(false);
    m.kinds[8] = m.kinds[9] = true;  // Load Area, Region
    ASSERT_TRUE(m.Add(a + "/TQ Case Template.mdb"));
    ASSERT_TRUE(m.Add(b + "/TQ Case Template.mdb"));
    ASSERT_TRUE(m.Merge()) << prompt.Messages().back();
    for (const auto& [name, head, unit] : {std::tuple{"SummaryArea_2020.bin", 28 + 44, 1.0},
                                           std::tuple{"SummaryRegion_2020.bin", 28 + 24, 10.0}}) {
        SCOPED_TRACE(name);
        const std::string merged = ReadFile(context.CasePath + "/" + name);
        ASSERT_EQ(merged.size(), static_cast<std::size_t>(head) + 15 * 4);
        EXPECT_EQ(merged.substr(0, 24), Bytes().Header(2020, 1, 1, 2020, 12, 31).data);
        for (int v = 1; v <= 15; ++v) {
            float got;
            std::memcpy(&got, merged.data() + head + 4 * (v - 1), 4);
            const double x = unit * v;
            // For the area, value 1 is a price: (1 x 4368 + 2 x 4416) / 8784 = 1.5027. Value 4 is
            // a sum: 4 + 8 = 12. The tolerance grows with the value, because the precision of a
            // float is relative.
            const double want = v <= 3 ? (x * 4368 + 2 * x * 4416) / 8784 : 3 * x;
            EXPECT_NEAR(got, want, 1e-5 * want) << "value " << v;
        }
    }
    EXPECT_EQ(ReadFile(context.CasePath + "/HourlyArea_2020.bin").size(), 28u + 44);
    EXPECT_TRUE(IsSimulationSuccessfulIn(context.CasePath));
}

TEST_F(MergeCasesTest, OneRowIsByteIdenticalAndTruncatedSourceFails) {
    const std::string a = Source("A", "1/1/2021", "1/2/2021");
    // Two days of 24 hours give 48 records. The summary below reuses the builder with 0 records
    // and appends one value for each of the two buses.
    const Bytes fa = BusFile(2021, 1, 1, 2021, 1, 2, 48, 5.0f);
    fa.Save(a + "/HourlyBus_2021.bin");
    const Bytes sa = BusFile(2021, 1, 1, 2021, 1, 2, 0, 0.0f).F32(7).F32(8);
    sa.Save(a + "/SummaryBus_2021.bin");
    MergeCases m = Merger(false);
    ASSERT_TRUE(m.Add(a + "/TQ Case Template.mdb"));
    ASSERT_TRUE(m.Merge());
    // With a single row there is nothing to join or to average with, so both results have to equal
    // their sources to the last byte.
    EXPECT_EQ(ReadFile(context.CasePath + "/HourlyBus_2021.bin"), fa.data);
    EXPECT_EQ(ReadFile(context.CasePath + "/SummaryBus_2021.bin"), sa.data);

    Bytes cut = fa;
    // The 4 bytes dropped are the second bus's value in the last record. Header and directory stay
    // valid, so only the length of the data gives the fault away.
    cut.data.resize(cut.data.size() - 4);
    cut.Save(a + "/HourlyBus_2021.bin");
    prompt.ClearShown();
    EXPECT_FALSE(m.Merge());
    // The first merge succeeded into this same folder and left a status file there. Its absence
    // now shows that a failing merge does not leave the old mark of success behind.
    EXPECT_FALSE(fs::exists(context.CasePath + "/TQStatus.txt"));
    // The error when it happens, as the merge words it and without icon; the
    // failed merge is not told as done.
    ASSERT_EQ(prompt.Messages().size(), 2u) << ::testing::PrintToString(prompt.Messages());
    EXPECT_EQ(prompt.Messages()[0].rfind("Error occured. Err=", 0), 0u);
    EXPECT_NE(prompt.Messages()[0].find("HourlyBus_2021.bin"), std::string::npos);
    EXPECT_EQ(prompt.Shown()[0].icon, MsgIcon::None);
    EXPECT_EQ(prompt.Messages()[1], "Merge failed; the merged case has no valid results.");
    // The log holds the list of what was to be merged, closed before the
    // files were merged: the error is not in it.
    const std::string log = ReadFile(context.CasePath + "/Merge_Log.txt");
    EXPECT_EQ(log.rfind("Time & Date: ", 0), 0u) << log;
    const std::string tail = "\r\n\r\nSelected Binary Files:\r\nBus\r\n";
    // This has to stop the test when the log is too short: the subtraction in the next line would
    // wrap round and substr would throw.
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
    EXPECT_EQ(log.find("Err="), std::string::npos) << log;
}

// A source whose database lacks one of the parameter rows the list shows is
// not listed: Add says nothing, Import tells the error and keeps the rows
// read before it.
TEST_F(MergeCasesTest, ASourceWithoutItsParameterRowIsNotListed) {
    const std::string a = Source("A", "1/1/2020", "6/30/2020"), b = Source("B", "7/1/2020", "12/31/2020");
    {
        // The connection has a block of its own so that it is gone before Add reads the same
        // database. Row 12 is the one Source fills with the end date.
        db::Connection c(b + "/TQ Case Template.mdb");
        c.Execute("DELETE FROM SimulationControl WHERE ParameterID = 12");
    }
    MergeCases m(context, prompt);
    EXPECT_FALSE(m.Add(b + "/TQ Case Template.mdb"));
    EXPECT_TRUE(m.rows.empty());
    EXPECT_TRUE(prompt.Messages().empty()) << ::testing::PrintToString(prompt.Messages());
    const std::string list = (root / "list.txt").string();
    // A's line comes first and can be read; B's line then fails on the deleted row. That is why
    // one row is left and the error names row 12.
    WriteFile(list, "Distributed Cases:\r\n" + a + ",\t1/1/2020,\t\r\n" + b + ",\t7/1/2020,\t\r\n" +
                        "Selected Binary Files:\r\nBus\r\n");
    m.Import(list);
    ASSERT_EQ(m.rows.size(), 1u);
    EXPECT_EQ(m.rows[0].folder, a);
    ASSERT_EQ(prompt.Shown().size(), 1u);
    EXPECT_EQ(prompt.Messages()[0].rfind("Error:", 0), 0u) << prompt.Messages()[0];
    EXPECT_NE(prompt.Messages()[0].find("SimulationControl row 12"), std::string::npos) << prompt.Messages()[0];
    EXPECT_EQ(prompt.Shown()[0].icon, MsgIcon::Information);
}

TEST_F(MergeCasesTest, MismatchedElementsAreRefused) {
    // B starts the day after A ends, so the date rule is kept and the refusal has to come from the
    // result files.
    const std::string a = Source("A", "1/1/2021", "1/1/2021"), b = Source("B", "1/2/2021", "1/2/2021");
    BusFile(2021, 1, 1, 2021, 1, 1, 24, 1.0f).Save(a + "/HourlyBus_2021.bin");
    BusFile(2021, 1, 1, 2021, 1, 1, 0, 1.0f).F32(1).F32(1).Save(a + "/SummaryBus_2021.bin");
    Bytes other;
    other.Header(2021, 1, 2, 2021, 1, 2).I32(1).I32(1).F32(230).Field("B1", 20);
    // 24 records of a lead and one bus value are 48 floats. B's file is complete by its own
    // directory; what sets it apart is its single bus against A's two.
    for (int i = 0; i < 48; ++i) other.F32(1);
    other.Save(b + "/HourlyBus_2021.bin");
    MergeCases m = Merger(false);
    ASSERT_TRUE(m.Add(a + "/TQ Case Template.mdb"));
    ASSERT_TRUE(m.Add(b + "/TQ Case Template.mdb"));
    EXPECT_FALSE(m.Merge());
    const auto said = prompt.Messages();
    // The message has to name B's file, the one that differs from the first row's. Inside the
    // lambda, m is a message text and hides the merge object.
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& m) {
        return m.find(b + "/HourlyBus_2021.bin' does not hold the elements") != std::string::npos;
    })) << ::testing::PrintToString(said);
    EXPECT_EQ(said.back(), "Merge failed; the merged case has no valid results.");
}

TEST_F(MergeCasesTest, MonteCarloTrialsAreAppended) {
    // The three cases share one day and have the seeds 1, 2 and 3, as the Monte Carlo rules ask.
    // Their trial counts may differ.
    const std::string a = Source("A", "1/1/2021", "1/1/2021", 100, "1"), b = Source("B", "1/1/2021", "1/1/2021", 100, "2"),
                      c = Source("C", "1/1/2021", "1/1/2021", 50, "3");
    for (const auto& [f, t] : {std::pair{a, 100}, std::pair{b, 100}, std::pair{c, 50}}) {
        BusFile(2021, 1, 1, 2021, 1, 1, 24 * static_cast<std::size_t>(t), 1.0f).Save(f + "/HourlyBus_2021_MonteCarlo.bin");
        Bytes s;
        s.Header(2021, 1, 1, 2021, 1, 1).I32(2).I32(1).F32(230).Field("B1", 20).I32(2).F32(230).Field("B2", 20);
        // The summary holds one value a bus for each trial, hence 2 x t floats, while the hourly
        // file above holds 24 records a trial.
        for (int i = 0; i < 2 * t; ++i) s.F32(static_cast<float>(i));
        s.Save(f + "/SummaryBus_2021_MonteCarlo.bin");
    }
    MergeCases m = Merger(true);
    for (const auto& f : {a, b, c}) ASSERT_TRUE(m.Add(f + "/TQ Case Template.mdb"));
    ASSERT_TRUE(m.Merge()) << prompt.Messages().back();
    const std::size_t head = 28 + 2 * 28;
    // 100 + 100 + 50 = 250 trials. Each adds 24 records of 12 bytes to the hourly file and two
    // floats, 8 bytes, to the summary; nothing is averaged between the cases.
    EXPECT_EQ(fs::file_size(context.CasePath + "/HourlyBus_2021_MonteCarlo.bin"), head + 250u * 24 * 12);
    EXPECT_EQ(fs::file_size(context.CasePath + "/SummaryBus_2021_MonteCarlo.bin"), head + 250u * 8);
    EXPECT_NE(ReadFile(context.CasePath + "/SimulationControl.txt").find("\"Number of Monte Carlo Trials\" 250\r\n"),
              std::string::npos);
}

TEST_F(MergeCasesTest, ContingencyHeaderSize) {
    const std::string a = Source("A", "1/1/2021", "1/1/2021");
    Bytes b;
    // The three counts behind the dates are 2 contingencies, 3 outaged entries in all (2 + 1) and
    // 4 checked entries in all (1 + 3). They have to agree with the lists that follow.
    b.Header(2021, 1, 1, 2021, 1, 1).I32(2).I32(3).I32(4);
    // contingency 1: 2 outaged, 1 checked; contingency 2: 1 outaged, 3 checked
    b.I32(1).Field("C1", 255).I32(2).I32(1).I32(2).Field("1", 2).I32(2).I32(3).Field("1", 2);
    b.I32(1).I32(1).I32(2).Field("1", 2).F32(100);
    b.I32(2).Field("C2", 255).I32(1).I32(3).I32(4).Field("1", 2);
    b.I32(3);
    for (int i = 0; i < 3; ++i) b.I32(1).I32(2).Field("1", 2).F32(100);
    // Dates and counts take 36 bytes, a contingency 4 + 255 + 4 + 4 = 267 without its lists, an
    // outaged entry 10 and a checked one 14: 36 + 2 x 267 + 3 x 10 + 4 x 14 = 656. A mistake in
    // the bytes built above stops the test here and is not taken for a fault of the merge.
    ASSERT_EQ(b.data.size(), 656u);
    Bytes summary = b;
    // Five values for each of the 4 checked lines. Counting numbers make a shift by one place
    // visible.
    for (int i = 0; i < 5 * 4; ++i) summary.F32(static_cast<float>(i));
    summary.Save(a + "/SummaryContingency_2021.bin");
    for (int i = 0; i < 24 * 4; ++i) b.F32(1);  // one value (flag 1) a monitored line
    b.Save(a + "/HourlyContingency_2021.bin");
    MergeCases m(context, prompt);
    m.kinds.fill(false);
    m.kinds[4] = true;
    ASSERT_TRUE(m.Add(a + "/TQ Case Template.mdb"));
    ASSERT_TRUE(m.Merge()) << prompt.Messages().back();
    EXPECT_EQ(ReadFile(context.CasePath + "/HourlyContingency_2021.bin"), b.data);
    EXPECT_EQ(ReadFile(context.CasePath + "/SummaryContingency_2021.bin"), summary.data);
}

// Branch summaries of three one-day cases: the sums and the hour-weighted
// averages are carried in single precision, as the merged file stores them.
// The yields follow the hourly file's text and the two case files' texts.
TEST_F(MergeCasesTest, BranchSummarySumsInSinglePrecision) {
    const std::string a = Source("A", "1/1/2021", "1/1/2021"), b = Source("B", "1/2/2021", "1/2/2021"),
                      c = Source("C", "1/3/2021", "1/3/2021");
    // congestion hours, cost, average flow, shadow price, payment
    const float values[3][5] = {{1e8f, 1e8f, 4194304.0f, 0.5f, 1.0f},
                                {3.0f, 3.0f, 0.125f, 0.25f, 2.0f},
                                {3.0f, 3.0f, 0.125f, 0.25f, 4.0f}};
    int day = 1;
    for (const std::string& f : {a, b, c}) {
        const auto head = [&](Bytes& x) {
            // A branch entry is 4 + 4 + 2 + 4 = 14 bytes, behind 28 bytes of dates and count. The
            // lambda reads day by reference, so it has to be called before the loop raises it.
            x.Header(2021, 1, day, 2021, 1, day).I32(1).I32(1).I32(2).Field("1", 2).F32(100);
        };
        Bytes hourly, summary;
        head(hourly), head(summary);
        for (int i = 0; i < 24 * 2; ++i) hourly.F32(static_cast<float>(day));  // flags 1100: two values
        for (float v : values[day - 1]) summary.F32(v);
        hourly.Save(f + "/HourlyBranch_2021.bin");
        summary.Save(f + "/SummaryBranch_2021.bin");
        ++day;
    }
    MergeCases m(context, prompt);
    m.kinds.fill(false);
    m.kinds[1] = true;  // Branch
    std::vector<std::string> events;
    m.status = [&](const std::string& t) { events.push_back(t); };
    m.yield = [&] { events.push_back("yield"); };
    for (const auto& f : {a, b, c}) ASSERT_TRUE(m.Add(f + "/TQ Case Template.mdb"));
    ASSERT_TRUE(m.Merge()) << prompt.Messages().back();
    // Three of the file texts are followed by a yield, the summary's is not. The empty text clears
    // the status at the end.
    EXPECT_EQ(events, (std::vector<std::string>{"Creating HourlyBranch_2021.bin file...", "yield",
                                                "Creating SummaryBranch_2021.bin file...",
                                                "Creating TQStatus.txt file...", "yield",
                                                "Creating SimulationControl.txt file...", "yield", ""}));
    const std::string merged = ReadFile(context.CasePath + "/SummaryBranch_2021.bin");
    const std::size_t head = 28 + 14;
    ASSERT_EQ(merged.size(), head + 5 * 4);
    EXPECT_EQ(merged.substr(0, 24), Bytes().Header(2021, 1, 1, 2021, 1, 3).data);
    float got[5];
    std::memcpy(got, merged.data() + head, sizeof got);
    // 1e8 + 3 stays 1e8 in single precision, each time.
    EXPECT_EQ(got[0], 1e8f);
    // Near 1e8 neighbouring floats are 8 apart, so adding 3 rounds back to 1e8 both times. A sum
    // kept in double would reach 100000006 and be stored as 100000008, so the type used for adding
    // decides the result.
    EXPECT_EQ(got[1], 1e8f);
    // 4194304 x 24 + 3 stays 100663296 in single; / 72 hours.
    EXPECT_EQ(got[2], static_cast<float>(100663296.0 / 72));
    // Each day weighs 24 hours: (12 + 6 + 6) / 72 = 1/3. The payment is not weighted but added up:
    // 1 + 2 + 4 = 7.
    EXPECT_EQ(got[3], static_cast<float>((0.5 * 24 + 0.25 * 24 + 0.25 * 24) / 72));
    EXPECT_EQ(got[4], 7.0f);
}

// The recorded-variable counts come from the first case's
// SimulationControl.txt, where a later line of a name overrides an earlier one.
TEST_F(MergeCasesTest, LaterSettingsLinesOverrideEarlierOnes) {
    const std::string a = Source("A", "1/1/2021", "1/1/2021");
    {
        // Append mode keeps the lines Source wrote, and binary mode writes the line ends exactly
        // as given.
        std::ofstream f(a + "/SimulationControl.txt", std::ios::binary | std::ios::app);
        // By the earlier lines a unit would record one value. By the later ones it records
        // positions 1 and 22, the second once for each 1 in 011, which makes 1 + 2 = 3. A merge
        // that kept an earlier line would reckon with the wrong record length.
        f << "\"Hour Var Selection Generator\" 10000000000000000000000000\r\n"
             "\"Emission Model Option\" 0\r\n\"Emission Group Type Indices\" 1\r\n"
             "\"Hour Var Selection Generator\" 10000000000000000000010000\r\n"
             "\"Emission Model Option\" 1\r\n\"Emission Group Type Indices\" 011\r\n";
    }
    // g1, then g22 once per emission group type (two): three values a unit.
    Bytes hourly;
    hourly.Header(2021, 1, 1, 2021, 1, 1).I32(1).Field("U1", 20).I32(7).Field("1", 2);
    Bytes summary = hourly;
    // Each of the 24 records is a lead and three values, 4 floats; the summary has 12 floats for
    // the one unit.
    for (int i = 0; i < 24 * (1 + 3); ++i) hourly.F32(static_cast<float>(i));
    for (int i = 0; i < 12; ++i) summary.F32(static_cast<float>(i));
    hourly.Save(a + "/HourlyGenerator_2021.bin");
    summary.Save(a + "/SummaryGenerator_2021.bin");
    MergeCases m(context, prompt);
    m.kinds.fill(false);
    m.kinds[2] = true;  // Generator
    ASSERT_TRUE(m.Add(a + "/TQ Case Template.mdb"));
    ASSERT_TRUE(m.Merge()) << prompt.Messages().back();
    EXPECT_EQ(ReadFile(context.CasePath + "/HourlyGenerator_2021.bin"), hourly.data);
    EXPECT_EQ(ReadFile(context.CasePath + "/SummaryGenerator_2021.bin"), summary.data);
}

}  // namespace
}  // namespace tq::app::testing
