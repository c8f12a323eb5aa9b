// Whole days between two calendar dates of the study period.
#pragma once

class CalendarDate;

// Days from `from` to `to` (negative when `to` is earlier), counted on the
// proleptic Gregorian calendar; 0 for the same date.
int DaysBetween(const CalendarDate& from, const CalendarDate& to);
