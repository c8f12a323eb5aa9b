/*
 * Creates the throwaway case database behind the network editor tests and, separately, completes a
 * builder's case so that the engine can load it. SetUp makes a folder, creates the database from
 * the template, opens it and replaces the network tables with a fixed layout; TearDown closes the
 * connection and deletes the folder.
 */
#include "app/network/NetworkFixture.h"

#include "app/core/shell/CaseDataHelpers.h"
#include "app/schema/TemplateDatabases.h"
#include "engine/fixtures/CaseBuilder.h"

#include <atomic>
#include <unistd.h>

namespace tq::test {

void MakeNetworkCaseLoadable(CaseBuilder& c) {
    // The dated rows below use the case's own start year instead of a fixed one.
    const int year = tq::app::GetStartYear(c.Db());
    c.AddLoadFile(1, "A1", 50.0, year);
    c.AddLoadFile(2, "A2", 30.0, year);
    c.AddFuel(2, "Gas", year, 3.0);
    c.AddThermal(10, "U10", 101, 2, {50.0, 100.0}, 1, year);
    c.AddBusLoad(101, "1", 80.0);
    c.AddBusLoad(102, "1", 10.0);
    // Bus 101 becomes the swing bus with type 3, and the other buses get type 1.
    c.Exec("UPDATE Bus SET Type = CASE BusID WHEN 101 THEN 3 ELSE 1 END, BaseKV = 230");
    c.Exec("UPDATE Branch SET X = 0.1, RateA = 500, R = 0.01");
}

void NetworkCase::SetUp() {
    // The counter is shared by all fixtures of the process, so two tests with the same name still
    // get different folders.
    static std::atomic<int> serial{0};
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = std::filesystem::temp_directory_path() /
               ("tq_network_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + "_" + info->name());
    std::filesystem::remove_all(m_folder);
    tq::schema::CreateCaseDatabase(m_folder.string());
    m_db.Open((m_folder / "TQ Case Template.mdb").string());
    // The ids below are fixed, so the tables are emptied first to avoid clashes with rows from the
    // template.
    m_db.ExecuteScript(
        "DELETE FROM Region; DELETE FROM LoadArea; DELETE FROM Bus; DELETE FROM Branch;"
        "INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (1,'North',0),(2,'South',0);"
        "INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (1,'N1',1),(2,'N2',1),(3,'S1',2);"
        "INSERT INTO Bus (BusID, Name, BaseKV, LoadAreaID) VALUES (101,'A',230,1),(102,'B',230,1),"
        "(103,'C',115,1),(104,'D',345,2),(201,'E',230,3),(202,'F',115,3);"
        "INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status, DCLineNumber, PhaseShiftUB, PhaseShiftLB) VALUES"
        "(1,101,102,'1',-1,0,0,0),(2,102,103,'1',-1,0,0,0),(3,103,101,'1',-1,0,0,0),"
        "(4,102,104,'1',-1,1,0,0),(5,104,201,'1',0,0,30,-30),(6,201,202,'1',-1,0,0,0);");
}

void NetworkCase::TearDown() {
    // The connection is closed first so that the database file is no longer in use when its folder
    // is deleted. The error code overload keeps a failed delete from throwing.
    m_db.Close();
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

}  // namespace tq::test
