// Upgrade steps of the parameter catalogue SimulationControl and of the
// recorded-variable selections, in the database and in SimulationControl.txt.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "common/OpenForReading.h"
#include "common/ReplaceFile.h"
#include "common/TextCase.h"
#include "app/schema/ParameterCatalogue.h"
#include "app/schema/SimulationControlFile.h"
#include "app/schema/UpgradeSteps.h"
#include "common/db/Catalog.h"
#include "common/db/Connection.h"
#include "common/db/DbError.h"

namespace tq::schema::upgrade {

namespace {

// Rows whose value or comment, as the upgrade adds them, differ from a new
// case's: the five-service layout of the ancillary services and the
// four-flag Monte Carlo selection that later steps widen.
struct LegacyRow {
    const char* name;
    const char* value;
    const char* comments;
};
// AddRow and AddRowsWhenFirstMissing look here first and turn to the parameter catalogue only for
// an identifier that has no entry. An entry added here therefore takes precedence over the
// catalogue.
const std::map<long, LegacyRow>& LegacyRows() {
    static const std::map<long, LegacyRow> rows = {
        {25, {"Monte Carlo Variable Selection", "1111", "Generator,line,load,fuel group"}},
        {801, {"Ancillary Service Type Index", "00000", "00000-no AS model; 11111-Model all five AS's"}},
        {802, {"Penalty for Ancillary service -0", "500", "regulation down"}},
        {803, {"Penalty for Ancillary service -1", "500", "regulation up"}},
        {804, {"Penalty for Ancillary service -2", "500", "spinning reserce"}},
        {805, {"Penalty for Ancillary service -3", "500", "non spinning reserve"}},
        {806, {"Penalty for Ancillary service -4", "500", "replacement"}},
    };
    return rows;
}

// Adds the row as the upgrade gives it when no row has its identifier.
bool AddRow(UpgradeContext& ctx, long id) {
    // Returns true only when the row was added now. AddRampUCAndSpillageBanking relies on this to
    // set a starting value once.
    auto it = LegacyRows().find(id);
    if (it == LegacyRows().end()) return AddCatalogueParameter(ctx, id);
    if (ParameterExists(ctx, id)) return false;
    AddParameter(ctx, id, it->second.name, it->second.value, it->second.comments);
    return true;
}

// Adds the rows of ids, each when missing.
void AddRows(UpgradeContext& ctx, std::initializer_list<long> ids) {
    for (long id : ids) AddRow(ctx, id);
}

// Adds the whole group only when its first row is missing.
void AddRowsWhenFirstMissing(UpgradeContext& ctx, std::initializer_list<long> ids) {
    // Only the first identifier is tested, so the list may not be empty and its order matters. If
    // 701 is there, 702 to 704 are not looked at; if it is missing, all four are added without a
    // further test.
    if (ParameterExists(ctx, *ids.begin())) return;
    for (long id : ids) {
        auto it = LegacyRows().find(id);
        if (it != LegacyRows().end()) {
            AddParameter(ctx, id, it->second.name, it->second.value, it->second.comments);
        } else {
            const ParameterDef* row = FindParameter(id);
            // A listed identifier that the catalogue lacks is a mistake in the program, not in the
            // case, hence the logic error.
            if (!row) throw std::logic_error("The parameter catalogue has no row " + std::to_string(id));
            AddParameter(ctx, id, row->name, row->value, row->comments);
        }
    }
}

// The value of a row that must be there.
std::string RequiredValue(UpgradeContext& ctx, long id) {
    // For steps that cannot work without the value: a missing row ends the step with an upgrade
    // error, where ParameterValue would just return nothing.
    auto v = ParameterValue(ctx, id);
    if (!v) throw UpgradeError(3021, "SimulationControl has no row with ParameterID " + std::to_string(id));
    return *v;
}

// Cuts but never pads. A value shorter than n comes back whole, so the steps that append flags
// reach their full length only from a value that was long enough.
std::string Left(const std::string& s, std::size_t n) { return s.substr(0, std::min(n, s.size())); }

}  // namespace

bool AddLossModelOption(UpgradeContext& ctx) { AddRows(ctx, {401}); return true; }
bool AddMultipleControlAreas(UpgradeContext& ctx) { AddRows(ctx, {501}); return true; }
bool AddShifterPenalty(UpgradeContext& ctx) { AddRows(ctx, {601}); return true; }

// Gives the dispatch its own line ratings, 45 to 48, starting from the values in 41 to 44.
bool AddEconomicDispatchRatings(UpgradeContext& ctx) {
    for (long n = 45; n <= 48; ++n) {
        // The offset of 4 pairs the rows: 45 reads 41 and is named N-0, 48 reads 44 and is named
        // N-3. A missing source counts as 0.
        auto source = ParameterValue(ctx, n - 4);
        const long v = source ? ParseWholeNumber(*source) : 0;
        if (!ParameterExists(ctx, n))
            AddParameter(ctx, n, "N-" + std::to_string(n - 45) + " Rating Of Lines (ED)", std::to_string(v),
                         "0=A,1=B,2=C");
    }
    return true;
}

bool AddContingencyLineSelection(UpgradeContext& ctx) { AddRows(ctx, {204}); return true; }

// The two groups are tested separately, so a case that has 701 but not 705 still receives the
// second group.
bool AddEmissionOptions(UpgradeContext& ctx) {
    AddRowsWhenFirstMissing(ctx, {701, 702, 703, 704});
    AddRowsWhenFirstMissing(ctx, {705, 706});
    return true;
}

bool AddAncillaryServiceOptions(UpgradeContext& ctx) {
    AddRowsWhenFirstMissing(ctx, {801, 802, 803, 804, 805, 806});
    return true;
}

bool AddDCLineFlowControl(UpgradeContext& ctx) { AddRows(ctx, {611}); return true; }
bool AddMultipleControlAreaPenalty(UpgradeContext& ctx) { AddRows(ctx, {502}); return true; }

// Starts the area penalty at twice the value of parameter 31: 1500 there gives 3000. Without that
// row 2000 is assumed, which gives 4000. A penalty already present is kept.
bool AddAreaLoadSheddingPenalty(UpgradeContext& ctx) {
    auto source = ParameterValue(ctx, 31);
    // Passes through single precision before it is doubled, in keeping with FormatSingle, which
    // writes the result.
    const double p = source ? static_cast<float>(ParseNumber(*source)) : 2000.0;
    if (!ParameterExists(ctx, 32))
        AddParameter(ctx, 32, "Area-Level Load Shedding Penalty", FormatSingle(2 * p), "in $/MWh");
    return true;
}

// The first flag is repeated so that it fills three places, and the other four follow: "10110"
// becomes "1110110". Values of another length are left alone, so running it again does no harm.
bool ExtendBusSelectionTo7(UpgradeContext& ctx) {
    const std::string v = RequiredValue(ctx, 202);
    if (v.size() == 5) SetParameterField(ctx, 202, "Value", std::string(3, v[0]) + v.substr(1));
    return true;
}

bool AddRecalculateGSF(UpgradeContext& ctx) { AddRows(ctx, {1001}); return true; }
bool AddRandomSeedOptions(UpgradeContext& ctx) { AddRows(ctx, {23, 24}); return true; }
bool AddRecalculateBaseFlow(UpgradeContext& ctx) { AddRows(ctx, {1011}); return true; }

// Keeps 15 flags and sets the sixteenth to off. There is no length test: on a value that already
// has 16 or more, the flags from the sixteenth on are lost, so the step belongs at its own place
// in the sequence.
bool ExtendGeneratorSelectionTo16(UpgradeContext& ctx) {
    SetParameterField(ctx, 201, "Value", Left(RequiredValue(ctx, 201), 15) + "0");
    return true;
}

// Follows ExtendBusSelectionTo7: "1110110" becomes "11101100".
bool ExtendBusSelectionTo8(UpgradeContext& ctx) {
    SetParameterField(ctx, 202, "Value", Left(RequiredValue(ctx, 202), 7) + "0");
    return true;
}

namespace {

// Rewrites SimulationControl.txt of the case folder, changing the values of
// the named lines; every other line comes out as it went in.
void RewriteSelectionsInTxt(UpgradeContext& ctx, const std::map<std::string, std::pair<std::size_t, std::string>>& changes) {
    namespace fs = std::filesystem;
    // Each entry of changes maps a line name to the number of characters to keep and the text to
    // append. A case folder without the file is accepted.
    const std::string path = ctx.CaseFile(kSimulationControlFileName);
    if (!fs::exists(path)) return;
    FileReader in(path);
    if (!in) throw std::runtime_error("Cannot read " + path);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        // The carriage return is removed before parsing and written again below, so files with
        // either line ending are read alike and come out with CR LF throughout.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::string name;
        std::string value;
        // A line that does not parse as a name and value is written back unchanged, as is one
        // whose name is not in changes.
        if (ParseSimulationControlLine(line, name, value)) {
            auto it = changes.find(name);
            if (it != changes.end()) line = "\"" + name + "\" " + Left(value, it->second.first) + it->second.second;
        }
        out << line << "\r\n";
    }
    // The source is closed before the file at the same path is replaced. Nothing has been written
    // up to here, so a failed read leaves the file as it was.
    in.close();
    // Replaced whole, as the application writes every file: never through a
    // link at its name.
    ReplaceFileContents(path, out.str());
}

}  // namespace

