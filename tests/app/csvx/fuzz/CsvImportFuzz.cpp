// libFuzzer entry of the CSV imports of a handful of kinds. The first byte
// picks the kind, the rest is the file. Every input starts from the same small
// case (a copy of its database). An import that stops must leave the case's
// dump as it was; one that stores anything must leave no text in a number
// column and no number that is not finite; one that ends with everything
// imported must leave a case the engine's readers load (but for a bus file,
// which may add a second swing bus). Each fault aborts (a crash for
// libFuzzer).
// The seeds are the kinds' exports of the case and, made from each, the
// classes of bad input the imports refuse or reject: a #TRUE# or #date#
// marker in a number column, a quoted number of 1,024 digits, a record again
// under a look-alike name, a key that names nothing, a negative number (a
// penalty), and for the date-keyed values a range of years. They are written
// into the corpus folder (the first argument that is not an option) when the
// fuzzer starts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/csvx/ImportChecks.h"
#include "app/core/csvx/Catalogue.h"
#include "app/core/csvx/ExchangeFile.h"
#include "app/prompt/Prompt.h"
#include "app/schema/DatabaseDump.h"
#include "common/db/Connection.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CaseDatabaseLoader.h"
#include "engine/fixtures/CaseBuilder.h"

namespace {

using tq::test::Joined;
using tq::test::Lines;
using tq::test::RawFields;

const char* const kKinds[] = {"GeneratorListCsv",      "ThermalBidCurveCsv",    "FuelListCsv",
                              "NomogramDefinitionCsv", "GeneratorOwnershipCsv", "ContingencyNameCsv",
                              "TemporalDataCsv",       "HourlyResourceMonthlyScheduleCsv",
                              "OwnerDefinitionCsv",    "InterfaceRampingCsv",   "BranchRatingCsv",
                              "AreaLevelLoadCsv",      "BusGeneralCsv",         "RegionGeneralCsv",
                              "GeneratorMaintenanceCsv", "NomogramGeneralCsv"};
constexpr std::size_t kKindCount = sizeof kKinds / sizeof kKinds[0];

// Yes to the first question, No to the others; the input to every file dialog.
class FuzzPrompt : public tq::app::Prompt {
public:
    explicit FuzzPrompt(std::string file) : m_file(std::move(file)) {}
    tq::app::MsgResult MessageBox(const std::string&, tq::app::MsgButtons buttons, tq::app::MsgIcon,
                                  const std::string&) override {
        if (buttons == tq::app::MsgButtons::OK) return tq::app::MsgResult::OK;
        return m_asked++ == 0 ? tq::app::MsgResult::Yes : tq::app::MsgResult::No;
    }
    std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
        return std::nullopt;
    }
    std::optional<std::string> OpenFileDialog(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override {
        return m_file;
    }
    std::optional<std::string> SaveFileDialog(const std::string&, const std::string&, const std::string&,
                                              const std::string&) override {
        return m_file;
    }
    std::optional<std::string> FolderDialog(const std::string&, const std::string&) override { return std::nullopt; }

private:
    std::string m_file;
    int m_asked = 0;
};

// The case, built once per process: the engine fixture's minimal case with
// loads, an owner, a nomogram and an area's date-keyed values.
struct FuzzCase {
    FuzzCase() {
        builder.BuildMinimalCase(2020);
        builder.AddBusLoad(1, "1", 80);
        builder.AddBusLoad(2, "1", 20);
        builder.Exec("INSERT INTO Owner (ID, Name, Type) VALUES (1, 'O1', 0)");
        builder.Exec("INSERT INTO Ownership_Gen (OwnerID, GenKey, Percentage) VALUES (1, 10, 50)");
        builder.Exec("INSERT INTO NomogramList (ID, Name, Active, C, C2, Penalty, Penalty2) VALUES (3, 'N1', -1, 1, 2, 3, 4)");
        builder.Exec("INSERT INTO NomogramDef (ID, ItemID, Type, ItemName, ItemC) VALUES (3, 10, 0, 'G10', 1)");
        builder.Exec("INSERT INTO Temporal_Data (Name, Type, Attribute, AttParameter, Date, Hour, Value) VALUES "
                     "('A1', 'AREA', 'AREA_LOAD_MULTIPLIER', 'NA', '2020-01-01 00:00:00', 1, 2), "
                     "('A1', 'AREA', 'AREA_LOAD_MULTIPLIER', 'NA', '2020-01-01 00:00:00', 5, 1)");
        builder.Exec("INSERT INTO Interface (InterfaceID, InterfaceName, Monitored, Penalty) VALUES (1, 'I1', -1, 100)");
        builder.Exec("INSERT INTO InterfaceBranches (InterfaceID, BranchID, UseDefaultDirection, Coefficient) "
                     "VALUES (1, 1, -1, 1)");
        builder.Exec("INSERT INTO InterfaceRampingRate (InterfaceID, IfUseRampingPenalty, HourReference, RampUpLimit, "
                     "RampUpPenalty, RampDownLimit, RampDownPenalty) VALUES (1, -1, 1, 50, 10, 50, 10)");
        builder.Exec("INSERT INTO GenMaint (ID, SubID, GeneratorKey, WindowStart, WindowEnd, ScheduleOption, Duration, "
                     "MaintStart, MaintStartHour, MaintEnd, MaintEndHour, DeratedCap) VALUES (1, 1, 10, "
                     "'2020-03-01 00:00:00', '2020-03-31 00:00:00', 'USER', 3, '2020-03-02 00:00:00', 1, "
                     "'2020-03-04 00:00:00', 24, 0)");
        builder.Close();
        pristine = builder.Folder() + "/pristine.mdb";
        std::filesystem::copy_file(builder.DatabasePath(), pristine, std::filesystem::copy_options::overwrite_existing);
        tq::db::Connection db(pristine);
        dump = tq::schema::DumpDatabase(db);
        if (!Loads()) {
            std::fprintf(stderr, "csv fuzz: the fixture case does not load\n");
            std::abort();
        }
    }
    // True when the engine's readers load the case.
    bool Loads() {
        auto data = std::make_unique<TQData>();
        data->TQControl.m_databasePath = builder.DatabasePath();
        data->TQControl.m_caseFolder = builder.Folder();
        EngineServices services;
        CaseDatabaseLoader loader(*services.loader);
        return loader.RetrieveSystemData(*data) == 0;
    }
    CaseBuilder builder;
    std::string pristine;
    std::string dump;
};

FuzzCase& Case() {
    static FuzzCase fuzzCase;
    return fuzzCase;
}

// The classes of bad input, each made from a kind's export (its lines and the
// first record line); an empty result: the class does not apply.
using Made = std::vector<std::string>;
// The first record line with its first number field (its last one when
// `last`) set to `value`.
Made WithNumber(Made lines, std::size_t first, const std::string& value, bool last = false) {
    if (first >= lines.size()) return {};
    auto fields = RawFields(lines[first]);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto& field = fields[last ? fields.size() - 1 - i : i];
        if (tq::csvx::IsNumberText(field)) {
            field = value;
            lines[first] = Joined(fields);
            return lines;
        }
    }
    return {};
}
Made LookAlike(Made lines, std::size_t first) {
    if (first >= lines.size()) return {};
    auto fields = RawFields(lines[first]);
    for (auto& field : fields)
        if (field.size() > 2 && field.front() == '"' && field.back() == '"')
            field = "\" " + field.substr(1, field.size() - 2) + "\xC2\xA0\"";
        else if (!field.empty() && field.front() != '#' && !tq::csvx::IsNumberText(field))
            field = " " + field + "\xA0";
    lines.insert(lines.begin() + static_cast<long>(first) + 1, Joined(fields));
    return lines;
}
// A range line of date-keyed values (Name, Type, Attribute, FromDate,
// FromHour, ToDate, ToHour, Value) from `from` to `to`.
Made LongRange(Made lines, std::size_t first, bool ranges, const char* from, const char* to) {
    if (!ranges || first >= lines.size()) return {};
    auto fields = RawFields(lines[first]);
    if (fields.size() != 8) return {};
    fields[3] = from;
    fields[5] = to;
    lines[first] = Joined(fields);
    return lines;
}

