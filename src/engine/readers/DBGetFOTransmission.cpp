// Transmission forced-outage events (ForcedOutage_Trans) with their member
// branches (ForcedOutage_Trans_Branches).
#include <string>

#include "common/Log.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"

// Loads the transmission outage events and, for each one, the branches it acts on. The outer
// recordset walks the events while one prepared statement is run again for every event ID. Each
// event is completed in a local record and then moved into TransOutageEventV, whose size becomes
// the event count. The active flag depends on the Monte Carlo settings, but the events are loaded
// whether or not it is set.
int DBReader::GetFOTransmission(TQData* data) {
    EngineRecordset events(Database());
    events.Open("SELECT ID, Name, Frequency, Duration FROM ForcedOutage_Trans ORDER BY Frequency");
    // Cleared before the empty check, so an empty table also removes events from an earlier load.
    data->TransOutageEventV.clear();
    if (events.IsEOF()) {
        data->TQControl.m_transOutagesActive = 0;
        data->m_transOutageEventCount = 0;
        LogInfo("No Forced Outage of Transmission lines are defined.");
        return 0;
    }
    const TQControl& control = data->TQControl;
    data->TQControl.m_transOutagesActive = (control.m_monteCarlo && control.m_mcVariables[1]) ? 1 : 0;

    // The rows of one event, through one statement with the event's ID bound.
    tq::db::Statement members = Database().Prepare(
        "SELECT ForcedOutage_Trans_Branches.BranchID, ForcedOutage_Trans_Branches.Action FROM ForcedOutage_Trans_Branches "
        "INNER JOIN ForcedOutage_Trans ON ForcedOutage_Trans_Branches.FO_Trans_ID = ForcedOutage_Trans.ID "
        "WHERE ForcedOutage_Trans.ID = ?");
    for (; !events.IsEOF(); events.MoveNext()) {
        TransOutageEvent event;
        event.m_id = static_cast<int>(events.GetLong("ID"));
        event.m_name = events.GetFieldValue("Name").AsText();
        event.m_frequency = static_cast<float>(events.GetNumber("Frequency"));
        event.m_duration = static_cast<float>(events.GetNumber("Duration"));
        // The statement still stands at the end of the previous event's rows; it has to be reset
        // before a new ID can be bound and stepped.
        members.Reset();
        members.ClearBindings();
        members.BindInt64(1, event.m_id);
        while (members.Step()) {
            const int branchID = members.GetInt(0);
            const int index = LookupKeyIndex(branchID, data->m_minBranchID, data->m_maxBranchID, data->m_branchIndex);
            event.m_branchIDs.push_back(branchID);
            // The three vectors are parallel: entry k of each describes the same branch. An
            // unknown branch is therefore stored too, with its negative index, so code using these
            // indices has to check the sign.
            event.m_branchIndices.push_back(index);
            event.m_actions.push_back(members.GetInt(1));
            if (index < 0) {
                // One unknown branch zeroes the frequency and duration of the whole event, not
                // just of that branch. The event stays in the list at the place its original
                // frequency gave it, so the stored frequencies need not be ascending.
                event.m_frequency = 0;
                event.m_duration = 0;
                LogQuiet("Error: in Transmission Force Outage Data, " + event.m_name + ",   try to act on an in active branch.");
            }
        }
        event.m_branchCount = static_cast<int>(event.m_branchIDs.size());
        data->TransOutageEventV.push_back(std::move(event));
    }
    data->m_transOutageEventCount = static_cast<int>(data->TransOutageEventV.size());
    LogInfo("Data extraction on transmission forced outage successful.");
    return 0;
}