// Does to the text file what ExtendBusSelectionTo8 and ExtendGeneratorSelectionTo16 do to the
// table: 7 flags plus 1, and 15 plus 1.
bool ExtendSelectionsInTxt(UpgradeContext& ctx) {
    RewriteSelectionsInTxt(ctx, {{"Hour Var Selection Bus", {7, "0"}}, {"Hour Var Selection Generator", {15, "0"}}});
    return true;
}

// Takes over 16 flags and adds four that are off, which makes 20.
bool ExtendGeneratorSelectionTo20(UpgradeContext& ctx) {
    SetParameterField(ctx, 201, "Value", Left(RequiredValue(ctx, 201), 16) + "0000");
    return true;
}

// Builds on the 20 flags of the step before and adds six, which makes 26.
bool ExtendGeneratorSelectionTo26(UpgradeContext& ctx) {
    SetParameterField(ctx, 201, "Value", Left(RequiredValue(ctx, 201), 20) + "000000");
    return true;
}

// The text file goes from 16 to 26 flags in one step, where the table takes two: the ten zeros
// equal the four and six added there.
bool ExtendGeneratorSelectionInTxt(UpgradeContext& ctx) {
    RewriteSelectionsInTxt(ctx, {{"Hour Var Selection Generator", {16, "0000000000"}}});
    return true;
}

