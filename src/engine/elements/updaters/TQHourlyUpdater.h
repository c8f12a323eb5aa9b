// TQHourlyUpdater: the hourly driver's steps on a data object. The reserve
// obligations and scheduled transactions of the hour live here; the driver
// itself adds the other steps.
#pragma once

class CalendarDate;
class TQData;
class HourlyCallees;
struct BranchMERWindow;

class TQHourlyUpdater {
public:
    // Loads of the hour of every region, load area and combined area/region,
    // the system load, and their capacity, spin and non-spin obligations.
    // Returns 0.
    int updateAR_ReserveOblication(TQData& data, const CalendarDate& day, int hour);
    // With multiple control areas: the transactions in force in the hour and
    // each region's range of scheduled net export (per unit). Returns 0.
    int updateTransactions(TQData& data, const CalendarDate& day, int hour);

    // ---- The driver and the hand-off (engine/elements/hourly) ----
    // The time loops' entry: the hour's update with the engine's callees.
    // 0 success, 1 failure (after the failing step's error line).
    static int Run(TQData& data, const CalendarDate& day, int hour);
    // The hand-off at the end of the hour with the engine's callees. 0.
    static int RunHandOff(TQData& data);
    // Prepares the data object for one hour before it is committed; the
    // caller has set the clock to the same day and hour. 0, or 1 at the
    // first failing step.
    int update(TQData& data, HourlyCallees& callees, const CalendarDate& day, int& hour);
    // m_isPeakHour of (day, hour): holidays are off-peak; weekdays before
    // parameter 84 take the weekday window, the others the weekend window;
    // both windows are half-open.
    void updatePeakHourFlag(TQData& data, const CalendarDate& day, int hour);
    // Commitment order and statuses of the hour. 0 or 1.
    int updateGeneration(TQData& data, HourlyCallees& callees);
    // Carries the hour's results into the next hour's starting values. 0.
    int handOff(TQData& data, HourlyCallees& callees);

    // ---- Fixed output of non-thermal units and hourly resources ----
    void updateFixedGeneration(TQData& data, const CalendarDate& day);
    int updateHourlyResource(TQData& data, const CalendarDate& day);

    // ---- Branch availability and islands of the hour ----
    // Window availability of every branch at the clock's day and `hour`. 0,
    // or 1 at a window of a mode other than 1 to 3 (later windows unapplied).
    int applyBranchMaintenance(TQData& data, int hour);
    int checkBranchWindow(TQData& data, const BranchMERWindow& window, int hour, bool& available);
    int setBranchAvailability(TQData& data);
    bool branchAvailabilityChanged(TQData& data);
    int updateIslandNetExp(TQData& data, HourlyCallees& callees, bool changed);
    int removeNILAUnderIslands(TQData& data);

    // ---- Shift factors of the hour ----
    // After a change of availability: topology and the table of the hour.
    int updateNodalGSF(TQData& data, bool changed);
    int calcDeliveryFactor(TQData& data, HourlyCallees& callees);

    // ---- Monte Carlo redraw (after commitment, before dispatch) ----
    int updateMonteCarloOutages(TQData& data, HourlyCallees& callees, const CalendarDate& day);
    int updateTransmissionOutages(TQData& data);
};
