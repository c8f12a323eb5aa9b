// Heat-rate curves, base bids, ramping rate penalties and hourly bid files of
// the thermal units.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "common/CalendarDate.h"
#include "common/OleDateTime.h"
#include "common/Log.h"
#include "common/SplitString.h"
#include "common/db/DbError.h"
#include "engine/core/TQData.h"
#include "common/CaseFiles.h"
#include "engine/dbaccess/DBReader.h"
#include "engine/dbaccess/ReaderSupport.h"
#include "engine/dbaccess/RstBid.h"
#include "engine/dbaccess/RstIOCurve.h"

namespace {

// Nearest value with 6 decimal digits, halves away from zero.
float RoundTo6(float value) {
    // The scaling is done in double because a float holds only about 7 significant digits and
    // would lose the ones being rounded.
    return static_cast<float>(std::round(static_cast<double>(value) * 1e6) / 1e6);
}

// Used for both the heat-rate and the bid recordset, so that the two select by the same conditions
// and can each be compared with the thermal unit count.
std::string ThermalUnitFilter(const TQData& data) {
    // The bus condition carries its own trailing AND, so the filter stays valid when it is left
    // out.
    std::string filter = data.TQControl.m_noBusTypeFilter == 1 ? "" : "Bus.Type <= 3 AND ";
    return filter + "Generator.ServiceStatus <> 0 AND Generator.GeneratorType = 1 AND Region.ExternalSys = 0 AND "
                    "Generator.DevStatus <= " + std::to_string(data.TQControl.m_devStatusLimit);
}

int ThermalPosition(const TQData& data, int key) {
    return LookupKeyIndex(key, data.m_minThermalKey, data.m_maxThermalKey, data.m_thermalKeyIndex);
}

// Works in two passes: the rows are stored on the units first, then the blocks of each unit that
// uses the penalty are checked and completed. It has to run after the heat-rate rows, which supply
// the unit's ramp rates.
int GetRampingRatePenalty(DBReader& reader, TQData* data) {
    EngineRecordset rs(reader.Database());
    if (!OpenRecordsetReported(rs, "SELECT GeneratorKey, Type, Value FROM RampingRatePenalty ORDER BY GeneratorKey, [Type]"))
        return 1;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const int unit = ThermalPosition(*data, static_cast<int>(rs.GetLong("GeneratorKey")));
        if (unit < 0) continue;
        ThermalUnit& t = data->TGenV[unit];
        const float value = static_cast<float>(rs.GetNumber("Value"));
        std::string type = rs.GetFieldValue("Type").AsText();
        // Types are matched without regard to case. The unsigned char parameter matters, because
        // toupper is undefined for negative char values.
        std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
        if (type == "IFUSERAMPINGPENALTY") {
            t.m_useRampingPenalty = value > 0.0f;
            continue;
        }
        struct Key { const char* prefix; std::array<float, 7>* target; };
        for (const Key key : {Key{"RAMPINGBLOCKCAP", &t.m_rampBlockCap}, Key{"RAMPINGUPCOST", &t.m_rampUpCost},
                              Key{"RAMPINGDOWNCOST", &t.m_rampDownCost}}) {
            const std::string prefix = key.prefix;
            // Accepts the keyword followed by exactly one digit from 0 to 6, so RAMPINGUPCOST3
            // sets m_rampUpCost[3]. Other types, such as one ending in 7, are ignored.
            if (type.size() == prefix.size() + 1 && type.compare(0, prefix.size(), prefix) == 0 &&
                type.back() >= '0' && type.back() <= '6')
                (*key.target)[type.back() - '0'] = value;
        }
    }
    rs.Close();

