// Post-contingency events of the single-hour post-contingency analysis (run
// mode 1): circuits switched, unit capacity changes, load transfers and the
// monitored branches of each active event.
#include <string>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/EngineRecordset.h"

// Rebuilds the event list from the active rows, running a set of detail queries for each event.
// Old events are dropped and the count is zeroed first, so the early return for no events leaves
// an empty, consistent list.
int DBReader::GetPostContingency(TQData* data) {
    data->PostContingencyEventV.clear();
    data->m_postContingencyEventCount = 0;
    EngineRecordset events(Database());
    events.Open("Select ID, Name, Description, Frequency, Duration FROM PostContingency WHERE Active <> 0");
    // Having no active event is not an error: it is logged and the method returns 0.
    if (events.IsEOF()) {
        LogInfo("No contingencies defined.");
        events.Close();
        return 0;
    }
    for (; !events.IsEOF(); events.MoveNext()) {
        PostContingencyEvent ev;
        ev.m_id = static_cast<int>(events.GetLong("ID"));
        ev.m_name = events.GetFieldValue("Name").AsText();
        ev.m_description = events.GetFieldValue("Description").AsText();
        ev.m_frequency = static_cast<float>(events.GetNumber("Frequency"));
        ev.m_duration = static_cast<float>(events.GetNumber("Duration"));
        // The numeric ID is turned into text once and closes the detail queries of this event.
        const std::string id = std::to_string(ev.m_id);

        // One recordset serves the detail queries in turn, so each result is closed before the
        // next is opened.
        EngineRecordset part(Database());
        // The inner join supplies the BranchID and keeps only circuits whose two buses and circuit
        // ID match a branch. The buses are compared in stored order, so a row written as 2 to 1
        // does not match a branch stored as 1 to 2.
        part.Open(std::string("Select Branch.BranchID As BrID, Branch.FromBus As FB, Branch.ToBus As TB, Branch.CKT As C, PCC.Operation As OP ") +
                  "FROM PostContingencyCircuits As PCC INNER JOIN Branch ON " +
                  "(PCC.FromBus=Branch.FromBus AND PCC.ToBus=Branch.ToBus AND PCC.CktID=Branch.CKT) " +
                  "WHERE ContingencyID = " + id);
        for (; !part.IsEOF(); part.MoveNext()) {
            PostContingencyCircuit circuit;
            circuit.m_branchID = static_cast<int>(part.GetLong("BrID"));
            circuit.m_fromBus = static_cast<int>(part.GetLong("FB"));
            circuit.m_toBus = static_cast<int>(part.GetLong("TB"));
            circuit.m_ckt = part.GetFieldValue("C").AsText();
            // A nonzero operation closes the circuit and zero leaves the flag false. The flag is
            // used again below when the monitored branches are gathered.
            circuit.m_close = part.GetLong("OP") != 0;
            ev.m_circuits.push_back(circuit);
        }
        part.Close();
        ev.m_circuitCount = static_cast<int>(ev.m_circuits.size());

        // The generator type comes from Generator through the join, so a unit row whose TQGenID
        // has no generator yields nothing.
        part.Open("SELECT PostContingencyUnits.*, Generator.GeneratorType FROM PostContingencyUnits INNER JOIN Generator ON PostContingencyUnits.TQGenID = Generator.GeneratorKey Where ContingencyID = " + id);
        for (; !part.IsEOF(); part.MoveNext()) {
            PostContingencyUnit unit;
            unit.m_generatorType = static_cast<int>(part.GetLong("GeneratorType"));
            unit.m_bus = static_cast<int>(part.GetLong("Bus"));
            unit.m_unitID = part.GetFieldValue("UnitID").AsText();
            unit.m_capChangeUnit = static_cast<int>(part.GetLong("CapChangeUnit"));
            unit.m_capChangeInPer = static_cast<float>(part.GetNumber("CapChangeInPer"));
            unit.m_capChangeInMW = static_cast<float>(part.GetNumber("CapChangeInMW"));
            ev.m_units.push_back(unit);
        }
        part.Close();
        ev.m_unitCount = static_cast<int>(ev.m_units.size());

        part.Open("SELECT * FROM PostContingencyLoads Where ContingencyID = " + id);
        for (; !part.IsEOF(); part.MoveNext()) {
            PostContingencyLoad load;
            load.m_busID = static_cast<int>(part.GetLong("BusID"));
            load.m_toBusID = static_cast<int>(part.GetLong("ToBusID"));
            load.m_loadChangeInPer = static_cast<float>(part.GetNumber("LoadChangeInPer"));
            ev.m_loads.push_back(load);
        }
        part.Close();
        ev.m_loadCount = static_cast<int>(ev.m_loads.size());

        part.Open(std::string("SELECT PostContingencyMonTerr.Name As MonTerrName FROM (PostContingency INNER JOIN PostContingencyMonTerr ") +
                  " ON PostContingency.MonTerrID = PostContingencyMonTerr.ID ) WHERE PostContingency.ID = " + id);
        // An event without a matching monitored territory is kept, with a placeholder as its
        // territory name.
        ev.m_monTerrName = part.IsEOF() ? std::string("[N/A]") : part.GetFieldValue("MonTerrName").AsText();
        part.Close();

        // Only territory branches with a nonzero status are taken.
        part.Open(std::string("SELECT PostContingencyMonTerrDetails.TQBranchID, Branch.Status FROM ") +
                  "((PostContingency INNER JOIN PostContingencyMonTerrDetails " +
                  " ON PostContingency.MonTerrID=PostContingencyMonTerrDetails.MonTerrID) " +
                  " INNER JOIN Branch ON PostContingencyMonTerrDetails.TQBranchID=Branch.BranchID ) " +
                  " WHERE Branch.Status <> 0 AND PostContingency.ID = " + id);
        for (; !part.IsEOF(); part.MoveNext())
            ev.m_monitoredBranchIDs.push_back(static_cast<int>(part.GetLong("TQBranchID")));
        part.Close();
        // Circuits that the event closes are added after the territory's branches, so they are
        // monitored even if their stored status is 0 and the query left them out. With 5 territory
        // branches and 2 closed circuits the count becomes 7, which is why it is taken after this
        // loop.
        for (const PostContingencyCircuit& circuit : ev.m_circuits)
            if (circuit.m_close) ev.m_monitoredBranchIDs.push_back(circuit.m_branchID);
        ev.m_monitoredBranchCount = static_cast<int>(ev.m_monitoredBranchIDs.size());
        // The event is moved into the list as the last step of the pass, once its parts and their
        // counts are complete.
        data->PostContingencyEventV.push_back(std::move(ev));
    }
    events.Close();
    data->m_postContingencyEventCount = static_cast<int>(data->PostContingencyEventV.size());
    LogInfo("Data extraction on post contingency successful.");
    return 0;
}
