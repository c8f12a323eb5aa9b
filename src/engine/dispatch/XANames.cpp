// Row and column names of the dispatch LP: registered once per context, in a
// fixed order, each position kept in the element's dispatch record.
#include <cstdio>
#include <string>
#include <unordered_map>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/dispatch/DispatchSupport.h"
#include "engine/lp/XALP.h"

namespace {

// Builds the column and row tables of the dispatch LP and hands out positions in them.
// RegisterXANames empties both tables and fills them through one NameTable each, so the order of
// its Add calls is the layout of the model. For a run of related names just the first position is
// usually stored, and users reach the others by a fixed offset. The small accessors then read
// names and in-use marks by position, with -1 standing for an element that has none. The compact
// switch is shared by the whole process and has to be settled before registration, which reads it
// twice.
bool s_compactLP = false;

// "<from bus name> - <to bus name> - <circuit>" of a branch of the debug
// listing ("" for none).
std::string BranchText(const TQData& data, int branch) {
    if (branch < 0 || std::size_t(branch) >= data.BranchV.size()) return "";
    const Branch& br = data.BranchV[std::size_t(branch)];
    auto busName = [&](int bus) {
        return bus >= 0 && std::size_t(bus) < data.BusV.size() ? data.BusV[std::size_t(bus)].Name : std::string();
    };
    return busName(br.m_fromBusIndex) + " - " + busName(br.m_toBusIndex) + " - " + br.CKT;
}

// The format must hold exactly one %lld, since the argument is passed as long long; the overload
// below needs two. Text beyond 63 characters would be cut, far above the width a name may have.
std::string F(const char* format, long long a) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a);
    return buf;
}

std::string F(const char* format, long long a, long long b) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, a, b);
    return buf;
}

// Writes names into one of the two tables. A text that does not fit in 10
// characters or that an earlier name of the same table already holds gets a
// substitute name of its own (with a warning), so that every registered
// element keeps a distinct row or column.
class NameTable {
public:
    // Keeps a reference to the table, which must outlive this object. The set of seen names starts
    // empty, so the table should be empty too: names already in it would not be noticed as
    // repeats.
    NameTable(std::vector<XANameEntry>& table, const char* what) : m_table(table), m_what(what) {}

    // Returns the position the new entry takes, which is the table size before the push. The text
    // may be changed but the call does not fail: "HYRR2_12345" has 11 characters, so it is stored
    // as "~1" and the caller still gets its position. Callers should therefore keep the position
    // and ask RowName or ColumnName for the text, not rebuild it from a format.
    int Add(const std::string& text) {
        const int position = int(m_table.size());
        std::string name = text;
        if (name.size() > std::size_t(kXANameWidth) || m_seen.count(name) != 0) {
            name = Substitute();
            LogWarning(std::string("LP ") + m_what + " name \"" + text + "\" " +
                       (text.size() > std::size_t(kXANameWidth) ? "is longer than 10 characters"
                                                                : "repeats an earlier name") +
                       "; registered as \"" + name + "\"");
        }
        // Records the name as stored, substitute included, so that a later text equal to a
        // substitute is also recognised as a repeat.
        m_seen.emplace(name, position);
        XANameEntry e;
        e.SetName(name);
        m_table.push_back(e);
        return position;
    }
    // A position without a name (compact layout off: unused thermal blocks).
    void Skip() { m_table.push_back(XANameEntry{}); }
    // Counts skipped positions as well, so this is the column or row count the model needs, not
    // the number of names.
    int Size() const { return int(m_table.size()); }

private:
    // The counter is not reset, so the loop moves past a "~" name that is already taken and ends
    // at the first free one. Each table counts for itself: a column "~1" and a row "~1" can both
    // exist.
    std::string Substitute() {
        for (;;) {
            std::string s = "~" + std::to_string(++m_substitutes);
            if (m_seen.count(s) == 0) return s;
        }
    }
    std::vector<XANameEntry>& m_table;
    const char* m_what;
    // Names of this table alone. Rows and columns may share a text, and do: "PS0" is a phase
    // shifter's column and also its row.
    std::unordered_map<std::string, int> m_seen;
    long long m_substitutes = 0;
};

} // namespace

// Compact layout needs m_commitAll, no Monte Carlo run, no multi-market transactions and no branch
// MER in either the data or the control flag. Call it before RegisterXANames; a change afterwards
// does not move columns that are already registered.
void DecideCompactLP(const TQData& data) {
    const TQControl& c = data.TQControl;
    s_compactLP = c.m_commitAll && !c.m_monteCarlo && data.m_multiMarketTransactionCount == 0 &&
                  data.m_branchMERCount == 0 && c.m_hasBranchMER == 0;
}

bool IsCompactLP() { return s_compactLP; }
// Overrides the decision of DecideCompactLP until either function is called again. The same order
// applies: set it before the names are registered.
void SetCompactLP(bool on) { s_compactLP = on; }

// The position must lie inside the table; unlike MarkColumn and ColumnInUse, this does not filter
// out -1. The result is a view that does not own its text, so copy it into a std::string, as the
// log lines below do, if it has to outlast a change of the table.
std::string_view ColumnName(const TQData& data, int position) {
    return data.xalp->ColumnTable[std::size_t(position)].Name();
}

