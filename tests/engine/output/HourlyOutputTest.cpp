#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "OutputFixture.h"
#include "engine/elements/LogCapture.h"
#include "common/BinaryWriters.h"
#include "common/results/ResultFileLayout.h"
#include "common/results/ResultFileReader.h"
#include "engine/core/RunFiles.h"
#include "engine/output/writers/HourlyWriters.h"
#include "engine/output/writers/TQOutputAccumulator.h"

using namespace tq::results;

namespace {

void SetAll(bool* flags, int n, bool value) {
    for (int i = 0; i < n; ++i) flags[i] = value;
}

void Select(TQData& d, bool value) {
    ::TQControl& c = d.TQControl;
    SetAll(c.m_outputGenerator, kGeneratorFlags, value);
    SetAll(c.m_outputBus, kBusVariables, value);
    SetAll(c.m_outputBranch, kBranchVariables, value);
    SetAll(c.m_outputContingencyLine, kContingencyVariables, value);
    SetAll(c.m_outputAreaRegionZone, kAreaRegionZoneFlags, value);
}

OutputSelection SelectionOf(const TQData& d) {
    const ::TQControl& c = d.TQControl;
    OutputSelection s;
    std::copy(c.m_outputGenerator, c.m_outputGenerator + kGeneratorFlags, s.generator);
    std::copy(c.m_outputBus, c.m_outputBus + kBusVariables, s.bus);
    std::copy(c.m_outputBranch, c.m_outputBranch + kBranchVariables, s.branch);
    std::copy(c.m_outputContingencyLine, c.m_outputContingencyLine + kContingencyVariables, s.contingency);
    std::copy(c.m_outputAreaRegionZone, c.m_outputAreaRegionZone + kAreaRegionZoneFlags, s.areaRegionZone);
    s.emissionTypes = c.m_numEmissionType;
    s.asTypes = c.m_asTypeCount;
    return s;
}

// One written hour of the fixture under the data object's selection.
struct OneHour {
    OutputFixture f;
    std::unique_ptr<TQOutputAccumulator> acc;

    OneHour(void (*setUp)(TQData&)) {
        TQData& d = f.Data();
        setUp(d);
        acc = std::make_unique<TQOutputAccumulator>(d);
        d.m_outputAccumulator = acc.get();
        d.m_year = 2013;
        d.m_month = 7;
        d.m_day = 15;
        d.m_hour = 14;
        EXPECT_EQ(d.OpenOutputFiles(), 0);
        EXPECT_EQ(d.WriteOutputHeaders(), 0);
    }
    int WriteAndClose() {
        const int written = f.Data().WriteHourlyOutput();
        const int closed = f.Data().CloseOutputFiles();
        return written != 0 || closed != 0 ? 1 : 0;
    }
    // Bytes after the directory of a binary file.
    std::uint64_t HourBytes(ResultFile file, ResultDirectory& dir) {
        std::string error;
        EXPECT_TRUE(ReadResultDirectory(f.Folder().File(ResultFileName(file, 2013, false)),
                                        ResultFileInfoOf(file).directory, dir, error))
            << error;
        return dir.fileBytes - dir.DataOffset();
    }
};

}  // namespace

TEST(HourlyOutput, WithNothingSelectedOnlyTheFixedValuesAreWritten) {
    OneHour h([](TQData& d) { Select(d, false); });
    ASSERT_EQ(h.WriteAndClose(), 0) << h.f.Log();
    ResultDirectory dir;
    EXPECT_EQ(h.HourBytes(ResultFile::HourlyBus, dir), 4u);
    EXPECT_EQ(h.HourBytes(ResultFile::HourlyGenerator, dir), 4u);
    EXPECT_EQ(h.HourBytes(ResultFile::HourlyInterface, dir), 3u * 24u);  // the interface and its two ramp windows
    EXPECT_EQ(h.HourBytes(ResultFile::HourlyNomogram, dir), 16u);
    EXPECT_EQ(h.HourBytes(ResultFile::HourlyShifter, dir), 16u);
    EXPECT_EQ(h.HourBytes(ResultFile::HourlyDCLine, dir), 16u);
    for (ResultFile file : {ResultFile::HourlyBranch, ResultFile::HourlyContingency, ResultFile::HourlyArea,
                            ResultFile::HourlyRegion, ResultFile::HourlyCombinedAreaRegion, ResultFile::HourlyPricingZone,
                            ResultFile::HourlyOwner, ResultFile::HourlySystem, ResultFile::HourlyTransInternalP2P}) {
        EXPECT_EQ(h.HourBytes(file, dir), 0u) << ResultFileInfoOf(file).name;
    }
}

