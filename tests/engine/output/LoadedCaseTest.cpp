// The result file set of a case read by the engine's own loader: the files of
// a two-year study, read back, describe the loaded case.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CaseDatabaseLoader.h"
#include "engine/fixtures/CaseBuilder.h"

using namespace tq::results;

TEST(LoadedCaseResultFiles, ATwoYearStudyGivesTwoSetsThatDescribeTheCase) {
    CaseBuilder c;
    c.BuildMinimalCase(2020);
    c.SetParameter(12, "12/31/2021");
    c.AddLoadFile(1, "A1", 100.0, 2021);
    c.AddBusLoad(1, "1", 80);
    c.AddBusLoad(2, "1", 20);
    c.CaptureLog();
    EngineServices services;
    CaseDatabaseLoader loader(*services.loader);
    ASSERT_EQ(loader.RetrieveSystemData(c.Data()), 0) << c.LogText();
    TQData& d = c.Data();
    ASSERT_EQ(d.TGenV.size(), 2u);

    // No hour is written between the headers and the close. The year is set before the files are
    // opened, and the two sets must differ in their file names for the count below to reach two
    // full sets.
    for (int year : {2020, 2021}) {
        d.m_year = year;
        ASSERT_EQ(d.OpenOutputFiles(), 0) << c.LogText();
        ASSERT_EQ(d.WriteOutputHeaders(), 0) << c.LogText();
        ASSERT_EQ(d.CloseOutputFiles(), 0) << c.LogText();
    }
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(c.Folder())) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 tests for a prefix; whatever else lies in the case folder is not
        // counted.
        files += (name.rfind("Hourly", 0) == 0 || name.rfind("Summary", 0) == 0 || name.rfind("Thermal", 0) == 0) ? 1 : 0;
    }
    // The match is exact, so a missing file fails the test, and so does a surplus one with such a
    // prefix.
    EXPECT_EQ(files, 2 * kResultFileCount);

    for (int year : {2020, 2021}) {
        ResultDirectory units;
        std::string error;
        ASSERT_TRUE(ReadResultDirectory(c.Folder() + ResultFileName(ResultFile::HourlyGenerator, year, false),
                                        DirectoryKind::Generator, units, error))
            << error;
        // Each set covers its own calendar year, 1 January to 31 December, and not the whole
        // two-year study.
        EXPECT_EQ(units.header, (DateHeader{year, 1, 1, year, 12, 31}));
        // An ASSERT, since entries 0 and 1 are indexed right after it.
        ASSERT_EQ(units.generators.size(), 2u);
        EXPECT_EQ(units.generators[0].name, d.TGenV[0].GeneratorName);
        // The directory has one number for a unit, its key or its bus ID; the expected value
        // follows the flag of the loaded case, so the check holds for either setting.
        EXPECT_EQ(units.generators[1].keyOrBus,
                  d.TQControl.m_saveGeneratorKey ? d.TGenV[1].GeneratorKey : d.TGenV[1].BusID);

        ResultDirectory areas;
        ASSERT_TRUE(ReadResultDirectory(c.Folder() + ResultFileName(ResultFile::HourlyArea, year, false),
                                        DirectoryKind::Area, areas, error))
            << error;
        ASSERT_EQ(areas.positioned.size(), d.LoadAreaV.size());
        // The region is read back as a name, not as a position.
        EXPECT_EQ(areas.positioned[0].name, "A1");
        EXPECT_EQ(areas.positioned[0].region, "R1");

        ResultDirectory system;
        ASSERT_TRUE(ReadResultDirectory(c.Folder() + ResultFileName(ResultFile::HourlySystem, year, false),
                                        DirectoryKind::System, system, error))
            << error;
        EXPECT_EQ(system.positioned[0].name, "System");
    }
}
