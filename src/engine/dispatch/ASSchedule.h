// ASSchedule: the ancillary-service services a run models (up to six, by
// position in ascending type code), their codes and shortfall penalties, and
// the handle of HourlyAncillaryService.csv. Every data object owns one; the
// main object's schedule opens and closes the file, a copy holds the handle
// without owning it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class TQData;

// Type codes: RDR 0, FDR 1, RUR 2, SR 3, NSR 4, FUR 5 (RDR and FDR down).
inline constexpr const char* kASTypeCodes[6] = {"RDR", "FDR", "RUR", "SR", "NSR", "FUR"};

class ASSchedule {
public:
    // Construction, copy and destruction are inline: every data object holds
    // a schedule, including those of programs without the dispatch.
    ASSchedule() {
        for (int k = 0; k < 6; ++k) ASTypeIndices[k] = m_positionOfType[k] = -1;
    }
    ~ASSchedule() { CloseOutputFile(); }
    ASSchedule(const ASSchedule& other) { *this = other; }
    ASSchedule& operator=(const ASSchedule& other) {
        if (this == &other) return *this;
        if (m_outputFile != other.m_outputFile) CloseOutputFile();
        m_codes = other.m_codes;
        for (int k = 0; k < 6; ++k) {
            m_penalties[k] = other.m_penalties[k];
            ASTypeIndices[k] = other.ASTypeIndices[k];
            m_positionOfType[k] = other.m_positionOfType[k];
        }
        m_numTypes = other.m_numTypes;
        // A copy shares the handle and never closes it.
        if (m_outputFile != other.m_outputFile) m_ownsFile = false;
        m_outputFile = other.m_outputFile;
        return *this;
    }

    // The set-up after loading: 0 done, 1 failed. Switches the model off (with
    // a warning) when no zone enforces a modelled service.
    int Initialize(TQData& data);

    int GetNumASTypes() const { return m_numTypes; }
    int SetNumASTypes(int n);
    const int* GetASTypeIndices() const { return ASTypeIndices; }
    const int* GetASPositionOfType() const { return m_positionOfType; }
    int SetASTypeIndices(const int* codes);
    bool IsRequirementEnforced(const TQData& data) const;

    // The hour's tables: the peak or off-peak requirement slots and offers
    // into the current ones; then every zone's requirement of every modelled
    // service, the units' eligibility and the up services cumulated.
    int UsePeakASData(TQData& data, bool peak) const;
    int CalcASRequirement(TQData& data) const;
    // Before a commitment: the thermal units' awards and every zone record's
    // served amount, price and shortfall to 0.
    int ClearASCap(TQData& data) const;

    // The ancillary-service part of a pass's LP, added once the base model
    // is sent: zone marks, generation totals, supply-total and requirement
    // rows of every zone taking part, shortfall costs, offer columns and the
    // units' capability and ramp rows. 0 done, 1 failed.
    int MakeupAS(TQData& data);
    int MarkASZones(TQData& data);
    int MakeupShortfallCosts(TQData& data) const;
    void MakeupOfferColumns(TQData& data) const;
    void MakeupUnitLimits(TQData& data) const;
    // Read-back of the solved pass: every offer's award credited to the zones
    // it serves, then every zone's price, shortfall, supply and generation
    // totals. 0 done, 1 after a solver error.
    int GetDispResultForAS(TQData& data) const;
    int GetASPriceAndSlack(TQData& data) const;

    int OpenOutputFile(const TQData& data);
    // Closes the file when this schedule owns it; 1 when closing failed.
    // The handle is reset either way.
    int CloseOutputFile() {
        std::FILE* file = m_outputFile;
        const bool owned = m_ownsFile;
        m_outputFile = nullptr;
        m_ownsFile = false;
        if (!file || !owned) return 0;
        if (std::fclose(file) == 0) return 0;
        std::fputs("Error: Can't close file: HourlyAncillaryService.csv. \n", stdout);
        return 1;
    }
    bool HasOutputFile() const { return m_outputFile != nullptr; }

    std::vector<std::string> m_codes;     // by position
    float m_penalties[6] = {};            // by position
    int m_numTypes = 0;
    int ASTypeIndices[6];                 // by position, -1 beyond n
    int m_positionOfType[6];              // by type code, -1 not modelled

private:
    // Zones taking part in each service's rows of the pass being built: one
    // bit per type code, by zone-table row (scratch of MakeupAS, not copied).
    std::vector<unsigned char> m_inModel;
    std::FILE* m_outputFile = nullptr;
    bool m_ownsFile = false;
};
