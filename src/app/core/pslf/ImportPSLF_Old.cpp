// The EPC import driver: modes, header, section loop, record reading, and
// the DC lines made from the file's DC line and converter records.
#include "app/core/pslf/ImportPSLF_Old.h"

#include <cmath>
#include <cstdlib>
#include <exception>

#include "app/core/pslf/PSLFReading.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/RowWriter.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

using namespace NetworkDataExIm;

// Runs the import of an EPC file into the case as one CaseChange. ImportPSLFEPC opens the source,
// stages the log and backup, empties the case unless it appends, settles the MVA base, and then
// hands each named section to its reader. Readers share the record in m_line and m_fields, which
// the next ReadRecord replaces. DC lines and converters are only collected during the loop; their
// branches, and the shift for an area 0, follow once the sections are read. FinishChange then
// commits the change, while an exception that leaves the readers drops it.
ImportPSLF_Old::ImportPSLF_Old(ExchangeContext& context) : m_context(context) {}

// Closes the source and log before the change that staged their files is released; the other exits
// keep the same order.
ImportPSLF_Old::~ImportPSLF_Old() {
    m_source.Close();
    m_log.Close();
    m_change.reset();
}

// The change must exist first, because its Stage calls supply the paths of the log and the backup.
// The source must already be open, as the backup is made from it.
void ImportPSLF_Old::OpenChange() {
    m_change = std::make_unique<CaseChange>(m_context);
    m_log.Create(m_change->Stage(kPslfLogName));
    m_source.CreateBackup(m_change->Stage(kPslfBackupName));
}

// Ends the import with a commit, unless the log holds errors; then the change is dropped and the
// first error becomes the result. Returns true only when the commit went through.
bool ImportPSLF_Old::FinishChange(const std::string& failText) {
    m_source.Close();
    m_log.Close();
    if (m_log.ErrorCount() > 0) {
        // The section showed its error already.
        m_change.reset();
        m_failed = true;
        m_error = m_log.FirstError();
        return false;
    }
    try {
        if (m_change) m_change->Commit();
    } catch (const std::exception& e) {
        // A commit can throw after it has taken effect, so the change is asked for its true state
        // before it is released.
        m_changed = m_change->Committed();
        m_change.reset();
        Fail(failText + e.what());
        return false;
    }
    m_change.reset();
    m_changed = true;
    return true;
}

// Drops the change without a commit and shows nothing; the caller reports the failure. Take the
// source position before calling this, since the source is closed here.
void ImportPSLF_Old::AbandonChange() {
    m_source.Close();
    m_log.Close();
    m_change.reset();
}

void ImportPSLF_Old::Fail(const std::string& text, app::MsgIcon icon) {
    m_failed = true;
    m_error = text;
    m_context.host.ShowMessage(text, icon);
}

// Returns the number between the brackets of a section header, so "bus data [ 345 ]" gives 345,
// and 0 for a line without brackets. The first closing bracket decides; anything after it is not
// looked at.
std::int32_t ImportPSLF_Old::GetSectionCount(const std::string& line) {
    std::size_t open = std::string::npos;
    bool seen = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '[') {
            // A later opening bracket replaces an earlier one, so "[a[5]" gives 5.
            open = i;
            seen = true;
        } else if (line[i] == ']') {
            if (open == std::string::npos) throw ImportError("Invalid procedure call or argument: ']' without '['");
            const std::string inside = line.substr(open + 1, i - open - 1);
            double value = 0.0;
            // Empty brackets are refused as well, so they do not pass for a section without
            // records.
            if (!TryParseNumber(inside, value) || Trim(inside).empty())
                throw ImportError("Type mismatch: '" + inside + "' is not a record count");
            return RoundToLong(value);
        }
    }
    if (seen) throw ImportError("Invalid procedure call or argument: '[' without ']'");
    return 0;
}

void ImportPSLF_Old::ReadRecord(int count) {
    m_line = ReadEPCRecord(m_source);
    // Clearing first keeps a short record from inheriting the values of the one before it.
    m_fields.Clear();
    ParseRecordFields(m_line, m_fields, count, 0);
}

