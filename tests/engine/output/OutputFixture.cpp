/*
 * Fills a TQData directly with a small case that has a few of each kind of element the result
 * files describe, and gives output tests the steps to write and read those files. The constructor
 * points the log at the fixture and builds the case in the fixture's own folder. WriteYear opens,
 * heads and closes one year's files in a single call; StartYear leaves them open so that the
 * caller can write hours. Elements refer to one another by position in their vectors, so inserting
 * one ahead of others shifts what those references mean.
 */
#include "OutputFixture.h"

#include "common/Log.h"
#include "engine/output/writers/TQOutputAccumulator.h"

namespace {

// Takes bus IDs, not positions in BusV; the bus index fields of the branch keep their defaults.
Branch MakeBranch(int from, int to, const std::string& ckt) {
    Branch b;
    b.FromBus = from;
    b.ToBus = to;
    b.CKT = ckt;
    return b;
}

// Works for any unit type with these members. The service dates enclose the whole 2012 to 2014
// study, so no unit starts or retires within it.
template <typename Unit>
Unit MakeUnit(int key, const std::string& name, int bus, const std::string& id) {
    Unit u;
    u.GeneratorKey = key;
    u.GeneratorName = name;
    u.BusID = bus;
    u.GeneratorID = id;
    u.CommissionDate = OleDateTime(2000, 1, 1);
    u.RetirementDate = OleDateTime(2050, 12, 31);
    return u;
}

}  // namespace

OutputFixture::OutputFixture() : m_data(std::make_unique<TQData>()) {
    SetLogConsole(&m_log);
    TQData& d = *m_data;
    ::TQControl& c = d.TQControl;
    c.m_caseFolder = m_folder.Path();
    // The first and last study years are partial and 2013 is the one full year between them; 2012
    // is also a leap year.
    c.m_startDate = CalendarDate(2012, 3, 15);
    c.m_endDate = CalendarDate(2014, 2, 10);
    c.m_baseMVA = 100.0f;
    c.m_saveAllToBinary = false;
    c.m_saveGeneratorKey = true;
    c.m_readCommitment = "1";

    // Buses 1, 2, 3; 1 and 3 recorded.
    for (int id : {1, 2, 3}) {
        Bus bus;
        bus.BusID = id;
        bus.BaseKV = 100.0f + static_cast<float>(id);
        bus.Name = "Bus" + std::to_string(id);
        // With the middle bus left out, positions in BusV (0 and 2) differ from places in the
        // record (0 and 1), so confusing the two shows up in a test.
        bus.m_priceMonitored = id != 2 ? 1 : 0;
        d.BusV.push_back(bus);
    }
    // The counts are separate fields set by hand to the vector sizes here; an element added to
    // this case needs its count raised too.
    d.m_busCount = 3;
    // Later entries use these positions: 0 is monitored, 1 is recorded and carries the DC line, 2
    // has the phase shifter and therefore the shift limits.
    d.BranchV = {MakeBranch(1, 2, "1"), MakeBranch(2, 3, "A"), MakeBranch(1, 3, "2")};
    d.BranchV[2].PhaseShiftUB = 30.0f;
    d.BranchV[2].PhaseShiftLB = -30.0f;
    d.BranchV[2].PhaseShiftMWUB = 200.0f;
    d.BranchV[2].PhaseShiftMWLB = -200.0f;
    d.m_branchCount = 3;
    MonitoredLine monitored;
    monitored.m_branchIndex = 0;
    monitored.m_limit = 1.5f;
    d.m_network.m_layout.m_monitoredLines.push_back(monitored);
    RecordedLine recorded;
    recorded.m_branchIndex = 1;
    recorded.m_limit = 0.5f;
    d.m_network.m_layout.m_recordedLines.push_back(recorded);

    // Units: two thermal (one not saved), one hydro, one virtual bid.
    d.TGenV.push_back(MakeUnit<ThermalUnit>(11, "Coal1", 1, "1"));
    d.TGenV.push_back(MakeUnit<ThermalUnit>(12, "NotSaved", 1, "2"));
    // The unit stays in TGenV and in the thermal count; it is the saving that is switched off.
    d.TGenV[1].SaveToBinary = false;
    d.HydroGenV.push_back(MakeUnit<HydroUnit>(21, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 3, "H1"));
    d.VirtualBidV.push_back(MakeUnit<VirtualBidUnit>(31, "Bid", 3, "V"));
    d.m_thermalCount = 2;
    d.m_hydroCount = 1;
    d.m_virtualBidCount = 1;

    // One interface with ramp windows of 1 and 3 hours.
    Interface itf;
    itf.m_interfaceID = 7;
    itf.m_interfaceName = "NorthSouth";
    // The count must match the length of the two lists below, which run in parallel: entry 0 is
    // the 1-hour window, entry 1 the 3-hour one.
    itf.m_rampEntryCount = 2;
    itf.m_ifUseRampingPenalty = {true, true};
    itf.m_hourReference = {1, 3};
    d.InterfaceV.push_back(itf);
    d.m_interfaceCount = 1;
    d.m_rampPenaltyInterfaces = {0};
    d.m_rampPenaltyInterfaceCount = 1;

    // One contingency: branch 0 out; checks branch 1 (rating -1), interface 7
    // (rating 50) and an unselected branch.
    Contingency k;
    k.ID = 1;
    k.Name = "Loss of 1-2";
    k.m_outagedBranches = {0};
    ContingencyCheckLine branchCheck;
    branchCheck.CheckLineType = kCheckLineBranch;
    branchCheck.m_elementIndex = 1;
    branchCheck.m_selected = 1;
    branchCheck.Rating = -1.0f;
    branchCheck.m_limit = 0.8f;
    ContingencyCheckLine interfaceCheck;
    interfaceCheck.CheckLineType = kCheckLineInterface;
    interfaceCheck.m_elementIndex = 0;
    interfaceCheck.m_selected = 1;
    interfaceCheck.Rating = 50.0f;
    // Copied once branchCheck is complete, so it differs in the selection flag alone.
    ContingencyCheckLine unselected = branchCheck;
    unselected.m_selected = 0;
    k.m_checkLines = {branchCheck, interfaceCheck, unselected};
    // One ID for each entry of m_checkLines, in the same order. The interface appears here by its
    // ID 7, but in m_elementIndex by its position 0.
    k.m_checkLineIds = {2, 7, 1};
    d.ContingencyV.push_back(k);
    d.m_contingencyCount = 1;

    Nomogram nomogram;
    nomogram.m_id = 3;
    nomogram.m_name = "Nomo";
    nomogram.m_dspLimit = 2.5f;
    d.NomogramV.push_back(nomogram);
    d.m_nomogramCount = 1;

    // Regions R1 and external EXT; areas A1 (R1), A2 (EXT), A3 (R1).
    Region r1;
    r1.m_regionName = "R1";
    Region ext;
    ext.m_regionName = "EXT";
    ext.m_externalSys = true;
    d.RegionV = {r1, ext};
    d.m_regionCount = 2;
    // The number is a position in RegionV. The first pair spells out its type because the list's
    // element type cannot be deduced from bare braces.
    for (auto [name, region] : {std::pair<const char*, int>{"A1", 0}, {"A2", 1}, {"A3", 0}}) {
        LoadArea area;
        area.m_loadAreaName = name;
        area.m_regionPosition = region;
        d.LoadAreaV.push_back(area);
    }
    d.m_loadAreaCount = 3;
    CombinedAreaRegion combined;
    combined.m_name = "C1";
    d.CombinedAreaRegionV.push_back(combined);
    d.m_combinedAreaRegionCount = 1;
    PricingZone zone;
    zone.m_pricingZoneName = "Z1";
    d.PricingZoneV.push_back(zone);
    d.m_pricingZoneCount = 1;
    OwnerRecord owner;
    owner.m_ownerName = "Owner A";
    d.OwnerV.push_back(owner);
    d.m_ownerCount = 1;

    PhaseShifter shifter;
    shifter.m_branchIndex = 2;
    d.InternalShifterV.push_back(shifter);
    d.m_internalShifterCount = 1;
    DCLine dc;
    dc.m_branchIndex = 1;
    d.InternalDCLineV.push_back(dc);
    d.m_internalDCLineCount = 1;

    TransGenGroup gen;
    gen.m_genGroupID = 4;
    gen.m_genGroupName = "Gens";
    TransLoadGroup load;
    load.m_loadGroupID = 5;
    load.m_loadGroupName = "Loads";
    d.TransGenGroupV.push_back(gen);
    d.TransLoadGroupV.push_back(load);
    InternalTransaction t;
    t.m_transID = 9;
    t.m_transName = "P2P";
    // Both are positions in the group vectors, not the group IDs 4 and 5.
    t.m_genGroup = 0;
    t.m_loadGroup = 0;
    t.m_amountMin = 10.0f;
    t.m_amountMax = 90.0f;
    d.InternalTransactionV.push_back(t);
}

