// The yearly bus price import: a year of hourly prices of one bus, taken from
// outside the simulation, copied into a price file of the case folder and
// registered as a price element the CRR definition editor offers.
#include "app/core/csvx/ConstraintKinds.h"
#include "app/core/csvx/KindHelpers.h"
#include "app/core/shell/InputDialogs.h"
#include "common/ReplaceFile.h"
#include "common/db/Connection.h"

#include <charconv>
#include <filesystem>

namespace tq::csvx {

namespace {

constexpr int kYearQuestion = 21;

// A whole number of 32 bits written as digits with an optional sign, blanks
// around allowed; anything else (a fraction, a path, a word) is refused.
std::int32_t WholeNumber(const std::string& text, const std::string& what, const ExchangeReader& file) {
    const std::string t = Trim(text);
    const char* first = t.data();
    const char* last = t.data() + t.size();
    if (first != last && *first == '+') ++first;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (t.empty() || ec != std::errc() || end != last)
        throw ExchangeError(file.FileName() + " line 1, " + what + ": '" + t + "' is not a whole number");
    return value;
}

}  // namespace

Outcome ImportYearlyBusLMP(ExchangeEnv& env) {
    std::string year;
    app::RunInput1(env.prompt, {kYearQuestion, "Year Selection", "Year :"}, year);
    if (year.empty()) return Outcome::Cancelled;
    const auto path = env.prompt.OpenFileDialog("Open", kReaderFilter, env.casePath, "");
    if (!path) return Outcome::Cancelled;
    try {
        ExchangeReader file(*path);
        std::vector<std::string> f;
        if (!file.ReadRecord(2, f))
            throw ExchangeError(file.FileName() + " line 1: no bus number and bus name");
        // The price file's name holds the bus number as written (digits and a
        // sign only, once it reads as a whole number), so it stays in the case folder.
        const std::int32_t bus = WholeNumber(f[0], "bus number", file);
        const std::string busText = Trim(f[0]);
        const std::int32_t y = WholeNumber(year, "year", file);
        const std::string name = Trim(f[1]);
        file.SkipLine();
        std::string prices;
        while (file.ReadRecord(5, f)) {
            prices += f[2] + "," + f[3] + "," + f[4];
            prices += "\r\n";
        }
        const std::string target =
            (std::filesystem::path(env.casePath) /
             ("LMP_Bus_" + busText + "_" + std::to_string(y) + ".DAT"))
                .string();
        db::Transaction transaction(env.db);
        env.db.Execute("DELETE FROM LMP_Element_NonSimulation WHERE ID = ?1 AND Type = 'Bus' AND Year = ?2",
                       {db::Value(static_cast<long long>(bus)), db::Value(static_cast<long long>(y))});
        env.db.Execute("INSERT INTO LMP_Element_NonSimulation (ID, Name, Type, Year) VALUES (?1, ?2, 'Bus', ?3)",
                       {db::Value(static_cast<long long>(bus)), db::Value(name), db::Value(static_cast<long long>(y))});
        // The file under a temporary name, the rows, then the file in place.
        StagedOutputFiles files;
        files.Add(target, prices, {env.casePath});
        transaction.Commit();
        files.Commit();
    } catch (const std::exception& e) {
        env.prompt.MessageBox(std::string("ImportYearlyBusLMP error: ") + e.what(), app::MsgButtons::OK,
                              app::MsgIcon::Information);
        return Outcome::Failed;
    }
    return Outcome::Imported;
}

}  // namespace tq::csvx