std::string ImportPSLF_Old::Field(int k) const { return m_fields[k].Text(); }
// A field that holds no text counts as 0 and raises no error, so readers test for 0 where a
// missing value needs a default.
double ImportPSLF_Old::Num(int k) const {
    const tq::exchange::Field& f = m_fields[k];
    return f.kind == tq::exchange::Field::Kind::Text ? LeadingNumber(f.text) : 0.0;
}
std::int32_t ImportPSLF_Old::Whole(int k) const { return RoundToLong(Num(k)); }

std::string ImportPSLF_Old::WhereFailed(const std::exception& e) const {
    std::string where = m_source.Where();
    // The field number is inserted before the last two characters of the position text, so Where()
    // has to keep a two-character ending.
    if (const auto* field = dynamic_cast<const FieldError*>(&e))
        where.insert(where.size() - 2, ", field " + std::to_string(field->FieldIndex()));
    return where + e.what();
}

// Shows the error without entering it in the log. FinishChange tests the log's error count, so a
// failed section does not by itself stop the commit.
void ImportPSLF_Old::SectionError(const std::exception& e) {
    // The reader ends here; what it stored stays and the import goes on.
    m_context.host.ShowMessage(std::string("Error Occured. Err=") + WhereFailed(e));
}

// Reports on records 100, 200 and so on, and yields to the host at the same moment, which keeps
// long sections from calling it for every record.
void ImportPSLF_Old::Counting(const std::string& text, std::int32_t record, const std::string& suffix) {
    if (record % 100 != 0) return;
    m_context.host.ShowStatus(text + " " + std::to_string(record) + suffix);
    m_context.host.Yield();
}

void ImportPSLF_Old::ClearForNewCase() {
    SectionTransaction tx(m_context.db);
    ClearNetworkData(m_context);
    m_context.db.Execute("UPDATE NT_GenInfo SET Value = NULL, Comments = NULL WHERE ID IN (0, 1, 2)");
}