// The log console points at a member of this fixture, so it is detached before that member is
// destroyed.
OutputFixture::~OutputFixture() { SetLogConsole(nullptr); }

// A missing file reads as an empty string, so a test that cares about the difference has to check
// for content.
std::string OutputFixture::Read(const std::string& name) const {
    return m_folder.Exists(name) ? m_folder.Read(name) : std::string();
}

int OutputFixture::WriteYear(int year) {
    m_data->m_year = year;
    if (m_data->OpenOutputFiles() != 0) return 1;
    // Headers are written in the first trial, or in any trial when m_modelEmission is 2; otherwise
    // the files are just opened and closed.
    const bool first = m_data->m_trial == 1 || m_data->TQControl.m_modelEmission == 2;
    const int headers = first ? m_data->WriteOutputHeaders() : 0;
    // Runs even when the headers failed, so the files are not left open; either failure gives 1.
    const int close = m_data->CloseOutputFiles();
    return headers != 0 || close != 0 ? 1 : 0;
}

// The accumulator is attached by pointer and must outlive its use by the data object. Its yearly
// sums are cleared before the files are opened. Unlike WriteYear, this writes headers whatever the
// trial, and closing the files is left to the caller.
int OutputFixture::StartYear(TQOutputAccumulator& acc, int year) {
    m_data->m_outputAccumulator = &acc;
    acc.ResetYearlySums();
    m_data->m_year = year;
    if (m_data->OpenOutputFiles() != 0) return 1;
    return m_data->WriteOutputHeaders() != 0 ? 1 : 0;
}
