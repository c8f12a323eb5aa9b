// The ancillary-service schedule's set-up and its output file.
#include "engine/dispatch/ASSchedule.h"

#include <algorithm>
#include <iostream>

#include "common/Log.h"
#include "common/OpenForWriting.h"
#include "engine/core/TQData.h"

namespace {

// The zones' settings in zone order: load areas, regions, combined areas/regions.
template <class Visit>
void ForZoneSettings(const TQData& data, Visit visit) {
    for (const LoadArea& a : data.LoadAreaV) visit(a);
    for (const Region& r : data.RegionV) visit(r);
    for (const CombinedAreaRegion& c : data.CombinedAreaRegionV) visit(c);
}

}  // namespace

// A count outside 1 to 6 leaves m_numTypes as it was; the per-service arrays hold six slots.
int ASSchedule::SetNumASTypes(int n) {
    if (n < 1 || n > 6) return 1;
    m_numTypes = n;
    return 0;
}

// Fills two inverse tables and reads m_numTypes codes, so the count must be set first. On a fresh
// schedule, codes 0, 2, 3 give ASTypeIndices 0, 2, 3 and positions 0, -1, 1, 2, -1, -1 by type
// code.
int ASSchedule::SetASTypeIndices(const int* codes) {
    int result = 0;
    for (int p = 0; p < m_numTypes; ++p) {
        const int k = codes[p];
        if (k < 0 || k > 5) {
            std::cout << "Ancillary service type wrong, verify ASTypeIndices. Program exit...\n";
            result = 1;
            continue;
        }
        ASTypeIndices[p] = k;
        m_positionOfType[k] = p;
    }
    return result;
}

bool ASSchedule::IsRequirementEnforced(const TQData& data) const {
    bool enforced = false;
    ForZoneSettings(data, [&](const ASAreaSettings& s) {
        // A hit ends the work for the remaining zones too, since enforced is tested before the
        // first service.
        for (int p = 0; p < m_numTypes && !enforced; ++p) {
            const int k = ASTypeIndices[p];
            if (k >= 0 && k < 6 && s.m_asEnforce[k]) enforced = true;
        }
    });
    return enforced;
}

int ASSchedule::Initialize(TQData& data) {
    TQControl& c = data.TQControl;
    if (SetNumASTypes(c.m_asTypeCount) != 0) {
        LogError("The number of ancillary service types must range from 1 to 6");
        return 1;
    }
    if (SetASTypeIndices(c.m_asTypes) != 0) return 1;
    m_codes.clear();
    for (int p = 0; p < m_numTypes; ++p) m_codes.emplace_back(kASTypeCodes[ASTypeIndices[p]]);
    // A run without requirements counts as success: it returns before the penalties are copied,
    // and no file is opened.
    if (!IsRequirementEnforced(data)) {
        c.m_asEnabled = false;
        LogWarning("Ancillary service is disabled, since no requirement is enforced.");
        return 0;
    }
    bool down = false, up = false;
    for (int p = 0; p < m_numTypes; ++p) {
        m_penalties[p] = c.m_asPenalties[p];
        (ASTypeIndices[p] < 2 ? down : up) = true;
    }
    // The flags can only be switched off here. With just SR and NSR modelled, down is false and
    // m_asDownRequired is cleared.
    data.m_asDownRequired = data.m_asDownRequired && down;
    data.m_asUpRequired = data.m_asUpRequired && up;
    return OpenOutputFile(data);
}

int ASSchedule::OpenOutputFile(const TQData& data) {
    // Closes a file left from an earlier set-up, whose handle would otherwise be lost.
    CloseOutputFile();
    // No separator is added, so m_caseFolder has to end with one.
    const std::string path = data.TQControl.m_caseFolder + "HourlyAncillaryService.csv";
    std::string openError;
    m_outputFile = OpenStdioForWriting(path, "w", openError);
    if (!m_outputFile) {
        LogOpenError(openError);
        std::cout << "Error: Can't open file: HourlyAncillaryService.csv. \n";
        return 1;
    }
    m_ownsFile = true;
    std::fputs("Hourly ancillary service price.\n", m_outputFile);
    std::fputs("Hour,", m_outputFile);
    std::fputs("\n", m_outputFile);
    std::fflush(m_outputFile);
    return 0;
}
