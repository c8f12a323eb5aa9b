// EEI load and shape files through one CSV table and back.
#include "CsvxFixture.h"

#include "app/core/csvx/Catalogue.h"
#include "app/core/fuels/LoadModule.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace tq::test {
namespace {

using app::MsgResult;
using csvx::Outcome;

class EEIExchange : public CsvxCase {
protected:
    // A year of hours 0, 1, 2, ... 999, 0, ... (or the value) as an EEI file's text.
    static std::string Year(int year, float value = -1) {
        const int days = year % 4 == 0 ? 366 : 365;
        std::vector<float> hours(24 * days);
        for (std::size_t i = 0; i < hours.size(); ++i) hours[i] = value >= 0 ? value : static_cast<float>(i % 1000);
        return app::FormatEEIYear(year, hours, app::EEIWidthRule::Exchange);
    }
    void Save(const std::string& name, const std::string& text) {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    Outcome ExportFile(const std::string& dat, const std::string& csv) {
        const auto* e = csvx::ExchangeCatalogue().FindKind("EEIFormatDataCsv");
        m_prompt.QueuePath(csv);
        m_prompt.QueuePath(dat);
        return csvx::StartExport(m_env, *e, e->item);
    }
};

TEST_F(EEIExchange, SingleAndMultiYearFilesGoThroughTheTableAndBack) {
    Save("AreaLoad2005.dat", Year(2005));
    ASSERT_EQ(ExportFile(Path("AreaLoad2005.dat"), Path("one.csv")), Outcome::Exported) << m_prompt.Messages().back();
    const auto lines = FileLines(Path("one.csv"));
    ASSERT_EQ(lines.size(), 8795u);
    EXPECT_EQ(lines[0], "Index,AreaLoad2005.dat,");
    EXPECT_EQ(lines[2], "2,1,");
    EXPECT_EQ(lines[8761], "8761, ,");
    EXPECT_EQ(lines[8791].rfind("AVG,", 0), 0u);
    EXPECT_EQ(lines[8793], "MAX,999,");
    EXPECT_EQ(lines[8794], "MIN,0,");

    // Back: no year line, 730 lines, the same text.
    const std::string original = ReadFile(Path("AreaLoad2005.dat"));
    std::filesystem::remove(Path("AreaLoad2005.dat"));
    ASSERT_EQ(Import("EEIFormatDataCsv", Path("one.csv")), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(ReadFile(Path("AreaLoad2005.dat")), original);
    EXPECT_EQ(FileLines(Path("AreaLoad2005.dat")).size(), 730u);

    Save("Shape.dat", "**, 2005, \r\n" + Year(2005, 3) + "**, 2006, \r\n" + Year(2006, 12.5f));
    ASSERT_EQ(ExportFile(Path("Shape.dat"), Path("two.csv")), Outcome::Exported);
    EXPECT_EQ(FileLines(Path("two.csv"))[0], "Index,Shape.dat: 2005,Shape.dat: 2006,");
    const std::string shape = ReadFile(Path("Shape.dat"));
    std::filesystem::remove(Path("Shape.dat"));
    ASSERT_EQ(Import("EEIFormatDataCsv", Path("two.csv")), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(ReadFile(Path("Shape.dat")), shape);
    // Whole values give 80-character lines, 12.5 lines of 164.
    const auto back = FileLines(Path("Shape.dat"));
    EXPECT_EQ(back[1].size(), 80u);
    EXPECT_EQ(back[732].size(), 164u);
    // A year with a fraction is rounded half to even: 2006.5 is 2006.
    std::vector<std::string> halves = FileLines(Path("two.csv"));
    halves[0] = "Index,Shape.dat: 2005.4,Shape.dat: 2006.5,";
    WriteFile("halves.csv", halves);
    std::filesystem::remove(Path("Shape.dat"));
    ASSERT_EQ(Import("EEIFormatDataCsv", Path("halves.csv")), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(ReadFile(Path("Shape.dat")), shape);
}

TEST_F(EEIExchange, RefusedColumnsAndFiles) {
    // A column without year is written for 2004 and needs 8784 values.
    std::vector<std::string> csv{"Index,Flat.dat,"};
    for (int k = 1; k <= 8784; ++k) csv.push_back(std::to_string(k) + ",1,");
    csv.push_back("AVG,1,");
    WriteFile("flat.csv", csv);
    ASSERT_EQ(Import("EEIFormatDataCsv", Path("flat.csv")), Outcome::Imported) << m_prompt.Messages().back();
    EXPECT_EQ(FileLines(Path("Flat.dat")).size(), 732u);

    // A column naming a file outside the case folder writes nothing.
    csv[0] = "Index,Flat.dat,../TQ Case Template.mdb,";
    WriteFile("bad.csv", csv);
    std::filesystem::remove(Path("Flat.dat"));
    EXPECT_EQ(Import("EEIFormatDataCsv", Path("bad.csv")), Outcome::Failed);
    EXPECT_NE(m_prompt.Messages().back().find("../TQ Case Template.mdb"), std::string::npos) << m_prompt.Messages().back();
    EXPECT_FALSE(std::filesystem::exists(Path("Flat.dat")));

    // A header without values: the column has fewer values than its year needs.
    WriteFile("head.csv", {"Index,Flat.dat,"});
    EXPECT_EQ(Import("EEIFormatDataCsv", Path("head.csv")), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back().rfind("System error:", 0), 0u) << m_prompt.Messages().back();
    EXPECT_NE(m_prompt.Messages().back().find("2004 needs 8784"), std::string::npos) << m_prompt.Messages().back();
    EXPECT_EQ(m_prompt.Shown().back().icon, app::MsgIcon::Information);
    EXPECT_FALSE(std::filesystem::exists(Path("Flat.dat")));

    // Data before the first year line refuses the file, naming it.
    Save("Mixed.dat", Year(2005, 1) + "**, 2006, \r\n" + Year(2006, 1));
    EXPECT_EQ(ExportFile(Path("Mixed.dat"), Path("m.csv")), Outcome::Failed);
    EXPECT_EQ(m_prompt.Messages().back(), "Export error: Mixed.dat line 1: data before the first \"**\" year line");
}

// The values of the table end at the first line whose index is no number:
// an empty line ends them like the statistics rows, and nothing after it is read.
TEST_F(EEIExchange, ValuesEndAtTheFirstLineWithoutAnIndex) {
    struct Case {
        int rowsBefore;     // value rows before the empty line
        Outcome outcome;
        const char* message;  // part of the last message
    };
    const Case cases[] = {
        {8784, Outcome::Imported, "Importing successful!"},
        {10, Outcome::Failed, "10 values, 2004 needs 8784"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> csv{"Index,Flat.dat,"};
        for (int k = 1; k <= c.rowsBefore; ++k) csv.push_back(std::to_string(k) + ",1,");
        csv.push_back("");
        // Not read: a value that is no number, then rows enough for the year.
        csv.push_back(std::to_string(c.rowsBefore + 1) + ",abc,");
        for (int k = c.rowsBefore + 2; k <= 8800; ++k) csv.push_back(std::to_string(k) + ",2,");
        WriteFile("gap.csv", csv);
        std::filesystem::remove(Path("Flat.dat"));
        EXPECT_EQ(Import("EEIFormatDataCsv", Path("gap.csv")), c.outcome) << c.rowsBefore;
        EXPECT_NE(m_prompt.Messages().back().find(c.message), std::string::npos) << m_prompt.Messages().back();
        if (c.outcome == Outcome::Imported) {
            const auto lines = FileLines(Path("Flat.dat"));
            ASSERT_EQ(lines.size(), 732u);
            EXPECT_EQ(lines.back().substr(20), "000010000100001000010000100001000010000100001000010000100001");
        }
    }
}

// A column naming a file the import may not write refuses the whole file:
// no .dat file is written (not even the columns before it), the case's
// files and anything outside the case folder keep their bytes, and the
// message names the column (a control character shown, never cut) and says
// when nothing was imported.
TEST_F(EEIExchange, ColumnNamesThatWouldReplaceACaseFileImportNothing) {
    namespace fs = std::filesystem;
    const fs::path outside = fs::temp_directory_path() / ("tq_eei_outside_" + std::to_string(::getpid()));
    fs::create_directories(outside);
    Save("TQ Case Template.mdb", "the case");
    Save("Kept.dat", "kept");
    std::ofstream(outside / "victim.dat") << "outside";
    fs::create_symlink(outside / "victim.dat", Path("link.dat"));
    fs::create_symlink(outside, Path("linkdir"));
    fs::create_directories(Path("folder.dat"));
    struct Case {
        std::string column;
        std::string message;  // part of the message
        bool nothingImported;
    };
    const Case cases[] = {
        {std::string("TQ Case Template.mdb\0.dat", 25), "'TQ Case Template.mdb\\x00.dat' is not a .dat file name", false},
        {"sub/x.dat", "'sub/x.dat' is not a .dat file name", false},
        {"..x.dat", "'..x.dat' is not", false},
        {"-x.dat", "'-x.dat' is not", false},
        {"tab\x01.dat", "'tab\\x01.dat' is not", false},
        {"TQ Case Template.mdb", "is not a .dat file name", false},
        {"linkdir/x.dat", "is not a .dat file name", false},
        {"link.dat", "lies outside", true},
        {"folder.dat", "is a folder", true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> csv{"Index,Kept.dat,Flat.dat," + c.column + ","};
        for (int k = 1; k <= 8784; ++k) csv.push_back(std::to_string(k) + ",1,2,3,");
        WriteFile("bad.csv", csv);
        EXPECT_EQ(Import("EEIFormatDataCsv", Path("bad.csv")), Outcome::Failed) << c.message;
        const std::string message = m_prompt.Messages().back();
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(message.find("Nothing was imported.") != std::string::npos, c.nothingImported) << message;
        EXPECT_EQ(ReadFile(Path("Kept.dat")), "kept");
        EXPECT_FALSE(fs::exists(Path("Flat.dat")));
        EXPECT_EQ(ReadFile(Path("TQ Case Template.mdb")), "the case");
        EXPECT_EQ(ReadFile((outside / "victim.dat").string()), "outside");
        EXPECT_TRUE(fs::is_symlink(Path("link.dat")));
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
        for (const auto& e : fs::directory_iterator(m_folder))
            EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    }
    // The export's save dialog answered with such a file writes nothing.
    Save("AreaLoad2005.dat", Year(2005));
    for (const auto& [target, message] : {std::pair{Path("TQ Case Template.mdb"), "is a file of the case"},
                                          std::pair{Path("SimulationControl.txt"), "is a file of the case"},
                                          std::pair{Path("link.dat"), "lies outside"},
                                          std::pair{Path("folder.dat"), "is a folder"}}) {
        EXPECT_EQ(ExportFile(Path("AreaLoad2005.dat"), target), Outcome::Failed) << target;
        EXPECT_NE(m_prompt.Messages().back().find(message), std::string::npos) << m_prompt.Messages().back();
    }
    EXPECT_EQ(ReadFile(Path("TQ Case Template.mdb")), "the case");
    EXPECT_EQ(ReadFile((outside / "victim.dat").string()), "outside");
    fs::remove_all(outside);
}

}  // namespace
}  // namespace tq::test