    // Both limits are allowed. A value that is not a number fails both comparisons and so counts
    // as out of range.
    auto inRange = [](float v) { return v >= 0.0f && v <= 100000.0f; };
    for (ThermalUnit& t : data->TGenV) {
        if (!t.m_useRampingPenalty) continue;
        // The table has no rates per block, so every block starts with the unit's own up and down
        // rates.
        t.m_rampUpRates.fill(t.RampUpRate);
        t.m_rampDownRates.fill(t.RampDownRate);
        int n = 0;
        // The count runs to the last positive capacity, and a zero in between still counts as a
        // block: capacities 50, 0 and 30 give 3 blocks.
        for (int k = 0; k < 7; ++k)
            if (t.m_rampBlockCap[k] > 0.0f) n = k + 1;
        t.m_numRampBlocks = n;
        t.m_rampRange = t.MaxCap - t.MinCap;
        float sum = 0.0f;
        std::string failure;
        // Stops at the first bad block, so at most one problem is reported per unit.
        for (int k = 0; k < n && failure.empty(); ++k) {
            const std::string block = std::to_string(k);
            if (!inRange(t.m_rampBlockCap[k])) {
                failure = " Ramping Block Cap " + block + " Block Error!";
                break;
            }
            sum += t.m_rampBlockCap[k];
            if (sum > t.m_rampRange) failure = " Ramping Block Cap " + block + " Block Error! Total Cap is bigger than operating zero!";
            else if (!inRange(t.m_rampUpRates[k])) failure = " Ramping Up Rate " + block + " Block Error!";
            else if (!inRange(t.m_rampDownRates[k])) failure = " Ramping Down Rate " + block + " Block Error!";
            else if (!inRange(t.m_rampUpCost[k])) failure = " Ramping Up Cost " + block + " Block Error!";
            else if (!inRange(t.m_rampDownCost[k])) failure = " Ramping Down Cost " + block + " Block Error!";
        }
        // For a range of 200 MW and blocks of 50 and 80, the sum is 130 and a third block of 70 is
        // added. With all seven blocks in use there is no slot left, so nothing is added.
        if (n < 7 && t.m_rampRange > sum) {
            // The last block covers the rest of the range, with the rates and
            // costs of the block before it (the unit's own ramp rates and no
            // cost when there is none).
            t.m_numRampBlocks = n + 1;
            t.m_rampBlockCap[n] = t.m_rampRange - sum;
            if (n > 0) {
                t.m_rampUpRates[n] = t.m_rampUpRates[n - 1];
                t.m_rampDownRates[n] = t.m_rampDownRates[n - 1];
                t.m_rampUpCost[n] = t.m_rampUpCost[n - 1];
                t.m_rampDownCost[n] = t.m_rampDownCost[n - 1];
            }
        }
        // A bad block is reported with the unit's name but does not stop the load. Only a failed
        // open makes this function return 1.
        if (!failure.empty()) LogError("In Table RampingRatePenalty, Generator " + t.GeneratorName + failure);
    }
    return 0;
}

