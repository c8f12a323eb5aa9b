/*
 * Compares the stored reference-bus list with the buses and weights now held in TQData and turns
 * the outcome into recalculation flags on the control block. The count on the first line is tested
 * before any bus row is read, and rows are then matched by position, so the same buses in another
 * order count as a mismatch. The flags are only ever raised here, not cleared, so a recalculation
 * already asked for by the parameters survives a match.
 */
#include "engine/core/ReferenceBusCheck.h"

#include <cmath>
#include <fstream>
#include <string>

#include "common/Log.h"
#include "engine/core/CommandLine.h"
#include "engine/core/TQData.h"
#include "common/OpenForReading.h"

namespace {

bool ReadLine(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    // getline drops only the line feed, so a file with CR LF line ends would otherwise keep a CR
    // on its last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// "<bus> , <weight>": the bus as an integer, the weight as a float.
bool ReadBusLine(std::istream& in, int& bus, float& weight) {
    std::string line;
    if (!ReadLine(in, line)) return false;
    // Without a comma, find gives npos and substr(0, npos) takes the whole line as the bus, while
    // the weight falls back to 0.
    const size_t comma = line.find(',');
    bus = LeadingInt(std::string_view(line).substr(0, comma));
    weight = comma == std::string::npos ? 0.0f : LeadingFloat(std::string_view(line).substr(comma + 1));
    return true;
}

// With the tolerance of 0.01, 0.333 and 0.338 agree, while 0.50 and 0.52 do not.
bool WeightsAgree(float a, float b) { return std::fabs(a - b) <= kReferenceWeightTolerance; }

}  // namespace

ReferenceBusCheckResult CheckReferenceBuses(TQData& data) {
    ReferenceBusCheckResult result;
    ::TQControl& control = data.TQControl;
    FileReader in(control.m_caseFolder + "ReferenceBuses.txt");
    if (!in.is_open()) {
        LogError("Can't open file: ReferenceBuses.txt");
        control.m_recalcLossMatrix = true;
        return result;
    }
    result.m_fileRead = true;

    std::string first;
    ReadLine(in, first);
    const size_t comma = first.find(',');
    const int count = LeadingInt(std::string_view(first).substr(0, comma));
    if (comma != std::string::npos) {
        result.m_storedInjectionBusCount = LeadingInt(std::string_view(first).substr(comma + 1));
    }

    if (control.m_distributedReference) {
        if (count != data.m_distRefBusCount) {
            result.m_mismatch = true;
        } else {
            int bus = 0;
            float weight = 0.0f;
            for (int k = 0; k < count && ReadBusLine(in, bus, weight); ++k) {
                // The size test keeps the index inside the vector, whose length is held apart from
                // m_distRefBusCount; an entry beyond its end counts as different.
                const bool sameBus = k < static_cast<int>(data.m_distRefBusIndex.size()) &&
                                     bus == data.m_distRefBusIndex[static_cast<size_t>(k)];
                const bool sameWeight = k < static_cast<int>(data.m_distRefWeight.size()) &&
                                        WeightsAgree(weight, data.m_distRefWeight[static_cast<size_t>(k)]);
                if (!sameBus || !sameWeight) {
                    result.m_mismatch = true;
                    break;
                }
            }
        }
    } else {
        int bus = 0;
        float weight = 0.0f;
        // The order of the tests matters: ReadBusLine has to fill bus and weight before they are
        // compared, and it is skipped when the count already rules out a single swing bus.
        result.m_mismatch = count != 1 || !ReadBusLine(in, bus, weight) || bus != data.m_swingBusIndex ||
                            !WeightsAgree(weight, 1.0f);
    }

    if (result.m_mismatch) {
        control.m_recalcLossMatrix = true;
        control.m_flag1001 = true;
        control.m_flag1011 = true;
    }
    return result;
}
