// Sections of the re-read that refills the raw record tables from a RAW file
// whose network the case already holds.
#include <cstdlib>
#include <map>

#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/RawSections.h"
#include "app/core/psse/RowWriter.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"

namespace tq::exchange {

using namespace NetworkDataExIm;

namespace {

// Branches by "<from>_<to>_<circuit>", the first in name order winning.
std::map<std::string, std::int64_t> BranchesByName(db::Connection& db) {
    std::map<std::string, std::int64_t> byName;
    db::Statement all = db.Prepare("SELECT BranchID, FromBus, ToBus, CKT FROM Branch ORDER BY rowid");
    while (all.Step()) {
        // Must build the same text as BranchName, or no record finds its branch: the two buses and
        // the circuit joined by underscores, in lower case. Buses 101 and 205 with circuit A1 give
        // 101_205_a1.
        const std::string name = ToLowerAscii(all.GetText(1) + "_" + all.GetText(2) + "_" + all.GetText(3));
        // emplace leaves an existing entry alone, so when two rows share a name the one with the
        // lower rowid keeps it.
        byName.emplace(name, all.GetInt64(0));
    }
    return byName;
}

// The lookup key of a record whose first three fields are the two buses and the circuit. The sign
// of a bus number is dropped, so 101, -205, A1 gives 101_205_a1 and still finds the branch stored
// with bus 205.
std::string BranchName(const FieldSet& f) {
    return ToLowerAscii(std::to_string(std::abs(FieldLong(f[1]))) + "_" + std::to_string(std::abs(FieldLong(f[2]))) +
                        "_" + FieldTrimmed(f[3]));
}

}  // namespace

// Matches each record to a unit already in Generator by bus number and identifier, then stores an
// NT_Generator row under that unit's key. Generator itself is only read.
void ImportPSSE::SaveGenerator() {
    m_context.host.ShowStatus("Importing generator data...");
    db::Connection& db = m_context.db;
    SectionTransaction tx(db);
    // The identifier as the file's field gives it, trimmed; the column
    // compares without regard to letter case.
    db::Statement find =
        db.Prepare("SELECT GeneratorKey FROM Generator WHERE BusID = ?1 AND GeneratorID = ?2 ORDER BY rowid LIMIT 1");
    // The order of this list is binding: the values from RawGeneratorValues fill the first fifteen
    // columns, and the text left after the 18th field is appended last, for Owner_Fraction.
    RowWriter raw(db, "NT_Generator",
                  {"GeneratorKey", "QG_qgen", "QT_qmax", "QB_qmin", "VS", "IREG_igregbus", "MBASE_mbase", "ZR_zgenr",
                   "ZX_zgenx", "RT_rtr", "XT_xtr", "GTAP_gtap", "RMPCT", "PT_pmax", "PB_pmin", "Owner_Fraction"});
    std::int64_t count = 0;
    std::string line;
    FieldSet f(18);
    while (ReadRecord(line)) {
        // The set is reused for each record, and the parser leaves a slot untouched when its field
        // is empty or the record ends early. Without this, a short record would inherit values
        // from the one before it.
        f.Clear();
        const std::string rest = ParseRecordFields(line, f, 18, 0);
        const std::string id = f[2].Text();
        find.Reset();
        find.BindAll({FieldLong(f[1]), id});
        if (find.Step()) {
            db::Params values = RawGeneratorValues(find.GetInt64(0), f);
            values.push_back(rest);
            raw.Insert(values);
        } else {
            m_log.Warn("Genertor " + id + " at bus " + f[1].Text() + " can not be found in Generator table.");
        }
        Progress("Importing generator data... ", ++count);
    }
}

void ImportPSSE::SaveBranchV26() {
    m_context.host.ShowStatus("Importing branch data...");
    SectionTransaction tx(m_context.db);
    // Read once before the loop, so a record costs a map lookup instead of a query. The loop adds
    // no Branch rows, so the map stays valid to the end.
    const auto byName = BranchesByName(m_context.db);
    RowWriter raw(m_context.db, "NT_Branch", {"BranchID", "Owner_Fraction"});
    std::int64_t count = 0;
    std::string line;
    FieldSet f(17);
    while (ReadRecord(line)) {
        f.Clear();
        const std::string rest = ParseRecordFields(line, f, 17, 0);
        const auto found = byName.find(BranchName(f));
        // A record whose branch is not in the case stores nothing, yet still counts towards the
        // progress below.
        if (found != byName.end()) raw.Insert({found->second, rest});
        Progress("Importing branch data... ", ++count);
    }
}

void ImportPSSE::SaveXfmrAdj() {
    m_context.host.ShowStatus("Importing Xfmr adjustment data...");
    try {
        SectionTransaction tx(m_context.db);
        const auto byName = BranchesByName(m_context.db);
        RowWriter raw(m_context.db, "NT_Xfmr_RAW",
                      {"BranchID", "ICONT", "RMA", "RMI", "VMA", "VMI", "STEP", "TABLE", "CNTRL", "CR", "CX"});
        std::int64_t count = 0;
        std::string line;
        FieldSet f(13);
        while (ReadRecord(line)) {
            f.Clear();
            ParseRecordFields(line, f, 13, 0);
            const auto found = byName.find(BranchName(f));
            // This also skips the progress call, so count holds stored rows only.
            if (found == byName.end()) continue;
            // Fields 4 to 13 fill ICONT to CX in column order; fields 1 to 3 serve only to find
            // the branch.
            raw.Insert({found->second, FieldLong(f[4]), FieldSingle(f[5]), FieldSingle(f[6]), FieldSingle(f[7]),
                        FieldSingle(f[8]), FieldSingle(f[9]), FieldLong(f[10]), FieldLong(f[11]), FieldSingle(f[12]),
                        FieldSingle(f[13])});
            Progress("Importing Xfmr adjustment data...", ++count);
        }
    } catch (const std::exception& e) {
        // The rows stored before the error stay; the re-read goes on.
        m_context.host.ShowMessage("ImportXfmrAdj: " + m_source.Where() + e.what());
    }
}

void ImportPSSE::SaveTransformer() {
    m_context.host.ShowStatus("Importing transformer data...");
    SectionTransaction tx(m_context.db);
    RowWriter records(m_context.db, "NT_Transformer", {"ID", "SubID", "I", "J", "K", "Record"});
    std::string first;
    std::string lines[4];
    FieldSet f(20);
    while (ReadRecord(first)) {
        f.Clear();
        // Slot 4 is the string field and keeps blanks inside its quotes; an empty field before it
        // becomes the integer 0 instead of staying empty.
        ParseRecordFields(first, f, 20, 4);
        // The third field decides the length of the record: with 0 there three more lines follow,
        // four in all; with a bus number such as 307 four more follow, five in all.
        const int more = FieldLong(f[3]) != 0 ? 4 : 3;
        // After a record with four further lines, a shorter one leaves the old text in lines[3];
        // the count passed on tells how many entries belong to this record.
        for (int n = 0; n < more; ++n) lines[n] = m_source.ReadLine();
        StoreTransformerLines(records, first, f, lines, more);
    }
}

void ImportPSSE::SaveArea() {
    m_context.host.ShowStatus("Importing area data...");
    SectionTransaction tx(m_context.db);
    db::Statement find = m_context.db.Prepare("SELECT 1 FROM PSSEArea WHERE PSSEAreaID = ?1 LIMIT 1");
    RowWriter raw(m_context.db, "NT_Area", {"ID", "ISW_swing", "PDES_pneetdes", "PTOL_pnettol"});
    std::string line;
    FieldSet f(5);
    while (ReadRecord(line)) {
        f.Clear();
        ParseRecordFields(line, f, 5, 0);
        const std::int32_t id = FieldLong(f[1]);
        find.Reset();
        find.BindInt64(1, id);
        if (find.Step())
            raw.Insert({id, FieldLong(f[2]), FieldSingle(f[3]), FieldSingle(f[4])});
        else
            m_log.Warn("Area " + f[1].Text() + " can not be found in PSSEArea table.");
    }
}

}  // namespace tq::exchange