bool AddLookAheadHours(UpgradeContext& ctx) { AddRows(ctx, {301}); return true; }

// Unlike the earlier extensions, this one tests the length first, so only a value of exactly 26
// flags grows.
bool ExtendGeneratorSelectionTo27(UpgradeContext& ctx) {
    const std::string v = RequiredValue(ctx, 201);
    if (v.size() == 26) SetParameterField(ctx, 201, "Value", v + "0");
    return true;
}

bool AddDistributedReferenceBuses(UpgradeContext& ctx) { AddRows(ctx, {403}); return true; }
bool AddMonteCarloVariableSelection(UpgradeContext& ctx) { AddRows(ctx, {25}); return true; }
bool AddBidMarkupCoefficients(UpgradeContext& ctx) { AddRows(ctx, {731, 732, 733, 734, 735}); return true; }
bool AddResetBaseFlow(UpgradeContext& ctx) { AddRows(ctx, {440}); return true; }
bool AddACPowerFlowOptions(UpgradeContext& ctx) { AddRows(ctx, {901, 902, 903, 904, 905, 906, 907, 908}); return true; }
bool AddTransmissionContingencyMode(UpgradeContext& ctx) { AddRows(ctx, {26}); return true; }
bool AddGeneratorOutageMode(UpgradeContext& ctx) { AddRows(ctx, {27}); return true; }
bool AddMonteCarloTransmissionRating(UpgradeContext& ctx) { AddRows(ctx, {28}); return true; }
bool AddReadFromFileOptions(UpgradeContext& ctx) { AddRows(ctx, {72, 73, 74}); return true; }
bool AddCongestionPriority(UpgradeContext& ctx) { AddRows(ctx, {1109}); return true; }
bool AddHourlyOutageLimits(UpgradeContext& ctx) { AddRows(ctx, {29, 30}); return true; }

