/*
 * Runs the AC post-contingency study of one hour as a chain of files in the case folder: the
 * parameter file and the event list are written first, the power flow is solved, its state is
 * exported as a RAW file, and Quarvin is started on that file and the list. Each stage needs what
 * the one before it left behind, so a stage that fails ends the run with false. When Quarvin has
 * finished, the results file is read back and completed with event details from the case database.
 * Exceptions from any stage end in one handler, which turns them into a message.
 */
#include "app/core/postcont/PostContACRun.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "app/core/postcont/PostContRun.h"
#include "app/core/psse/ACLoadFlowStep.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/ExportPSSE.h"
#include "app/core/psse/HourResults.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/SingleHourPowerFlow.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/simsetup/HourConverter.h"
#include "app/prompt/Prompt.h"
#include "common/OpenForReading.h"
#include "common/TextCase.h"
#include "common/db/Connection.h"
#include "common/db/Statement.h"
#include "common/results/PostContLayout.h"
#include "common/ReplaceFile.h"

namespace tq::app {

namespace fs = std::filesystem;

namespace {

const char* kACFailed = "AC Post-Contingency failed.\r\nIf applicable, please run DC Post-Contingency instead.";

// Quarvin knows the events by ID only: their name, description, frequency,
// duration and monitored territory come from the case, as the engine's DC
// run writes them. The file is rewritten under a temporary name.
void AddEventDetails(db::Connection& db, const std::string& path) {
    namespace layout = results::postcont;
    std::string bytes;
    {
        // The reader has a block of its own so that it is gone before ReplaceFileContents puts the
        // new file at the same path.
        FileReader in(path);
        if (!in) throw std::runtime_error("Cannot open '" + path + "'.");
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Whole events are decoded and encoded again, so the fields not assigned below go back as
    // Quarvin wrote them.
    std::vector<layout::Event> events = layout::DecodeEvents(bytes, path);
    db::Statement st(db,
                     "SELECT p.Name, p.Description, p.Frequency, p.Duration, t.Name FROM PostContingency p "
                     "LEFT JOIN PostContingencyMonTerr t ON t.ID = p.MonTerrID WHERE p.ID = ?");
    for (layout::Event& e : events) {
        // One prepared statement serves all events and has to be reset before the next ID is
        // bound.
        st.Reset();
        st.BindInt64(1, e.id);
        // An event whose ID has no row in PostContingency keeps its decoded fields and stays in
        // the file, so the count in the header still matches the events after it.
        if (!st.Step()) continue;
        e.name = st.GetText(0);
        e.description = st.GetText(1);
        e.frequency = st.GetDouble(2);
        e.duration = st.GetDouble(3);
        // The LEFT JOIN gives NULL here when MonTerrID matches no territory, while the event's
        // other details are still found.
        e.territory = st.IsNull(4) ? std::string("[N/A]") : st.GetText(4);
    }
    std::string out;
    layout::AppendFileHeader(out, static_cast<std::int32_t>(events.size()));
    for (const layout::Event& e : events) layout::AppendEvent(out, e);
    ReplaceFileContents(path, out);
}

}  // namespace

std::vector<std::string> QuarvinPostContArgv(const std::string& programsFolder, const std::string& caseFolder) {
    const fs::path folder(caseFolder);
    return {(fs::path(programsFolder) / "Quarvin").string(), caseFolder, (folder / kPostContRawFile).string(), "1",
            (folder / kPostContListFile).string()};
}

bool EnsurePSSERawCaseInfo(exchange::ExchangeContext& context, Prompt& prompt) {
    // A missing row, a NULL and an empty text all count as no information and lead to the dialog.
    const db::Value v = context.db.Scalar("SELECT Value FROM NT_GenInfo WHERE ID = 0");
    if (!v.IsNull() && !v.AsText().empty()) return true;
    prompt.MessageBox("There is not enough information of PSSE raw data in the database of present case.\r\n"
                      "Please provide the original PSSE power flow case to be refered.",
                      MsgButtons::OK, MsgIcon::Information);
    // A cancelled dialog is the run's error, told as the run tells its errors.
    const auto file = prompt.OpenFileDialog("", "(*.RAW)|*.RAW", context.caseFolder);
    if (!file || file->empty()) throw std::runtime_error("Cancel was selected.");
    exchange::ImportPSSE import(context);
    import.SavePSSERawNonTQInfo(*file, "V26");
    return true;
}

namespace {

// The hourglass from the power flow to the end of the run.
class RunPointer {
public:
    explicit RunPointer(const std::function<void(bool)>& hook) : m_hook(hook) {}
    // Covers the returns that do not call Back themselves, such as the successful one.
    ~RunPointer() { Back(); }
    RunPointer(const RunPointer&) = delete;
    RunPointer& operator=(const RunPointer&) = delete;
    void Busy() {
        // The assignment sets the flag and passes it on in one step. Without a hook m_on stays
        // false, which is why Back can call the hook without testing it.
        if (m_hook && !m_on) m_hook(m_on = true);
    }
    void Back() {
        if (m_on) m_hook(m_on = false);
    }

private:
    // A reference, not a copy: the function given to the constructor must outlive this object.
    const std::function<void(bool)>& m_hook;
    bool m_on = false;
};

}  // namespace

bool RunACPostContingency(exchange::ExchangeContext& context, exchange::ProgramRunner& runner, Prompt& prompt,
                          const std::string& programsFolder, const PostContSettings& s,
                          const std::function<void(bool)>& hourglass) {
    const fs::path folder(context.caseFolder);
    // Declared outside the try block so that the handler can still call Back before it shows its
    // message.
    RunPointer pointer(hourglass);
    try {
        if (!EnsurePSSERawCaseInfo(context, prompt)) return false;
        exchange::ACContingencyParameters pc;
        pc.rating = s.rating;
        pc.multiplier = s.multiplier;
        pc.threshold = s.threshold;
        pc.vmax = s.vmax;
        pc.vmin = s.vmin;
        exchange::WriteACParameterFile(context.db, (folder / exchange::kACParameterFile).string(), &pc);
        // With an error code the file system calls below do not throw: exists answers false on an
        // error, and removing a file that is not there passes quietly.
        std::error_code ec;
        // Each file the AC program reads is looked for once it is written.
        const auto missing = [&](const fs::path& file, const char* message) {
            if (fs::exists(file, ec)) return false;
            pointer.Back();
            prompt.MessageBox(message, MsgButtons::OK, MsgIcon::Critical);
            return true;
        };
        if (missing(folder / exchange::kACParameterFile, "cannot find AC power flow related parameter file."))
            return false;
        // The event list is deleted along with the results, so the check after WritePostContList
        // can only find a list written by this run.
        for (const char* stale : {kPostContListFile, kPostContResultsFile, kPostContVoltageFile, kQuarvinLogFile})
            fs::remove(folder / stale, ec);
        if (WritePostContList(context.db, (folder / kPostContListFile).string()) == 0) {
            prompt.MessageBox("No transmission line trip in post contingency was defined.", MsgButtons::OK,
                              MsgIcon::Exclamation);
            return false;
        }
        if (missing(folder / kPostContListFile, "cannot find PostContList.DAT.")) return false;
        exchange::SingleHourPowerFlow flow(context, runner, programsFolder);
        std::string error;
        pointer.Busy();
        // The power flow counts the values of the hourly records first: a
        // flag value that is not all digits ends it before the engine starts.
        try {
            exchange::CheckedHourRecordValues(context.caseFolder);
        } catch (const std::exception& e) {
            error = e.what();
        }
        // A failed record check takes the same path as a power flow that cannot start, with its
        // text already in error.
        const auto outcome =
            error.empty() ? flow.Run(s.hour, s.year, error) : exchange::SingleHourPowerFlow::Outcome::NotStarted;
        if (outcome != exchange::SingleHourPowerFlow::Outcome::Succeeded) pointer.Back();
        // A power flow that cannot start says so as the run does, then fails
        // as any other.
        if (outcome == exchange::SingleHourPowerFlow::Outcome::NotStarted)
            prompt.MessageBox("Err=" + ErrorNumberAndDescription(std::runtime_error(error)));
        if (outcome != exchange::SingleHourPowerFlow::Outcome::Succeeded) {
            prompt.MessageBox(kACFailed, MsgButtons::OK, MsgIcon::Exclamation);
            return false;
        }
        std::string message;
        // Only the calendar date is taken from the converted hour. The exporter receives the hour
        // itself as s.hour.
        const auto when = ClockOfHour(s.year, s.hour, message);
        if (!when) throw std::runtime_error(message);
        exchange::ExportPSSE exporter(context);
        const std::string raw = (folder / kPostContRawFile).string();
        if (exporter.OutputPSSERAW(raw, exchange::SnapshotDate{when->year, when->month, when->day},
                                   static_cast<int>(s.hour), "V26") != 0) {
            pointer.Back();
            prompt.MessageBox(kACFailed, MsgButtons::OK, MsgIcon::Exclamation);
            return false;
        }
        if (missing(raw, "cannot find PostCont.raw.")) return false;
        int exitCode = 0;
        // Run's return value and the exit code are separate matters: false from Run is thrown and
        // shown as a message, while a nonzero exit code ends the run without one.
        if (!runner.Run(QuarvinPostContArgv(programsFolder, context.caseFolder), exitCode, error))
            throw std::runtime_error(error.empty() ? "Quarvin cannot be started" : error);
        // The run shows nothing when the program ends; a program that left
        // no results leaves nothing to complete.
        if (exitCode != 0 || !fs::exists(folder / kPostContResultsFile, ec) ||
            !fs::exists(folder / kPostContVoltageFile, ec))
            return false;
        // Comes last because it rewrites Quarvin's own output. If it throws, the handler reports
        // the error and the run returns false.
        AddEventDetails(context.db, (folder / kPostContResultsFile).string());
        return true;
    } catch (const std::exception& e) {
        // Does nothing when the pointer was already restored or was not yet busy.
        pointer.Back();
        prompt.MessageBox("ACCC: " + VbDescribedText(ErrorDescription(e)));
        return false;
    }
}

}  // namespace tq::app
