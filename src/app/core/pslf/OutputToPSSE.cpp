/*
 * Drives the snapshot export of one simulated hour to a RAW or EPC power-flow file. The form's
 * state holds the date, the hour (as clock choice and as hour of the year), the file option and
 * the load flow, and the small handlers keep these in step with each other. Export checks the date
 * and hands over to ExportFile, which secures reference records in the case database, checks the
 * hour, runs the engine's single-hour power flow and then writes the target. A RAW export can go
 * on to an AC solution of the file just written. Status line and hourglass change through
 * SetRunning, so that the window hears of each change once.
 */
#include "app/core/pslf/OutputToPSSE.h"

#include <filesystem>
#include <fstream>

#include "app/core/pslf/ExportPSLF.h"
#include "app/core/pslf/ImportPSLF_Old.h"
#include "app/core/psse/ACLoadFlowStep.h"
#include "app/core/psse/ExchangeFiles.h"
#include "app/core/psse/ExchangeHost.h"
#include "app/core/psse/FieldValues.h"
#include "app/core/psse/HourResults.h"
#include "app/core/psse/ImportPSSE.h"
#include "app/core/psse/NetworkDataExIm.h"
#include "app/core/shell/AppContext.h"
#include "app/core/shell/Module1.h"
#include "app/prompt/Prompt.h"
#include "app/core/shell/PublicCalendar.h"
#include "app/core/shell/ResultChecks.h"
#include "app/core/shell/ShellErrors.h"
#include "app/core/simsetup/HourConverter.h"
#include "app/schema/CaseSchema.h"
#include "common/OleDateTime.h"
#include "common/db/Connection.h"

