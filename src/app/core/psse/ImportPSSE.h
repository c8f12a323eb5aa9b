// Import of a PSS/E RAW power-flow file (versions 26, 30 and 32; version-33
// files read through the version-32 layout: their extra trailing fields lie
// beyond what is split, and the sections after the last one read are not
// read) into the network and generator model of the open case, the re-read of
// such a file into the raw record tables NT_* alone, and the raw record
// tables' section store.
//
// One object per run: the state of a run (source, backup, log, system MVA
// base, star bus number) belongs to the object, never to the program.
#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "common/db/Value.h"

namespace tq::exchange {

struct ExchangeContext;
struct RawBranchLayout;
class RowWriter;

enum class RawVersion { V26, V30, V32 };

// "26", "30", "32" (or with a leading "V"); nullopt for anything else.
std::optional<RawVersion> ParseRawVersion(const std::string& text);

// File names of the RAW exchange in the case folder.
inline constexpr const char* kPsseLogName = "ImportPSSELog.txt";
inline constexpr const char* kPsseBackupName = "TempAAAImportedPSSE.raw";

// The checks the import menu makes before it starts an import: the path is
// not the backup file of the case folder, and the first record holds IC 0 and
// a system base above 0. Returns the message to show, or nullopt when the
// file may be imported. baseMVA receives SBASE when the file passes.
std::optional<std::string> CheckRawBaseCase(const ExchangeContext& context, const std::string& path,
                                            float* baseMVA = nullptr);

class ImportPSSE {
public:
    explicit ImportPSSE(ExchangeContext& context);
    ~ImportPSSE();

    // Builds the network of the case from the file. Returns the number of
    // warnings written to ImportPSSELog.txt, 0 after an error (shown as
    // "ImportPSSERAW: <file>, line <n>[, field <k>]: <description>"; Failed()
    // tells it apart from a clean run). A revision on the identification line
    // other than 26 and 29 to 33 is refused (unless ForceVersion), as is a
    // record that names a bus the bus section does not list. The run is one change of the case: after an
    // error (also one a section reported and went on from) the case's tables
    // and the log and backup files are as they were before.
    int ImportPSSERAW(const std::string& path, const std::string& version);

    // Refills only the raw record tables from the file ("V26" or "V30"; a
    // file of revision 31 to 33 is read with the version-32 layout).
    void SavePSSERawNonTQInfo(const std::string& path, const std::string& version);

    // The version passed to the runs is read whatever revision the file's
    // first line gives (else a revision the import does not read is refused).
    void ForceVersion(bool on) { m_forced = on; }

    // A bus number the bus section gives again does not refuse the file: the
    // bus keeps the first record's row, and every later record of it is kept
    // in RepeatedBuses (for the update, which follows each record).
    void KeepRepeatedBuses(bool on) { m_keepRepeated = on; }
    struct RepeatedBus {
        std::int32_t bus = 0;
        db::Params values;  // as the bus section's row: BusID, Name, ... PZLMPWeight[, GL, BL]
    };
    const std::vector<RepeatedBus>& RepeatedBuses() const { return m_repeated; }

    bool Failed() const { return m_failed; }
    // True when the run's changes were kept: after a clean run, or when only
    // a file of the run could not be put in place after the commit.
    bool Changed() const { return m_changed; }
    const std::string& ErrorMessage() const { return m_error; }
    int WarningCount() const { return m_log.Count(); }
    float SystemMVABase() const { return m_systemMVABase; }
    std::int32_t StarBusNumber() const { return m_starBusNumber; }
    // The revision read from line 1 (else the version asked for).
    const std::string& Revision() const { return m_revision; }

    // A section of the file as the run handles it (order tables in the .cpp).
    enum class Step;

private:
    void OpenFiles(const std::string& path);
    void CloseFiles();
    // The end of a run that read every section (a section that reported its
    // own error and let the run go on included): commits the case change and
    // returns the warning count; a failed commit rolls it back (returns 0).
    int Finish(const std::string& prefix);
    int Abandon(const std::string& prefix, const std::string& description);
    // "<file>, line <n>: " (just "<file>: " before the first line).
    std::string Where() const;
    // The message of an error that ended the run: where, with the field of a
    // text that stands where a number must, and the error.
    std::string WhereFailed(const std::exception& e) const;
    void Fail(const std::string& prefix, const std::string& description);
    void Progress(const std::string& text, std::int64_t count);
    bool ReadRecord(std::string& line);  // false at the section's end line
    void StartBranchNumbering();
    std::int32_t NextBranchID() { return ++m_nextBranchID; }
    void RunSteps(const Step* steps, std::size_t count);

    // How field k of a record names a bus: the bus of a load, generator or
    // shunt (a bus of the bus section), an end of a branch (its absolute value
    // a bus; a negative number marks the metered end), a bus that may be none
    // (0). A bus that is not in the bus section ends the run naming the field
    // and its line (0: the line read last). A bus a record regulates or
    // measures from afar (a generator's IREG, a switched shunt's SWREM) plays
    // no part in a DC study and is kept as read, unchecked. The re-read, which
    // reads no bus section, checks nothing.
    enum class BusUse { Own, End, Optional };
    void CheckBus(const FieldSet& fields, int k, BusUse use, std::int64_t line = 0);

    // Import sections.
    void ImportCaseIdentification();
    void ImportBus();
    void ImportLoad();
    void SkipFixedShunt();
    void ImportGenerator();
    void ImportBranchV26();
    void ImportXfmrAdj();
    void ImportNonTransformerBranch();
    void ImportLines(const RawBranchLayout& layout, const std::string& status);
    void ImportTransformer();
    void ImportArea();
    void ImportZone();
    void ImportOwner();
    void ImportTwoTerminalDC();
    void SkipSection();
    void ImportMultiTerminalDC();
    void ImportMultiTerminalDCV32();
    // Every line of the section into table; fields ends and optional name
    // buses (CheckBus).
    void StoreRawSection(const char* table, const char* status, std::initializer_list<int> ends = {},
                         std::initializer_list<int> optional = {});

    // Re-read sections.
    void ReadPast(const std::string& status, const std::string& progress);
    void SaveGenerator();
    void SaveBranchV26();
    void SaveXfmrAdj();
    void SaveTransformer();
    void SaveArea();
    void SaveTwoTerminalDC();

    // Shared by the import and the re-read: the lines of one transformer
    // into NT_Transformer (first line already read and split).
    void StoreTransformerLines(RowWriter& rows, const std::string& first, const FieldSet& fields,
                               std::string* lines, int lineCount);

    ExchangeContext& m_context;
    std::unique_ptr<CaseChange> m_change;
    LineSource m_source;
    ImportLog m_log;
    RawVersion m_version = RawVersion::V30;
    std::string m_revision;
    float m_systemMVABase = 0.0f;
    std::int32_t m_starBusNumber = 999999;
    std::int32_t m_nextBranchID = 0;
    std::int32_t m_transformerNumber = 0;
    std::unordered_set<std::int32_t> m_busIDs;
    bool m_forced = false;
    bool m_keepRepeated = false;
    std::vector<RepeatedBus> m_repeated;
    bool m_checkBuses = false;
    bool m_failed = false;
    bool m_changed = false;
    std::string m_error;
};

}  // namespace tq::exchange
