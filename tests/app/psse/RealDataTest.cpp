// The RTS-GMLC RAW files of the shared data (version 33, read as version 32):
// counts against the file, a few rows by value, both files alike, and the
// imported case loaded by the engine. Skipped when the data is absent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "app/core/psse/FieldValues.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/psse/ExchangeCase.h"
#include "common/db/Connection.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CaseDatabaseLoader.h"

using namespace tq::exchange;

namespace {

// The model rows in an order of their own (the files order branches apart).
const char* kModelQueries[] = {
    "SELECT BusID, Name, BaseKV, Type, PSSEAreaID, PSSEZoneID, VM, VA, Owner, LoadAreaID FROM Bus ORDER BY BusID",
    "SELECT MIN(FromBus, ToBus) AS a, MAX(FromBus, ToBus) AS b, CKT, R, X, B, RateA, RateB, RateC, Ratio, Angle, "
    "Status, GI, BI, GJ, BJ, Length, PhaseShiftUB, PhaseShiftLB, LineFlowMonitored, Cost FROM Branch "
    "ORDER BY a, b, CKT",
    "SELECT BusID, GeneratorID, GeneratorName, InitialDispatch, PSSEMaxCap, PSSEMinCap, LoadAreaID, FuelID "
    "FROM Generator ORDER BY BusID, GeneratorID",
    "SELECT BusID, LoadID, Status, PSSELoadAreaID, PSSELoadZoneID, PL, QL, IP, IQ, YP, YQ, Owner FROM PSSELoad "
    "ORDER BY BusID, LoadID",
    "SELECT * FROM PSSEArea ORDER BY PSSEAreaID",
    "SELECT * FROM PSSEZone ORDER BY PSSEZoneID",
    "SELECT * FROM Owner ORDER BY ID",
    "SELECT * FROM LoadArea ORDER BY LoadAreaID",
};

// Every cell of a query's rows in order.
std::vector<std::string> Cells(ExchangeCase& c, const std::string& sql) {
    // Relies on Rows ending each cell with '|' or, for the last of a row, a newline: "1|0.1\n"
    // gives "1" and "0.1". Empty cells are kept, so positions in two results stay comparable. A
    // cell that itself held either character would be split.
    std::vector<std::string> cells;
    const std::string rows = c.Rows(sql);
    std::string cell;
    for (char ch : rows) {
        if (ch == '|' || ch == '\n') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += ch;
        }
    }
    return cells;
}

// Generators of the file in service (STAT, field 15, is 1).
int GeneratorsInService(const std::string& path) {
    // Reads the file apart from the import, so the count does not depend on what reached the
    // database. A file that cannot be opened gives 0.
    std::ifstream in(path);
    std::string line;
    // Number of section end lines passed so far: 0 while in the buses, 3 while in the generators.
    int section = 0;
    int count = 0;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        if (++lineNumber <= 3) continue;
        // An end line is known by 0 as its first character after blanks; a data record starts with
        // a nonzero number. The npos test must come first, because a blank line has no such
        // character to index.
        if (line.find_first_not_of(' ') != std::string::npos && line[line.find_first_not_of(' ')] == '0') {
            ++section;
            continue;
        }
        if (section != 3) continue;  // bus, load, fixed shunt, then generators
        tq::exchange::FieldSet f(18);
        tq::exchange::NetworkDataExIm::ParseRecordFields(line, f, 18, 2);
        // Fields count from 1. The comparison is on text, so a status written in another form
        // would not be counted.
        if (f[15].Text() == "1") ++count;
    }
    return count;
}

}  // namespace

TEST(RawRealData, RtsGmlcImportsWithTheFilesCounts) {
    // An empty path means the file is not there, which skips the test instead of failing it.
    const std::string path = SharedRawFile("RTS-GMLC.RAW");
    if (path.empty()) GTEST_SKIP() << "RTS-GMLC.RAW not found under the shared data folder";
    ExchangeCase c;
    ImportPSSE import(c.context);
    EXPECT_EQ(import.ImportPSSERAW(path, "32"), 0) << c.Read(kPsseLogName);
    ASSERT_FALSE(import.Failed()) << import.ErrorMessage();
    EXPECT_EQ(c.Count("Bus"), 73);
    // Comparing the full row list checks both the number of the swing bus and that there is just
    // one.
    EXPECT_EQ(c.Rows("SELECT BusID FROM Bus WHERE Type = 3"), "113\n");
    EXPECT_EQ(c.Count("PSSELoad"), 51);
    EXPECT_NEAR(c.Scalar("SELECT SUM(PL) FROM PSSELoad").AsDouble(), 8550.0, 1e-3);
    EXPECT_EQ(c.Count("Generator"), 160);
    // Taken from the file itself: 98 of the 160 generator records are in service, while the table
    // holds all 160.
    EXPECT_EQ(GeneratorsInService(path), 98);
    EXPECT_EQ(c.Count("Branch"), 120);
    // Lines carry ratio 0 and transformers a nonzero one. The two counts add up to the 120
    // branches, so no branch has a NULL ratio, which neither condition would match.
    EXPECT_EQ(c.Count("Branch", "Ratio = 0"), 105);
    EXPECT_EQ(c.Count("Branch", "Ratio <> 0"), 15);
    EXPECT_EQ(c.Count("LoadArea"), 3);
    EXPECT_EQ(c.Count("PSSEZone"), 22);
    EXPECT_EQ(c.Count("NT_SwitchedShunt_RAW"), 3);
    EXPECT_EQ(c.Count("NT_Transformer"), 60);
    // The version noted is the file's own 33, although the import was asked to read it as "32".
    EXPECT_EQ(c.Rows("SELECT Value, Comments FROM NT_GenInfo WHERE ID = 0"), "PSSE|33\n");

    EXPECT_EQ(c.Rows("SELECT RateA, RateB, RateC, Length FROM Branch WHERE FromBus = 101 AND ToBus = 102"),
              "175|175|175|3\n");
    // Reads one column of one branch; the condition should match a single row, as both conditions
    // below are meant to.
    auto value = [&c](const std::string& column, const std::string& where) {
        return c.Scalar("SELECT " + column + " FROM Branch WHERE " + where).AsDouble();
    };
    const std::string line = "FromBus = 101 AND ToBus = 102";
    EXPECT_NEAR(value("R", line), 0.003, 1e-7);
    EXPECT_NEAR(value("X", line), 0.014, 1e-7);
    EXPECT_NEAR(value("B", line), 0.461, 1e-6);
    const std::string xf = "FromBus = 103 AND ToBus = 124";
    EXPECT_NEAR(value("Ratio", xf), 1.015, 1e-6);
    // The stored impedance includes the ratio: 0.002 × 1.015 = 0.00203 and 0.084 × 1.015 =
    // 0.08526. The small MATPOWER case expects the same of the RAW import, where 0.05 at ratio
    // 1.05 becomes 0.0525.
    EXPECT_NEAR(value("R", xf), 0.00203, 1e-7);
    EXPECT_NEAR(value("X", xf), 0.08526, 1e-6);

    // Generators out of service start at 0 MW.
    EXPECT_EQ(c.Count("Generator"), 160);
    // Only an upper bound, because a unit in service may also be dispatched at 0 MW.
    EXPECT_EQ(c.Count("Generator", "InitialDispatch > 0") <= 98, true);
}