// Appends one bid per hour of the run to each listed unit, read from the file named in its row.
// Problems with a file are logged and the next row is taken, so the caller gets no result to
// check.
void GetHourlyBidCurve(DBReader& reader, TQData* data) {
    EngineRecordset rs(reader.Database());
    rs.Open("SELECT GenKey, Curve FROM BidHourlyCurve");
    if (rs.IsEOF()) {
        LogInfo("No hourly bid data is found.");
        return;
    }
    const TQControl& control = data->TQControl;
    // The difference of the two dates leaves out one of the end days, so 1 is added back. A run of
    // seven days has a difference of 6 and needs 7 * 24 = 168 values.
    const int days = static_cast<int>(control.m_endDate.ToOleDateTime().Value() - control.m_startDate.ToOleDateTime().Value());
    const int hours = (days + 1) * 24;
    std::unordered_map<int, int> byKey;
    // If two units had the same key, the first would be kept.
    for (std::size_t i = 0; i < data->TGenV.size(); ++i) byKey.emplace(data->TGenV[i].GeneratorKey, static_cast<int>(i));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        const auto found = byKey.find(static_cast<int>(rs.GetLong("GenKey")));
        if (found == byKey.end()) continue;
        std::string path, error;
        const std::string source =
            " Table BidHourlyCurve, column Curve of GenKey " + std::to_string(data->TGenV[found->second].GeneratorKey) + ".";
        if (!ResolveCaseFile(control.m_caseFolder, rs.GetFieldValue("Curve").AsText(), path, error)) {
            LogError(error + source);
            continue;
        }
        CaseTextFile file;
        if (!file.Open(path)) {
            LogError("Can't open file: " + path + source);
            continue;
        }
        ThermalUnit& t = data->TGenV[found->second];
        std::string line;
        file.ReadLine(line);  // header
        bool started = false;
        int lineNumber = 1;
        // The size is tested before the read, so reading stops as soon as the unit has a value for
        // each hour. A shorter file leaves fewer values.
        while (static_cast<int>(t.m_hourlyBid.size()) < hours && file.ReadLine(line)) {
            ++lineNumber;
            std::vector<std::string> fields, date;
            SplitString(fields, line, ",");
            // Lines are skipped until one has the start date of the run, written as month/day/year
            // in its first field. From then on dates are no longer compared, and each line counts
            // as the next hour.
            if (!started) {
                if (!fields.empty()) SplitString(date, fields[0], "/");
                if (date.size() < 3) continue;
                started = std::atoi(date[0].c_str()) == control.m_startDate.GetMonth() &&
                          std::atoi(date[1].c_str()) == control.m_startDate.GetDay() &&
                          std::atoi(date[2].c_str()) == control.m_startDate.GetYear();
                if (!started) continue;
            }
            // The bid is the third field. A line without it ends the file, because skipping it
            // would shift the later hours. Values already read are kept.
            if (fields.size() < 3) {
                LogError("Hourly bid file " + path + " line " + std::to_string(lineNumber) + " has no bid value.");
                break;
            }
            // Text that is not a number is read as 0.
            t.m_hourlyBid.push_back(static_cast<float>(std::atof(fields[2].c_str())));
        }
    }
}

}  // namespace

