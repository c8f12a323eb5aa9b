/*
 * Turns the CRR workbench's choices into files and report runs. A run reads the definitions first
 * and stops there, before an output file is opened, when they bring a refusal or log lines; then a
 * trial's prices go into a fresh CrrPrices, from which the rows are written.
 * ReadCrrSelectionForReport and ReadCrrBuses rewrite the same log, so that file tells of the
 * latest step alone. CrrTrials relies on the order of the list that CrrTrialChoices builds.
 */
#include "app/core/reports/CrrForm.h"

#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "app/core/market/ExternalLMP.h"
#include "app/core/results/MacroFormat.h"
#include "app/core/shell/HourglassOn.h"
#include "app/core/shell/PublicText.h"
#include "common/OpenForReading.h"
#include "common/OpenForWriting.h"
#include "common/ReplaceFile.h"
#include "common/TextCase.h"

namespace tq::app {

namespace {

const char* PeriodWord(CrrPeriod p) {
    switch (p) {
        case CrrPeriod::Daily: return "Daily";
        case CrrPeriod::Monthly: return "Monthly";
        case CrrPeriod::Quarterly: return "Quarterly";
        case CrrPeriod::Yearly: return "Yearly";
    }
    return "Daily";
}

// Fields of a line of quoted, comma-separated strings: a quoted field is
// its text between the quotation marks as it stands (commas and blanks
// included), an unquoted one is trimmed.
std::vector<std::string> QuotedFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string f;
    bool inQuotes = false, closed = false;
    for (char ch : line) {
        if (inQuotes) {
            if (ch == '"') {
                inQuotes = false;
                closed = true;
            } else {
                f += ch;
            }
        } else if (ch == ',') {
            fields.push_back(closed ? f : std::string(TrimWhitespace(f)));
            f.clear();
            closed = false;
        } else if (closed) {
            // text after the closing quotation mark is passed over
        } else if (ch == '"' && TrimWhitespace(f).empty()) {
            // A mark opens a quoted field only when nothing but blanks came before it. In ab"c it
            // is kept as a plain character.
            inQuotes = true;
            f.clear();
        } else {
            f += ch;
        }
    }
    // The last field has no comma after it. So a line ending in a comma yields one more, empty
    // field, and an empty line yields one empty field.
    fields.push_back(closed ? f : std::string(TrimWhitespace(f)));
    return fields;
}

}  // namespace

// The text is complete in memory before the file is written. The order of the six fields is the
// one ReadCrrSelectionFile assigns from f[0] to f[5]; a change here needs the same change there.
void WriteCrrSelectionFile(const std::string& path, const std::vector<CrrListEntry>& entries) {
    std::ostringstream out;
    out << "\"FORMAT: ID, Name, StartDate, EndDate, MW, Pattern.\"\r\n";
    for (const auto& e : entries)
        out << '"' << e.id << "\",\"" << e.name << "\",\"" << e.startDate << "\",\"" << e.endDate << "\",\"" << e.mw
            << "\",\"" << e.pattern << "\"\r\n";
    WriteOutputFile(path, out.str());
}

void ReadCrrSelectionFile(const std::string& path, const std::function<std::string(std::int32_t)>& hedgeOf,
                          std::vector<CrrListEntry>& entries) {
    FileReader in(path);
    // Thrown before `entries` is cleared, so a file that cannot be opened leaves the caller's list
    // as it was.
    if (!in) throw std::runtime_error(in.Error());
    entries.clear();
    std::string line;
    // The format line is read past without a check, so a file must have one: otherwise its first
    // record would be lost.
    std::getline(in, line);
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (TrimWhitespace(line).empty()) continue;
        const auto f = QuotedFields(line);
        if (f.size() != 6)
            throw std::runtime_error(path + " line " + std::to_string(number) + ": six fields expected.");
        CrrListEntry e;
        std::size_t used = 0;
        try {
            e.id = std::stoi(f[0], &used);
        } catch (const std::exception&) {
            used = 0;
        }
        // stoi stops at the first character it cannot use, so the length it consumed is compared
        // with the whole field: "12x" consumes 2 of 3 and is rejected. An empty, non-numeric or
        // too large ID throws and arrives here with 0.
        if (used == 0 || used != f[0].size())
            throw std::runtime_error(path + " line " + std::to_string(number) + ": the ID \"" + f[0] +
                                     "\" is not a whole number.");
        e.name = f[1];
        e.startDate = f[2];
        e.endDate = f[3];
        e.mw = f[4];
        e.pattern = f[5];
        e.hedge = hedgeOf ? hedgeOf(e.id) : "";
        if (e.hedge.empty()) e.hedge = "Obligation";
        entries.push_back(e);
    }
}

