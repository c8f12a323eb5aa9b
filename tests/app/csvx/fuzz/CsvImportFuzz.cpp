// libFuzzer entry of the CSV imports of a handful of kinds. The first byte
// picks the kind, the rest is the file. Every input starts from the same small
// case (a copy of its database). An import that stops must leave the case's
// dump as it was; one that ends with everything imported must leave a case
// the engine's readers load. Either fault aborts (a crash for libFuzzer).
// The seeds are the kinds' exports of the case, written into the corpus
// folder (the first argument that is not an option) when the fuzzer starts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "app/core/csvx/Catalogue.h"
#include "app/prompt/Prompt.h"
#include "app/schema/DatabaseDump.h"
#include "common/db/Connection.h"
#include "engine/core/EngineServices.h"
#include "engine/core/TQData.h"
#include "engine/dbaccess/CaseDatabaseLoader.h"
#include "engine/fixtures/CaseBuilder.h"

namespace {

const char* const kKinds[] = {"GeneratorListCsv",   "ThermalBidCurveCsv",    "FuelListCsv",
                              "NomogramDefinitionCsv", "GeneratorOwnershipCsv", "ContingencyNameCsv",
                              "TemporalDataCsv",    "HourlyResourceMonthlyScheduleCsv"};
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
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
        std::ifstream in(exported, std::ios::binary);
        std::ofstream out(corpus + "/seed_" + kKinds[k], std::ios::binary | std::ios::trunc);
        out.put(static_cast<char>(k));
        out << in.rdbuf();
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
    }
    if (outcome == tq::csvx::Outcome::Imported && !c.Loads()) {
        std::fprintf(stderr, "csv fuzz: %s imported a case the engine does not load\n", kind);
        std::abort();
    }
    return 0;
}
