/*
 * Builds a small case database in a temporary folder and fills the data object's region, area and
 * bus tables by hand with the same keys, so unit readers can run without the system readers before
 * them. Rows are written through the fixture's own connection, while the reader opens the database
 * on first use, after the test has added its rows. Messages go to a log file in the folder and to
 * a string stream.
 */
#include "engine/readers/units/UnitCaseFixture.h"

#include <fstream>

#include "app/schema/TemplateDatabases.h"
#include "common/Log.h"

namespace {
const char* kCaseFile = "TQ Case Template.mdb";
}

UnitCaseFixture::UnitCaseFixture() {
    tq::schema::CreateCaseDatabase(m_folder.Path());
    m_db = std::make_unique<tq::db::Connection>(m_folder.File(kCaseFile), tq::db::OpenMode::ReadWrite);
    Exec("INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (1, 'R1', 0), (2, 'R2', 0)");
    Exec("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (1, 'A1', 1), (2, 'A2', 2)");
    Exec("INSERT INTO Bus (BusID, Type, LoadAreaID) VALUES (1, 1, 1), (2, 1, 2)");

    TQControl& c = m_data.TQControl;
    c.m_caseFolder = m_folder.Path();
    c.m_databasePath = m_folder.File(kCaseFile);
    c.m_startDate = CalendarDate(2015, 1, 1);
    c.m_endDate = CalendarDate(2015, 12, 31);
    c.SetLookAheadDays(1);

    m_data.RegionV.resize(2);
    m_data.RegionV[0].m_regionName = "R1";
    m_data.RegionV[1].m_regionName = "R2";
    m_data.m_regionCount = 2;
    // Maps each ID to its position in the vector, so the keys must be listed in the order of the
    // elements. The area and bus indexes below work the same way.
    BuildKeyIndex({1, 2}, m_data.m_minRegionID, m_data.m_maxRegionID, m_data.m_regionIndex);
    m_data.LoadAreaV.resize(2);
    for (int i = 0; i < 2; ++i) {
        m_data.LoadAreaV[i].m_loadAreaID = i + 1;
        m_data.LoadAreaV[i].m_loadAreaName = i == 0 ? "A1" : "A2";
        m_data.LoadAreaV[i].m_regionID = i + 1;
        m_data.LoadAreaV[i].m_regionPosition = i;
    }
    m_data.m_loadAreaCount = 2;
    BuildKeyIndex({1, 2}, m_data.m_minLoadAreaID, m_data.m_maxLoadAreaID, m_data.m_loadAreaIndex);
    m_data.BusV.resize(2);
    for (int i = 0; i < 2; ++i) {
        m_data.BusV[i].LoadAreaID = i + 1;
        m_data.BusV[i].m_loadArea = i;
    }
    m_data.m_busCount = 2;
    BuildKeyIndex({1, 2}, m_data.m_minBusID, m_data.m_maxBusID, m_data.m_busIndex);

    OpenLogFile(m_folder.File("Tarvolen_Log.txt"));
    SetLogConsole(&m_console);
}

UnitCaseFixture::~UnitCaseFixture() {
    if (m_reader) m_reader->CloseDatabase();
    // The log holds a pointer to m_console, so it is detached before that member is destroyed.
    SetLogConsole(nullptr);
    CloseLogFile();
}

void UnitCaseFixture::Exec(const std::string& sql, const tq::db::Params& params) { m_db->Execute(sql, params); }

void UnitCaseFixture::AddGenerator(int key, const std::string& name, int type, int bus, float maxCap, int devStatus) {
    // ?3 fills both BusID and LoadAreaID. This holds because bus 1 is in area 1 and bus 2 in area
    // 2.
    Exec("INSERT INTO Generator (GeneratorKey, GeneratorName, BusID, GeneratorType, ServiceStatus, DevStatus, "
         "LoadAreaID, PSSEMaxCap, PSSEMinCap, InitialDispatch, SaveToBinary) VALUES (?1, ?2, ?3, ?4, -1, ?5, ?3, ?6, 0, 0, -1)",
         {key, name, bus, type, devStatus, maxCap});
}

DBReader& UnitCaseFixture::Reader() {
    if (!m_reader) {
        m_reader = std::make_unique<DBReader>();
        if (m_reader->OpenDatabase(&m_data) != 0) throw std::runtime_error("case database did not open");
    }
    return *m_reader;
}

std::string UnitCaseFixture::LogText() {
    // Without the flush, lines still in the buffer would be absent from the file read here.
    FlushLog();
    std::ifstream in(m_folder.File("Tarvolen_Log.txt"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