void WriteCrrBlock(std::ostream& out, const CrrBlock& b) {
    MacroWriter w(out);
    auto flag = [](bool v) { return v ? "True" : "False"; };
    w.Line("<CRR Start>");
    w.KeyValue("Tarvolen Simulated", flag(b.simulated));
    w.KeyValue("External Imported", flag(b.external));
    w.KeyValue("Start Date", b.startDate);
    w.KeyValue("End Date", b.endDate);
    w.KeyValue("MC Trial", b.trial);
    w.KeyValue("Daily", flag(b.period == CrrPeriod::Daily));
    w.KeyValue("Monthly", flag(b.period == CrrPeriod::Monthly));
    w.KeyValue("Quarterly", flag(b.period == CrrPeriod::Quarterly));
    w.KeyValue("Yearly", flag(b.period == CrrPeriod::Yearly));
    w.KeyValue("Export", b.exportCaption);
    w.KeyValue("File Name", GetFileName(b.fileName));
    w.KeyValue("Variable", "N/A");
    w.Key("Item");
    for (const auto& e : b.entries)
        w.Value(std::to_string(e.id) + "\t," + e.name + "\t," + e.startDate + "\t," + e.endDate + "\t," + e.mw +
                "\t," + e.pattern + "\t," + e.hedge);
    w.Line("<CRR End>");
    out.flush();
}

// An unknown kind gives an empty prefix, so the name then begins with the underscore, as in
// _Daily_Report.csv.
std::string CrrDefaultFileName(const std::string& kind, CrrPeriod period) {
    const std::string prefix = kind == "CRR_Report"       ? "CRR_General"
                               : kind == "ActualCongCost" ? "Congestion_Payment"
                               : kind == "OptimizeCRR"    ? "CRR_Optimization"
                                                          : "";
    return prefix + "_" + PeriodWord(period) + "_Report.csv";
}

// Cuts four characters whatever they are, so it fits a name ending in a dot and three letters:
// out/Cost.csv with Hourly_Detail becomes out/Cost_Hourly_Detail.csv. A name shorter than four
// characters leaves an empty stem.
std::string AddFileSuffix(const std::string& path, const std::string& suffix) {
    const auto slash = path.find_last_of("/\\:");
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? path : path.substr(dot + 1);
    return folder + name.substr(0, name.size() >= 4 ? name.size() - 4 : 0) + "_" + suffix + "." + ext;
}

std::vector<std::string> CrrTrialChoices(bool monteCarlo, int trials) {
    // A Monte Carlo run of one trial and a run without Monte Carlo both get the single choice 1.
    // Three trials give 1, 2, 3 and All.
    const int n = monteCarlo && trials > 1 ? trials : 1;
    std::vector<std::string> c;
    for (int t = 1; t <= n; ++t) c.push_back(std::to_string(t));
    if (monteCarlo && n > 1) c.push_back("All");
    return c;
}

std::vector<int> CrrTrials(bool monteCarlo, const std::string& chosen, const std::vector<std::string>& choices) {
    if (!monteCarlo) return {0};
    if (chosen == "All") {
        // The highest number is the entry before the last, because CrrTrialChoices puts All at the
        // end: from 1, 2, 3, All it takes 3 and returns 1 to 3. A list shorter than two gives
        // trial 1 alone.
        const int last = choices.size() >= 2 ? std::stoi(choices[choices.size() - 2]) : 1;
        std::vector<int> all;
        for (int t = 1; t <= last; ++t) all.push_back(t);
        return all;
    }
    try {
        return {std::stoi(chosen)};
    } catch (const std::exception&) {
        return {1};
    }
}