TEST(HourlyOutput, EveryHourRecordHasTheSizeTheReaderExpects) {
    void (*selections[])(TQData&) = {
        [](TQData& d) { Select(d, false); },
        [](TQData& d) {
            Select(d, true);
            d.TQControl.m_numEmissionType = 1;
            d.TQControl.m_asTypeCount = 2;
            d.TQControl.m_asEnabled = true;
        },
        [](TQData& d) {
            Select(d, false);
            d.TQControl.m_outputBus[3] = true;
            d.TQControl.m_outputGenerator[21] = true;
            d.TQControl.m_outputBranch[0] = true;
            d.TQControl.m_outputContingencyLine[2] = true;
            d.TQControl.m_outputAreaRegionZone[25] = true;
            d.TQControl.m_numEmissionType = 2;
            d.TQControl.m_asTypeCount = 3;
        },
    };
    for (auto setUp : selections) {
        OneHour h(setUp);
        const OutputSelection selection = SelectionOf(h.f.Data());
        ASSERT_EQ(h.WriteAndClose(), 0) << h.f.Log();
        for (int i = 0; i < kResultFileCount; ++i) {
            const ResultFileInfo& info = ResultFileInfoAt(i);
            if (info.kind != ResultFileKind::Hourly) continue;
            ResultDirectory dir;
            const std::uint64_t bytes = h.HourBytes(info.file, dir);
            EXPECT_EQ(bytes, RecordBytes(info.file, dir, selection)) << info.name;
        }
    }
    // All 26 unit variables with one emission type and two AS types: 29 values a unit.
    OneHour h(selections[1]);
    ASSERT_EQ(h.WriteAndClose(), 0);
    ResultDirectory dir;
    EXPECT_EQ(h.HourBytes(ResultFile::HourlyGenerator, dir), 4u + 3u * 29u * 4u);
}

TEST(HourlyOutput, CommitmentCodes) {
    struct {
        int status, reason, hourly, statusFile;
    } cases[] = {{200, 121, 121, 1}, {200, 20, 1, 3}, {200, 10, 1, 2}, {100, 10, 0, 0}, {200, 0, 1, 1}, {200, 150, 150, 9}};
    for (const auto& c : cases) {
        EXPECT_EQ(HourlyCommitmentCode(c.status, c.reason, false, false), c.hourly) << c.reason;
        EXPECT_EQ(CommitCodeOf(c.status, c.reason), c.statusFile) << c.reason;
    }
    EXPECT_EQ(HourlyCommitmentCode(100, 121, true, true), 121);  // committed for ancillary services
}

TEST(HourlyOutput, TheStatusFileHourLine) {
    OutputFixture f;
    TQData& d = f.Data();
    // Three recorded thermal units: reason 10, uncommitted, reason 0.
    d.TGenV[1].SaveToBinary = true;
    d.TGenV.push_back(d.TGenV[0]);
    TQOutputAccumulator acc(d);
    d.m_outputAccumulator = &acc;
    acc.m_units[kUnitThermal][0].m_status = 200;
    acc.m_units[kUnitThermal][0].m_commitReason = 10;
    acc.m_units[kUnitThermal][1].m_status = 100;
    acc.m_units[kUnitThermal][2].m_status = 200;
    RunFiles files;
    d.m_runFiles = &files;
    std::vector<int> positions;
    ASSERT_EQ(files.CommitStatus().Open(d.TQControl.m_caseFolder, "0", CalendarDate(2012, 1, 1),
                                        CalendarDate(2012, 12, 31), {}, positions),
              0);
    d.m_year = 2012;
    d.m_month = 7;
    d.m_day = 15;
    d.m_hour = 14;
    WriteCommitmentRecord(d);
    const std::string name = files.CommitStatus().FileName();
    files.CloseAll();
    const std::string text = f.Folder().Read(name.substr(f.Folder().Path().size()));
    EXPECT_NE(text.find("\r\n15-7-2012-14:2,0,1,\r\n"), std::string::npos) << text;
}