TEST(RawRealData, BothRtsGmlcFilesGiveEqualModelRows) {
    const std::string a = SharedRawFile("RTS-GMLC.RAW");
    const std::string b = SharedRawFile("RTS-GMLC_Hooman.raw");
    if (a.empty() || b.empty()) GTEST_SKIP() << "the RTS-GMLC RAW files are not under the shared data folder";
    // Each file goes into a database of its own, so the second import cannot overwrite or add to
    // the first.
    ExchangeCase ca;
    ImportPSSE ia(ca.context);
    EXPECT_EQ(ia.ImportPSSERAW(a, "32"), 0);
    ExchangeCase cb;
    ImportPSSE ib(cb.context);
    EXPECT_EQ(ib.ImportPSSERAW(b, "32"), 0);
    // The second file writes angles and a few values with fewer digits.
    for (const char* sql : kModelQueries) {
        const auto a = Cells(ca, sql);
        const auto b = Cells(cb, sql);
        // Must stop the test on a mismatch, since the loop below indexes both lists by the length
        // of the first.
        ASSERT_EQ(a.size(), b.size()) << sql;
        for (std::size_t i = 0; i < a.size(); ++i) {
            double x = 0;
            double y = 0;
            // Cells that are both numbers are compared loosely, others as exact text; a number
            // against a word therefore fails. The tolerance is 0.001 up to a size of 1 and grows
            // with the value beyond that, so 230 may differ by 0.23.
            if (TryParseNumber(a[i], x) && TryParseNumber(b[i], y))
                EXPECT_NEAR(x, y, 1e-3 * std::max(1.0, std::fabs(x))) << sql << " cell " << i;
            else
                EXPECT_EQ(a[i], b[i]) << sql << " cell " << i;
        }
    }
}

TEST(RawRealData, TheEngineLoadsAnImportedRtsGmlcCase) {
    const std::string path = SharedRawFile("RTS-GMLC.RAW");
    if (path.empty()) GTEST_SKIP() << "RTS-GMLC.RAW not found under the shared data folder";
    ExchangeCase c;
    ImportPSSE import(c.context);
    // A failed import ends the test here, because the loader would otherwise be judged on an empty
    // case.
    ASSERT_EQ(import.ImportPSSERAW(path, "32"), 0);
    // A study period and a flat hourly profile per load area.
    c.builder.SetParameter(11, "1/1/2020");
    // Parameters 11 and 12 bound the study period, which covers the same year 2020 as the load
    // profiles.
    c.builder.SetParameter(12, "12/31/2020");
    // One profile for each of the three load areas the import creates. Three times 2850 gives
    // 8550, the total load the count test finds in the file.
    for (int area : {1, 2, 3}) c.builder.AddLoadFile(area, "Area" + std::to_string(area), 2850.0, 2020);
    c.builder.Close();
    // Capturing starts before the load, as the checks below read the loader's messages from this
    // log.
    c.builder.CaptureLog();
    EngineServices services;
    CaseDatabaseLoader loader(*services.loader);
    EXPECT_EQ(loader.RetrieveSystemData(c.builder.Data()), 0);
    const std::string log = c.builder.LogText();
    const std::size_t loaded = log.find("Retrieving system data successful!");
    // Has to hold before the next check, which cuts the log at this position.
    ASSERT_NE(loaded, std::string::npos) << log;
    // Only the text before the success message is searched for "Error"; messages written after it
    // do not count.
    EXPECT_EQ(log.substr(0, loaded).find("Error"), std::string::npos) << log;
    EXPECT_NE(log.find("Data extraction on network bus successful."), std::string::npos);
    EXPECT_NE(log.find("Data extraction on thermal unit successful."), std::string::npos);
}
