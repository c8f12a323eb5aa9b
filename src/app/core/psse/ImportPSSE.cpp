// The RAW import and re-read drivers: section order per version, files,
// errors, and the case identification lines.
#include "app/core/psse/ImportPSSE.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <iterator>

#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/PSSEReader.h"
#include "app/core/psse/RawSections.h"
#include "app/core/psse/RowWriter.h"
#include "common/db/Connection.h"

namespace tq::exchange {

using namespace NetworkDataExIm;

// One value per way of treating a section. A section has more than one name where the import and
// the re-read differ: Bus imports the buses, PastBus only reads past them. Steps such as
// SwitchedShunt serve both. A new value needs a case in RunSteps, whose switch has no default and
// would pass over it without reading the section.
enum class ImportPSSE::Step {
    Bus, Load, FixedShunt, Generator, BranchV26, XfmrAdj, NonTransformerBranch, Transformer, Area, TwoTerminalDC,
    VoltageSourceConverter, SwitchedShunt, ImpedanceCorrection, MultiTerminalDC, MultiTerminalDCV32, MultiSectionLine,
    Zone, InterareaTransfer, Owner, FACTS,
    // The re-read's own steps.
    PastBus, PastLoad, SaveGenerator, SaveBranchV26, SaveXfmrAdj, PastNonTransformerBranch, SaveTransformer,
    SaveArea, SaveTwoTerminalDC, SaveVoltageSourceConverter, PastMultiTerminalDC, PastZone, PastOwner,
};

namespace {

using S = ImportPSSE::Step;

// Sections after the three case identification lines, in file order.
constexpr ImportPSSE::Step kImportV26[] = {
    S::Bus, S::Load, S::Generator, S::BranchV26, S::XfmrAdj, S::Area, S::TwoTerminalDC, S::SwitchedShunt,
    S::ImpedanceCorrection, S::MultiTerminalDC, S::MultiSectionLine, S::Zone, S::InterareaTransfer, S::Owner,
    S::FACTS};
constexpr ImportPSSE::Step kImportV30[] = {
    S::Bus, S::Load, S::Generator, S::NonTransformerBranch, S::Transformer, S::Area, S::TwoTerminalDC,
    S::VoltageSourceConverter, S::SwitchedShunt, S::ImpedanceCorrection, S::MultiTerminalDC, S::MultiSectionLine,
    S::Zone, S::InterareaTransfer, S::Owner, S::FACTS};
// Version 32 has fixed shunts after the loads and switched shunts at the very end. ReadRecord
// tells only that a section has ended, not which one it was, so a step out of place would read
// another section's records.
constexpr ImportPSSE::Step kImportV32[] = {
    S::Bus, S::Load, S::FixedShunt, S::Generator, S::NonTransformerBranch, S::Transformer, S::Area,
    S::TwoTerminalDC, S::VoltageSourceConverter, S::ImpedanceCorrection, S::MultiTerminalDCV32,
    S::MultiSectionLine, S::Zone, S::InterareaTransfer, S::Owner, S::FACTS, S::SwitchedShunt};

// The re-read lists keep the number and order of sections of the import lists, because a section
// that is not wanted must still be read to its end line before the next one can start.
constexpr ImportPSSE::Step kReReadV26[] = {
    S::PastBus, S::PastLoad, S::SaveGenerator, S::SaveBranchV26, S::SaveXfmrAdj, S::SaveArea,
    S::SaveTwoTerminalDC, S::SwitchedShunt, S::ImpedanceCorrection, S::PastMultiTerminalDC, S::MultiSectionLine,
    S::PastZone, S::InterareaTransfer, S::PastOwner, S::FACTS};
constexpr ImportPSSE::Step kReReadV30[] = {
    S::PastBus, S::PastLoad, S::SaveGenerator, S::PastNonTransformerBranch, S::SaveTransformer, S::SaveArea,
    S::SaveTwoTerminalDC, S::SaveVoltageSourceConverter, S::SwitchedShunt, S::ImpedanceCorrection,
    S::PastMultiTerminalDC, S::MultiSectionLine, S::PastZone, S::InterareaTransfer, S::PastOwner, S::FACTS};
constexpr ImportPSSE::Step kReReadV32[] = {
    S::PastBus, S::PastLoad, S::FixedShunt, S::SaveGenerator, S::PastNonTransformerBranch, S::SaveTransformer,
    S::SaveArea, S::SaveTwoTerminalDC, S::SaveVoltageSourceConverter, S::ImpedanceCorrection,
    S::PastMultiTerminalDC, S::MultiSectionLine, S::PastZone, S::InterareaTransfer, S::PastOwner, S::FACTS,
    S::SwitchedShunt};


}  // namespace

// One leading V or v is optional, so "V30", " v30 " and "30" are the same. The rest must match in
// full: "33" gives no version.
std::optional<RawVersion> ParseRawVersion(const std::string& text) {
    std::string t = Trim(text);
    if (!t.empty() && (t[0] == 'V' || t[0] == 'v')) t.erase(0, 1);
    if (t == "26") return RawVersion::V26;
    if (t == "30") return RawVersion::V30;
    if (t == "32") return RawVersion::V32;
    return std::nullopt;
}

// Fills in defaults only for slots left blank between separators. For the record "1,,3" with count
// 4 and defaults for slots 2 and 4, slot 2 takes its default, while slot 4, past the record's end,
// keeps what fields already holds.
void ApplyRawDefaults(const std::string& record, FieldSet& fields, int count,
                      std::initializer_list<std::pair<int, const char*>> defaults) {
    // A designated string slot beyond the record marks every blank slot as
    // the integer 0 and leaves the slots past the record's end empty.
    FieldSet probe(count);
    ParseRecordFields(record, probe, count, count + 1);
    for (const auto& [slot, text] : defaults)
        if (slot > 0 && slot <= count && probe[slot].kind == Field::Kind::Zero)
            fields[slot] = Field{Field::Kind::Text, text};
}

// Only the first character that is not a space counts: "0 / END" and "  0" end a section, while
// "10, 1" and an empty line do not.
bool IsRawEndLine(const std::string& line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first != std::string::npos && line[first] == '0';
}

// Reads only the first line of the file. No value returned means the file is accepted, otherwise
// the text is the reason. baseMVA is written only on acceptance.
std::optional<std::string> CheckRawBaseCase(const ExchangeContext& context, const std::string& path, float* baseMVA) {
    if (IsSameFile(path, context.CaseFile(kPsseBackupName)))
        return std::string("The file is reserved for backup purpose. Please rename it to continue.");
    LineSource source;
    FieldSet fields(2);
    int field = 0;  // the field being read: a value that does not convert is named by it
    try {
        source.Open(path);
        source.SetRawRecords(true);
        ParseRecordFields(source.ReadLine(), fields, 2, 0);
        field = 1;
        if (FieldNumber(fields[1]) != 0) return std::string("The specified file is not a PSSE base case.");
        // A blank system base is the format's 100 MVA.
        field = 2;
        const float sbase = fields[2].IsEmpty() ? 100.0f : FieldSingle(fields[2]);
        // The base must round to at least 1: 0.5 goes to the even 0 and is refused, 0.6 goes to 1
        // and passes.
        if (RoundToLong(sbase) <= 0)
            return std::string("The specified PSSE base case does not have a valid system base MVA.");
        if (baseMVA != nullptr) *baseMVA = sbase;
    } catch (const std::exception& e) {
        if (field == 0) return path + ": " + e.what();
        const std::string what = e.what();
        return path + ", line " + std::to_string(source.LineNumber()) + ", field " + std::to_string(field) + ": " +
               (what == "Overflow" ? "the number '" + fields[field].Text() + "' does not fit its field (Overflow)" : what);
    }
    return std::nullopt;
}

ImportPSSE::ImportPSSE(ExchangeContext& context) : m_context(context) {}
// The log is open on a path staged by m_change, so the files are closed before the change is
// released. Finish and Abandon keep the same order.
ImportPSSE::~ImportPSSE() {
    CloseFiles();
    m_change.reset();
}

void ImportPSSE::OpenFiles(const std::string& path) {
    // The source first: a path that cannot be read changes nothing.
    m_source.Open(path);
    m_source.SetRawRecords(true);
    m_change = std::make_unique<CaseChange>(m_context);
    // Both files go to the paths that Stage returns, so m_change must exist by now. Finish commits
    // the change; Abandon releases it without a commit.
    m_log.Create(m_change->Stage(kPsseLogName));
    m_source.CreateBackup(m_change->Stage(kPsseBackupName));
}

void ImportPSSE::CloseFiles() {
    m_source.Close();
    m_log.Close();
}

std::string ImportPSSE::Where() const {
    if (m_source.LineNumber() == 0) return m_source.Path() + ": ";
    return m_source.Where();
}

namespace {

// The field of a split line whose number does not fit: one too large for any
// number, else for single precision, else for a whole number; 0 when none.
int OverflowingField(const FieldSet& fields, int count) {
    // Three passes, from the largest overflow down. With 3e9 in slot 2 and 1e40 in slot 5, pass 1
    // returns 5; without the 1e40, pass 2 returns 2. Within a pass the lowest slot wins. A 40000
    // that failed only a 16-bit conversion gets through all three, and the result is 0.
    for (int pass = 0; pass < 3; ++pass) {
        for (int k = 1; k <= count; ++k) {
            if (fields[k].IsEmpty()) continue;
            double value = 0;
            try {
                if (!TryParseNumber(fields[k].Text(), value)) continue;
            } catch (const NumberOverflow&) {
                return k;
            }
            // Pass 0 uses no limit and finds only numbers the parser itself refuses. The
            // whole-number limit ends in .5 because 2147483647.5 rounds to the even 2147483648,
            // which 32 bits cannot hold.
            const double limit = pass == 1 ? 3.4028234663852886e38 : 2147483647.5;
            if (pass > 0 && !(std::fabs(value) < limit)) return k;
        }
    }
    return 0;
}

}  // namespace

std::string ImportPSSE::WhereFailed(const std::exception& e) const {
    if (const auto* field = dynamic_cast<const FieldError*>(&e)) {
        const std::int64_t line = field->Line() > 0 ? field->Line() : m_source.LineNumber();
        return m_source.Path() + ", line " + std::to_string(line) + ", field " + std::to_string(field->FieldIndex()) +
               ": " + e.what();
    }
    std::string where = Where();
    // A text where a number stands or a number that does not fit: name its
    // field when the line read last holds it (a record of several lines may
    // hold it on an earlier one).
    const std::string what = e.what();
    // The offending text is cut out of the message that ParseNumber builds, so this lead and the
    // closing part must match its wording, just as "Overflow" must match the range errors. If they
    // drift apart, the error is still reported, but without its field.
    const std::string lead = "Type mismatch: '";
    constexpr int kFields = 64;
    if (m_source.LineNumber() > 0 && what == "Overflow") {
        FieldSet fields(kFields);
        ParseRecordFields(m_source.LastLine(), fields, kFields, 0);
        if (const int k = OverflowingField(fields, kFields); k > 0) {
            where.insert(where.size() - 2, ", field " + std::to_string(k));
            return where + "the number '" + fields[k].Text() + "' does not fit its field (Overflow)";
        }
    }
    if (m_source.LineNumber() > 0 && what.rfind(lead, 0) == 0) {
        const std::size_t close = what.find("' is not a number", lead.size());
        if (close != std::string::npos) {
            const std::string token = what.substr(lead.size(), close - lead.size());
            FieldSet fields(kFields);
            ParseRecordFields(m_source.LastLine(), fields, kFields, 0);
            for (int k = 1; k <= kFields; ++k) {
                if (!fields[k].IsEmpty() && fields[k].Text() == token) {
                    where.insert(where.size() - 2, ", field " + std::to_string(k));
                    break;
                }
            }
        }
    }
    return where + what;
}

// Closes the files before the commit, so the log and the backup are no longer being written when
// Commit runs. The result is the log's count, so 0 can stand for a failure or for an import that
// logged nothing; m_failed tells them apart.
int ImportPSSE::Finish(const std::string& prefix) {
    CloseFiles();
    try {
        m_change->Commit();
    } catch (const std::exception& e) {
        // Committed must be asked before Abandon releases m_change; through it m_changed can be
        // true even though the run is reported as failed.
        m_changed = m_change->Committed();
        return Abandon(prefix, e.what());
    }
    m_change.reset();
    m_changed = true;
    return m_log.Count();
}

// Also reached when OpenFiles failed before m_change was made; the reset then does nothing. The
// change is released before Fail calls the host, so nothing is held while the message is shown.
int ImportPSSE::Abandon(const std::string& prefix, const std::string& description) {
    CloseFiles();
    m_change.reset();
    Fail(prefix, description);
    return 0;
}

void ImportPSSE::Fail(const std::string& prefix, const std::string& description) {
    m_failed = true;
    m_error = prefix + description;
    m_context.host.ShowMessage(m_error);
}

// Only multiples of 100 reach the host: counts 1 to 250 give two updates, at 100 and 200.
void ImportPSSE::Progress(const std::string& text, std::int64_t count) {
    if (count % 100 != 0) return;
    m_context.host.ShowStatus(text + std::to_string(count));
    m_context.host.Yield();
}

// False means the section's end line was read. That line is used up, so the next read already
// belongs to the following section, and a caller must stop at the first false.
bool ImportPSSE::ReadRecord(std::string& line) {
    line = m_source.ReadLine();
    return !IsRawEndLine(line);
}

// Checks a reference against m_busIDs, so the bus section must come first; the re-read switches
// the check off because it only reads past that section. A 0 passes only for Optional. A negative
// number is refused for Own and is otherwise looked up without its sign, so -101 needs bus 101.
void ImportPSSE::CheckBus(const FieldSet& fields, int k, BusUse use, std::int64_t line) {
    if (!m_checkBuses) return;
    const std::int32_t bus = FieldLong(fields[k]);
    if (bus == 0) {
        if (use == BusUse::Optional) return;
        throw FieldError(k, "the record names no bus.", line);
    }
    if (use == BusUse::Own && bus < 0)
        throw FieldError(k, "bus " + std::to_string(bus) + " is not a bus number.", line);
    if (!m_busIDs.count(bus < 0 ? -static_cast<std::int64_t>(bus) : bus))
        throw FieldError(k, "bus " + std::to_string(bus < 0 ? -static_cast<std::int64_t>(bus) : bus) +
                                " is not in the bus section.",
                         line);
}

// Needed because the number conversions turn a blank slot into 0 without an error. Slots are
// tested in the order given, and the first blank one is reported.
void RequireFields(const FieldSet& fields, std::initializer_list<int> slots, std::int64_t line) {
    for (const int k : slots)
        if (fields[k].IsEmpty()) throw FieldError(k, "the field is blank and the format gives it no default.", line);
}

void ImportPSSE::StartBranchNumbering() {
    // Holds the highest BranchID in use, not the next free one. COALESCE makes it 0 for an empty
    // table, where MAX alone gives NULL.
    m_nextBranchID = static_cast<std::int32_t>(
        m_context.db.Scalar("SELECT COALESCE(MAX(BranchID), 0) FROM Branch").AsInt64());
}

// Replaces the network data of the case by the file's. The version and the reserved name are
// checked before OpenFiles, so a refused call stages nothing. From there on an exception leads to
// Abandon and success to Finish. The sections read follow the version passed in; a revision in the
// file's header changes m_revision but not the layout.
int ImportPSSE::ImportPSSERAW(const std::string& path, const std::string& version) {
    m_failed = false;
    m_changed = false;
    m_error.clear();
    const auto parsed = ParseRawVersion(version);
    if (!parsed) {
        Fail("ImportPSSERAW: ", "unknown RAW version '" + version + "' (26, 30 or 32)");
        return 0;
    }
    if (IsSameFile(path, m_context.CaseFile(kPsseBackupName))) {
        Fail("", "The file is reserved for backup purpose. Please rename it to continue.");
        return 0;
    }
    m_version = *parsed;
    m_revision = Trim(version);
    if (!m_revision.empty() && (m_revision[0] == 'V' || m_revision[0] == 'v')) m_revision.erase(0, 1);
    // Bus numbers left from an earlier import on this object would let references to buses that
    // this file does not have pass CheckBus.
    m_busIDs.clear();
    m_repeated.clear();
    m_checkBuses = true;
    m_transformerNumber = 0;
    try {
        OpenFiles(path);
        m_context.host.ShowStatus("Clearing network data of database... ");
        m_context.host.Yield();
        {
            SectionTransaction tx(m_context.db);
            ClearNetworkData(m_context);
        }
        ImportCaseIdentification();
        switch (m_version) {
        case RawVersion::V26: RunSteps(kImportV26, std::size(kImportV26)); break;
        case RawVersion::V30: RunSteps(kImportV30, std::size(kImportV30)); break;
        case RawVersion::V32: RunSteps(kImportV32, std::size(kImportV32)); break;
        }
        m_context.host.ShowStatus("Set default Generator related data...");
        SetDefaultGeneratorData(m_context, &m_log);
        m_context.host.ShowStatus("Set default Area and Region related data...");
        CreateDefaultAreasAndRegions(m_context, &m_log);
        m_context.host.ShowStatus("Set default Emission related data...");
        CreateDefaultEmissionGroups(m_context, &m_log);
    } catch (const std::exception& e) {
        return Abandon("ImportPSSERAW: ", WhereFailed(e));
    }
    return Finish("ImportPSSERAW: ");
}

// Fills the raw record tables again from a RAW file; it clears only those tables, where
// ImportPSSERAW clears the network data. Version 32 cannot be asked for, but a file whose header
// gives it is read in that layout.
void ImportPSSE::SavePSSERawNonTQInfo(const std::string& path, const std::string& version) {
    m_failed = false;
    m_changed = false;
    m_error.clear();
    const auto parsed = ParseRawVersion(version);
    if (!parsed || *parsed == RawVersion::V32) {
        Fail("SavePSSERawNonTQInfo Err: ", "unknown RAW version '" + version + "' (V26 or V30)");
        return;
    }
    if (IsSameFile(path, m_context.CaseFile(kPsseBackupName))) {
        Fail("", "The file is reserved for backup purpose. Please rename it to continue.");
        return;
    }
    m_version = *parsed;
    m_checkBuses = false;
    m_revision = Trim(version).substr(1);
    m_context.host.ShowStatus("Opening PSSE RAW file... ");
    m_context.host.Yield();
    try {
        OpenFiles(path);
        {
            SectionTransaction tx(m_context.db);
            ClearRawRecordTables(m_context);
        }
        ImportCaseIdentification();
        // Files of revisions 31 to 33 hold the version-32 layout.
        const auto revision = ParseRawVersion(m_revision);
        // ImportCaseIdentification has stored the header's revision by now, so this must come
        // after it. Revision 33 matches no RawVersion, so its number is tested and selects the
        // version-32 layout; revision 30 keeps the version asked for.
        const std::int32_t number = revision ? 0 : RoundToLong(LeadingNumber(m_revision));
        if (revision == RawVersion::V32 || (number >= 31 && number <= 33)) m_version = RawVersion::V32;
        m_transformerNumber = 0;
        switch (m_version) {
        case RawVersion::V26: RunSteps(kReReadV26, std::size(kReReadV26)); break;
        case RawVersion::V30: RunSteps(kReReadV30, std::size(kReReadV30)); break;
        case RawVersion::V32: RunSteps(kReReadV32, std::size(kReReadV32)); break;
        }
    } catch (const std::exception& e) {
        // The panel goes before the error is shown.
        CloseFiles();
        m_context.host.HideStatus();
        Abandon("SavePSSERawNonTQInfo Err: ", WhereFailed(e));
        return;
    }
    // The panel is hidden before Finish, so that a commit error is not shown behind it.
    CloseFiles();
    m_context.host.HideStatus();
    Finish("SavePSSERawNonTQInfo Err: ");
}

// All steps share one source, and each starts reading where the one before stopped, so the order
// of the list is the order of reading. An exception leaves the loop and ends the run.
void ImportPSSE::RunSteps(const Step* steps, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        switch (steps[i]) {
        case S::Bus: ImportBus(); break;
        case S::Load: ImportLoad(); break;
        case S::FixedShunt: SkipFixedShunt(); break;
        case S::Generator: ImportGenerator(); break;
        case S::BranchV26: ImportBranchV26(); break;
        case S::XfmrAdj: ImportXfmrAdj(); break;
        case S::NonTransformerBranch: ImportNonTransformerBranch(); break;
        case S::Transformer: ImportTransformer(); break;
        case S::Area: ImportArea(); break;
        case S::TwoTerminalDC: ImportTwoTerminalDC(); break;
        case S::VoltageSourceConverter: SkipSection(); break;
        case S::SwitchedShunt:
            // I; the remote bus SWREM of versions 26 and 30 is kept as read.
            StoreRawSection("NT_SwitchedShunt_RAW", "Reading Switched Shunt data...", {1});
            break;
        case S::ImpedanceCorrection:
            StoreRawSection("NT_XfmrZCorrection", "Reading transformer impedance correction data...");
            break;
        case S::MultiTerminalDC: ImportMultiTerminalDC(); break;
        case S::MultiTerminalDCV32: ImportMultiTerminalDCV32(); break;
        case S::MultiSectionLine:
            // I, J and the dummy buses (after the metered end MET in version 32).
            if (m_version == RawVersion::V32)
                StoreRawSection("NT_MultiSectionLine_RAW", "Reading MultiSection Line grouping data...", {1, 2},
                                {5, 6, 7, 8, 9, 10, 11, 12, 13});
            else
                StoreRawSection("NT_MultiSectionLine_RAW", "Reading MultiSection Line grouping data...", {1, 2},
                                {4, 5, 6, 7, 8, 9, 10, 11, 12});
            break;
        case S::Zone: ImportZone(); break;
        case S::InterareaTransfer:
            StoreRawSection("NT_InterareaTransfer_RAW", "Reading Inter-area Transfer data...");
            break;
        case S::Owner: ImportOwner(); break;
        case S::FACTS: StoreRawSection("NT_FACTS_RAW", "Reading FACTS data...", {2}, {3}); break;
        case S::PastBus: ReadPast("Importing bus data...", "Importing bus data... "); break;
        case S::PastLoad: ReadPast("Importing load data...", "Importing load data... "); break;
        case S::SaveGenerator: SaveGenerator(); break;
        case S::SaveBranchV26: SaveBranchV26(); break;
        case S::SaveXfmrAdj: SaveXfmrAdj(); break;
        case S::PastNonTransformerBranch:
            ReadPast("Importing Non-Xfmr Branch data...", "Importing branch data... ");
            break;
        case S::SaveTransformer: SaveTransformer(); break;
        case S::SaveArea: SaveArea(); break;
        case S::SaveTwoTerminalDC: SaveTwoTerminalDC(); break;
        case S::SaveVoltageSourceConverter:
            StoreRawSection("NT_VoltageSourceConverter_RAW", "Reading Voltage Source Converter DC line data...");
            break;
        case S::PastMultiTerminalDC: ReadPast("Importing Multi-terminal DC data...", ""); break;
        case S::PastZone: ReadPast("Importing zone data...", ""); break;
        case S::PastOwner: ReadPast("Importing owner data...", ""); break;
        }
    }
}

