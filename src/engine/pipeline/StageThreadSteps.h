// Small helpers of the stage threads that tests use too: the hour count
// since the study start, the active stage (whose slow hours are echoed to
// the console) and the stage timing line's head.
#pragma once

#include <string>

class CalendarDate;
class TQData;

// Hours from the study start's first hour to `hour` (1..24) of the day.
long long StudyHourCount(const CalendarDate& start, int year, int month, int day, int hour);

// Makes stage `stageNumber` (1..6) the active stage; any other value leaves
// none active.
void SetActiveStage(int stageNumber);
bool IsActiveStage(int stageNumber);

// The timing line of a stage's hour: "<instance name> <year>-<month>-<day>
// Hour %2d done in %10.2f ms" and the islands text. `consoleLine` is empty
// unless the hour took more than 1000 ms (it then has " ms " before the
// islands text); the stage echoes it only while it is the active stage.
void FormatStageTiming(const TQData& data, double milliseconds, int islands, std::string& logLine,
                       std::string& consoleLine);