std::string_view RowName(const TQData& data, int position) {
    return data.xalp->RowTable[std::size_t(position)].Name();
}

// Ignoring negative positions lets callers pass a stored position without first testing whether
// the element was given a column.
void MarkColumn(TQData& data, int position) {
    if (position >= 0) data.xalp->MarkColumnInUse(position);
}

void MarkRow(TQData& data, int position) {
    if (position >= 0) data.xalp->MarkRowInUse(position);
}

// An element without a column counts as not in use. Only the lower bound is tested, so a position
// kept from an earlier, larger table must not be passed in.
bool ColumnInUse(const TQData& data, int position) {
    return position >= 0 && data.xalp->ColumnTable[std::size_t(position)].inUse != 0;
}

bool RowInUse(const TQData& data, int position) {
    return position >= 0 && data.xalp->RowTable[std::size_t(position)].inUse != 0;
}

// Needs data.xalp to be set and the compact switch to be decided. Adding, removing or moving an
// Add call shifts the later positions and can break the offsets other code relies on, as
// AddTariffFlowRows does when it takes m_tariffColumn + 1 for the backward flow.
int RegisterXANames(TQData& data) {
    XALP& lp = *data.xalp;
    DispatchRecords& dr = data.m_dispatchRecords;
    const TQControl& c = data.TQControl;
    const int debug = c.m_xaDebugLevel;
    const bool as = c.m_asEnabled;
    const int S = as ? c.m_asTypeCount : 0;
    // Has to come first: the loops below write into the per-unit and per-zone records by index and
    // do not size them. The position lists in m_network are different, as they are sized here one
    // by one.
    SizeDispatchRecords(data);

    // Starting from empty tables makes positions count from 0 again and matches the empty name
    // sets of the two NameTables below.
    lp.ColumnTable.clear();
    lp.RowTable.clear();
    // A negative limit would turn into a huge size in the cast, hence the floor of 0. Reserving
    // only saves reallocations; the tables may grow past it.
    lp.ColumnTable.reserve(std::size_t(std::max(lp.MaxNumCols, 0)));
    lp.RowTable.reserve(std::size_t(std::max(lp.MaxNumRows, 0)));
    NameTable col(lp.ColumnTable, "column");
    NameTable row(lp.RowTable, "row");

    // ---- Columns ----
    // 1. Thermal blocks, then (AS off) spin and non-spin reserve.
    for (int j = 0; j < data.m_thermalCount; ++j) {
        const ThermalUnit& u = data.TGenV[std::size_t(j)];
        ThermalDispatch& t = dr.m_thermal[std::size_t(j)];
        if (debug > 1) LogQuiet("XA Thermal Generator: " + u.GeneratorName + ":   G" + std::to_string(j));
        // A unit has at most 7 blocks. The bound also keeps the index inside m_blockColumns and
        // the block digit of the name below 10.
        const int n = std::clamp<int>(u.NumBlock, 0, 7);
        // Blocks the unit does not have stay at -1, also when an earlier registration had given
        // them a column.
        t.m_blockColumns.fill(-1);
        // Ten numbers are set aside per unit, so block 2 of unit 3 is "G32" and no two units share
        // a name.
        for (int b = 0; b < n; ++b) t.m_blockColumns[std::size_t(b)] = col.Add(F("G%lld", 10LL * j + b));
        if (!s_compactLP) {
            // Fills up to 7 positions so that every thermal unit takes equal room. With AS off
            // that makes 9 columns with the two reserve ones, so unit 2 starts at position 18;
            // with AS on it starts at 14. In the compact layout the start depends on the block
            // counts of the units before it.
            for (int b = n; b < 7; ++b) col.Skip();
        }
        if (!as) {
            t.m_spinColumn = col.Add(F("GS%lld", j));
            t.m_nonSpinColumn = col.Add(F("GNS%lld", j));
        } else {
            t.m_spinColumn = t.m_nonSpinColumn = -1;
        }
    }
    // 2. Dispatchable hydro and hourly resources.
    if (c.m_enableSpillage || as) {
        for (int j = 0; j < data.m_hydroCount; ++j) {
            if (debug > 1) LogQuiet("XA Hydro Generator: " + data.HydroGenV[std::size_t(j)].GeneratorName + ":   HD" +
                                    std::to_string(j));
            dr.m_hydro[std::size_t(j)].m_output = col.Add(F("HD%lld", j));
        }
        for (int j = 0; j < data.m_hourlyResourceCount; ++j) {
            // Resources without spillage get no column here and their record is not touched. The
            // name uses the resource's own index, so numbers can be missing: with resource 1 left
            // out, "HR0" is followed by "HR2".
            if (!data.HourlyResourceV[std::size_t(j)].Spillage) continue;
            if (debug > 1) LogQuiet("XA Hourly Generator: " + data.HourlyResourceV[std::size_t(j)].GeneratorName +
                                    ":   HR" + std::to_string(j));
            dr.m_hourlyResource[std::size_t(j)].m_output = col.Add(F("HR%lld", j));
        }
    }
    // 3. Hydro and pumped-storage reserve.
    if (!as) {
        // With AS on these columns do not exist; reserve is then carried by the per-type columns
        // of step 17, found through m_asColumn.
        for (int j = 0; j < data.m_hydroCount; ++j) {
            dr.m_hydro[std::size_t(j)].m_spin = col.Add(F("HDS%lld", j));
            dr.m_hydro[std::size_t(j)].m_nonSpin = col.Add(F("HDNS%lld", j));
        }
        for (int j = 0; j < data.m_psUnitCount; ++j) {
            dr.m_pumpedStorage[std::size_t(j)].m_spin = col.Add(F("PSS%lld", j));
            dr.m_pumpedStorage[std::size_t(j)].m_nonSpin = col.Add(F("PSNS%lld", j));
        }
    }
    // 4. Pumped-storage adjustments.
    if ((data.m_psOption == 4 && dr.m_finalDayPass) || as) {
        const char* formats[4] = {"UP%lld", "UG%lld", "AP%lld", "AG%lld"};
        const char* captions[4] = {"XA Pumped Storage Unserved Pumping: ", "XA Pumped Storage Unused Generation: ",
                                   "XA Pumped Storage Additional Pumping: ",
                                   "XA Pumped Storage Additional Generation: "};
        // The kind is the outer loop, so the four columns of one unit are not neighbours. With 3
        // units, "UP0" to "UP2" come first and "UG0" follows three positions after "UP0". That is
        // why all four positions are stored instead of one base.
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < data.m_psUnitCount; ++j) {
                if (debug > 1) {
                    LogQuiet(captions[k] + data.PSGenV[std::size_t(j)].GeneratorName + ":   " +
                             std::string(formats[k], 2) + std::to_string(j));
                }
                dr.m_pumpedStorage[std::size_t(j)].m_adjust[std::size_t(k)] = col.Add(F(formats[k], j));
            }
        }
    }
    // 5.-7. Energy storage, PHEV loads, CAES.
    for (int j = 0; j < data.m_energyStorageCount; ++j) {
        if (debug > 1) LogQuiet("XA Energy Storage Generator: " + data.EnergyStorageV[std::size_t(j)].GeneratorName +
                                ":   ES" + std::to_string(j));
        dr.m_energyStorage[std::size_t(j)].m_output = col.Add(F("ES%lld", j));
    }
    for (int j = 0; j < data.m_phevLoadCount; ++j) {
        if (debug > 1) LogQuiet("XA PHEV Generator: " + data.PHEVLoadV[std::size_t(j)].GeneratorName + ":   PHEV" +
                                std::to_string(j));
        dr.m_phev[std::size_t(j)].m_output = col.Add(F("PHEV%lld", j));
    }
    {
        const char* formats[4] = {"CSP%lld", "CSG%lld", "CAP%lld", "CAG%lld"};
        const char* captions[4] = {"(Unserved Pumping): ", "(Unserved Generation): ", "(Additional Pumping): ",
                                   "(Additional Generation): "};
        // Same arrangement as for pumped storage, by kind first and unit second, so each of the
        // four positions is kept. The log line takes the first 3 characters of the format as the
        // prefix, against 2 above.
        for (int k = 0; k < 4; ++k) {
            for (int j = 0; j < data.m_caesCount; ++j) {
                if (debug > 1) {
                    LogQuiet(std::string("XA Compressed Air Energy Storage Generator ") + captions[k] +
                             data.CAESV[std::size_t(j)].GeneratorName + ":   " + std::string(formats[k], 3) +
                             std::to_string(j));
                }
                dr.m_caes[std::size_t(j)].m_adjust[std::size_t(k)] = col.Add(F(formats[k], j));
            }
        }
    }
    // 8. Virtual bids: 11 columns each.
    if (c.m_marketType == 1) {
        for (int j = 0; j < data.m_virtualBidCount; ++j) {
            if (debug > 1) LogQuiet("XA Virtual Bids Generator: " + data.VirtualBidV[std::size_t(j)].GeneratorName +
                                    ":   VB" + std::to_string(j));
            for (int k = 0; k < 11; ++k) {
                // Names step by 12 while a bid has 11 columns: bid 1 runs from "VB12" to "VB22",
                // and "VB11" does not occur. Positions have no such gap, so column k of a bid is
                // m_output + k.
                const int p = col.Add(F("VB%lld", 12LL * j + k));
                if (k == 0) dr.m_virtualBid[std::size_t(j)].m_output = p;
            }
        }
    }
    // 9. Shed load of bus loads.
    for (int k = 0; k < data.m_busLoadCount; ++k) dr.m_busLoads[std::size_t(k)].m_shedColumn = col.Add(F("U%lld", k));
    dr.m_busShedColumn.clear(); // taken again with the new columns
    // 10. DC-line segments.
    NetworkNames& nn = dr.m_network;
    // Emptying the inner lists matters because segment positions are appended below; old ones
    // would otherwise stay in front of the new.
    nn.m_dcColumn.assign(std::size_t(data.m_internalDCLineCount), {});
    for (int i = 0; i < data.m_internalDCLineCount; ++i) {
        // A line with a section count of 0 or less still gets one segment. The row part repeats
        // this rule, and the two must agree so that segment s has both a column and a row.
        const int segments = std::max<int>(1, data.InternalDCLineV[std::size_t(i)].m_sections);
        for (int s = 0; s < segments; ++s) {
            const int p = col.Add(F("DC%lld_%lld", i, s));
            col.Add(F("DC%lldP%lld", i, s));
            col.Add(F("DC%lldM%lld", i, s));
            nn.m_dcColumn[std::size_t(i)].push_back(p);
        }
    }
    // 11. Phase shifters.
    nn.m_shifterColumn.assign(std::size_t(data.m_internalShifterCount), -1);
    for (int i = 0; i < data.m_internalShifterCount; ++i) {
        nn.m_shifterColumn[std::size_t(i)] = col.Add(F("PS%lld", i));
        col.Add(F("PS%lldP", i));
        col.Add(F("PS%lldM", i));
    }
    // 12. Wheeling-tariff branches.
    const int W = int(data.m_network.m_layout.m_tariffBranches.size());
    nn.m_tariffColumn.assign(std::size_t(W), -1);
    for (int k = 0; k < W; ++k) {
        // The M column must directly follow the P column: AddTariffFlowRows prices forward with
        // TariffFrom and forward + 1 with TariffTo.
        nn.m_tariffColumn[std::size_t(k)] = col.Add(F("T%lldP", k));
        col.Add(F("T%lldM", k));
    }
    // 13. Interfaces and their ramp steps.
    nn.m_interfaceColumn.assign(std::size_t(data.m_interfaceCount), -1);
    nn.m_interfaceRampColumn.assign(std::size_t(data.m_interfaceCount), -1);
    for (int k = 0; k < data.m_interfaceCount; ++k) {
        const Interface& f = data.InterfaceV[std::size_t(k)];
        nn.m_interfaceColumn[std::size_t(k)] = col.Add(F("I%lldP", k));
        col.Add(F("I%lldM", k));
        if (f.m_usesRampingPenalty) {
            for (int m = 0; m < f.m_rampEntryCount; ++m) {
                // Up and down steps alternate, so with the first position stored, step m has its
                // up column at + 2m and its down column at + 2m + 1; step 3 is at + 6 and + 7. An
                // interface without ramp entries keeps -1.
                const int p = col.Add(F("IRU%lld_%lld", k, m));
                col.Add(F("IRD%lld_%lld", k, m));
                if (m == 0) nn.m_interfaceRampColumn[std::size_t(k)] = p;
            }
        }
    }
    // 14. Monitored lines.
    const auto& monitored = data.m_network.m_layout.m_monitoredLines;
    nn.m_monitoredColumn.assign(monitored.size(), -1);
    for (std::size_t k = 0; k < monitored.size(); ++k) {
        // Both the name and the list index are the place in m_monitoredLines, not the branch
        // index, so a reordered line list needs a new registration.
        nn.m_monitoredColumn[k] = col.Add(F("M%lldP", (long long)k));
        col.Add(F("M%lldM", (long long)k));
    }
    // 15. Contingency check lines, one running counter from 1.
    nn.m_checkLineColumn.assign(data.ContingencyV.size(), {});
    {
        long long counter = 0;
        for (std::size_t ci = 0; ci < data.ContingencyV.size(); ++ci) {
            const Contingency& ct = data.ContingencyV[ci];
            auto& cols = nn.m_checkLineColumn[ci];
            // Sized even for a contingency that is passed over, so that its lines can be looked up
            // and give -1.
            cols.assign(ct.m_checkLines.size(), -1);
            if (!ContingencyOutagesSomething(ct)) continue;
            for (std::size_t f = 0; f < ct.m_checkLines.size(); ++f) {
                // Columns are numbered by this running counter but rows by contingency and line,
                // so the names of one check line differ. If contingency 0 outages nothing, the
                // first line of contingency 1 has column "C1P" and row "CP100". Whether screening
                // selected the line plays no part here.
                ++counter;
                cols[f] = col.Add(F("C%lldP", counter));
                col.Add(F("C%lldM", counter));
            }
        }
    }
    // 16. Nomograms.
    nn.m_nomogramColumn.assign(std::size_t(data.m_nomogramCount), -1);
    for (int k = 0; k < data.m_nomogramCount; ++k) nn.m_nomogramColumn[std::size_t(k)] = col.Add(F("N%lldP", k));
    // 17. Ancillary services.
    if (as) {
        // "<kind> AS: <name>: iG - <j>: iAS - <s> colName: <col>"
        auto asLine = [&](const char* kind, const std::string& name, const char* index, int j, int s, int p) {
            // Reads the name back from the table, so it must be called after the column was added.
            // It then also shows a substitute name if one was given.
            if (debug > 1) {
                LogQuiet(std::string(kind) + " AS: " + name + ": " + index + " - " + std::to_string(j) + ": iAS - " +
                         std::to_string(s) + " colName: " + std::string(ColumnName(data, p)));
            }
        };
        for (int j = 0; j < data.m_thermalCount; ++j) {
            for (int s = 0; s < S; ++s) {
                // The name gives the type first and the unit second, while the positions run type
                // by type within a unit: type 2 of unit 5 is "GA2_5" at m_asColumn + 2. Hydro and
                // pumped storage below follow the same pattern.
                const int p = col.Add(F("GA%lld_%lld", s, j));
                if (s == 0) dr.m_thermal[std::size_t(j)].m_asColumn = p;
                asLine("Thermal", data.TGenV[std::size_t(j)].GeneratorName, "iG", j, s, p);
            }
        }
        for (int j = 0; j < data.m_hydroCount; ++j) {
            for (int s = 0; s < S; ++s) {
                const int p = col.Add(F("HA%lld_%lld", s, j));
                if (s == 0) dr.m_hydro[std::size_t(j)].m_asColumn = p;
                asLine("Hydro", data.HydroGenV[std::size_t(j)].GeneratorName, "iG", j, s, p);
            }
        }
        for (int j = 0; j < data.m_psUnitCount; ++j) {
            for (int s = 0; s < S; ++s) {
                const int p = col.Add(F("PSA%lld_%lld", s, j));
                if (s == 0) dr.m_pumpedStorage[std::size_t(j)].m_asColumn = p;
                asLine("PS", data.PSGenV[std::size_t(j)].GeneratorName, "iG", j, s, p);
            }
        }
        // "<Zone>: <name>: i<A|R|C> - <j>: iAS - <s> colName: <total column>"
        auto zones = [&](std::vector<ZoneDispatch>& z, int count, const char* unserved, const char* total,
                         const char* caption, const char* index, auto nameOf) {
            for (int j = 0; j < count; ++j) {
                for (int s = 0; s < S; ++s) {
                    // Unserved and total columns alternate per type, so type s has them at
                    // m_asColumn + 2s and + 2s + 1. The log line reports the total column, not the
                    // stored one.
                    const int p = col.Add(F(unserved, s, j));
                    const int t = col.Add(F(total, s, j));
                    if (s == 0) z[std::size_t(j)].m_asColumn = p;
                    if (debug > 1) {
                        LogQuiet(std::string(caption) + ": " + nameOf(j) + ": " + index + " - " + std::to_string(j) +
                                 ": iAS - " + std::to_string(s) + " colName: " + std::string(ColumnName(data, t)));
                    }
                }
            }
        };
        zones(dr.m_loadAreas, data.m_loadAreaCount, "SA%lld_%lld", "SAT%lld_%lld", "Area", "iA",
              [&](int j) { return data.LoadAreaV[std::size_t(j)].m_loadAreaName; });
        zones(dr.m_regions, data.m_regionCount, "SR%lld_%lld", "SRT%lld_%lld", "Region", "iR",
              [&](int j) { return data.RegionV[std::size_t(j)].m_regionName; });
        zones(dr.m_combined, data.m_combinedAreaRegionCount, "SC%lld_%lld", "SCT%lld_%lld", "Combined", "iC",
              [&](int j) { return data.CombinedAreaRegionV[std::size_t(j)].m_name; });
        for (int s = 0; s < S; ++s) {
            // The second number of the system column is always 0.
            const int p = col.Add(F("SSys%lld%lld", s + 1, 0));
            if (s == 0) nn.m_systemASColumn = p;
        }
    }
    // 18. Multiple-control-area transactions.
    nn.m_transactionColumn.assign(std::size_t(data.m_multiMarketTransactionCount), -1);
    // Without multiple control areas the transactions keep -1 and take no columns. The matching
    // row block tests the same flag, so the two stay in step.
    if (c.m_multipleControlAreas != 0) {
        for (int k = 0; k < data.m_multiMarketTransactionCount; ++k) {
            nn.m_transactionColumn[std::size_t(k)] = col.Add(F("TR%lld", k));
            col.Add(F("TR%lldP", k));
            col.Add(F("TR%lldM", k));
        }
    }
    // 19. Load areas.
    for (int j = 0; j < data.m_loadAreaCount; ++j) {
        ZoneDispatch& z = dr.m_loadAreas[std::size_t(j)];
        const std::string& name = data.LoadAreaV[std::size_t(j)].m_loadAreaName;
        z.m_shedColumn = col.Add(F("UA%lld", j));
        if (!as) {
            // Start of four neighbouring columns: UAS, UANS, AST and ANST at + 0 to + 3. Nothing
            // may be registered between them.
            z.m_reserveColumn = col.Add(F("UAS%lld", j));
            col.Add(F("UANS%lld", j));
            const int ts = col.Add(F("AST%lld", j));
            const int tn = col.Add(F("ANST%lld", j));
            if (debug > 0) {
                LogQuiet("XA Area TotalSpin: " + name + " : " + std::string(ColumnName(data, ts)));
                LogQuiet("XA Area ToalNonSpin: " + name + " : " + std::string(ColumnName(data, tn)));
            }
        }
        // Stored apart from the reserve columns because it exists in both modes, while the four
        // before it are left out with AS on; an offset from them would not hold.
        z.m_totalGenColumn = col.Add(F("AGT%lld", j));
        if (debug > 0) LogQuiet("XA Area ToalGeneration: " + name + " : " + std::string(ColumnName(data, z.m_totalGenColumn)));
    }
    // 20. Regions and combined areas/regions.
    auto zoneColumns = [&](std::vector<ZoneDispatch>& zs, int count, const char* caption, const char* const* f,
                           auto nameOf) {
        // Expects five formats: f[0] to f[3] are the four reserve columns in the order used for
        // load areas, f[4] is total generation. Load areas have their own loop because they also
        // get a shed column.
        for (int j = 0; j < count; ++j) {
            ZoneDispatch& z = zs[std::size_t(j)];
            const std::string name = nameOf(j);
            if (!as) {
                z.m_reserveColumn = col.Add(F(f[0], j));
                col.Add(F(f[1], j));
                const int ts = col.Add(F(f[2], j));
                const int tn = col.Add(F(f[3], j));
                if (debug > 0) {
                    LogQuiet(std::string("XA ") + caption + " TotalSpin: " + name + " : " + std::string(ColumnName(data, ts)));
                    LogQuiet(std::string("XA ") + caption + " ToalNonSpin: " + name + " : " +
                             std::string(ColumnName(data, tn)));
                }
            }
            z.m_totalGenColumn = col.Add(F(f[4], j));
            if (debug > 0) {
                LogQuiet(std::string("XA ") + caption + " ToalGeneration: " + name + " : " +
                         std::string(ColumnName(data, z.m_totalGenColumn)));
            }
        }
    };
    {
        const char* rf[5] = {"URS%lld", "URNS%lld", "RST%lld", "RNST%lld", "RGT%lld"};
        const char* cf[5] = {"UCS%lld", "UCNS%lld", "CST%lld", "CNST%lld", "CGT%lld"};
        zoneColumns(dr.m_regions, data.m_regionCount, "Region", rf,
                    [&](int j) { return data.RegionV[std::size_t(j)].m_regionName; });
        zoneColumns(dr.m_combined, data.m_combinedAreaRegionCount, "Combined", cf,
                    [&](int j) { return data.CombinedAreaRegionV[std::size_t(j)].m_name; });
    }
    // 21. Thermal ramp slack and ramping-rate penalty curve.
    if (c.m_rampConstraint) {
        for (int j = 0; j < data.m_thermalCount; ++j) {
            ThermalDispatch& t = dr.m_thermal[std::size_t(j)];
            // The N column follows at + 1. The curve's start is stored separately because only
            // units with a ramping penalty have one, which makes a unit take 2 or 16 columns here.
            t.m_rampPlusColumn = col.Add(F("RP%lldP", j));
            col.Add(F("RP%lldN", j));
            if (data.TGenV[std::size_t(j)].m_useRampingPenalty) {
                // Seven steps with up and down alternating, so step h has its RU column at
                // m_rampCurveColumn + 2h and its RD column right after it.
                for (int h = 0; h < 7; ++h) {
                    const int p = col.Add(F("RU%lldG%lld", j, h));
                    col.Add(F("RD%lldG%lld", j, h));
                    if (h == 0) t.m_rampCurveColumn = p;
                }
            }
        }
    }

    // ---- Rows ----
    nn.m_tariffRow.assign(std::size_t(W), -1);
    // Row positions count from 0 again in their own table. Row k and column pair k belong to the
    // same tariff branch, as both loops run over the same W entries.
    for (int k = 0; k < W; ++k) nn.m_tariffRow[std::size_t(k)] = row.Add(F("T%lld", k));
    nn.m_interfaceRow.assign(std::size_t(data.m_interfaceCount), -1);
    nn.m_interfaceRampRow.assign(std::size_t(data.m_interfaceCount), -1);
    for (int k = 0; k < data.m_interfaceCount; ++k) {
        const Interface& f = data.InterfaceV[std::size_t(k)];
        if (debug > 1) LogQuiet("XA Interface: " + f.m_interfaceName + ":   " + std::to_string(k));
        // The IM row must follow the IP row directly, since only the first is stored. The ramp
        // rows after them alternate like the ramp columns: entry m at + 2m and + 2m + 1.
        nn.m_interfaceRow[std::size_t(k)] = row.Add(F("IP%lld", k));
        row.Add(F("IM%lld", k));
        if (f.m_usesRampingPenalty) {
            for (int m = 0; m < f.m_rampEntryCount; ++m) {
                const int p = row.Add(F("IUp%lld_%lld", k, m));
                row.Add(F("IDn%lld_%lld", k, m));
                if (m == 0) nn.m_interfaceRampRow[std::size_t(k)] = p;
            }
        }
    }
    nn.m_monitoredRow.assign(monitored.size(), -1);
    for (std::size_t k = 0; k < monitored.size(); ++k) {
        if (debug > 1) {
            const int b = monitored[k].m_branchIndex;
            const Branch* br = (b >= 0 && std::size_t(b) < data.BranchV.size()) ? &data.BranchV[std::size_t(b)] : nullptr;
            LogQuiet("XA MonitoredLine: " + std::to_string(b) + "  " + (br ? std::to_string(br->FromBus) : "") +
                     " - " + (br ? std::to_string(br->ToBus) : "") + " - " + (br ? br->CKT : "") + ":   " +
                     std::to_string(k));
        }
        nn.m_monitoredRow[k] = row.Add(F("MP%lld", (long long)k));
        row.Add(F("MM%lld", (long long)k));
    }
    nn.m_checkLineRow.assign(data.ContingencyV.size(), {});
    for (std::size_t ci = 0; ci < data.ContingencyV.size(); ++ci) {
        const Contingency& ct = data.ContingencyV[ci];
        auto& rows = nn.m_checkLineRow[ci];
        // As with the columns, a contingency that outages nothing gets a full list of -1 instead
        // of an empty one.
        rows.assign(ct.m_checkLines.size(), -1);
        if (!ContingencyOutagesSomething(ct)) continue;
        for (std::size_t f = 0; f < ct.m_checkLines.size(); ++f) {
            const long long number = 100LL * (long long)ci + (long long)f;
            if (debug > 1) {
                const int b = ct.m_checkLines[f].m_elementIndex;
                const std::string checked = (ct.m_checkLines[f].CheckLineType == 1 && b >= 0 &&
                                             std::size_t(b) < data.BranchV.size())
                                                ? data.BranchV[std::size_t(b)].m_nameKey
                                                : std::to_string(b);
                LogQuiet("XA Contingency " + ct.Name + "   " + checked + ":   " + std::to_string(number));
            }
            rows[f] = row.Add(F("CP%lld", number));
            row.Add(F("CM%lld", number));
        }
    }
    nn.m_nomogramRow.assign(std::size_t(data.m_nomogramCount), -1);
    for (int k = 0; k < data.m_nomogramCount; ++k) {
        if (debug > 1) LogQuiet("XA Nomogram " + data.NomogramV[std::size_t(k)].m_name + ":   " + std::to_string(k));
        nn.m_nomogramRow[std::size_t(k)] = row.Add(F("NM%lld", k));
    }
    if (as) {
        auto zoneRows = [&](std::vector<ZoneDispatch>& z, int count, const char* req, const char* total) {
            for (int j = 0; j < count; ++j) {
                for (int s = 0; s < S; ++s) {
                    // Rows pair up like the zone columns: for type s the first row is at m_asRow +
                    // 2s and the total row at + 2s + 1.
                    const int p = row.Add(F(req, s, j));
                    row.Add(F(total, s, j));
                    if (s == 0) z[std::size_t(j)].m_asRow = p;
                }
            }
        };
        zoneRows(dr.m_loadAreas, data.m_loadAreaCount, "RA%lld_%lld", "RTA%lld_%lld");
        zoneRows(dr.m_regions, data.m_regionCount, "RR%lld_%lld", "RTR%lld_%lld");
        zoneRows(dr.m_combined, data.m_combinedAreaRegionCount, "RC%lld_%lld", "RTC%lld_%lld");
        // The order in this array fixes the offsets: GN is at m_asRow, GX at + 1, and so on to GH
        // at + 7. Inserting or swapping an entry moves the rows behind it.
        const char* g[8] = {"GN%lld", "GX%lld", "GR%lld", "GD%lld", "GU%lld", "GS%lld", "GF%lld", "GH%lld"};
        for (int j = 0; j < data.m_thermalCount; ++j) {
            for (int k = 0; k < 8; ++k) {
                const int p = row.Add(F(g[k], j));
                if (k == 0) dr.m_thermal[std::size_t(j)].m_asRow = p;
            }
        }
        // "HD" also names the hydro output columns; this is no repeat, because rows are checked
        // against rows only.
        const char* h[8] = {"HN%lld", "HX%lld", "HR%lld", "HD%lld", "HU%lld", "HS%lld", "HF%lld", "HQ%lld"};
        for (int j = 0; j < data.m_hydroCount; ++j) {
            for (int k = 0; k < 8; ++k) {
                const int p = row.Add(F(h[k], j));
                if (k == 0) dr.m_hydro[std::size_t(j)].m_asRow = p;
            }
        }
        const char* ps[8] = {"PSN%lld", "PSX%lld", "PSR%lld", "PSD%lld", "PSU%lld", "PSS%lld", "PSF%lld", "PSQ%lld"};
        for (int j = 0; j < data.m_psUnitCount; ++j) {
            for (int k = 0; k < 8; ++k) {
                const int p = row.Add(F(ps[k], j));
                if (k == 0) dr.m_pumpedStorage[std::size_t(j)].m_asRow = p;
            }
        }
    }
    nn.m_transactionRow.assign(std::size_t(data.m_multiMarketTransactionCount), -1);
    if (c.m_multipleControlAreas != 0) {
        for (int k = 0; k < data.m_multiMarketTransactionCount; ++k) {
            nn.m_transactionRow[std::size_t(k)] = row.Add(F("TRP%lld", k));
            row.Add(F("TRM%lld", k));
        }
    }
    nn.m_dcRow.assign(std::size_t(data.m_internalDCLineCount), {});
    for (int i = 0; i < data.m_internalDCLineCount; ++i) {
        const int segments = std::max<int>(1, data.InternalDCLineV[std::size_t(i)].m_sections);
        const int b = data.InternalDCLineV[std::size_t(i)].m_branchIndex;
        for (int s = 0; s < segments; ++s) {
            if (debug > 1) LogQuiet("XA DC " + BranchText(data, b) + ":    " + std::to_string(i));
            // Three rows per segment with the first stored; the rows ending in _1 and _2 are at +
            // 1 and + 2. These names reach the width limit early: "DC100_10_1" just fits in 10
            // characters, while "DC100_100_1" would get a substitute.
            nn.m_dcRow[std::size_t(i)].push_back(row.Add(F("DC%lld_%lld", i, s)));
            row.Add(F("DC%lld_%lld_1", i, s));
            row.Add(F("DC%lld_%lld_2", i, s));
        }
    }
    nn.m_shifterRow.assign(std::size_t(data.m_internalShifterCount), -1);
    for (int i = 0; i < data.m_internalShifterCount; ++i) {
        if (debug > 1) {
            LogQuiet("XA Phase Shifter " + BranchText(data, data.InternalShifterV[std::size_t(i)].m_branchIndex) +
                     ":    " + std::to_string(i));
        }
        nn.m_shifterRow[std::size_t(i)] = row.Add(F("PS%lld", i));
    }
    nn.m_parallelShifterRow.assign(std::size_t(data.m_parallelShifterCount), -1);
    for (int i = 0; i < data.m_parallelShifterCount; ++i) {
        if (debug > 1) {
            const ParallelShifterPair& p = data.ParallelShifterV[std::size_t(i)];
            LogQuiet("XA Parallel Phase Shifter " + std::to_string(p.m_first) + " - " + std::to_string(p.m_second) +
                     ":    " + std::to_string(i));
        }
        nn.m_parallelShifterRow[std::size_t(i)] = row.Add(F("PSRA%lld", i));
    }
    if (c.m_rampConstraint) {
        for (int j = 0; j < data.m_thermalCount; ++j) {
            // The RPE row sits at + 1. These rows exist under the same flag as the ramp slack
            // columns, so a unit has both or neither.
            dr.m_thermal[std::size_t(j)].m_rampRow = row.Add(F("RP%lld", j));
            row.Add(F("RPE%lld", j));
        }
    }
    if (!as) {
        for (int j = 0; j < data.m_thermalCount; ++j) {
            // One pair per unit, with the RR2_ row at + 1; hydro and pumped-storage units get the
            // same kind of pair further down. With AS on, the eight rows per unit registered above
            // take this place.
            dr.m_thermal[std::size_t(j)].m_reserveRow = row.Add(F("RR_%lld", j));
            row.Add(F("RR2_%lld", j));
        }
    }
    // Mirrors the zone columns: four neighbouring reserve rows with AS off, then the total
    // generation row in both modes. Here load areas can share the code with regions and combined
    // zones, as they have no extra row.
    auto zoneTotalRows = [&](std::vector<ZoneDispatch>& zs, int count, const char* const* f) {
        for (int j = 0; j < count; ++j) {
            ZoneDispatch& z = zs[std::size_t(j)];
            if (!as) {
                z.m_reserveRow = row.Add(F(f[0], j));
                row.Add(F(f[1], j));
                row.Add(F(f[2], j));
                row.Add(F(f[3], j));
            }
            z.m_totalGenRow = row.Add(F(f[4], j));
        }
    };
    if (!as) {
        for (int j = 0; j < data.m_hydroCount; ++j) {
            dr.m_hydro[std::size_t(j)].m_reserveRow = row.Add(F("HYRR_%lld", j));
            row.Add(F("HYRR2_%lld", j));
        }
        for (int j = 0; j < data.m_psUnitCount; ++j) {
            dr.m_pumpedStorage[std::size_t(j)].m_reserveRow = row.Add(F("PSRR_%lld", j));
            row.Add(F("PSRR2_%lld", j));
        }
    }
    {
        const char* af[5] = {"ARS%lld", "ARNS%lld", "ARST%lld", "ARNST%lld", "ARGT%lld"};
        const char* rf[5] = {"RRS%lld", "RRNS%lld", "RRST%lld", "RRNST%lld", "RRGT%lld"};
        const char* cf[5] = {"CRS%lld", "CRNS%lld", "CRST%lld", "CRNST%lld", "CRGT%lld"};
        zoneTotalRows(dr.m_loadAreas, data.m_loadAreaCount, af);
        zoneTotalRows(dr.m_regions, data.m_regionCount, rf);
        zoneTotalRows(dr.m_combined, data.m_combinedAreaRegionCount, cf);
    }
    for (int j = 0; j < data.m_caesCount; ++j) {
        if (debug > 1) LogQuiet("XA Compressed Air Energy Storage Generator (Row): " +
                                data.CAESV[std::size_t(j)].GeneratorName + ":   Row" + std::to_string(j));
        dr.m_caes[std::size_t(j)].m_row = row.Add(F("CAES%lld", j));
    }

    // Only the compact layout may lower the column limit. With a limit of 500 and 320 registered
    // columns it becomes 320, while the full layout keeps 500; with 620 registered, both end at
    // 620. The row limit is not lowered in either layout.
    if (s_compactLP) lp.MaxNumCols = col.Size();
    // The tables grow to what was registered; the model limits follow.
    lp.MaxNumCols = std::max(lp.MaxNumCols, col.Size());
    lp.MaxNumRows = std::max(lp.MaxNumRows, row.Size());
    // There is no failing path: a name that is too long or repeated shows up as a warning in the
    // log, not in the result.
    return 0;
}
