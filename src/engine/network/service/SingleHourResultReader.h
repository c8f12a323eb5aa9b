// Restores one hour of a finished run of the case from its hourly result
// files (HourlyGenerator, HourlyShifter, HourlyDCLine, HourlySystem of the
// year) and the areas' load files, for the single-hour tools.
#pragma once

#include <cstdio>
#include <string>

class TQData;
struct NetworkData;
struct StoredHour;

class SingleHourResultReader {
public:
    // `net` holds the data object's network records (a lease is open).
    SingleHourResultReader(TQData& data, NetworkData& net, int hourOfYear, int year, int generatorValues, int systemValues);

    // Every operation: 0 success, 1 failure after an error line naming the file.
    int ReadGeneratorSelection();
    int ReadGeneration(StoredHour& hour);
    int ReadShifterFlows(StoredHour& hour);
    int ReadDCLineFlows(StoredHour& hour);
    int ReadAreaLoads(StoredHour& hour);
    int ReadSystemValues(StoredHour& hour);
    // Reads the date header of an open result file and sets the record index.
    int LocateHour(std::FILE* file, const std::string& path);
    int RecordIndex() const { return m_recordIndex; }

private:
    std::string ResultPath(int kind) const;

    TQData& m_data;
    NetworkData& m_net;
    int m_hour;
    int m_year;
    int m_recordIndex = 0;
    int m_generatorValues;
    int m_systemValues;
};