std::vector<std::pair<std::string, Made>> BadInputs(const Made& lines, std::size_t first, bool ranges) {
    // A key is most often the first number of a record, a penalty the last.
    return {{"marker", WithNumber(lines, first, "#TRUE#")},
            {"date", WithNumber(lines, first, "#2020-01-01#")},
            {"quoted", WithNumber(lines, first, "\"" + std::string(1024, '9') + "\"")},
            {"lookalike", LookAlike(lines, first)},
            {"dangling", WithNumber(lines, first, "99999")},
            {"negative", WithNumber(lines, first, "-1.5", true)},
            {"template", LongRange(lines, first, ranges, "1/1/2020", "12/31/9999")},
            {"century", LongRange(lines, first, ranges, "1/1/1900", "12/31/2100")}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // A range line of a few days exercises the same refusals as one of ten
    // years, and a sanitized import of ten years' rows would pass the
    // fuzzer's time limit for each input.
    tq::csvx::SetRangeHoursPerLine(24 * 7);
    std::string corpus;
    for (int i = 1; i < *argc && corpus.empty(); ++i)
        if ((*argv)[i][0] != '-') corpus = (*argv)[i];
    if (corpus.empty() || !std::filesystem::is_directory(corpus)) return 0;
    FuzzCase& c = Case();
    tq::db::Connection db(c.pristine);
    const std::string exported = c.builder.Folder() + "/seed.csv";
    for (std::size_t k = 0; k < kKindCount; ++k) {
        FuzzPrompt prompt(exported);
        tq::csvx::ExchangeEnv env{db, prompt, c.builder.Folder(), {}, {}, {}, {}};
        const tq::csvx::CatalogueEntry* e = tq::csvx::ExchangeCatalogue().FindKind(kKinds[k]);
        if (tq::csvx::StartExport(env, *e, e->kind == "TemporalDataCsv" ? "Area" : e->item) !=
            tq::csvx::Outcome::Exported)
            continue;
        const std::string text = tq::test::Slurp(exported);
        const auto write = [&](const std::string& name, const std::string& body) {
            std::ofstream out(corpus + "/seed_" + kKinds[k] + name, std::ios::binary | std::ios::trunc);
            out.put(static_cast<char>(k));
            out << body;
        };
        write("", text);
        const Made lines = Lines(text);
        const std::size_t first = e->linesSkipped < 0 ? lines.size() : static_cast<std::size_t>(e->linesSkipped);
        for (const auto& [name, made] : BadInputs(lines, first, e->kind == "TemporalDataCsv")) {
            if (made.empty()) continue;
            write("_" + name, tq::test::Text(made));
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    FuzzCase& c = Case();
    const char* kind = kKinds[data[0] % kKindCount];
    const std::string input = c.builder.Folder() + "/input.csv";
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    std::filesystem::copy_file(c.pristine, c.builder.DatabasePath(), std::filesystem::copy_options::overwrite_existing);
    tq::csvx::Outcome outcome{};
    {
        tq::db::Connection db(c.builder.DatabasePath());
        FuzzPrompt prompt(input);
        tq::csvx::ExchangeEnv env{db, prompt, c.builder.Folder(), {}, {}, {}, {}};
        const tq::csvx::CatalogueEntry* e = tq::csvx::ExchangeCatalogue().FindKind(kind);
        outcome = tq::csvx::StartImport(env, *e, e->kind == "TemporalDataCsv" ? "Area" : e->item);
        if (outcome == tq::csvx::Outcome::Failed && tq::schema::DumpDatabase(db) != c.dump) {
            std::fprintf(stderr, "csv fuzz: %s stopped but changed the case\n", kind);
            std::abort();
        }
        if (outcome == tq::csvx::Outcome::Imported || outcome == tq::csvx::Outcome::Rejected) {
            const std::string problem = tq::test::StoredValueProblem(db);
            if (!problem.empty()) {
                std::fprintf(stderr, "csv fuzz: %s stored %s\n", kind, problem.c_str());
                std::abort();
            }
        }
    }
    // A bus file may add buses: a second swing bus among them is for the data
    // check to report ("More than ONE swing buses"), and the engine stops on it.
    if (outcome == tq::csvx::Outcome::Imported && std::string_view(kind) != "BusGeneralCsv" && !c.Loads()) {
        std::fprintf(stderr, "csv fuzz: %s imported a case the engine does not load\n", kind);
        std::abort();
    }
    return 0;
}