// Returns the log's count after a commit and 0 after a failure. Since the count can be 0 too,
// m_failed tells the two apart, and m_changed tells whether the case was altered.
int ImportPSLF_Old::ImportPSLFEPC(const std::string& path, int appendMode, const std::string& version) {
    m_failed = false;
    m_changed = false;
    m_error.clear();
    m_version = Trim(version);
    // Accepts a leading V in either case, so "V16" and "v16" become "16", the form the readers
    // compare with.
    if (m_version.size() == 3 && (m_version[0] == 'V' || m_version[0] == 'v')) m_version.erase(0, 1);
    if (m_version != "14" && m_version != "15" && m_version != "16" && m_version != "17" && m_version != "18") {
        Fail("Error Occured when importing \r\nErr=unknown EPC version '" + version + "' (14 to 18)");
        return 0;
    }
    m_append = appendMode != 0;
    // The backup copy's own name is refused before anything is emptied.
    if (IsSameFile(path, m_context.CaseFile(kPslfBackupName))) {
        Fail("The file name is reserved for backup purpose. Please rename it to continue.", app::MsgIcon::Exclamation);
        return 0;
    }
    // State of an earlier run must go, or its DC lines would be added again and its area shift
    // repeated.
    m_dcLines.clear();
    m_dcConverters.clear();
    m_areaZero = false;
    m_line.clear();
    try {
        // Open the source first: a file that cannot be read leaves the case as it was.
        m_source.Open(path);
        OpenChange();
        if (!m_append) ClearForNewCase();
        // Taken after the clearing and before the first section, so that a higher rowid marks a
        // row of this import; ShiftAreaZero relies on it.
        m_busRowsBefore = m_context.db.Scalar("SELECT COALESCE(MAX(rowid), 0) FROM Bus").AsInt64();
        m_loadRowsBefore = m_context.db.Scalar("SELECT COALESCE(MAX(rowid), 0) FROM PSSELoad").AsInt64();
        if (m_append) {
            // An appended file takes the base of the existing case, and its own header is not read
            // here. Its lines pass through the section loop, which skips names it does not know.
            m_mvaBase = GetSystemMVABase(m_context.db);
        } else {
            ReadHeader();
            SetSystemMVABase(m_context.db, m_mvaBase);
        }
        m_fields.Clear();
        while (!m_source.AtEnd()) {
            m_line = m_source.ReadLine();
            // The section name needs two fields, so just these two are reset; a header with one
            // field then cannot pick up the second word of an earlier line.
            m_fields[1] = {};
            m_fields[2] = {};
            ParseRecordFields(m_line, m_fields, 2, 0);
            // A line without brackets counts 0 records, so the loop steps over it alone. This also
            // carries it past the records a failed section left unread until the next section
            // name. Malformed brackets throw here and end the whole import, unlike an error within
            // a section.
            const std::int32_t count = GetSectionCount(m_line);
            const std::string f1 = ToLowerAscii(Field(1));
            const std::string f2 = ToLowerAscii(Field(2));
            if (f1 == "bus") ImportBuses(count);
            else if (f1 == "branch") ImportBranches(count);
            else if (f1 == "transformer") ImportTransformers(count);
            else if (f1 == "generator") ImportGenerators(count);
            else if (f1 == "load") ImportLoads(count);
            else if (f1 == "area") ImportAreas(count);
            else if (f1 == "zone") ImportZones(count);
            else if (f1 == "owner") ImportOwners(count);
            else if (f1 == "dc" && f2 == "line") ImportDCLines(count);
            else if (f1 == "dc" && f2 == "converter") ImportDCConverters(count);
            else if (f1 == "end") break;
            else SkipSection(count);
        }
        // Waits for the end of the loop because a line needs its converters, and the two sections
        // may come in either order.
        CreateDCLineBranches();
        // Buses and loads may be read before or after the area section, so their area numbers move
        // once both are stored.
        ShiftAreaZero();
        // Defaults for the whole case are set only when it was built anew; appended generators got
        // theirs as they were inserted.
        if (!m_append) {
            SetDefaultGeneratorData(m_context, &m_log);
            CreateDefaultAreasAndRegions(m_context, &m_log);
            CreateDefaultEmissionGroups(m_context, &m_log);
        }
    } catch (const std::exception& e) {
        // Built before AbandonChange closes the source. If no line has been read yet, the path
        // stands in for the position.
        const std::string where = m_source.LineNumber() > 0 ? m_source.Where() : path + ": ";
        AbandonChange();
        Fail("Error Occured when importing " + m_line + "\r\nErr=" + where + e.what());
        return 0;
    }
    if (!FinishChange("Error Occured when importing \r\nErr=")) return 0;
    return m_log.Count();
}

// Reads up to the solution parameters and takes the MVA base from them, leaving the source just
// behind that block for the section loop. The base ends up above 0, since the impedance
// conversions divide by it.
void ImportPSLF_Old::ReadHeader() {
    bool haveBase = false;
    m_mvaBase = 0.0;
    for (;;) {
        m_line = m_source.ReadLine();
        if (Trim(m_line).empty()) continue;
        m_fields.Clear();
        ParseRecordFields(m_line, m_fields, 2, 0);
        const std::string f1 = ToLowerAscii(Field(1));
        if (f1 == "title" || f1 == "comments") {
            // The text of a title or comment block is free, so it is passed over up to its "!"
            // line; otherwise a line of it could be mistaken for the solution parameters.
            do {
                m_line = m_source.ReadLine();
                m_fields.Clear();
                ParseRecordFields(m_line, m_fields, 1, 0);
            } while (Field(1) != "!");
            continue;
        }
        if (f1 == "solution" && ToLowerAscii(Field(2)) == "parameters") break;
    }
    for (;;) {
        m_line = m_source.ReadLine();
        m_fields.Clear();
        ParseRecordFields(m_line, m_fields, 3, 0);
        if (Field(1) == "!") break;
        if (ToLowerAscii(Field(1)) == "sbase") {
            // If sbase occurs more than once, the last value counts.
            m_mvaBase = Num(2);
            haveBase = true;
        }
    }
    if (!haveBase || m_mvaBase <= 0.0) {
        m_log.Warn("No system base (\"sbase\") in the solution parameters of " + m_source.Path() +
                   "; 100 MVA is used.");
        m_mvaBase = 100.0;
    }
}