// Adds the peak-hour rows and then makes sure that none of the four hours is 0.
bool AddOnPeakDefinition(UpgradeContext& ctx) {
    AddRows(ctx, {84});
    const std::pair<long, const char*> hours[] = {{80, "Week Day On-Peak Start Hour"},
                                                  {81, "Week Day On-Peak End Hour"},
                                                  {82, "Weekend On-Peak Start Hour"},
                                                  {83, "Weekend On-Peak End Hour"}};
    for (const auto& [id, name] : hours) {
        // Looked up by name and not by identifier, so a row counts as present only if it carries
        // exactly this name.
        const bool named = !ctx.Db().Scalar("SELECT 1 FROM SimulationControl WHERE Name = ?1", {name}).IsNull();
        if (!named) {
            const ParameterDef* row = FindParameter(id);
            if (!row) throw std::logic_error("The parameter catalogue has no row " + std::to_string(id));
            AddParameter(ctx, id, row->name, row->value, row->comments);
        }
    }
    // Runs after all rows have been added and covers old and new ones alike. It reads by
    // identifier, so a row found above by name must also have its expected number, or
    // RequiredValue throws. Blanks around the 0 are ignored.
    for (const auto& [id, name] : hours)
        if (TrimBlanks(RequiredValue(ctx, id)) == "0") SetParameterField(ctx, id, "Value", "1");
    return true;
}

bool AddAreaRegionZoneSelection(UpgradeContext& ctx) { AddRows(ctx, {205}); return true; }
bool AddPostProcessingAndLoadDistribution(UpgradeContext& ctx) { AddRows(ctx, {75, 76}); return true; }

// Replaces a selection of unsuitable length by one with every flag on, which discards the user's
// choice. Parameter 205 may be longer than 28, but 201 must have exactly 26. Both rows must exist,
// so AddAreaRegionZoneSelection has to run before.
bool ResetSelectionLengths(UpgradeContext& ctx) {
    if (RequiredValue(ctx, 205).size() < 28) SetParameterField(ctx, 205, "Value", std::string(28, '1'));
    if (RequiredValue(ctx, 201).size() != 26) SetParameterField(ctx, 201, "Value", std::string(26, '1'));
    return true;
}

bool AddLoadUncertaintyAndPumpingOptions(UpgradeContext& ctx) {
    AddRows(ctx, {33, 34, 35, 54, 55, 62});
    return true;
}

bool AddRampUCAndSpillageBanking(UpgradeContext& ctx) {
    AddRows(ctx, {63, 1002});
    // The setting of 430 is carried over only at the moment 431 is created. Later runs leave 431
    // alone, so a user can switch it off while 430 stays on.
    if (AddRow(ctx, 431)) {
        auto spill = ParameterValue(ctx, 430);
        if (spill && *spill == "1") SetParameterField(ctx, 431, "Value", "1");
    }
    return true;
}

bool RebuildSimulationControlTable(UpgradeContext& ctx) {
    // SQLite text columns carry no width; a Value column declared with one
    // (TEXT(50) in an old file) is given the declared layout.
    for (const auto& c : db::ListColumns(ctx.Db(), "SimulationControl"))
        if (c.name == "Value" && c.declaredType.find('(') == std::string::npos) return true;
    RebuildTable(ctx, "SimulationControl", {});
    return true;
}

bool AddMarketAndCommitmentOptions(UpgradeContext& ctx) {
    AddRows(ctx, {85, 86, 90, 16, 17, 56, 64, 65, 77, 78, 67, 68, 69, 91, 92, 93, 94, 95});
    return true;
}

// Number 65 is also in the list of AddMarketAndCommitmentOptions. As each row is added only when
// missing, the two steps may run in either order.
bool AddRampingRatePenalty(UpgradeContext& ctx) { AddRows(ctx, {65, 66}); return true; }
bool AddInitialCommitmentAndHydroDispatch(UpgradeContext& ctx) { AddRows(ctx, {79, 432}); return true; }