// Reads the heat-rate curves first, then the base bids, the ramping penalties and the hourly bids.
// Both tables must have as many rows as there are thermal units, otherwise the step ends with 1.
int DBReader::GetIOnBid(TQData* data) {
    RstIOCurve io(Database());
    io.m_strFilter = ThermalUnitFilter(*data);
    io.m_strSort = "Generator.GeneratorKey";
    if (!OpenRecordsetReported(io)) return 1;
    const int ioCount = GetRecordCount(io);
    if (ioCount == 0) {
        LogError(WithDetail("IO Curve table empty.", ThermalRowDetail(Database(), "IOCurve")));
        return 1;
    }
    if (ioCount != data->m_thermalCount) {
        // The detail only makes the message more precise: a row pointing to no thermal unit is
        // named first, and failing that a unit whose rows do not match.
        std::string detail = DanglingReference(Database(), "IOCurve", "GeneratorKey", kThermalKeys, "thermal unit's key");
        if (detail.empty()) detail = UnitRowMismatch(Database(), "IOCurve", "thermal", UnitKeys(data->TGenV));
        LogError(WithDetail("No of IO curves not equal to no of thermal generators.", detail));
        return 1;
    }
    for (; !io.IsEOF(); io.MoveNext()) {
        const int unit = ThermalPosition(*data, io.m_GeneratorKey);
        if (unit < 0) continue;
        ThermalUnit& t = data->TGenV[unit];
        t.NumBlock = static_cast<std::int16_t>(io.m_NumBlock);
        t.CommitmentType = static_cast<std::int16_t>(io.m_CommitmentType);
        t.EstimatedCF = io.m_EstimatedCF;
        t.RampUpRate = static_cast<float>(io.m_RampRate);
        t.RampDownRate = io.m_RampDownRate;
        t.QuickStart = io.m_QuickStart;
        t.SpinMW = static_cast<float>(io.m_SpinMW);
        t.STCAP = static_cast<std::int16_t>(io.m_STCAP);
        t.SummerCapMultiplier = io.m_SummerCapMultiplier;
        t.UseBid = io.m_UseBid;
        t.ReserveTypeProvided = io.m_ReserveTypeProvided;
        // Element 0 is the minimum block and the others are the increments of blocks 2 to 7, so
        // the capacities add up to the unit's total.
        const float caps[7] = {io.m_MinCap, io.m_IncCap2, io.m_IncCap3, io.m_IncCap4, io.m_IncCap5, io.m_IncCap6, io.m_IncCap7};
        const float inputs[7] = {io.m_MinInput, io.m_IncHR2, io.m_IncHR3, io.m_IncHR4, io.m_IncHR5, io.m_IncHR6, io.m_IncHR7};
        for (int k = 0; k < 7; ++k) {
            t.IOCurveCap[k] = RoundTo6(caps[k]);
            t.IOCurveInput[k] = RoundTo6(inputs[k]);
        }
        t.m_minBlockCap = t.IOCurveCap[0];
        float total = 0.0f;
        // A minimum of 100 with increments of 50 and 50 and a NumBlock of 3 gives 200. The limit
        // of 7 keeps the index inside the arrays, and a NumBlock of 0 or less gives a total of 0.
        for (int k = 0; k < std::min<int>(t.NumBlock, 7); ++k) total += t.IOCurveCap[k];
        t.TotalCap = total;
        if (t.QuickStart) {
            t.InitialCommitStatus = 0;
            t.InitialAccumulateCommitHours = -999;
            t.HoursInState = -999;
        }
    }
    io.Close();

    RstBid bid(Database());
    bid.m_strFilter = ThermalUnitFilter(*data);
    bid.m_strSort = "BidCurve.GeneratorKey";
    if (!OpenRecordsetReported(bid)) return 1;
    const int bidCount = GetRecordCount(bid);
    if (bidCount == 0) {
        std::string detail = DanglingReference(Database(), "BidCurve", "GeneratorKey", kThermalKeys, "thermal unit's key");
        if (detail.empty()) detail = UnitRowMismatch(Database(), "BidCurve", "thermal", UnitKeys(data->TGenV));
        LogError(WithDetail("No bid data found in bid table.", detail));
        return 1;
    }
    if (bidCount != data->m_thermalCount) {
        std::string detail = DanglingReference(Database(), "BidCurve", "GeneratorKey", kThermalKeys, "thermal unit's key");
        if (detail.empty()) detail = UnitRowMismatch(Database(), "BidCurve", "thermal", UnitKeys(data->TGenV));
        LogError(WithDetail("No of bidding data not equal to no of thermals.", detail));
        return 1;
    }
    // Sized by the thermal count so that a unit has the same position here as in TGenV. Earlier
    // contents are dropped.
    data->BidModifierV.assign(static_cast<std::size_t>(data->m_thermalCount), BidModifier{});
    for (; !bid.IsEOF(); bid.MoveNext()) {
        const int unit = ThermalPosition(*data, bid.m_GeneratorKey);
        if (unit < 0) continue;
        // The minimum-input bid is kept twice, on the unit and as element 0 of the base bids, so a
        // change to one must reach the other.
        data->TGenV[unit].MinInputBid = bid.m_MinInputBid;
        BidModifier& record = data->BidModifierV[unit];
        record.m_baseBid = {bid.m_MinInputBid, bid.m_Bid2, bid.m_Bid3, bid.m_Bid4, bid.m_Bid5, bid.m_Bid6, bid.m_Bid7};
        record.m_mdtBid = bid.m_MDTBid;
        record.m_mutBid = bid.m_MUTBid;
        record.m_startupCostBid = bid.m_StartupCostBid;
    }
    bid.Close();

    // Placed after the heat-rate loop because it copies RampUpRate and RampDownRate into the
    // blocks.
    if (GetRampingRatePenalty(*this, data) != 0) return 1;
    LogInfo("Data extraction on heat rate and base bid successful.");
    GetHourlyBidCurve(*this, data);
    return 0;
}
