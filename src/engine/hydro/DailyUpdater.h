// The daily update: once at the start of every simulated day, after the
// monthly steps and before the day's first hour, it brings one data object to
// the new date: summer flag, the day's area loads, loss estimates and bus
// loads, daily fuel prices and fuel switching, in-service flags, the storage
// day schedules, the clearing of remembered limit violations and of the
// interfaces' violation rows, and the daily emission step. It works on the
// object it is given only, so every stage copy runs its own.
#pragma once

class CalendarDate;
class TQData;

class DailyUpdater {
public:
    // 0, or 1 after the error line of a failed storage schedule.
    static int update(const CalendarDate& date, TQData& data);
    // The day's area loads, loss estimates, bus loads and tripped loads. A day
    // prepared again starts from its loads as they stood before its first
    // preparation, unless the year's loads were set anew since. 0.
    static int PrepareDailyLoads(const CalendarDate& date, TQData& data);
};