TEST(HourlyOutput, MultiMarketTransactionRows) {
    OneHour h([](TQData& d) {
        Select(d, false);
        d.TQControl.m_multipleControlAreas = 1;
        MultiMarketTransaction t;
        t.m_flow = 0.5f;
        t.m_amountMin = 0.0f;
        t.m_amountMax = 100.0f;
        t.m_contractPrice = 25.0f;
        t.m_wheelingCharge = 1.5f;
        t.m_active = true;
        d.MultiMarketTransactionV.push_back(t);
    });
    h.f.Data().m_year = 2012;
    ASSERT_EQ(h.WriteAndClose(), 0);
    const std::string csv = h.f.Read(ResultFileName(ResultFile::HourlyTransMultiMarket, 2013, false));
    EXPECT_NE(csv.find("\"07/15/2012\",\"13\",\"   1\",\"     50.00\",\"      0.00\",\"    100.00\",\"     25.00\","
                       "\"      1.50\",\"ACTIVE\"\r\n"),
              std::string::npos)
        << csv;
}

TEST(HourlyOutput, EndOfHourUnitUpdatesRunWhateverIsRecorded) {
    OneHour h([](TQData& d) {
        Select(d, false);  // no unit variable selected
        d.TQControl.m_outputAreaRegionZone[20] = true;
        EnergyStorageUnit storage;
        storage.m_ownerPositions = {0};
        storage.m_ownerShares = {50.0f};
        storage.SaveToBinary = false;
        d.EnergyStorageV.push_back(storage);
        CAESUnit caes;
        caes.m_output = -0.5f;
        caes.m_ownerPositions = {0};
        caes.m_ownerShares = {100.0f};
        d.CAESV.push_back(caes);
        HydroUnit hydro = d.HydroGenV[0];
        hydro.m_output = 0.25f;
        d.HydroGenV[0] = hydro;
    });
    TQOutputAccumulator& acc = *h.acc;
    acc.m_units[kUnitEnergyStorage][0].m_storageValue = 8.0f;
    UnitHour& caes = acc.m_units[kUnitCAES][0];
    caes.m_lmp = 20.0f;
    caes.m_chargingFactor = 0.8f;
    caes.m_priceCap = 50.0f;
    UnitHour& hydro = acc.m_units[kUnitHydro][0];
    hydro.m_scheduledOutput = 0.5f;
    hydro.m_previousBankedEnergy = 0.1f;
    hydro.m_spillage = 3.0f;
    ASSERT_EQ(h.WriteAndClose(), 0) << h.f.Log();
    // Owner position 20 carries half the storage value; the value is then reset.
    ResultDirectory dir;
    const std::string bytes = h.f.Read(ResultFileName(ResultFile::HourlyOwner, 2013, false));
    std::string error;
    ASSERT_TRUE(ParseResultDirectory(bytes, DirectoryKind::Owner, "owner", dir, error)) << error;
    std::vector<float> values;
    ASSERT_TRUE(ReadRecord(bytes, dir, 4, 0, values, error)) << error;
    EXPECT_FLOAT_EQ(values[0], 4.0f);
    EXPECT_EQ(acc.m_units[kUnitEnergyStorage][0].m_storageValue, 0.0f);
    // Compressing 50 MW at 20 $/MWh: cost 1000 $, stored 40 MWh, average 25.
    EXPECT_FLOAT_EQ(caes.m_storedEnergyCost, 1000.0f);
    EXPECT_FLOAT_EQ(caes.m_storedEnergy, 40.0f);
    EXPECT_FLOAT_EQ(caes.m_averageStoredEnergyPrice, 25.0f);
    EXPECT_FLOAT_EQ(hydro.m_bankedEnergy, 0.35f);
    EXPECT_EQ(hydro.m_spillage, 0.0f);
}