// Passes over the records of a section the import does not use. It counts records, not lines, so
// that the next line read is again a section header.
void ImportPSLF_Old::SkipSection(std::int32_t count) {
    for (std::int32_t k = 0; k < count; ++k) {
        // A line ending in "/" continues on the next one: three lines of which the first two end
        // that way count as one record.
        std::string line = Trim(m_source.ReadLine());
        while (!line.empty() && line.back() == '/') line = Trim(m_source.ReadLine());
    }
}

// Moves the areas of the buses and loads added by this import up by one, to match what ImportAreas
// stored: 0 becomes 1 and 4 becomes 5. Rows that were there before keep their areas. It must run
// just once per import, since a second run would shift again.
void ImportPSLF_Old::ShiftAreaZero() {
    if (!m_areaZero) return;
    SectionTransaction tx(m_context.db);
    m_context.db.Execute("UPDATE Bus SET PSSEAreaID = PSSEAreaID + 1 WHERE rowid > ?1", {m_busRowsBefore});
    m_context.db.Execute("UPDATE PSSELoad SET PSSELoadAreaID = PSSELoadAreaID + 1 WHERE rowid > ?1",
                         {m_loadRowsBefore});
}

namespace {

// No file of a real network comes near this many DC records; a count beyond it
// is a damaged section header, whose list would exhaust the memory.
constexpr std::int32_t kMaxDCRecords = 1000000;

}  // namespace

