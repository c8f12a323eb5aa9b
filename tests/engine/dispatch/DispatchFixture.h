// Small dispatch cases built in code: a one-bus system with thermal units and
// one bus load, the log captured into a string.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Log.h"
#include "engine/core/TQData.h"
#include "engine/core/TempFolder.h"
#include "engine/dispatch/DispatchLP.h"
#include "engine/lp/XA.h"
#include "engine/lp/XALP.h"

// Captures the log file and the console for the lifetime of the object.
class LogCapture {
public:
    LogCapture() {
        OpenLogFile(m_folder.Path() + "/log.txt");
        SetLogConsole(&m_console);
    }
    ~LogCapture() {
        CloseLogFile();
        SetLogConsole(nullptr);
    }
    std::string Text() {
        FlushLog();
        return m_folder.Read("log.txt");
    }

private:
    TempFolder m_folder;
    std::ostringstream m_console;
};

struct UnitSpec {
    std::string name;
    std::vector<float> blockMW;     // block 0 the minimum
    std::vector<float> blockPrice;  // $/MWh, block 0 unused
    int status = 200;
};

// A one-bus case: the units at bus 1, one bus load of `loadMW`.
inline std::unique_ptr<TQData> OneBusCase(const std::vector<UnitSpec>& units, float loadMW, int hour = 1) {
    auto d = std::make_unique<TQData>();
    TQData& data = *d;
    data.TQControl.m_baseMVA = 100.0f;
    data.TQControl.m_useLossModel = false;
    data.m_year = 2020;
    data.m_month = 1;
    data.m_day = 1;
    data.m_hour = hour;
    data.m_busCount = 1;
    data.BusV.resize(1);
    data.BusV[0].BusID = 1;
    data.BusV[0].m_islandIndex = 0;
    data.m_minBusID = 1;
    data.m_maxBusID = 1;
    data.m_busIndex = {0};
    data.m_thermalCount = int(units.size());
    data.TGenV.resize(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        ThermalUnit& u = data.TGenV[i];
        u.GeneratorName = units[i].name;
        u.GeneratorType = kGenThermal;
        u.BusID = 1;
        u.NumBlock = std::int16_t(units[i].blockMW.size());
        u.InService = true;
    }
    data.m_busLoadCount = 1;
    data.BusLoadV.resize(1);
    data.BusLoadV[0].m_busID = 1;
    data.BusLoadV[0].m_busPosition = 0;
    data.BusLoadV[0].m_p = loadMW;
    SizeDispatchRecords(data);
    for (std::size_t i = 0; i < units.size(); ++i) {
        ThermalDispatch& t = data.m_dispatchRecords.m_thermal[i];
        t.m_commitStatus = units[i].status;
        t.m_blockCount = int(units[i].blockMW.size());
        float total = 0;
        for (std::size_t k = 0; k < units[i].blockMW.size(); ++k) {
            t.m_blockMW[k] = units[i].blockMW[k];
            t.m_blockPrice[k] = units[i].blockPrice[k];
            total += units[i].blockMW[k];
        }
        t.m_minCapacity = units[i].blockMW[0];
        t.m_availableCapacity = total;
    }
    data.m_dispatchRecords.m_busLoads[0].m_dayLoad.fill(loadMW / 100.0f);
    return d;
}

// A second bus (ID 2, position 1) beside the bus of a one-bus case.
inline void AddSecondBus(TQData& data) {
    data.m_busCount = 2;
    data.BusV.resize(2);
    data.BusV[1].BusID = 2;
    data.m_maxBusID = 2;
    data.m_busIndex = {0, 1};
}

// Buses 1 (the reference) to `buses` in place of a case's buses, in one
// island, bus b + 1 at position b with shift-factor column b.
inline void SetBusesInARow(TQData& data, int buses) {
    data.m_busCount = buses;
    data.BusV.resize(std::size_t(buses));
    data.m_busIndex.clear();
    data.m_network.m_layout.m_injectionBuses.clear();
    for (int b = 0; b < buses; ++b) {
        data.BusV[std::size_t(b)].BusID = b + 1;
        data.BusV[std::size_t(b)].m_islandIndex = 0;
        data.BusV[std::size_t(b)].m_injectionColumn = b;
        data.m_busIndex.push_back(b);
        data.m_network.m_layout.m_injectionBuses.push_back(b);
    }
    data.BusV[0].m_isSwing = true;
    data.m_maxBusID = buses;
    data.m_swingBusIndex = 0;
    data.m_network.m_swingBus = 0;
}

// One pass: open, bounds, costs, balance, send, solve, read. Returns the
// first failing step's result.
inline int RunPass(TQData& data, bool dispatchPass) {
    data.m_dispatchMode = dispatchPass;
    if (CallXARCCI(data) != 0) return 1;
    if (SetColumnBounds(data) != 0) return 1;
    if (SetColumnCosts(data) != 0) return 1;
    if (AddSystemEnergyBalance(data) != 0) return 1;
    Finalize(data);
    if (SolveDispatch(data) != 0) return 1;
    return GetDispResults(data);
}

inline double Activity(TQData& data, const std::string& name) {
    double v = -12345;
    EXPECT_EQ(XAACTC(*data.xalp, name, &v), 0) << name;
    return v;
}

inline double RowDual(TQData& data, const std::string& name) {
    double v = -12345;
    EXPECT_EQ(XADUALC(*data.xalp, name, &v), 0) << name;
    return v;
}

inline XAVarResult Column(TQData& data, const std::string& name) {
    XAVarResult r;
    EXPECT_EQ(XAVAR(*data.xalp, -2, name, &r), 0) << name;
    return r;
}