CrrSelection ReadCrrSelectionForReport(db::Connection& db, const CrrValuationRun& run, const std::string& kind) {
    // The log is replaced before the definitions are read and gets each
    // line as it is found: a read that fails part-way keeps the lines
    // written before the failure.
    FileWriter out(run.casePath + "/" + kCrrLogName);
    return ReadCrrSelection(db, run.entries, kind, run.applyReportDates, run.reportStart, run.reportEnd,
                            [&out](const std::string& line) { out << line << "\r\n"; });
}

void WriteCrrLog(const std::string& casePath, const std::vector<std::string>& lines) {
    FileWriter out(casePath + "/" + kCrrLogName);
    for (const auto& l : lines) out << l << "\r\n";
}

// Takes `logAhead` by value and grows it into both the log's content and the return value: those
// lines first, then the missing bus elements.
std::vector<std::string> ReadCrrBuses(CrrPrices& prices, CrrSelection& selection, const CrrValuationRun& run,
                                      int trial, std::vector<std::string> logAhead) {
    std::vector<std::string> missing;
    prices.ReadBuses(run.casePath, selection, run.reportStart, run.reportEnd, trial, missing);
    logAhead.insert(logAhead.end(), missing.begin(), missing.end());
    WriteCrrLog(run.casePath, logAhead);
    // Told after the log is written, so a listener that opens the file finds these lines in it.
    if (!missing.empty() && run.busesMissing) run.busesMissing(missing);
    return logAhead;
}

// Returns false with the output files untouched when the definitions bring a refusal or log lines.
// On success `log` may still hold lines: the last trial's missing bus elements, which do not stop
// the run.
bool RunCongestionCost(db::Connection& db, const TimeOfUse& tou, const CrrValuationRun& run, bool pnodeFile,
                       std::string& refusal, std::vector<std::string>& log,
                       const std::function<void(const std::string&)>& status) {
    CrrSelection sel = ReadCrrSelectionForReport(db, run, "ActualCongCost");
    refusal = sel.refusal;
    log = sel.log;
    if (!refusal.empty() || !log.empty()) return false;
    // The three files go into place together when all are complete.
    std::unique_ptr<OutputFile> pnodeOut;
    if (pnodeFile) pnodeOut = std::make_unique<OutputFile>(AddFileSuffix(run.outputPath, "PNode_Hourly_LMP"));
    OutputFile detailOut(AddFileSuffix(run.outputPath, "Hourly_Detail"));
    OutputFile mainOut(run.outputPath);
    std::ostream& detail = detailOut.Stream();
    std::ostream& main = mainOut.Stream();
    if (pnodeOut) pnodeOut->Stream() << kPNodeHeader << "\r\n";
    detail << kCongestionDetailHeader << "\r\n";
    main << CongestionCostHeader(tou.EnableERCOTCRR()) << "\r\n";
    std::optional<HourglassOn> busy;  // from the first trial's prices to the files' close
    for (int trial : run.trials) {
        if (status) status("Retrieving Simulation Data ...");
        CrrPrices prices;
        // Each trial's bus prices rewrite the log, with no line when every bus element is there.
        log = ReadCrrBuses(prices, sel, run, trial);
        prices.ReadAreasZones(db, run.casePath, sel, run.reportStart, run.reportEnd, trial);
        prices.ReadGeneration(run.casePath, run.reportStart, run.reportEnd, trial);
        if (!busy) busy.emplace(run.hourglass);
        CrrReportOptions options{run.period, run.reportStart, run.reportEnd, run.monteCarlo};
        options.status = status;
        WriteCongestionCost(main, detail, pnodeOut ? &pnodeOut->Stream() : nullptr, trial, sel, prices, tou, options);
    }
    if (!main || !detail) throw std::runtime_error("Cannot write " + run.outputPath);
    // Every file is finished before the first is committed; mixing the two steps could leave a new
    // file beside an old one when a later finish fails.
    detailOut.Finish();
    mainOut.Finish();
    if (pnodeOut) pnodeOut->Finish();
    detailOut.Commit();
    mainOut.Commit();
    if (pnodeOut) pnodeOut->Commit();
    // Reset by hand, because the object would otherwise live until the function returns, after the
    // last status text.
    busy.reset();
    if (status) status("Calculating was completed.");
    return true;
}