// Reads the three lines ahead of the first section, so both drivers call it after OpenFiles and
// before RunSteps.
void ImportPSSE::ImportCaseIdentification() {
    db::Connection& db = m_context.db;
    FieldSet fields(3);
    const std::string first = m_source.ReadLine();
    ParseRecordFields(first, fields, 3, 0);
    // Blank fields take the format's defaults: change code 0, 100 MVA, and
    // the revision asked for.
    const double sbase = fields[2].IsEmpty() ? 100.0 : FieldNumber(fields[2]);
    // The revision of the file (line 1's third value) when it gives one; one
    // the import does not read is refused unless the version was forced.
    long long revision = 0;
    if (HeaderRevision(fields, revision)) {
        if (!m_forced && RawLayoutOfRevision(revision).empty())
            throw FieldError(3, UnreadRevisionMessage(std::to_string(revision)));
        // A number outside 0 to 999 is not kept, and m_revision stays at the revision asked for.
        if (revision >= 0 && revision < 1000) m_revision = std::to_string(revision);
    }
    SectionTransaction tx(db);
    SetSystemMVABase(db, sbase);
    m_systemMVABase = ToSingle(sbase);
    auto setInfo = [&db](const char* name, const std::string& value) {
        // An UPDATE that matches no row is not a database error, so the row count is checked;
        // otherwise the value would be lost without notice.
        if (db.Execute("UPDATE NT_GenInfo SET Value = ?1 WHERE Name = ?2", {value, name}) == 0)
            throw ImportError(std::string("NT_GenInfo has no row named ") + name + ".");
    };
    setInfo("CaseType", "PSSE");
    db.Execute("UPDATE NT_GenInfo SET Comments = ?1 WHERE Name = 'CaseType'", {m_revision});
    setInfo("SECONDRECORD", m_source.ReadLine());
    setInfo("THIRDRECORD", m_source.ReadLine());
}

}  // namespace tq::exchange
