// Loads a synthetic large case through the case loader's frame and prints
// the time of each step and the peak memory of the process:
//   parameters and shift-factor hours, the region and area reader on one
//   region of 50 load areas with a load file for each of 5 study years, a
//   20,000-row Bus table walked through a recordset with bound fields (with
//   its record count), the bus reader on the same table, and 200,000
//   Temporal_Data rows read into series by the readers' pattern and rolled to
//   the study year.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/schema/TemplateDatabases.h"
#include "common/CalendarDate.h"
#include "common/Log.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"
#include "engine/dbaccess/TemporalDataRoll.h"

namespace {

constexpr int kBuses = 20000;
constexpr int kTemporalRows = 200000;
// 200,000 rows over 2,000 elements make 100 items for each element.
constexpr int kTemporalElements = 2000;
constexpr int kLoadAreas = 50;
constexpr int kFirstYear = 2012;
constexpr int kStudyYears = 5;

// Ties five Bus columns to members, so the walk in main reads the current row's number from
// m_busId instead of looking the field up by name. Open() is called there without a statement, and
// the table then comes from GetDefaultSQL().
class RstBusWalk : public EngineRecordset {
public:
    using EngineRecordset::EngineRecordset;
    std::string GetDefaultSQL() const override { return "[Bus]"; }
    // Each call pairs a column name with the member that receives it; the type in the call's name
    // has to suit both.
    void DoFieldExchange(FieldExchange& fx) override {
        fx.Long("BusID", m_busId);
        fx.Text("Name", m_name);
        fx.Single("BaseKV", m_baseKV);
        fx.Int("Type", m_type);
        fx.Long("LoadAreaID", m_loadAreaId);
    }
    std::int32_t m_busId = 0;
    std::string m_name;
    float m_baseKV = 0;
    int m_type = 0;
    std::int32_t m_loadAreaId = 0;
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Linux reports ru_maxrss in kilobytes. It is a high-water mark that does not fall when memory is
// released, so a reading also includes the peaks of the steps before it.
long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A load file of `year` in the half-day line layout: the month in columns
// 1-2, the head to column 20, then twelve 5-character MW fields.
void WriteLoadFile(const std::string& path, int year, int area) {
    // The whole year is put together in memory and written in one call, which keeps file handling
    // small beside the text itself.
    std::string text;
    char field[8];
    for (int month = 1; month <= 12; ++month) {
        // Depends on the year: February 2012 has 29 days and therefore 58 lines.
        const int days = DaysInMonth(year, month);
        for (int line = 0; line < 2 * days; ++line) {
            char head[24];
            // Two digits and 18 blanks make the 20-character head, which fits the 24-byte buffer
            // with its terminator.
            std::snprintf(head, sizeof head, "%02d%-18s", month, "");
            text += head;
            for (int k = 0; k < 12; ++k) {
                std::snprintf(field, sizeof field, "%5d", 100 + area + (line * 12 + k) % 37);
                text += field;
            }
            text += "\r\n";
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // A short write is treated like a file that did not open, because a truncated load file would
    // distort what the reader is timed on.
    if (file == nullptr || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    std::fclose(file);
}

// File names are appended directly to folder, so it must end with a slash.
void BuildCase(const std::string& folder) {
    tq::schema::CreateCaseDatabase(folder);
    tq::db::Connection db(folder + "TQ Case Template.mdb", tq::db::OpenMode::ReadWrite);
    // The inserts share one transaction up to the Commit() at the end; separate commits for more
    // than 200,000 rows would take far longer.
    tq::db::Transaction t(db);
    db.Execute("UPDATE SimulationControl SET Value = '1/1/2012' WHERE ParameterID = 11");
    // The last study year is 2012 + 5 - 1 = 2016. Both dates have to match the years the load
    // files are written for.
    db.Execute("UPDATE SimulationControl SET Value = ?1 WHERE ParameterID = 12",
               {"12/31/" + std::to_string(kFirstYear + kStudyYears - 1)});
    db.Execute("INSERT INTO Region (RegionID, RegionName, ExternalSys) VALUES (1, 'System', 0)");
    for (int a = 1; a <= kLoadAreas; ++a) {
        db.Execute("INSERT INTO LoadArea (LoadAreaID, LoadAreaName, RegionID) VALUES (?1, ?2, 1)",
                   {a, "Area " + std::to_string(a)});
        for (int y = kFirstYear; y < kFirstYear + kStudyYears; ++y) {
            // One file per area and year, such as Area1_2012.dat. The row in LoadAreaLoad holds
            // the bare name, without the folder.
            const std::string file = "Area" + std::to_string(a) + "_" + std::to_string(y) + ".dat";
            WriteLoadFile(folder + file, y, a);
            db.Execute("INSERT INTO LoadAreaLoad (LoadAreaID, Year, LoadFile) VALUES (?1, ?2, ?3)", {a, y, file});
        }
    }
    // The load area 1 + b % 50 stays within 1 to 50: bus 49 goes to area 50 and bus 50 to area 1.
    // The literal 50 must follow kLoadAreas, or buses would point to areas that do not exist.
    for (int b = 1; b <= kBuses; ++b)
        db.Execute("INSERT INTO Bus (BusID, Name, BaseKV, Type, LoadAreaID) VALUES (?1, ?2, 230, ?3, ?4)",
                   {b, "Bus " + std::to_string(b), b == 1 ? 3 : 1, 1 + b % 50});  // bus 1 is the swing bus
    // Prepared once and bound again for each row, which saves parsing the same text 200,000 times.
    tq::db::Statement insert = db.Prepare(
        "INSERT INTO Temporal_Data (Name, Type, Attribute, Date, Hour, Value) VALUES (?1, 'FUEL', ?2, ?3, ?4, ?5)");
    for (int i = 0; i < kTemporalRows; ++i) {
        // Consecutive rows belong to different elements, so one element's rows lie 2,000 apart and
        // the reading query has to sort them.
        const int element = i % kTemporalElements;
        const int step = i / kTemporalElements;  // 100 items per element
        // Each tenth step gets the year 9999, the rest 2008 to 2013. Those tenth steps are even
        // and so fall to DERATE; the odd PRICE steps give 2009, 2011 and 2013.
        const int year = step % 10 == 0 ? 9999 : 2008 + step % 6;
        // The statement has just been executed in the previous pass and must be reset before new
        // values can be bound.
        insert.Reset();
        // Step 37 gives a PRICE item on 10 February 2009, hour 14. Days stop at 28, so the date
        // exists in any month.
        insert.BindAll({"Element " + std::to_string(element), step % 2 ? "PRICE" : "DERATE",
                        OleDateTime(year, 1 + step % 12, 1 + step % 28), 1 + step % 24, 1.0 * i});
        insert.Execute();
    }
    t.Commit();
}

}  // namespace

int main() {
    // The slash at the end of the name is kept in the string and is what the later concatenations
    // rely on.
    const std::string folder = (std::filesystem::temp_directory_path() / "tq_dbaccess_bench/").string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto start = std::chrono::steady_clock::now();
    BuildCase(folder);
    std::printf("build synthetic case: %.2f s (%d buses, %d Temporal_Data rows, %d areas x %d years of load files)\n",
                Seconds(start), kBuses, kTemporalRows, kLoadAreas, kStudyYears);
    // Taken after the build, because the peak so far includes preparing the case. Growth beyond it
    // comes from the loading steps.
    const long baseline = PeakKilobytes();

    TQData data;
    data.TQControl.m_databasePath = folder + "TQ Case Template.mdb";
    data.TQControl.m_caseFolder = folder;
    DBReader reader;
    start = std::chrono::steady_clock::now();
    // The order matters: the database has to be open before the parameters and hours are read.
    // Zero means success, and the first non-zero result skips the remaining calls.
    if (reader.OpenDatabase(&data) != 0 || reader.GetSimControl(&data) != 0 || reader.GetGSFRecordTime(&data) != 0)
        return 1;
    std::printf("open + parameters + GSF hours: %.3f s\n", Seconds(start));

    start = std::chrono::steady_clock::now();
    const int areaResult = reader.GetRegionNArea(&data);
    std::size_t loadFiles = 0;
    // Counts the entries that carry a file name, so a full load shows 50 x 5 = 250.
    for (const LoadArea& area : data.LoadAreaV)
        for (const std::string& file : area.m_loadFiles) loadFiles += file.empty() ? 0 : 1;
    std::printf("DBReader::GetRegionNArea (%d areas, %zu load files checked): %.3f s (result %d), peak memory %ld MB\n",
                data.m_loadAreaCount, loadFiles, Seconds(start), areaResult, PeakKilobytes() / 1024);

    start = std::chrono::steady_clock::now();
    {
        RstBusWalk buses(reader.Database());
        // The sort column is set before Open(), since the query is run there.
        buses.m_strSort = "BusID";
        buses.Open();
        buses.MoveLast();
        const int count = reader.GetRecordCount(buses);
        // MoveLast() left the cursor on the final row; without this step the walk would add up a
        // single bus.
        buses.MoveFirst();
        long long sum = 0;
        // The sum makes the loop read the bound field and serves as a check: buses 1 to 20,000
        // give 200,010,000.
        for (; !buses.IsEOF(); buses.MoveNext()) sum += buses.m_busId;
        std::printf("Bus walk (%d rows, MoveLast, count, MoveFirst, walk): %.3f s (checksum %lld)\n", count,
                    Seconds(start), sum);
    }

    start = std::chrono::steady_clock::now();
    const int busResult = reader.GetBusData(&data);
    std::printf("DBReader::GetBusData: %.3f s (result %d)\n", Seconds(start), busResult);

    start = std::chrono::steady_clock::now();
    // One entry per element name: the first series takes PRICE items, the second those with
    // another attribute.
    std::unordered_map<std::string, std::pair<TemporalDataSeries, TemporalDataSeries>> series;
    {
        EngineRecordset rows(reader.Database());
        // Sorting by date and hour within attribute and name lets the loop append with push_back
        // and still have each series in time order.
        rows.Open("SELECT Name, Date, Hour, Value, Attribute FROM Temporal_Data Where (Type = 'FUEL') "
                  "Order By Attribute, Name, Date, Hour");
        for (; !rows.IsEOF(); rows.MoveNext()) {
            // Creates the pair of empty series when a name first appears; later rows of that name
            // get the same entry.
            auto& entry = series[rows.GetFieldValue("Name").AsText()];
            const std::string attribute = rows.GetFieldValue("Attribute").AsText();
            TemporalDataItem item = MakeTemporalDataItem(rows.GetFieldValue("Date").AsDate(),
                                                         static_cast<int>(rows.GetFieldValue("Hour").AsInt64()),
                                                         rows.GetFieldValue("Value").AsDouble());
            (attribute == "PRICE" ? entry.first : entry.second).push_back(std::move(item));
        }
    }
    std::size_t kept = 0;
    for (auto& [name, pair] : series) {
        // Both series are rolled to 2012, the year of the start date in parameter 11. Since
        // rolling can change their length, the items are counted afterwards.
        RollTemporalDataToYear(pair.first, kFirstYear);
        RollTemporalDataToYear(pair.second, kFirstYear);
        kept += pair.first.size() + pair.second.size();
    }
    std::printf("Temporal_Data read + roll (%zu elements, %zu items kept): %.3f s\n", series.size(), kept,
                Seconds(start));

    // The database is closed before its folder is deleted.
    reader.CloseDatabase();
    std::printf("peak memory: %ld MB (%ld MB after building the case)\n", PeakKilobytes() / 1024,
                baseline / 1024);
    std::filesystem::remove_all(folder);
    return 0;
}