// The units' records of an hour follow one another, each with its own
// emission and ancillary-service values in their places: thermal units emit
// and serve, hydro units serve, virtual bids neither.
TEST(HourlyOutput, EachUnitRecordHoldsItsOwnValues) {
    OneHour h([](TQData& d) {
        Select(d, true);
        d.TQControl.m_numEmissionType = 1;
        d.TQControl.m_asTypeCount = 2;
        d.TQControl.m_asEnabled = true;
    });
    std::array<std::vector<UnitHour>, TQOutputAccumulator::kUnitKinds>& units = h.acc->m_units;
    UnitHour& thermal = units[kUnitThermal][0];
    thermal.m_lmp = 11.0f;
    thermal.m_emissionAmount = {5.0f};
    thermal.m_emissionCost = {6.0f};
    thermal.m_asAward = {1.0f, 2.0f};
    thermal.m_asPrice = {3.0f, 4.0f};
    UnitHour& hydro = units[kUnitHydro][0];
    hydro.m_lmp = 21.0f;
    hydro.m_emissionAmount = {99.0f};  // hydro units write no emissions
    hydro.m_asAward = {7.0f, 8.0f};
    hydro.m_asPrice = {9.0f, 10.0f};
    UnitHour& bid = units[kUnitVirtualBid][0];
    bid.m_lmp = 31.0f;
    bid.m_asAward = {12.0f, 13.0f};  // nor do virtual bids serve
    bid.m_asPrice = {14.0f, 15.0f};
    ASSERT_EQ(h.WriteAndClose(), 0) << h.f.Log();
    ResultDirectory dir;
    ASSERT_EQ(h.HourBytes(ResultFile::HourlyGenerator, dir), 4u + 3u * 29u * 4u);
    const std::string bytes = h.f.Read(ResultFileName(ResultFile::HourlyGenerator, 2013, false));
    const auto value = [&](int unit, int k) {
        const std::size_t at = static_cast<std::size_t>(dir.DataOffset()) + 4u + 4u * static_cast<std::size_t>(29 * unit + k);
        return LoadFloat32LE(reinterpret_cast<const unsigned char*>(bytes.data()) + at);
    };
    const float expected[3][9] = {
        {11, 5, 6, 1, 2, 3, 4, 3, 8},      // price, emission amount and cost, AS served, prices, revenues
        {21, 0, 0, 7, 8, 9, 10, 63, 80},
        {31, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (int u = 0; u < 3; ++u) {
        EXPECT_EQ(value(u, 0), expected[u][0]) << "unit " << u;
        for (int k = 21; k < 29; ++k) EXPECT_EQ(value(u, k), expected[u][k - 20]) << "unit " << u << " value " << k;
    }
}

// A contingency whose tripped generation went above its trip limit (the
// security check cleared its flag and scaled the loss to the limit) gets one
// log line naming each tripped unit with the megawatts it produced; nothing
// else of the hour changes, and the line needs a contingency variable recorded.
TEST(HourlyOutput, ContingencyGeneratorTripLine) {
    struct Case {
        const char* name;
        bool recorded;
        bool exceeded;
        const char* line;  // "" = no trip line in the log
    } cases[] = {
        {"within its limit", true, false, ""},
        {"above its limit", true, true, "Case1 Contingency generator trip at 2013-7-15-14 :  Coal1,90,"
                                        " ABCDEFGHIJKLMNOPQRSTUVWXYZ,60,"},
        {"nothing recorded", false, true, ""},
    };
    std::string resultBytes[2];
    for (const Case& c : cases) {
        LogCapture log;
        OneHour h(c.recorded ? +[](TQData& d) { Select(d, true); } : +[](TQData& d) { Select(d, false); });
        TQData& d = h.f.Data();
        d.m_instanceName = "Case1";
        Contingency& k = d.ContingencyV[0];
        k.m_outagedUnitIndex = {0, 0, 0};
        k.m_outagedUnitKind = {kGenThermal, kGenHydro, 7};  // kind 7 is not on the trip list
        k.m_outagedUnitLoss = {0.6f, 0.4f, 0.1f};
        k.m_outagedUnitExcess = {0.3f, 0.2f, 0.0f};
        d.m_dispatchRecords.m_genLossWithinLimit = {static_cast<std::uint8_t>(c.exceeded ? 0 : 1)};
        ASSERT_EQ(h.WriteAndClose(), 0) << h.f.Log();
        const std::string text = log.File();
        if (*c.line == '\0') {
            EXPECT_EQ(text.find("Contingency generator trip"), std::string::npos) << c.name << "\n" << text;
        } else {
            EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << c.name << "\n" << text;
        }
        if (c.recorded)
            resultBytes[c.exceeded ? 1 : 0] = h.f.Read(ResultFileName(ResultFile::HourlyContingency, 2013, false));
    }
    EXPECT_FALSE(resultBytes[0].empty());
    EXPECT_EQ(resultBytes[0], resultBytes[1]);
}

namespace {

float HourValue(OneHour& h, ResultFile file, std::size_t k) {
    ResultDirectory dir;
    h.HourBytes(file, dir);
    const std::string bytes = h.f.Read(ResultFileName(file, 2013, false));
    const std::size_t at = static_cast<std::size_t>(dir.DataOffset()) + 4u * k;
    EXPECT_LE(at + 4u, bytes.size());
    if (at + 4u > bytes.size()) return 0.0f;
    return LoadFloat32LE(reinterpret_cast<const unsigned char*>(bytes.data()) + at);
}

}  // namespace

// The angle of a phase shifter is its reactance times the shift in radians
// over the branch reactance, in degrees: the hour's shift is a double and
// the angle is computed from it in double; with the previous hour's angle
// kept (parameter 615) the float accumulated shift is used.
TEST(HourlyOutput, PhaseShifterAngleKeepsThePrecisionOfItsShift) {
    const double shift = 0.123456789012345;  // not a float
    const float x = 0.0731f;
    for (bool previousAngle : {false, true}) {
        OneHour h(+[](TQData& d) { Select(d, false); });
        TQData& d = h.f.Data();
        d.TQControl.m_parStartPrevAngle = previousAngle;
        d.BranchV[static_cast<std::size_t>(d.InternalShifterV[0].m_branchIndex)].X = x;
        h.acc->m_shifterShift.assign(1, shift);
        h.acc->m_shifterAccumulatedShift.assign(1, 0.25f);
        ASSERT_EQ(h.WriteAndClose(), 0) << h.f.Log();
        const float accumulated = static_cast<float>(0.25f + shift);
        const float expected = previousAngle ? static_cast<float>(static_cast<float>(x * accumulated * 180.0f) / 3.1415926)
                                             : static_cast<float>(x * shift * 180.0 / 3.1415926);
        EXPECT_EQ(HourValue(h, ResultFile::HourlyShifter, 0), expected) << "parameter 615 " << previousAngle;
        EXPECT_EQ(h.acc->m_shifterAccumulatedShift[0], previousAngle ? accumulated : 0.0f);
    }
    // The double shift gives another float than a shift rounded to float first.
    EXPECT_NE(static_cast<float>(x * shift * 180.0 / 3.1415926),
              x * static_cast<float>(shift) * 180.0f / 3.1415926f);
}

// With the loss model and a loss-reference bus, the bus records of the hour
// carry the delivery factors of the loss reference's second set; the live
// factors are back once the hour is written. Without a reference bus the
// live factors are written.
TEST(HourlyOutput, LossReferenceDeliveryFactorsInTheBusRecord) {
    for (bool reference : {false, true}) {
        OneHour h(+[](TQData& d) {
            Select(d, false);
            d.TQControl.m_outputBus[7] = true;  // "Delivery Factor"
        });
        TQData& d = h.f.Data();
        d.TQControl.m_useLossModel = true;
        d.m_hasAltSwingBus = reference ? 1 : 0;
        NetworkState& second = d.m_network.m_states[1];
        second.m_saved = true;
        second.m_buses.resize(d.BusV.size());
        second.m_loadAreas.resize(d.LoadAreaV.size());
        for (std::size_t b = 0; b < d.BusV.size(); ++b) {
            d.BusV[b].m_deliveryFactor = 0.9f + 0.01f * static_cast<float>(b);
            second.m_buses[b].m_deliveryFactor = 0.8f + 0.01f * static_cast<float>(b);
        }
        // A record built by the yearly sums before the writers run.
        h.acc->BuildBusRecord(nullptr);
        ASSERT_EQ(h.WriteAndClose(), 0) << h.f.Log();
        // Recorded buses 1 and 3 (positions 0 and 2), after the energy price.
        EXPECT_EQ(HourValue(h, ResultFile::HourlyBus, 1), reference ? 0.80f : 0.90f);
        EXPECT_EQ(HourValue(h, ResultFile::HourlyBus, 2), reference ? 0.8f + 0.02f : 0.9f + 0.02f);
        EXPECT_EQ(d.BusV[0].m_deliveryFactor, 0.90f);
        EXPECT_EQ(d.BusV[2].m_deliveryFactor, 0.9f + 0.02f);
    }
}
