// DBReader::GetGSFRecordTime: the hours at which the shift factors are
// recorded (table GSFRecordTime).
#include <stdexcept>
#include <string>

#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"

// Appends one entry of calendar date and hour per row, in the order the database returns them; an
// empty table adds nothing and still returns 0.
int DBReader::GetGSFRecordTime(TQData* data) {
    EngineRecordset rows(*m_database);
    rows.Open("SELECT * From GSFRecordTime");
    for (int row = 1; !rows.IsEOF(); ++row) {
        const OleDateTime date = rows.GetDateValue("Date");
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        // Rows are counted from 1, so a bad date in the third one is reported as "row 3". The
        // exception stops the reading there.
        if (!date.GetParts(year, month, day, hour, minute, second))
            throw std::runtime_error("Table GSFRecordTime, row " + std::to_string(row) +
                                     ": the Date is missing or not a date.");
        const long long recordHour = rows.GetLong("Hour");
        data->GSFRecordTimes.emplace_back(CalendarDate(year, month, day), static_cast<int>(recordHour));
        rows.MoveNext();
    }
    return 0;
}