// Turns five services into six by inserting flexible down after regulation down and flexible up at
// the end. Penalties of 10, 20, 30 and 40 in 803 to 806 end up in 804 to 807, and 803 starts at
// 500; 802 stays as it is.
bool AddASRampingAndSixServices(UpgradeContext& ctx) {
    AddRows(ctx, {810, 811, 812, 813, 814, 815});
    auto flags = ParameterValue(ctx, 801);
    // Six flags mean the shift has been done. Without this return, each further run would move the
    // penalties up once more.
    if (flags && flags->size() == 6) return true;
    // The five-service layout, or no layout at all: shift the penalties of
    // services 1 to 4 up by one and make room for flexible down.
    std::string a, b, c, d;
    // Each old value is saved before its row is overwritten, because the next row needs it. The
    // four blocks must therefore stay in ascending order.
    if (auto v = ParameterValue(ctx, 803)) {
        a = *v;
        SetParameterField(ctx, 803, "Comments", "flexable down");
        SetParameterField(ctx, 803, "Value", "500");
    }
    if (auto v = ParameterValue(ctx, 804)) {
        b = *v;
        SetParameterField(ctx, 804, "Comments", "regulation up");
        SetParameterField(ctx, 804, "Value", a);
    }
    if (auto v = ParameterValue(ctx, 805)) {
        c = *v;
        SetParameterField(ctx, 805, "Comments", "spinning reserce");
        SetParameterField(ctx, 805, "Value", b);
    }
    if (auto v = ParameterValue(ctx, 806)) {
        d = *v;
        SetParameterField(ctx, 806, "Comments", "non spinning reserve");
        SetParameterField(ctx, 806, "Value", c);
    }
    // The last saved penalty has no row to move into, so it gets a new one.
    if (!ParameterExists(ctx, 807)) AddParameter(ctx, 807, "Penalty for Ancillary service -5", d, "flexable up");
    if (flags && flags->size() == 5) {
        std::string six;
        // Copies the flags and puts a 0 for flexible down behind the first: "11011" becomes
        // "101011". That gives six characters, and flexible up takes over the flag of the former
        // last service.
        for (std::size_t i = 0; i < 5; ++i) {
            const std::string digit = std::to_string(ParseWholeNumber(std::string(1, (*flags)[i])));
            six += digit;
            if (i == 0) six += "0";
        }
        SetParameterField(ctx, 801, "Comments", "follow the order of RD(0),FD(1),RU(2),SR(3),NSR(4),FU(5)");
        SetParameterField(ctx, 801, "Value", six);
    }
    return true;
}

bool AddGeneratorExemptAndReserveFlags(UpgradeContext& ctx) { AddRows(ctx, {410, 411}); return true; }

bool UpdateLookAheadCommitmentHours(UpgradeContext& ctx) {
    // Not tied to the tests below, so row 57 is removed on every run.
    ctx.Db().Execute("DELETE FROM SimulationControl WHERE ParameterID = 57");
    // Row 1113 stands for the whole group of four. They are added in one transaction, since 1113
    // alone would make the next run believe the others were there too.
    if (!ParameterExists(ctx, 1113)) {
        db::Transaction tr(ctx.Db());
        for (long id : {1113, 1114, 1115, 1116}) {
            const ParameterDef* row = FindParameter(id);
            if (!row) throw std::logic_error("The parameter catalogue has no row " + std::to_string(id));
            AddParameter(ctx, id, row->name, row->value, row->comments);
        }
        tr.Commit();
        return true;
    }
    // The group exists, so the name of 1114 tells whether its rows already carry the present
    // names.
    auto name = ctx.Db().Scalar(
        "SELECT Name FROM SimulationControl WHERE ParameterID = 1114 ORDER BY rowid LIMIT 1");
    if (!name.IsNull() && name.AsText() == "LookAheadBaseLoadMDT") return true;
    // The new name of 1114 is what the check above looks for, so it is committed together with the
    // changes to 1116. The values stay as they were.
    db::Transaction tr(ctx.Db());
    SetParameterField(ctx, 1114, "Name", "LookAheadBaseLoadMDT");
    SetParameterField(ctx, 1116, "Name", "LookAheadPeakerMDT");
    SetParameterField(ctx, 1116, "Comments", "Look Ahead Peaker Unit MDT Hours");
    tr.Commit();
    return true;
}

}  // namespace tq::schema::upgrade
