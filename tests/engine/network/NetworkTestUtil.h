// Small networks built in code and a capture of the engine log for the network
// model's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "TestFiles.h"
#include "common/Log.h"
#include "engine/network/NetworkModel.h"

namespace nettest {

inline int AddBus(NetworkData& net, int id, int type = 1, int area = 0) {
    NetworkBus bus;
    bus.BusID = id;
    bus.Name = "Bus" + std::to_string(id);
    bus.Type = type;
    bus.BaseKV = 230.0f;
    bus.m_loadArea = area;
    const int index = static_cast<int>(net.m_buses.size());
    net.m_buses.push_back(bus);
    net.m_busKey[id] = index;
    if (type == 3) net.m_swingBus = index;
    return index;
}

inline int AddBranch(NetworkData& net, int fromId, int toId, float x, bool monitored = true, const std::string& ckt = "1") {
    Branch br;
    br.BranchID = static_cast<int>(net.m_branches.size()) + 1;
    br.FromBus = fromId;
    br.ToBus = toId;
    br.CKT = ckt;
    br.m_nameKey = std::to_string(fromId) + "_" + std::to_string(toId) + "_" + ckt;
    br.m_fromBusIndex = net.BusIndexOf(fromId);
    br.m_toBusIndex = net.BusIndexOf(toId);
    br.SetReactance(x);
    br.RateA = br.RateB = br.RateC = 100.0f;
    br.m_monitored = monitored ? 1 : 0;
    br.m_recorded = monitored ? 1 : 0;
    const int index = static_cast<int>(net.m_branches.size());
    net.m_buses[static_cast<size_t>(br.m_fromBusIndex)].m_branches.push_back(index);
    net.m_buses[static_cast<size_t>(br.m_toBusIndex)].m_branches.push_back(index);
    net.m_branches.push_back(br);
    return static_cast<int>(net.m_branches.size()) - 1;
}

inline void AddUnit(NetworkData& net, int busId, float maxCap, int kind = kUnitThermal) {
    NetworkUnit unit;
    unit.m_kind = kind;
    unit.m_busIndex = net.BusIndexOf(busId);
    if (unit.m_busIndex >= 0) unit.m_loadArea = net.m_buses[static_cast<size_t>(unit.m_busIndex)].m_loadArea;
    unit.MaxCap = maxCap;
    net.m_units.push_back(unit);
}

inline void AddArea(NetworkData& net, const std::string& name, const std::string& region, bool external = false) {
    NetworkRegion r;
    r.Name = region;
    r.ExternalSys = external ? 1 : 0;
    net.m_regions.push_back(r);
    NetworkLoadArea area;
    area.LoadAreaID = static_cast<int>(net.m_loadAreas.size()) + 1;
    area.Name = name;
    area.m_region = static_cast<int>(net.m_regions.size()) - 1;
    net.m_loadAreas.push_back(area);
}

inline void AddBusLoad(NetworkData& net, int busId, float mw, int area = 0) {
    NetworkBusLoad load;
    load.BusID = busId;
    load.m_busIndex = net.BusIndexOf(busId);
    load.m_loadArea = area;
    load.MW = mw;
    load.m_nilaFactor = 1.0f;
    net.m_buses[static_cast<size_t>(load.m_busIndex)].m_busLoad = static_cast<int>(net.m_busLoads.size());
    net.m_busLoads.push_back(load);
}

// Triangle 1-2-3 plus radial 3-4, bus 1 the swing:
// B (non-swing part) = [[20,-10,0],[-10,25,-10],[0,-10,10]].
// Every bus is price-monitored, so the columns are buses 1..4 then area "North".
// Loads (bus, MW) of the area; by default 50 MW at bus 2 and 150 MW at bus 4.
inline void FourBus(NetworkData& net, const std::vector<std::pair<int, float>>& loads = {{2, 50.0f}, {4, 150.0f}}) {
    AddArea(net, "North", "Region1");
    for (int id = 1; id <= 4; ++id) AddBus(net, id, id == 1 ? 3 : 1);
    for (NetworkBus& bus : net.m_buses) bus.m_priceMonitored = 1;
    AddBranch(net, 1, 2, 0.1f);
    AddBranch(net, 2, 3, 0.1f);
    AddBranch(net, 1, 3, 0.2f);
    AddBranch(net, 3, 4, 0.1f);
    for (const auto& [bus, mw] : loads) AddBusLoad(net, bus, mw);
}

// A contingency tripping the given branches (indexes) and checking others.
inline int AddContingency(NetworkData& net, const std::string& name, std::vector<int> tripped, std::vector<int> checked) {
    Contingency cont;
    cont.ID = static_cast<int>(net.m_contingencies.size()) + 1;
    cont.Name = name;
    cont.m_outagedBranches = tripped;
    for (int b : tripped) cont.m_outagedBranchIds.push_back(net.m_branches[static_cast<size_t>(b)].BranchID);
    cont.m_outageKinds = 2;
    for (int b : checked) {
        ContingencyCheckLine line;
        line.m_elementIndex = b;
        line.m_selected = 1;
        line.CheckLineType = kCheckLineBranch;
        line.Rating = -1.0f;
        cont.m_checkLines.push_back(line);
        cont.m_checkLineIds.push_back(net.m_branches[static_cast<size_t>(b)].BranchID);
    }
    net.m_contingencies.push_back(cont);
    return static_cast<int>(net.m_contingencies.size()) - 1;
}

// Branches of the four-bus network by name.
constexpr int k12 = 0, k23 = 1, k13 = 2, k34 = 3;

// Topology, layout and the start-up shift-factor build (always calculated).
inline void Build(NetworkData& net, const std::string& folder, int threads = 1) {
    net.m_params.m_caseFolder = folder;
    net.m_params.m_flag1001 = 1;
    net.m_params.m_threadCount = threads;
    net.m_sysTopo.Initialize(net);
    PrepareMonitoredElements(net, false, false);
    PrepareInjectionBuses(net, false);
    ASSERT_EQ(BuildGSF(net, 0), 0);
}

// Topology, layout, and an empty table of branch and interface rows.
inline void Prepare(NetworkData& net) {
    net.m_sysTopo.Initialize(net);
    PrepareMonitoredElements(net, false, false);
    PrepareInjectionBuses(net, false);
    net.m_gsf.Resize(net.m_layout.BranchRows() + static_cast<int>(net.m_interfaces.size()),
                     net.m_layout.m_totalColumns);
}

// A connected meshed network: a random spanning tree plus extra branches, every
// bus with a unit (so every bus has a column), bus 1 the swing.
inline void MeshedNetwork(NetworkData& net, int buses, int branches, unsigned seed) {
    std::mt19937 rng(seed);
    AddArea(net, "Area", "Region");
    for (int id = 1; id <= buses; ++id) AddBus(net, id, id == 1 ? 3 : 1);
    auto reactance = [&rng]() { return 0.01f + static_cast<float>(rng() % 1000) / 2000.0f; };
    for (int id = 2; id <= buses; ++id) AddBranch(net, static_cast<int>(1 + rng() % (id - 1)), id, reactance());
    while (static_cast<int>(net.m_branches.size()) < branches) {
        const int a = static_cast<int>(1 + rng() % buses);
        const int b = static_cast<int>(1 + rng() % buses);
        if (a != b) AddBranch(net, a, b, reactance(), true, std::to_string(net.m_branches.size()));
    }
    for (int id = 1; id <= buses; ++id) AddUnit(net, id, 100.0f);
    for (int id = 2; id <= buses; id += 3) AddBusLoad(net, id, 10.0f + static_cast<float>(id % 7));
}

// The engine log of one test, read back as text.
class LogCapture {
public:
    LogCapture() : m_path(std::filesystem::temp_directory_path() / UniqueName("log.txt")) {
        OpenLogFile(m_path.string());
        SetLogConsole(&m_console);
    }
    ~LogCapture() {
        CloseLogFile();
        SetLogConsole(nullptr);
        std::filesystem::remove(m_path);
    }
    std::string Text() const {
        FlushLog();
        return ReadWholeFile(m_path);
    }
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
    // What reached the console.
    std::string Console() const {
        FlushLog();
        return m_console.str();
    }
    static std::string UniqueName(const std::string& suffix) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string("tqnet_") + info->test_suite_name() + "_" + info->name() + "_" + suffix;
    }

private:
    std::filesystem::path m_path;
    std::ostringstream m_console;
};

// A fresh case folder for one test, removed afterwards.
class TempCaseFolder {
public:
    explicit TempCaseFolder(const std::string& suffix = "case")
        : m_dir(std::filesystem::temp_directory_path() / LogCapture::UniqueName(suffix)) {
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    ~TempCaseFolder() {
        std::error_code ignored;  // a folder that cannot be removed is left for the system
        std::filesystem::remove_all(m_dir, ignored);
    }
    // The path, ending with a separator as the case folder does.
    std::string Path() const { return m_dir.string() + "/"; }

private:
    std::filesystem::path m_dir;
};

}  // namespace nettest
