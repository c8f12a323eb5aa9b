// Import of a PSLF EPC power-flow file (versions 14 to 18) into the network
// and generator model of the open case: as a new case (the network and unit
// data of the case replaced, default data created after it) or appended to
// the case's records.
//
// One object per run: the run's state (source, backup, log, fields, DC lists)
// belongs to the object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/prompt/Prompt.h"

namespace tq::exchange {

struct ExchangeContext;
class LineRows;
class RowWriter;

inline constexpr const char* kPslfLogName = "ImportPSLFLog.txt";
inline constexpr const char* kPslfBackupName = "TempAAAImportedPSLF.epc";

// One DC line of the file and the converters matched to it.
struct EpcDCLine {
    std::int32_t DCBus1 = 0;
    std::int32_t DCBus2 = 0;
    std::string CKT;
    float R = 0;
    float Length = 0;
    std::int16_t Status = 0;
    std::int32_t RectifierBus = 0;
    std::int32_t InverterBus = 0;
    float MW = 0;
    float KV = 0;
};

struct EpcDCConverter {
    std::int32_t ACBus = 0;
    std::int32_t DCBus = 0;
    std::int16_t ConverterType = 0;
    float MW = 0;
};

class ImportPSLF_Old {
public:
    explicit ImportPSLF_Old(ExchangeContext& context);
    ~ImportPSLF_Old();

    // appendMode: -1 appends to the case, 0 builds a new case. version: "14"
    // to "18". Returns the number of warnings written to ImportPSLFLog.txt (0
    // after an error; Failed() tells that apart from a clean run). The run is
    // one change of the case: after an error (also one a section reported and
    // went on from) the case's tables, log and backup are as they were.
    int ImportPSLFEPC(const std::string& path, int appendMode, const std::string& version);

    bool Failed() const { return m_failed; }
    // True when the run's changes were kept: after a clean run, or when only
    // a file of the run could not be put in place after the commit.
    bool Changed() const { return m_changed; }
    const std::string& ErrorMessage() const { return m_error; }
    int WarningCount() const { return m_log.Count(); }
    double SystemMVABase() const { return m_mvaBase; }

    // The bracketed record count of a section header line; 0 without
    // brackets. Throws ImportError for an unbalanced bracket or a count that
    // is not a whole number.
    static std::int32_t GetSectionCount(const std::string& line);

    // Keeps the text of a reference EPC file in the EPC_* record tables (the
    // tables are emptied first), for the EPC export. version: "16" (files of
    // versions 16 and 17) or "18". Failed() after an error that ended it.
    void SavePSLFEpcRecords(const std::string& path, const std::string& version);

private:
    // The record store's sections (EpcRecordStore.cpp).
    void StoreHeaderLine(std::int32_t& row, const std::string& line);
    void ReadStoreRecord(int count);
    void SaveEpcSection(std::int32_t count, const std::string& group);

    void Fail(const std::string& text, app::MsgIcon icon = app::MsgIcon::None);
    // Starts the run's case change and its staged log and backup.
    void OpenChange();
    // Ends the run: commits when no error was met (true), else rolls back.
    bool FinishChange(const std::string& failText);
    void AbandonChange();
    // Reads one record (lines joined while they end with "/") and splits it
    // into count fields.
    void ReadRecord(int count);
    void SectionError(const std::exception& e);
    // "<file>, line <n>[, field <k>]: <description>" of an error in the record read last.
    std::string WhereFailed(const std::exception& e) const;
    // Field k of the record read last names a bus (a negative number the
    // same bus): one that is not in the case's bus table throws FieldError.
    void Counting(const std::string& text, std::int32_t record, const std::string& suffix);
    std::string Field(int k) const;
    double Num(int k) const;
    std::int32_t Whole(int k) const;

    void ReadHeader();
    void SkipSection(std::int32_t count);
    void ImportBuses(std::int32_t count);
    void ImportAreas(std::int32_t count);
    void ImportZones(std::int32_t count);
    void ImportOwners(std::int32_t count);
    void ImportBranches(std::int32_t count);
    void ReadBranchRecords(std::int32_t count, LineRows& lines, RowWriter& rows, std::int64_t& last);
    void ImportTransformers(std::int32_t count);
    void ImportGenerators(std::int32_t count);
    void ImportLoads(std::int32_t count);
    // The size of a DC list for a section of count records (none for 0 or
    // less); throws for a count no memory could hold.
    static std::size_t DCListSize(std::int32_t count, const std::string& what);
    void ImportDCLines(std::int32_t count);
    void ImportDCConverters(std::int32_t count);
    void CreateDCLineBranches();
    void ShiftAreaZero();
    void ClearForNewCase();

    ExchangeContext& m_context;
    std::unique_ptr<CaseChange> m_change;
    LineSource m_source;
    ImportLog m_log;
    std::string m_line;     // the line or joined record read last
    FieldSet m_fields{92};  // EpcFields
    std::string m_version;
    bool m_append = false;
    double m_mvaBase = 0.0;
    bool m_areaZero = false;
    std::int64_t m_busRowsBefore = 0;
    std::int64_t m_loadRowsBefore = 0;
    std::vector<EpcDCLine> m_dcLines;
    std::vector<EpcDCConverter> m_dcConverters;
    bool m_failed = false;
    bool m_changed = false;
    std::string m_error;
};

}  // namespace tq::exchange