// Tests the number of entries before the definitions are read, so this refusal leaves the log file
// as it was. The first of the run's trials is the one used; an empty list stands for trial 0.
bool RunMwAllocation(db::Connection& db, const TimeOfUse& tou, const CrrValuationRun& run, std::string& refusal,
                     std::vector<std::string>& log, const std::function<void(const std::string&)>& status) {
    if (run.entries.size() != 1) {
        refusal = "Please select ONE item at a time.";
        return false;
    }
    CrrSelection sel = ReadCrrSelectionForReport(db, run, "AllocateCRR");
    refusal = sel.refusal;
    log = sel.log;
    if (!refusal.empty() || !log.empty()) return false;
    if (status) status("Retrieving Simulation Data ...");
    CrrPrices prices;
    const int trial = run.trials.empty() ? 0 : run.trials.front();
    log = ReadCrrBuses(prices, sel, run, trial);
    prices.ReadAreasZones(db, run.casePath, sel, run.reportStart, run.reportEnd, trial);
    prices.ReadGeneration(run.casePath, run.reportStart, run.reportEnd, trial);
    OutputFile output(run.outputPath);
    std::ostream& out = output.Stream();
    std::optional<HourglassOn> busy(std::in_place, run.hourglass);  // once the report file is there
    WriteMwAllocation(out, sel, prices, tou, run.reportStart, status);
    if (!out) throw std::runtime_error("Cannot write " + run.outputPath);
    output.Commit();
    busy.reset();
    if (status) status("Calculating was completed.");
    return true;
}

bool HasExternalPrices(const std::string& casePath) { return market::ExternalLmpStore(casePath).Exists(); }

// The store is held by shared_ptr because the returned function outlives this call and may be
// copied; the copies share one store. Each pair holds the total LMP first and the congestion
// second.
ExternalDayRows ExternalPriceRows(const std::string& casePath) {
    auto store = std::make_shared<market::ExternalLmpStore>(casePath);
    return [store](const std::string& node, const OleDateTime& date) {
        std::vector<std::pair<double, double>> rows;
        if (!store->Exists()) return rows;
        try {
            market::CheckNodeTableName(market::Trim(node));
        } catch (const std::invalid_argument&) {
            return rows;  // no table can carry this name
        }
        for (const auto& h : store->Day(node, date)) rows.emplace_back(h.totalLMP, h.congestion);
        return rows;
    };
}

bool RunCrrValuation(db::Connection& db, const TimeOfUse& tou, const CrrValuationRun& run, std::string& refusal,
                     std::vector<std::string>& log, const std::function<void(const std::string&)>& status) {
    CrrSelection sel = ReadCrrSelectionForReport(db, run, "CRR_Report");
    refusal = sel.refusal;
    log = sel.log;
    if (!refusal.empty() || !log.empty()) return false;
    OutputFile output(run.outputPath);
    std::ostream& out = output.Stream();
    out << CrrValuationHeader(tou.EnableERCOTCRR()) << "\r\n";
    // Imported prices: one store for every trial, no option rule.
    const ExternalDayRows rows = run.externalPrices ? ExternalPriceRows(run.casePath) : ExternalDayRows{};
    std::optional<HourglassOn> busy;  // from the first trial's prices to the file's close
    for (int trial : run.trials) {
        if (status) status("Retrieving Simulation Data ...");
        CrrPrices prices;
        // With imported prices the simulated reads are skipped, so `prices` stays as constructed
        // and the rows take their prices through options.external.
        if (!run.externalPrices) {
            // Each trial's bus prices rewrite the log (see the congestion cost).
            log = ReadCrrBuses(prices, sel, run, trial);
            prices.ReadAreasZones(db, run.casePath, sel, run.reportStart, run.reportEnd, trial);
        }
        if (!busy) busy.emplace(run.hourglass);
        if (!run.externalPrices && sel.hasOption) ComputeOptionHours(sel, prices, run.reportStart);
        CrrReportOptions options{run.period, run.reportStart, run.reportEnd, run.monteCarlo};
        // A borrowed pointer: `rows` is declared outside the loop and outlives each
        // WriteCrrValuation call.
        if (run.externalPrices) options.external = &rows;
        options.status = status;
        WriteCrrValuation(out, trial, sel, prices, tou, options);
    }
    if (!out) throw std::runtime_error("Cannot write " + run.outputPath);
    output.Commit();
    busy.reset();
    if (status) status("Calculating was completed.");
    return true;
}

}  // namespace tq::app
