/*
 * Builds one small network twice, as rows of a temporary case database and as the matching tables
 * of the data object, so that constraint readers can run on it. Tests add rows with Exec and units
 * with the Add methods, then call Reader, which opens the same database file for the same data
 * object on first use. Exec changes the database alone and the Add methods the data object alone,
 * so a test that needs an element in both has to enter it in both. Log output goes to a file in
 * the temporary folder, from which LogText reads it back.
 */
#include "engine/readers/constraints/ConstraintCaseFixture.h"

#include <fstream>
#include <stdexcept>

#include "app/schema/TemplateDatabases.h"
#include "common/Log.h"

namespace {
const char* kCaseFile = "TQ Case Template.mdb";

// Appends a unit and rebuilds the whole key index from the list, because a new key can move the
// minimum or maximum and with it the index range. Count, key range and index thus agree with the
// list after each call.
template <class Unit>
void AddUnit(std::vector<Unit>& units, int& count, int& minKey, int& maxKey, std::vector<int>& index, int key,
             const std::string& name, int busID) {
    Unit unit;
    unit.GeneratorKey = key;
    unit.GeneratorName = name;
    unit.BusID = busID;
    units.push_back(unit);
    count = static_cast<int>(units.size());
    std::vector<int> keys;
    for (const Unit& u : units) keys.push_back(u.GeneratorKey);
    BuildKeyIndex(keys, minKey, maxKey, index);
}
}  // namespace

ConstraintCaseFixture::ConstraintCaseFixture() {
    // The database file has to exist before the connection opens it, and the connection before the
    // first Exec.
    tq::schema::CreateCaseDatabase(m_folder.Path());
    m_db = std::make_unique<tq::db::Connection>(m_folder.File(kCaseFile), tq::db::OpenMode::ReadWrite);
    Exec("INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (1, 'NORTH', 0), (2, 'SOUTH', 0)");
    Exec("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (1, 'A1', 1), (2, 'A2', 2)");
    Exec("INSERT INTO Bus (BusID, Type, LoadAreaID) VALUES (101, 1, 1), (102, 1, 1), (201, 1, 2)");
    Exec("INSERT INTO Branch (BranchID, FromBus, ToBus, CKT, Status) VALUES (1, 101, 102, '1', -1), "
         "(2, 102, 201, '1', -1), (3, 101, 201, '1', -1)");

    TQControl& c = m_data.TQControl;
    c.m_caseFolder = m_folder.Path();
    c.m_databasePath = m_folder.File(kCaseFile);
    c.m_startDate = CalendarDate(2015, 1, 1);
    c.m_endDate = CalendarDate(2015, 12, 31);
    c.m_baseMVA = 100.0f;

    m_data.RegionV.resize(2);
    m_data.RegionV[0].m_regionID = 1;
    m_data.RegionV[0].m_regionName = "NORTH";
    m_data.RegionV[1].m_regionID = 2;
    m_data.RegionV[1].m_regionName = "SOUTH";
    for (int i = 0; i < 2; ++i) {
        m_data.RegionV[i].m_areaCount = 1;
        m_data.RegionV[i].m_areaPositions = {i};
    }
    m_data.m_regionCount = 2;
    BuildKeyIndex({1, 2}, m_data.m_minRegionID, m_data.m_maxRegionID, m_data.m_regionIndex);
    m_data.LoadAreaV.resize(2);
    for (int i = 0; i < 2; ++i) {
        m_data.LoadAreaV[i].m_loadAreaID = i + 1;
        m_data.LoadAreaV[i].m_loadAreaName = i == 0 ? "A1" : "A2";
        m_data.LoadAreaV[i].m_regionID = i + 1;
    }
    m_data.m_loadAreaCount = 2;
    BuildKeyIndex({1, 2}, m_data.m_minLoadAreaID, m_data.m_maxLoadAreaID, m_data.m_loadAreaIndex);
    const int busIDs[3] = {101, 102, 201};
    m_data.BusV.resize(3);
    for (int i = 0; i < 3; ++i) {
        m_data.BusV[i].BusID = busIDs[i];
        m_data.BusV[i].LoadAreaID = i < 2 ? 1 : 2;
        m_data.BusV[i].m_loadArea = i < 2 ? 0 : 1;
    }
    m_data.m_busCount = 3;
    BuildKeyIndex({101, 102, 201}, m_data.m_minBusID, m_data.m_maxBusID, m_data.m_busIndex);
    // Bus positions, not bus IDs: {1, 2} is branch 2 from bus 102 to bus 201.
    const int ends[3][2] = {{0, 1}, {1, 2}, {0, 2}};
    m_data.BranchV.resize(3);
    for (int i = 0; i < 3; ++i) {
        Branch& b = m_data.BranchV[i];
        b.BranchID = i + 1;
        b.FromBus = busIDs[ends[i][0]];
        b.ToBus = busIDs[ends[i][1]];
        b.m_fromBusIndex = ends[i][0];
        b.m_toBusIndex = ends[i][1];
        b.CKT = "1";
        // Loaded branches carry status 1, while the Branch rows above store -1.
        b.Status = 1;
    }
    m_data.m_branchCount = 3;
    BuildKeyIndex({1, 2, 3}, m_data.m_minBranchID, m_data.m_maxBranchID, m_data.m_branchIndex);

    OpenLogFile(m_folder.File("Tarvolen_Log.txt"));
    SetLogConsole(&m_console);
}

// Runs before the members are destroyed, so the log lets go of m_console and of the file in
// m_folder while both still exist.
ConstraintCaseFixture::~ConstraintCaseFixture() {
    if (m_reader) m_reader->CloseDatabase();
    SetLogConsole(nullptr);
    CloseLogFile();
}

void ConstraintCaseFixture::Exec(const std::string& sql, const tq::db::Params& params) { m_db->Execute(sql, params); }

void ConstraintCaseFixture::AddThermal(int key, const std::string& name, int busID) {
    AddUnit(m_data.TGenV, m_data.m_thermalCount, m_data.m_minThermalKey, m_data.m_maxThermalKey,
            m_data.m_thermalKeyIndex, key, name, busID);
}

void ConstraintCaseFixture::AddHydro(int key, const std::string& name, int busID) {
    AddUnit(m_data.HydroGenV, m_data.m_hydroCount, m_data.m_minHydroKey, m_data.m_maxHydroKey,
            m_data.m_hydroKeyIndex, key, name, busID);
}

void ConstraintCaseFixture::AddCAES(int key, const std::string& name, int busID) {
    AddUnit(m_data.CAESV, m_data.m_caesCount, m_data.m_minCAESKey, m_data.m_maxCAESKey, m_data.m_caesKeyIndex, key,
            name, busID);
}

// The database is opened on the first call and the same reader is returned afterwards; a failed
// open throws, so the test stops there.
DBReader& ConstraintCaseFixture::Reader() {
    if (!m_reader) {
        m_reader = std::make_unique<DBReader>();
        if (m_reader->OpenDatabase(&m_data) != 0) throw std::runtime_error("case database did not open");
    }
    return *m_reader;
}

// Flushes first, so that messages still buffered are in the returned text.
std::string ConstraintCaseFixture::LogText() {
    FlushLog();
    std::ifstream in(m_folder.File("Tarvolen_Log.txt"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