// Checks the announced count before a list is sized by it. A negative count gives 0, and the
// readers' loops then do not run either. The throw happens inside the reader's try block, so it
// ends that section with an empty list.
std::size_t ImportPSLF_Old::DCListSize(std::int32_t count, const std::string& what) {
    if (count > kMaxDCRecords)
        throw ImportError("Out of memory: the section announces " + std::to_string(count) + " " + what +
                          " records, more than " + std::to_string(kMaxDCRecords));
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

// Only collects the lines; CreateDCLineBranches writes them once the converters are known. A
// second DC line section replaces the lines of the first, because the list is cleared here.
void ImportPSLF_Old::ImportDCLines(std::int32_t count) {
    m_context.host.ShowStatus("Importing DC line data...");
    m_dcLines.clear();
    try {
        // The list holds the section's count of lines; lines a failure leaves
        // unread stay all zeros.
        m_dcLines.resize(DCListSize(count, "DC line"));
        for (std::int32_t k = 0; k < count; ++k) {
            ReadRecord(21);
            EpcDCLine line;
            line.DCBus1 = Whole(1);
            line.DCBus2 = Whole(4);
            // The circuit is cut to two characters before trimming, so " 12" becomes "1".
            line.CKT = Trim(Field(7).substr(0, 2));
            line.R = ToSingle(Num(13));
            line.Length = ToSingle(Num(20));
            line.Status = Num(10) != 0 ? -1 : 0;
            line.KV = ToSingle(Num(3));
            // Stored only after the whole record has been converted, so a record that fails leaves
            // its entry at zeros, not half filled.
            m_dcLines[static_cast<std::size_t>(k)] = line;
        }
    } catch (const std::exception& e) {
        SectionError(e);
    }
}

// Collects the converters in the same way, since they supply the AC buses and the MW that the DC
// line records are not read for.
void ImportPSLF_Old::ImportDCConverters(std::int32_t count) {
    m_context.host.ShowStatus("Importing DC Converter data...");
    m_dcConverters.clear();
    try {
        m_dcConverters.resize(DCListSize(count, "DC converter"));
        for (std::int32_t k = 0; k < count; ++k) {
            ReadRecord(26);
            EpcDCConverter converter;
            converter.ACBus = Whole(1);
            converter.DCBus = Whole(4);
            converter.ConverterType = static_cast<std::int16_t>(RoundToInt16(Num(11)));
            converter.MW = ToSingle(Num(26));
            m_dcConverters[static_cast<std::size_t>(k)] = converter;
        }
    } catch (const std::exception& e) {
        SectionError(e);
    }
}

// Joins converters to lines through the DC bus and writes one Branch row per line between its two
// AC buses. Without both lists there is nothing to join, and no row or warning results.
void ImportPSLF_Old::CreateDCLineBranches() {
    if (m_dcLines.empty() || m_dcConverters.empty()) return;
    for (const EpcDCConverter& cv : m_dcConverters)
        for (EpcDCLine& line : m_dcLines) {
            if (cv.DCBus != line.DCBus1 && cv.DCBus != line.DCBus2) continue;
            // Type 1 is the rectifier and also sets the MW; any other type is the inverter. For a
            // line from DC bus 10 to 20, a type 1 converter at 10 with AC bus 100 and -500 MW
            // gives rectifier 100 and 500 MW. If several converters of a kind match, the last one
            // counts.
            if (cv.ConverterType == 1) {
                line.MW = std::fabs(cv.MW);
                line.RectifierBus = cv.ACBus;
            } else {
                line.InverterBus = cv.ACBus;
            }
        }
    m_context.host.ShowStatus("Importing DC Line data...");
    try {
        db::Connection& db = m_context.db;
        SectionTransaction tx(db);
        RowWriter rows(db, "Branch",
                       {"BranchID", "FromBus", "ToBus", "CKT", "R", "Status", "DCLineNumber", "BusIDofRectifier",
                        "BusIDofInverter", "DCLineMWLevel", "RateA", "RateB", "RateC", "Length", "PhaseShiftMWUB",
                        "PhaseShiftMWLB", "LineFlowRecorded", "Cost", "DerateA", "DerateB", "DerateC",
                        "LineFlowMonitored"});
        std::int64_t branchID = db.Scalar("SELECT COALESCE(MAX(BranchID), 0) FROM Branch").AsInt64();
        // Appended lines are numbered after the case's own.
        const std::int64_t firstNumber = db.Scalar("SELECT COALESCE(MAX(DCLineNumber), 0) FROM Branch").AsInt64();
        std::int32_t position = 0;
        for (const EpcDCLine& line : m_dcLines) {
            // Counts unmatched lines too, so a line's number follows its place in the file and
            // gaps can occur: with 2 as the highest number in the case, the third line gets 5 even
            // if the second was left out.
            ++position;
            const std::int32_t rect = std::abs(line.RectifierBus);
            const std::int32_t inv = std::abs(line.InverterBus);
            if (rect != 0 && inv != 0) {
                const float base = line.KV * line.KV;
                // Tested just for lines with both AC buses. The throw ends the writing here, and
                // the lines inserted before it stay.
                if (base == 0.0f) throw ImportError("Division by zero");
                // Ohms to per unit on the system base: 5 ohms at 500 kV and 100 MVA give 0.002.
                const float r = ToSingle(static_cast<double>(line.R) * m_mvaBase / line.KV / line.KV);
                const float mw = std::fabs(line.MW);
                // The rectifier's MW serves as the line's level and as its three ratings, and the
                // AC buses fill both the end buses and the converter bus columns.
                rows.Insert({++branchID, rect, inv, line.CKT, r, line.Status != 0, firstNumber + position, rect, inv,
                             mw, mw, mw, mw, line.Length, 0, 0, false, 0.001, 1.0, 1.0, 1.0, true});
            } else {
                m_log.Warn("AC bus can not be matched for DC line: " + std::to_string(line.DCBus1) + " -- " +
                           std::to_string(line.DCBus2));
            }
            Counting("Importing DC Line data...", position, " lines counted !");
        }
    } catch (const std::exception& e) {
        SectionError(e);
    }
}

}  // namespace tq::exchange
