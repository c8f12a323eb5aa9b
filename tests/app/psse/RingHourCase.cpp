/*
 * Imports a small RAW network into a test case, then adds by hand what a finished run would have
 * left there. The import comes first, because the start year and the area ids are read back from
 * the database it fills. The result files take their names and date header from that year.
 * Network, load files and results must agree: the same 180 of load and generation appears in each
 * of them.
 */
#include "app/psse/RingHourCase.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/core/psse/ImportPSSE.h"
#include "app/core/shell/CaseDataHelpers.h"
#include "app/psse/HourFiles.h"
#include "app/psse/RawFixtures.h"
#include "common/db/Statement.h"
#include "common/results/ResultFileLayout.h"

namespace tq::exchange {

int PrepareRingHour(ExchangeCase& c, int hour) {
    std::map<rawfix::Section, std::string> s;
    s[rawfix::Bus] = "101,'ONE',230,3,0,0,1,1,1.0,0,1\n102,'TWO',230,1,0,0,1,1,1.0,0,1\n"
                     "103,'THREE',230,2,0,0,1,1,1.0,0,1\n";
    // 120 + 60 = 180 is the total repeated in the load file, system and area values below; change
    // them together.
    s[rawfix::Load] = "102,'1',1,1,1,120,20,0,0,0,0,1\n103,'1',1,1,1,60,10,0,0,0,0,1\n";
    // The outputs 100 and 80 cover the 180 of load and reappear as generation in the hourly unit
    // record.
    s[rawfix::Generator] = "101,'1',100,0,100,-100,1.0,0,200,0,1,0,0,1,1,100,300,0,1,1.0\n"
                           "103,'1',80,0,100,-100,1.0,0,200,0,1,0,0,1,1,100,200,0,1,1.0\n";
    s[rawfix::Branch] = "101,102,'1',0.01,0.1,0,300,300,300,0,0,0,0,1,0,1,1.0\n"
                        "102,103,'1',0.01,0.2,0,300,300,300,0,0,0,0,1,0,1,1.0\n"
                        "101,103,'1',0.01,0.25,0,300,300,300,0,0,0,0,1,0,1,1.0\n";
    s[rawfix::Area] = "1,101,0,10,'AREA1'\n";
    s[rawfix::Zone] = "1,'Z1'\n";
    s[rawfix::Owner] = "1,'O1'\n";
    {
        ImportPSSE import(c.context);
        import.ImportPSSERAW(c.Write("case.raw", rawfix::File(30, s, "0, 100.0, 30")), "30");
        EXPECT_FALSE(import.Failed()) << import.ErrorMessage();
        // EXPECT_FALSE only records the failure, and gtest's ASSERT macros need a void function,
        // so the early exit is explicit.
        if (import.Failed()) return 0;
    }
    const int year = tq::app::GetStartYear(c.Db());
    {
        tq::db::Statement st = c.Db().Prepare("SELECT LoadAreaID FROM LoadArea ORDER BY LoadAreaID");
        while (st.Step())
            c.builder.AddLoadFile(static_cast<int>(st.GetInt64(0)), "LA" + std::to_string(st.GetInt64(0)), 180.0, year);
    }
    // The engine writes SimulationControl.txt from the case's parameters:
    // generation, variable 9 and commitment per unit, the load per area.
    c.builder.SetParameter(201, "00001000101000000000000000");
    c.builder.SetParameter(205, "0000000000100000000000000000");
    const std::string folder = c.context.caseFolder + "/";
    const hourfiles::Header header{year, 1, 1, year, 12, 31};
    const std::uint64_t hours = 8760;
    auto name = [&](tq::results::ResultFile f) { return folder + tq::results::ResultFileName(f, year, false); };
    // A record: a leading value, then generation, maintenance and commitment per unit.
    hourfiles::File{header, 2, hourfiles::GeneratorDirectory({{"U101", 101, "1"}, {"U103", 103, "1"}}), 4 * 7,
                    {{hour, {25.0f, 100.0f, 1.0f, 1.0f, 80.0f, 1.0f, 1.0f}}}}
        .Write(name(tq::results::ResultFile::HourlyGenerator), hours);
    // Twelve floats match the record size of 4 * 12 bytes given below.
    std::vector<float> systemValues(12, 0.0f);
    systemValues[9] = 180.0f;
    // The explicit length 24 keeps the embedded zero bytes; without it the string would end after
    // its first byte.
    hourfiles::File{header, 1, std::string("\x01\0\0\0System\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 24), 4 * 12,
                    {{hour, systemValues}}}
        .Write(name(tq::results::ResultFile::HourlySystem), hours);
    // The ring has neither kind of equipment, so these files get an empty directory and no
    // records.
    for (auto kind : {tq::results::ResultFile::HourlyShifter, tq::results::ResultFile::HourlyDCLine})
        hourfiles::File{header, 0, {}, 0, {}}.Write(name(kind), 0);
    hourfiles::File{header, 1, hourfiles::AreaDirectory(1), 4, {{hour, {180.0f}}}}.Write(
        name(tq::results::ResultFile::HourlyArea), hours);
    return year;
}

}  // namespace tq::exchange