namespace tq::exchange {

namespace fs = std::filesystem;
using app::MsgButtons;
using app::MsgIcon;
using app::MsgResult;

namespace {

const char* const kNoDate = "Please give the date of the snapshot.";

bool IsRaw(OutputToPSSEForm::FileOption o) {
    return o == OutputToPSSEForm::FileOption::PSSE26 || o == OutputToPSSEForm::FileOption::PSSE30;
}

}  // namespace

// Gives the date and a 12-hour clock text, or two empty strings when the date has no valid parts.
// Hours 0 and 12 both show as 12: 00:05:09 becomes 12:05:09 AM, and 13:05:09 becomes 1:05:09 PM.
std::pair<std::string, std::string> DateAndTimeTexts(const OleDateTime& when) {
    int y, m, d, hh, mm, ss;
    if (!when.GetParts(y, m, d, hh, mm, ss)) return {};
    const int h12 = hh % 12 == 0 ? 12 : hh % 12;
    return {app::FormatShortDate(when),
            std::to_string(h12) + ":" + app::FormatTwoDigits(mm) + ":" + app::FormatTwoDigits(ss) +
                (hh < 12 ? " AM" : " PM")};
}

OutputToPSSEForm::OutputToPSSEForm(ExchangeContext& context, app::Prompt& prompt, ProgramRunner& runner,
                                   std::string programFolder)
    : m_context(context), m_prompt(prompt), m_runner(runner), m_programFolder(std::move(programFolder)) {}

// Sets the form's starting state from the case. Date, hourCombo and pm must be in place before
// HourControlsChanged, which computes the hour field from all three.
void OutputToPSSEForm::Load() {
    const db::Value start = m_context.db.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 11");
    const OleDateTime day = app::ParseDateText(start.IsNull() ? std::string() : start.AsText());
    date = day.IsValid() ? SnapshotDate{day.GetYear(), day.GetMonth(), day.GetDay()} : SnapshotDate{};
    const db::Value mc = m_context.db.Scalar("SELECT Value FROM SimulationControl WHERE ParameterID = 21");
    double flag = 0;
    // A missing value, or text that is not a number, counts as off; a nonzero number turns it on.
    // The flag later decides which hourly bus file Export looks for.
    monteCarlo = !mc.IsNull() && TryParseNumber(mc.AsText(), flag) && flag != 0;
    targetRaw = m_context.CaseFile("ExportedPSSE.raw");
    targetEpc = m_context.CaseFile("ExportedPSLF.epc");
    ChooseFileOption(FileOption::PSLF18);
    hourCombo = "12:00";
    pm = false;
    HourControlsChanged();
    statusVisible = false;
    ChooseLoadFlow(LoadFlow::DC);
}

// acEnabled is set before the load flow is touched, because ChooseLoadFlow tests it. Switching to
// a RAW option keeps the load flow chosen before; switching to EPC forces DC.
void OutputToPSSEForm::ChooseFileOption(FileOption option) {
    fileOption = option;
    const bool raw = IsRaw(option);
    psseFrameVisible = raw;
    pslfFrameVisible = !raw;
    acEnabled = raw;
    if (!raw) ChooseLoadFlow(LoadFlow::DC);  // an EPC file has no AC step
}

// A request for AC is ignored while AC is disabled, leaving the earlier choice. None is stored but
// leaves settingEnabled as it was.
void OutputToPSSEForm::ChooseLoadFlow(LoadFlow flow) {
    if (flow == LoadFlow::AC && !acEnabled) return;
    loadFlow = flow;
    if (flow != LoadFlow::None) settingEnabled = flow == LoadFlow::AC;
}

// Returns 0 when there is no date or the clock hour is not a number from 1 to 12, so callers must
// treat 0 as "no hour". The part before the colon is what counts: "12:00" is read as 12. Text
// without a colon is read whole.
long OutputToPSSEForm::SelectedHourOfYear() const {
    if (!Dated()) return 0;
    double clock = 0;
    std::string text = hourCombo;
    if (!TryParseNumber(text.substr(0, text.find(':')), clock) || clock < 1 || clock > 12) return 0;
    app::ClockHour when;
    when.year = date.year;
    when.month = date.month;
    when.day = date.day;
    when.clock = static_cast<int>(clock);
    when.pm = pm;
    return app::HourOfYear(when);
}

// Clock to hour number; HourFieldLeft goes the other way. An unusable choice empties the field
// instead of showing 0.
void OutputToPSSEForm::HourControlsChanged() {
    const long hour = SelectedHourOfYear();
    hourField = hour > 0 ? std::to_string(hour) : std::string();
}

// Besides digits, the codes 8 (backspace) and 127 (delete) pass, so that the field can still be
// edited.
bool OutputToPSSEForm::AcceptsHourKey(char key) { return (key >= '0' && key <= '9') || key == 8 || key == 127; }

// Returns false only for an hour that was refused. Without a date the number cannot be checked
// against a year, so the result is true, with a reminder if something was typed.
bool OutputToPSSEForm::HourFieldLeft() {
    if (!Dated()) {
        if (!NetworkDataExIm::Trim(hourField).empty())
            m_prompt.MessageBox(kNoDate, MsgButtons::OK, MsgIcon::Exclamation);
        return true;
    }
    double n = 0;
    std::string message;
    // Text that is not a number and an hour ClockOfHour refuses both leave clock empty, so one
    // message covers the two cases.
    const auto clock = TryParseNumber(hourField, n) ? app::ClockOfHour(date.year, static_cast<long>(n), message)
                                                     : std::nullopt;
    if (!clock) {
        m_prompt.MessageBox("The hour number of year is out of range. Please modify it.", MsgButtons::OK,
                            MsgIcon::Critical);
        return false;
    }
    // An hour of the year fixes the day as well as the clock time, so the date is rewritten too;
    // otherwise the controls would name a different hour from the field.
    date = {clock->year, clock->month, clock->day};
    hourCombo = std::to_string(clock->clock) + ":00";
    pm = clock->pm;
    return true;
}

// Drops the hourglass before the message opens but keeps the status line as it is. Setting
// m_endedEarly makes Export leave that line showing afterwards.
void OutputToPSSEForm::Fail(const std::string& message) {
    SetRunning(statusVisible, false);
    m_prompt.MessageBox(message, MsgButtons::OK, MsgIcon::Critical);
    m_endedEarly = true;
}

void OutputToPSSEForm::ShowStatus(const std::string& text) {
    status = text;
    SetRunning(true, busy);
    m_context.host.ShowStatus(text);
}

// Stores both states before the callback runs, so a listener reads the new values. A call that
// changes nothing does not notify.
void OutputToPSSEForm::SetRunning(bool statusShown, bool hourglass) {
    if (statusVisible == statusShown && busy == hourglass) return;
    statusVisible = statusShown;
    busy = hourglass;
    if (runningChanged) runningChanged();
}

// The reference records the export copies from. The tables are emptied only
// once a file was chosen, so a cancelled dialog keeps the records there were.
bool OutputToPSSEForm::ImportReference(bool raw, const char* filter) {
    const auto file = m_prompt.OpenFileDialog("Open", filter, m_context.caseFolder);
    if (!file) return false;
    // Shares the case's database and folder, but reports through referenceHost when one is set, so
    // the reference import can have its own host.
    ExchangeContext reference{m_context.db, m_context.caseFolder,
                              referenceHost != nullptr ? *referenceHost : m_context.host};
    bool ok = false;
    // Emptied and refilled as one change: a reference that fails (or whose
    // log cannot be written) keeps the records there were.
    db::Transaction change(m_context.db);
    if (raw) {
        ShowStatus("Importing Original PSSE RAW File ...");
        NetworkDataExIm::ClearRawRecordTables(m_context);
        ImportPSSE import(reference);
        import.SavePSSERawNonTQInfo(*file, fileOption == FileOption::PSSE26 ? "V26" : "V30");
        ok = !import.Failed();
    } else {
        ShowStatus("Importing Original PSLF epc File ...");
        for (const char* table :
             {"EPC_GenInfo", "EPC_Bus", "EPC_Branch", "EPC_Load", "EPC_Generator", "EPC_Transformer", "EPC_Others"})
            m_context.db.Execute(std::string("DELETE FROM ") + table);
        ImportPSLF_Old store(reference);
        store.SavePSLFEpcRecords(*file, fileOption == FileOption::PSLF16 ? "16" : "18");
        ok = !store.Failed();
    }
    // Without the commit, the emptying and refilling done above is undone together when change
    // goes out of scope.
    if (ok) change.Commit();
    return ok;
}

// Runs the engine's single-hour power flow; true when its status file says 0.
bool OutputToPSSEForm::RunSingleHourPowerFlow(long hour) {
    // The hourglass is set first because ShowStatus passes on the current busy state.
    SetRunning(true, true);
    ShowStatus("Running DC power flow ...");
    SingleHourPowerFlow run(m_context, m_runner, m_programFolder);
    run.pause = pause;
    std::string error;
    const SingleHourPowerFlow::Outcome outcome = run.Run(hour, date.year, error);
    // Only a run that could not start is reported here. The caller adds its own message for every
    // outcome other than success, so this case shows two.
    if (outcome == SingleHourPowerFlow::Outcome::NotStarted)
        m_prompt.MessageBox("Err=" + app::ErrorNumberAndDescription(std::runtime_error(error)));
    return outcome == SingleHourPowerFlow::Outcome::Succeeded;
}

bool OutputToPSSEForm::Export() {
    if (!Dated()) {
        m_prompt.MessageBox(kNoDate, MsgButtons::OK, MsgIcon::Exclamation);
        return false;
    }
    // Cleared for each run; a flag left from an earlier export would keep the status line visible
    // after a later one.
    m_endedEarly = false;
    const bool exported = ExportFile();
    // Every way out restores the pointer; the status line is hidden unless
    // the export ended before its file was written.
    SetRunning(m_endedEarly && statusVisible, false);
    return exported;
}

// Returns true only after the file was written and, if asked for, the AC step finished. The
// cheaper checks come before the engine run, and the target is written after that run has
// succeeded.
bool OutputToPSSEForm::ExportFile() {
    ShowStatus("Opening files ...");
    const bool raw = IsRaw(fileOption);
    const std::string target = NetworkDataExIm::Trim(raw ? targetRaw : targetEpc);
    try {
        if (fs::exists(target)) {
            const std::string question = "This may re-write '" + target + "' file. Do you want to continue?";
            const MsgResult answer =
                raw ? m_prompt.MessageBox(question, MsgButtons::YesNoDefaultNo, MsgIcon::Exclamation)
                    : m_prompt.MessageBox(question, MsgButtons::OKCancelDefaultCancel, MsgIcon::Question);
            if (answer == MsgResult::No || answer == MsgResult::Cancel) {
                m_endedEarly = true;
                return false;
            }
        }
        // Answering No skips the import and goes on with the records already held. Answering Yes
        // and then cancelling the file dialog, or a failed import, ends the export.
        if (m_prompt.MessageBox("Do you want to import the reference power flow case for this export?",
                                MsgButtons::YesNoDefaultNo, MsgIcon::Question) == MsgResult::Yes &&
            !ImportReference(raw, raw ? "(*.raw)|*.raw" : "(*.epc)|*.epc"))
            return false;
        // Tested after the optional import, so records just read count. RAW needs a value in the
        // row with ID 0; EPC is content with any row.
        const bool held =
            raw ? !m_context.db.Scalar("SELECT Value FROM NT_GenInfo WHERE ID = 0").IsNull()
                : m_context.db.Scalar("SELECT COUNT(*) FROM EPC_GenInfo").AsInt64() > 0;
        if (!held) {
            m_prompt.MessageBox(raw ? "There is not enough information of PSSE raw data in the database of present "
                                      "case.\r\nPlease provide the original PSSE power flow case to be refered."
                                    : "There is not enough information of PSLF epc data in the database of present "
                                      "case.\r\nPlease provide the original PSLF power flow case to be refered.",
                                MsgButtons::OK, MsgIcon::Information);
            // With no records held, a reference is required, so the file dialog opens without
            // asking and a cancel ends the export.
            if (!ImportReference(raw, raw ? "(*.RAW)|*.RAW" : "(*.epc)|*.epc")) return false;
        }
        const long hour = SelectedHourOfYear();
        int check = 0;
        // A checkSnapshotHour that is set replaces the standard check. Both use the same codes: 0
        // goes on, 1 and 2 have their own messages, and any other value is reported as unknown.
        if (checkSnapshotHour) {
            check = checkSnapshotHour(date.year, hour);
        } else {
            app::AppContext app;
            app.CasePath = m_context.caseFolder;
            check = app::CheckSnapshotHour(app, date.year, hour, m_prompt);
        }
        if (check == 1) {
            Fail("Failed. The specified hour is not in the original simulation period.\r\nPlease run Tarvolen "
                 "simulation first.");
            return false;
        }
        if (check == 2) {
            Fail("Failed. Generator output does not include the three key parameters (Generation(MWh), Maintenance, "
                 "Commitment) that are required to perform this function. \r\nPlease check the simulation "
                 "parameters - Hourly Output Settings.");
            return false;
        }
        if (check != 0) {
            Fail("Unknown error in hourly snapshot output of power flow.");
            return false;
        }
        // For 2030 the name is HourlyBus_2030.bin, or HourlyBus_2030_MonteCarlo.bin when the
        // case's Monte Carlo flag is on.
        const std::string busFile = m_context.CaseFile("HourlyBus_" + std::to_string(date.year) +
                                                       (monteCarlo ? "_MonteCarlo.bin" : ".bin"));
        if (!fs::exists(busFile)) {
            Fail("The source file " + busFile + " does not exist.");
            return false;
        }
        // From the engine's run on, failures are told under the hourglass;
        // Export restores the pointer afterwards.
        if (!RunSingleHourPowerFlow(hour)) {
            const auto [day, clock] = now ? now() : DateAndTimeTexts(app::Now());
            m_prompt.MessageBox("Single Hour Snap Shot failed on " + day + " at " + clock + ".", MsgButtons::OK,
                                MsgIcon::Critical);
            // Set directly instead of through Fail, which would drop the hourglass before the
            // message.
            m_endedEarly = true;
            return false;
        }
        int result = 1;
        if (raw) {
            ExportPSSE exporter(m_context);
            result = exporter.OutputPSSERAW(target, date, static_cast<int>(hour),
                                            fileOption == FileOption::PSSE26 ? "V26" : "V30");
        } else {
            ExportPSLF exporter(m_context);
            result = exporter.ExportPLSF(target, date, static_cast<int>(hour),
                                         fileOption == FileOption::PSLF16 ? "16" : "18");
        }
        if (result != 0) {
            m_prompt.MessageBox(raw ? "File can not be exported. Please refer to 'ExportPSSELog.txt' for details. "
                                    : "File can not be exported.",
                                MsgButtons::OK, MsgIcon::Information);
            return false;
        }
        if (raw && loadFlow == LoadFlow::AC) {
            ShowStatus("Running AC power flow ...");
            ACLoadFlowStep ac(m_context, m_runner, m_programFolder);
            if (pause) ac.SetPause(pause);
            // Lets the AC step drop the hourglass while it is still running, without hiding the
            // status line.
            ac.pointerBack = [this] { SetRunning(statusVisible, false); };
            // The AC solution starts from the file the DC export just wrote, so this must follow a
            // successful write. If it fails, the message points the user to that DC file.
            if (!ac.CallACPF(target)) {
                m_prompt.MessageBox("AC power flow can not solve present case.\r\nPlease refer the following PSSE file "
                                    "generated by DC power flow.\r\n" + target,
                                    MsgButtons::OK, MsgIcon::Critical);
                return false;
            }
            if (!ac.ExportACPSSE(target)) return false;
        }
        m_prompt.MessageBox("File is exported successfully!", MsgButtons::OK, MsgIcon::Information);
        return true;
    } catch (const std::exception& e) {
        // Clears the hourglass and, unlike Fail, the status line before the message. Standard
        // exceptions from any step above end here, so Export returns false instead of throwing
        // them on.
        SetRunning(false, false);
        m_prompt.MessageBox("OutputNetworkFile: " + app::ErrorNumberAndDescription(e));
        return false;
    }
}

}  // namespace tq::exchange
